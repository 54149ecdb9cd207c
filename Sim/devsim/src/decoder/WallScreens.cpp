/*
 * Keeps, for each screen id, the current scene, the window on top and a plan with its paused flag.
 * Requests change that state and the text functions report it. Screens come into being on the
 * first scene write, window opening or plan write, up to a fixed number, while the other
 * operations only look them up. Windows with an index from kFirstFreeWindow up are free ones:
 * openWindow creates and numbers them, and a scene write can keep or drop them but not add them.
 * Changing calls return 0 when done and -1 when refused.
 */
#include "WallScreens.h"

#include "DecoderText.h"

#include <algorithm>
#include <cstring>

namespace devsim {
namespace decoder {

namespace wire = brqnet::wire;

namespace {

bool isFree(int index)
{
    return index >= WallScreens::kFirstFreeWindow;
}

// The pointer leads into the scene's vector, so it holds only until a window is added or removed.
// With duplicate indices the first one is found.
wire::PlanWindow *windowOf(wire::PlanScene &scene, int index)
{
    for (wire::PlanWindow &window : scene.windows) {
        if (window.index == index)
            return &window;
    }
    return nullptr;
}

// A whole scene block as the decoder keeps it; false when a count lies beyond what the
// decoder holds (128 windows of 16 sources) or an index is negative.
bool sceneOf(const std::vector<uint8_t> &block, wire::PlanScene &scene)
{
    // The exact size is required before the block is viewed as the wire structure.
    if (block.size() != sizeof(BRQNET_DecoderScene))
        return false;
    const auto *in = reinterpret_cast<const BRQNET_DecoderScene *>(block.data());
    if (in->windowCount < 0 || in->windowCount > wire::kMaxSceneWindows)
        return false;
    scene.kind = in->kind;
    scene.windows.clear();
    for (int i = 0; i < in->windowCount; ++i) {
        const BRQNET_SceneWindow &w = in->windows[i];
        if (w.index < 0 || w.sourceCount < 0 || w.sourceCount > wire::kMaxWindowSources)
            return false;
        wire::PlanWindow window;
        window.index = w.index;
        window.free = w.free;
        window.rect[0] = w.left;
        window.rect[1] = w.top;
        window.rect[2] = w.right;
        window.rect[3] = w.bottom;
        window.sources.assign(w.sources, w.sources + w.sourceCount);
        scene.windows.push_back(std::move(window));
    }
    return true;
}

std::string sceneTokens(const wire::PlanScene &scene)
{
    std::string text;
    for (const wire::PlanWindow &window : scene.windows)
        text += " window=" + windowText(window);
    return text;
}

} // namespace

// Window 3, not free, with rectangle 0,0,100,50 and no sources reads "3:0:0,0,100,50:-".
std::string windowText(const wire::PlanWindow &window)
{
    std::string sources;
    for (const BRQNET_SceneSource &source : window.sources)
        sources += (sources.empty() ? "" : ";") + sourceText(source);
    return std::to_string(window.index) + ":" + std::to_string(window.free) + ":"
        + rectText(window.rect) + ":" + (sources.empty() ? "-" : sources);
}

// Gives null for an unknown screen unless create is set, and also when a new one would pass
// kMaxScreens. Entries of a std::map don't move, so the pointer stays good when other screens are
// added.
WallScreens::Screen *WallScreens::screenOf(const std::string &screen, bool create)
{
    auto it = m_screens.find(screen);
    if (it != m_screens.end())
        return &it->second;
    if (!create || m_screens.size() >= size_t(kMaxScreens))
        return nullptr;
    return &m_screens[screen];
}

const WallScreens::Screen *WallScreens::find(const std::string &screen) const
{
    auto it = m_screens.find(screen);
    return it == m_screens.end() ? nullptr : &it->second;
}

int WallScreens::writeScene(const std::string &screen, const std::vector<uint8_t> &block)
{
    // Parsed into a scratch scene before the screen is looked up, so a malformed block neither
    // changes a scene nor uses up one of the limited screen entries.
    wire::PlanScene written;
    if (!sceneOf(block, written))
        return -1;
    Screen *s = screenOf(screen, true);
    if (!s)
        return -1;
    // Grid windows as written; a free window stays open only when the scene lists it, and
    // the decoder opens none of its own: one it does not hold is left out.
    wire::PlanScene next;
    next.kind = written.kind;
    for (wire::PlanWindow &window : written.windows) {
        if (isFree(window.index)) {
            // The first test drops a free window this screen does not hold, the second drops a
            // repeat, so the first listing wins. If the screen holds free window F and the scene
            // lists F, F and an unopened G, one F remains. Grid windows are not checked for
            // repeats.
            if (!windowOf(s->scene, window.index) || windowOf(next, window.index))
                continue;
            // The index decides whether a window is free, so the flag is set to agree with it
            // whatever the block said.
            window.free = 1;
        }
        next.windows.push_back(std::move(window));
    }
    // The top window must be one the scene holds; when the new scene drops it, no window is on
    // top.
    if (s->top >= 0 && !windowOf(next, s->top))
        s->top = -1;
    s->scene = std::move(next);
    return 0;
}

int WallScreens::readScene(const std::string &screen, std::vector<uint8_t> &block) const
{
    if (block.size() != sizeof(BRQNET_DecoderScene))
        return -1;
    std::fill(block.begin(), block.end(), 0);
    const Screen *s = find(screen);
    // A screen never written reads as a successful, all-zero scene, not as an error.
    if (!s)
        return 0;
    auto *out = reinterpret_cast<BRQNET_DecoderScene *>(block.data());
    out->kind = s->scene.kind;
    out->windowCount = int32_t(s->scene.windows.size());
    // The stored window and source counts fit the block's arrays because writeScene, openWindow
    // and setSources all refuse more than the wire limits.
    for (size_t i = 0; i < s->scene.windows.size(); ++i) {
        const wire::PlanWindow &window = s->scene.windows[i];
        BRQNET_SceneWindow &w = out->windows[i];
        w.index = window.index;
        w.free = isFree(window.index) ? 1 : window.free;
        w.left = window.rect[0];
        w.top = window.rect[1];
        w.right = window.rect[2];
        w.bottom = window.rect[3];
        w.sourceCount = int32_t(window.sources.size());
        std::copy(window.sources.begin(), window.sources.end(), w.sources);
    }
    return 0;
}

// One request both opens and closes, and window is input as well as output. On opening, the new
// number replaces whatever the caller passed in.
int WallScreens::openWindow(const std::string &screen, const int32_t rect[4], int32_t &window)
{
    // Closing takes a positive window number together with an all-zero rectangle. A zero rectangle
    // with window 0 opens a window, and so does a positive number with a rectangle that is not all
    // zero.
    const bool close = window > 0 && std::all_of(rect, rect + 4, [](int32_t v) { return !v; });
    if (close) {
        Screen *s = screenOf(screen, false);
        // Grid windows can't be closed this way; they go when a scene is written without them.
        if (!s || !isFree(window))
            return -1;
        auto &windows = s->scene.windows;
        auto it = std::find_if(windows.begin(), windows.end(),
                               [&](const wire::PlanWindow &w) { return w.index == window; });
        if (it == windows.end())
            return -1;
        windows.erase(it);
        // Clears the top mark along with the window so it does not point at one that is gone.
        if (s->top == window)
            s->top = -1;
        return 0;
    }
    Screen *s = screenOf(screen, true);
    // The window limit covers grid and free windows together. The INT32_MAX test stops the counter
    // before the increment below could overflow.
    if (!s || s->scene.windows.size() >= size_t(wire::kMaxSceneWindows)
        || m_nextWindow == INT32_MAX)
        return -1;
    wire::PlanWindow opened;
    // The counter is shared by all screens and does not go back when a window closes, so a number
    // is unique across the decoder and is not handed out again.
    opened.index = m_nextWindow++;
    opened.free = 1;
    std::copy(rect, rect + 4, opened.rect);
    s->scene.windows.push_back(opened);
    window = opened.index;
    return 0;
}

// Takes grid and free windows alike, but unlike openWindow it creates neither a screen nor a
// window. The rectangle is stored as given.
int WallScreens::moveWindow(const std::string &screen, const int32_t rect[4], int window)
{
    Screen *s = screenOf(screen, false);
    wire::PlanWindow *w = s ? windowOf(s->scene, window) : nullptr;
    if (!w)
        return -1;
    std::copy(rect, rect + 4, w->rect);
    return 0;
}

int WallScreens::raiseWindow(const std::string &screen, int window)
{
    Screen *s = screenOf(screen, false);
    if (!s || !windowOf(s->scene, window))
        return -1;
    // Only the mark changes; the windows keep their order in the scene.
    s->top = window;
    return 0;
}

int WallScreens::setSources(const std::string &screen, int index,
                            const std::vector<uint8_t> &list)
{
    if (list.size() != sizeof(BRQNET_WindowSourceList))
        return -1;
    const auto *in = reinterpret_cast<const BRQNET_WindowSourceList *>(list.data());
    Screen *s = screenOf(screen, false);
    wire::PlanWindow *w = s ? windowOf(s->scene, index) : nullptr;
    if (!w || in->sourceCount < 0 || in->sourceCount > wire::kMaxWindowSources)
        return -1;
    // The new list replaces the old one whole, so a count of 0 empties the window.
    w->sources.assign(in->sources, in->sources + in->sourceCount);
    return 0;
}

int WallScreens::controlPlan(const std::string &screen, int command, int32_t &value, int clear,
                             const std::vector<uint8_t> &frame)
{
    Screen *s = screenOf(screen, false);
    // 0 means the plan is running; 1 covers a paused plan, an empty one and an unknown screen. It
    // captures by reference and so sees changes made to the screen before the call.
    auto state = [&] { return s && !s->plan.empty() && !s->paused ? 0 : 1; };
    switch (command) {
    case 1: {
        // Clearing skips the frame entirely and succeeds for an unknown screen without creating
        // it.
        if (clear == 1) {
            if (s)
                s->plan.clear();
            value = 0;
            return 0;
        }
        // Decoded before the screen is created or changed, so a bad frame leaves the old plan in
        // place. Here value goes in with the frame and comes back as the number of records kept.
        std::vector<wire::PlanRecord> records;
        if (!wire::decodePlan(frame, value, records))
            return -1;
        s = screenOf(screen, true);
        if (!s)
            return -1;
        s->plan = std::move(records);
        // A newly written plan runs at once, even if the previous one was paused.
        s->paused = false;
        value = int32_t(s->plan.size());
        return 0;
    }
    case 3:
    case 4:
        // Commands 3 and 4 act the same: they pause but keep the records, so command 5 can resume
        // them. An unknown screen succeeds with state 1.
        if (s)
            s->paused = true;
        value = state();
        return 0;
    case 5:
        // Resuming needs a plan with at least one record; otherwise the command fails and value is
        // left untouched.
        if (!s || s->plan.empty())
            return -1;
        s->paused = false;
        value = state();
        return 0;
    case 6:
        value = state();
        return 0;
    default:
        return -1;
    }
}

// Sums over all screens and goes by index, not by the stored free flag.
int WallScreens::freeWindowCount() const
{
    int count = 0;
    for (const auto &entry : m_screens)
        count += int(std::count_if(entry.second.scene.windows.begin(),
                                   entry.second.scene.windows.end(),
                                   [](const wire::PlanWindow &w) { return isFree(w.index); }));
    return count;
}

std::string WallScreens::sceneText(const std::string &screen) const
{
    const Screen *s = find(screen);
    // An unknown screen is described as an empty scene, matching the zero block that readScene
    // gives for it.
    if (!s)
        return "kind=0 windows=0 top=-";
    return "kind=" + std::to_string(s->scene.kind) + " windows="
        + std::to_string(s->scene.windows.size()) + " top="
        + (s->top >= 0 ? std::to_string(s->top) : std::string("-")) + sceneTokens(s->scene);
}

std::string WallScreens::planText(const std::string &screen) const
{
    const Screen *s = find(screen);
    // Must stay the same rule as the state in controlPlan, so the text and the request answers
    // agree.
    const bool running = s && !s->plan.empty() && !s->paused;
    std::string text = std::string("state=") + (running ? "0" : "1") + " records="
        + std::to_string(s ? s->plan.size() : 0);
    if (!s)
        return text;
    for (const wire::PlanRecord &record : s->plan) {
        text += " record=" + std::to_string(record.kind) + "," + std::to_string(record.begin)
            + "," + std::to_string(record.end);
        for (const wire::PlanScene &scene : record.scenes)
            text += " scene=" + std::to_string(scene.kind) + sceneTokens(scene);
    }
    return text;
}

// Gathers four lists in one pass over the screens, in the map's order by id. Free windows are
// listed without their screen, which their unique numbers allow.
std::string WallScreens::summary() const
{
    std::string windows, top, scenes, plans;
    for (const auto &entry : m_screens) {
        const Screen &s = entry.second;
        const std::string name = shown(entry.first);
        for (const wire::PlanWindow &w : s.scene.windows) {
            if (isFree(w.index))
                windows += (windows.empty() ? "" : ";") + std::to_string(w.index) + ":"
                    + rectText(w.rect);
        }
        if (s.top >= 0)
            top += (top.empty() ? "" : ",") + name + "/" + std::to_string(s.top);
        scenes += (scenes.empty() ? "" : ",") + name + ":" + std::to_string(s.scene.kind) + "/"
            + std::to_string(s.scene.windows.size());
        // Screens without records are skipped, so 0 here means running and 1 paused: a paused plan
        // of two records on screen A gives "A:1/2".
        if (!s.plan.empty())
            plans += (plans.empty() ? "" : ",") + name + ":" + (s.paused ? "1" : "0") + "/"
                + std::to_string(s.plan.size());
    }
    // An empty list prints as "-" so that each key still has a value.
    auto orDash = [](const std::string &text) { return text.empty() ? std::string("-") : text; };
    return "windows=" + orDash(windows) + " top=" + orDash(top) + " scenes=" + orDash(scenes)
        + " plans=" + orDash(plans);
}

} // namespace decoder
} // namespace devsim

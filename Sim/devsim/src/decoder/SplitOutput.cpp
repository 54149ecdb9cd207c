/*
 * Models the single output of a split-mode decoder as a split code, a list with one source list
 * per window, and an optional full-screen window. A mode change resizes the list, and the play,
 * stop and detail calls then accept only window numbers below its length. Requests arrive as raw
 * blocks whose exact size is checked before they are viewed as wire structures. Results are 0 for
 * done and -1 for refused, and a refusal leaves the state as it was.
 */
#include "SplitOutput.h"

#include "DecoderText.h"
#include "brqnet_wire_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace devsim {
namespace decoder {

int splitWindows(int code)
{
    switch (code) {
    case 1: return 1;
    case 2: return 4;
    case 3: return 6;
    case 5: return 8;
    case 6: return 9;
    case 10: return 16;
    case 12: return 25;
    case 13: return 36;
    default: return 0;
    }
}

// One empty window, which matches the initial split code 1.
SplitOutput::SplitOutput() : m_windows(1)
{
}

bool SplitOutput::sourcesOf(const BRQNET_TvWallBindDetails &details, Sources &sources)
{
    // The count comes from the request, so it is bounded before it is used as the end of the copy
    // from the fixed array.
    if (details.count < 0 || details.count > brqnet::wire::kMaxWindowSources)
        return false;
    sources.assign(details.sources, details.sources + details.count);
    return true;
}

int SplitOutput::setMode(const std::vector<uint8_t> &block)
{
    if (block.size() != sizeof(BRQNET_DecoderModeBlock))
        return -1;
    const int32_t code = intAt(block, 0);
    const int32_t window = intAt(block, 4);
    // Code 1 has two meanings. With a nonzero window it shows that window full screen and keeps
    // the split: under code 2 (four windows) {1, 3} is taken and {1, 4} refused. {1, 0} falls
    // through and selects the one-window split.
    if (code == 1 && window != 0) {
        if (window < 0 || window >= windowCount())
            return -1;
        m_fullScreen = window;
        return 0;
    }
    const int count = splitWindows(code);
    if (count == 0)
        return -1;
    m_fullScreen = -1;
    // Returning here keeps the bound sources when the same code is sent again, so the request can
    // serve just to leave full screen.
    if (code == m_code)
        return 0;
    m_code = code;
    m_windows.assign(size_t(count), Sources());
    return 0;
}

void SplitOutput::modeBlock(std::vector<uint8_t> &block) const
{
    std::fill(block.begin(), block.end(), 0);
    // The code reported is that of the split even while a window is full screen. The -1 kept for
    // "none" goes out as 0.
    const int32_t values[2] = {m_code, m_fullScreen >= 0 ? m_fullScreen : 0};
    std::memcpy(block.data(), values, std::min(block.size(), sizeof values));
}

int SplitOutput::windowDetails(int window, std::vector<uint8_t> &block) const
{
    if (window < 0 || window >= windowCount() || block.size() != sizeof(BRQNET_TvWallBindDetails))
        return -1;
    std::fill(block.begin(), block.end(), 0);
    auto *out = reinterpret_cast<BRQNET_TvWallBindDetails *>(block.data());
    const Sources &sources = m_windows[size_t(window)];
    out->window = window;
    out->count = int32_t(sources.size());
    std::copy(sources.begin(), sources.end(), out->sources);
    return 0;
}

int SplitOutput::play(int window, const std::vector<uint8_t> &details)
{
    if (window < 0 || window >= windowCount()
        || details.size() != sizeof(BRQNET_TvWallBindDetails))
        return -1;
    // Parsed into a local list first, so a bad source count leaves the window's present sources in
    // place.
    Sources sources;
    if (!sourcesOf(*reinterpret_cast<const BRQNET_TvWallBindDetails *>(details.data()), sources))
        return -1;
    m_windows[size_t(window)] = std::move(sources);
    return 0;
}

int SplitOutput::playBatch(const std::vector<uint8_t> &batch)
{
    if (batch.size() != sizeof(BRQNET_WindowBatchPlan))
        return -1;
    const auto *plan = reinterpret_cast<const BRQNET_WindowBatchPlan *>(batch.data());
    if (plan->windowCount < 0 || plan->windowCount > kMaxWindows)
        return -1;
    // Checked whole before a window changes; windows beyond the split are left out.
    const int count = std::min(int(plan->windowCount), windowCount());
    // Holds the parsed lists until all of them have passed. A batch of 3 on a four-window split
    // replaces windows 0 to 2 and leaves window 3 alone.
    std::vector<Sources> played(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!sourcesOf(plan->windows[i], played[size_t(i)]))
            return -1;
    }
    for (int i = 0; i < count; ++i)
        m_windows[size_t(i)] = std::move(played[size_t(i)]);
    return 0;
}

int SplitOutput::stop(int output, int window)
{
    // Only the pair -1, -1 clears all windows. For a single window the output number is not looked
    // at, and -1 as window alone is refused below.
    if (output == -1 && window == -1) {
        for (Sources &sources : m_windows)
            sources.clear();
        return 0;
    }
    if (window < 0 || window >= windowCount())
        return -1;
    m_windows[size_t(window)].clear();
    return 0;
}

// Right after construction this gives "code=1 windows=1 full=- window=0:-".
std::string SplitOutput::text() const
{
    std::string text = "code=" + std::to_string(m_code) + " windows="
        + std::to_string(m_windows.size()) + " full="
        + (m_fullScreen >= 0 ? std::to_string(m_fullScreen) : std::string("-"));
    for (size_t i = 0; i < m_windows.size(); ++i) {
        std::string sources;
        for (const BRQNET_TvWallBindSource &source : m_windows[i])
            sources += (sources.empty() ? "" : ";") + sourceText(source);
        text += " window=" + std::to_string(i) + ":" + (sources.empty() ? "-" : sources);
    }
    return text;
}

} // namespace decoder
} // namespace devsim

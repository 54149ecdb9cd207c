// The facade's caches of plan views, bindings and presets, the live pages' plan views, the
// plan-view editor's preview and the small shared helpers.

#include "CCommon.h"

#include "Database/PlanViewDatabase.h"
#include "Database/SqlPresetDatabase.h"
#include "Managers/LiveWindow.h"
#include "Widgets/NMessageBox.h"
#include "lumora/Clock.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// Number of live pages. The split counts and the PTZ speeds are checked against it as well, so
// m_pages, m_splitCounts and m_ptzSpeeds each need at least this many elements.
constexpr int kPageCount = 4;
// Period of the preview timer in milliseconds. Dwell times are compared in whole seconds, so a
// finer tick would not switch a window any more exactly.
constexpr int kPlanViewTourMs = 1000;
// The kind for which listMediaFiles collects pictures; for other kinds it collects "dav" files.
constexpr int kPictureKind = 2;

// Takes the index from 0 to 3, not the page number. Callers that get a page number subtract 1
// first, so page 0 turns into -1 and is refused here.
bool isPageIndex(int pageIndex)
{
    return pageIndex >= 0 && pageIndex < kPageCount;
}

// Removes every binding of a device; window entries stay even when they become empty.
void removeDevice(QMap<int, QList<ChannelBindDBInfo>> &windows, int deviceId)
{
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        // remove_if keeps the remaining bindings in their old order, so a tour goes on in the same
        // sequence. Only list elements go, never map entries, which keeps the outer iterator
        // valid.
        it->erase(std::remove_if(it->begin(), it->end(),
                                 [deviceId](const ChannelBindDBInfo &bind) {
                                     return bind.deviceId == deviceId;
                                 }),
                  it->end());
    }
}

} // namespace

// Plan-view cache

bool CCommon::LoadPlanViews()
{
    // Read into a local list with no lock held, so readers of the cache wait for one assignment
    // and not for the database. If the database does not open, the empty list still replaces the
    // cache and the result is still true.
    QList<PlanViewDBInfo> views;
    {
        PlanViewDatabase store;
        if (store.openDatabase())
            store.getPlanViews(0, views);
    }
    std::lock_guard<std::mutex> lock(m_planViewMutex);
    m_planViews = views;
    return true;
}

// Changes the cache only. A number that is already present is not looked for; after a duplicate,
// the lookups by number find the older entry first.
void CCommon::AddPlanView(const PlanViewDBInfo &view)
{
    std::lock_guard<std::mutex> lock(m_planViewMutex);
    m_planViews.append(view);
}

// Removes each entry with this number, whereas ModifyPlanView stops at the first. An unknown
// number leaves the cache as it is.
void CCommon::DeletePlanView(int planviewId)
{
    std::lock_guard<std::mutex> lock(m_planViewMutex);
    m_planViews.erase(std::remove_if(m_planViews.begin(), m_planViews.end(),
                                     [planviewId](const PlanViewDBInfo &view) {
                                         return view.planviewId == planviewId;
                                     }),
                      m_planViews.end());
}

// Replaces the whole record, its number included, so a view with another planviewId is found under
// that number from then on. An unknown number adds nothing.
void CCommon::ModifyPlanView(int planviewId, const PlanViewDBInfo &view)
{
    std::lock_guard<std::mutex> lock(m_planViewMutex);
    for (PlanViewDBInfo &cached : m_planViews) {
        if (cached.planviewId == planviewId) {
            cached = view;
            return;
        }
    }
}

// Leaves the caller's view untouched when the number is unknown, so a caller has to preset it to
// be able to tell a miss.
void CCommon::GetPlanView(int planviewId, PlanViewDBInfo &view)
{
    std::lock_guard<std::mutex> lock(m_planViewMutex);
    for (const PlanViewDBInfo &cached : qAsConst(m_planViews)) {
        if (cached.planviewId == planviewId) {
            view = cached;
            return;
        }
    }
}

// The name must match exactly, upper and lower case included. The view is written only when the
// result is true.
bool CCommon::FindPlanViewByName(const QString &name, PlanViewDBInfo &view)
{
    std::lock_guard<std::mutex> lock(m_planViewMutex);
    for (const PlanViewDBInfo &cached : qAsConst(m_planViews)) {
        if (cached.name == name) {
            view = cached;
            return true;
        }
    }
    return false;
}

// Appends to the caller's list instead of replacing it; pass an empty list to get the cache alone.
void CCommon::GetPlanViews(QList<PlanViewDBInfo> &views)
{
    std::lock_guard<std::mutex> lock(m_planViewMutex);
    views.append(m_planViews);
}

// Starts from 0, so an empty cache gives 0; the numbers 3, 7 and 5 give 7. The lock ends with the
// call, so the value is a snapshot that a later AddPlanView can outdate.
int CCommon::MaxPlanViewId()
{
    std::lock_guard<std::mutex> lock(m_planViewMutex);
    int maximum = 0;
    for (const PlanViewDBInfo &cached : qAsConst(m_planViews))
        maximum = std::max(maximum, cached.planviewId);
    return maximum;
}

bool CCommon::HasPlanViewWithWindowCount(int windowCount)
{
    std::lock_guard<std::mutex> lock(m_planViewMutex);
    for (const PlanViewDBInfo &cached : qAsConst(m_planViews)) {
        if (cached.wndNum == windowCount)
            return true;
    }
    return false;
}

QString CCommon::GetPlanViewName(int planviewId) const
{
    for (const PlanViewDBInfo &cached : m_planViews) {
        if (cached.planviewId == planviewId)
            return cached.name;
    }
    return QString();
}

// Gives -1 for an unknown number, which keeps a miss apart from a plan view that has 0 windows.
int CCommon::GetPlanViewWindowCount(int planviewId) const
{
    for (const PlanViewDBInfo &cached : m_planViews) {
        if (cached.planviewId == planviewId)
            return cached.wndNum;
    }
    return -1;
}

// Binding cache

bool CCommon::LoadPlanViewBinds()
{
    QList<ChannelBindDBInfo> binds;
    {
        PlanViewDatabase store;
        // The number 0 asks for the bindings of every plan view, as numbers below 1 do in this
        // store.
        if (store.openDatabase())
            store.getChannelBinds(0, binds);
    }
    std::lock_guard<std::mutex> lock(m_bindMutex);
    // Replaced as a whole under the lock. A store that did not open leaves an empty cache here,
    // not the former one.
    m_planViewBinds = binds;
    return true;
}

void CCommon::GetPlanViewBinds(int planViewId, QList<ChannelBindDBInfo> &binds) const
{
    for (const ChannelBindDBInfo &bind : m_planViewBinds) {
        if (bind.planViewId == planViewId)
            binds.append(bind);
    }
}

// The window index alone decides, so the bindings at that window change in each cached plan view,
// not in one only. The database is not written.
void CCommon::SetPlanViewBindStream(int windowIndex, int stream)
{
    std::lock_guard<std::mutex> lock(m_bindMutex);
    for (ChannelBindDBInfo &bind : m_planViewBinds) {
        if (bind.wndIndex == windowIndex)
            bind.frameType = stream;
    }
}

bool CCommon::LoadPlanViewBindMap(int planViewId, QMap<int, QList<ChannelBindDBInfo>> &map)
{
    // Goes to the database and leaves the binding cache alone. Bindings are grouped by window in
    // the order read: the window indexes 1, 1 and 3 give two keys, the first with two bindings to
    // tour through. Entries already in the caller's map stay and are appended to.
    QList<ChannelBindDBInfo> binds;
    PlanViewDatabase store;
    if (store.openDatabase())
        store.getChannelBinds(planViewId, binds);
    for (const ChannelBindDBInfo &bind : qAsConst(binds))
        map[bind.wndIndex].append(bind);
    return true;
}

// Live pages: the page numbers 1 to 4 address the page indexes 0 to 3.

bool CCommon::IsPageBindingEmpty(int page)
{
    // Page 4 becomes index 3. A page number outside 1 to 4 counts as empty.
    const int index = page - 1;
    if (!isPageIndex(index))
        return true;
    std::lock_guard<std::mutex> lock(m_pages[index].mutex);
    // Asking whether the map is empty would not do: removeDevice leaves a window's key behind with
    // an empty list, so the lists themselves have to be looked at.
    for (const QList<ChannelBindDBInfo> &window : qAsConst(m_pages[index].windows)) {
        if (!window.isEmpty())
            return false;
    }
    return true;
}

// Returns the page number itself when it is out of range and otherwise 0, also when no binding
// matched.
int CCommon::SetPageWindowBindFlag(int page, int windowIndex, int value)
{
    const int index = page - 1;
    if (!isPageIndex(index))
        return page;
    std::lock_guard<std::mutex> lock(m_pages[index].mutex);
    for (auto it = m_pages[index].windows.begin(); it != m_pages[index].windows.end(); ++it) {
        // Compares the window index stored in the binding, not the map key; PlayPlanView files
        // them so that the two agree.
        for (ChannelBindDBInfo &bind : *it) {
            if (bind.wndIndex == windowIndex)
                bind.spare = value;
        }
    }
    return 0;
}

void CCommon::RemoveDeviceBindings(int deviceId)
{
    // One lock after the other, never two at once.
    for (PagePlan &page : m_pages) {
        // The lock belongs to one turn of the loop and is released before the next page is locked.
        std::lock_guard<std::mutex> lock(page.mutex);
        removeDevice(page.windows, deviceId);
    }
    std::lock_guard<std::mutex> lock(m_previewMutex);
    removeDevice(m_previewBinds, deviceId);
}

// Reads the plan view afresh from the database, stores it in the page and starts the tour. A
// number below 1, a database that does not open and a plan view without bindings all end in the
// same message, with the page unchanged.
void CCommon::PlayPlanView(int planViewId, int pageIndex)
{
    if (!isPageIndex(pageIndex))
        return;
    PlanViewDBInfo view;
    QList<ChannelBindDBInfo> binds;
    // The store reads every binding for a number below 1: no plan view has one.
    if (planViewId >= 1) {
        PlanViewDatabase store;
        if (store.openDatabase()) {
            store.getPlanViewById(view, planViewId);
            store.getChannelBinds(planViewId, binds);
        }
    }
    if (binds.isEmpty()) {
        // Shown before the page's mutex is taken, so no lock is held while the message is up.
        NMessageBox::showMessage(tr("View Plan is empty!"), NMessageBox::Ok);
        return;
    }
    {
        PagePlan &page = m_pages[pageIndex];
        // The block has to end before StartPageTour, which locks the same mutex; std::mutex cannot
        // be taken twice by one thread.
        std::lock_guard<std::mutex> lock(page.mutex);
        page.view = view;
        // Appended to what the page already holds, so StopPlanView has to run first if the
        // bindings of an earlier plan view are to go.
        for (const ChannelBindDBInfo &bind : qAsConst(binds))
            page.windows[bind.wndIndex].append(bind);
        // Has to be set before the tour starts: StartPageTour does nothing while the number is
        // negative.
        page.runningId = planViewId;
    }
    StartPageTour(pageIndex, true);
}

void CCommon::StopPlanView(int pageIndex)
{
    if (!isPageIndex(pageIndex))
        return;
    // The windows are stopped first, because StartPageTour finds them through the map and needs a
    // running number. Clearing first would leave them touring with their own copies.
    StartPageTour(pageIndex, false);
    PagePlan &page = m_pages[pageIndex];
    std::lock_guard<std::mutex> lock(page.mutex);
    page.windows.clear();
    // Only the number and the windows are reset; PagePlanView goes on giving the last plan view.
    page.runningId = -1;
}

// Hands each window its bindings and starts its timer, or stops it. The page's mutex stays locked
// during the calls into the windows, so these must not call a facade method that locks the same
// page.
void CCommon::StartPageTour(int pageIndex, bool start)
{
    if (!isPageIndex(pageIndex))
        return;
    PagePlan &page = m_pages[pageIndex];
    std::lock_guard<std::mutex> lock(page.mutex);
    // dynamic_cast gives null for a page that was not set as well as for a widget without this
    // interface, so one test covers both.
    auto *screens = dynamic_cast<IPlanViewScreens *>(page.page.data());
    if (page.runningId < 0 || !screens)
        return;
    for (auto it = page.windows.cbegin(); it != page.windows.cend(); ++it) {
        IPlanViewWindow *window = screens->planViewWindow(it.key());
        if (!window)
            continue;
        if (!start) {
            // Every window stops, also one whose bindings went with a device: it still holds
            // its own copy of them.
            window->stopPlanSequence();
            continue;
        }
        // The fourth page leaves a window without bindings showing what it shows.
        if (pageIndex == kPageCount - 1 && it->isEmpty())
            continue;
        // On the first three pages an empty list is handed over too. The entries come before the
        // timer, so that it starts on the new list.
        window->setPlanEntries(*it);
        window->startPlanTimer();
    }
}

// Returns a copy made under the lock, so the caller can walk it while bindings are removed
// elsewhere. An index out of range gives an empty map.
QMap<int, QList<ChannelBindDBInfo>> CCommon::PageBindings(int pageIndex)
{
    if (!isPageIndex(pageIndex))
        return {};
    std::lock_guard<std::mutex> lock(m_pages[pageIndex].mutex);
    return m_pages[pageIndex].windows;
}

// A result of -1 means that no plan view runs or that the index is out of range.
int CCommon::RunningPlanView(int pageIndex)
{
    if (!isPageIndex(pageIndex))
        return -1;
    std::lock_guard<std::mutex> lock(m_pages[pageIndex].mutex);
    return m_pages[pageIndex].runningId;
}

// StartPageTour looks for the IPlanViewScreens interface on this widget; while none is set, tours
// on the page do nothing.
void CCommon::SetMonitorPage(int pageIndex, QWidget *page)
{
    if (isPageIndex(pageIndex))
        m_pages[pageIndex].page = page;
}

QWidget *CCommon::GetMonitorPage(int pageIndex) const
{
    return isPageIndex(pageIndex) ? m_pages[pageIndex].page.data() : nullptr;
}

// Still gives the last plan view after StopPlanView, so ask RunningPlanView whether it is playing.
PlanViewDBInfo CCommon::PagePlanView(int pageIndex)
{
    if (!isPageIndex(pageIndex))
        return PlanViewDBInfo();
    std::lock_guard<std::mutex> lock(m_pages[pageIndex].mutex);
    return m_pages[pageIndex].view;
}

// The preview timer switches windows only through a monitor that implements IPlanViewScreens.
void CCommon::SetPreviewMonitor(QWidget *monitor)
{
    m_previewMonitor = monitor;
}

QWidget *CCommon::GetPreviewMonitor() const
{
    return m_previewMonitor.data();
}

// Preview of the plan view being edited

void CCommon::ReloadPlanViewBinds(int planViewId, int reload)
{
    // With any reload value but 1, only the preview's number changes. A reload appends, so
    // ResetPreview or ClearPlanViewBinds has to come first or the old bindings stay in the tour.
    // The mutex is held during the database read too.
    std::lock_guard<std::mutex> lock(m_previewMutex);
    if (reload == 1) {
        QList<ChannelBindDBInfo> binds;
        {
            PlanViewDatabase store;
            if (store.openDatabase()) {
                // Has to be read before the loop below, where tvSN decides whether the channels
                // are shifted.
                store.getPlanViewById(m_previewView, planViewId);
                store.getChannelBinds(planViewId, binds);
            }
        }
        for (ChannelBindDBInfo bind : qAsConst(binds)) {
            // Video-wall plan views count their channels from 0.
            if (m_previewView.tvSN > 0)
                ++bind.waynum;
            // A stored channel 0 of a video-wall plan view is kept as 1. GetChannelStatus takes
            // the 1 off again and asks the engine for channel 0.
            m_previewBinds[bind.wndIndex].append(bind);
            // A last switch at second 0 lies so far back that the window is due on the next tick.
            m_previewSwitchTimes[bind.wndIndex] = 0;
        }
    }
    m_previewId = planViewId;
}

// Filed under the given window index, whatever the binding's own wndIndex says, and with the
// channel as given: the video-wall shift is done by ReloadPlanViewBinds only.
void CCommon::AddPreviewBinding(int windowIndex, const ChannelBindDBInfo &bind)
{
    std::lock_guard<std::mutex> lock(m_previewMutex);
    m_previewBinds[windowIndex].append(bind);
}

void CCommon::ClearPlanViewBinds(int windowIndex)
{
    std::lock_guard<std::mutex> lock(m_previewMutex);
    // An index of 0 or below empties all windows. The keys stay and the switch times go, so
    // whatever is added next is due at once.
    if (windowIndex <= 0) {
        for (auto it = m_previewBinds.begin(); it != m_previewBinds.end(); ++it)
            it->clear();
        m_previewSwitchTimes.clear();
        return;
    }
    auto it = m_previewBinds.find(windowIndex);
    // One window keeps its last switch time. If it switched 4 s ago, a new binding with a dwell of
    // 10 s is opened about 6 s from now.
    if (it != m_previewBinds.end())
        it->clear();
}

void CCommon::ResetPreview()
{
    std::lock_guard<std::mutex> lock(m_previewMutex);
    m_previewBinds.clear();
    m_previewSwitchTimes.clear();
    // With -1 the timer may keep running, but onPreviewTimer returns at once.
    m_previewId = -1;
    m_previewView.id = -1;
    m_previewView.planviewId = -1;
    m_previewView.name.clear();
    m_previewView.demo.clear();
    m_previewView.wndNum = 4;
}

void CCommon::RemovePreviewDevice(int deviceId)
{
    std::lock_guard<std::mutex> lock(m_previewMutex);
    removeDevice(m_previewBinds, deviceId);
}

// Shows once the dwell has run out: the differing stream then makes onPreviewTimer stop the
// picture and open it again.
void CCommon::SetPreviewWindowStream(int windowIndex, int stream)
{
    std::lock_guard<std::mutex> lock(m_previewMutex);
    // find is used because operator[] would create an entry for a window that has none.
    auto it = m_previewBinds.find(windowIndex);
    if (it == m_previewBinds.end())
        return;
    for (ChannelBindDBInfo &bind : *it)
        bind.frameType = stream;
}

// The new dwell counts from the last switch. Cutting 30 s to 10 s when 12 s have passed makes the
// window due on the next tick.
void CCommon::SetPreviewWindowDwell(int windowIndex, int seconds)
{
    std::lock_guard<std::mutex> lock(m_previewMutex);
    auto it = m_previewBinds.find(windowIndex);
    if (it == m_previewBinds.end())
        return;
    for (ChannelBindDBInfo &bind : *it)
        bind.playTime = seconds;
}

// Replaces the caller's map, unlike GetPlanViews, which appends.
void CCommon::GetPreviewBindings(QMap<int, QList<ChannelBindDBInfo>> &map) const
{
    map = m_previewBinds;
}

// Starting a timer that already runs begins its second anew. A QTimer has to be started and
// stopped on the thread it lives in.
void CCommon::StartPlanViewTimer()
{
    std::lock_guard<std::mutex> lock(m_previewMutex);
    m_planViewTimer->start(kPlanViewTourMs);
}

void CCommon::StopPlanViewTimer()
{
    std::lock_guard<std::mutex> lock(m_previewMutex);
    m_planViewTimer->stop();
}

bool CCommon::IsPlanViewTimerActive() const
{
    std::lock_guard<std::mutex> lock(m_previewMutex);
    return m_planViewTimer->isActive();
}

// Looks at the first binding of each window and, once its dwell is over, opens it and moves it to
// the end. A list A, B, C becomes B, C, A, so the bindings take turns without an index being kept.
void CCommon::onPreviewTimer()
{
    if (m_previewId <= 0)
        return;
    // Held through the whole round, calls into the windows and StartRealPlay included; none of
    // them may come back into a preview method that takes this mutex.
    std::lock_guard<std::mutex> lock(m_previewMutex);
    auto *screens = dynamic_cast<IPlanViewScreens *>(m_previewMonitor.data());
    if (!screens)
        return;
    for (auto it = m_previewBinds.begin(); it != m_previewBinds.end(); ++it) {
        if (it->isEmpty())
            continue;
        // A copy, since the list is rotated further down while the values are still needed.
        const ChannelBindDBInfo bind = it->first();
        // A flagged binding at the head stays there: its window is neither switched nor rotated.
        if (bind.spare == 1)
            continue;
        IPlanViewWindow *window = screens->planViewWindow(it.key());
        if (!window)
            continue;
        const int64_t now = lumora::clock().wallSeconds();
        // After a switch at second 100 with a dwell of 10, second 109 still waits and second 110
        // goes on. A clock set back makes the difference negative, so the window waits longer.
        if (now - m_previewSwitchTimes.value(it.key(), 0) < bind.playTime)
            continue;
        if (window->isLivePlaying()) {
            const PLAYDATA shown = window->getPlayData();
            if (shown.deviceId == bind.deviceId && shown.channel == bind.waynum
                && shown.streamType == bind.frameType && shown.hwnd == window->getVideoHandle()) {
                // Zeros stay in place when there is no engine, and the window then counts as not
                // live.
                int live = 0, playback = 0, recording = 0, alarmVideo = 0;
                GetChannelStatus(bind.deviceId, bind.waynum, bind.frameType, live, playback,
                                 recording, alarmVideo);
                if (live > 0 && window->hasVideo()) {
                    // The binding is already on screen, so it is not opened again. The switch time
                    // stays as it was: a window with a single binding is checked on each further
                    // tick and reopened once its picture is lost.
                    it->append(it->takeFirst());
                    continue;
                }
            }
            // Stops what the window really shows, by its own data, before setPlayData below
            // replaces that data.
            StopRealPlay(shown.hwnd, shown.streamType, shown.channel, shown.deviceId, 0);
        }
        PLAYDATA play;
        play.hwnd = window->getVideoHandle();
        play.streamType = bind.frameType;
        play.channel = bind.waynum;
        play.deviceId = bind.deviceId;
        play.wndIndex = bind.wndIndex;
        play.screenId = 0;
        play.groupId = bind.groupid;
        window->setPlayData(play);
        // The window is marked as opening before the request goes out, and the marks are taken
        // back if the request is refused.
        window->setOpenState(1);
        window->setLivePlaying(true);
        // A device that is offline takes no start: the window stays empty, not "opening".
        if (StartRealPlay(&play, play.streamType, play.channel, play.deviceId, 0, play.groupId)
            < 0) {
            window->setOpenState(0);
            window->setLivePlaying(false);
        } else {
            window->startRequested(play);
        }
        // Noted after a refusal as well, so an offline device is tried again when its dwell is
        // over and not every second.
        m_previewSwitchTimes[it.key()] = now;
        it->append(it->takeFirst());
    }
}

// Preset points

bool CCommon::LoadPresetPoints()
{
    // The presets have no mutex in these methods, so they have to be used from one thread. A
    // database that does not open leaves an empty cache.
    QList<PresetPointDBInfo> presets;
    {
        SqlPresetDatabase store;
        if (store.openDatabase()) {
            store.getPresetPoints(presets, 0, -1);
            store.closeDatabase();
        }
    }
    m_presetPoints = presets;
    return true;
}

void CCommon::AddPresetPoint(const PresetPointDBInfo &preset)
{
    m_presetPoints.append(preset);
}

// Removes the first match only and returns at once, since the indexes behind it have moved.
void CCommon::DeletePresetPoint(int presetPointId)
{
    for (int i = 0; i < m_presetPoints.size(); ++i) {
        if (m_presetPoints.at(i).presetPointId == presetPointId) {
            m_presetPoints.removeAt(i);
            return;
        }
    }
}

// Walks to the end, so the last of several entries with the same number wins. The preset stays as
// it was when none matches.
void CCommon::GetPresetPoint(PresetPointDBInfo &preset, int presetPointId) const
{
    for (const PresetPointDBInfo &cached : m_presetPoints) {
        if (cached.presetPointId == presetPointId)
            preset = cached;
    }
}

// Device and channel must both match; hits are appended to the caller's list.
void CCommon::GetPresetPoints(QList<PresetPointDBInfo> &presets, int myDevice,
                              int waynum) const
{
    for (const PresetPointDBInfo &cached : m_presetPoints) {
        if (cached.myDevice == myDevice && cached.waynum == waynum)
            presets.append(cached);
    }
}

int CCommon::MaxPresetPointId() const
{
    int maximum = 0;
    for (const PresetPointDBInfo &cached : m_presetPoints)
        maximum = std::max(maximum, cached.presetPointId);
    return maximum;
}

// The name counts only together with the number: the same name on another preset point gives
// false.
bool CCommon::PresetPointNameExists(const QString &name, int presetPointId) const
{
    for (const PresetPointDBInfo &cached : m_presetPoints) {
        if (cached.presetPointId == presetPointId && cached.name == name)
            return true;
    }
    return false;
}

// Split counts

void CCommon::SetSplitCount(int page, int count)
{
    // Page numbers run from 1 to 4 here; others are ignored, and reading them gives 1.
    if (page >= 1 && page <= kPageCount)
        m_splitCounts[page - 1] = count;
}

int CCommon::GetSplitCount(int page) const
{
    return page >= 1 && page <= kPageCount ? m_splitCounts[page - 1] : 1;
}

// The kind runs from 1 to 4 and shares its bound with the pages. Other kinds are ignored, and
// reading them gives 1.
void CCommon::SetPtzSpeed(int kind, int speed)
{
    if (kind >= 1 && kind <= kPageCount)
        m_ptzSpeeds[kind - 1] = speed;
}

int CCommon::GetPtzSpeed(int kind) const
{
    return kind >= 1 && kind <= kPageCount ? m_ptzSpeeds[kind - 1] : 1;
}

// Free helpers

void centerOnCursorScreen(QWidget *widget)
{
    if (!widget)
        return;
    // The cursor can lie on no screen, for example in a gap between monitors; the primary screen
    // then serves, and without one nothing moves.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // On a 1920 x 1080 screen that begins at x = 1920, an 800 x 600 widget goes to x = 1920 + 560
    // and y = 240. A widget larger than the screen starts at its edge, not outside it. These are
    // screen coordinates, so the widget should be a top-level one.
    widget->move(area.left() + std::max(0, area.width() - widget->width()) / 2,
                 area.top() + std::max(0, area.height() - widget->height()) / 2);
}

QStringList listMediaFiles(const QString &folder, const QString &prefix, int kind)
{
    QStringList paths;
    // A missing folder gives an empty list, as does a folder without matches.
    QDir dir(folder);
    if (!dir.exists())
        return paths;
    const QStringList pictures = {QStringLiteral("bmp"), QStringLiteral("jpg"),
                                  QStringLiteral("png")};
    // Hidden and system files are listed too. The order is whatever the file system gives, so a
    // caller that needs one has to sort.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks
                                                    | QDir::Hidden | QDir::System,
                                                    QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isFile())
            continue;
        // The complete base name runs to the last dot, "a.b" for "a.b.dav". An empty prefix lets
        // each name through.
        if (!entry.completeBaseName().startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString suffix = entry.suffix().toLower();
        const bool wanted = kind == kPictureKind ? pictures.contains(suffix)
                                                 : suffix == QLatin1String("dav");
        if (wanted)
            paths.append(entry.absoluteFilePath());
    }
    return paths;
}

// Judges by the first bytes, not by the file name: 0 is BMP, 1 JPEG, 2 PNG, and 3 stands for
// anything else, including an empty path and a file that does not open.
int pictureFileType(const QString &path)
{
    if (path.isEmpty())
        return 3;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    const QByteArray head = file.read(8);
    if (head.startsWith("BM"))
        return 0;
    if (head.size() >= 2 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8)
        return 1;
    // All eight bytes of the PNG signature must be there, so a file cut off within it gives 3.
    if (head == QByteArray("\x89PNG\r\n\x1a\n", 8))
        return 2;
    return 3;
}

// A text exactly as wide as the limit also goes through elidedText, which returns it whole if it
// fits.
QString elideText(const QFont &font, const QString &text, int maxWidth)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) >= maxWidth)
        return metrics.elidedText(text, Qt::ElideRight, maxWidth);
    return text;
}

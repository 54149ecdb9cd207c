// What a virtual screen does with the cameras and plan views dropped on it.
#include "VirtualScreen.h"

#include "TvwallWndManager.h"
#include "WallScreenHost.h"
#include "WallSources.h"

#include "CCommon.h"
#include "Managers/CDevManager.h"
#include "Managers/TvWallManage.h"
#include "Records/PlanViewDBInfo.h"
#include "VideoWallBlocks/DragTexts.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "Widgets/NMessageBox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A drag counts as a wall drag when it carries at least one of these three formats. dropData acts
// on the plan view and channel formats only; a drag with just the decode format selects the cell
// under it and goes straight to endDrop.
const QString kDecodeFormat = QStringLiteral("Decode-text");
const QString kPlanViewFormat = QStringLiteral("PlanView-text");
const QString kChannelFormat = QStringLiteral("Drag-text");
constexpr int kSplittingMessageMs = 3000;
// Passed to wallsources::cameraSource for dropped cameras, in the place where a plan view binding
// brings its own playTime.
constexpr int kDwellTime = 20;
constexpr int kMaxCells = 64;
// Caps the windows of a batch plan, both when it is built from a plan view and when it is shown.
constexpr int kMaxSplitWindows = 36;

bool isWallDrag(const QMimeData *data)
{
    return data && (data->hasFormat(kDecodeFormat) || data->hasFormat(kPlanViewFormat)
                    || data->hasFormat(kChannelFormat));
}

} // namespace

// Qt delivers the later drop only if the drag was accepted here, so this test and the one in
// dropEvent must agree on the formats.
void VirtualScreen::dragEnterEvent(QDragEnterEvent *event)
{
    if (isWallDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VirtualScreen::dropEvent(QDropEvent *event)
{
    if (!isWallDrag(event->mimeData()))
        return;
    event->acceptProposedAction();
    dropData(event->mimeData(), event->pos());
}

// The common last step of a finished drop: the manager becomes the current window again and
// listeners are told to refresh the bind table. Drops that stop early must not come here.
void VirtualScreen::endDrop()
{
    m_current = m_manager;
    emit signalUpdateBindTable();
}

// Entry point for real drops and for callers that hand in the data directly, hence the repeated
// format check, which also covers null. The plan view format wins when a drag carries both it and
// the channel format. Each handler returns false if it stopped early, and then endDrop is skipped.
void VirtualScreen::dropData(const QMimeData *data, const QPoint &at)
{
    if (!isWallDrag(data))
        return;
    if (m_splitting) {
        NMessageBox::showMessage(tr("window splitting..."), NMessageBox::Ok, QString(),
                                 kSplittingMessageMs);
        return;
    }
    // The point is in this widget's coordinates, while cellAt works in the manager's, so it is
    // mapped first. The selection moves even if the fetching check below then refuses the drop.
    m_manager->select(m_manager->cellAt(m_manager->mapFrom(this, at)));
    if (m_fetching) {
        NMessageBox::showMessage(tr("Fetching information,please wait operation."));
        return;
    }
    bool ended = true;
    if (data->hasFormat(kPlanViewFormat))
        ended = dropPlanView(data);
    else if (data->hasFormat(kChannelFormat))
        ended = dropCamera(data, at);
    if (ended)
        endDrop();
}

bool VirtualScreen::dropPlanView(const QMimeData *data)
{
    if (m_decoding.deviceid <= 0) {
        NMessageBox::showMessage(tr("Please bind a decoder first!"));
        return false;
    }
    // Cleared before the id is read, so a drop that fails from here on leaves no bindings of an
    // earlier plan view behind.
    m_planViewBindings.clear();
    const int id = readPlanViewText(data->text());
    if (id < 1)
        return false;
    CCommon *facade = CCommon::instance();
    facade->LoadPlanViewBinds();
    PlanViewDBInfo view;
    facade->GetPlanView(id, view);
    // A positive cuspid marks a custom split, which is refused before the cells are touched.
    if (view.cuspid > 0) {
        NMessageBox::showMessage(tr("No support custom split planView!"));
        return false;
    }
    facade->GetPlanViewBinds(id, m_planViewBindings);
    m_planViewWindows = facade->GetPlanViewWindowCount(id);
    // A plan view without windows (or one the cache does not know) changes nothing.
    if (m_planViewWindows < 1)
        return false;
    fillPlanBuffer(true);
    // Zero clears the cells as a whole, where dropCamera passes a single cell number. The family
    // handlers below append to the emptied cells.
    m_manager->clearBindings(0);
    switch (family()) {
    case DecoderFamily::Scene:
        return dropPlanViewOnScene();
    case DecoderFamily::Split:
        return dropPlanViewOnSplit();
    case DecoderFamily::Other:
        break;
    }
    return true;
}

// Fills the cells first, then builds the scene block from what the cells hold, so the screen and
// the decoder get the same sources. The window count is limited to the size of the scene's window
// array.
bool VirtualScreen::dropPlanViewOnScene()
{
    if (!masterScreenKnown()) {
        NMessageBox::showMessage(tr("Please bind a decoder first!"));
        return false;
    }
    const int n = std::min(m_planViewWindows, wallblocks::kSceneWindows);
    setSplit(n);
    CDevManager *registry = CDevManager::instance();
    auto one = std::make_unique<TvWallBindDetails>();
    for (const ChannelBindDBInfo &binding : qAsConst(m_planViewBindings)) {
        DeviceInfo device;
        // A binding whose device is no longer in the registry is left out; the others still play.
        if (!registry->getDevice(binding.deviceId, &device))
            continue;
        wallsources::cameraSource(*one, binding.wndIndex, device,
                                  wallblocks::bindingChannel(binding.waynum, binding.tvSN),
                                  binding.playTime,
                                  wallblocks::protocolOfVendor(device.manufactory));
        m_manager->appendBindDetails(one.get());
    }

    auto *scene = wallsources::newBlock<DecoderScene>();
    if (!scene)
        return false;
    scene->kind = wallblocks::kPlanViewScene;
    scene->windowCount = n;
    VirtualScreenInfo screen;
    TvWallManage::instance()->loadVirtualScreen(m_wallId, m_screenIdText, screen);
    // Divides this virtual screen's rectangle on the wall into n windows, so the scene's positions
    // are in wall units and not in widget pixels.
    const QVector<wallblocks::WallRect> grid = wallblocks::sceneGrid(
        n, wallblocks::WallRect{screen.left, screen.top, screen.right, screen.bottom});
    for (int i = 0; i < grid.size() && i < wallblocks::kSceneWindows; ++i) {
        SceneWindow &window = scene->windows[i];
        window.left = grid.at(i).left;
        window.top = grid.at(i).top;
        window.right = grid.at(i).right;
        window.bottom = grid.at(i).bottom;
    }
    for (int i = 0; i < n; ++i) {
        // Cells count from 1 and scene windows from 0: cell 1 fills windows[0], cell n fills
        // windows[n - 1].
        const TvWallBindDetails *details = m_manager->bindDetailsOf(i + 1);
        if (!details)
            continue;
        SceneWindow &window = scene->windows[i];
        window.index = i;
        window.sourceCount = wallsources::sourceCount(*details);
        for (int s = 0; s < window.sourceCount; ++s) {
            wallblocks::toSceneSource(details->sources[s], window.sources[s]);
            window.sources[s].streamType = 0;
        }
    }
    // Both calls read the block, so they come before it is handed to ControlScenePlay.
    setPollingData(scene);
    loadScene(scene);
    CCommon *facade = CCommon::instance();
    // Synchronous: the decoder leaves its plan before the scene is posted.
    int third = 0;
    facade->ControlDecodePlanPlay(6, 0, third, nullptr, m_screenIdText, masterText(),
                                  m_requestValue, 1);
    // This method frees the block only when the call returns a negative value. After any other
    // result it must not touch the block again.
    if (facade->ControlScenePlay(1, scene, m_screenIdText, masterText(), m_requestValue, 0) < 0)
        wallsources::freeBlock(scene);
    return true;
}

void VirtualScreen::showBatchPlan(const WindowBatchPlan *plan)
{
    if (!plan)
        return;
    // The count is clamped because it bounds the loop over plan->windows: a count of 50 shows 36
    // windows, a negative one shows none.
    const int windows = std::clamp(plan->windowCount, 0, kMaxSplitWindows);
    setSplit(windows);
    // The decoder plays the plan's windows only: what the cells showed before goes.
    m_manager->clearBindings(0);
    auto one = std::make_unique<TvWallBindDetails>();
    for (int i = 0; i < windows; ++i) {
        const TvWallBindDetails &record = plan->windows[i];
        // Each source is appended as its own one-source block, cleared first so nothing of the
        // previous source stays in it. Plan windows count from 0 and cells from 1: a record with
        // window 4 and 3 sources gives three appends to cell 5.
        for (int s = 0; s < wallsources::sourceCount(record); ++s) {
            std::memset(one.get(), 0, sizeof(TvWallBindDetails));
            one->window = record.window + 1;
            one->count = 1;
            one->sources[0] = record.sources[s];
            m_manager->appendBindDetails(one.get());
        }
    }
}

bool VirtualScreen::dropPlanViewOnSplit()
{
    // The member itself is reduced, so planViewWindows() reports the limited count afterwards: 49
    // windows become 36.
    m_planViewWindows = std::min(m_planViewWindows, kMaxSplitWindows);
    auto *plan = wallsources::newBlock<WindowBatchPlan>();
    if (!plan)
        return false;
    wallblocks::buildBatchPlan(m_planViewBindings, m_planViewWindows,
                               wallblocks::registryDevices(), *plan);
    showBatchPlan(plan);
    setPollingDataEx(plan);
    const int decoder = m_decoding.deviceid;
    CCommon *facade = CCommon::instance();
    // Order matters: the running windows stop, the split is set to the plan's window count, and
    // only then does the batch address those windows. The plan is not read here after
    // DecoderPlayBatch receives it.
    facade->DecoderStopAll(decoder);
    facade->SetDecoderSplitMode(1, plan->windowCount, decoder, false);
    facade->DecoderPlayBatch(plan, decoder);
    m_polling = false;
    // The host lookup may give null, in which case only the marking is skipped.
    if (WallScreenHost *host = WallScreenHost::of(this))
        host->markPolling(true, true);
    return true;
}

// Puts one camera or a whole camera group into the cell under the pointer, then sends that cell to
// the decoder. A group (kind 0) replaces what the cell held, while a single camera is added to it.
bool VirtualScreen::dropCamera(const QMimeData *data, const QPoint &at)
{
    // A scene decoder needs its master screen known as well as a bound device; for the other
    // families the device id is enough.
    if (m_decoding.deviceid <= 0
        || (family() == DecoderFamily::Scene && !masterScreenKnown())) {
        NMessageBox::showMessage(tr("Please bind a decoder first!"));
        return false;
    }
    const int c = m_manager->cellAt(m_manager->mapFrom(this, at));
    if (c < 1 || c > kMaxCells || m_manager->shownCount() <= 0 || m_manager->isHidden()) {
        NMessageBox::showMessage(tr("Unable operate this window!"));
        return false;
    }
    const std::optional<DragChannel> drag =
        DragChannel::readDragText(QString::fromUtf8(data->data(kChannelFormat)));
    if (!drag)
        return false;
    CDevManager *registry = CDevManager::instance();
    auto one = std::make_unique<TvWallBindDetails>();
    if (drag->kind == 0) {
        m_manager->clearBindings(c);
        GroupInfo group;
        QList<ChannelInfo> channels;
        if (registry->getGroup(drag->group, &group))
            group.collectChannels(0, 1, channels);
        int taken = 0;
        for (const ChannelInfo &channel : qAsConst(channels)) {
            // Only cameras whose device is found count towards the limit, so unknown ones do not
            // use up a place among the kWindowSources sources.
            if (taken >= wallblocks::kWindowSources)
                break;
            DeviceInfo device;
            if (!registry->getDevice(channel.myDevice, &device))
                continue;
            ++taken;
            // Channel numbers arrive counted from 1 and are stored from 0, so waynum 1 becomes
            // channel 0. The single camera below is converted the same way.
            wallsources::cameraSource(*one, c, device, channel.waynum - 1, kDwellTime,
                                      wallblocks::protocolOfVendor(device.manufactory));
            m_manager->appendBindDetails(one.get());
        }
    } else {
        DeviceInfo device;
        if (!registry->getDevice(drag->device, &device)) {
            NMessageBox::showMessage(tr("Unknow device!"));
            return false;
        }
        wallsources::cameraSource(*one, c, device, drag->channel - 1, kDwellTime,
                                  wallblocks::protocolOfVendor(device.manufactory));
        m_manager->appendBindDetails(one.get());
    }
    sendCell(c);
    return true;
}

// Sends the cell's complete source list, not just the camera added last. Returns false when the
// cell has no details, the block cannot be allocated or the family is Other.
bool VirtualScreen::sendCell(int c)
{
    const TvWallBindDetails *details = m_manager->bindDetailsOf(c);
    if (!details)
        return false;
    m_manager->syncBindDetailsToScene(details);
    switch (family()) {
    case DecoderFamily::Scene:
        return sendSourceList(c, *details, true);
    case DecoderFamily::Split: {
        // The decoder call gets its own heap copy, because details points to the manager's record
        // and the window number has to change: cell 5 is sent as window 4 while the manager keeps
        // its own numbering.
        auto *copy = wallsources::newBlock<TvWallBindDetails>();
        if (!copy)
            return false;
        std::memcpy(copy, details, sizeof(TvWallBindDetails));
        copy->window = c - 1;
        const int decoder = m_decoding.deviceid;
        // The window is stopped before the new list starts in it.
        CCommon::instance()->DecoderStopWindow(1, c - 1, decoder);
        CCommon::instance()->DecoderPlayWindow(copy, decoder, 1, c - 1);
        return true;
    }
    case DecoderFamily::Other:
        break;
    }
    return false;
}

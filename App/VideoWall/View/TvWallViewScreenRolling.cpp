// Plan rolling on the selected screen: a scene decoder's screen resumes or pauses the plan its
// master holds; a split-mode decoder gets the plan view's windows as one batch and, at the
// stop, the layout it had before.
#include "TvWallViewScreen.h"

#include "PoorCtrBar.h"
#include "VirtualScreen.h"
#include "WallSources.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "Widgets/NMessageBox.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxSources = 16;
constexpr int kMaxSplitWindows = 36;
// Without a plan view, the stop replays window indexes 0 to 31 only.
constexpr int kMaxReplayedWindow = 32;

// A zeroed play block of one buffered scene window with its first 16 sources.
TvWallBindDetails *windowOfScene(const SceneWindow &window)
{
    auto *details = wallsources::newBlock<TvWallBindDetails>();
    if (!details)
        return nullptr;
    details->window = window.index;
    // The clamp bounds the copy and is also what goes into count: 20 buffered sources give 16, a
    // negative number gives 0.
    const int sources = std::clamp(window.sourceCount, 0, kMaxSources);
    for (int s = 0; s < sources; ++s)
        wallblocks::toBindSource(window.sources[s], details->sources[s]);
    details->count = sources;
    return details;
}

// Plays the layout saved before the rolling began; windows without a source are skipped when
// `onlyWithSources` is set.
void replayBuffer(const VirtualScreenPlanBuffer &buffer, int decoder, bool onlyWithSources,
                  int belowWindow)
{
    // Only the first buffered scene is replayed, so the caller has to make sure there is one.
    const DecoderScene &scene = buffer.scenes[0];
    const int windows = std::clamp(scene.windowCount, 0, wallblocks::kSceneWindows);
    CCommon *facade = CCommon::instance();
    facade->SetDecoderSplitMode(1, scene.windowCount, decoder, false);
    for (int i = 0; i < windows; ++i) {
        const SceneWindow &window = scene.windows[i];
        // A window is played under its own index and not its place in the array, so gaps in the
        // layout survive.
        if (window.index < 0 || window.index >= belowWindow)
            continue;
        TvWallBindDetails *details = windowOfScene(window);
        if (!details)
            continue;
        if (onlyWithSources && details->count < 1) {
            // This block is not handed to the facade, so it has to be freed here.
            wallsources::freeBlock(details);
            continue;
        }
        facade->DecoderPlayWindow(details, decoder, 1, window.index);
    }
}

bool hasBuffer(VirtualScreen *screen)
{
    // Must be true before planBuffer() is dereferenced for replayBuffer, which reads the first
    // scene unasked.
    const VirtualScreenPlanBuffer *buffer = screen->planBuffer();
    return buffer && buffer->sceneCount >= 1;
}

} // namespace

// Checks the selected screen first and resets the polling state on each refusal, then branches on
// the decoder family and on whether a plan view was given. A scene decoder gets a plan command; a
// split decoder is stopped and given new windows.
void TvWallViewScreen::startPlanPolling(PlanViewDBInfo view, bool on)
{
    VirtualScreen *screen = selectedScreen();
    if (!screen) {
        setPollingOff();
        return;
    }
    const DecodingInfo decoding = screen->decodingInfo();
    if (decoding.deviceid <= 0) {
        setPollingOff();
        NMessageBox::showMessage(tr("None Decode Binded!"));
        return;
    }
    if (screen->isSplitting()) {
        setPollingOff();
        NMessageBox::showMessage(tr("window splitting..."), NMessageBox::Ok, QString(), 3000);
        return;
    }
    const DecoderFamily kind = decoderFamilyOf(screen->decoderInfo().devstyle);
    TvWallInfo wall;
    TvWallManage::instance()->getTvWall(m_ctrlBar->currentTvWallId(), wall);
    const QString master = QString::number(wall.master);
    const int decoder = decoding.deviceid;
    CCommon *facade = CCommon::instance();
    // Comes before any stop or new split, because the buffer has to hold the layout that the end
    // of the rolling brings back.
    if (on)
        screen->fillPlanBuffer(true);

    // On failure the polling state is already reset and the operator told, so callers just return.
    auto sceneCommand = [&]() {
        if (screen->screenId().isEmpty()) {
            setPollingOff();
            NMessageBox::showMessage(tr("None VirtualScreen Selected!"));
            return false;
        }
        sendPlanCommand(on ? 5 : 4, master, screen->screenId(), 0);
        return true;
    };

    // Without a view a scene decoder can still roll, as its master holds the plan. A split decoder
    // needs one to start but not to stop.
    if (view.planviewId > 0) {
        if (facade->GetLivePanelMode() == 0) {
            setPollingOff();
            return;
        }
        QList<ChannelBindDBInfo> bindings;
        {
            // The inner scope ends the database object before any decoder is addressed.
            PlanViewDatabase store;
            store.openDatabase();
            store.getChannelBinds(view.planviewId, bindings);
        }
        // Being stable, the sort keeps sources of one window in the order they were read: windows
        // 2, 1, 2 become 1, 2, 2 with the two entries of window 2 unswapped.
        std::stable_sort(bindings.begin(), bindings.end(),
                         [](const ChannelBindDBInfo &a, const ChannelBindDBInfo &b) {
                             return a.wndIndex < b.wndIndex;
                         });
        if (kind == DecoderFamily::Scene) {
            if (!sceneCommand())
                return;
        } else if (kind == DecoderFamily::Split) {
            facade->DecoderStopAll(decoder);
            if (!on) {
                if (hasBuffer(screen))
                    replayBuffer(*screen->planBuffer(), decoder, false, wallblocks::kSceneWindows);
                // Follows the replay, which still reads the buffer.
                screen->fillPlanBuffer(false);
            } else if (auto *plan = wallsources::newBlock<WindowBatchPlan>()) {
                // A view of 49 windows is cut to 36 here.
                wallblocks::buildBatchPlan(bindings, std::min(view.wndNum, kMaxSplitWindows),
                                           wallblocks::registryDevices(), *plan);
                // The screen and the split call use the plan before DecoderPlayBatch gets it; it
                // is not touched after that.
                screen->showBatchPlan(plan);
                screen->setPollingDataEx(plan);
                facade->SetDecoderSplitMode(1, plan->windowCount, decoder, false);
                facade->DecoderPlayBatch(plan, decoder);
            }
        }
    } else if (kind == DecoderFamily::Scene) {
        if (!sceneCommand())
            return;
    } else if (kind == DecoderFamily::Split) {
        if (on) {
            setPollingOff();
            NMessageBox::showMessage(tr("Please select a planview!"), NMessageBox::Ok,
                                     tr("No selected view!"));
            return;
        }
        if (hasBuffer(screen)) {
            facade->DecoderStopAll(decoder);
            // Unlike the stop with a view, this one leaves out windows that have no source.
            replayBuffer(*screen->planBuffer(), decoder, true, kMaxReplayedWindow);
        }
        screen->fillPlanBuffer(false);
    }
    screen->setPollingState(on);
}

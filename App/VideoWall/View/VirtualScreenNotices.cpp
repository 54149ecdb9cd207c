// The decoder replies a virtual screen acts on, and the failure messages they lead to.
#include "VirtualScreen.h"

#include "FreeOpenWidget.h"
#include "TvwallWndManager.h"
#include "WallSources.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Values of value1 in a decoder state reply: the first brings the number of cells, the second the
// sources of one cell.
constexpr int kStateSplit = 3;
constexpr int kStateWindow = 4;
constexpr int kPlayBatch = 6;
// Values of notice.code in a window reply, the same numbers the OpenDecodeWindow() calls pass as
// their first argument.
constexpr int kOpen = 1;
constexpr int kClose = 2;
constexpr int kMove = 3;
constexpr int kSceneRecords = wallblocks::kSceneWindows;

bool succeeded(const DEVICENOTICE &notice)
{
    return notice.state == 1;
}

// A notice's device id text as a decoder id; 0 when it is not a whole number.
int decoderOf(const DEVICENOTICE &notice)
{
    bool ok = false;
    const int id = notice.deviceId.toInt(&ok);
    return ok ? id : 0;
}

} // namespace

// Holds one failure at a time: a second one before the timer runs out replaces the kind and
// restarts the delay, so only the latest is reported.
void VirtualScreen::scheduleFailure(FailureKind kind, int ms)
{
    m_failureKind = kind;
    m_messageTimer->stop();
    m_messageTimer->start(ms);
}

void VirtualScreen::onSlotPopMessageBoxFunc()
{
    switch (m_failureKind) {
    case OpenFailed:
        NMessageBox::showMessage(tr("open window failed!"));
        break;
    case CloseFailed:
        NMessageBox::showMessage(tr("close window failed!"));
        break;
    case MoveFailed:
        NMessageBox::showMessage(tr("move window failed!"));
        break;
    case PlanFailed:
        NMessageBox::showMessage(tr("5810 start plan failed!"));
        break;
    case NoFailure:
        break;
    }
}

// Replies to window, scene and plan requests are matched by m_requestValue, state and play replies
// by the decoder id. The notice is held by AddRef() while it is handled, so each case has to break
// rather than return, or Release() would be skipped.
void VirtualScreen::onSlotReceiveNoticeFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    notice->AddRef();
    const bool mine = notice->requestValue == m_requestValue;
    switch (notice->type) {
    case LOT_Decode_GetDECState:
        // decoderOf() gives 0 for an unreadable id, so the test for a decoder above 0 keeps a
        // screen without one from matching such a notice.
        if (succeeded(*notice) && m_decoding.deviceid > 0
            && decoderOf(*notice) == m_decoding.deviceid)
            onDecoderStateReply(*notice);
        break;
    case LOT_Decode_ControlDECPlay:
        // Only the screens of the decoder that refused the plan say so.
        if (notice->subCode == kPlayBatch && !succeeded(*notice) && m_decoding.deviceid > 0
            && decoderOf(*notice) == m_decoding.deviceid)
            scheduleFailure(PlanFailed, 100);
        break;
    case LOT_Decode_OpenDecodeWindow:
        if (mine) {
            // The block is freed only afterwards because onOpenReply() reads the rectangle in it.
            // Freeing it here also covers that method's early returns.
            onOpenReply(*notice);
            wallsources::freeNoticeBlock(*notice);
        }
        break;
    case LOT_Decode_ControlDecodeWinPlay:
        if (mine) {
            // Nothing here reads the block, so it is freed on success and failure alike; a refusal
            // also schedules a resync.
            wallsources::freeNoticeBlock(*notice);
            if (!succeeded(*notice))
                scheduleResync();
        }
        break;
    case LOT_Decode_ControlScenePlay:
        if (mine && notice->data) {
            if (notice->code == 1 && !succeeded(*notice))
                scheduleResync();
            wallsources::freeNoticeBlock(*notice);
        }
        break;
    case LOT_Decode_ControlDecodePlanPlay:
        if (mine)
            wallsources::freeNoticeBlock(*notice);
        break;
    default:
        break;
    }
    notice->Release();
}

// Loads the cells in two steps. A split reply sets the cell count and asks for the state of each
// cell; each answer then arrives as a window reply and replaces the sources of its one cell.
void VirtualScreen::onDecoderStateReply(DEVICENOTICE &notice)
{
    const int decoder = m_decoding.deviceid;
    if (notice.value1 == kStateSplit) {
        m_infoTimer->stop();
        m_fetching = false;
        m_labelText.clear();
        // Cut to 0..64 because the loop below sends one request per cell: a value2 of 4 asks for
        // windows 0 to 3, and 100 would ask for 64.
        const int count = std::clamp(notice.value2, 0, 64);
        setSplit(count);
        for (int i = 0; i < count; ++i)
            CCommon::instance()->GetDecoderWindowState(1, i, decoder);
        return;
    }
    if (notice.value1 != kStateWindow || !notice.data)
        return;
    // The copy belongs to the notice, which every screen of this decoder reads.
    const auto &details = *static_cast<const TvWallBindDetails *>(notice.data);
    // The decoder counts windows from 0 and the manager counts cells from 1, so window 3 is cell
    // 4. Widening before the addition keeps the largest int from overflowing ahead of the range
    // check.
    const int64_t number = int64_t(details.window) + 1;
    if (number < 1 || number > m_manager->cellCount())
        return;
    const int cell = int(number);
    // Cleared first so that the reply replaces the cell's sources instead of adding to them.
    m_manager->clearBindings(cell);
    // One scratch block serves all rounds, each passing a single source with count 1. It is zeroed
    // every time so nothing of the previous source remains, and it is freed on return.
    auto one = std::make_unique<TvWallBindDetails>();
    for (int s = 0; s < wallsources::sourceCount(details); ++s) {
        std::memset(one.get(), 0, sizeof(TvWallBindDetails));
        one->window = cell;
        one->count = 1;
        one->sources[0] = details.sources[s];
        m_manager->appendBindDetails(one.get());
    }
}

// Brings the free windows and the scene's records in line with the decoder's answer to an open,
// close or move. The windows change under m_freeWindowLock, and the scene is updated after the
// lock is released.
void VirtualScreen::onOpenReply(DEVICENOTICE &notice)
{
    // A reply naming another screen or master is not this screen's, whatever its value.
    if ((!notice.text.isEmpty() && notice.text != m_screenIdText)
        || (!notice.deviceId.isEmpty() && notice.deviceId != masterText()))
        return;
    // value1 is the decoder's window number and value2 the number given in mouseReleaseEvent().
    // Only an open needs the second; close and move find their window by the first.
    const int window = notice.value1;
    const int sequence = notice.value2;
    const auto *rect = static_cast<const wallblocks::WallRect *>(notice.data);
    DecoderScene *scene = m_manager->scene();
    const bool ok = succeeded(notice);
    switch (notice.code) {
    case kOpen:
        if (ok) {
            if (window < wallblocks::kFreeWindowBase)
                return;
            {
                QMutexLocker lock(&m_freeWindowLock);
                for (FreeOpenWidget *w : qAsConst(m_freeWindows)) {
                    // Links the two numbers: if the window was drawn as number 7, a reply with
                    // value2 7 gives it the decoder's number, which later requests use.
                    if (w->windowNo() == sequence) {
                        w->setDecoderWindowNo(window);
                        break;
                    }
                }
            }
            // When the scene already holds kSceneRecords windows no record is added, but the new
            // window is still raised. Without a rectangle the record keeps zero coordinates.
            if (scene->windowCount >= 0 && scene->windowCount < kSceneRecords) {
                scene->kind = wallblocks::kPlanViewScene;
                SceneWindow &record = scene->windows[scene->windowCount];
                std::memset(&record, 0, sizeof record);
                record.index = window;
                record.free = 1;
                if (rect) {
                    record.left = rect->left;
                    record.top = rect->top;
                    record.right = rect->right;
                    record.bottom = rect->bottom;
                }
                ++scene->windowCount;
            }
            CCommon::instance()->SetTopWindow(window, notice.text, notice.deviceId,
                                              m_requestValue, 0);
        } else {
            {
                QMutexLocker lock(&m_freeWindowLock);
                // Runs backwards so that removeAt() shifts only entries already visited.
                for (int i = m_freeWindows.size() - 1; i >= 0; --i) {
                    FreeOpenWidget *w = m_freeWindows.at(i);
                    if (w->windowNo() != sequence)
                        continue;
                    m_freeWindows.removeAt(i);
                    w->close();
                    delete w;
                }
            }
            onSlotSyncVirtualSceneFunc();
            scheduleFailure(OpenFailed, 200);
        }
        break;
    case kClose:
        if (ok) {
            if (window <= 0)
                return;
            {
                QMutexLocker lock(&m_freeWindowLock);
                for (int i = m_freeWindows.size() - 1; i >= 0; --i) {
                    FreeOpenWidget *w = m_freeWindows.at(i);
                    if (w->decoderWindowNo() != window)
                        continue;
                    m_freeWindows.removeAt(i);
                    w->close();
                    delete w;
                }
            }
            // It may point at a window just deleted, so it is cleared whichever window was closed.
            m_pendingFreeWindow = nullptr;
            const int count = std::clamp(scene->windowCount, 0, kSceneRecords);
            for (int i = 0; i < count; ++i) {
                if (scene->windows[i].index != window)
                    continue;
                // Closes the gap so the records stay contiguous. With 5 records and a match at 1,
                // the three records 2 to 4 move down one place, record 4 is zeroed and the count
                // becomes 4. For a match at the last record, nothing is moved.
                std::memmove(&scene->windows[i], &scene->windows[i + 1],
                             sizeof(SceneWindow) * size_t(count - i - 1));
                std::memset(&scene->windows[count - 1], 0, sizeof(SceneWindow));
                scene->windowCount = count - 1;
                break;
            }
        } else {
            scheduleFailure(CloseFailed, 200);
        }
        break;
    case kMove:
        if (ok) {
            if (!rect)
                return;
            // windowCount is cut to the array's size before it bounds the loop. There is no break,
            // so each record with this number takes the new rectangle.
            const int count = std::clamp(scene->windowCount, 0, kSceneRecords);
            for (int i = 0; i < count; ++i) {
                SceneWindow &record = scene->windows[i];
                if (record.index != window)
                    continue;
                record.left = rect->left;
                record.top = rect->top;
                record.right = rect->right;
                record.bottom = rect->bottom;
            }
        } else {
            // The pending window is the one last drawn or selected. Only the widget is put back;
            // no request is sent.
            if (m_pendingFreeWindow)
                m_pendingFreeWindow->setGeometry(m_pendingFreeWindow->normalGeometry());
            scheduleFailure(MoveFailed, 200);
        }
        break;
    default:
        break;
    }
}

// The page's scene work: the resync with its structure check, splits, clearing scenes and the
// decoder replies the page acts on.
#include "TvWallViewScreen.h"

#include "PoorCtrBar.h"
#include "VirtualScreen.h"
#include "WallSources.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "Managers/EventPlanManage.h"
#include "Managers/NvdDataManager.h"
#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include <QGridLayout>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kMaxSplitWindows = 36;
// Both limits bound the loops over a matrix, whose counts come with the data.
constexpr int kMatrixScreens = 32;
constexpr int kMatrixWindows = 129;

bool succeeded(const DEVICENOTICE &notice)
{
    // Any state other than 1 counts as failure.
    return notice.state == 1;
}

QString textOf(const char *field, size_t size)
{
    // strnlen stops at the end of the array, so a field filled to its last byte without a
    // terminator is not read past.
    return QString::fromUtf8(field, int(strnlen(field, size)));
}

bool inside(const VirtualMatrixWindow &window, const VirtualScreenInfo &screen)
{
    // Shared edges count as inside: a window from 0 to 960 fits a screen from 0 to 1920, one from
    // 0 to 1921 does not.
    return window.left >= screen.left && window.top >= screen.top
        && window.right <= screen.right && window.bottom <= screen.bottom;
}

// The matrix entry of a screen id; null when the matrix holds none.
const VirtualMatrixScreen *entryOf(const NvdVirtualMatrix &matrix, const QString &screenId)
{
    const int entries = std::clamp(matrix.screenCount, 0, kMatrixScreens);
    for (int i = 0; i < entries; ++i) {
        if (textOf(matrix.screens[i].screenID, sizeof matrix.screens[i].screenID) == screenId)
            return &matrix.screens[i];
    }
    return nullptr;
}

// Whether the master's matrices hold exactly the wall's virtual screens, and each decoder
// output of a screen lies inside it.
bool matchesWall(const QList<const NvdVirtualMatrix *> &matrices,
                 const QList<VirtualScreenInfo> &screens, const QList<DecodingInfo> &decodings)
{
    // With no matrix there is nothing to compare the wall with, which the resync reports as a
    // mismatch.
    if (matrices.isEmpty())
        return false;
    // Counts screens found under the same id with the same four edges. If a wall has three and one
    // of them differs by a single edge, the count is 2 and the match fails.
    int sameScreens = 0;
    for (const VirtualScreenInfo &screen : screens) {
        const QString id = textOf(screen.screenID, sizeof screen.screenID);
        for (const NvdVirtualMatrix *matrix : matrices) {
            const VirtualMatrixScreen *entry = entryOf(*matrix, id);
            if (entry && entry->left == screen.left && entry->top == screen.top
                && entry->right == screen.right && entry->bottom == screen.bottom)
                ++sameScreens;
        }
    }
    if (sameScreens != screens.size())
        return false;
    // Second pass, over the decoder outputs. One found outside its screen fails the whole wall,
    // while an output that no window names is passed over.
    for (const VirtualScreenInfo &screen : screens) {
        const QString id = textOf(screen.screenID, sizeof screen.screenID);
        for (const DecodingInfo &decoding : decodings) {
            if (textOf(decoding.screenID, sizeof decoding.screenID) != id)
                continue;
            const QString output = textOf(decoding.decodeid, sizeof decoding.decodeid);
            for (const NvdVirtualMatrix *matrix : matrices) {
                const VirtualMatrixScreen *entry = entryOf(*matrix, id);
                if (!entry)
                    continue;
                const int windows = std::clamp(entry->windowCount, 0, kMatrixWindows);
                for (int w = 0; w < windows; ++w) {
                    const VirtualMatrixWindow &window = entry->windows[w];
                    if (textOf(window.decodeid, sizeof window.decodeid) != output)
                        continue;
                    if (!inside(window, screen))
                        return false;
                    // In each matrix only the first window naming the output is examined.
                    break;
                }
            }
        }
    }
    return true;
}

} // namespace

void TvWallViewScreen::onSlotRecyncSceneFunc()
{
    // A hidden page sends no requests.
    if (!isVisible())
        return;
    TvWallManage *walls = TvWallManage::instance();
    QList<DecodingInfo> decodings;
    walls->getDecodings(m_wall.id, decodings);
    // Without a master there is no matrix to check, so each screen syncs with its own decoder.
    if (!isMasterWall()) {
        for (VirtualScreen *screen : screens())
            screen->onSlotSyncDecodeSceneFunc();
        return;
    }
    QList<NvdInfoEntry *> entries;
    NvdDataManager::instance()->getVirtualInfo(entries, m_wall.master);
    // The copies are ours, whatever the check finds.
    std::unique_ptr<QList<NvdInfoEntry *>, void (*)(QList<NvdInfoEntry *> *)> release(
        &entries, [](QList<NvdInfoEntry *> *list) { qDeleteAll(*list); });
    // These pointers lead into the entries, which stay alive until the guard above deletes them
    // when the function returns.
    QList<const NvdVirtualMatrix *> matrices;
    for (const NvdInfoEntry *entry : qAsConst(entries)) {
        if (const NvdVirtualMatrix *matrix = entry->virtualMatrix())
            matrices.append(matrix);
    }
    VirtualScreenInfo *rows = nullptr;
    int count = 0;
    walls->loadVirtualScreens(m_wall.id, &rows, &count);
    QList<VirtualScreenInfo> virtualScreens;
    for (int i = 0; i < count; ++i)
        virtualScreens.append(rows[i]);
    TvWallManage::freeRows(rows, count);

    // The check comes before any read, so on a mismatch no scene is requested at all.
    if (!matchesWall(matrices, virtualScreens, decodings)) {
        NMessageBox::showMessage(tr("Unmatch TvWall structure, reconfig please!"));
        return;
    }
    for (const VirtualScreenInfo &screen : qAsConst(virtualScreens))
        readScene(textOf(screen.screenID, sizeof screen.screenID));
}

// A plain wall has its decoder's split mode changed directly. On a wall with a master the current
// scene is recut to the new grid and written back under the screen id.
void TvWallViewScreen::onSlotSplitWindowNumFunc(int rows, int cols)
{
    VirtualScreen *screen = selectedScreen();
    if (!screen || refuseWhileBusy() || m_active != 1)
        return;
    screen->setPollingState(false);
    const DecodingInfo decoding = screen->decodingInfo();
    if (decoding.deviceid <= 0) {
        NMessageBox::showMessage(tr("Unbound Decoder"));
        return;
    }
    if (!isMasterWall()) {
        // 6 x 6 = 36 still passes, 5 x 8 = 40 is refused.
        if (rows * cols > kMaxSplitWindows) {
            NMessageBox::showMessage(tr("window split failed!!!"));
            return;
        }
        // Marked before the command goes out, so other actions are refused until the mode reply
        // takes the mark off again.
        screen->setSplitting(true);
        CCommon::instance()->SetDecoderSplitMode(1, rows * cols, decoding.deviceid, false);
        screen->setDecodingInfo(decoding);
        return;
    }
    screen->setGrid(rows, cols);
    auto old = std::make_unique<DecoderScene>();
    // resplitGrid works from this copy of the scene, taken before the new one is built.
    screen->copyScene(old.get());
    const QString screenId = screen->screenId();
    // Without a screen id the master has nothing to address the scene by, so no request is made.
    if (screenId.isEmpty())
        return;
    VirtualScreenInfo info;
    TvWallManage::instance()->loadVirtualScreen(m_wall.id, screenId, info);
    auto *scene = wallsources::newBlock<DecoderScene>();
    if (!scene)
        return;
    wallblocks::resplitGrid(*old, rows, cols,
                            wallblocks::WallRect{info.left, info.top, info.right, info.bottom},
                            *scene);
    // Comes after the allocation, so running out of memory does not leave the screen marked as
    // splitting.
    screen->setSplitting(true);
    if (CCommon::instance()->ControlScenePlay(1, scene, screenId, masterText(), m_requestValue,
                                              0) < 0)
        wallsources::freeBlock(scene);
}

// Empties the screens on show and not just the selected one. Those with a screen id get an empty
// scene through the master; the others have their decoder stopped.
void TvWallViewScreen::onSlotClearSceneDataFunc()
{
    if (m_active != 1 || refuseWhileBusy())
        return;
    setPollingOff();
    VirtualScreen *selected = selectedScreen();
    if (selected)
        selected->stopPolling(false);
    CCommon *facade = CCommon::instance();
    for (VirtualScreen *screen : screens()) {
        // Skips screens that are outside the grid or hidden, such as one covered by a joined
        // screen.
        if (m_grid->indexOf(screen) < 0 || screen->isHidden())
            continue;
        screen->resetScreen();
        const QString screenId = screen->screenId();
        if (screenId.isEmpty()) {
            const int decoder = screen->decodingInfo().deviceid;
            if (decoder > 0) {
                facade->DecoderStopAll(decoder);
                // The screen then syncs with its decoder to show what is left after the stop.
                screen->onSlotSyncDecodeSceneFunc();
            }
            continue;
        }
        EventPlanManage::instance()->removeTvWallPushTasks(m_wall.master, screenId, 0);
        // The screen shows an empty scene at once and does not wait for the reply. This local one
        // ends with the loop pass, while the request gets a block of its own that has to outlive
        // it.
        auto empty = std::make_unique<DecoderScene>();
        screen->loadScene(empty.get());
        if (auto *scene = wallsources::newBlock<DecoderScene>()) {
            if (facade->ControlScenePlay(1, scene, screenId, masterText(), m_requestValue, 0)
                < 0)
                wallsources::freeBlock(scene);
        }
        // The bar shows the plan state of the selected screen alone, so the others are not asked
        // about.
        if (screen == selected)
            queryPlanState(screen);
        screen->stopPolling(false);
    }
    // Sent once, after all screens are emptied, so the table is not refreshed for each.
    emit signalSyncListTable();
}

// Stops what the selected screen plays and then reads back what the device holds, by scene through
// the master or directly from a split decoder.
void TvWallViewScreen::onSlotSendToDeviceFunc()
{
    VirtualScreen *screen = selectedScreen();
    if (!screen || screen->decodingInfo().deviceid <= 0 || refuseWhileBusy())
        return;
    setPollingOff();
    screen->stopPolling(false);
    const DecoderFamily kind = screen->family();
    if (kind == DecoderFamily::Scene) {
        // The plans of a wall's screens live on its master.
        sendPlanCommand(3, masterText(), screen->screenId(), 0);
        // The query goes out after the command before it, since its reply is what sets the bar's
        // polling state.
        sendPlanCommand(6, masterText(), screen->screenId(), 1);
        onSlotRecyncSceneFunc();
    } else if (kind == DecoderFamily::Split) {
        CCommon::instance()->DecoderStopAll(screen->decodingInfo().deviceid);
        screen->onSlotSyncDecodeSceneFunc();
    }
}

// Code 1 answers a scene write and code 2 a scene read. The caller frees the notice's data when
// this returns, so the scene pointer must not be kept.
void TvWallViewScreen::onSceneReply(DEVICENOTICE &notice)
{
    if (notice.code == 1) {
        // Failure ends the splitting state as well; otherwise refuseWhileBusy would go on turning
        // actions down.
        if (VirtualScreen *screen = selectedScreen())
            screen->setSplitting(false);
        if (!succeeded(notice)) {
            // The message is left to the timer, so the read below is not held up by it.
            m_popState = 0;
            m_popTimer->stop();
            m_popTimer->start();
        }
        // Read back after a failure too, so the screen shows what the device really holds. The
        // notice's text is the screen id.
        readScene(notice.text);
        return;
    }
    // A reply from another master is dropped; after a change of wall a late one could otherwise
    // reach a screen with the same id.
    if (notice.code != 2 || !succeeded(notice) || notice.deviceId != masterText())
        return;
    auto *scene = static_cast<DecoderScene *>(notice.data);
    // Held across loadScene, which fits the rule that the list lock comes before a screen's own.
    QMutexLocker lock(&m_screensLock);
    for (int i = 0; i < m_screens.size(); ++i) {
        VirtualScreen *screen = m_screens.at(i);
        if (screen->screenId().isEmpty() || screen->screenId() != notice.text)
            continue;
        screen->loadScene(scene);
        if (i + 1 == m_selected)
            queryPlanState(screen);
        // The first screen with the id takes the scene.
        break;
    }
}

// Sorts a notice by type. Blocks are freed only for notices that answer this page's requests;
// notices about a decoder's mode or play concern each screen bound to that decoder, whoever asked.
void TvWallViewScreen::onSlotReceiveNoticeFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // Holds the notice until the Release at the end. The cases leave by break and not by return,
    // so that Release is reached.
    notice->AddRef();
    const bool mine = notice->requestValue == m_requestValue;
    switch (notice->type) {
    case LOT_Decode_SetDECMode:
    case LOT_Decode_ControlDECPlay:
        // A play notice leads to a sync whatever its result, a mode change only when it succeeded.
        if (notice->type == LOT_Decode_ControlDECPlay || succeeded(*notice)) {
            for (VirtualScreen *screen : screens()) {
                const int decoder = screen->decodingInfo().deviceid;
                // The notice carries the device id as text, so the number is converted: decoder 12
                // matches "12".
                if (decoder > 0 && QString::number(decoder) == notice->deviceId)
                    screen->onSlotSyncDecodeSceneFunc();
            }
        }
        if (notice->type == LOT_Decode_SetDECMode) {
            // Done whether or not the change succeeded, so a failed split does not keep the screen
            // busy.
            if (VirtualScreen *screen = selectedScreen())
                screen->setSplitting(false);
        }
        break;
    case LOT_Decode_SetVirtualMatrix:
    case LOT_Decode_GetVirtualMatrix:
        // The page makes no use of matrix replies, but a block that came for its own request still
        // has to be freed.
        if (mine)
            wallsources::freeNoticeBlock(*notice);
        break;
    case LOT_Decode_ControlScenePlay:
        if (mine) {
            if (notice->data)
                onSceneReply(*notice);
            // Comes after onSceneReply, which reads the scene out of this block.
            wallsources::freeNoticeBlock(*notice);
            m_ctrlBar->setEnabled(true);
        }
        break;
    case LOT_Decode_ControlDecodePlanPlay:
        if (mine) {
            wallsources::freeNoticeBlock(*notice);
            // Reads fields of the notice itself, which the reference taken above keeps alive
            // although its block is already freed.
            if (notice->code == 6) {
                VirtualScreen *screen = selectedScreen();
                // The bar shows polling only if the selected screen has at least one scene window
                // and value1 is 0; without a selected screen it goes to off.
                m_ctrlBar->setPollingState(screen && screen->sceneWindowCount() >= 1
                                           && notice->value1 == 0);
            }
            m_ctrlBar->setEnabled(true);
        }
        break;
    default:
        break;
    }
    // Gives back the reference taken above; the notice must not be used after this.
    notice->Release();
}

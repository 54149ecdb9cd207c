// The free windows of a virtual screen: drawing one, and the decoder requests that open,
// move, raise and close them.
#include "VirtualScreen.h"

#include "FreeOpenWidget.h"
#include "TvwallWndManager.h"
#include "WallSources.h"

#include "CCommon.h"
#include "Managers/EventPlanManage.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "Widgets/TickTimer.h"

#include <QMouseEvent>
#include <QMutexLocker>

namespace {

// In widget pixels. A drag whose width or height ends below this is dropped without a request: 49
// x 300 is discarded, 50 x 50 is sent.
constexpr int kSmallestFreeWindow = 50;
constexpr int kRecoverMs = 1000;

} // namespace

// Switching off also forgets the window being drawn, so later moves and releases leave it alone. A
// screen without an id text can't enter the mode, because the open request names the screen by
// that text; the flip is undone and the label says OFF.
void VirtualScreen::toggleFreeWindowMode()
{
    const bool wasOn = m_drawing;
    m_drawing = !m_drawing;
    if (wasOn)
        m_pendingFreeWindow = nullptr;
    if (m_screenIdText.isEmpty())
        m_drawing = false;
    showLabel(m_drawing ? tr("open window ON!") : tr("open window OFF!"));
    // Stopping first makes the delay count from the latest toggle.
    m_recoverTimer->stop();
    m_recoverTimer->start(kRecoverMs);
}

// Scales a rectangle in widget pixels to the wall area in m_wallRect. The caller owns the returned
// block until a request takes it, and must pass it to freeBlock() when the request is refused.
void *VirtualScreen::newWindowRect(const QRect &widgetRect) const
{
    auto *rect = wallsources::newBlock<wallblocks::WallRect>();
    if (!rect)
        return nullptr;
    *rect = wallblocks::toWall(widgetRect, size(),
                               wallblocks::WallRect{m_wallRect.left(), m_wallRect.top(),
                                                    m_wallRect.right(), m_wallRect.bottom()});
    return rect;
}

// The window starts hidden and is shown by the first accepted move. A click without a drag
// therefore leaves it hidden, which mouseReleaseEvent() takes as a reason to discard it.
void VirtualScreen::mousePressEvent(QMouseEvent *event)
{
    if (!m_drawing || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressPoint = m_currentPoint = event->localPos();
    FreeOpenWidget *window = newFreeWindow();
    window->hide();
    {
        QMutexLocker lock(&m_freeWindowLock);
        m_freeWindows.append(window);
    }
    m_pendingFreeWindow = window;
}

// Only a window with number 0, not yet requested, follows the mouse. Once mouseReleaseEvent() has
// numbered it, further moves go to the base class.
void VirtualScreen::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drawing || !m_pendingFreeWindow || m_pendingFreeWindow->windowNo() != 0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF at = event->localPos();
    if (at.x() > rect().right() || at.y() > rect().bottom())
        return;
    m_currentPoint = at;
    // normalized() allows a drag in either direction: from (300, 200) to (100, 50) gives a
    // rectangle at (100, 50), 200 wide and 150 high.
    m_pendingFreeWindow->setGeometry(QRectF(m_pressPoint, m_currentPoint).normalized().toRect());
    m_pendingFreeWindow->raise();
    m_pendingFreeWindow->show();
}

void VirtualScreen::mouseReleaseEvent(QMouseEvent *event)
{
    FreeOpenWidget *window = m_pendingFreeWindow;
    if (!m_drawing || event->button() != Qt::LeftButton || !window || window->windowNo() != 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QRect geometry = window->geometry();
    if (window->isHidden() || geometry.width() < kSmallestFreeWindow
        || geometry.height() < kSmallestFreeWindow) {
        QMutexLocker lock(&m_freeWindowLock);
        // Taken off the list under the lock before the delete, so freeWindowOf() can't find a dead
        // pointer.
        m_freeWindows.removeAll(window);
        delete window;
        m_pendingFreeWindow = nullptr;
        return;
    }
    void *rect = newWindowRect(geometry);
    if (!rect)
        return;
    // This number identifies the window until the decoder assigns its own. The reply brings it
    // back in value2, and onOpenReply() looks the window up by it, so it has to be set before the
    // request goes out.
    ++m_openCounter;
    window->setWindowNo(m_openCounter);
    // The rectangle is ours until the 1012 notice brings it back.
    if (CCommon::instance()->OpenDecodeWindow(1, rect, m_openCounter, 0, m_screenIdText,
                                              masterText(), m_requestValue, 0) < 0)
        wallsources::freeBlock(rect);
}

// Accepts a sender only while it is still listed; another type of sender or a removed window gives
// null.
FreeOpenWidget *VirtualScreen::freeWindowOf(QObject *sender) const
{
    auto *window = qobject_cast<FreeOpenWidget *>(sender);
    QMutexLocker lock(&m_freeWindowLock);
    return window && m_freeWindows.contains(window) ? window : nullptr;
}

void VirtualScreen::resetFreeWindowSelStatus()
{
    {
        QMutexLocker lock(&m_freeWindowLock);
        for (FreeOpenWidget *window : qAsConst(m_freeWindows))
            window->setSelected(false);
    }
    m_current = m_manager;
}

// The old selection is cleared before the sender is looked up, so at most one free window ends up
// selected. If the sender is no longer listed, m_current stays at the cell manager.
void VirtualScreen::onSlotSelectedWindow()
{
    emit signalSelectedMe();
    m_manager->setSelectionVisible(false);
    resetFreeWindowSelStatus();
    FreeOpenWidget *window = freeWindowOf(sender());
    // Remembered so that a refused move can put this window back to its normal geometry.
    m_pendingFreeWindow = window;
    if (window) {
        window->setSelected(true);
        CCommon::instance()->SetTopWindow(window->decoderWindowNo(), m_screenIdText,
                                          masterText(), m_requestValue, 0);
        m_current = window;
    }
    emit signalUpdateBindTable();
}

// Raises the window on the decoder, then sends its present geometry as request 3, naming it by the
// decoder's number. Without memory for the rectangle, only the raise is sent.
void VirtualScreen::sendWindowRect(FreeOpenWidget *window)
{
    CCommon *facade = CCommon::instance();
    void *rect = newWindowRect(window->geometry());
    facade->SetTopWindow(window->decoderWindowNo(), m_screenIdText, masterText(),
                         m_requestValue, 0);
    if (rect && facade->OpenDecodeWindow(3, rect, 0, window->decoderWindowNo(), m_screenIdText,
                                         masterText(), m_requestValue, 0) < 0)
        wallsources::freeBlock(rect);
}

void VirtualScreen::onSlotFullScreenWindow()
{
    FreeOpenWidget *window = freeWindowOf(sender());
    if (!window)
        return;
    // Must be saved before the resize, since onSlotNormalScreenWindow() restores from it.
    window->setNormalGeometry(window->geometry());
    window->setGeometry(rect());
    window->raise();
    window->show();
    sendWindowRect(window);
    emit signalSelectedMe();
}

void VirtualScreen::onSlotNormalScreenWindow()
{
    FreeOpenWidget *window = freeWindowOf(sender());
    if (!window)
        return;
    window->setGeometry(window->normalGeometry());
    window->raise();
    window->show();
    sendWindowRect(window);
    emit signalSelectedMe();
}

// onOpenReply() stores only numbers from kFreeWindowBase up, so a lower one means the decoder
// hasn't confirmed the window and there is nothing to move yet.
void VirtualScreen::onSlotMoveWindow()
{
    FreeOpenWidget *window = freeWindowOf(sender());
    if (window && window->decoderWindowNo() >= wallblocks::kFreeWindowBase)
        sendWindowRect(window);
}

// Only asks for the close. The widget stays listed until the successful reply reaches
// onOpenReply(), which deletes it; m_current is cleared now so that it doesn't point at a window
// about to go.
void VirtualScreen::onSlotDeleteWindow()
{
    FreeOpenWidget *window = freeWindowOf(sender());
    if (!window)
        return;
    const int number = window->decoderWindowNo();
    EventPlanManage::instance()->removeTvWallPushTasks(m_masterDecoder, m_screenIdText, number);
    CCommon::instance()->OpenDecodeWindow(2, nullptr, 0, number, m_screenIdText, masterText(),
                                          m_requestValue, 0);
    m_current = nullptr;
    emit signalUpdateBindTable();
}

void VirtualScreen::onSlotSyncSceneDataFunc()
{
    FreeOpenWidget *window = freeWindowOf(sender());
    if (window && wallsources::sourceCount(*window->getBindData()) > 0)
        m_manager->syncBindDetailsToScene(window->getBindData());
}

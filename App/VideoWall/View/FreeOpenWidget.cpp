/*
 * Draws one free window on a wall screen, lets the mouse drag it, and keeps the list of video
 * sources bound to it. Sources come from a scene through loadFromScene or from a drop through
 * dropCameras. Both build a one-source block, hand it to appendBind and let updateCaption show the
 * new count. A drop can then send the whole list to the decoder with sendSources, and the notice
 * carrying the same request value closes that request. setDecoderWindowNo has to come before
 * either path, and setScreenInfo before a drop, or the sources are refused.
 */
#include "FreeOpenWidget.h"

#include "DecoderFamily.h"
#include "WallSources.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "VideoWallBlocks/DragTexts.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "VideoWallBlocks/WallRequesters.h"
#include "Widgets/BusyWidget.h"
#include "Widgets/NMessageBox.h"
#include "lumora/TextUtil.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <climits>
#include <cstring>

namespace {

// The one drag format whose content is read. dragEnterEvent lets two more in, but dropping those
// just selects the window.
const QString kChannelFormat = QStringLiteral("Drag-text");
constexpr int kButtonSize = 14;
constexpr int kButtonBand = 20;  // the buttons show while the pointer is this near the top
constexpr int kDragInset = 20;   // the pointer is held this far inside the screen
constexpr int kDwellTime = 20;

// The area the desktop leaves to windows.
QRect availableArea()
{
    // Without a primary screen the result is an invalid rectangle, which mouseMoveEvent tests for
    // before it limits the height.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The edges of the area count as inside, so the result passes the contains test of mouseMoveEvent.
// With x running from 20 to 779, a pointer at 900 comes back as 779.
QPoint nearestInside(const QPoint &point, const QRect &area)
{
    return QPoint(std::clamp(point.x(), area.left(), area.right()),
                  std::clamp(point.y(), area.top(), area.bottom()));
}

} // namespace

FreeOpenWidget::FreeOpenWidget(QWidget *parent)
    : QWidget(parent)
    , m_bindDetails(std::make_unique<TvWallBindDetails>())
    , m_busy(new BusyWidget(this))
    , m_fullScreenButton(new QPushButton(this))
    , m_closeButton(new QPushButton(this))
    , m_requestValue(WallRequesters::instance()->take(this))
{
    // The block is plain data handed around by memory copy, so it starts zeroed with no sources.
    // Window 1 is the block's number for decoder window 0, the initial m_decoderWindowNo.
    std::memset(m_bindDetails.get(), 0, sizeof(TvWallBindDetails));
    m_bindDetails->window = 1;
    // Move events must arrive without a pressed button too, as mouseMoveEvent shows and hides the
    // two buttons by pointer height.
    setMouseTracking(true);
    setAcceptDrops(true);
    m_busy->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(3, 3, 3, 3);
    buttons->addStretch();
    buttons->addWidget(m_fullScreenButton);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);
    layout->addStretch();

    m_fullScreenButton->setFixedSize(kButtonSize, kButtonSize);
    m_fullScreenButton->setToolTip(tr("Full Screen"));
    m_fullScreenButton->setStyleSheet(QStringLiteral(
        "QPushButton{ background-image:url(:/poorbar/fullscreen);border:none; }"
        "QPushButton::hover{ background-image:url(:/poorbar/fullscreen_hover); }"));
    m_closeButton->setFixedSize(kButtonSize, kButtonSize);
    m_closeButton->setToolTip(tr("Close"));
    m_closeButton->setStyleSheet(QStringLiteral(
        "QPushButton{ background-image:url(:/poorbar/close);border:none; }"
        "QPushButton::hover{ background-image:url(:/poorbar/close_hover); }"));
    m_fullScreenButton->hide();
    m_closeButton->hide();

    connect(m_fullScreenButton, &QPushButton::clicked, this, &FreeOpenWidget::onSlotFullScreenFunc);
    connect(m_closeButton, &QPushButton::clicked, this, &FreeOpenWidget::onSlotCloseFunc);
    // The notice signal comes from a shared object and is not addressed to one window, so the slot
    // picks out its own replies by request value.
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &FreeOpenWidget::onSlotReceiveNoticeFunc);
}

FreeOpenWidget::~FreeOpenWidget() = default;

// The decoder window number counts one lower than the window field of the bind block: number 5
// gives window 6. INT_MAX has no successor, so the block then keeps its earlier window. Sources
// already in the block stay.
void FreeOpenWidget::setDecoderWindowNo(int number)
{
    m_decoderWindowNo = number;
    if (number < INT_MAX)
        m_bindDetails->window = number + 1;
}

void FreeOpenWidget::setScreenInfo(int masterDecoder, int wallId, const QString &screenId)
{
    m_masterDecoder = masterDecoder;
    m_wallId = wallId;
    m_screenIdText = screenId;
}

void FreeOpenWidget::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void FreeOpenWidget::appendBind(const TvWallBindDetails &details)
{
    // Takes a block for this window and drops others silently. The sum is done in 64 bits so that
    // INT_MAX + 1 cannot overflow.
    if (int64_t(details.window) != int64_t(m_decoderWindowNo) + 1)
        return;
    wallsources::appendSource(*m_bindDetails, details);
}

// Has to follow a change of the source list, as the caption is stored text and not computed while
// painting. With no sources it becomes empty and paintEvent draws no text.
void FreeOpenWidget::updateCaption()
{
    const int count = wallsources::sourceCount(*m_bindDetails);
    m_caption = count > 0 ? tr("binded %1 video sources").arg(count) : QString();
    update();
}

// Replaces the current sources with those the scene holds for this window. Without a scene, or
// with a window number of 0 or less, the old sources and caption stay.
void FreeOpenWidget::loadFromScene(const DecoderScene *scene)
{
    if (!scene || m_decoderWindowNo <= 0)
        return;
    wallsources::clearSources(*m_bindDetails, m_decoderWindowNo + 1);
    auto one = std::make_unique<TvWallBindDetails>();
    // The counts in the scene are clamped to the array sizes, here and for the sources below, so a
    // wrong count cannot lead the loops past the arrays.
    const int windows = std::clamp(scene->windowCount, 0, wallblocks::kSceneWindows);
    for (int i = 0; i < windows; ++i) {
        const SceneWindow &window = scene->windows[i];
        if (window.index != m_decoderWindowNo)
            continue;
        const int sources = std::clamp(window.sourceCount, 0, wallblocks::kWindowSources);
        for (int s = 0; s < sources; ++s) {
            // The block is reused for each source, so it is zeroed first to keep fields of the
            // previous source out of the next one.
            std::memset(one.get(), 0, sizeof(TvWallBindDetails));
            // Raised by one to match the numbering appendBind checks; the scene's index 5 becomes
            // window 6.
            one->window = window.index + 1;
            one->count = 1;
            wallblocks::toBindSource(window.sources[s], one->sources[0]);
            appendBind(*one);
        }
    }
    updateCaption();
}

void FreeOpenWidget::clearSources()
{
    // Window 0 stands in where adding one to INT_MAX would overflow.
    wallsources::clearSources(*m_bindDetails,
                              m_decoderWindowNo < INT_MAX ? m_decoderWindowNo + 1 : 0);
    updateCaption();
}

// Sends the full current list, not just the newest source. The request value goes along so that
// onSlotReceiveNoticeFunc can recognise the reply. A negative result means no notice will bring
// the list back, so it is freed here.
void FreeOpenWidget::sendSources(bool zeroStream)
{
    auto *list = wallsources::newBlock<WindowSourceList>();
    if (!list)
        return;
    wallsources::toSourceList(*m_bindDetails, *list, zeroStream);
    // The list is ours until the 1014 notice brings it back.
    if (CCommon::instance()->ControlDecodeWinPlay(1, m_decoderWindowNo + 1, list,
                                                  m_screenIdText,
                                                  QString::number(m_masterDecoder),
                                                  m_requestValue, 0) < 0)
        wallsources::freeBlock(list);
}

// Turns drag text into sources, either one camera or a whole group, and sends the list. A missing
// decoder, screen id or window number is reported in a message box, while unreadable drag text or
// a decoder outside the Scene family ends the drop without a word.
void FreeOpenWidget::dropCameras(const QString &dragText)
{
    if (m_masterDecoder < 1 || m_screenIdText.isEmpty() || m_decoderWindowNo < 1) {
        NMessageBox::showMessage(tr("Invalid tvwall data,checking please!"));
        return;
    }
    // Checked before the addition below, which would overflow at this value.
    if (m_decoderWindowNo == INT_MAX) {
        NMessageBox::showMessage(tr("Invalid window handle!"));
        return;
    }
    const int window = m_decoderWindowNo + 1;
    const std::optional<DragChannel> drag = DragChannel::readDragText(dragText);
    if (!drag)
        return;
    CDevManager *registry = CDevManager::instance();
    DeviceInfo master;
    registry->getDevice(m_masterDecoder, &master);
    if (decoderFamilyOf(master.devstyle) != DecoderFamily::Scene)
        return;
    auto one = std::make_unique<TvWallBindDetails>();
    // Kind 0 names a group: its channels are appended one by one, then a single request after the
    // loop carries them together.
    if (drag->kind == 0) {
        GroupInfo group;
        QList<ChannelInfo> channels;
        if (registry->getGroup(drag->group, &group))
            group.collectChannels(0, 1, channels);
        for (const ChannelInfo &channel : qAsConst(channels)) {
            DeviceInfo device;
            // A channel whose device is not registered is left out, and the rest of the group
            // still goes in.
            if (!registry->getDevice(channel.myDevice, &device))
                continue;
            // Channel numbers count from 1 in the device list and from 0 in the source block, so
            // waynum 4 is stored as 3.
            wallsources::cameraSource(*one, window, device, channel.waynum - 1, kDwellTime,
                                      wallblocks::protocolOfVendor(device.manufactory));
            appendBind(*one);
            updateCaption();
        }
        sendSources(true);
        return;
    }
    DeviceInfo device;
    if (!registry->getDevice(drag->device, &device)) {
        NMessageBox::showMessage(tr("Unknow device!"));
        return;
    }
    wallsources::cameraSource(*one, window, device, drag->channel - 1, kDwellTime,
                              wallblocks::protocolOfVendor(device.manufactory));
    appendBind(*one);
    updateCaption();
    if (wallsources::sourceCount(*m_bindDetails) < 1)
        return;
    // A single camera goes out to the decoder just when this check finds the screen; otherwise it
    // stays in the local list and caption.
    if (wallsources::matrixHoldsScreen(m_masterDecoder, m_screenIdText))
        sendSources(false);
}

void FreeOpenWidget::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data && (data->hasFormat(QStringLiteral("Decode-text"))
                 || data->hasFormat(QStringLiteral("PlanView-text"))
                 || data->hasFormat(kChannelFormat)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FreeOpenWidget::dropEvent(QDropEvent *event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(kChannelFormat))
        event->acceptProposedAction();
    // Called for other formats as well, since dropData selects the window before it looks at the
    // format.
    dropData(event->mimeData());
}

void FreeOpenWidget::dropData(const QMimeData *data)
{
    emit signalSelected();
    if (!data || !data->hasFormat(kChannelFormat))
        return;
    dropCameras(QString::fromUtf8(data->data(kChannelFormat)));
    // Follows whatever dropCameras decided, because that method reports no result. A listener
    // cannot take this signal as proof of a new source.
    emit signalUpdateScene();
}

// Starts a drag, except in full screen, where the window has to stay put. The geometry is stored
// before the first move, so it holds the place the window had when it was grabbed.
void FreeOpenWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_fullScreen)
        return;
    m_dragging = true;
    // Distance from the window's corner to the pointer in global coordinates. A window at (250,
    // 180) grabbed at (300, 200) gives (50, 20).
    m_grabOffset = event->globalPos() - mapToGlobal(QPoint(0, 0));
    m_normalGeometry = geometry();
    raise();
    show();
    emit signalSelected();
}

void FreeOpenWidget::mouseMoveEvent(QMouseEvent *event)
{
    const bool near = event->pos().y() <= kButtonBand;
    m_fullScreenButton->setVisible(near);
    m_closeButton->setVisible(near);
    QWidget *screen = parentWidget();
    if (!m_dragging || !screen)
        return;
    // An 800 by 600 screen at the global origin allows x from 20 to 779 and y from 20 to 579.
    const QRect allowed = QRect(screen->mapToGlobal(QPoint(0, 0)), screen->size())
                              .adjusted(kDragInset, kDragInset, -kDragInset, -kDragInset);
    const QPoint pointer = event->globalPos();
    if (!allowed.contains(pointer)) {
        // Held inside the screen; a no-op where the platform does not move the pointer.
        QCursor::setPos(nearestInside(pointer, allowed));
        return;
    }
    // Keeps the grabbed point under the pointer: with an offset of (50, 20) and the pointer at
    // (400, 260), the corner goes to (350, 240).
    QPoint topLeft = pointer - m_grabOffset;
    const QRect desktop = availableArea();
    if (desktop.isValid() && pointer.y() > desktop.height())
        topLeft.setY(desktop.height() - m_grabOffset.y());
    // move() expects coordinates of the parent, while the sums above are global.
    move(screen->mapFromGlobal(topLeft));
}

void FreeOpenWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    // Sent on every left release, so a plain click without movement signals too.
    if (event->button() == Qt::LeftButton)
        emit signalMoveWindow();
}

// Flips the state before signalling, so a listener asking isFullScreen() gets the new answer. The
// size is not changed here; that is left to whoever handles the signals.
void FreeOpenWidget::onSlotFullScreenFunc()
{
    if (m_fullScreen) {
        m_fullScreen = false;
        emit signalNormalScreen();
    } else {
        m_fullScreen = true;
        emit signalFullScreen();
    }
}

void FreeOpenWidget::onSlotCloseFunc()
{
    // While the busy mark is visible a close is ignored; the decoder's reply hides the mark again.
    if (m_busy->isVisible())
        return;
    qDebug() << "FreeOpenWidget::onSlotCloseFunc----";
    emit signalDeleteWind();
}

// The pointer has to be a DEVICENOTICE, as the cast cannot check it. Replies of another type or
// with another window's request value are left untouched.
void FreeOpenWidget::onSlotReceiveNoticeFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice || notice->type != LOT_Decode_ControlDecodeWinPlay
        || notice->requestValue != m_requestValue)
        return;
    // Holds a reference while the notice is in use; the Release at the end pairs with it, so no
    // return may be added in between.
    notice->AddRef();
    // This is where a list sent by sendSources is freed after a successful request.
    if (notice->data)
        releaseNoticeData(notice->takeData());
    notice->data = nullptr;
    m_busy->stop();
    m_busy->hide();
    notice->Release();
}

void FreeOpenWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QStringLiteral("#616161")));
    painter.setPen(m_selected ? QColor(38, 196, 234) : QColor(QStringLiteral("#999da8")));
    painter.setBrush(Qt::NoBrush);
    // An outline one pixel wide is drawn one pixel beyond the rectangle's width and height, so
    // without the -1 the right and bottom edges would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_caption.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect().translated(2, 2), Qt::AlignCenter,
                         fontMetrics().elidedText(m_caption, Qt::ElideRight, width() - 8));
    }
}

void FreeOpenWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The busy mark is not part of the layout and has to be centred by hand: 300 wide with a mark
    // of 100 puts it at x 100.
    m_busy->move((width() - m_busy->width()) / 2, (height() - m_busy->height()) / 2);
}

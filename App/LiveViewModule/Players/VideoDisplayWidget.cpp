/*
 * Holds the three player pages in one frameless window and passes each request to the page
 * concerned. m_playing is set after a start and cleared when a page sends signalClosePlayingOk;
 * playFile and previewChannel look at it to decide whether to wait before the next start. Neither
 * of them switches the page, so setPlayerPage has to be called for that.
 */
#include "Players/VideoDisplayWidget.h"

#include "Players/EventRealvideoWidget.h"
#include "Players/EventRecordvideoWidget.h"
#include "Players/GuiWait.h"
#include "Players/PlayFileVideoWidget.h"

#include "Records/EventDBInfo.h"
#include "Widgets/FrameSlices.h"
#include "Widgets/WindowDragMover.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

VideoDisplayWidget::VideoDisplayWidget(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    resize(640, 480);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_NativeWindow);
    // Without this, the native window requested above would make Qt create native windows for the
    // ancestors too.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    // Qt then no longer erases the widget before paintEvent, which has to supply the pixels
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_close = new QPushButton(this);
    m_close->setFixedSize(20, 20);
    m_close->setToolTip(tr("close"));
    m_close->setStyleSheet(QStringLiteral(
        "QPushButton{ background:transparent;image:url(:/sysButton/exit); }"
        "QPushButton::hover{ image:url(:/sysButton/exit-hover); }"
        "QPushButton::pressed{ image:url(:/sysButton/exit-pressed); }"));
    m_pages = new QStackedWidget(this);
    m_live = new EventRealvideoWidget(m_pages);
    m_record = new EventRecordvideoWidget(m_pages);
    m_file = new PlayFileVideoWidget(m_pages);
    // The order of adding sets the indexes 0, 1 and 2, which must agree with kLivePage,
    // kRecordPage and kFilePage.
    m_pages->addWidget(m_live);
    m_pages->addWidget(m_record);
    m_pages->addWidget(m_file);
    m_pages->setCurrentIndex(kLivePage);

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->setContentsMargins(10, 0, 10, 0);
    top->addStretch();
    top->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(2, 5, 2, 2);
    layout->addLayout(top);
    layout->addWidget(m_pages, 1);

    // The dialog has no title bar: any empty spot drags it.
    new WindowDragMover(this, WindowDragMover::SystemMove);
    connect(m_close, &QPushButton::clicked, this, &VideoDisplayWidget::onSlotExitDialog);
    connect(m_live, &EventRealvideoWidget::signalClosePlayingOk, this,
            &VideoDisplayWidget::onSlotUpdatePlayingStatus);
    connect(m_record, &EventRecordvideoWidget::signalClosePlayingOk, this,
            &VideoDisplayWidget::onSlotUpdatePlayingStatus);
    connect(m_file, &PlayFileVideoWidget::signalClosePlayingOk, this,
            &VideoDisplayWidget::onSlotUpdatePlayingStatus);
}

VideoDisplayWidget::~VideoDisplayWidget() = default;

int VideoDisplayWidget::currentPage() const
{
    return m_pages->currentIndex();
}

void VideoDisplayWidget::setPlayerPage(int page)
{
    m_pages->setCurrentIndex(page == kRecordPage || page == kFilePage ? page : kLivePage);
}

void VideoDisplayWidget::playFile(const QString &path)
{
    if (m_playing) {
        // The engine opens one file per window: the one that plays is closed first, else
        // the new file would never start.
        m_file->onClickedStop();
        guiwait::wait(kSettleMs);
    }
    m_file->setFile(path);
    m_file->onClickedPlay();
    // onClickedPlay returns no result, so the flag is set even if the file was not opened. The
    // next playFile then begins with a stop, whose signal clears it.
    m_playing = true;
}

void VideoDisplayWidget::previewChannel(int deviceId, int channel)
{
    if (m_playing)
        guiwait::wait(kSettleMs);
    // Value-initialised, so the fields not assigned below do not hold leftover memory.
    EventDBInfo event{};
    event.devId = deviceId;
    event.chanId = channel;
    m_live->setEvent(&event);
    m_live->playLive(deviceId, channel);
    m_playing = true;
}

void VideoDisplayWidget::onSlotExitDialog()
{
    // Only the page on show is stopped. The live page is the default here, just as it is the
    // fallback in setPlayerPage.
    switch (m_pages->currentIndex()) {
    case kRecordPage:
        m_record->onClickedStop();
        m_record->update();
        break;
    case kFilePage:
        m_file->onClickedStop();
        m_file->update();
        break;
    default:
        m_live->onClickedStop();
        m_live->update();
        break;
    }
    hide();
}

void VideoDisplayWidget::onSlotUpdatePlayingStatus()
{
    m_playing = false;
}

void VideoDisplayWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The order of painting matters: the shadow goes over the white body, and the header strip and
    // its dividing line go over both.
    painter.fillRect(rect().adjusted(5, 5, -5, -5), Qt::white);
    const QPixmap shadow(QStringLiteral(":/background/shadow"));
    if (!shadow.isNull())
        drawShadowSlices(painter, shadow, size());
    // A QRect made from two points includes both corners: at a width of 640 the strip covers x 2
    // to 637 and y 2 to 34, which is 636 by 33 pixels.
    painter.fillRect(QRect(QPoint(2, 2), QPoint(width() - 3, 34)), QColor(0xeb, 0xf6, 0xfb));
    painter.fillRect(QRect(QPoint(5, 35), QPoint(width() - 1, 35)), QColor(0xda, 0xe5, 0xea));
}

/*
 * Plays the live stream of one event's channel in a video area and follows the logic library's
 * notices about it. playLive() remembers device and channel, so that play and stop can later work
 * without arguments. Stopping is done in two parts: onClickedStop() sends the request and blanks
 * the area, and the stop notice for this area's handle leads to signalClosePlayingOk.
 */
#include "Players/EventRealvideoWidget.h"

#include "Players/EventPlayState.h"
#include "Players/EventVideoArea.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "Records/PLAYDATA.h"

#include <QCloseEvent>
#include <QVBoxLayout>

EventRealvideoWidget::EventRealvideoWidget(QWidget *parent)
    : QWidget(parent), m_area(new EventVideoArea(QColor(0x57, 0x57, 0x57), this))
{
    m_area->setStyleSheet(QStringLiteral("QWidget{ background-color:#575757; }"));
    m_area->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_area);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &EventRealvideoWidget::onSlotReceiveMessage);
}

EventRealvideoWidget::~EventRealvideoWidget() = default;

void EventRealvideoWidget::setEvent(const EventDBInfo *event)
{
    if (event)
        m_event = *event;
}

void EventRealvideoWidget::playLive(int dev, int chan)
{
    // Stored before the checks, so a later onClickedPlay() uses this channel even if nothing could
    // be opened now.
    m_event.devId = dev;
    m_event.chanId = chan;
    if (chan <= 0 || m_area->handle() <= 0)
        return;
    PLAYDATA play;
    play.hwnd = m_area->handle();
    play.streamType = 0;
    play.channel = chan;
    play.deviceId = dev;
    // Undoes the setShowsFrames(false) of an earlier stop, before the first new frame can arrive.
    m_area->setShowsFrames(true);
    CCommon::instance()->StartRealPlay(&play, 0, chan, dev, 0, 0);
}

void EventRealvideoWidget::onClickedPlay()
{
    playLive(m_event.devId, m_event.chanId);
}

void EventRealvideoWidget::onClickedStop()
{
    // Without a handle there is no window whose stream could be stopped.
    if (m_area->handle() <= 0)
        return;
    CCommon::instance()->StopRealPlay(m_area->handle(), 0, m_event.chanId, m_event.devId, 0);
    // A closed window never shows the stream's last picture again.
    m_area->setShowsFrames(false);
    m_area->update();
}

void EventRealvideoWidget::onClickedPause() {}

void EventRealvideoWidget::onSlotCloseMe()
{
    onClickedStop();
    hide();
}

void EventRealvideoWidget::closeEvent(QCloseEvent *event)
{
    // Closing the widget also ends the stream, which would otherwise go on without a viewer.
    onClickedStop();
    QWidget::closeEvent(event);
}

void EventRealvideoWidget::onSlotReceiveMessage(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // Holds a reference while the notice is used. The cases below leave with break, not return, so
    // that the matching Release() is reached.
    notice->AddRef();
    switch (notice->type) {
    case LOT_Real_StartPlay:
        m_area->update();
        break;
    case LOT_Real_StopPlay:
        // Notices go to every listener; value1 tells which window the stopped stream belonged to.
        if (notice->value1 == m_area->handle()) {
            m_area->update();
            update();
            emit signalClosePlayingOk();
        }
        break;
    case LOT_Alarm_DeviceAlarm:
        // An offline alarm names no window, so it is matched by device, and only state 1 stops the
        // stream.
        if (notice->state == 1 && isDeviceOffline(*notice, m_event.devId))
            onClickedStop();
        break;
    default:
        break;
    }
    notice->Release();
}

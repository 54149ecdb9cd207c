#pragma once

#include "Records/EventDBInfo.h"

#include <QWidget>

class EventVideoArea;

// The live video of an alarm event's channel: the "Monitor" page of the dispose form and the
// live page of the player dialog. Only the event's device and channel are used.
class EventRealvideoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EventRealvideoWidget(QWidget *parent = nullptr);
    ~EventRealvideoWidget() override;

    // Copies the event; null is ignored.
    void setEvent(const EventDBInfo *event);
    const EventDBInfo &event() const { return m_event; }
    // Keeps both and opens the live video when the channel is above 0.
    void playLive(int dev, int chan);
    EventVideoArea *videoArea() const { return m_area; }

signals:
    // The live video of this area has been closed.
    void signalClosePlayingOk();

public slots:
    void onClickedPlay();
    void onClickedStop();
    void onClickedPause();
    void onSlotCloseMe();

private slots:
    void onSlotReceiveMessage(void *p);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    EventDBInfo m_event;
    EventVideoArea *m_area;
};

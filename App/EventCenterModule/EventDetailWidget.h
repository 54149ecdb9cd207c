#pragma once

#include "Records/EventDBInfo.h"

#include <QWidget>

#include <cstdint>

class EventPlayWidget;
class QLabel;
class QPushButton;
class QTextEdit;
class TickTimer;

// The detail panel beside the cards: the event chosen on a card with its picture and a short
// clip around the alarm, and the operator's actions on it. Every change goes to the event
// store; the panel shows it when the store announces it, like every other view.
class EventDetailWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDescriptionLimit = 512;
    static constexpr int kFlashMs = 300;

    explicit EventDetailWidget(QWidget *parent = nullptr);

    void showEventInfo(const EventDBInfo &event);
    void eventChanged(const EventDBInfo &event);
    void deviceDeleted(int dev, bool remove);
    // Within the panel's own bounds, so that a splitter gives the fixed-width panel its width.
    QSize sizeHint() const override;

    const EventDBInfo &shownEvent() const { return m_event; }
    EventPlayWidget *playWidget() const { return m_play; }
    QPushButton *favoriteButton() const { return m_favorite; }
    QPushButton *updateButton() const { return m_update; }
    QPushButton *handleButton() const { return m_handle; }
    QPushButton *markButton() const { return m_mark; }
    QPushButton *ignoreButton() const { return m_ignore; }
    QLabel *typeValue() const { return m_typeValue; }
    QLabel *timeValue() const { return m_timeValue; }
    QLabel *channelValue() const { return m_channelValue; }
    QLabel *levelIcon() const { return m_levelIcon; }
    QTextEdit *descriptionBox() const { return m_description; }
    TickTimer *playTimer() const { return m_playTimer; }
    TickTimer *flashTimer() const { return m_flashTimer; }

signals:
    void signalTurntoHandlePage(EventDBInfo &info, bool bShowPop);
    void signalTurntoHandlePage(EventDBInfo &info);

private slots:
    void onClickedPlayVideo();
    void onSlotStopCurrentPlayback();
    void onClickedFavoriteEvent(bool checked);
    void resetFieldInformation();
    void onSlotCheckTextLength();
    void onSlotEventUpdate();
    void onSlotEventHandle();
    void onSlotEventMark();
    void onSlotEventIgnore();
    void onSlotCapturePlayback();
    void onSlotSavePlayback();
    void onSlotStopSavePlayback();
    void playTimeCalcSlot();
    void onSlotReceiveMessage(void *p);
    void onSlotHandleDisconnect(int devId);
    void captureShotFlash();

private:
    void refresh();
    void showFavorite(bool favorite);
    bool playsFromDevice() const;
    bool clipSpan(int64_t &start, int64_t &stop) const;
    void resetWatch();

    EventDBInfo m_event;
    QLabel *m_typeValue;
    QLabel *m_timeValue;
    QLabel *m_channelValue;
    QLabel *m_levelIcon;
    QPushButton *m_favorite;
    QPushButton *m_update;
    QPushButton *m_handle;
    QPushButton *m_mark;
    QPushButton *m_ignore;
    QTextEdit *m_description;
    EventPlayWidget *m_play;
    TickTimer *m_playTimer;
    TickTimer *m_flashTimer;
    int m_ticks = 0;
    bool m_started = false;
    int64_t m_firstPlayTime = 0;
    int m_lastElapsed = 0;
    int m_stallCount = 0;
};

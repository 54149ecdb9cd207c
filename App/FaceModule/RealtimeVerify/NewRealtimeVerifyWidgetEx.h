#pragma once

#include "Managers/MessageDispatcher.h"
#include "Records/VerifyAlarmInfo.h"

#include <QDateTime>
#include <QWidget>

class DEVICENOTICE;
class QListWidget;
class QPushButton;
class VerifyTimelineWidget;

// The body of the "Face Match" page: it takes the face-compare notices of the alarm dispatch
// (face layout only), files each as a record in the real-time store, keeps the compare-target
// cache up to date, and shows one ten-minute slot in the capture list and the hit list as
// the time line chooses.
class NewRealtimeVerifyWidgetEx : public QWidget, public MessageDispatcher
{
    Q_OBJECT

public:
    static constexpr int kDispatcherKind = 4;
    static constexpr int kFaceLayout = 2;

    explicit NewRealtimeVerifyWidgetEx(QWidget *parent = nullptr);

    void dispatch(DEVICENOTICE *notice) override;

    VerifyTimelineWidget *timeline() const { return m_timeline; }
    QListWidget *captureList() const { return m_captureList; }
    QListWidget *hitList() const { return m_hitList; }
    bool isRegistered() const { return m_registered; }
    bool isExiting() const { return m_exiting; }

private slots:
    void onSlotClickedExpendAlarmListFunc(int clicked, QDateTime time, int type, bool show);
    void onSlotClearTableItems(int type);
    void onReceiveAlarmMessage(DEVICENOTICE *message);
    void onSlotExitApp();

private:
    void addCaptureItem(const VerifyAlarmInfo &record, bool onTop);
    void addHitItem(const VerifyAlarmInfo &record, bool onTop);
    static void clearList(QListWidget *list);

    VerifyTimelineWidget *m_timeline;
    QPushButton *m_captureHeader;
    QPushButton *m_hitHeader;
    QListWidget *m_captureList;
    QListWidget *m_hitList;
    bool m_exiting = false;
    bool m_registered = false;
};

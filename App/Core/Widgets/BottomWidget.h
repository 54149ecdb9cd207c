/*
 * Declares a bar that is both a widget and a receiver of dispatched notices. Notices enter through
 * dispatch() and statistic changes through a slot; both end in the same counters and button
 * captions. Clicks leave as signals without arguments, so a receiver that needs a count or a
 * switch state reads it from the accessors or from MessageCenter.
 */
#pragma once

#include "Managers/MessageDispatcher.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

class QCheckBox;
class QPushButton;

// The alarm status bar: alarms counted per event level since the bar was built, the
// program-wide sound and pop-up switches (kept in step between every bar through
// MessageCenter) and the event centre's pause button. A dispatcher served always (kind 1).
class BottomWidget : public QWidget, public MessageDispatcher
{
    Q_OBJECT

public:
    explicit BottomWidget(QWidget *parent = nullptr);
    ~BottomWidget() override;

    // Reads the notice during the call and keeps no pointer to it. A null notice is ignored.
    void dispatch(DEVICENOTICE *notice) override;
    void setPauseButtonGreyed(bool greyed);
    void hidePopupSwitch(bool hide);

    int totalCount() const { return m_totalCount; }
    int alarmCount() const { return m_alarmCount; }
    int importantCount() const { return m_importantCount; }
    int normalCount() const { return m_normalCount; }
    int noticeCount() const { return m_noticeCount; }
    // The widgets handed out here are children of the bar and are destroyed with it; callers must
    // not delete them.
    QPushButton *totalButton() const { return m_totalButton; }
    QPushButton *alarmButton() const { return m_alarmButton; }
    QPushButton *importantButton() const { return m_importantButton; }
    QPushButton *normalButton() const { return m_normalButton; }
    QPushButton *noticeButton() const { return m_noticeButton; }
    QPushButton *userButton() const { return m_userButton; }
    QPushButton *soundButton() const { return m_soundButton; }
    QPushButton *pauseButton() const { return m_pauseButton; }
    QCheckBox *popupCheck() const { return m_popupCheck; }
    QWidget *popupBox() const { return m_popupBox; }

signals:
    void onClickedTotal();
    void onClickedAlarm();
    void onClickedImportant();
    void onClickedNormal();
    void onClickedNotice();
    // This signal and onClickedShutPopup() go out after the switch has been stored, and they are
    // sent for turning it on as well as off.
    void onClickedShutSound();
    void onClickedShutPopup();
    void onClickedPauseRefresh();

public slots:
    void translateLanguage();
    void onSlotClickedButton();
    void onSlotPopcheckState(int state);
    void onSlotSynchSoundStatus();
    // level runs from 1 (notice) to 4 (alarm); other values leave the counters unchanged. changed
    // is a signed difference, not a new count.
    void onSlotLevelStatisticUpdate(int level, int changed);
    void onSlotOpenLinkStatus();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initTexts();
    void connectSignals();
    void countAlarm(int deviceId, int channel, int alarmType);
    static void showCount(QPushButton *button, const QString &label, int count);

    QPixmap m_background;
    QPushButton *m_totalButton = nullptr;
    QPushButton *m_alarmButton = nullptr;
    QPushButton *m_importantButton = nullptr;
    QPushButton *m_normalButton = nullptr;
    QPushButton *m_noticeButton = nullptr;
    QPushButton *m_userButton = nullptr;
    QPushButton *m_soundButton = nullptr;
    QWidget *m_popupBox = nullptr;
    QCheckBox *m_popupCheck = nullptr;
    QPushButton *m_pauseButton = nullptr;
    // The label strings hold the caption text without the number, so a caption can be rebuilt
    // whenever its count changes.
    QString m_totalLabel;
    QString m_alarmLabel;
    QString m_importantLabel;
    QString m_normalLabel;
    QString m_noticeLabel;
    QString m_userLabel;
    // Equals the sum of the four counters below after each update; code that changes one of them
    // must keep this in step.
    int m_totalCount = 0;
    int m_alarmCount = 0;
    int m_importantCount = 0;
    int m_normalCount = 0;
    int m_noticeCount = 0;
};

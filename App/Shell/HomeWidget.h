#pragma once

#include <QWidget>

class BottomWidget;
class ContentWidget;
class QVBoxLayout;

// The first page of the main window: the launchers, statistics and toolkit above the alarm
// status bar. It passes their signals on, so the main window connects to the page only.
class HomeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit HomeWidget(QWidget *parent = nullptr);

    ContentWidget *content() const { return m_content; }
    BottomWidget *bottomWidget() const { return m_bottom; }

signals:
    void showRealMonitorDlg();
    void showEventCenterDlg();
    void showRecordPlaybackDlg();
    void showEventDealwithDlg();
    void showPlanningConfigDlg();
    void showResourseConfigDlg();
    void showVistorDlg();
    void showProfileDlg();
    void showRealtimeFaceVerifyDialog();
    void showSearchFaceVerifyDialog();
    void showUserManageDlg();
    void showBasicSetupDlg();
    void showSlaveSetup();
    void showVersionSetupDlg();
    void onClickedTotal();
    void onClickedAlarm();
    void onClickedImportant();
    void onClickedNormal();
    void onClickedNotice();
    void onClickedShutPopup();

private:
    QVBoxLayout *m_layout;
    QWidget *m_center;
    QVBoxLayout *m_centerLayout;
    ContentWidget *m_content;
    BottomWidget *m_bottom;
};

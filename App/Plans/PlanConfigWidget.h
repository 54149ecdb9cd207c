#pragma once

#include "Widgets/ModulePage.h"

#include <QPointer>

class AlarmSubscribeUI;
class PlanConfigCtrlBar;
class PlanConfigTable;
class PlanEventWidget;
class PlanViewCardWidget;
class PlanViewSetWidget;
class PushButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class TvWallTaskPlanWidget;

// The "Plan Config" page: every plan editor behind one tab bar. While it floats it draws its
// own title bar (icon, title, Return, Max, Close) and can go full screen.
class PlanConfigWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit PlanConfigWidget(QWidget *parent = nullptr);

    void floatAsWindow() override;
    void dockToMainWindow() override;
    bool isFullScreenShown() const { return m_fullScreen; }
    // The page's stacked page is set to its current index again.
    void refreshCurrentPage();
    // Resets the plan-view editor to its idle state.
    void resetOnClose();

    PlanConfigCtrlBar *ctrlBar() const { return m_ctrlBar; }
    PlanViewCardWidget *cardPage() const { return m_cards; }
    PlanViewSetWidget *editor() const { return m_editor; }
    PlanConfigTable *planList() const { return m_planList; }
    PlanEventWidget *wizard() const;
    AlarmSubscribeUI *alarmSubscribePage() const { return m_alarmSub; }
    TvWallTaskPlanWidget *tvwallTaskPage() const { return m_tvwallTask; }
    QStackedWidget *stack() const { return m_stack; }
    PushButton *closeButton() const { return m_close; }
    PushButton *maxButton() const { return m_max; }
    PushButton *returnButton() const { return m_return; }
    QLabel *iconLabel() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }

signals:
    void signalDoneNavigation();

public slots:
    void showPlanView();
    void showPlanEvent();
    void showTvwallTask();
    void showAlarmSub();
    void delAllPlanSlot();
    void addNewPlanSlot();
    void addNewViewSuccessSlot(int planviewId);
    // Back from the plan-view editor to the plan-view cards.
    void cancelPlanViewSlot();
    void finishNavigationSlot();
    void cancelNavigationSlot();
    void addNewPlanViewSlot();
    void minAndMaxClicked();
    void closeClicked();
    void returnToParentSlot();
    void showModifyPlanViewSlot(int planviewId);
    void modifyPlanviewSuccessSlot(int planviewId);
    void ReceiveNoticeSlot(void *p);
    void onSlotChangedSkin(bool isDefault);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void layoutTitleBar();
    void leaveFullScreen();
    void dropWizard();
    // What "View Plan" and "AlarmSubscribe" both do first: the event plan being edited goes.
    void leaveEventPlans();
    bool draggable() const { return isFloating() && !m_fullScreen; }

    bool m_fullScreen = false;
    PlanConfigCtrlBar *m_ctrlBar;
    PlanViewCardWidget *m_cards;
    PlanViewSetWidget *m_editor;
    PlanConfigTable *m_planList;
    QPointer<PlanEventWidget> m_wizard;
    AlarmSubscribeUI *m_alarmSub;
    TvWallTaskPlanWidget *m_tvwallTask;
    QVBoxLayout *m_column;
    QStackedWidget *m_stack;
    PushButton *m_close;
    PushButton *m_max;
    PushButton *m_return;
    QLabel *m_icon;
    QLabel *m_title;
};

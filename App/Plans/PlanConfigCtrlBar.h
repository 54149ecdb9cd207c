/*
 * Declares a bar that reports clicks by signals and leaves showing the page to its owner; each
 * slot ends by emitting one signal, so calling a slot from code has the same effect as a click.
 */
#pragma once

#include <QWidget>

class QHBoxLayout;
class QPushButton;

// The tab bar of the plan page: four tabs, and "Delete Selected" and "New Plan" for the
// event plans, shown only on the "Event Plan" tab.
class PlanConfigCtrlBar : public QWidget
{
    Q_OBJECT

public:
    explicit PlanConfigCtrlBar(QWidget *parent = nullptr);

    // The bar owns these buttons as their parent, so callers must not delete them.
    QPushButton *planViewButton() const { return m_planView; }
    QPushButton *planEventButton() const { return m_planEvent; }
    QPushButton *tvwallTaskButton() const { return m_tvwallTask; }
    QPushButton *alarmSubscribeButton() const { return m_alarmSubscribe; }
    QPushButton *delAllButton() const { return m_delAll; }
    QPushButton *newPlanButton() const { return m_newPlan; }
    static QString activeStyle();
    static QString inactiveStyle();

signals:
    void planViewClicked();
    void planEventClicked();
    void tvwallTaskClicked();
    void alarmSubClicked();
    void delAllPlan();
    void addNewPlan();

public slots:
    void planViewSlot();
    void planEventSlot();
    void tvwallTaskSlot();
    void alarmSubscribeSlot();
    void delAllPlanSlot();
    void addNewPlanSlot();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void activate(QPushButton *tab, bool smallButtons);

    QHBoxLayout *m_layout;
    QPushButton *m_planView;
    QPushButton *m_planEvent;
    QPushButton *m_tvwallTask;
    QPushButton *m_alarmSubscribe;
    QPushButton *m_delAll;
    QPushButton *m_newPlan;
    // Both are filled once from the static functions and handed to the tabs by activate() on each
    // change.
    QString m_activeStyle;
    QString m_inactiveStyle;
};

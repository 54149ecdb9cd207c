#pragma once

#include <QPointer>
#include <QWidget>

class PlanConfigTable;
class PlanEventWidget;
class QPushButton;
class QStackedWidget;

// The event plans on the plan page until its tab bar places them: the plan list with
// "New Plan", and the wizard made on demand over it. A finished or cancelled wizard goes
// once control is back in the event loop, since it is still inside its own signal.
class EventPlanHost : public QWidget
{
    Q_OBJECT

public:
    explicit EventPlanHost(QWidget *parent = nullptr);

    PlanConfigTable *planList() const { return m_list; }
    PlanEventWidget *wizard() const;
    QPushButton *newPlanButton() const { return m_newPlan; }

public slots:
    void addNewPlanSlot();

private:
    void closeWizard();

    QPushButton *m_newPlan;
    QStackedWidget *m_stack;
    PlanConfigTable *m_list;
    QPointer<PlanEventWidget> m_wizard;
};

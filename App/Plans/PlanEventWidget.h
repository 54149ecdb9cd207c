#pragma once

#include <QWidget>

class Label;
class PlanNavigationWidget;
class QLineEdit;

// The event-plan wizard: the plan's name and description over the three-step navigator.
// Nothing is stored before "Confirm"; then the name is checked, the operation is logged and
// the plan being edited is stored as a new plan or over the one it was opened from.
class PlanEventWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PlanEventWidget(QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *descriptionEdit() const { return m_description; }
    PlanNavigationWidget *navigator() const { return m_navigator; }

signals:
    void cancelNavigation();
    void finishNavigation();

public slots:
    void cancelNavigationSlot();
    void finishNavigationSlot();

private:
    Label *m_caption;
    QLineEdit *m_name;
    QLineEdit *m_description;
    PlanNavigationWidget *m_navigator;
};

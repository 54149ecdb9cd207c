#pragma once

#include "Records/EventPlanInfo.h"

#include <QList>
#include <QTableWidget>

class CheckBox;
class NHeaderView;
class OperatorGroupButton;

// The "Event Plan" tab's list: one row per stored plan, rebuilt from the event-plan store
// whenever it is shown. A row switches its plan on or off, deletes it or opens it in the
// wizard; every change goes straight to the store.
class PlanConfigTable : public QTableWidget
{
    Q_OBJECT

public:
    enum Column { CheckColumn, NameColumn, LevelColumn, SwitchColumn, OperateColumn, DemoColumn };

    explicit PlanConfigTable(QWidget *parent = nullptr);

    void reloadRows();
    void clearHeaderCheck();
    // The level's text: 0 "Alarm" .. 3 "Notification", any other value "NULL".
    static QString levelText(int level);

    // Read by the plan configuration window: a row is selected when its box is Checked; data
    // role 0 holds the plan id.
    const QList<CheckBox *> &rowCheckBoxes() const { return m_checkBoxes; }
    const QList<OperatorGroupButton *> &rowButtons() const { return m_buttons; }
    NHeaderView *checkHeader() const { return m_header; }
    bool allChecked() const { return m_allChecked; }

signals:
    void signalModify(int id);
    void signalAllUnchecked();
    void signalChecked();

public slots:
    void init();
    void deleteSelectRow(int epSN);
    void modifySelectRow(int id);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void checkAllRows(Qt::CheckState state, int index);
    void updateHeaderCheckState();
    void buildRow(int row, const EventPlanInfo &plan);
    int planIdOfRow(int row) const;

    bool m_allChecked = false;
    QList<EventPlanInfo> m_plans;
    QList<CheckBox *> m_checkBoxes;
    QList<OperatorGroupButton *> m_buttons;
    NHeaderView *m_header = nullptr;
};

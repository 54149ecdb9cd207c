#pragma once

#include "Records/TreeNodeData.h"

#include <QList>
#include <QWidget>

class CSearchTree;
class HaveChosenPointTable;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The wizard's "Alarm Sources" page: the alarm type in two levels (category, then type) and
// at most 12 channels or alarm inputs that raise it, the device tree and the chosen table kept
// in step. "Next" hands the sources to the plan being edited.
class PlanEventSelectWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PlanEventSelectWidget(QWidget *parent = nullptr);

    // The codes and names of the category entries offered, in index order.
    static QList<int> categoryCodes(bool smartEnabled);
    // The types of a category index, in their offered order; empty for index 0 or unknown.
    static QList<int> typeCodes(int categoryIndex);

    QComboBox *categoryCombo() const { return m_category; }
    QComboBox *typeCombo() const { return m_type; }
    QLabel *hintLabel() const { return m_hint; }
    CSearchTree *searchTree() const { return m_tree; }
    HaveChosenPointTable *chosenTable() const { return m_table; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void nextStep();
    void cancel();

public slots:
    void nextStepSlot();
    void cancelSlot();
    void treeItemCheckedSlot(QList<TreeNodeData> listData);
    void tableItemAddDelSlot(int channel, int state);
    void switchSubAlarmSlot(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void alarmTypeChosen(int index);
    void showHint(bool hint);
    void loadModifiedPlan();

    QComboBox *m_category;
    QComboBox *m_type;
    QLabel *m_hint;
    CSearchTree *m_tree;
    HaveChosenPointTable *m_table;
    QPushButton *m_cancel;
    QPushButton *m_next;
    QHBoxLayout *m_middle;
};

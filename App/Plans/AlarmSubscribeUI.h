#pragma once

#include "Records/TreeNodeData.h"

#include <QWidget>

class AlarmSubscribeTable;
class CSearchTree;

// The "AlarmSubscribe" page: the device tree beside the table of checked nodes, which decides
// which channels' alarms reach the workstation at all.
class AlarmSubscribeUI : public QWidget
{
    Q_OBJECT

public:
    explicit AlarmSubscribeUI(QWidget *parent = nullptr);

    CSearchTree *tree() const { return m_tree; }
    AlarmSubscribeTable *table() const { return m_table; }

private slots:
    void slotChanUnCheck(TreeNodeData data);

private:
    CSearchTree *m_tree;
    AlarmSubscribeTable *m_table;
};

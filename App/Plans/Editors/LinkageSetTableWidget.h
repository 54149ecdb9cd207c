#pragma once

#include "Records/TreeNodeData.h"

#include <QList>
#include <QSet>
#include <QWidget>

class LinkageSetTable;

// The channels whose live video pops up (and, when ticked, records) at the plan's alarm, kept
// in step with the "Link Channel" tree and written to the plan's working copy by "Next".
class LinkageSetTableWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LinkageSetTableWidget(QWidget *parent = nullptr);

    void setCheckedChannels(const QList<TreeNodeData> &nodes);
    void saveDataToManage();

    LinkageSetTable *table() const { return m_table; }

signals:
    void signalAddDelete(int key, int state);

private:
    void buildRows(const QList<TreeNodeData> &nodes, const QSet<int> &recorded);
    QSet<int> recordedKeys() const;
    void deleteRow(int key);

    LinkageSetTable *m_table;
};

#pragma once

#include "Records/TreeNodeData.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class PointTable;
class QLabel;

// The alarm sources of the plan being edited: at most 12 channels, none that a stored plan
// already uses for the chosen event type, kept in step with the device tree's check marks
// through signalAddDelete and written to the plan's working copy by "Next".
class HaveChosenPointTable : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxSources = 12;

    explicit HaveChosenPointTable(QWidget *parent = nullptr);

    void setAlarmType(int type, const QString &name);
    void setCheckedChannels(const QList<TreeNodeData> &nodes);
    void loadCurrentPlan();
    // 0 when the sources went to the working copy, -1 (after a message) when not.
    int saveDataToManage();

    int alarmType() const { return m_alarmType; }
    PointTable *table() const { return m_table; }

signals:
    // Tick (1) or untick (0) the tree node of the key; key 0 with 0 unticks every node.
    void signalAddDelete(int key, int state);

private:
    bool typeChosen() const { return m_alarmType > 0; }
    bool isRefused(int key) const;
    void appendRow(const TreeNodeData &node, int key);
    void deleteRow(int key);

    int m_alarmType = 0;
    QString m_typeName;
    // The stored plan's own sources as loaded, with the type they were stored under: they
    // pass the reuse test while that type stays chosen.
    QSet<int> m_ownSourceKeys;
    int m_ownType = -1;
    QLabel *m_caption;
    PointTable *m_table;
};

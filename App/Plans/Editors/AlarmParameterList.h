#pragma once

#include "Records/AlarmSubscribeInfo.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

class QVBoxLayout;
class SingleParameter;

// The rows of one subscription's alarm types, numbered 1 .. n; only the last row offers
// "add". The list sits in a scroll area and sizes its own height to its rows.
class AlarmParameterList : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 40;
    static constexpr int kBaseHeight = 500;

    explicit AlarmParameterList(QWidget *parent = nullptr);

    // One row per stored type in ascending type order, or one default row.
    void setSubscribeInfo(const AlarmSubscribeInfo &info, int kind);
    void addParameter();
    // The only row is never removed.
    void onDeleteRow(int id);
    // For every row in display order: its type and a copy of its 672-byte schedule.
    void collectParameters(QList<int> &types, QList<QByteArray> &schedules) const;

    int rowCount() const { return m_count; }
    QList<SingleParameter *> rows() const { return m_rows; }

private:
    void initLayout();
    SingleParameter *newRow();
    void placeRow(SingleParameter *row);
    void renumber();

    int m_count = 0;
    int m_nodeKind = 0;
    int m_nextRowId = 0; // ids are never given twice, so a delete always finds its own row
    QVBoxLayout *m_layout = nullptr;
    QList<SingleParameter *> m_rows;
};

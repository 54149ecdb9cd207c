#pragma once

#include <QHeaderView>
#include <QList>

class MyHeadViewLabel;

// The task grid's column header: the count cell over column 0 and one cell per task that
// spans its three columns.
class HHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    HHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Shows the sum of the days' task counts.
    void setTaskCount(int n);

    MyHeadViewLabel *countLabel() const { return m_count; }
    // Task 1 to 4.
    MyHeadViewLabel *taskLabel(int task) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    MyHeadViewLabel *m_count = nullptr;
    QList<MyHeadViewLabel *> m_tasks;
};

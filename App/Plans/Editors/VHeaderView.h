#pragma once

#include <QHeaderView>

// The task grid's row header: the weekday names, Monday first.
class VHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    VHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    static QString dayName(int section);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

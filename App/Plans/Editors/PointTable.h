#pragma once

#include <QTableWidget>

// The "Selected" list of alarm sources: "No.", "Channel", "Event Type", "Operation", with
// column widths that follow the table's width.
class PointTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit PointTable(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

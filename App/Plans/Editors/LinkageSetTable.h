#pragma once

#include <QTableWidget>

// The linked channels: "LinkChannel", "Live", "Record", "Operation", with column widths that
// follow the table's width.
class LinkageSetTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit LinkageSetTable(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

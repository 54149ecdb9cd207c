#pragma once

#include <QTableWidget>

// The channel entries of one group, device by device in ascending id.
class GroupManageTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit GroupManageTable(QWidget *parent = nullptr);

    void showGroup(int groupId);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

#pragma once

#include <QWidget>

class GroupManageTable;
class Label;

// The right half of the group page: the entries of the selected group.
class ResourceInGroup : public QWidget
{
    Q_OBJECT

public:
    explicit ResourceInGroup(QWidget *parent = nullptr);
    ~ResourceInGroup() override;

    GroupManageTable *table() const { return m_table; }

public slots:
    void slotSelectGroupId(int groupId);

private:
    Label *m_caption;
    GroupManageTable *m_table;
};

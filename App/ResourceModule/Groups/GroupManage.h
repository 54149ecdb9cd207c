#pragma once

#include <QWidget>

class GroupView;
class ResourceInGroup;

// The "Group Manage" tab of the resource window: the group tree and the selected group's
// entries.
class GroupManage : public QWidget
{
    Q_OBJECT

public:
    explicit GroupManage(QWidget *parent = nullptr);
    ~GroupManage() override;

    GroupView *groupView() const { return m_view; }
    ResourceInGroup *resources() const { return m_resources; }

private:
    GroupView *m_view;
    ResourceInGroup *m_resources;
};

#pragma once

#include "Records/TreeNodeData.h"

#include <QWidget>

class DeviceTree;
class GroupSetWidget;
class Label;
class QPushButton;

// The left half of the group page: the groups as a tree with the add and delete buttons.
class GroupView : public QWidget
{
    Q_OBJECT

public:
    // The device tree's mode that lists the groups with their video channels and alarm inputs.
    static constexpr int kGroupTreeMode = 5;

    explicit GroupView(QWidget *parent = nullptr);
    ~GroupView() override;

    int selectedGroup() const { return m_selectedGroup; }
    DeviceTree *tree() const { return m_tree; }
    GroupSetWidget *editor() const { return m_editor; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }

signals:
    void signalSelectGroup(int groupId);

public slots:
    void slotBnClickAddGroup();
    void slotBnCLickDelGroup();
    void slotTreeSelect(TreeNodeData node);
    void slotTreeDBClick(TreeNodeData node);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Label *m_caption;
    QPushButton *m_addButton;
    QPushButton *m_deleteButton;
    DeviceTree *m_tree;
    GroupSetWidget *m_editor; // a top-level dialog, owned here
    int m_selectedGroup = 0;
};

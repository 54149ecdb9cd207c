#pragma once

#include <QList>
#include <QTreeWidget>

// The check-box tree in which an operator grants menu rights: one top item "MenuRight" over
// the nine right items. In user mode a role's rights bound every check; in role mode every
// check is free. It turns its items into the right bit set stored with users and roles.
class PermissionTree : public QTreeWidget
{
    Q_OBJECT

public:
    enum Mode { UserMode = 1, RoleMode = 2 };

    PermissionTree(QWidget *parent, int mode);

    int mode() const { return m_mode; }
    int roleRights() const { return m_roleRights; }
    QTreeWidgetItem *rightsItem() const;
    QList<QTreeWidgetItem *> rightItems() const { return m_rightItems; }

    int getRights() const;
    void setRights(int rights);
    void setRoleRights(int rights);
    void deselectAll();
    // Gives the item's parent the summary of its children's states.
    void updateParentCheckState(QTreeWidgetItem *item);

signals:
    void showMoreChanTree(int nodetype);
    void showMenuRightMessage(int nodetype);

public slots:
    void onClickedItem(QTreeWidgetItem *item, int column);
    void onDoubleClickedItem(QTreeWidgetItem *item, int column);

private:
    static int itemData(const QTreeWidgetItem *item);
    // The union of the bits of every item in the tree, whatever their states.
    int treeRights() const;
    void setChildren(QTreeWidgetItem *item, Qt::CheckState state);

    int m_mode;
    int m_roleRights = 0;
    QList<QTreeWidgetItem *> m_rightItems;
};

/*
 * Shows the organisations as nested tree items and turns mouse and pop-up input into store
 * changes. reload() takes a fresh list from the database and builds the items recursively from it;
 * later operations get an organisation's id back from its item's key. Adding writes to the store
 * and appends one item without refreshing the list, while deleting rebuilds everything. The menu
 * and pop-up handlers hold ids instead of item pointers and look the item up when they run, since
 * a rebuild destroys the items.
 */
#include "OrgTree.h"

#include "OrgKey.h"
#include "Popwindow.h"

#include "Database/SqlVisitorDatabase.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/NMessageBox.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

OrgTree::OrgTree(QWidget *parent) : QTreeWidget(parent)
{
    setFixedWidth(180);
    setHeaderHidden(true);
    setColumnCount(1);
    setStyleSheet(QStringLiteral("QTreeWidget{background:#edf1f7;color:black;"
                                 "border:1px solid #c7d5e0;}")
                  + DeviceTree::branchStyleSheet());
    reload();
}

QString OrgTree::keyOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kKeyRole).toString() : QString();
}

void OrgTree::reload()
{
    clear();
    m_orgs.clear();
    SqlVisitorDatabase::instance()->getOrgs(m_orgs);
    for (const OrgInfo &org : qAsConst(m_orgs)) {
        // Only top-level organisations start a branch, so one whose chain of parents does not lead
        // up to such an organisation gets no item.
        if (org.parentId != OrgKey::kTopLevelParent)
            continue;
        QList<int> path{org.orgId};
        addChildItems(buildTopLevel(org), path);
    }
}

QTreeWidgetItem *OrgTree::buildTopLevel(const OrgInfo &org)
{
    auto *item = new QTreeWidgetItem(this, QStringList{org.name});
    item->setData(0, kKeyRole, OrgKey::make(OrgKey::kTopLevelParent, org.orgId));
    return item;
}

// Works depth first: it scans the whole list for rows whose parent is this item's id and descends
// into each match. The path holds the ids from the top-level organisation down to this item; with
// path 1, 5 a row for organisation 1 under parent 5 is skipped.
void OrgTree::addChildItems(QTreeWidgetItem *item, QList<int> &path)
{
    const int id = OrgKey::orgIdOf(keyOf(item));
    for (const OrgInfo &org : qAsConst(m_orgs)) {
        // A stored loop would otherwise nest without end.
        if (org.parentId != id || path.contains(org.orgId))
            continue;
        auto *child = new QTreeWidgetItem(item, QStringList{org.name});
        child->setData(0, kKeyRole, OrgKey::make(org.parentId, org.orgId));
        path.append(org.orgId);
        addChildItems(child, path);
        // Taking the id off again gives the next sibling the same path its predecessor started
        // with.
        path.removeLast();
    }
}

// Returns the first item in tree order whose key holds the id, or null when there is none; the
// add, ask and delete methods that receive the result do nothing on null.
QTreeWidgetItem *OrgTree::itemOfOrg(int orgId) const
{
    for (QTreeWidgetItemIterator it(const_cast<OrgTree *>(this)); *it; ++it) {
        if (OrgKey::orgIdOf(keyOf(*it)) == orgId)
            return *it;
    }
    return nullptr;
}

int OrgTree::takeNextOrgId()
{
    const int id = SqlVisitorDatabase::instance()->getNextOrgId();
    // A larger id would not fit the key's four digits: 9999 is still handed out, 10000 gives 0,
    // which both add methods take as the sign to stop.
    if (id > OrgKey::kMaxOrgId) {
        NMessageBox::showMessage(tr("Too many organizations!"), NMessageBox::Ok);
        return 0;
    }
    return id;
}

void OrgTree::addGroup(const QString &name)
{
    const int id = takeNextOrgId();
    if (id == 0)
        return;
    const QString stored = OrgKey::storedName(name);
    // The item is shown whatever the store answers; a reload shows what was kept.
    SqlVisitorDatabase::instance()->addOrg(stored, id, OrgKey::kTopLevelParent);
    // The item shows the name already cut to the store's width, so it reads the same after a
    // reload.
    auto *item = new QTreeWidgetItem(this, QStringList{stored});
    item->setData(0, kKeyRole, OrgKey::make(OrgKey::kTopLevelParent, id));
}

void OrgTree::addChildGroup(QTreeWidgetItem *parent, const QString &name)
{
    // The parent is null when its organisation went away while the pop-up was open; returning here
    // means no id is asked for.
    if (!parent)
        return;
    const int parentId = OrgKey::orgIdOf(keyOf(parent));
    const int id = takeNextOrgId();
    if (id == 0)
        return;
    const QString stored = OrgKey::storedName(name);
    SqlVisitorDatabase::instance()->addOrg(stored, id, parentId);
    auto *item = new QTreeWidgetItem(parent, QStringList{stored});
    item->setData(0, kKeyRole, OrgKey::make(parentId, id));
    parent->setExpanded(true);
}

void OrgTree::deleteGroup(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The id is read before the question is asked, so the item is not touched once the message box
    // has been answered.
    const int id = OrgKey::orgIdOf(keyOf(item));
    if (NMessageBox::showMessage(tr("Delete?"), NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes)
        return;
    SqlVisitorDatabase::instance()->deleteOrg(id);
    reload();
}

Popwindow *OrgTree::askGroupName()
{
    // It has no parent to own it and frees itself on closing; with the tree as receiver, the
    // connection ends if the tree is destroyed first.
    auto *pop = new Popwindow;
    connect(pop, &Popwindow::signalName, this, &OrgTree::addGroup);
    pop->move(QCursor::pos());
    pop->show();
    return pop;
}

Popwindow *OrgTree::askChildGroupName(QTreeWidgetItem *parent)
{
    if (!parent)
        return nullptr;
    auto *pop = new Popwindow;
    // The pop-up is not modal: the parent is found again by its id when the name comes, in
    // case the tree was rebuilt meanwhile.
    const int parentId = OrgKey::orgIdOf(keyOf(parent));
    connect(pop, &Popwindow::signalName, this, [this, parentId](const QString &name) {
        addChildGroup(itemOfOrg(parentId), name);
    });
    pop->move(QCursor::pos());
    pop->show();
    return pop;
}

QMenu *OrgTree::contextMenuFor(QTreeWidgetItem *item)
{
    auto *menu = new QMenu(this);
    const QString key = keyOf(item);
    // An item whose key has another form gets an empty menu, which mousePressEvent() does not
    // open.
    if (item && OrgKey::isOrgKey(key)) {
        const int id = OrgKey::orgIdOf(key);
        connect(menu->addAction(tr("Add Child Group")), &QAction::triggered, this,
                [this, id] { askChildGroupName(itemOfOrg(id)); });
        connect(menu->addAction(tr("Del Group")), &QAction::triggered, this,
                [this, id] { deleteGroup(itemOfOrg(id)); });
    } else if (!item) {
        connect(menu->addAction(tr("Add Group")), &QAction::triggered, this,
                &OrgTree::askGroupName);
    }
    return menu;
}

void OrgTree::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        QMenu *menu = contextMenuFor(itemAt(event->pos()));
        if (!menu->isEmpty())
            menu->exec(event->globalPos());
        // exec() returns only once the menu has closed, so the chosen action has already run and
        // the menu can go.
        delete menu;
    }
    // The base class finds the item under the mouse anew, which matters because "Del Group" may
    // have rebuilt the tree by now.
    QTreeWidget::mousePressEvent(event);
}

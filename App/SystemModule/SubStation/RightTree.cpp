/*
 * Builds a tree of check boxes, one root over five rights, with everything unticked and expanded.
 * Callers work with it by position: items() lists the tree root first, in the same order as the
 * flags of SlaveInput::rightTicks.
 */
#include "RightTree.h"

#include <QTreeWidgetItemIterator>

namespace {

// The order is part of the data format. Entry i becomes tree item i + 1, so "Preview" is item 1
// and "Remote" item 5; moving an entry would shift which byte of a user's Right field it stands
// for.
const char *const kRights[] = {
    QT_TRANSLATE_NOOP("RightTree", "Preview"),   QT_TRANSLATE_NOOP("RightTree", "PlayBack"),
    QT_TRANSLATE_NOOP("RightTree", "AlarmManage"), QT_TRANSLATE_NOOP("RightTree", "LogFind"),
    QT_TRANSLATE_NOOP("RightTree", "Remote"),
};

const char kTreeStyle[] =
    "QTreeView{ background:#ffffff;color:#444444; }"
    "QTreeView::branch:has-siblings:!adjoins-item{border-image:url(:/deviceTree/vline) 0;}"
    "QTreeView::branch:has-siblings:adjoins-item{border-image:url(:/deviceTree/more) 0;}"
    "QTreeView::branch:!has-children:!has-siblings:adjoins-item"
    "{border-image:url(:/deviceTree/end) 0;}"
    "QTreeView::branch:has-children:!has-siblings:closed,"
    "QTreeView::branch:closed:has-children:has-siblings"
    "{border-image:none;image:url(:/deviceTree/closed);}"
    "QTreeView::branch:open:has-children:!has-siblings,"
    "QTreeView::branch:open:has-children:has-siblings"
    "{border-image:none;image:url(:/deviceTree/open);}"
    "QTreeView::item:disabled{color:#cccccc;}"
    "QTreeView::item:hover{background:rgba(0,255,0,30);}"
    "QTreeView::item:selected{background:rgba(30,0,80,80);}"
    "QTreeView::indicator:unchecked{image:url(:/common/checkbox);}"
    "QTreeView::indicator:checked{image:url(:/common/checkbox_checked);}"
    "QTreeView::indicator:indeterminate{image:url(:/common/checkbox_indeterm);}";

// The item has no owner until the tree or a parent item takes it. The flags leave out
// auto-tristate, so ticking the root does not tick its children. A box is drawn because a check
// state is set, even an unchecked one.
QTreeWidgetItem *rightItem(const QString &text)
{
    auto *item = new QTreeWidgetItem(QStringList(text));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

} // namespace

RightTree::RightTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setStyleSheet(QLatin1String(kTreeStyle));
    QTreeWidgetItem *root = rightItem(tr("Menu Right"));
    addTopLevelItem(root);
    for (const char *right : kRights)
        root->addChild(rightItem(tr(right)));
    expandAll();
}

QList<QTreeWidgetItem *> RightTree::items() const
{
    QList<QTreeWidgetItem *> all;
    // The iterator accepts no const tree, hence the cast; nothing is changed here. The tree keeps
    // ownership of the items returned.
    for (QTreeWidgetItemIterator it(const_cast<RightTree *>(this)); *it; ++it)
        all << *it;
    return all;
}

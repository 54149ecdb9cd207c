/*
 * Converts between check boxes and a bit set of menu rights. Each right item carries a number in
 * Qt::UserRole, which AccountRules::rightOfData turns into a bit; setRights spreads a bit set over
 * the boxes and getRights collects it again. Clicks go through onClickedItem, which in user mode
 * tests them against the limit stored by setRoleRights and then brings parent and children into
 * line. The limit therefore has to be set before a user can check anything.
 */
#include "PermissionTree.h"

#include "AccountRules.h"
#include "Widgets/NMessageBox.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>

namespace {

struct RightItem
{
    const char *text;
    int data;
};

// The numbers have gaps (8, 10, 11, 13 and 16 are absent), so an item's position says nothing
// about its bit. Together the nine bits make 0x2D2F, the value of kOfferedRights, and an added or
// removed item changes that sum.
const RightItem kRightItems[] = {
    {QT_TRANSLATE_NOOP("PermissionTree", "Preview"), 4},
    {QT_TRANSLATE_NOOP("PermissionTree", "Playback"), 5},
    {QT_TRANSLATE_NOOP("PermissionTree", "AlarmManage"), 6},
    {QT_TRANSLATE_NOOP("PermissionTree", "LogSearch"), 7},
    {QT_TRANSLATE_NOOP("PermissionTree", "Emap"), 9},
    {QT_TRANSLATE_NOOP("PermissionTree", "DeviceConfig"), 12},
    {QT_TRANSLATE_NOOP("PermissionTree", "PlanConfig"), 14},
    {QT_TRANSLATE_NOOP("PermissionTree", "UserManage"), 15},
    {QT_TRANSLATE_NOOP("PermissionTree", "VideoDownload"), 17},
};

// Nodes of a channel tree carry these; this tree holds none, but a double click reports them.
constexpr int kFirstChannelNode = 1;
constexpr int kLastChannelNode = 3;

const char kTreeStyle[] =
    "QTreeWidget{border:1px solid #c8c9cd;background:#ffffff;color:#333333;font-size:12px;}"
    "QTreeWidget::item{height:20px;}"
    "QTreeWidget::item:selected{background:#ECF5FB;color:#333333;}"
    "QTreeWidget::branch:has-siblings:!adjoins-item{border-image:url(:/deviceTree/vline) 0;}"
    "QTreeWidget::branch:has-siblings:adjoins-item{border-image:url(:/deviceTree/more) 0;}"
    "QTreeWidget::branch:!has-children:!has-siblings:adjoins-item"
    "{border-image:url(:/deviceTree/end) 0;}";

} // namespace

PermissionTree::PermissionTree(QWidget *parent, int mode) : QTreeWidget(parent), m_mode(mode)
{
    setFixedWidth(200);
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QLatin1String(kTreeStyle));

    // The top item gets no Qt::UserRole data, so itemData reads 0 for it and it contributes no
    // right bit.
    auto *top = new QTreeWidgetItem(this, QStringList(tr("MenuRight")));
    top->setCheckState(0, Qt::Unchecked);
    for (const RightItem &right : kRightItems) {
        auto *item = new QTreeWidgetItem(top, QStringList(tr(right.text)));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setData(0, Qt::UserRole, right.data);
        item->setCheckState(0, Qt::Unchecked);
        m_rightItems << item;
    }
    connect(this, &QTreeWidget::itemClicked, this, &PermissionTree::onClickedItem);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &PermissionTree::onDoubleClickedItem);
    expandAll();
}

int PermissionTree::itemData(const QTreeWidgetItem *item)
{
    return item->data(0, Qt::UserRole).toInt();
}

QTreeWidgetItem *PermissionTree::rightsItem() const
{
    // With more than one top-level item the rights are expected under the second; the tree built
    // here has one, so index 0 is used. An empty tree gives null, which the callers check.
    return topLevelItem(topLevelItemCount() > 1 ? 1 : 0);
}

int PermissionTree::getRights() const
{
    const QTreeWidgetItem *top = rightsItem();
    int rights = 0;
    for (int i = 0; top && i < top->childCount(); ++i) {
        const QTreeWidgetItem *child = top->child(i);
        // Only the children count, so a partly checked top item adds nothing itself. With Preview
        // (4) and Emap (9) checked the result is 1 | 32 = 33.
        if (child->checkState(0) == Qt::Checked)
            rights |= AccountRules::rightOfData(itemData(child));
    }
    return rights;
}

void PermissionTree::setRights(int rights)
{
    QTreeWidgetItem *top = rightsItem();
    if (!top)
        return;
    for (int i = 0; i < top->childCount(); ++i) {
        QTreeWidgetItem *child = top->child(i);
        const int bit = AccountRules::rightOfData(itemData(child));
        // Items whose data stands for no right keep their state.
        if (bit)
            child->setCheckState(0, (rights & bit) ? Qt::Checked : Qt::Unchecked);
    }
    // The summary is worked out from the parent, so any one child will do as the argument.
    if (top->childCount() > 0)
        updateParentCheckState(top->child(0));
}

void PermissionTree::setRoleRights(int rights)
{
    // Stores the limit only; boxes that are already checked keep their state.
    m_roleRights = rights;
}

void PermissionTree::deselectAll()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        (*it)->setSelected(false);
}

void PermissionTree::updateParentCheckState(QTreeWidgetItem *item)
{
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    if (!parent || !(parent->flags() & Qt::ItemIsUserCheckable))
        return;
    // The top item has no automatic tristate flag, so its state is derived here: with nine
    // children, 0 checked gives unchecked, 9 checked and 1 to 8 partially checked.
    int checked = 0;
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->checkState(0) == Qt::Checked)
            ++checked;
    }
    if (checked == 0)
        parent->setCheckState(0, Qt::Unchecked);
    else if (checked == parent->childCount())
        parent->setCheckState(0, Qt::Checked);
    else
        parent->setCheckState(0, Qt::PartiallyChecked);
}

int PermissionTree::treeRights() const
{
    int rights = 0;
    // The iterator takes a non-const tree, hence the cast; the loop only reads.
    for (QTreeWidgetItemIterator it(const_cast<PermissionTree *>(this)); *it; ++it)
        rights |= AccountRules::rightOfData(itemData(*it));
    return rights;
}

void PermissionTree::setChildren(QTreeWidgetItem *item, Qt::CheckState state)
{
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, state);
}

// Qt has already toggled the box when itemClicked arrives, so the state read here is the new one
// and a refusal has to set it back. Setting states in code emits no itemClicked, so this does not
// call itself again.
void PermissionTree::onClickedItem(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    // In user mode a limit of 0 is treated as no role chosen yet, and no box may be checked.
    if (m_mode == UserMode && m_roleRights == 0) {
        item->setCheckState(0, Qt::Unchecked);
        NMessageBox::showMessage(tr("please select a role!"), NMessageBox::Ok);
        return;
    }
    setCurrentItem(item);
    if (!(item->flags() & Qt::ItemIsUserCheckable))
        return;
    switch (item->checkState(0)) {
    case Qt::Checked: {
        // A right item needs its own bit in the limit; the top item needs the bits of the whole
        // tree, since checking it checks all its children.
        const bool allowed = item->parent()
            ? AccountRules::mayCheckRight(m_roleRights, AccountRules::rightOfData(itemData(item)))
            : AccountRules::mayCheckAll(m_roleRights, treeRights());
        // The mode is tested as well because in role mode the limit may still be 0, which would
        // refuse every check.
        if (!allowed && m_mode == UserMode) {
            item->setCheckState(0, Qt::Unchecked);
            NMessageBox::showMessage(tr("user's rights can't greater than the role's!"),
                NMessageBox::Ok);
            return;
        }
        if (item->childCount() > 0)
            setChildren(item, Qt::Checked);
        else
            updateParentCheckState(item);
        break;
    }
    // Taking rights away cannot exceed the role, so no limit is tested here.
    case Qt::Unchecked:
        if (item->childCount() > 0)
            setChildren(item, Qt::Unchecked);
        else
            updateParentCheckState(item);
        break;
    case Qt::PartiallyChecked:
        break;
    }
}

void PermissionTree::onDoubleClickedItem(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    const int data = itemData(item);
    if (data >= kFirstChannelNode && data <= kLastChannelNode)
        emit showMoreChanTree(data);
}

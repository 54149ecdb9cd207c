/*
 * Shows the groups as a tree and lets the user add, delete and edit them. A click on a group
 * records its id and announces it, and the delete button acts on that recorded id. Adding and
 * double-clicking open the same dialog in different modes. The view itself writes only deletions
 * to the registry; additions and changes are left to the dialog.
 */
#include "GroupView.h"

#include "GroupSetWidget.h"

#include "Managers/CDevManager.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/Label.h"
#include "Widgets/NMessageBox.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kGroupKind = 0;

QPushButton *pictureButton(const QString &path, const QString &tip)
{
    auto *button = new QPushButton;
    const QPixmap picture(path);
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
    // The width follows the picture, so a picture that fails to load leaves a button of width 0.
    button->setFixedSize(picture.width(), 20);
    button->setToolTip(tip);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}"));
    return button;
}

} // namespace

GroupView::GroupView(QWidget *parent)
    : QWidget(parent),
      m_caption(new Label(tr("Group"))),
      m_addButton(pictureButton(QStringLiteral(":/resourceManage/add_group"), tr("Add"))),
      m_deleteButton(pictureButton(QStringLiteral(":/resourceManage/del_group"), tr("Delete"))),
      m_tree(new DeviceTree),
      m_editor(new GroupSetWidget(this))
{
    setFixedWidth(170);
    m_caption->setFixedSize(50, 20);
    m_caption->setAlignment(Qt::AlignCenter);
    m_tree->setTreeMode(kGroupTreeMode);
    m_editor->hide();

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 10, 0);
    top->setSpacing(10);
    top->addWidget(m_caption);
    top->addStretch();
    top->addWidget(m_addButton);
    top->addWidget(m_deleteButton);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    column->addLayout(top);
    column->addWidget(m_tree);

    connect(m_addButton, &QPushButton::clicked, this, &GroupView::slotBnClickAddGroup);
    connect(m_deleteButton, &QPushButton::clicked, this, &GroupView::slotBnCLickDelGroup);
    connect(m_tree, &DeviceTree::signalItemSeleted, this, &GroupView::slotTreeSelect);
    connect(m_tree, &DeviceTree::signalLeftDoubleClick, this, &GroupView::slotTreeDBClick);
}

GroupView::~GroupView() = default;

void GroupView::slotBnClickAddGroup()
{
    // The id is taken before the dialog opens and stays with it until OK stores the group under
    // it.
    m_editor->open(GroupSetWidget::AddMode, CDevManager::instance()->newGroupId());
    m_editor->exec();
}

void GroupView::slotBnCLickDelGroup()
{
    // An id of 0 means that no group has been selected yet, so there is nothing to ask about.
    if (m_selectedGroup == 0)
        return;
    const int answer = NMessageBox::showMessage(tr("Delete group, really?"),
                                                NMessageBox::Yes | NMessageBox::No, QString());
    // The answer is tested as a bit, in the same way as the offered buttons are combined.
    if (answer & NMessageBox::Yes)
        CDevManager::instance()->deleteGroup(m_selectedGroup);
}

void GroupView::slotTreeSelect(TreeNodeData node)
{
    // Nodes of another kind and nodes without a group id leave the last selection standing, so the
    // delete button still acts on that group.
    if (node.nType != kGroupKind || node.nGroupId == 0)
        return;
    m_selectedGroup = node.nGroupId;
    emit signalSelectGroup(m_selectedGroup);
}

void GroupView::slotTreeDBClick(TreeNodeData node)
{
    if (node.nType != kGroupKind || node.nGroupId == 0)
        return;
    // The dialog gets the id from the node itself; m_selectedGroup is not touched here.
    m_editor->open(GroupSetWidget::EditMode, node.nGroupId);
    m_editor->exec();
}

void GroupView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    const QRect area = m_tree->geometry();
    // This paints behind the tree, which as a child widget is drawn afterwards, in the same colour
    // as the page background set by GroupManage (#edf0f7).
    painter.fillRect(area, QColor(237, 240, 247));
    painter.setPen(QColor(199, 211, 223));
    // The line starts at the tree's top edge: the button row is 20 high and the column spacing 15,
    // which makes 35. Changing either size means changing this number.
    painter.drawLine(area.right(), 35, area.right(), area.bottom());
}

/*
 * Edits a group's name and channels and hands the result to the device registry. The order is
 * open, which loads the fields, then okSlot or cancelSlot, which hide the dialog and empty it for
 * its next use. The mode and group id given to open are kept until then and decide whether OK adds
 * a group or modifies one. Nothing is written to the registry before OK has accepted the name.
 */
#include "GroupSetWidget.h"

#include "ChannelTableManageWidget.h"

#include "Managers/CDevManager.h"
#include "Records/GroupInfo.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/WindowDragMover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GroupSetWidget::GroupSetWidget(QWidget *parent)
    : ShadowPop(parent, true),
      m_nameLabel(new QLabel(tr("Group name: "))),
      m_nameEdit(new QLineEdit),
      m_tree(new CSearchTree),
      m_table(new ChannelTableManageWidget),
      m_ok(new QPushButton(tr("OK"))),
      m_cancel(new QPushButton(tr("Cancel")))
{
    setFixedSize(665, 500);
    setTitle(tr("Group Set"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);

    m_nameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_nameLabel->setMinimumSize(35, 23);
    m_nameEdit->setFixedSize(160, 22);
    m_nameEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_tree->setFixedWidth(170);
    m_tree->setAutoFillBackground(true);
    m_tree->setStyleSheet(QStringLiteral("background-color:#EEF2F8;"));
    m_tree->setDragEnabled(true);
    m_tree->setTreeMode(1);
    m_ok->setFixedSize(90, 23);
    m_cancel->setFixedSize(90, 23);

    auto *nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(8, 0, 8, 0);
    nameRow->addWidget(m_nameLabel);
    nameRow->addWidget(m_nameEdit);
    nameRow->addStretch();
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(8, 0, 8, 8);
    middle->addWidget(m_tree);
    middle->addWidget(m_table);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 20, 12);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    // The widgets were created without a parent; this layout, installed on the dialog, makes them
    // its children, and they are destroyed with it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(5, 54, 5, 5);
    column->addLayout(nameRow);
    column->addLayout(middle);
    column->addLayout(buttons);

    // The dialog follows a left-button drag on its free area.
    new WindowDragMover(this);
    connect(m_ok, &QPushButton::clicked, this, &GroupSetWidget::okSlot);
    connect(m_cancel, &QPushButton::clicked, this, &GroupSetWidget::cancelSlot);
}

void GroupSetWidget::reset()
{
    m_groupId = 0;
    m_mode = AddMode;
    m_table->clearChannels();
    m_nameEdit->clear();
    m_tree->setTreeMode(1);
}

void GroupSetWidget::open(int mode, int groupId)
{
    // The reset has to come before the loading below, since setChannels adds to the rows already
    // in the table.
    reset();
    m_mode = mode;
    m_groupId = groupId;
    CDevManager *registry = CDevManager::instance();
    if (mode == EditMode) {
        GroupInfo group;
        registry->getGroup(groupId, &group);
        m_nameEdit->setText(group.name);
        m_table->setChannels(groupId, group.channels);
        return;
    }
    QMap<int, GroupInfo> groups;
    registry->getGroupMap(groups);
    // The suggested name counts the groups: with three present it is "Group_4" before translation.
    // Whether it is free is checked only in okSlot.
    m_nameEdit->setText(tr("Group_") + QString::number(groups.size() + 1));
    // The empty map adds no rows; the call is needed to give the table the new group's id.
    m_table->setChannels(groupId, {});
}

void GroupSetWidget::okSlot()
{
    const QString name = m_nameEdit->text();
    // This refusal and the one for a repeated name return before hide, so the dialog keeps the
    // user's input.
    if (name.isEmpty()) {
        NMessageBox::showMessage(tr("The group name is empty!"), NMessageBox::Ok,
                                 tr("Empty name!"));
        return;
    }
    CDevManager *registry = CDevManager::instance();
    QMap<int, GroupInfo> groups;
    registry->getGroupMap(groups);
    for (const GroupInfo &other : qAsConst(groups)) {
        if (other.name != name)
            continue;
        // A group being changed may keep its own name. Stopping at its record relies on no other
        // group having the same name.
        if (m_mode == EditMode && other.groupId == m_groupId)
            break;
        NMessageBox::showMessage(tr("The group name is repeated!"), NMessageBox::Ok, QString());
        return;
    }
    GroupInfo group;
    group.groupId = m_groupId;
    group.name = name;
    group.myGroup = 0;
    // The entries already carry the group id, which the table received in open.
    group.channels = m_table->channelMap();
    if (m_mode == EditMode)
        registry->modifyGroup(group);
    else
        registry->addGroup(group);
    hide();
    // Only now may the fields be cleared, because the group above was built from them; hiding
    // first keeps the user from seeing them go blank.
    reset();
}

void GroupSetWidget::cancelSlot()
{
    hide();
    reset();
}

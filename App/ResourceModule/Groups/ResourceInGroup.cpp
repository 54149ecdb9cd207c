/*
 * Stacks a caption above the group table and passes each selected group id on to it; the table
 * looks up the entries itself, so no group is stored here.
 */
#include "ResourceInGroup.h"

#include "GroupManageTable.h"

#include "Widgets/Label.h"

#include <QVBoxLayout>

ResourceInGroup::ResourceInGroup(QWidget *parent)
    : QWidget(parent), m_caption(new Label(tr("resource"))), m_table(new GroupManageTable)
{
    m_caption->setFixedSize(160, 20);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    column->addWidget(m_caption);
    column->addWidget(m_table);
}

ResourceInGroup::~ResourceInGroup() = default;

void ResourceInGroup::slotSelectGroupId(int groupId)
{
    m_table->showGroup(groupId);
}

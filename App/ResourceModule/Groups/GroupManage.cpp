/*
 * Puts the group tree and the table of a group's entries side by side and joins them by one
 * signal: the group selected on the left is shown on the right, without either half knowing the
 * other.
 */
#include "GroupManage.h"

#include "GroupView.h"
#include "ResourceInGroup.h"

#include <QHBoxLayout>

GroupManage::GroupManage(QWidget *parent)
    : QWidget(parent), m_view(new GroupView), m_resources(new ResourceInGroup)
{
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(QStringLiteral("#edf0f7")));
    setPalette(background);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(15, 30, 20, 5);
    row->setSpacing(0);
    row->addWidget(m_view);
    row->addWidget(m_resources);
    connect(m_view, &GroupView::signalSelectGroup, m_resources,
            &ResourceInGroup::slotSelectGroupId);
}

GroupManage::~GroupManage() = default;

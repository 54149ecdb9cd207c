/*
 * Shows a right-aligned aspect selector whose entry order is the meaning of the index.
 */
#include "RealCtrlBar.h"

#include <QComboBox>
#include <QHBoxLayout>

RealCtrlBar::RealCtrlBar(QWidget *parent) : QWidget(parent), m_aspect(new QComboBox(this))
{
    m_aspect->addItems({tr("Full Window"), tr("Original Size"), QStringLiteral("16:9"),
                        QStringLiteral("4:3")});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addStretch();
    layout->addWidget(m_aspect);
}

void RealCtrlBar::setAspectIndex(int index)
{
    // With four entries, 0 to 3 are accepted; other values, such as -1, leave the selection
    // unchanged.
    if (index >= 0 && index < m_aspect->count())
        m_aspect->setCurrentIndex(index);
}

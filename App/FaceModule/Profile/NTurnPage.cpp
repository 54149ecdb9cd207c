/*
 * Sets two buttons side by side and forwards their clicks as signals; neither is disabled here, so
 * a click at the first or last page still reaches the receiver.
 */
#include "NTurnPage.h"

#include <QHBoxLayout>
#include <QPushButton>

NTurnPage::NTurnPage(QWidget *parent) : QWidget(parent)
{
    m_pre = new QPushButton(tr("Pre"), this);
    m_next = new QPushButton(tr("Next"), this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(90, 0, 90, 0);
    for (QPushButton *button : {m_pre, m_next}) {
        button->setFixedWidth(100);
        layout->addWidget(button);
    }
    connect(m_next, &QPushButton::clicked, this, &NTurnPage::signalNextPage);
    connect(m_pre, &QPushButton::clicked, this, &NTurnPage::signalPrePage);
}

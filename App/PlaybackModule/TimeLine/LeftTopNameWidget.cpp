/*
 * Shows one translated caption in a label that fills the cell without margins, so the size given
 * by the owner alone decides the space it takes.
 */
#include "LeftTopNameWidget.h"

#include <QLabel>
#include <QVBoxLayout>

LeftTopNameWidget::LeftTopNameWidget(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(tr("channel"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label->setStyleSheet(QString::fromUtf8("QLabel{ padding-left:2px; color:#333333; "
                                             "font-size:12px; font-family:\"微软雅黑\"; }"));
    layout->addWidget(m_label);
}

/*
 * Builds three picture buttons that start hidden and forwards their clicks as the cell's own
 * signals, so a listener connects to the cell rather than to its buttons. Nothing shows until
 * showButtons picks the set that fits the row.
 */
#include "NVDOperatorWidget.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

QPushButton *operatorButton(QWidget *parent, const QString &tip, const QString &picture)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(25, 25);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    // One arg() fills both %1 marks, so the picture ":/sysButton/link" also needs one named
    // ":/sysButton/link_hover".
    button->setStyleSheet(QStringLiteral("QPushButton{ border-image:url(%1); }"
                                         "QPushButton:hover{ border-image:url(%1_hover); }")
                              .arg(picture));
    button->hide();
    return button;
}

} // namespace

NVDOperatorWidget::NVDOperatorWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_modify(operatorButton(this, tr("modify"), QStringLiteral(":/sysButton/modify")))
    , m_link(operatorButton(this, tr("link"), QStringLiteral(":/sysButton/link")))
    , m_unlink(operatorButton(this, tr("unlink"), QStringLiteral(":/sysButton/unlink")))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
    // The stretches on both sides keep the visible buttons centred; a hidden button takes no room
    // in the layout.
    m_layout->addStretch();
    m_layout->addWidget(m_modify);
    m_layout->addWidget(m_link);
    m_layout->addWidget(m_unlink);
    m_layout->addStretch();
    connect(m_modify, &QPushButton::clicked, this, &NVDOperatorWidget::signalModify);
    connect(m_link, &QPushButton::clicked, this, &NVDOperatorWidget::signalLink);
    connect(m_unlink, &QPushButton::clicked, this, &NVDOperatorWidget::signalUnlink);
}

void NVDOperatorWidget::showButtons(bool modify, bool link, bool unlink)
{
    m_modify->setVisible(modify);
    m_link->setVisible(link);
    m_unlink->setVisible(unlink);
}

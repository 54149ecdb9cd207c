/*
 * Lays out two picture buttons at the left of the bar and forwards their clicks as signalJoint and
 * signalUnjoint. The bar knows nothing of the selected cells; the joining and splitting are left
 * to whoever listens.
 */
#include "TvWallCombineCtrlBar.h"

#include <QHBoxLayout>
#include <QPushButton>

TvWallCombineCtrlBar::TvWallCombineCtrlBar(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addSpacing(30);
    m_jointButton = newButton(QStringLiteral("joint"), tr("joint screen"));
    m_layout->addWidget(m_jointButton);
    m_layout->addSpacing(20);
    m_unjointButton = newButton(QStringLiteral("unjoint"), tr("unjoint screen"));
    m_layout->addWidget(m_unjointButton);
    m_layout->addStretch();
    connect(m_jointButton, &QPushButton::clicked, this, &TvWallCombineCtrlBar::signalJoint);
    connect(m_unjointButton, &QPushButton::clicked, this, &TvWallCombineCtrlBar::signalUnjoint);
}

QPushButton *TvWallCombineCtrlBar::newButton(const QString &picture, const QString &toolTip)
{
    auto *button = new QPushButton(this);
    button->setFixedSize(24, 24);
    button->setToolTip(toolTip);
    // Without focus a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    // One arg() fills the three %1 marks: "joint" needs the pictures joint, joint_hover and
    // joint_pressed under :/realCtrlBar.
    button->setStyleSheet(
        QStringLiteral("QPushButton{ border:none; border-image:url(:/realCtrlBar/%1); }"
                       "QPushButton:hover{ border-image:url(:/realCtrlBar/%1_hover); }"
                       "QPushButton:pressed{ border-image:url(:/realCtrlBar/%1_pressed); }")
            .arg(picture));
    return button;
}

/*
 * Sets a caption and a picture button side by side and passes the button's click on as its own.
 * The click travels through the event loop to button_clicked, which then emits clicked().
 */
#include "OperateButton.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

OperateButton::OperateButton(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_caption(new QLabel(text, this))
    , m_button(new QPushButton(this))
{
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_caption->resize(40, 30);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(12);
    m_caption->setFont(font);
    m_caption->setStyleSheet(QStringLiteral("background-color:transparent;"));
    m_button->setObjectName(QStringLiteral("picture"));
    m_button->setFixedSize(16, 16);
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Together with the stretch at the end this keeps the pair centred in a cell of any width.
    m_layout->addStretch(1);
    m_layout->addWidget(m_caption, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_layout->addWidget(m_button, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->addStretch(1);
    // With a direct connection, a handler deleting this widget would destroy the button while it
    // is still handling its mouse release.
    connect(m_button, &QPushButton::clicked, this, &OperateButton::button_clicked,
            Qt::QueuedConnection);
}

void OperateButton::button_clicked()
{
    emit clicked();
}

void OperateButton::setPicName(const QString &name)
{
    // The sheet's hover and pressed rules switch the pictures, so no event handler is needed. The
    // three-string arg() fills all places in one pass, so a "%2" inside a name would not be
    // replaced again.
    m_button->setStyleSheet(
        QStringLiteral(
            "QPushButton{background-color:transparent;border-style:hidden;"
            "background-image:url(%1);}"
            "QPushButton:hover{background-color:transparent;border-style:hidden;"
            "background-image:url(%2_hover);}"
            "QPushButton:pressed{background-color:transparent;border-style:hidden;"
            "background-image:url(%3_press);}")
            .arg(name, name, name));
}

/*
 * Puts three row actions into one cell widget and reports each click together with m_row. The
 * click of an OperateButton arrives queued, and the signals here are sent on from it, so the
 * picture button has finished its own click by then. Unwanted buttons are hidden and taken out of
 * the layout but not deleted, so their pointers stay valid.
 */
#include "OperatorGroupButton.h"

#include "OperateButton.h"

#include <QHBoxLayout>

OperatorGroupButton::OperatorGroupButton(int row, QWidget *parent)
    : QWidget(parent)
    , m_row(row)
    , m_layout(new QHBoxLayout(this))
    , m_delete(new OperateButton(tr("Delete"), this))
    , m_modify(new OperateButton(tr("Modify"), this))
    , m_operate(new OperateButton(tr("Operate"), this))
{
    m_delete->setObjectName(QStringLiteral("delete"));
    m_modify->setObjectName(QStringLiteral("modify"));
    m_operate->setObjectName(QStringLiteral("operate"));
    m_delete->setPicName(QStringLiteral(":/resourceManage/delete"));
    m_modify->setPicName(QStringLiteral(":/resourceManage/modify"));
    m_operate->setPicName(QStringLiteral(":/resourceManage/setting"));
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->addStretch(1);
    m_layout->addWidget(m_delete);
    m_layout->addWidget(m_modify);
    m_layout->addWidget(m_operate);
    m_layout->addStretch(1);
    connect(m_delete, &OperateButton::clicked, this, &OperatorGroupButton::deleteSlot);
    connect(m_modify, &OperateButton::clicked, this, &OperatorGroupButton::modifySlot);
    // Captures this and not the number, so m_row is read at the moment of the click.
    connect(m_operate, &OperateButton::clicked, this, [this] { emit operatordevice(m_row); });
}

void OperatorGroupButton::deleteSlot()
{
    emit deleteClicked(m_row);
}

void OperatorGroupButton::modifySlot()
{
    emit modifyClicked(m_row);
}

void OperatorGroupButton::operatorSlot()
{
    emit operatordevice(m_row);
}

void OperatorGroupButton::setTextColor(const QString &colour)
{
    // A sheet set here also applies to the captions inside the three buttons. Their own sheets set
    // only the background, so this colour comes through.
    setStyleSheet(QStringLiteral("QLabel{ color:%1; }").arg(colour));
}

void OperatorGroupButton::takeOut(OperateButton *button)
{
    // removeWidget gives up the place in the row but leaves the button a visible child where it
    // stood, hence the hide(). The stretches then centre what remains.
    m_layout->removeWidget(button);
    button->hide();
}

void OperatorGroupButton::removeDeleteButton()
{
    takeOut(m_delete);
}

void OperatorGroupButton::removeModifyButton()
{
    takeOut(m_modify);
}

void OperatorGroupButton::removeOperateButton()
{
    takeOut(m_operate);
}

void OperatorGroupButton::hideOperateButton()
{
    m_operate->hide();
    // Once out of the layout, the button would not get its place back from a later show() alone.
    m_layout->removeWidget(m_operate);
}

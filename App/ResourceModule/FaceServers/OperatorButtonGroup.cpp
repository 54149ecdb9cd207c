/*
 * Builds a cell with two captioned picture buttons, centred between equal stretches, and turns
 * their clicks into the widget's own delete and modify signals. A click is queued first, so the
 * signal goes out from the event loop after the button has finished handling the mouse. The widget
 * changes nothing itself: it keeps the value it was given, and a receiver reads that back to learn
 * which record the click concerns.
 */
#include "OperatorButtonGroup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

OperatorButtonGroup::OperatorButtonGroup(QWidget *parent, const QVariant &value)
    : QWidget(parent), m_value(value),
      m_delete(pictureButton(QStringLiteral(":/resourceManage/delete"))),
      m_modify(pictureButton(QStringLiteral(":/resourceManage/modify")))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("delete"), this));
    layout->addSpacing(5);
    layout->addWidget(m_delete);
    layout->addSpacing(10);
    layout->addWidget(new QLabel(tr("modify"), this));
    layout->addSpacing(5);
    layout->addWidget(m_modify);
    layout->addStretch();
    // Queued: the page removes this row, and this cell with it, in answer to the click.
    connect(m_delete, &QPushButton::clicked, this, &OperatorButtonGroup::onSlotDeleteFunc,
            Qt::QueuedConnection);
    connect(m_modify, &QPushButton::clicked, this, &OperatorButtonGroup::onSlotModifyFunc,
            Qt::QueuedConnection);
}

QPushButton *OperatorButtonGroup::pictureButton(const QString &name)
{
    auto *button = new QPushButton(this);
    button->setFixedSize(16, 16);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    // One argument fills all three markers: ":/resourceManage/delete" also yields the names ending
    // in delete_hover and delete_press, so a picture needs those two variants.
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;"
                                         "image:url(%1);}"
                                         "QPushButton:hover{image:url(%1_hover);}"
                                         "QPushButton:pressed{image:url(%1_press);}")
                              .arg(name));
    return button;
}

void OperatorButtonGroup::onSlotDeleteFunc()
{
    emit signalDelete();
}

void OperatorButtonGroup::onSlotModifyFunc()
{
    emit signalModify();
}

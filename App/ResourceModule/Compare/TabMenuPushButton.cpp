/*
 * Reports each click with the button's own index, so a strip can serve all its buttons through one
 * slot.
 */
#include "Compare/TabMenuPushButton.h"

TabMenuPushButton::TabMenuPushButton(const QString &text, int index, const QVariant &data,
                                     QWidget *parent)
    : QPushButton(text, parent), m_index(index), m_data(data)
{
    setToolTip(text);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, [this] { emit signalSelected(m_index); });
}

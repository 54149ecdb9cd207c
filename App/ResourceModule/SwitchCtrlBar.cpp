/*
 * Keeps one expanded flag and its arrow icon in step, and flips both when the left button is
 * released.
 */
#include "SwitchCtrlBar.h"

#include "Widgets/KitResources.h"

#include <QMouseEvent>

SwitchCtrlBar::SwitchCtrlBar(QWidget *parent) : QPushButton(parent)
{
    setFixedHeight(20);
    setStyleSheet(QStringLiteral("border:none;"));
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(40, 14));
    showState();
}

void SwitchCtrlBar::setExpanded(bool expanded)
{
    m_expanded = expanded;
    showState();
}

void SwitchCtrlBar::showState()
{
    setIcon(lumora::pictureIcon(m_expanded ? QStringLiteral(":/resourceManage/switch_up")
                                           : QStringLiteral(":/resourceManage/switch_down")));
}

void SwitchCtrlBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The base handler is not called, so the pressed look is cleared here and the signal is
    // emitted by hand once the flag has flipped.
    setDown(false);
    m_expanded = !m_expanded;
    showState();
    emit clicked(!m_expanded);
}

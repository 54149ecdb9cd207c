/*
 * Swaps the icon in the mouse handlers, building each picture's name from m_iconName, so a new
 * name also serves the later swaps.
 */
#include "MyPushButton.h"

#include "KitResources.h"

#include <QDebug>
#include <QIcon>

MyPushButton::MyPushButton(QWidget *parent)
    : QPushButton(parent)
{
}

void MyPushButton::setIconName(const QString &name)
{
    m_iconName = name;
    const QIcon icon = lumora::pictureIcon(name);
    // A missing picture is only logged: the name is kept and the null icon still set.
    if (icon.isNull())
        qWarning().noquote() << "----MyPushButton::setIconName---- no picture" << name;
    setIcon(icon);
}

void MyPushButton::enterEvent(QEvent *event)
{
    setIcon(lumora::pictureIcon(QStringLiteral("%1_hover").arg(m_iconName)));
    QPushButton::enterEvent(event);
}

void MyPushButton::leaveEvent(QEvent *event)
{
    setIcon(lumora::pictureIcon(m_iconName));
    QPushButton::leaveEvent(event);
}

void MyPushButton::mousePressEvent(QMouseEvent *event)
{
    setIcon(lumora::pictureIcon(m_iconName));
    QPushButton::mousePressEvent(event);
}

void MyPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    setIcon(lumora::pictureIcon(QStringLiteral("%1_hover").arg(m_iconName)));
    // The base emits clicked() from here, so an icon set by a slot replaces the hover picture
    // above.
    QPushButton::mouseReleaseEvent(event);
}

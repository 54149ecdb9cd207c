/*
 * Supplies colours and style sheets to the windows of the profile page; the functions keep no
 * state and can be called in any order.
 */
#include "ProfileStyle.h"

#include <QPushButton>

namespace ProfileStyle {

QColor titleBlue()
{
    return QColor(7, 130, 237);
}

QString fieldStyleSheet()
{
    return QStringLiteral("QLineEdit{border:1px solid rgb(200,201,204);}"
                          "QPushButton{border:1px solid rgb(200,201,204);background:white;}"
                          "QPushButton:hover{background:#C0E7FF;}");
}

// Sets only the look: the position and the reaction to a click stay with the caller, as in the
// constructor of Picwindow.
void makeCloseCross(QPushButton *button)
{
    button->setText(QStringLiteral("X"));
    button->setFixedSize(15, 15);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;"
                                         "color:#6b6b6b;font-weight:bold;}"
                                         "QPushButton:hover{color:rgb(217,43,43);}"));
}

} // namespace ProfileStyle

#pragma once

#include <QColor>
#include <QString>

class QPushButton;

// The looks the profile page's windows share.
namespace ProfileStyle {

// The blue of the title bands and window borders.
QColor titleBlue();
// Line edits and plain buttons: a 1-px grey border, buttons white turning light blue under
// the mouse.
QString fieldStyleSheet();
// The 15 x 15 "X" that closes a pop-up window, red under the mouse.
void makeCloseCross(QPushButton *button);

} // namespace ProfileStyle

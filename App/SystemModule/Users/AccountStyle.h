#pragma once

class QPushButton;
class QTableWidget;

// The look the account tables and editors share.
namespace AccountStyle {

// A 72 x 24 text button with a green outline and a pointing-hand cursor.
void styleTextButton(QPushButton *button);
// No grid, no focus, no editing, whole rows, 40 px rows, centred texts; every column but the
// last stretches, the last is 150 px wide.
void styleTable(QTableWidget *table);

} // namespace AccountStyle

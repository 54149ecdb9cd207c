#pragma once

class QPushButton;
class QTableWidget;

// The look the sub-station wizard and its tables share.
namespace SubStationStyle {

// The wizard's 72 x 24 buttons (wider for a longer caption): a light-grey outline, green under the cursor, blue held.
void styleButton(QPushButton *button);
// The light tables of the wizard: no grid, frame or focus, no vertical header, whole rows,
// no editing, fixed header sections in white with blue-grey captions and a 35 px height.
void styleTable(QTableWidget *table);
extern const char *const kHeaderStyle;

} // namespace SubStationStyle

#pragma once

#include <QString>

class LayoutPushButton;
class QEvent;
class QLineEdit;
class QWidget;

// The look the alarm table and the operation-log table share: the page buttons, the export
// buttons and the table's style sheet.
namespace eventtable {

// A page button on the ":/common/pageto" background with its icon shown.
LayoutPushButton *pageButton(QWidget *parent, const QString &icon, const QString &tip);
QString exportButtonStyle();
QString tableStyle();

// White with a frame, and the frame's line along the top of the page bar.
void paintTableFrame(QWidget *table, const QWidget *bar);
// For a key press of Return or Enter in the page edit: true (the key is consumed), with `page`
// the typed page, or 0 after "Invalid page number!". False for any other event.
bool pageEditEntered(QEvent *event, const QLineEdit *edit, int pageCount, int &page);
// Asks where to export; the answer with ".xlsx" when it lacks it, empty when none.
QString askExportPath(QWidget *parent);

} // namespace eventtable

/*
 * Supplies the shared appearance and small dialogs of two tables: page buttons, style sheets, the
 * painted frame, the reading of a typed page and the question for an export file. The functions
 * keep no state; the widgets they work on are passed in by the caller.
 */
#include "EventTableLook.h"

#include "EventTablePaging.h"

#include "Widgets/LayoutPushButton.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SaveFileAsker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace eventtable {

// The button belongs to `parent`, which deletes it; the caller still has to place and connect it.
LayoutPushButton *pageButton(QWidget *parent, const QString &icon, const QString &tip)
{
    auto *button = new LayoutPushButton(parent);
    button->setPixmaps(QStringLiteral(":/common/pageto"), icon);
    button->setIconVisible(true);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString exportButtonStyle()
{
    return QStringLiteral(
        "QPushButton{ background:#ffffff; border:1px solid #c8c9cd;border-radius:3px;"
        "min-height:23px; }QPushButton::hover{ color:#ff0000; }");
}

QString tableStyle()
{
    // The zero-sized line parts remove the scroll arrows and the transparent page parts leave just
    // the rounded handle to be seen.
    return QStringLiteral(
        "QTableWidget{ background:#ffffff; alternate-background-color:#eeeff1;"
        " selection-background-color:#228833; selection-color:#ffffff; color:#333333; }"
        "QHeaderView::section{ min-height:33px; background:#f2f5fc; color:#333333; border:none;"
        " border-right:1px solid #c8c9cd; border-bottom:1px solid #c8c9cd; }"
        "QScrollBar:vertical{ width:8px; background:transparent; margin:0px; }"
        "QScrollBar:horizontal{ height:8px; background:transparent; margin:0px; }"
        "QScrollBar::handle{ background:#cbcbcb; border-radius:4px; min-height:20px;"
        " min-width:20px; }"
        "QScrollBar::add-line, QScrollBar::sub-line{ width:0px; height:0px; }"
        "QScrollBar::add-page, QScrollBar::sub-page{ background:transparent; }");
}

// Has to be called from the table's own paintEvent(), since it opens a painter on the widget.
// `bar` must be a direct child of `table`, or its geometry would be in other coordinates.
void paintTableFrame(QWidget *table, const QWidget *bar)
{
    QPainter painter(table);
    painter.fillRect(table->rect(), Qt::white);
    painter.setPen(QColor(QStringLiteral("#c8c9cd")));
    // A one-pixel outline reaches one pixel past the rectangle's size. For a width of 100 the
    // rectangle is cut to 99, so the right edge falls on column 99, the last visible one.
    painter.drawRect(table->rect().adjusted(0, 0, -1, -1));
    const int barTop = bar->geometry().top();
    painter.drawLine(0, barTop - 1, table->width() - 1, barTop - 1);
}

// `page` is written for Return (main keys) and Enter (keypad) alone; with any other event it keeps
// its old value.
bool pageEditEntered(QEvent *event, const QLineEdit *edit, int pageCount, int &page)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    page = typedPage(edit->text(), pageCount);
    if (page < 1)
        NMessageBox::showMessage(
            QCoreApplication::translate("LeftEventListWidget", "Invalid page number!"),
            NMessageBox::Ok);
    // True for a refused number as well, so the caller must check that `page` is at least 1 before
    // loading it.
    return true;
}

QString askExportPath(QWidget *parent)
{
    const QString answer = SaveFileAsker::ask(
        parent, QCoreApplication::translate("LeftEventListWidget", "Save File"),
        SaveFileAsker::timeStampedName(),
        QCoreApplication::translate("LeftEventListWidget", "Save Excel Files (*.xlsx)"));
    // Returned before the suffix is added, so callers can tell a cancelled question by the empty
    // path.
    if (answer.isEmpty())
        return QString();
    return SaveFileAsker::withSuffix(answer, QStringLiteral(".xlsx"));
}

} // namespace eventtable

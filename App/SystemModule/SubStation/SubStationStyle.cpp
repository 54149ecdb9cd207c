/*
 * Applies one shared look to buttons and tables. Both functions set properties once and keep no
 * state, so a button's caption must be set before styleButton measures it, and later text changes
 * do not resize it.
 */
#include "SubStationStyle.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace SubStationStyle {

const char *const kHeaderStyle =
    "QHeaderView{background-color:white;}QHeaderView::section {background-color:white;color: #3a6888;padding-left: 4px;"
    "border: 1px solid #6c6c6c;border-style:hidden; border-bottom-style:solid;"
    "border-bottom-width:1px;border-bottom-color:#c7d3df;border-top-style:hidden;height:35px;}";

void styleButton(QPushButton *button)
{
    // 72 px unless the caption needs more.
    const int textWidth = button->fontMetrics().horizontalAdvance(button->text()) + 16;
    // The 16 px are room around the text: a 40 px caption needs 56 and gets 72, a 70 px caption
    // gets 86.
    button->setFixedSize(std::max(72, textWidth), 24);
    // Keeps Enter in a dialog from pressing the button by accident.
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{border-style:solid;border-width:1px;border-color:lightgray;}"
        "QPushButton:hover{border-style:solid;border-width:1px;border-color:lightgreen;}"
        "QPushButton:pressed{border-style:solid;border-width:1px;border-color:blue;}"));
}

void styleTable(QTableWidget *table)
{
    table->setShowGrid(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Fixed sections cannot be dragged and do not stretch, so each table has to set its own
    // widths, as SlaveSetUserTable::fitColumns does.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStyleSheet(QLatin1String(kHeaderStyle));
}

} // namespace SubStationStyle

/*
 * Applies fixed sizes, style sheets and behaviour flags to widgets the caller already owns, and
 * keeps no state. A table must have its columns before it is styled, because the width rule for
 * the last column is set on the section that exists at that moment.
 */
#include "AccountStyle.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

const char kButtonStyle[] =
    "QPushButton{border:1px solid #84bf96;border-radius:2px;background:#ffffff;"
    "color:#3d688a;font-size:12px;}"
    "QPushButton:hover{border:1px solid #22af4b;color:#3d688a;}"
    "QPushButton:pressed{border:1px solid #c8c9cd;color:#3d688a;}";

const char kTableStyle[] =
    "QTableWidget{background:#ffffff;border:none;color:#333333;"
    "selection-background-color:#ECF5FB;selection-color:#333333;}"
    "QTableWidget::item{border:none;border-bottom:1px solid #c8c9cd;color:#333333;}"
    "QTableWidget::item:selected{background:#ECF5FB;color:#333333;}"
    "QHeaderView::section{background:#ffffff;color:#3d688a;font-size:14px;border:none;"
    "border-bottom:1px solid #c7d5e0;min-height:52px;}";

// Wide enough for a 72 px text button centred in the last header cell.
constexpr int kLastColumnWidth = 150;
constexpr int kRowHeight = 40;
// Matches the min-height of the header section in the style sheet above; change both together.
constexpr int kHeaderHeight = 52;

} // namespace

namespace AccountStyle {

void styleTextButton(QPushButton *button)
{
    button->setFixedSize(72, 24);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QLatin1String(kButtonStyle));
}

void styleTable(QTableWidget *table)
{
    table->setStyleSheet(QLatin1String(kTableStyle));
    table->resize(1012, 500);
    table->setShowGrid(false);
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Fixed mode keeps the user from dragging rows to another height.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setMinimumHeight(kHeaderHeight);
    // This sets the mode of every section at once, so the exception for the last column has to
    // follow it.
    header->setSectionResizeMode(QHeaderView::Stretch);
    const int last = table->columnCount() - 1;
    // A table without columns gives last = -1, and there is no section to adjust.
    if (last >= 0) {
        header->setSectionResizeMode(last, QHeaderView::Fixed);
        header->resizeSection(last, kLastColumnWidth);
    }
}

} // namespace AccountStyle

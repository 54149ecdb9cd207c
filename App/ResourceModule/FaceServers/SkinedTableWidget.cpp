/*
 * Sets up a table with a checkable header and keeps the boxes of a column and the header's box in
 * step, in both directions. The header pushes its state down to each row that has a check box; a
 * changed row box leads to a fresh count that sets the header.
 */
#include "SkinedTableWidget.h"

#include "VexCheckBox.h"
#include "VexHeaderView.h"

#include <QHeaderView>

SkinedTableWidget::SkinedTableWidget(QWidget *parent)
    : QTableWidget(parent), m_header(new VexHeaderView(Qt::Horizontal, this))
{
    setHorizontalHeader(m_header);
    m_header->setFixedHeight(35);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    setShowGrid(false);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(40);
    setAlternatingRowColors(true);
}

void SkinedTableWidget::setHeaderLabels(const QStringList &labels)
{
    if (!labels.isEmpty())
        setColumnCount(labels.size());
    setHorizontalHeaderLabels(labels);
}

VexCheckBox *SkinedTableWidget::checkBoxAt(int row, int column) const
{
    return qobject_cast<VexCheckBox *>(cellWidget(row, column));
}

void SkinedTableWidget::onSlotSelectItemChanged(Qt::CheckState state, int column)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (VexCheckBox *box = checkBoxAt(row, column))
            box->setCheckState(state);
    }
}

void SkinedTableWidget::onSlotChangeHeaderCheckboxState(int column, Qt::CheckState)
{
    int checked = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const VexCheckBox *box = checkBoxAt(row, column);
        if (box && box->checkState() == Qt::Checked)
            ++checked;
    }
    // Zero is tested first, so an empty table gives Unchecked although checked equals rowCount()
    // there too. Two of three boxes checked gives PartiallyChecked; a row without a box still
    // counts in rowCount() and so rules out Checked.
    const int state = checked == 0 ? Qt::Unchecked
        : checked == rowCount()    ? Qt::Checked
                                   : Qt::PartiallyChecked;
    m_header->setCheckState(state, column);
}

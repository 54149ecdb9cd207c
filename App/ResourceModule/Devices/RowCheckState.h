#pragma once

#include "Widgets/CheckBox.h"

// What the header box of a table with a check box per row shows: none, some or all of the
// rows checked (an empty table: none).
template <typename Table>
Qt::CheckState rowCheckState(const Table &table)
{
    int checked = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        const CheckBox *box = table.checkBoxAt(row);
        if (box && box->checkState() == Qt::Checked)
            ++checked;
    }
    if (checked == 0)
        return Qt::Unchecked;
    return checked == table.rowCount() ? Qt::Checked : Qt::PartiallyChecked;
}

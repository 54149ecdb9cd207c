#pragma once

class QTableWidget;

// The look both download lists share: no headers, no scroll bars, whole rows selected one at
// a time, no editing, no grid, no keyboard focus, alternating colours, fixed rows of
// `rowHeight` and fixed columns with the last one stretched.
void setUpDownloadTable(QTableWidget *table, int rowHeight);

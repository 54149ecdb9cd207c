#pragma once

#include <QTableWidget>

class VexCheckBox;
class VexHeaderView;

// The face-server table: rows of 40 px selected whole, one at a time, under a check-box header;
// no grid, no focus, no editing.
class SkinedTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit SkinedTableWidget(QWidget *parent = nullptr);

    VexHeaderView *header() const { return m_header; }
    // Also sets the column count to the number of labels, when there is at least one.
    void setHeaderLabels(const QStringList &labels);
    // The check box of a row in a column, or null.
    VexCheckBox *checkBoxAt(int row, int column) const;

public slots:
    void onSlotSelectItemChanged(Qt::CheckState state, int column);
    void onSlotChangeHeaderCheckboxState(int column, Qt::CheckState state);

private:
    VexHeaderView *m_header;
};

#pragma once

#include <QStringList>
#include <QWidget>

class OperatorGroupButton;
class QPushButton;
class QTableWidget;

// What the user and the role table pages share: the table in the program's list look, the
// add button sitting in the last column's header cell, the row buttons "Modify" and
// "Delete", and the highlight of the current row's buttons.
class AccountTablePage : public QWidget
{
    Q_OBJECT

public:
    AccountTablePage(int columns, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    QPushButton *addButton() const { return m_addButton; }
    OperatorGroupButton *rowButtons(int row) const;

public slots:
    void onSelectedItem(int currentRow, int currentColumn, int previousRow, int previousColumn);

protected:
    void setHeaders(const QStringList &headers);
    // Deletes every cell item and row button.
    void clearTable();
    // A centred text cell; with `tip`, the text is its tool tip too.
    void setTextCell(int row, int column, const QString &text, bool tip = true);
    // The row's "Modify" and "Delete" over an empty item; the caller links the signals.
    OperatorGroupButton *addRowButtons(int row, int column);
    void placeAddButton();

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    QTableWidget *m_table;
    QPushButton *m_addButton;
};

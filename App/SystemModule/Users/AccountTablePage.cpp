/*
 * Provides the table, the header button and the row-filling helpers on which a concrete account
 * page builds. Such a page sets the headers, then empties the table with clearTable and refills it
 * through setTextCell and addRowButtons. The add button floats over the header instead of lying in
 * a layout, so placeAddButton recomputes its position whenever the page is resized or shown or the
 * header's geometry changes.
 */
#include "AccountTablePage.h"

#include "AccountStyle.h"
#include "Widgets/OperatorGroupButton.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

AccountTablePage::AccountTablePage(int columns, QWidget *parent)
    : QWidget(parent), m_table(new QTableWidget(0, columns, this)), m_addButton(nullptr)
{
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(QStringLiteral("#ffffff")));
    setPalette(background);
    AccountStyle::styleTable(m_table);
    // A header section cannot hold a widget, so the button is a child of the header itself and is
    // positioned by hand. It is created after the table is styled and moves with the header.
    m_addButton = new QPushButton(m_table->horizontalHeader());
    m_addButton->setObjectName(QStringLiteral("addButton"));
    AccountStyle::styleTextButton(m_addButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    connect(m_table, &QTableWidget::currentCellChanged, this, &AccountTablePage::onSelectedItem);
    connect(m_table->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            &AccountTablePage::placeAddButton);
}

OperatorGroupButton *AccountTablePage::rowButtons(int row) const
{
    const int last = m_table->columnCount() - 2;
    return qobject_cast<OperatorGroupButton *>(m_table->cellWidget(row, last));
}

void AccountTablePage::setHeaders(const QStringList &headers)
{
    m_table->setHorizontalHeaderLabels(headers);
}

void AccountTablePage::clearTable()
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // takeItem passes ownership to the caller, hence the delete. An empty cell yields null,
        // which delete accepts.
        for (int column = 0; column < m_table->columnCount(); ++column)
            delete m_table->takeItem(row, column);
    }
    // Removing the rows also removes the cell widgets placed in them by setCellWidget.
    m_table->setRowCount(0);
}

void AccountTablePage::setTextCell(int row, int column, const QString &text, bool tip)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    if (tip)
        item->setToolTip(text);
    m_table->setItem(row, column, item);
}

OperatorGroupButton *AccountTablePage::addRowButtons(int row, int column)
{
    setTextCell(row, column, QString(), false);
    auto *buttons = new OperatorGroupButton(row);
    buttons->removeOperateButton();
    // The table takes ownership of the button group, so the caller must not delete it.
    m_table->setCellWidget(row, column, buttons);
    return buttons;
}

void AccountTablePage::onSelectedItem(int currentRow, int, int previousRow, int)
{
    // Moving between cells of one row needs no update.
    if (currentRow == previousRow)
        return;
    for (int row : {currentRow, previousRow}) {
        if (OperatorGroupButton *buttons = rowButtons(row))
            buttons->setTextColor(QStringLiteral("#333333"));
    }
}

void AccountTablePage::placeAddButton()
{
    QHeaderView *header = m_table->horizontalHeader();
    const int section = header->sectionSize(m_table->columnCount() - 1);
    // Takes the last section to end at the table's right edge, which holds while the other columns
    // stretch. With a table 1012 wide and a section of 150 the centre is 937, so a 72 px button
    // starts at x = 901; in a 52 px header it sits at y = 14.
    const int centre = m_table->width() - section / 2;
    m_addButton->move(centre - m_addButton->width() / 2,
                      (header->height() - m_addButton->height()) / 2);
}

void AccountTablePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

void AccountTablePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeAddButton();
}

/*
 * Shows the result of a log search as a paged table and writes it to a workbook. searchLog copies
 * the store's rows into records this widget owns, and paging then moves over those copies without
 * asking the store again. Buttons and the page box end in showPage, which rebuilds the table from
 * one slice of the list. The label in column 0 keeps a pointer to its record, which the page
 * export reads back, so records and table rows have to go together, as in clearAll.
 */
#include "LeftLogListWidget.h"

#include "EventTableLook.h"
#include "EventTablePaging.h"
#include "LogItemLabel.h"
#include "LogTablePaging.h"

#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "Export/XlsxSheetWriter.h"
#include "Widgets/LayoutPushButton.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SaveFileAsker.h"

#include "lumora/Clock.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using eventtable::kPageSize;
using eventtable::pageButton;

namespace {

// Column 0 holds a label widget and the others hold items. ColumnCount stays last so that it
// equals the number of real columns, 4.
enum Column { NoColumn, TimeColumn, TypeColumn, DetailColumn, ColumnCount };

QTableWidgetItem *item(const QString &text, Qt::Alignment alignment = Qt::AlignCenter)
{
    auto *cell = new QTableWidgetItem(text);
    cell->setTextAlignment(int(alignment));
    return cell;
}

QString defaultName(const char *prefix)
{
    return QString::fromLatin1(prefix)
           + lumora::clock().localNow().toString(QStringLiteral("yyyyMMddhhmmss"))
           + QStringLiteral(".xlsx");
}

// The header and column widths both exports share.
void startSheet(XlsxSheetWriter &sheet)
{
    // The writer's rows and columns are counted from 1: column 2 is the time, 4 the detail and 5
    // the user.
    sheet.setColumnWidth(2, 20);
    sheet.setColumnWidth(4, 50);
    sheet.setColumnWidth(5, 20);
    sheet.setRowHeight(1, 20);
    const QStringList header{LeftLogListWidget::tr("Order"), LeftLogListWidget::tr("Time"),
                             LeftLogListWidget::tr("Log"), LeftLogListWidget::tr("Log detail"),
                             LeftLogListWidget::tr("User")};
    for (int column = 0; column < header.size(); ++column)
        sheet.write(1, column + 1, header.at(column));
}

// Row 1 is the header, so a record on row 2 gets order number 1. A null record leaves an empty row
// of normal height, and the rows after it keep their numbers.
void writeRecord(XlsxSheetWriter &sheet, int row, const LogDBInfo *record)
{
    sheet.setRowHeight(row, 16);
    if (!record)
        return;
    sheet.write(row, 1, double(row - 1));
    sheet.write(row, 2, store::fieldText(record->alarmtime));
    sheet.write(row, 3, logtable::typeText(record->type));
    sheet.write(row, 4, store::fieldText(record->log));
    sheet.write(row, 5, store::fieldText(record->user));
}

bool reportSaved(bool saved)
{
    NMessageBox::showMessage(saved ? LeftLogListWidget::tr("Succeed to export!")
                                   : LeftLogListWidget::tr("Fail to export!"),
                             NMessageBox::Ok);
    return saved;
}

} // namespace

// The table and the bar exist before the body runs because the buttons and layouts below are built
// on them. Qt's parent ownership frees the widgets; only the records need freeing by hand.
LeftLogListWidget::LeftLogListWidget(QWidget *parent)
    : QWidget(parent)
    , m_table(new QTableWidget(this))
    , m_bar(new QWidget(this))
{
    m_first = pageButton(m_bar, QStringLiteral(":/common/first-page"), tr("First"));
    m_previous = pageButton(m_bar, QStringLiteral(":/common/prev-page"), tr("PrevPage"));
    m_pageEdit = new QLineEdit(QStringLiteral("1"), m_bar);
    m_pageEdit->setFixedWidth(50);
    m_pageEdit->setAlignment(Qt::AlignCenter);
    // Key events of the page box pass through eventFilter, which turns a finished entry into a
    // page jump.
    m_pageEdit->installEventFilter(this);
    m_next = pageButton(m_bar, QStringLiteral(":/common/next-page"), tr("NextPage"));
    m_last = pageButton(m_bar, QStringLiteral(":/common/last-page"), tr("Last"));
    m_pageLabel = new QLabel(m_bar);
    m_exportPage = new QPushButton(tr("Export Page"), m_bar);
    m_exportPage->setFixedWidth(86);
    m_exportPage->setStyleSheet(eventtable::exportButtonStyle());
    m_exportAll = new QPushButton(tr("Export All"), m_bar);
    m_exportAll->setFixedWidth(74);
    m_exportAll->setStyleSheet(eventtable::exportButtonStyle());

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_table);
    layout->addWidget(m_bar);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(6, 4, 6, 4);
    bar->setSpacing(4);
    // The list type is spelled out because the pointers are of different classes, and a bare
    // braced list could not deduce a common one.
    for (QWidget *w : std::initializer_list<QWidget *>{m_first, m_previous, m_pageEdit, m_next,
                                                        m_last, m_pageLabel})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(m_exportPage);
    bar->addWidget(m_exportAll);
    m_bar->setAttribute(Qt::WA_StyledBackground, true);
    m_bar->setStyleSheet(QStringLiteral("QWidget{ background:#f2f5fc; }"));
    m_pageEdit->setStyleSheet(QStringLiteral(
        "QLineEdit{ background:#ffffff; border:1px solid #c8c9cd; min-height:22px; }"));

    m_table->setColumnCount(ColumnCount);
    m_table->setHorizontalHeaderLabels({tr("No"), tr("Time"), tr("Type"), tr("Detail")});
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->verticalHeader()->setVisible(false);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    header->setMinimumHeight(33);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setShowGrid(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setAlternatingRowColors(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setStyleSheet(eventtable::tableStyle());

    // Paired buttons share one slot, which tells them apart by sender().
    connect(m_first, &QPushButton::clicked, this, &LeftLogListWidget::onClickedJumpToPage);
    connect(m_last, &QPushButton::clicked, this, &LeftLogListWidget::onClickedJumpToPage);
    connect(m_previous, &QPushButton::clicked, this, &LeftLogListWidget::onClickedChangePage);
    connect(m_next, &QPushButton::clicked, this, &LeftLogListWidget::onClickedChangePage);
    connect(m_exportPage, &QPushButton::clicked, this,
            &LeftLogListWidget::onClickedExportThisPage);
    connect(m_exportAll, &QPushButton::clicked, this,
            &LeftLogListWidget::onClickedExportThisPage);
    connect(m_table, &QTableWidget::pressed, this, &LeftLogListWidget::onSlotTablePressed);
}

LeftLogListWidget::~LeftLogListWidget()
{
    // The list holds raw pointers, so they are deleted here, while the child table is still alive
    // to drop its labels.
    clearAll();
}

LogItemLabel *LeftLogListWidget::labelAt(int row) const
{
    // Null when the row has no cell widget or one of another class; callers check for it.
    return qobject_cast<LogItemLabel *>(m_table->cellWidget(row, NoColumn));
}

void LeftLogListWidget::searchLog(SearchEventInfo &condition)
{
    // The old labels point into the old records, so both go before the new result is loaded.
    clearAll();
    m_condition = condition;
    LogDBInfo filter;
    store::setFieldText(filter.tmbegin, condition.beginTime);
    store::setFieldText(filter.tmend, condition.endTime);
    // A type below 1 is passed to the store as 0, the value the search panel uses for "All".
    filter.type = condition.logType >= 1 ? condition.logType : 0;
    LogDBInfo *rows = nullptr;
    int count = 0;
    if (SqlLogDatabase *logs = SqlLogDatabase::instance())
        logs->getLogs(filter, &rows, &count);
    // Without a buffer the count is not to be trusted, and the copy loop below would index a null
    // pointer.
    if (!rows)
        count = 0;
    m_totalCount = count;
    m_pageCount = eventtable::pageCountOf(count);
    m_pageEdit->setText(QStringLiteral("1"));
    setPageLabel(1);
    {
        std::lock_guard<std::mutex> lock(m_recordsLock);
        m_records.reserve(count);
        // Each row is copied because the store's buffer is freed at the end, while labels and
        // exports go on using the records.
        for (int i = 0; i < count; ++i)
            m_records.append(new LogDBInfo(rows[i]));
        // The first page is filled directly, since showPage takes the same non-recursive mutex and
        // would deadlock here.
        for (int i = 0; i < count && i < kPageSize; ++i)
            fillRow(i, m_records.at(i));
    }
    m_currentPage = 1;
    SqlLogDatabase::freeBuffer(rows, count);
}

void LeftLogListWidget::clearAll()
{
    {
        // Until clearTable has run, the labels still hold pointers to deleted records, so nothing
        // that reads a label's record may be put between the two steps.
        std::lock_guard<std::mutex> lock(m_recordsLock);
        qDeleteAll(m_records);
        m_records.clear();
    }
    clearTable();
    // The counters are zeroed before the label is set, because setPageLabel picks its text by
    // m_totalCount.
    m_totalCount = 0;
    m_currentPage = 0;
    m_pageCount = 0;
    m_pageEdit->setText(QStringLiteral("1"));
    setPageLabel(0);
}

// For page 2 of 3 with 120 records the label reads "page 2 of 3, total 120"; with no records it
// takes the shared empty text.
void LeftLogListWidget::setPageLabel(int page)
{
    // Totals are shown whole here, however large.
    if (m_totalCount <= 0)
        m_pageLabel->setText(eventtable::pageLabel(0, 0, 0));
    else
        m_pageLabel->setText(tr("page %1 of %2, total %3")
                                 .arg(page)
                                 .arg(m_pageCount)
                                 .arg(m_totalCount));
}

void LeftLogListWidget::clearTable()
{
    // Cell widgets and items go with their rows.
    while (m_table->rowCount() > 0)
        m_table->removeRow(0);
}

// Called with m_recordsLock held, so it must not lock again. The row has to be inserted before the
// cell widget and items can be placed in it; the table then owns them, but not the record.
void LeftLogListWidget::fillRow(int row, LogDBInfo *record)
{
    m_table->insertRow(row);
    m_table->setCellWidget(row, NoColumn, new LogItemLabel(row + 1, record));
    m_table->setItem(row, TimeColumn, item(store::fieldText(record->alarmtime)));
    m_table->setItem(row, TypeColumn, item(logtable::typeText(record->type)));
    m_table->setItem(row, DetailColumn,
                     item(store::fieldText(record->log), Qt::AlignLeft | Qt::AlignVCenter));
    // Numbers follow the row position, so the labels are renumbered after an insertion. They start
    // at 1 on every page.
    for (int i = 0; i < m_table->rowCount(); ++i) {
        if (LogItemLabel *label = labelAt(i))
            label->setNumber(i + 1);
    }
}

// With 120 records, page 3 starts at index 100 and shows 20 rows. A page past the end gives an
// empty table yet still becomes the current page, so callers keep the number within the page
// count.
void LeftLogListWidget::showPage(int page)
{
    clearTable();
    m_currentPage = page;
    {
        std::lock_guard<std::mutex> lock(m_recordsLock);
        const logtable::PageRows rows = logtable::pageRows(page, m_records.size());
        for (int i = 0; i < rows.count; ++i)
            fillRow(i, m_records.at(rows.first + i));
    }
    m_pageEdit->setText(QString::number(page));
    setPageLabel(page);
}

void LeftLogListWidget::jumpTo(int target)
{
    // After an empty result the page count can be 0, and a jump to the last page is then dropped
    // here.
    if (target >= 1)
        showPage(target);
}

// A sender other than the two buttons, or a direct call with none, falls through to the number
// typed in the page box.
void LeftLogListWidget::onClickedJumpToPage()
{
    if (sender() == m_first)
        jumpTo(1);
    else if (sender() == m_last)
        jumpTo(m_pageCount);
    else
        jumpTo(eventtable::typedPage(m_pageEdit->text(), m_pageCount));
}

// At the first or last page the press does nothing. After clearAll the current page and page count
// are both 0, so neither branch runs.
void LeftLogListWidget::onClickedChangePage()
{
    if (sender() == m_next && m_currentPage < m_pageCount)
        showPage(m_currentPage + 1);
    else if (sender() == m_previous && m_currentPage > 1)
        showPage(m_currentPage - 1);
}

// The label is a cell widget, which the table's selection colour does not restyle, so its text
// colour is switched by hand. The other rows are set back in the same pass.
void LeftLogListWidget::onSlotTablePressed(const QModelIndex &index)
{
    if (index.row() < 0)
        return;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (LogItemLabel *label = labelAt(row))
            label->setPressed(row == index.row());
    }
}

void LeftLogListWidget::onClickedExportThisPage()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    // Cancelling gives an empty path and ends the slot before either export can fall back to its
    // default name.
    const QString path = eventtable::askExportPath(this);
    if (path.isEmpty())
        return;
    if (button == m_exportPage)
        exportPage(path);
    else if (button == m_exportAll)
        exportAll(path);
}

bool LeftLogListWidget::exportAll(QString path)
{
    // Declared outside the block so that the result is still there once the lock is released.
    bool saved = false;
    {
        // The lock is let go before the message box, which runs an event loop.
        std::lock_guard<std::mutex> lock(m_recordsLock);
        if (m_records.isEmpty())
            return false;
        if (path.isEmpty())
            path = defaultName("exportall_");
        XlsxSheetWriter sheet(path, XlsxSheetWriter::RowsInOrder);
        startSheet(sheet);
        // Record 0 goes to row 2, below the header, and the order number runs on over the whole
        // list.
        for (int k = 0; k < m_records.size(); ++k)
            writeRecord(sheet, k + 2, m_records.at(k));
        saved = sheet.save();
    }
    return reportSaved(saved);
}

// Takes the records from the labels on screen rather than from m_records, so the sheet holds what
// the table shows and its order numbers start at 1 whatever the page.
bool LeftLogListWidget::exportPage(QString path)
{
    if (m_table->rowCount() == 0)
        return false;
    if (path.isEmpty())
        path = defaultName("exportlog_");
    XlsxSheetWriter sheet(path, XlsxSheetWriter::RowsInOrder);
    startSheet(sheet);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const LogItemLabel *label = labelAt(row);
        writeRecord(sheet, row + 2, label ? label->record() : nullptr);
    }
    return reportSaved(sheet.save());
}

bool LeftLogListWidget::eventFilter(QObject *watched, QEvent *event)
{
    int page = 0;
    // The helper fills in the page number only for the page box. Returning true then consumes the
    // event; everything else goes to the base class.
    if (watched == m_pageEdit
        && eventtable::pageEditEntered(event, m_pageEdit, m_pageCount, page)) {
        jumpTo(page);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LeftLogListWidget::paintEvent(QPaintEvent *)
{
    eventtable::paintTableFrame(this, m_bar);
}

void LeftLogListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    // At a width of 1000 the columns get 100, 200, 200 and 400, and the stretched last section
    // takes up the rest. Widths dragged by the user are lost at the next resize.
    m_table->setColumnWidth(NoColumn, w / 10);
    m_table->setColumnWidth(TimeColumn, w / 5);
    m_table->setColumnWidth(TypeColumn, w / 5);
    m_table->setColumnWidth(DetailColumn, w * 2 / 5);
}

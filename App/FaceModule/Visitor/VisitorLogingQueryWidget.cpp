/*
 * Queries visit records by name, type and time span, shows them in pages and exports one page or
 * all of them to an .xlsx file. A search copies the complete result into m_results; paging then
 * fills the table with slices of that list and does not ask the database again. m_currentPage and
 * m_totalPages describe the slice on show and have to change along with the table. Exports draw on
 * the same table and list, so they follow the last search and not conditions edited since.
 */
#include "VisitorLogingQueryWidget.h"

#include "VisitorRecordRules.h"

#include "Database/SqlVisitorDatabase.h"
#include "Export/XlsxSheetWriter.h"
#include "Widgets/LayoutPushButton.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/PushButton.h"
#include "Widgets/SaveFileAsker.h"
#include "lumora/Clock.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace visitorrecords;

namespace {

const char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
// One entry for each of the five columns, here for the exported sheet and in kTableShares for the
// table on screen, where the shares add up to 1. A new column needs an entry in both.
const double kSheetWidths[] = {10, 20, 20, 40, 50};
const double kTableShares[] = {0.1, 0.1, 0.1, 0.2, 0.5};

QLabel *fieldLabel(const QString &text)
{
    return new QLabel(text);
}

QDateTimeEdit *timeEdit(const QDateTime &time)
{
    auto *edit = new QDateTimeEdit(time);
    // Set before sizeHint() is read below, because the hint depends on the display format.
    edit->setDisplayFormat(QLatin1String(kTimeFormat));
    // 145 px, wider where the font needs it to show the seconds.
    edit->setFixedSize(std::max(145, edit->sizeHint().width()), 26);
    return edit;
}

LayoutPushButton *pageButton(const QString &icon, const QString &tip)
{
    auto *button = new LayoutPushButton;
    button->setPixmaps(QStringLiteral(":/common/pageto"), icon);
    button->setIconVisible(true);
    button->setToolTip(tip);
    return button;
}

QPushButton *exportButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setFixedSize(74, 26);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{border:1px solid #c7d5e0;background:white;color:#323535;}"
        "QPushButton:hover{border-color:#33b332;color:#33b332;}"));
    return button;
}

} // namespace

// The time span opens as the last day up to now. The widgets start without a parent and get this
// one through the layouts, once those hang on the layout installed here.
VisitorLogingQueryWidget::VisitorLogingQueryWidget(QWidget *parent)
    : QWidget(parent)
    , m_nameEdit(new QLineEdit)
    , m_typeCombo(new QComboBox)
    , m_startEdit(timeEdit(lumora::clock().localNow().addDays(-1)))
    , m_stopEdit(timeEdit(lumora::clock().localNow()))
    , m_searchButton(new PushButton)
    , m_table(new QTableWidget(0, ColumnCount))
    , m_pageEdit(new QLineEdit(QStringLiteral("1")))
    , m_gotoButton(new PushButton)
    , m_totalLabel(new QLabel(QStringLiteral("0")))
    , m_firstButton(pageButton(QStringLiteral(":/common/first-page"), tr("First page")))
    , m_prevButton(pageButton(QStringLiteral(":/common/prev-page"), tr("Prev page")))
    , m_nextButton(pageButton(QStringLiteral(":/common/next-page"), tr("Next page")))
    , m_lastButton(pageButton(QStringLiteral(":/common/last-page"), tr("Last page")))
    , m_exportPageButton(exportButton(tr("Export")))
    , m_exportAllButton(exportButton(tr("Export all")))
{
    auto *title = new QLabel(tr("Record query:"));
    title->setMinimumHeight(22);
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(10, 0, 10, 0);
    title->setStyleSheet(
        QStringLiteral("QLabel{background:#c0e7ff;border-left:2px solid #0682ec;}"));

    m_nameEdit->setFixedSize(120, 26);
    m_typeCombo->setFixedSize(120, 26);
    // The number is stored as the item's data and the search reads it from there, so the shown
    // texts may be translated freely.
    for (int type = 1; type <= 4; ++type)
        m_typeCombo->addItem(typeText(type), type);
    m_typeCombo->setCurrentIndex(0);
    m_searchButton->setPicName(QStringLiteral(":/common/search"));
    m_searchButton->setToolTip(tr("Query"));

    auto *conditions = new QHBoxLayout;
    conditions->setContentsMargins(0, 0, 0, 0);
    conditions->addWidget(fieldLabel(tr("Name:")));
    conditions->addWidget(m_nameEdit);
    conditions->addWidget(fieldLabel(tr("Type:")));
    conditions->addWidget(m_typeCombo);
    conditions->addWidget(fieldLabel(tr("Start time:")));
    conditions->addWidget(m_startEdit);
    conditions->addWidget(fieldLabel(tr("Stop time:")));
    conditions->addWidget(m_stopEdit);
    conditions->addWidget(m_searchButton);
    conditions->addStretch();

    m_table->setHorizontalHeaderLabels({tr("No"), tr("Name"), tr("Type"), tr("Time"),
                                        tr("Detail")});
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_pageEdit->setFixedSize(32, 26);
    // Limits typing to whole numbers. The highest page is not known here and an empty text can
    // still stand in the field, so onclickedGotoPage() checks again.
    m_pageEdit->setValidator(new QIntValidator(1, INT_MAX, m_pageEdit));
    m_gotoButton->setPicName(QStringLiteral(":/common/gotopage"));
    m_gotoButton->setToolTip(tr("goto"));

    auto *pages = new QHBoxLayout;
    pages->setSpacing(15);
    pages->setContentsMargins(20, 0, 20, 0);
    pages->addStretch();
    pages->addWidget(fieldLabel(tr("Current page:")));
    pages->addWidget(m_pageEdit);
    pages->addWidget(m_gotoButton);
    pages->addWidget(fieldLabel(tr("Total pages:")));
    pages->addWidget(m_totalLabel);
    pages->addWidget(m_firstButton);
    pages->addWidget(m_prevButton);
    pages->addWidget(m_nextButton);
    pages->addWidget(m_lastButton);
    pages->addStretch();
    pages->addWidget(m_exportPageButton);
    pages->addWidget(m_exportAllButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 10, 18, 10);
    layout->setSpacing(20);
    layout->addWidget(title);
    layout->addLayout(conditions);
    layout->addWidget(m_table);
    layout->addLayout(pages);

    connect(m_searchButton, &PushButton::clicked, this,
            &VisitorLogingQueryWidget::onclickedSearchLoginInfo);
    connect(m_gotoButton, &PushButton::clicked, this,
            &VisitorLogingQueryWidget::onclickedGotoPage);
    connect(m_prevButton, &LayoutPushButton::clicked, this,
            &VisitorLogingQueryWidget::onclickedPrevPage);
    connect(m_nextButton, &LayoutPushButton::clicked, this,
            &VisitorLogingQueryWidget::onclickedNextPage);
    connect(m_firstButton, &LayoutPushButton::clicked, this,
            &VisitorLogingQueryWidget::onclickedFirstPage);
    connect(m_lastButton, &LayoutPushButton::clicked, this,
            &VisitorLogingQueryWidget::onclickedLastPage);
    connect(m_exportPageButton, &QPushButton::clicked, this,
            &VisitorLogingQueryWidget::onclickedExportPage);
    connect(m_exportAllButton, &QPushButton::clicked, this,
            &VisitorLogingQueryWidget::onclickedExportAll);
}

VisitorLogingQueryWidget::~VisitorLogingQueryWidget()
{
    clearResults();
}

void VisitorLogingQueryWidget::setStopTimeNow()
{
    // Moves only the end of the span; the start keeps its value.
    m_stopEdit->setDateTime(lumora::clock().localNow());
}

void VisitorLogingQueryWidget::clearResults()
{
    // Only the list is emptied. The table and the page numbers still show the old result until the
    // caller resets them.
    QMutexLocker lock(&m_resultsMutex);
    m_results.clear();
}

// Replaces the whole result and returns to page 1. The query runs inside this slot, so the window
// waits until it is done.
void VisitorLogingQueryWidget::onclickedSearchLoginInfo()
{
    m_table->setRowCount(0);
    clearResults();
    const VisitorDBInfo condition =
        searchCondition(m_nameEdit->text(), m_typeCombo->currentData().toInt(),
                        m_startEdit->dateTime(), m_stopEdit->dateTime());
    VisitorDBInfo *rows = nullptr;
    int count = 0;
    SqlVisitorDatabase::instance()->getVisitors(condition, &rows, &count);
    // Without a row buffer a count means nothing; 0 makes both loops below do no work.
    if (!rows)
        count = 0;
    {
        // The lock covers the filling of the list and ends with this block, before the table is
        // touched.
        QMutexLocker lock(&m_resultsMutex);
        m_results.reserve(size_t(count));
        // Each record is copied into memory the list owns, because the query's buffer is given
        // back below.
        for (int i = 0; i < count; ++i)
            m_results.push_back(std::make_unique<VisitorDBInfo>(rows[i]));
    }
    // The first page is read from the query's buffer and not through showPage(), so this has to
    // come before freeQueryBuffer().
    for (int i = 0; i < count && i < kRowsPerPage; ++i)
        addRow(i, rows[i]);
    SqlVisitorDatabase::freeQueryBuffer(rows, count);
    // The current page is 1 even when nothing was found; the paging slots look at m_totalPages to
    // tell that case.
    m_currentPage = 1;
    m_totalPages = pageCount(count);
    m_pageEdit->setText(QStringLiteral("1"));
    m_totalLabel->setText(QString::number(m_totalPages));
}

void VisitorLogingQueryWidget::addRow(int row, const VisitorDBInfo &visit)
{
    m_table->insertRow(row);
    // The row counts from 0, the number shown from 1.
    const QStringList texts = rowTexts(visit, row + 1);
    for (int column = 0; column < ColumnCount; ++column) {
        auto *item = new QTableWidgetItem(texts.at(column));
        const Qt::Alignment horizontal = column == DetailColumn ? Qt::AlignLeft : Qt::AlignHCenter;
        item->setTextAlignment(int(horizontal | Qt::AlignVCenter));
        m_table->setItem(row, column, item);
    }
    // Numbers count the rows of the page.
    for (int r = 0; r < m_table->rowCount(); ++r)
        m_table->item(r, NumberColumn)->setText(QString::number(r + 1));
}

// Does not check the page: each caller first makes sure that it lies between 1 and m_totalPages.
void VisitorLogingQueryWidget::showPage(int page)
{
    m_table->setRowCount(0);
    const int first = pageStart(page);
    // Depends on the same total that the list holds, so that first + r stays inside m_results,
    // also on a last page that is not full.
    const int rows = rowsOnPage(page, resultCount());
    for (int r = 0; r < rows; ++r)
        addRow(r, *m_results[size_t(first + r)]);
    m_currentPage = page;
}

void VisitorLogingQueryWidget::resetPageEdit()
{
    // Puts back the page on show and drops a number that was typed but not gone to.
    m_pageEdit->setText(QString::number(m_currentPage));
}

void VisitorLogingQueryWidget::onclickedFirstPage()
{
    // With no pages the table is left alone and only the page field is restored.
    if (m_totalPages <= 0) {
        resetPageEdit();
        return;
    }
    showPage(1);
    resetPageEdit();
}

void VisitorLogingQueryWidget::onclickedLastPage()
{
    if (m_totalPages <= 0) {
        resetPageEdit();
        return;
    }
    showPage(m_totalPages);
    resetPageEdit();
}

void VisitorLogingQueryWidget::onclickedNextPage()
{
    // On the last page the target is that page again: on page 3 of 3, min(4, 3) = 3. Without pages
    // it is min(2, 0) = 0, and the test below skips the showing.
    const int target = std::min(m_currentPage + 1, m_totalPages);
    if (target > 0 && target <= m_totalPages)
        showPage(target);
    resetPageEdit();
}

void VisitorLogingQueryWidget::onclickedPrevPage()
{
    // On page 1 this gives max(0, 1) = 1, so the same page is filled again. Without pages, 1 <= 0
    // fails and the table stays as it is.
    const int target = std::max(m_currentPage - 1, 1);
    if (target <= m_totalPages)
        showPage(target);
    resetPageEdit();
}

void VisitorLogingQueryWidget::onclickedGotoPage()
{
    bool isNumber = false;
    // The flag is false for an empty text and for a number too large for an int, so both end in
    // the same message as a page out of range.
    const int page = m_pageEdit->text().toInt(&isNumber);
    if (!isNumber || page < 1 || page > m_totalPages) {
        NMessageBox::showMessage(tr("Invalid page num!"), NMessageBox::Ok);
        resetPageEdit();
        return;
    }
    showPage(page);
}

QString VisitorLogingQueryWidget::askExportPath()
{
    const QString answer =
        SaveFileAsker::ask(this, tr("Save File"), SaveFileAsker::timeStampedName(),
                           tr("Save Excel Files (*.xlsx)"));
    // Returned before the suffix is added, because the callers take an empty path as the sign to
    // stop.
    if (answer.isEmpty())
        return QString();
    return SaveFileAsker::withSuffix(answer, QStringLiteral(".xlsx"));
}

void VisitorLogingQueryWidget::exportRows(const QString &path, int count,
                                          const std::function<SheetRow(int)> &row)
{
    // The sheet is written under a second name beside the target and takes the real name once it
    // is saved, so a failed save leaves an existing file at the path untouched. A leftover from an
    // earlier run is removed first.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    bool written = false;
    {
        // The inner block destroys the writer before the renaming, as a file still held open
        // cannot be renamed on some platforms.
        XlsxSheetWriter sheet(partial, XlsxSheetWriter::RowsInOrder);
        // Sheet columns count from 1, the array of widths from 0.
        for (int column = 1; column <= 5; ++column)
            sheet.setColumnWidth(column, kSheetWidths[column - 1]);
        // Every text is written as a string: a name starting with "=" stays a name.
        for (int i = 0; i < count; ++i) {
            // Asked once for each row, with i from 0. No heading is written, so the first record
            // lands in sheet row 1.
            const SheetRow cells = row(i);
            // Passed as a double, so this cell is a number, unlike the four texts after it.
            sheet.write(i + 1, 1, double(cells.number));
            sheet.write(i + 1, 2, cells.name);
            sheet.write(i + 1, 3, cells.type);
            sheet.write(i + 1, 4, cells.time);
            sheet.write(i + 1, 5, cells.reason);
        }
        written = sheet.save();
    }
    if (written) {
        // QFile::rename() does not overwrite, so a file already at the path has to go first.
        QFile::remove(path);
        written = QFile::rename(partial, path);
    }
    // After a successful rename nothing is left under this name; otherwise this clears away the
    // unfinished file.
    QFile::remove(partial);
    NMessageBox::showMessage(written ? tr("Succeed to export!") : tr("Fail to export!"),
                             NMessageBox::Ok);
}

void VisitorLogingQueryWidget::onclickedExportAll()
{
    const QString path = askExportPath();
    if (path.isEmpty())
        return;
    // Numbers here run through the whole result, while the page export takes them from the table,
    // where they start at 1 on each page. The function is called only while exportRows() runs.
    exportRows(path, resultCount(), [this](int i) {
        const VisitorDBInfo &visit = *m_results[size_t(i)];
        return SheetRow{i + 1, QString::fromUtf8(visit.name), exportTypeText(visit.passReason),
                        QString::fromUtf8(visit.visitTime), QString::fromUtf8(visit.visitReason)};
    });
}

void VisitorLogingQueryWidget::onclickedExportPage()
{
    const QString path = askExportPath();
    if (path.isEmpty())
        return;
    // Leads from a table row back to its record: row r of the table is entry first + r of the
    // list.
    const int first = pageStart(m_currentPage);
    exportRows(path, m_table->rowCount(), [this, first](int r) {
        const size_t index = size_t(first + r);
        // The type comes from the record, because the sheet words it through exportTypeText() and
        // not as the table does. An index beyond the list gives type 0. The other cells are taken
        // as shown.
        const int type = index < m_results.size() ? m_results[index]->passReason : 0;
        return SheetRow{m_table->item(r, NumberColumn)->text().toInt(),
                        m_table->item(r, NameColumn)->text(), exportTypeText(type),
                        m_table->item(r, TimeColumn)->text(),
                        m_table->item(r, DetailColumn)->text()};
    });
}

void VisitorLogingQueryWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

void VisitorLogingQueryWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The shares apply to the width of this widget, not of the table: 1000 gives columns of 100,
    // 100, 100, 200 and 500. Fractions are rounded up.
    for (int column = 0; column < ColumnCount; ++column)
        m_table->setColumnWidth(column, int(std::ceil(width() * kTableShares[column])));
}

/*
 * Fills a paged table from the event database in up to three parts: marked events, then
 * favourites, then the rest. TopFixedMarkedAlarm (mode 0) and onClickedSearchLog (mode 1) count
 * the parts and take a snapshot of the newest id; loadPart then reads each part's share of the
 * current page into its list and its rows. The parts must be loaded in that order, because each
 * starts below the rows of those before it. Later changes find their row by the event id held in
 * its badge, and m_mutex guards the three record lists.
 */
#include "LeftEventListWidget.h"

#include "DealwithTabWidget.h"
#include "EventGradeWidget.h"
#include "EventSheet.h"
#include "EventTableLook.h"
#include "EventTablePaging.h"

#include "CCommon.h"
#include "Database/SqlEventDatabase.h"
#include "Database/StoreCommon.h"
#include "MainWindowPointer.h"
#include "Managers/EventPlanManage.h"
#include "Widgets/KitResources.h"
#include "Widgets/LayoutPushButton.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/ToggleButton.h"

#include "lumora/Clock.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using eventtable::kPageSize;
using eventtable::pageButton;

namespace {

// Gives 19 characters, the length to which addCondition cuts its times. The end time of a search
// is parsed and rewritten in this format.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kFavourite = QStringLiteral(":/common/pentagram");
const QString kNotFavourite = QStringLiteral(":/common/pentagram-gray");
constexpr int kMarkedIndicator = 1;

QTableWidgetItem *centredItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Reuses the item already in the cell, so the same call serves a new row, which has none yet, and
// the update of a row on show.
void setCentredText(QTableWidget *table, int row, int column, const QString &text)
{
    QTableWidgetItem *item = table->item(row, column);
    if (item)
        item->setText(text);
    else
        table->setItem(row, column, centredItem(text));
}

// Takes nothing from the search condition. The count in TopFixedMarkedAlarm and the rows read
// through partFilter share this filter, so both speak of the same set of events.
EventDBInfo markedFilter()
{
    EventDBInfo filter;
    filter.marked = 1;
    filter.favorite = -1;
    filter.dealResult = -1;
    return filter;
}

// The search condition as the store's filter: time range, channel pairs, type and result.
void addCondition(EventDBInfo &filter, const SearchEventInfo &condition)
{
    // Cuts off whatever follows the seconds: "2024-05-01 08:00:00.250" becomes "2024-05-01
    // 08:00:00".
    store::setFieldText(filter.tmBegin, condition.beginTime.left(19));
    store::setFieldText(filter.tmEnd, condition.endTime.left(19));
    // Two parallel arrays, where entry i of both forms one pair: (3,1) and (3,2) become devices
    // 3,3 and channels 1,2 with a size of 2. No chosen channel gives a size of 0.
    std::vector<int> devices;
    std::vector<int> channels;
    for (const QPair<int, int> &pair : condition.channels) {
        devices.push_back(pair.first);
        channels.push_back(pair.second);
    }
    filter.setPairs(devices.data(), channels.data(), int(devices.size()));
    // The search record carries the alarm type first and the dispose result second.
    filter.alarmType = condition.alarmType;
    filter.dealResult = condition.dealResult;
}

} // namespace

LeftEventListWidget::LeftEventListWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_barLayout(new QHBoxLayout)
    , m_table(new QTableWidget(this))
    , m_bar(new QWidget(this))
{
    m_previous = pageButton(m_bar, QStringLiteral(":/common/prev-page"), tr("PrevPage"));
    m_next = pageButton(m_bar, QStringLiteral(":/common/next-page"), tr("NextPage"));
    m_first = pageButton(m_bar, QStringLiteral(":/common/first-page"), tr("First"));
    m_last = pageButton(m_bar, QStringLiteral(":/common/last-page"), tr("Last"));
    m_pageEdit = new QLineEdit(QStringLiteral("1"), m_bar);
    m_pageEdit->setFixedWidth(50);
    m_pageEdit->setAlignment(Qt::AlignCenter);
    // Key presses in the edit reach eventFilter, which jumps to the entered page.
    m_pageEdit->installEventFilter(this);
    m_pageLabel = new QLabel(m_bar);
    m_exportPage = new QPushButton(tr("Export Page"), m_bar);
    m_exportPage->setFixedWidth(86);
    m_exportPage->setStyleSheet(eventtable::exportButtonStyle());
    m_exportAll = new QPushButton(tr("Export All"), m_bar);
    m_exportAll->setFixedWidth(74);
    m_exportAll->setStyleSheet(eventtable::exportButtonStyle());
    // One dialog serves all rows; openDisposeDialog hands it the event each time before showing
    // it.
    m_dialog = new DealwithTabWidget(this);
    m_dialog->hide();

    m_layout->setSpacing(0);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->addWidget(m_table);
    m_layout->addWidget(m_bar);
    m_barLayout->setContentsMargins(6, 4, 6, 4);
    m_barLayout->setSpacing(4);
    m_barLayout->addWidget(m_first);
    m_barLayout->addWidget(m_previous);
    m_barLayout->addWidget(m_pageEdit);
    m_barLayout->addWidget(m_next);
    m_barLayout->addWidget(m_last);
    m_barLayout->addWidget(m_pageLabel);
    m_barLayout->addStretch();
    m_barLayout->addWidget(m_exportPage);
    m_barLayout->addWidget(m_exportAll);
    // The bar layout was created without a parent; from here on the bar owns it.
    m_bar->setLayout(m_barLayout);
    m_bar->setObjectName(QStringLiteral("eventTableBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground, true);
    m_bar->setStyleSheet(QStringLiteral("QWidget{ background:#f2f5fc; }"));
    // The bar's sheet would reach the children; the edit and the buttons keep their own.
    m_pageEdit->setStyleSheet(QStringLiteral(
        "QLineEdit{ background:#ffffff; border:1px solid #c8c9cd; min-height:22px; }"));

    m_table->setColumnCount(ColumnCount);
    m_table->setHorizontalHeaderLabels({tr("No"), tr("Time"), tr("Type"), tr("Category"),
                                        tr("Channel"), tr("Dispose Status"), tr("Opinion"),
                                        tr("Favorite")});
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->verticalHeader()->setVisible(false);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView *header = m_table->horizontalHeader();
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 1; column < ColumnCount; ++column)
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setMinimumHeight(33);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setAlternatingRowColors(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setStyleSheet(eventtable::tableStyle());
    // Mouse events of a table go to its viewport, so a filter on the table itself would miss the
    // double clicks.
    m_table->viewport()->installEventFilter(this);

    connect(m_previous, &QPushButton::clicked, this, &LeftEventListWidget::onClickedChangePage);
    connect(m_next, &QPushButton::clicked, this, &LeftEventListWidget::onClickedChangePage);
    connect(m_first, &QPushButton::clicked, this, &LeftEventListWidget::onClickedJumpToPage);
    connect(m_last, &QPushButton::clicked, this, &LeftEventListWidget::onClickedJumpToPage);
    connect(m_exportPage, &QPushButton::clicked, this,
            &LeftEventListWidget::onClickedExportThisPage);
    connect(m_exportAll, &QPushButton::clicked, this,
            &LeftEventListWidget::onClickedExportThisPage);
    connect(CCommon::instance(), &CCommon::signalEventChanged, this,
            &LeftEventListWidget::onSlotEventChanged);
    setPageTexts();
}

// The lists own their records, which were allocated one by one with new; the widgets and layouts
// are freed by their Qt parents.
LeftEventListWidget::~LeftEventListWidget()
{
    clearList(m_markedEvents);
    clearList(m_favouriteEvents);
    clearList(m_normalEvents);
}

// ---- Rows

EventGradeWidget *LeftEventListWidget::badgeAt(int row) const
{
    return qobject_cast<EventGradeWidget *>(m_table->cellWidget(row, NoColumn));
}

ToggleButton *LeftEventListWidget::starAt(int row) const
{
    return qobject_cast<ToggleButton *>(m_table->cellWidget(row, FavoriteColumn));
}

// Searches the rows on show from the top. Rows move when others are inserted or removed, so
// callers look the row up by id each time instead of remembering it.
int LeftEventListWidget::rowOfEvent(int id) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const EventGradeWidget *badge = badgeAt(row);
        if (badge && badge->eventInfo()->id == id)
            return row;
    }
    return -1;
}

void LeftEventListWidget::setStar(ToggleButton *star, bool favourite)
{
    if (!star)
        return;
    star->setIcon(lumora::pictureIcon(favourite ? kFavourite : kNotFavourite));
    star->setChecked(favourite);
}

// Writes just the cells that may change while the row is on show; time, type and channel are set
// once in insertEventRow. A favorite of 0 or -1 shows the grey star.
void LeftEventListWidget::setRowTexts(int row, const EventDBInfo &event)
{
    setCentredText(m_table, row, CategoryColumn, eventtable::categoryText(event.alarmLevel));
    setCentredText(m_table, row, DisposeColumn, eventtable::disposeStatusText(event.dealResult));
    setCentredText(m_table, row, OpinionColumn, store::fieldText(event.dealView));
    setStar(starAt(row), event.favorite >= 1);
}

// Builds the row's widgets and cells from the event but adds nothing to the record lists; that is
// up to the caller.
void LeftEventListWidget::insertEventRow(int row, const EventDBInfo *event, int markedIndicator)
{
    if (!event || row < 0)
        return;
    // A row past the end is appended: asking for row 9 in a table of 4 rows inserts at 4, and the
    // badge shows 5.
    row = std::min(row, m_table->rowCount());
    m_table->insertRow(row);
    auto *badge = new EventGradeWidget;
    badge->setEvent(event);
    badge->setMarked(markedIndicator > 0);
    badge->setLevel(event->alarmLevel);
    badge->setNumber(row + 1);
    m_table->setCellWidget(row, NoColumn, badge);

    EventPlanManage *plans = EventPlanManage::instance();
    m_table->setItem(row, TimeColumn, centredItem(store::fieldText(event->alarmTime)));
    m_table->setItem(row, TypeColumn, centredItem(plans->alarmTypeName(event->alarmType)));
    m_table->setItem(row, ChannelColumn,
                     centredItem(plans->alarmSourceName(event->devId, event->chanId,
                                                        event->alarmType)));
    auto *star = new ToggleButton;
    // The star carries the event id and not the row, since its row changes when rows above it are
    // removed.
    star->setData(event->id);
    star->setCursor(Qt::PointingHandCursor);
    // Without a border of its own the style would paint a native (black) bevel.
    star->setStyleSheet(QStringLiteral("QPushButton{ background:transparent; border:none; }"));
    connect(star, &ToggleButton::onSignalFavorate, this,
            &LeftEventListWidget::onClickedFavorateItem);
    m_table->setCellWidget(row, FavoriteColumn, star);
    // Must come after the star is placed in its cell, because setRowTexts finds it through starAt
    // and would otherwise leave it without an icon.
    setRowTexts(row, *event);
}

// The numbers are plain positions on the page, starting at 1, so they have to be rewritten after a
// row is taken out from the middle.
void LeftEventListWidget::renumberRows()
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (EventGradeWidget *badge = badgeAt(row))
            badge->setNumber(row + 1);
    }
}

void LeftEventListWidget::clearRows()
{
    // The view hands the cell widgets to deleteLater: a star or a badge may be the sender
    // of the change that cleared the table.
    while (m_table->rowCount() > 0)
        m_table->removeRow(0);
}

// Deletes the records as well as emptying the list. It does not lock: resetTable and loadPart call
// it with m_mutex held, and taking the mutex again here would deadlock.
void LeftEventListWidget::clearList(QList<EventDBInfo *> &list)
{
    qDeleteAll(list);
    list.clear();
}

int LeftEventListWidget::markedListSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_markedEvents.size();
}

int LeftEventListWidget::favouriteListSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_favouriteEvents.size();
}

int LeftEventListWidget::normalListSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_normalEvents.size();
}

// Goes back to the state before any load, mode 0 included. The counts per part and the id snapshot
// stay as they are, so TopFixedMarkedAlarm sets them itself afterwards.
void LeftEventListWidget::resetTable()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clearList(m_markedEvents);
        clearList(m_favouriteEvents);
        clearList(m_normalEvents);
    }
    clearRows();
    m_total = 0;
    m_pageCount = 0;
    m_currentPage = 0;
    m_pageEdit->setText(QStringLiteral("1"));
    m_pageLabel->setText(eventtable::pageLabel(0, 0, 0));
    m_searchMode = 0;
}

// ---- Pages

QList<EventDBInfo *> &LeftEventListWidget::listOf(Part part)
{
    switch (part) {
    case Part::Marked:
        return m_markedEvents;
    case Part::Favourite:
        return m_favouriteEvents;
    case Part::Normal:
        break;
    }
    return m_normalEvents;
}

// The three filters never overlap: favourites and normal events both require marked 0 and differ
// in favorite. An event that is both marked and a favourite thus counts once, as marked, and the
// counts can simply be added up. Only the last two parts follow the search condition.
EventDBInfo LeftEventListWidget::partFilter(Part part) const
{
    if (part == Part::Marked)
        return markedFilter();
    EventDBInfo filter;
    addCondition(filter, m_searchCondition);
    filter.favorite = part == Part::Favourite ? 1 : 0;
    filter.marked = 0;
    return filter;
}

// Reads one part's share of m_currentPage. It needs the three counts, the page and the id snapshot
// to be set and the old rows to be cleared.
void LeftEventListWidget::loadPart(Part part)
{
    const eventtable::PagePlan plan =
        eventtable::planPage(m_markedCount, m_favouriteCount, m_normalCount, m_currentPage);
    const eventtable::PartRange range = part == Part::Marked      ? plan.marked
                                        : part == Part::Favourite ? plan.favourite
                                                                  : plan.normal;
    EventDBInfo filter = partFilter(part);
    // Events newer than the snapshot stay out, so the offsets worked out from the earlier counts
    // still fit while new alarms arrive.
    filter.maxId = m_maxIdSnapshot;
    QList<EventDBInfo *> &list = listOf(part);
    int base = 0;
    {
        // The part's first row lies below the parts already loaded: with 2 marked events and 3
        // favourites on the page, normal events start at row 5. The list is emptied even if this
        // part has no rows here, or records of the previous page would push the next part down.
        std::lock_guard<std::mutex> lock(m_mutex);
        clearList(list);
        if (part != Part::Marked)
            base = m_markedEvents.size();
        if (part == Part::Normal)
            base += m_favouriteEvents.size();
    }
    if (!range.isLoaded())
        return;
    EventDBInfo *rows = nullptr;
    int count = 0;
    int found = 0;
    SqlEventDatabase::instance()->getEventsByPage(filter, &rows, &count, &found,
                                                  int(range.offset), int(range.count));
    // A page comes oldest first; the table shows it newest first.
    for (int j = 0; j < count; ++j) {
        // The list gets its own copy, because the buffer is freed below. With 3 rows, j = 0 takes
        // rows[2] and j = 2 takes rows[0].
        auto *copy = new EventDBInfo(rows[count - 1 - j]);
        // From here on the record in the list and the row hold a chanId one above the stored one:
        // 0 becomes 1.
        copy->chanId += 1;
        {
            // Locked for the append alone, so the mutex is not held during the query or while
            // widgets are built.
            std::lock_guard<std::mutex> lock(m_mutex);
            list.append(copy);
        }
        insertEventRow(base + j, copy, part == Part::Marked ? kMarkedIndicator : 0);
    }
    SqlEventDatabase::freeEvents(rows, count);
}

// Turns to a page using the counts and the snapshot already taken, without counting again. In mode
// 0 the marked part is the only one.
void LeftEventListWidget::showPage(int page)
{
    m_currentPage = page;
    clearRows();
    loadMarkedPart();
    if (m_searchMode == 1) {
        loadFavouritePart();
        loadNormalPart();
    }
    setPageTexts();
}

void LeftEventListWidget::setPageTexts()
{
    // Shows 1 while no page is loaded and m_currentPage is still 0.
    m_pageEdit->setText(QString::number(std::max(m_currentPage, 1)));
    m_pageLabel->setText(eventtable::pageLabel(m_currentPage, m_pageCount, m_total));
}

// Starts the view of marked events afresh at page 1, with a new count and a new snapshot. This is
// also how a search is left.
void LeftEventListWidget::TopFixedMarkedAlarm()
{
    m_searchMode = 0;
    // Has to run before the count is stored, since it sets the total, the page count and the
    // current page to 0.
    resetTable();
    int count = 0;
    int newestId = 0;
    SqlEventDatabase::instance()->getEventCount(markedFilter(), &count, &newestId);
    m_currentPage = 1;
    m_total = m_markedCount = count;
    m_pageCount = eventtable::pageCountOf(m_total);
    m_maxIdSnapshot = newestId;
    // Counts left over from a search would still enter the page plan, so the two unused parts are
    // set to zero.
    m_favouriteCount = m_normalCount = 0;
    loadMarkedPart();
    setPageTexts();
}

// Starts a search at page 1: first all parts are counted, then the page is loaded, because the
// share of each part depends on the counts of all three.
void LeftEventListWidget::onClickedSearchLog(SearchEventInfo &condition)
{
    m_searchMode = 1;
    m_searchCondition = condition;
    const QDateTime now = lumora::clock().localNow();
    const QDateTime end = QDateTime::fromString(m_searchCondition.endTime, kTimeFormat);
    // An end in the future is pulled back to now. The shortened time is kept in m_searchCondition,
    // so running the search again from the first page covers the same period and not a longer one.
    if (end.isValid() && end > now)
        m_searchCondition.endTime = now.toString(kTimeFormat);

    clearRows();
    m_total = 0;
    m_pageCount = 0;
    m_currentPage = 0;
    m_maxIdSnapshot = 0;
    // A part without matches is skipped in the loop below, so its count has to start at 0.
    m_markedCount = m_favouriteCount = m_normalCount = 0;

    struct Count
    {
        Part part;
        const char *line;
        qint64 *target;
    };
    const Count counts[] = {{Part::Marked, "Marked alarm number : ", &m_markedCount},
                            {Part::Favourite, "Favored alarm number : ", &m_favouriteCount},
                            {Part::Normal, "Normal alarm number : ", &m_normalCount}};
    for (const Count &part : counts) {
        int count = 0;
        int newestId = 0;
        SqlEventDatabase::instance()->getEventCount(partFilter(part.part), &count, &newestId);
        qDebug().noquote() << part.line << count;
        if (count > 0) {
            *part.target = count;
            m_total += count;
            // One snapshot serves all three parts, so it must be the highest id: with newest ids
            // of 90, 120 and 300 it becomes 300. A lower one would hide events that were counted.
            m_maxIdSnapshot = std::max(m_maxIdSnapshot, newestId);
        }
    }
    m_currentPage = 1;
    m_pageCount = eventtable::pageCountOf(m_total);
    setPageTexts();
    // The order matters, as each part places its rows below the lists filled before it.
    loadMarkedPart();
    loadFavouritePart();
    loadNormalPart();
}

// Tells the buttons apart by sender(), so a direct call, which has no sender, does nothing.
// Stepping back from page 2 to page 1 keeps the old snapshot, unlike a jump to the first page.
void LeftEventListWidget::onClickedChangePage()
{
    const QObject *button = sender();
    int page = m_currentPage;
    if (button == m_next && m_currentPage < m_pageCount)
        ++page;
    else if (button == m_previous && m_currentPage > 1)
        --page;
    else
        return;
    showPage(page);
}

// A sender other than the two buttons means the number typed in the edit; text that is not a
// number becomes 0, which jumpTo ignores.
void LeftEventListWidget::onClickedJumpToPage()
{
    const QObject *button = sender();
    int target = 0;
    if (button == m_first)
        target = 1;
    else if (button == m_last)
        target = m_pageCount;
    else
        target = m_pageEdit->text().trimmed().toInt();
    jumpTo(target);
}

// A jump to page 1 runs the search or the marked view again and so picks up new counts and a new
// snapshot; other pages are read against the present ones. The last button with no pages gives 0
// and is ignored.
void LeftEventListWidget::jumpTo(int target)
{
    if (target < 1)
        return;
    m_currentPage = target;
    clearRows();
    if (target == 1) {
        if (m_searchMode == 1) {
            // Passed as a copy because the slot takes a reference and then overwrites
            // m_searchCondition, which would otherwise be its own argument.
            SearchEventInfo condition = m_searchCondition;
            onClickedSearchLog(condition);
        } else {
            TopFixedMarkedAlarm();
        }
        return;
    }
    showPage(target);
}

// ---- Events

EventDBInfo *LeftEventListWidget::findInLists(int id)
{
    // Does not lock, so the caller must hold m_mutex. The record returned still belongs to its
    // list.
    for (QList<EventDBInfo *> *list : {&m_markedEvents, &m_favouriteEvents, &m_normalEvents}) {
        for (EventDBInfo *record : qAsConst(*list)) {
            if (record->id == id)
                return record;
        }
    }
    return nullptr;
}

// An event not yet in the lists gets a record and a row at the end of the table; one that is known
// is just looked up. Either way the row is then refreshed from the event passed in and selected.
void LeftEventListWidget::gotoHandleEvent(const EventDBInfo &event, bool showPop)
{
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        known = findInLists(event.id) != nullptr;
    }
    if (!known) {
        auto *copy = new EventDBInfo(event);
        bool kept = true;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The mark is tested before the favourite, as in partFilter, so an event that is both
            // goes to the marked list.
            if (event.marked == 1)
                m_markedEvents.prepend(copy);
            else if (event.favorite == 1)
                m_favouriteEvents.prepend(copy);
            else if (event.marked == 0 && event.favorite == 0)
                m_normalEvents.prepend(copy);
            else
                kept = false;
        }
        insertEventRow(m_table->rowCount(), copy, 0);
        if (!kept)
            delete copy;
    }
    const int row = rowOfEvent(event.id);
    if (row < 0)
        return;
    EventGradeWidget *badge = badgeAt(row);
    badge->setEvent(&event);
    badge->setLevel(event.alarmLevel);
    setStar(starAt(row), event.favorite >= 1);
    m_table->selectRow(row);
    if (showPop)
        openDisposeDialog(row);
}

// Does nothing for a negative row or one without a badge, so callers may pass the result of a
// search unchecked.
void LeftEventListWidget::openDisposeDialog(int row)
{
    const EventGradeWidget *badge = row >= 0 ? badgeAt(row) : nullptr;
    if (!badge)
        return;
    m_dialog->setEvent(badge->eventInfo());
    if (const QWidget *main = mainWindow()) {
        // Centres the dialog on the main window: at x 100 and 1200 wide, a dialog of 400 goes to
        // 100 + 800 / 2 = 500. Without a main window it stays where it was.
        m_dialog->move(main->x() + (main->width() - m_dialog->width()) / 2,
                       main->y() + (main->height() - m_dialog->height()) / 2);
    }
    m_dialog->show();
}

void LeftEventListWidget::onDoubleClickedTableItem(int row, int)
{
    openDisposeDialog(row);
}

// Shows the new star first and then stores it; if the store refuses, the badge and the star return
// to the copy taken before the change.
void LeftEventListWidget::onClickedFavorateItem(int id, bool checked)
{
    const int row = rowOfEvent(id);
    if (row < 0)
        return;
    m_table->selectRow(row);
    EventGradeWidget *badge = badgeAt(row);
    const EventDBInfo before = *badge->eventInfo();
    setStar(starAt(row), checked);
    EventDBInfo favourite = before;
    favourite.favorite = checked ? 1 : 0;
    badge->setEvent(&favourite);
    // A star the store did not take goes back, so the row never shows what is not stored.
    if (!SqlEventDatabase::instance()->modifyEvent(favourite, false)) {
        // The row is looked up again instead of reused, so that a table changed during the store
        // call is not altered at the wrong row. If the event is gone there is nothing to restore.
        const int stillAt = rowOfEvent(id);
        if (stillAt >= 0) {
            badgeAt(stillAt)->setEvent(&before);
            setStar(starAt(stillAt), before.favorite >= 1);
        }
    }
}

// Carries a change made elsewhere into the records and the row on show; an event that is not in
// the table ends at the row check.
void LeftEventListWidget::onSlotEventChanged(EventDBInfo info)
{
    // Outside a search a marked event may be new to the table, so the view is counted and loaded
    // again from page 1. During a search its row is updated in place.
    if (info.marked >= 1 && m_searchMode == 0) {
        TopFixedMarkedAlarm();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (QList<EventDBInfo *> *list :
             {&m_markedEvents, &m_favouriteEvents, &m_normalEvents}) {
            // Overwrites the record where it lies, so its place in the list and its address stay
            // the same.
            const auto it = std::find_if(list->begin(), list->end(),
                                         [&](const EventDBInfo *e) { return e->id == info.id; });
            if (it != list->end())
                **it = info;
        }
    }
    const int row = rowOfEvent(info.id);
    if (row < 0)
        return;
    // This result takes the row out of the table, and the rows below it move up and need new
    // numbers.
    if (info.dealResult == 1002) {
        m_table->removeRow(row);
        renumberRows();
        return;
    }
    EventGradeWidget *badge = badgeAt(row);
    badge->setEvent(&info);
    badge->setMarked(info.marked > 0);
    badge->setLevel(info.alarmLevel);
    setRowTexts(row, info);
}

// ---- Widget

bool LeftEventListWidget::eventFilter(QObject *watched, QEvent *event)
{
    int page = 0;
    // pageEditEntered decides whether the event completes an entry and puts the number into page.
    // A completed entry is consumed here; anything else goes on to the edit.
    if (watched == m_pageEdit
        && eventtable::pageEditEntered(event, m_pageEdit, m_pageCount, page)) {
        jumpTo(page);
        return true;
    } else if (watched == m_table->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // The first press of a double click has already made the clicked row current, so no
            // position needs to be worked out.
            const int row = m_table->currentRow();
            if (row >= 0 && badgeAt(row)) {
                openDisposeDialog(row);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LeftEventListWidget::paintEvent(QPaintEvent *)
{
    eventtable::paintTableFrame(this, m_bar);
}

void LeftEventListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Four columns of a sixth and four of a twelfth fill the width: at 1200 they are 4 x 200 + 4 x
    // 100. What the integer division drops, such as 4 pixels at 1000, goes to the stretched last
    // column.
    const int w = width();
    for (int column : {NoColumn, TimeColumn, TypeColumn, ChannelColumn})
        m_table->setColumnWidth(column, w / 6);
    for (int column : {CategoryColumn, DisposeColumn, OpinionColumn, FavoriteColumn})
        m_table->setColumnWidth(column, w / 12);
}

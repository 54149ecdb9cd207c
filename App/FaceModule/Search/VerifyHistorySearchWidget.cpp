/*
 * Searches a face server's compare history and shows it page by page. A search freezes the form
 * into m_condition and posts a query; the reply arrives as a notice through CCommon, is copied
 * into the page cache under m_askedPage, and is put into the table by a short timer. Paging back
 * reads the cache, while paging forward queries the server for a page not yet cached. The visible
 * wait dialog doubles as the busy flag that blocks a new search or page change. m_cacheLock guards
 * the two page maps.
 */
#include "VerifyHistorySearchWidget.h"

#include "FaceSearchRules.h"
#include "FaceSearchWaitDialog.h"
#include "TranslateWidget.h"
#include "VerifySearchDetailWidget.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/StoreCommon.h"
#include "Managers/CDevManager.h"
#include "Managers/FaceCompareDataManager.h"
#include "Records/ChannelInfo.h"
#include "Records/DeviceInfo.h"
#include "Widgets/MyPushButton.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kColumnCount = 7;
// Leaves room for the picture cell, whose label is 76 pixels high.
constexpr int kRowHeight = 82;
constexpr int kPictureColumn = 1;
constexpr int kButtonColumn = 6;

// Holds a reference to the notice for the length of a scope, so that every return path gives it
// back. The notice must not be null.
struct NoticeRef
{
    explicit NoticeRef(DEVICENOTICE *notice) : notice(notice) { notice->AddRef(); }
    ~NoticeRef() { notice->Release(); }
    DEVICENOTICE *notice;
};

QTableWidgetItem *centredItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QDateTimeEdit *timeEdit(QWidget *parent, const QDateTime &value)
{
    auto *edit = new QDateTimeEdit(value, parent);
    edit->setDisplayFormat(QLatin1String(facesearch::kTimeFormat));
    edit->setFixedSize(160, 24);
    return edit;
}

} // namespace

VerifyHistorySearchWidget::VerifyHistorySearchWidget(QWidget *parent)
    : QWidget(parent)
    , m_startEdit(timeEdit(this, QDateTime::currentDateTime().addDays(-1)))
    , m_stopEdit(timeEdit(this, QDateTime::currentDateTime()))
    , m_keywordEdit(new QLineEdit(this))
    , m_serverCombo(new QComboBox(this))
    , m_searchButton(new MyPushButton(this))
    , m_table(new QTableWidget(this))
    , m_totalLabel(new QLabel(this))
    , m_currentLabel(new QLabel(this))
    , m_prevButton(new QPushButton(tr("prev page"), this))
    , m_nextButton(new QPushButton(tr("next page"), this))
    , m_waitDialog(new FaceSearchWaitDialog(this))
    , m_insertTimer(new TickTimer(this))
    , m_detail(new VerifySearchDetailWidget)
{
    // The detail widget has no parent and opens as a window of its own, so the destructor has to
    // delete it.
    m_detail->hide();
    m_keywordEdit->setFixedSize(160, 24);
    m_serverCombo->setFixedSize(160, 24);
    m_searchButton->setFixedSize(160, 70);
    m_searchButton->setText(tr("search"));
    m_searchButton->setIconName(QStringLiteral(":/common/search"));
    m_prevButton->setFixedSize(100, 30);
    m_nextButton->setFixedSize(100, 30);
    m_insertTimer->setSingleShot(true);
    m_insertTimer->setInterval(facesearch::kInsertDelayMs);
    setupTable();
    buildLayout();
    updatePageLabels();

    connect(m_searchButton, &MyPushButton::clicked, this,
            &VerifyHistorySearchWidget::onSlotSearchHistoryFunc);
    connect(m_prevButton, &QPushButton::clicked, this,
            &VerifyHistorySearchWidget::onSlotClickedPageup);
    connect(m_nextButton, &QPushButton::clicked, this,
            &VerifyHistorySearchWidget::onSlotClickedPagedown);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &VerifyHistorySearchWidget::onSlotReceiveMessage);
    connect(this, &VerifyHistorySearchWidget::signalToCloseWait, m_waitDialog, &QDialog::hide);
    // A change to the stored servers and a completed library both refill the server combo, which
    // also puts its selection back to "select".
    connect(CCommon::instance(), &CCommon::signalRefreshVerifyServer, this,
            &VerifyHistorySearchWidget::updateDeviceComobox);
    connect(FaceCompareDataManager::instance(), &FaceCompareDataManager::signalLibraryOk, this,
            &VerifyHistorySearchWidget::updateDeviceComobox);
    connect(m_insertTimer, &TickTimer::timeout, this,
            &VerifyHistorySearchWidget::onSlotInsertTableRowsFunc);
    updateDeviceComobox();
}

VerifyHistorySearchWidget::~VerifyHistorySearchWidget()
{
    clearCache();
    delete m_detail;
}

void VerifyHistorySearchWidget::setupTable()
{
    m_table->setColumnCount(kColumnCount);
    m_table->setHorizontalHeaderLabels({tr("Index"), tr("Picture"), tr("Device"), tr("Channel"),
                                        tr("Time"), tr("Result"), QString()});
    m_table->setShowGrid(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The column widths take at most 99% of the table's width, so the columns fit without
    // scrolling sideways.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont headerFont = m_table->horizontalHeader()->font();
    headerFont.setBold(true);
    m_table->horizontalHeader()->setFont(headerFont);
    m_table->horizontalHeader()->setFixedHeight(37);
    m_table->setStyleSheet(QStringLiteral(
        "QTableWidget::item:selected{background:#dcdcdc;color:#434343;}"
        "QHeaderView::section{background:#ecf5fb;color:#5e809b;border:none;height:37px;}"));
}

void VerifyHistorySearchWidget::buildLayout()
{
    setStyleSheet(QStringLiteral("QWidget{font-size:12px;color:#434343;}"));
    auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto *grid = new QGridLayout;
    grid->addWidget(label(tr("start time:")), 0, 0);
    grid->addWidget(m_startEdit, 0, 1);
    grid->addWidget(label(tr("stop time:")), 0, 2);
    grid->addWidget(m_stopEdit, 0, 3);
    grid->addWidget(label(tr("keyword:")), 0, 4);
    grid->addWidget(m_keywordEdit, 0, 5);
    grid->addWidget(label(tr("device:")), 1, 0);
    grid->addWidget(m_serverCombo, 1, 1);

    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addLayout(grid);
    top->addSpacing(50);
    top->addWidget(m_searchButton);
    top->addStretch();

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addWidget(m_totalLabel);
    bottom->addWidget(m_currentLabel);
    bottom->addStretch();
    bottom->addWidget(m_prevButton);
    bottom->addWidget(m_nextButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);
}

// Gives 0 for a page that is not cached. It takes m_cacheLock itself, so it must not be called
// where that lock is already held.
int VerifyHistorySearchWidget::cachedCount(int page)
{
    QMutexLocker lock(&m_cacheLock);
    return m_pageCounts.value(page, 0);
}

void VerifyHistorySearchWidget::updateDeviceComobox()
{
    facesearch::fillServerCombo(m_serverCombo);
}

bool VerifyHistorySearchWidget::timesInOrder(const QString &begin, const QString &end)
{
    const QString format = QLatin1String(facesearch::kTimeFormat);
    // Equal times pass. Both strings are compared to the second, the finest unit in the format.
    if (QDateTime::fromString(end, format) < QDateTime::fromString(begin, format)) {
        NMessageBox::showMessage(tr("stop time should not less than start time!"),
                                 NMessageBox::Ok);
        return false;
    }
    return true;
}

void VerifyHistorySearchWidget::onSlotSearchHistoryFunc()
{
    if (m_waitDialog->isVisible())
        return;
    // Zero marks the page total as unknown, which lets the first reply of the new search set it.
    m_totalPages = 0;
    Condition condition;
    condition.begin = m_startEdit->dateTime().toString(QLatin1String(facesearch::kTimeFormat));
    condition.end = m_stopEdit->dateTime().toString(QLatin1String(facesearch::kTimeFormat));
    condition.keyword = m_keywordEdit->text();
    // Index 0 is the "select" entry and -1 means no entry; neither holds a VerifyServerInfo.
    if (m_serverCombo->currentIndex() <= 0) {
        NMessageBox::showMessage(tr("select a server,please!"), NMessageBox::Ok);
        return;
    }
    if (!timesInOrder(condition.begin, condition.end))
        return;
    condition.server = m_serverCombo->currentData().value<VerifyServerInfo>();
    // The rows and the cache belong to the former condition. Both go before the query, because the
    // reply handler adds to the cache and the insert step adds to the table without clearing
    // either.
    clearTable();
    clearCache();
    m_rowsShown = 0;
    m_currentPage = 1;
    // Paging works from this copy, so editing the form or refilling the combo does not mix two
    // searches in one set of pages.
    m_condition = condition;
    postQuery();
    updatePageLabels();
}

// Posts the query for m_currentPage under m_condition, and returns false when nothing was sent. A
// server without address or port fails silently, an offline one with a message. The login is
// looked up for every page, so a handle that changed between two pages is picked up.
bool VerifyHistorySearchWidget::postQuery()
{
    int handle = 0;
    switch (facesearch::checkServer(m_condition.server, &handle)) {
    case facesearch::ServerCheck::Unaddressed:
        return false;
    case facesearch::ServerCheck::Offline:
        NMessageBox::showMessage(tr(facesearch::kOfflineText), NMessageBox::Ok);
        return false;
    case facesearch::ServerCheck::Ready:
        break;
    }
    const int posted = CCommon::instance()->QueryIntelCompare(
        facesearch::kHistoryAlarmType, m_condition.keyword, m_condition.begin, m_condition.end,
        m_currentPage, facesearch::kPageSize, handle, 0);
    if (posted < 0)
        return false;
    // The reply is filed under this number, since the handler takes no page number from the
    // notice.
    m_askedPage = m_currentPage;
    m_waitDialog->resize(200, 200);
    centerOnCursorScreen(m_waitDialog);
    m_waitDialog->showWaiting();
    return true;
}

// Moves back one page using the cache alone; no query is posted. The bool of the clicked signal is
// not used.
void VerifyHistorySearchWidget::onSlotClickedPageup(bool)
{
    if (m_currentPage <= 1 || m_waitDialog->isVisible())
        return;
    m_rowsShown = 0;
    --m_currentPage;
    {
        QMutexLocker lock(&m_cacheLock);
        if (m_pageCounts.contains(m_currentPage)) {
            clearTable();
            // Runs with m_cacheLock held, which works because insertCachedPage does not lock.
            insertCachedPage(m_pageRecords.value(m_currentPage));
        }
    }
    updatePageLabels();
}

void VerifyHistorySearchWidget::onSlotClickedPagedown(bool)
{
    // A page is asked only once the one before has come.
    if (m_currentPage >= m_totalPages || m_waitDialog->isVisible())
        return;
    // Stays 0 unless the cache supplies the page, and that decides below whether the server is
    // asked. Empty pages are not cached, so a cached page gives a count above 0.
    m_rowsShown = 0;
    ++m_currentPage;
    clearTable();
    {
        QMutexLocker lock(&m_cacheLock);
        if (m_pageCounts.contains(m_currentPage)) {
            insertCachedPage(m_pageRecords.value(m_currentPage));
            m_rowsShown = m_pageCounts.value(m_currentPage);
        }
    }
    // On page 2 of 5, for example, the step to page 3 posts a query the first time; after paging
    // back, the same step is served from the cache.
    if (m_rowsShown == 0 && timesInOrder(m_condition.begin, m_condition.end))
        postQuery();
    updatePageLabels();
}

void VerifyHistorySearchWidget::onSlotSelectRowFunc(int rowIndex)
{
    m_table->selectRow(rowIndex);
}

void VerifyHistorySearchWidget::onSlotItemChanged(int)
{}

void VerifyHistorySearchWidget::onSlotTimeoutWaitFunc()
{
    // Closes through the signal connected to the dialog's hide, which also stops the dialog's own
    // timer.
    if (m_waitDialog->isVisible())
        emit signalToCloseWait();
}

// Takes the answer to a history query out of the general notice signal. notice->count is the total
// over all pages, while data points to the slots of one page, and deviceId holds the login handle
// as text. The records are copied into the cache before the engine's array goes back at the end,
// so nothing kept here points into it.
void VerifyHistorySearchWidget::onSlotReceiveMessage(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // The reference has to last until the end of the handler, because notice->data is still passed
    // on in the last step.
    NoticeRef ref(notice);
    if (notice->type != LOT_Alarm_QueryIntelCompare)
        return;
    const int total = notice->count;
    qDebug() << "----VerifyHistorySearchWidget::onSlotReceiveMessage----" << total;
    const auto *records = static_cast<const QueryAlamrResult *>(notice->data);
    bool ok = false;
    const int handle = notice->deviceId.toInt(&ok);
    if (total <= 0) {
        // The wait dialog is closed before the message appears, so the two are not shown together.
        emit signalToCloseWait();
        NMessageBox::showMessage(tr("no result found!"), NMessageBox::Ok);
    } else if (records) {
        // The first record stands for the whole reply: if its kind differs, nothing is cached, yet
        // the dialog is closed and the array is returned all the same.
        if (records[0].alarm_kind == facesearch::kHistoryAlarmType) {
            // Set by the first reply of a search and kept for its later pages: a total of 41 gives
            // 5 pages.
            if (m_totalPages <= 0)
                m_totalPages = facesearch::pageCount(total);
            const QVector<QueryAlamrResult> kept =
                facesearch::filledRecords(records, facesearch::kPageSize);
            if (!kept.isEmpty()) {
                QMutexLocker lock(&m_cacheLock);
                // The handle is stored with the page, so details opened later go to the server
                // that delivered these records.
                m_pageRecords[m_askedPage] = CachedPage{kept, handle};
                m_pageCounts[m_askedPage] = kept.size();
            }
        }
        // The rows are built 100 ms later from the cache, not from the notice, whose array has
        // gone back by then.
        m_insertTimer->start();
        emit signalToCloseWait();
    } else {
        emit signalToCloseWait();
    }
    updatePageLabels();
    // The array is the engine's: it frees it on 808, so it goes back exactly once.
    if (records && ok)
        CCommon::instance()->FetchCompareHistory(handle, notice->data);
}

void VerifyHistorySearchWidget::onSlotInsertTableRowsFunc()
{
    {
        QMutexLocker lock(&m_cacheLock);
        // The page being shown is looked up, not the page asked for; without a cached entry the
        // table stays as it is.
        const int count = m_pageCounts.value(m_currentPage, 0);
        if (count > 0)
            insertCachedPage(m_pageRecords.value(m_currentPage));
    }
    emit signalToCloseWait();
}

// Adds rows to whatever the table holds, so callers clear it beforehand. The cache lock is the
// caller's business, as the page may be a copy of a cached one.
void VerifyHistorySearchWidget::insertCachedPage(const CachedPage &page)
{
    const int count = qMin(page.records.size(), facesearch::kPageSize);
    for (int i = 0; i < count; ++i) {
        // The reply handler tested just the first record's kind, so the others are checked here
        // one by one.
        if (page.records.at(i).alarm_kind != facesearch::kHistoryAlarmType)
            continue;
        insertRecordRow(page.records.at(i), page.serverHandle);
        m_rowsShown = i + 1;
    }
}

// Inserts at the top and pushes the existing rows down, so a page appears in reverse: records A,
// B, C end up as C in row 1, B in row 2 and A in row 3. The picture cell and the button cell each
// get their own copy of the record, so hits completed by the button change neither the picture
// cell nor the cache.
void VerifyHistorySearchWidget::insertRecordRow(const QueryAlamrResult &record, int serverHandle)
{
    m_table->insertRow(0);
    m_table->setItem(0, 0, centredItem(QString()));
    m_table->setCellWidget(0, kPictureColumn,
                           new TranslateWidget(TranslateWidget::PictureMode, record, serverHandle));
    const int deviceId = store::fieldText(record.device_id).toInt();
    DeviceInfo device;
    QString deviceName;
    QString channelName;
    // The id arrives as text, and one that is no number converts to 0. An unknown device or
    // channel leaves its name empty, but the row is still added.
    if (deviceId > 0 && CDevManager::instance()->getDevice(deviceId, &device)) {
        deviceName = device.name;
        ChannelInfo channel;
        // The lookup takes the record's channel number raised by one, so channel 0 of a record is
        // looked up as 1.
        if (CDevManager::instance()->getChannelName(deviceId, record.channel() + 1, 1, &channel))
            channelName = channel.name;
    }
    m_table->setItem(0, 2, centredItem(deviceName));
    m_table->setItem(0, 3, centredItem(channelName));
    m_table->setItem(0, 4, centredItem(store::fieldText(record.compare_time_text)));
    m_table->setItem(0, 5, centredItem(facesearch::hitNames(record)));
    auto *button = new TranslateWidget(TranslateWidget::ButtonMode, record, serverHandle);
    connect(button, &TranslateWidget::signalClickedRowDetail, this,
            &VerifyHistorySearchWidget::onSlotClickedToShowDetailInfo);
    m_table->setCellWidget(0, kButtonColumn, button);
    // Every insert shifts the older rows, so their visible numbers and the row stored in each
    // button are renewed. Otherwise a click on "detail" would report the position the row had when
    // it was added. Visible numbers start at 1, stored rows at 0.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (QTableWidgetItem *index = m_table->item(row, 0))
            index->setText(QString::number(row + 1));
        if (auto *cell = qobject_cast<TranslateWidget *>(m_table->cellWidget(row, kButtonColumn)))
            cell->setRow(row);
    }
}

void VerifyHistorySearchWidget::onSlotClickedToShowDetailInfo(const QueryAlamrResult *info,
                                                              int row)
{
    if (!info || row < 0)
        return;
    m_table->selectRow(row);
    m_table->viewport()->update();
    int handle = 0;
    // The signal carries the record and the row but no handle, so the handle is read from the
    // button cell in that row. It stays 0 if no such cell is found.
    if (auto *cell = qobject_cast<TranslateWidget *>(m_table->cellWidget(row, kButtonColumn)))
        handle = cell->serverHandle();
    m_detail->setData(*info, handle);
    m_detail->show();
}

void VerifyHistorySearchWidget::clearTable()
{
    m_table->clearContents();
    // Removing the rows also drops their cell widgets and with them the record copies that the
    // detail signal points to.
    m_table->setRowCount(0);
}

void VerifyHistorySearchWidget::clearCache()
{
    // Both maps are emptied under one lock, because readers test m_pageCounts and then fetch the
    // same page from m_pageRecords.
    QMutexLocker lock(&m_cacheLock);
    m_pageRecords.clear();
    m_pageCounts.clear();
}

void VerifyHistorySearchWidget::updatePageLabels()
{
    m_totalLabel->setText(tr("total %1").arg(m_totalPages));
    m_currentLabel->setText(tr("current %1").arg(m_currentPage));
    // Both labels stay hidden until a reply has set the number of pages; the total shown counts
    // pages, not records.
    m_totalLabel->setVisible(m_totalPages > 0);
    m_currentLabel->setVisible(m_totalPages > 0);
}

// The widths are shares of the table's width in pixels, so they are worked out again after each
// resize.
void VerifyHistorySearchWidget::applyColumnWidths()
{
    const QVector<int> widths = facesearch::columnWidths(m_table->width());
    for (int column = 0; column < widths.size(); ++column)
        m_table->setColumnWidth(column, widths.at(column));
}

void VerifyHistorySearchWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyColumnWidths();
}

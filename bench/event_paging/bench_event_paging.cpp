// The alarm table's paging and "Export All" over large event stores; prints figures, never
// run as a test.
//
// Paging: 1,000,000 events in "db_alarm.db" (1 in 500 marked, 1 in 100 favourites, 1 in 10
// Out Alarms). A search of the whole range: the three counts and page 1, page 10,000 and the
// last page, each as the table asks the store (counts and the parts' pages) beside the same
// SELECT statements run as raw SQL through SQLite on the same file; then the same pages in
// the table itself, rows and widgets included. Goal: the store within 1.2x raw SQL.
// Export All: 100,000 events of a search written to a workbook; time and the process's peak
// memory. Goal: under 30 s and 200 MB.
#include "EventTablePaging.h"
#include "LeftEventListWidget.h"

#include "Database/SqlEventDatabase.h"
#include "Widgets/LayoutPushButton.h"
#include "Widgets/NMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVariant>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPagingEvents = 1000000;
constexpr int kExportEvents = 100000;
constexpr int kRuns = 5;
const char *const kBegin = "2026-01-01 00:00:00";
const char *const kEnd = "2026-12-31 23:59:59";

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A file of `events` events with the store's tables, written in one statement.
bool fillStore(int events)
{
    SqlEventDatabase::release();
    QFile::remove(QStringLiteral("db_alarm.db"));
    SqlEventDatabase::instance();
    SqlEventDatabase::release();
    sqlite3 *db = nullptr;
    if (sqlite3_open("db_alarm.db", &db) != SQLITE_OK)
        return false;
    const QByteArray sql =
        "begin; insert into table_alarm (alarmtime,alarmtype,alarmsubtype,alarmlevel,dev,chan,"
        "dealstate,dealresult,marked,favorate,dealview) with recursive n(i) as (select 0 union "
        "all select i+1 from n where i<" + QByteArray::number(events - 1) + ") select "
        "strftime('%Y-%m-%d %H:%M:%S', 1767225600 + i * 20, 'unixepoch'), case when i%10=0 "
        "then 5 else 2 + i%3 end, 0, 1+i%4, 1+i%16, i%8, 0, case when i%7=0 then 1001 else 0 "
        "end, case when i%500=3 then 1 else 0 end, case when i%100=1 then 1 else 0 end, "
        "'checked' from n; commit;";
    char *error = nullptr;
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK;
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

// Raw SQL as the store words it; every column of every row read, as the store reads them.
class Raw
{
public:
    Raw() { sqlite3_open_v2("db_alarm.db", &m_db, SQLITE_OPEN_READONLY, nullptr); }
    ~Raw() { sqlite3_close(m_db); }
    // Binds the values in order (numbers and texts, as the store binds them), steps the
    // statement, reads each row's columns and collects the first column.
    int run(const QByteArray &sql, const QVariantList &values = {},
            QByteArray *firstColumn = nullptr)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            return -1;
        int bind = 1;
        for (const QVariant &value : values) {
            if (value.type() == QVariant::String) {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text(statement, bind++, text.constData(), text.size(),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(statement, bind++, value.toLongLong());
            }
        }
        int rows = 0;
        qint64 sink = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                if (sqlite3_column_type(statement, column) == SQLITE_TEXT)
                    sink += qstrlen(reinterpret_cast<const char *>(
                        sqlite3_column_text(statement, column)));
                else
                    sink += sqlite3_column_int64(statement, column);
            }
            if (firstColumn) {
                if (!firstColumn->isEmpty())
                    *firstColumn += ',';
                *firstColumn += QByteArray::number(sqlite3_column_int64(statement, 0));
            }
        }
        sqlite3_finalize(statement);
        m_sink += sink;
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
    qint64 m_sink = 0;
};

SearchEventInfo wholeYear()
{
    SearchEventInfo condition;
    condition.beginTime = QString::fromLatin1(kBegin);
    condition.endTime = QString::fromLatin1(kEnd);
    condition.alarmType = 0;
    condition.dealResult = -1;
    return condition;
}

// The filters of the three parts, as the table builds them, and the same as SQL conditions.
std::vector<EventDBInfo> partFilters()
{
    std::vector<EventDBInfo> filters(3);
    filters[0].marked = 1;
    filters[0].favorite = -1;
    filters[0].dealResult = -1;
    for (int part = 1; part < 3; ++part) {
        EventDBInfo &f = filters[size_t(part)];
        qstrncpy(f.tmBegin, kBegin, sizeof f.tmBegin);
        qstrncpy(f.tmEnd, kEnd, sizeof f.tmEnd);
        f.dealResult = -1;
        f.marked = 0;
        f.favorite = part == 1 ? 1 : 0;
    }
    return filters;
}

// The part's conditions with their values, in the store's order.
QByteArray partCondition(int part, QVariantList &values)
{
    if (part == 0) {
        values << 5 << 1;
        return "alarmtype<>? and marked=?";
    }
    values << 5 << QString::fromLatin1(kBegin) << QString::fromLatin1(kEnd) << 0
           << (part == 1 ? 1 : 0);
    return "alarmtype<>? and alarmtime>=? and alarmtime<=? and marked=? and favorate=?";
}

struct Counts
{
    qint64 parts[3] = {0, 0, 0};
    int newest = 0;
};

Counts storeCounts()
{
    Counts counts;
    const std::vector<EventDBInfo> filters = partFilters();
    for (int part = 0; part < 3; ++part) {
        int count = 0;
        int newest = 0;
        SqlEventDatabase::instance()->getEventCount(filters[size_t(part)], &count, &newest);
        counts.parts[part] = count;
        counts.newest = std::max(counts.newest, newest);
    }
    return counts;
}

int rawCounts(Raw &raw)
{
    int rows = 0;
    for (int part = 0; part < 3; ++part) {
        QVariantList values;
        const QByteArray where = partCondition(part, values);
        rows += raw.run("select count(*), max(id) from (select * from table_alarm where " + where
                            + ")",
                        values);
    }
    return rows;
}

eventtable::PartRange rangeOf(const Counts &counts, int page, int part)
{
    const eventtable::PagePlan plan =
        eventtable::planPage(counts.parts[0], counts.parts[1], counts.parts[2], page);
    return part == 0 ? plan.marked : part == 1 ? plan.favourite : plan.normal;
}

int storePage(const Counts &counts, int page)
{
    std::vector<EventDBInfo> filters = partFilters();
    int rows = 0;
    for (int part = 0; part < 3; ++part) {
        const eventtable::PartRange range = rangeOf(counts, page, part);
        if (!range.isLoaded())
            continue;
        EventDBInfo &filter = filters[size_t(part)];
        filter.maxId = counts.newest;
        EventDBInfo *array = nullptr;
        int count = 0;
        int found = 0;
        SqlEventDatabase::instance()->getEventsByPage(filter, &array, &count, &found,
                                                      int(range.offset), int(range.count));
        rows += count;
        SqlEventDatabase::freeEvents(array, count);
    }
    return rows;
}

int rawPage(Raw &raw, const Counts &counts, int page)
{
    int rows = 0;
    for (int part = 0; part < 3; ++part) {
        const eventtable::PartRange range = rangeOf(counts, page, part);
        if (!range.isLoaded())
            continue;
        QByteArray ids;
        QVariantList values{counts.newest};
        const QByteArray where = partCondition(part, values);
        values << range.count << range.offset;
        rows += raw.run("select * from table_alarm where id<=? and " + where
                            + " order by id desc limit ? offset ?",
                        values, &ids);
        // The store looks the page's media up with a second statement.
        raw.run("select alarmid,picture,video,hispicture from table_alarm_media where alarmid "
                "in (" + ids + ") order by id");
    }
    return rows;
}

// The median of kRuns timed runs after one that warms the caches.
template <typename Work>
double timed(Work work)
{
    std::vector<double> runs;
    for (int run = 0; run <= kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        if (run > 0)
            runs.push_back(ms(timer));
    }
    return median(runs);
}

void comparePaging()
{
    std::printf("event_paging: a search over %d events\n", kPagingEvents);
    if (!fillStore(kPagingEvents)) {
        std::printf("  could not fill the store\n");
        return;
    }
    SqlEventDatabase::instance();
    Counts counts = storeCounts();
    const int lastPage = eventtable::pageCountOf(counts.parts[0] + counts.parts[1]
                                                 + counts.parts[2]);
    std::printf("  marked %lld, favourites %lld, others %lld, %d pages\n",
                counts.parts[0], counts.parts[1], counts.parts[2], lastPage);
    Raw raw;
    struct Figure
    {
        const char *name;
        int page;
        bool withCounts;
    };
    const Figure figures[] = {{"counts and page 1", 1, true},
                              {"page 10000", 10000, false},
                              {"last page", lastPage, false}};
    double worst = 0;
    for (const Figure &figure : figures) {
        int storeRows = 0;
        int rawRows = 0;
        const double store = timed([&] {
            if (figure.withCounts)
                counts = storeCounts();
            storeRows = storePage(counts, figure.page);
        });
        const double sql = timed([&] {
            if (figure.withCounts)
                rawCounts(raw);
            rawRows = rawPage(raw, counts, figure.page);
        });
        const double ratio = sql > 0 ? store / sql : 0;
        worst = std::max(worst, ratio);
        std::printf("  %s: store %.2f ms (%d rows), raw SQL %.2f ms (%d rows), ratio %.2f\n",
                    figure.name, store, storeRows, sql, rawRows, ratio);
    }
    std::printf("ratio paging store/raw SQL (goal at most 1.2): worst %.2f\n", worst);

    // The same pages in the table, rows, badges and stars included.
    LeftEventListWidget table;
    SearchEventInfo condition = wholeYear();
    const double search = timed([&] { table.onClickedSearchLog(condition); });
    const double deep = timed([&] {
        table.pageEdit()->setText(QStringLiteral("10000"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(table.pageEdit(), &enter);
    });
    const double last = timed([&] { table.lastButton()->click(); });
    std::printf("  table: search %.2f ms, page 10000 %.2f ms, last page %.2f ms\n", search, deep,
                last);
    SqlEventDatabase::release();
}

void measureExport()
{
    std::printf("event_paging: \"Export All\" of a search over %d events\n", kExportEvents);
    if (!fillStore(kExportEvents)) {
        std::printf("  could not fill the store\n");
        return;
    }
    const long before = peakMegabytes();
    LeftEventListWidget table;
    SearchEventInfo condition = wholeYear();
    table.onClickedSearchLog(condition);
    QElapsedTimer timer;
    timer.start();
    const bool saved = table.exportAll(QStringLiteral("all.xlsx"));
    const double seconds = ms(timer) / 1000;
    std::printf("  %s in %.2f s, %lld bytes; peak memory %ld MB (%ld MB before the table)\n",
                saved ? "saved" : "NOT saved", seconds,
                qint64(QFile(QStringLiteral("all.xlsx")).size()), peakMegabytes(), before);
    std::printf("goal: under 30 s and 200 MB\n");
    SqlEventDatabase::release();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 1;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    NMessageBox::setTestHook([](const QString &, int, const QString &, int) {
        return int(NMessageBox::Ok);
    });
    // "export" or "paging" runs only that half; the export goes first, so its peak memory
    // is its own.
    const QString part = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (part != QLatin1String("paging"))
        measureExport();
    if (part != QLatin1String("export"))
        comparePaging();
    return 0;
}

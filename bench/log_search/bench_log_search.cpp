// The operation-log table and the history key filter of the "Event Processing" window over
// large stores; prints figures, never run as a test.
//
// Search: 1,000,000 rows in table_log of "db_log.db", one search that matches all of them
// (time and the process's peak memory), then page turns from memory. Goal: a page turn under
// 10 ms. Filter: the history key filter's match over 10,000 names of Chinese and Latin text,
// with the items hidden or shown as the panel does. Goal: under 50 ms.
#include "EventTablePaging.h"
#include "LeftLogListWidget.h"
#include "SearchConditions.h"

#include "Database/SqlLogDatabase.h"
#include "Widgets/LayoutPushButton.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVariant>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Fills a log database in a temporary folder, loads it through the log table widget, and times the
// search, the page turns and then a separate filter loop over a tree of names. The steps depend on
// their order: the working folder is set before the database singleton is created, and the rows
// are written before the search reads them. Each timing restarts one shared timer, and repeated
// ones are reduced to a median. Goals are only printed; a missed one does not change the exit
// code.
constexpr int kLogRows = 1000000;
constexpr int kHistoryItems = 10000;
constexpr int kRuns = 5;

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes its values by copy, so sorting leaves the caller's order alone. An even count gives the
// upper of the two middle values: of 20 page turns, the 11th smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

long peakMegabytes()
{
    // On Linux ru_maxrss is in kilobytes and is a high-water mark: it does not fall when memory is
    // freed.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

bool fillLog()
{
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(SqlLogDatabase::kConnectionName));
    // One transaction around all the inserts; otherwise SQLite would commit each row by itself,
    // which is far slower.
    db.transaction();
    QSqlQuery insert(db);
    // Values are bound by position, so the four addBindValue calls must keep the order type,
    // alarmtime, user, log.
    insert.prepare(QStringLiteral("insert into table_log (devid,chanid,type,alarmtime,user,log) "
                                  "values (0,0,?,?,?,?)"));
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    for (int i = 0; i < kLogRows; ++i) {
        insert.addBindValue(1001 + i % 6);
        // Rows lie 20 s apart, so the last is 19,999,980 s, about 231 days, after the start. That
        // is in August 2026, inside the range main searches, which lets every row match.
        insert.addBindValue(start.addSecs(i * 20).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        insert.addBindValue(QStringLiteral("admin"));
        insert.addBindValue(QStringLiteral("operation %1 of the bench").arg(i));
        if (!insert.exec())
            return false;
    }
    return db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plug-in;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    // Comes before fillLog, which looks the connection up by name and does not open one itself.
    SqlLogDatabase::instance();
    QElapsedTimer timer;
    timer.start();
    if (!fillLog()) {
        std::fprintf(stderr, "cannot write the log rows\n");
        return 1;
    }
    std::printf("fill: %d rows in %.0f ms\n", kLogRows, ms(timer));

    // Taken after the fill, so a rise in the later figure comes from building the table and
    // searching, not from writing rows.
    const long before = peakMegabytes();
    LeftLogListWidget table;
    SearchEventInfo condition;
    condition.kind = 1;
    condition.beginTime = QStringLiteral("2026-01-01 00:00:00");
    condition.endTime = QStringLiteral("2026-12-31 23:59:59");
    timer.restart();
    table.searchLog(condition);
    std::printf("search: %d rows loaded in %.0f ms, peak memory %ld MB (was %ld MB)\n",
                table.totalCount(), ms(timer), peakMegabytes(), before);

    std::vector<double> turns;
    for (int run = 0; run < kRuns * 4; ++run) {
        timer.restart();
        table.nextButton()->click();
        turns.push_back(ms(timer));
    }
    timer.restart();
    table.lastButton()->click();
    const double last = ms(timer);
    std::printf("page turn: median %.2f ms, last page %.2f ms (goal under 10 ms), page %d of %d\n",
                median(turns), last, table.currentPage(), table.pageCount());

    QTreeWidget history;
    const QStringList names{QString::fromUtf8("张国门"), QString::fromUtf8("东门入口"),
                            QStringLiteral("nvr-main-1"), QString::fromUtf8("仓库北侧 2"),
                            QStringLiteral("cam-yard")};
    // The tree owns the items created with it as parent. The five names repeat, 2,000 items each,
    // and the number at the end keeps the texts distinct.
    for (int i = 0; i < kHistoryItems; ++i)
        new QTreeWidgetItem(&history, QStringList(names.at(i % names.size())
                                                  + QString::number(i)));
    std::vector<double> filters;
    for (int run = 0; run < kRuns; ++run) {
        timer.restart();
        int shown = 0;
        for (int i = 0; i < history.topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = history.topLevelItem(i);
            const bool match = searchpanel::historyMatches(item->text(0), QStringLiteral("zg"));
            item->setHidden(!match);
            shown += match ? 1 : 0;
        }
        filters.push_back(ms(timer));
        if (run == 0)
            std::printf("filter: %d of %d items match \"zg\"\n", shown, kHistoryItems);
    }
    std::printf("filter: median %.1f ms over %d items (goal under 50 ms)\n", median(filters),
                kHistoryItems);
    // Released while the temporary folder still exists; its destructor removes the folder when
    // main returns.
    SqlLogDatabase::release();
    return 0;
}

// The visit records page over a seeded "db_vistor.db" of 100,000 visits in one month,
// offscreen: a search of the whole month (the result list and the first page filled), paging
// to the last page, and "Export all", each timed, with the process's peak resident memory;
// beside the same SELECT run as raw SQL through SQLite on the same file. Prints figures and
// the ratio to the raw SELECT last; never run as a test.
// Goal: the search within 1.5x the raw SELECT, paging under 20 ms, Export all under 10 s and
// 200 MB.
#include "VisitorLogingQueryWidget.h"

#include "Database/SqlVisitorDatabase.h"
#include "Database/StoreCommon.h"
#include "Records/VisitorRegisterInfo.h"
#include "Widgets/KitResources.h"
#include "Widgets/LayoutPushButton.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SaveFileAsker.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kVisits = 100000;
// An odd number of runs, so that median() returns a run that was really measured.
constexpr int kRuns = 3;
// The two ends are the first and last second of the month. Both searches take visits from start to
// end inclusive, so the seeded visits all fall inside.
const QDateTime kMonthStart(QDate(2026, 3, 1), QTime(0, 0));
const QDateTime kMonthEnd(QDate(2026, 3, 31), QTime(23, 59, 59));

double ms(const QElapsedTimer &timer)
{
    // Read in nanoseconds and divided, because elapsed() counts whole milliseconds and would round
    // a quick page turn down to 0.
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes its values by copy, so sorting leaves the caller's list in run order. Three runs give
// index 1, the middle one; an even count would give the upper of the two middle values, and an
// empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Peak resident memory of the process in MiB.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line holds a padded figure in kB. Cutting the 6 characters of the key and trimming
        // leaves the number as the first word, so 204800 kB becomes 200 MiB. A system without this
        // file or line reports 0.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void seed()
{
    // The store comes first, because the connection looked up next by its name must already have
    // been added.
    SqlVisitorDatabase *store = SqlVisitorDatabase::instance();
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(SqlVisitorDatabase::kConnectionName));
    // One transaction around all the inserts. SQLite would otherwise commit each insert by itself,
    // and seeding would take far longer.
    db.transaction();
    auto visit = std::make_unique<VisitorRegisterInfo>();
    // 64 bits matter here: span is about 2.68 million seconds, and span * i passes the range of an
    // int after some 800 visits.
    const qint64 span = kMonthStart.secsTo(kMonthEnd);
    for (int i = 0; i < kVisits; ++i) {
        *visit = VisitorRegisterInfo();
        // 5,000 different names, each used by 20 visits, while every visit reason is unique.
        store::setFieldText(visit->name, QStringLiteral("visitor %1").arg(i % 5000));
        // The same value that rawSelect() binds and the store's condition asks for, so each seeded
        // row is a hit.
        visit->passReason = 1;
        store::setFieldText(visit->visitReason, QStringLiteral("meeting number %1").arg(i));
        // Visits are spread evenly, about 27 seconds apart and in rising order. The text is of
        // fixed width with the largest unit first, so comparing it as a string also compares it by
        // time.
        store::setFieldText(visit->visitTime, kMonthStart.addSecs(span * i / kVisits)
                                                  .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        store->addVisitor(*visit);
    }
    db.commit();
}

// The page's statement, every column read as the store reads them.
double rawSelect()
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(SqlVisitorDatabase::kFileName, &db, SQLITE_OPEN_READONLY, nullptr);
    // Started after the file is open and read before it is closed, so the figure covers preparing,
    // stepping, copying and finalizing. Freeing the rows falls outside it too.
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db,
                       "select * from vistorInfoTable where passReason=? and visitTime>=? and "
                       "visitTime<=? order by visitTime desc",
                       -1, &statement, nullptr);
    const QByteArray start = kMonthStart.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    const QByteArray end = kMonthEnd.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    // Parameters are numbered from 1, while the columns read below are numbered from 0.
    sqlite3_bind_int(statement, 1, 1);
    // SQLITE_STATIC makes SQLite keep the pointer without copying the text, so start and end must
    // stay alive and unchanged until the statement is finalized.
    sqlite3_bind_text(statement, 2, start.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 3, end.constData(), -1, SQLITE_STATIC);
    std::vector<std::unique_ptr<VisitorDBInfo>> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        auto row = std::make_unique<VisitorDBInfo>();
        row->id = sqlite3_column_int(statement, 0);
        // The text belongs to SQLite and is valid only until the next step, so it is copied out.
        // qstrncpy cuts it to the field and always ends it with a zero byte.
        qstrncpy(row->name, reinterpret_cast<const char *>(sqlite3_column_text(statement, 2)),
                 sizeof row->name);
        row->passReason = sqlite3_column_int(statement, 8);
        qstrncpy(row->visitReason,
                 reinterpret_cast<const char *>(sqlite3_column_text(statement, 9)),
                 sizeof row->visitReason);
        qstrncpy(row->visitTime,
                 reinterpret_cast<const char *>(sqlite3_column_text(statement, 10)),
                 sizeof row->visitTime);
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    const double elapsed = ms(timer);
    sqlite3_close(db);
    // A different count means that the ratios printed later compare unequal work; it is reported
    // but does not stop the run.
    if (int(rows.size()) != kVisits)
        std::printf("raw SELECT found %zu rows\n", rows.size());
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, which picks its platform plugin in the
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumora::initLumoraResources();
    QTemporaryDir folder;
    // Comes before the first use of the store, so that a relative database name lands in the
    // temporary folder and goes away with it.
    QDir::setCurrent(folder.path());
    // Warnings and worse go to stderr, leaving the figures alone on stdout.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    QElapsedTimer timer;
    timer.start();
    seed();
    std::printf("seeded %d visits in %.0f ms\n", kVisits, ms(timer));

    std::vector<double> raw;
    for (int run = 0; run < kRuns; ++run)
        raw.push_back(rawSelect());

    // Answers Ok in the user's place, as nobody can close a modal box offscreen.
    NMessageBox::setTestHook([](const QString &, int, const QString &, int) {
        return int(NMessageBox::Ok);
    });
    const QString exportPath = QDir(folder.path()).filePath(QStringLiteral("all.xlsx"));
    SaveFileAsker::setTestHook([exportPath](const QString &, const QString &, const QString &) {
        return exportPath;
    });

    // The store's own call, to tell the store's share from the page's.
    std::vector<double> storeCalls;
    // Built in a lambda called on the spot, so the condition can be const although its arrays are
    // filled by copying. Each qPrintable buffer lives only to the end of its statement, long
    // enough for the copy.
    const VisitorDBInfo condition = [] {
        VisitorDBInfo c;
        c.passReason = 1;
        qstrncpy(c.tmbegin, qPrintable(kMonthStart.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                 sizeof c.tmbegin);
        qstrncpy(c.tmend, qPrintable(kMonthEnd.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                 sizeof c.tmend);
        return c;
    }();
    for (int run = 0; run < kRuns; ++run) {
        VisitorDBInfo *rows = nullptr;
        int count = 0;
        timer.restart();
        SqlVisitorDatabase::instance()->getVisitors(condition, &rows, &count);
        // Read before the buffer is freed, so the figure is the query alone.
        storeCalls.push_back(ms(timer));
        SqlVisitorDatabase::freeQueryBuffer(rows, count);
    }

    VisitorLogingQueryWidget page;
    page.resize(1200, 700);
    page.startTimeEdit()->setDateTime(kMonthStart);
    page.stopTimeEdit()->setDateTime(kMonthEnd);
    std::vector<double> searches;
    for (int run = 0; run < kRuns; ++run) {
        timer.restart();
        // The slot is called directly, so the figure is the work done before it returns; repaints
        // left to the event loop are not in it.
        page.onclickedSearchLoginInfo();
        searches.push_back(ms(timer));
    }
    timer.restart();
    // Works on the results of the last search, so the searches must come first. Going back to the
    // first page afterwards makes that call a real page change as well.
    page.onclickedLastPage();
    const double lastPage = ms(timer);
    timer.restart();
    page.onclickedFirstPage();
    const double firstPage = ms(timer);
    timer.restart();
    page.onclickedExportAll();
    const double exportAll = ms(timer);

    const double search = median(searches);
    const double select = median(raw);
    std::printf("results %d, pages %d\n", page.resultCount(), page.totalPages());
    std::printf("raw SELECT median %.1f ms\n", select);
    std::printf("the store's getVisitors alone median %.1f ms (%.2fx)\n", median(storeCalls),
                median(storeCalls) / select);
    std::printf("search median %.1f ms (%.2fx the raw SELECT; goal 1.5x)\n", search,
                search / select);
    std::printf("to the last page %.2f ms, back to the first %.2f ms (goal 20 ms)\n", lastPage,
                firstPage);
    std::printf("Export all %.0f ms, %.1f MiB file (goal 10 s)\n", exportAll,
                double(QFile(exportPath).size()) / (1024.0 * 1024.0));
    // The high-water mark covers the process since its start, seeding and raw SELECT included, not
    // just the export.
    std::printf("peak resident %.0f MiB (goal 200 MB)\n", peakMiB());
    // Done while the application object and the temporary folder still exist; both are destroyed
    // on return.
    SqlVisitorDatabase::release();
    return 0;
}

// The event store beside the sqlite3 shell doing the same work on a file of the same tables
// and indexes. Prints figures and the ratio of each to the shell last; never run as a test.
//
// Inserts: 100,000 events and their media rows, in batches of 100 and of 1,000 events; each
// batch is one transaction of events and one of media rows on both sides. The records (and
// the shell's script) are built before the timed part. Goal: at most 1.5x the shell.
// Page query: the first, middle and last page of 50 over 1,000,000 events with their media
// rows; the shell runs the same two statements (page, then the page's media rows). The mean
// of many runs on each side, the first (cold) one left out. Goal: at most 1.2x the shell.
#include "Database/SqlEventDatabase.h"
#include "Database/StoreCommon.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kEvents = 100000;
constexpr int kPageEvents = 1000000;
constexpr int kPageSize = 50;
constexpr int kRuns = 5;
constexpr double kInsertGoal = 1.5;
constexpr double kPageGoal = 1.2;

const QString kStoreFile = QStringLiteral("db_alarm.db");

QString eventTime(int i)
{
    return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void fill(EventDBInfo &event, int i)
{
    event.reset();
    store::setFieldText(event.alarmTime, eventTime(i));
    event.alarmType = i % 10 == 0 ? 5 : (i % 7 == 0 ? 100 : 2);
    event.alarmLevel = 1 + i % 4;
    event.devId = 1 + i % 16;
    event.chanId = 1 + i % 8;
    store::setFieldText(event.picture,
        QStringLiteral("alarmpic/%1/%2.jpg").arg(event.devId).arg(i));
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A new, empty file with the store's own tables and indexes, made by the store.
void freshStoreFile(const QString &file)
{
    SqlEventDatabase::release();
    QFile::remove(kStoreFile);
    SqlEventDatabase::instance();
    SqlEventDatabase::release();
    if (file != kStoreFile) {
        QFile::remove(file);
        QFile::rename(kStoreFile, file);
    }
}

// Milliseconds the shell takes to run a script from a file, start to exit; -1 on failure.
// The shell's own timer shows whole milliseconds only, too coarse for one statement.
double shellRun(const QString &shell, const QString &database, const QByteArray &script)
{
    QFile file(QStringLiteral("script.sql"));
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return -1;
    file.close();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(shell, {QStringLiteral("-batch"), database, QStringLiteral(".read script.sql")});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::printf("  sqlite3 shell failed\n");
        return -1;
    }
    return ms(timer);
}

// The same without the work: starting the shell and opening the file.
double shellStart(const QString &shell, const QString &database)
{
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run)
        runs.push_back(shellRun(shell, database, QByteArray("\n")));
    return median(runs);
}

QString quoted(const char *text)
{
    return QLatin1Char('\'') + QString::fromUtf8(text).replace(QLatin1Char('\''),
        QStringLiteral("''")) + QLatin1Char('\'');
}

// Milliseconds for the store to write every event in batches; -1 on failure.
double storeInserts(int batch)
{
    SqlEventDatabase::release();
    QFile::remove(kStoreFile);
    SqlEventDatabase *store = SqlEventDatabase::instance();
    std::vector<EventDBInfo> events(static_cast<size_t>(kEvents));
    for (int i = 0; i < kEvents; ++i)
        fill(events[size_t(i)], i);
    std::vector<QList<EventDBInfo *>> batches;
    for (int first = 0; first < kEvents; first += batch) {
        QList<EventDBInfo *> list;
        for (int i = first; i < std::min(kEvents, first + batch); ++i)
            list.append(&events[size_t(i)]);
        batches.push_back(list);
    }
    QElapsedTimer timer;
    timer.start();
    for (QList<EventDBInfo *> &list : batches) {
        if (!store->addEvents(list) || !store->addEventMedias(list))
            return -1;
    }
    const double elapsed = ms(timer);
    SqlEventDatabase::release();
    return elapsed;
}

// The same inserts by the shell: one transaction of events and one of media rows a batch.
double shellInserts(const QString &shell, int batch)
{
    const QString file = QStringLiteral("shell.db");
    freshStoreFile(file);
    QString script;
    QTextStream out(&script);
    EventDBInfo event;
    for (int first = 0; first < kEvents; first += batch) {
        const int last = std::min(kEvents, first + batch);
        out << "begin;\n";
        for (int i = first; i < last; ++i) {
            fill(event, i);
            out << "insert into table_alarm (alarmtime,alarmtype,alarmsubtype,alarmlevel,dev,"
                   "chan,dealstate,dealresult) values ("
                << quoted(event.alarmTime) << ',' << event.alarmType << ",0,"
                << event.alarmLevel << ',' << event.devId << ',' << event.chanId - 1
                << ",0,0);\n";
        }
        out << "commit;\nbegin;\n";
        for (int i = first; i < last; ++i) {
            fill(event, i);
            out << "insert into table_alarm_media (alarmid, devid, alarmtime, picture, video, "
                   "hispicture) values ("
                << i + 1 << ',' << event.devId << ',' << quoted(event.alarmTime) << ','
                << quoted(event.picture) << ",'','');\n";
        }
        out << "commit;\n";
    }
    out.flush();
    const QByteArray bytes = script.toUtf8();
    const double start = shellStart(shell, file);
    const double elapsed = shellRun(shell, file, bytes);
    return elapsed < 0 ? -1 : elapsed - start;
}

// 1,000,000 events with one media row each, written by the shell into the store's file.
bool fillPageFile(const QString &shell)
{
    freshStoreFile(kStoreFile);
    const QByteArray script =
        "begin;\n"
        "insert into table_alarm (alarmtime,alarmtype,alarmsubtype,alarmlevel,dev,chan,"
        "dealstate,dealresult) with recursive n(i) as (select 0 union all select i+1 from n "
        "where i<" + QByteArray::number(kPageEvents - 1) + ") select strftime('%Y-%m-%d "
        "%H:%M:%S', 1767225600 + i, 'unixepoch'), case when i%10=0 then 5 when i%7=0 then 100 "
        "else 2 end, 0, 1+i%4, 1+i%16, i%8, 0, 0 from n;\n"
        "insert into table_alarm_media (alarmid,devid,alarmtime,picture,video,hispicture) "
        "select id, dev, alarmtime, 'alarmpic/'||dev||'/'||id||'.jpg', '', '' from "
        "table_alarm order by id;\n"
        "commit;\n";
    return shellRun(shell, kStoreFile, script) >= 0;
}

struct Page
{
    const char *name;
    int offset;
    int runs;
    double storeMs = 0;
    double shellMs = 0;
};

// The page's two statements, as the store runs them, `runs` times.
QByteArray pageScript(const Page &page, int newest, const QStringList &ids, int runs)
{
    QString script;
    QTextStream out(&script);
    for (int run = 0; run < runs; ++run) {
        out << "select * from table_alarm where id<=" << newest << " and alarmtype<>5 "
            << "order by id desc limit " << kPageSize << " offset " << page.offset << ";\n"
            << "select alarmid,picture,video,hispicture from table_alarm_media where "
            << "alarmid in (" << ids.join(QLatin1Char(',')) << ") order by id;\n";
    }
    out.flush();
    return script.toUtf8();
}

void comparePages(const QString &shell)
{
    if (!fillPageFile(shell)) {
        std::printf("  could not fill the page file\n");
        return;
    }
    SqlEventDatabase *store = SqlEventDatabase::instance();
    EventDBInfo filter;
    filter.dealResult = -1;
    filter.marked = -1;
    filter.favorite = -1;
    int total = 0;
    int newest = 0;
    store->getEventCount(filter, &total, &newest);
    filter.maxId = newest;
    // Enough runs of each page that start-up and the first, cold run fall out of the mean.
    Page pages[] = {{"first", 0, 1000}, {"middle", total / 2, 20}, {"last", total - kPageSize, 20}};
    std::vector<QStringList> pageIds;
    for (Page &page : pages) {
        QStringList ids;
        QElapsedTimer timer;
        for (int run = 0; run <= page.runs; ++run) {
            // Run 0 warms the caches, as the shell's first run does; it is not counted.
            if (run == 1)
                timer.start();
            EventDBInfo *rows = nullptr;
            int count = 0;
            int returned = 0;
            store->getEventsByPage(filter, &rows, &count, &returned, page.offset, kPageSize);
            ids.clear();
            for (int i = 0; i < count; ++i)
                ids << QString::number(rows[i].id);
            SqlEventDatabase::freeEvents(rows, count);
        }
        page.storeMs = ms(timer) / page.runs;
        pageIds.push_back(ids);
        std::printf("  store, %s page (offset %d, %d rows): %.3f ms\n", page.name, page.offset,
            int(ids.size()), page.storeMs);
    }
    SqlEventDatabase::release();
    double worst = 0;
    for (size_t p = 0; p < 3; ++p) {
        Page &page = pages[p];
        // The difference of two scripts leaves out start-up and the first, cold run; each is
        // the median of a few processes, so one slow start does not count.
        const QByteArray onceScript = pageScript(page, newest, pageIds[p], 1);
        const QByteArray manyScript = pageScript(page, newest, pageIds[p], page.runs + 1);
        std::vector<double> once, many;
        for (int process = 0; process < 3; ++process) {
            once.push_back(shellRun(shell, kStoreFile, onceScript));
            many.push_back(shellRun(shell, kStoreFile, manyScript));
        }
        page.shellMs = (median(many) - median(once)) / page.runs;
        std::printf("  sqlite3 shell, %s page: %.3f ms\n", page.name, page.shellMs);
    }
    std::printf("ratio page query store/shell (goal at most %.1f):", kPageGoal);
    for (const Page &page : pages) {
        const double ratio = page.shellMs > 0 ? page.storeMs / page.shellMs : 0;
        worst = std::max(worst, ratio);
        std::printf(" %s %.2f", page.name, ratio);
    }
    std::printf(", worst %.2f\n", worst);
}

void compareInserts(const QString &shell)
{
    std::printf("event_store: inserts of %d events with their media rows\n", kEvents);
    std::vector<double> insertRatios;
    for (int batch : {100, 1000}) {
        const double storeMs = storeInserts(batch);
        const double shellMs = shellInserts(shell, batch);
        std::printf("  batches of %d: store %.1f ms, sqlite3 shell %.1f ms\n", batch, storeMs,
            shellMs);
        insertRatios.push_back(storeMs > 0 && shellMs > 0 ? storeMs / shellMs : 0);
    }
    std::printf("ratio inserts store/shell (goal at most %.1f): batches of 100 %.2f, of 1000 "
        "%.2f\n", kInsertGoal, insertRatios[0], insertRatios[1]);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 1;
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::printf("sqlite3 shell not found; install the Debian package sqlite3\n");
        return 1;
    }

    // "inserts" or "pages" runs only that half.
    const QString part = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (part != QLatin1String("pages"))
        compareInserts(shell);
    if (part != QLatin1String("inserts")) {
        std::printf("event_store: pages of %d over %d events\n", kPageSize, kPageEvents);
        comparePages(shell);
    }
    SqlEventDatabase::release();
    return 0;
}

// Event store throughput: 100,000 events written in batches of 100 and of 1,000, then the
// paged query and the counts over them, beside the sqlite3 shell doing the same inserts in
// one transaction and the same page SELECT. Prints figures; never run as a test.
#include "Database/SqlEventDatabase.h"
#include "Database/StoreCommon.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

constexpr int kEvents = 100000;
constexpr int kPageSize = 50;

QString eventTime(int i)
{
    return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void fill(EventDBInfo &event, int i)
{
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

// Writes every event through the store in batches of `batch`; milliseconds, or -1.
double insertInBatches(int batch)
{
    SqlEventDatabase::release();
    QFile::remove(QStringLiteral("db_alarm.db"));
    SqlEventDatabase *store = SqlEventDatabase::instance();
    std::vector<EventDBInfo> events(static_cast<size_t>(batch));
    QElapsedTimer timer;
    timer.start();
    for (int first = 0; first < kEvents; first += batch) {
        QList<EventDBInfo *> list;
        for (int i = 0; i < batch; ++i) {
            events[size_t(i)].reset();
            fill(events[size_t(i)], first + i);
            list.append(&events[size_t(i)]);
        }
        if (!store->addEvents(list) || !store->addEventMedias(list))
            return -1;
    }
    return ms(timer);
}

void printQueries()
{
    SqlEventDatabase *store = SqlEventDatabase::instance();
    EventDBInfo filter;
    filter.dealResult = -1;
    filter.marked = -1;
    filter.favorite = -1;
    int count = 0;
    int newest = 0;
    QElapsedTimer timer;
    timer.start();
    store->getEventCount(filter, &count, &newest);
    std::printf("  count, type 0 (%d rows, newest %d): %.1f ms\n", count, newest, ms(timer));

    filter.maxId = newest;
    for (int offset : {0, kEvents / 2}) {
        EventDBInfo *rows = nullptr;
        int pageCount = 0;
        int total = 0;
        timer.restart();
        store->getEventsByPage(filter, &rows, &pageCount, &total, offset, kPageSize);
        std::printf("  page of %d at offset %d: %.2f ms\n", pageCount, offset, ms(timer));
        SqlEventDatabase::freeEvents(rows, pageCount);
    }
    for (int type : {2, 5, 300}) {
        timer.restart();
        const int rows = store->getEventCountByType(type, QStringLiteral("2026-01-01 00:00:00"),
            QStringLiteral("2026-12-31 23:59:59"));
        std::printf("  count by type %d (%d rows): %.1f ms\n", type, rows, ms(timer));
    }
}

// Runs the sqlite3 shell on a script; the shell's own ".timer" figures go with the output.
bool runShell(const QString &shell, const QString &database, const QString &script,
    const char *what)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(shell, {database});
    process.write(script.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(300000))
        return false;
    const QString output = QString::fromUtf8(process.readAll());
    double shellSeconds = 0;
    static const QRegularExpression runTime(QStringLiteral("Run Time: real ([0-9.]+)"));
    auto matches = runTime.globalMatch(output);
    while (matches.hasNext())
        shellSeconds += matches.next().captured(1).toDouble();
    std::printf("  sqlite3 shell, %s: %.1f ms (process %.1f ms)\n", what, shellSeconds * 1000,
        ms(timer));
    return process.exitCode() == 0;
}

void compareWithShell(int newest)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::printf("  sqlite3 shell not found; install the Debian package sqlite3\n");
        return;
    }
    const QString database = QStringLiteral("shell.db");
    QFile::remove(database);
    QString script;
    QTextStream out(&script);
    out << "create table table_alarm (id integer primary key autoincrement,alarmtime varchar(20) "
           "not null,alarmtype integer not null,alarmsubtype integer not null,alarmlevel "
           "integer not null,dev integer not null default 0,chan integer not null default 0,"
           "dealstate integer not null default 0,dealresult integer not null default 0,deal_man "
           "varchar(32),link_info varchar(32),dealview varchar(512),favorate integer default 0,"
           "marked integer default 0);\n.timer on\nbegin;\n";
    for (int i = 0; i < kEvents; ++i) {
        EventDBInfo event;
        fill(event, i);
        out << "insert into table_alarm (alarmtime,alarmtype,alarmsubtype,alarmlevel,dev,chan,"
               "dealstate,dealresult) values ('"
            << event.alarmTime << "'," << event.alarmType << ",0," << event.alarmLevel << ","
            << event.devId << "," << event.chanId - 1 << ",0,0);\n";
    }
    out << "commit;\n";
    out.flush();
    // Only the insert statements are timed by the shell; sum its per-statement figures.
    runShell(shell, database, script, "inserts in one transaction");
    for (int offset : {0, kEvents / 2}) {
        const QString select = QStringLiteral(".timer on\n.output /dev/null\nselect * from "
            "table_alarm where id<=%1 and alarmtype<>5 order by id desc limit %2 offset %3;\n")
            .arg(newest).arg(kPageSize).arg(offset);
        const QByteArray what = QStringLiteral("page SELECT at offset %1").arg(offset).toUtf8();
        runShell(shell, database, select, what.constData());
    }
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

    std::printf("event_store: %d events\n", kEvents);
    for (int batch : {100, 1000}) {
        const double elapsed = insertInBatches(batch);
        std::printf("  store, batches of %d (events and media): %.1f ms, %.0f events/s\n", batch,
            elapsed, elapsed > 0 ? kEvents / (elapsed / 1000) : 0.0);
    }
    printQueries();
    compareWithShell(kEvents);
    SqlEventDatabase::release();
    return 0;
}

// One statistics refresh of the home page (the five counts and the chart) over 1,000,000 alarm
// rows, beside the sqlite3 shell running the same five counts on the same file.
#include "ContentWidget.h"
#include "Database/SqlEventDatabase.h"
#include "Widgets/KitResources.h"

#include <lumora/Clock.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Consecutive rows lie two seconds apart, so the last one falls 1,999,998 seconds after
// kFirstSecond, a little over 23 days. One full day holds 43,200 rows.
constexpr int kRows = 1000000;
constexpr int kRuns = 7;
// Only printed beside the ratio; a miss does not change the exit status.
constexpr double kGoal = 1.2;
// 2026-01-01 00:00:00 UTC; the rows spread over 31 days from there.
constexpr int64_t kFirstSecond = 1767225600;

// Takes a copy, so sorting leaves the caller's order alone. With kRuns = 7 it picks index 3, the
// fourth smallest; an even count would give the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds from the shell's start to its exit for a script; -1 on failure.
double runShell(const QString &shell, const QByteArray &script)
{
    QFile file(QStringLiteral("counts.sql"));
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return -1;
    // Closing flushes the script to disk before the shell reads it. Both file names are relative,
    // so they resolve in the temporary folder that main makes current.
    file.close();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(shell, {QStringLiteral("-batch"), QStringLiteral("db_alarm.db"),
                          QStringLiteral(".read counts.sql")});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Both bounds are inclusive and compare as text, which matches time order because the fill writes
// fixed-width year-to-second stamps.
QByteArray countScript(const QString &begin, const QString &end)
{
    QByteArray script;
    const QByteArray range = " and alarmtime>='" + begin.toLatin1() + "' and alarmtime<='"
                             + end.toLatin1() + "';\n";
    for (int type : {3, 2, 4, 5})
        script += "select count(*) from table_alarm where alarmtype=" + QByteArray::number(type)
                  + range;
    script += "select count(*) from table_alarm where alarmtype in (50,75,100,150,180,200)"
              + range;
    return script;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumora::initLumoraResources();
    QTemporaryDir folder;
    // Must come before the store is first made, since the shell later opens db_alarm.db by its
    // bare name in this folder.
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 1;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::printf("sqlite3 shell not found; install the Debian package sqlite3\n");
        return 1;
    }
    // The store makes its tables and indexes; the shell fills them.
    SqlEventDatabase::instance();
    SqlEventDatabase::release();
    // The recursive query yields i from 0 to kRows - 1, and i % 9 picks the type. Type 3 takes two
    // ninths of the rows (remainders 0 and 8), and types 2, 4 and 5 one ninth each. Types 50, 100
    // and 200 together give the grouped count three ninths, while 151 falls in none of the five
    // counts.
    const QByteArray fill =
        "begin;\ninsert into table_alarm (alarmtime,alarmtype,alarmsubtype,alarmlevel,dev,chan,"
        "dealstate,dealresult) with recursive n(i) as (select 0 union all select i+1 from n "
        "where i<" + QByteArray::number(kRows - 1) + ") select strftime('%Y-%m-%d %H:%M:%S', "
        + QByteArray::number(qint64(kFirstSecond))
        + " + i * 2, 'unixepoch'), case i % 9 when 0 then 3 when 1 then 2 when 2 then 4 "
          "when 3 then 5 when 4 then 50 when 5 then 151 when 6 then 100 when 7 then 200 "
          "else 3 end, 0, 1 + i % 4, 1 + i % 16, i % 8, 0, 0 from n;\n"
        "commit;\n";
    if (runShell(shell, fill) < 0) {
        std::printf("filling the store failed\n");
        return 1;
    }
    // Holds the time at 01:00 UTC on 15 January 2026, level with row 606,600, so rows lie on both
    // sides of it and the periods don't depend on the day of the run.
    lumora::ScopedManualClock clock(kFirstSecond + 14 * 86400 + 3600);
    SqlEventDatabase::instance()->openDatabase();
    ContentWidget content;
    std::printf("home_statistics: one refresh over %d alarm rows\n", kRows);
    // A blank script measures what starting the shell and opening the file cost; this is
    // subtracted from every counting run so that mainly the queries remain.
    const double shellStart = [&] {
        std::vector<double> runs;
        for (int run = 0; run < kRuns; ++run)
            runs.push_back(runShell(shell, "\n"));
        return median(runs);
    }();
    const char *const names[] = {"today", "week", "month"};
    for (int period = 0; period < 3; ++period) {
        // Done before the timed loop, so work set off by the change of period stays out of the
        // figures.
        content.periodBox()->setCurrentIndex(period);
        const auto bounds = ContentWidget::periodBounds(period, clock->localNow().date());
        std::vector<double> store;
        std::vector<double> shellRuns;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            // Called directly, without the event loop, so the timer sees just the time the call
            // itself blocks the GUI thread.
            content.onSlotTimerEvent();
            store.push_back(double(timer.nsecsElapsed()) / 1e6);
            // Alternating the two sides within each run exposes both to similar machine load.
            shellRuns.push_back(runShell(shell, countScript(bounds.first, bounds.second))
                                - shellStart);
        }
        const double storeMs = median(store);
        // The subtraction can leave zero or less when the counts are very quick; the floor keeps
        // the ratio's divisor positive.
        const double shellMs = std::max(0.001, median(shellRuns));
        std::printf("  %-5s: GUI thread held %.2f ms (counts %.0f %.0f %.0f %.0f %.0f); sqlite3 "
                    "shell %.2f ms; ratio %.2f (goal at most %.1f)\n",
                    names[period], storeMs, content.counts().value(3), content.counts().value(2),
                    content.counts().value(4), content.counts().value(5),
                    content.counts().value(300), shellMs, storeMs / shellMs, kGoal);
    }
    SqlEventDatabase::release();
    return 0;
}

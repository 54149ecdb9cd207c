// The download queue without widgets: adding, grouping, starts and stops, the engine's
// answers, completion, stalls, cancels and device changes, as one table of transitions.

#include "Downloads/DownloadTaskQueue.h"

#include "DownloadQueueTest.h"

#include <QtTest>

namespace {

using downloadqueuetest::kBase;
using downloadqueuetest::taskOf;

// Turns a task back into the short name used in the scripts. The letter gives device and channel,
// with device 6 tested first. The number counts start times 600 seconds apart: kBase gives 1 and
// kBase + 600 gives 2.
QString nameOf(const TaskDownInfo &task)
{
    const QString channel = task.devId == 6 ? QStringLiteral("C")
                            : task.chanId == 2 ? QStringLiteral("A")
                                               : QStringLiteral("B");
    return channel + QString::number((task.startTime.toSecsSinceEpoch() - kBase) / 600 + 1);
}

// Writes each call of the queue as a short text, so that a table row can compare calls and their
// order as one string. It never answers a request; the engine's answers are separate steps of the
// script.
class RecordingPort : public DownloadQueuePort
{
public:
    QStringList events;
    // Kept apart from events, so pauses do not show up in the table and cancelPausesAfterEachStop
    // can check them alone.
    QList<int> pauses;
    bool timer = false;

    void requestDownload(const TaskDownInfo &task, bool start) override
    {
        events << (start ? QStringLiteral("req+ ") : QStringLiteral("req- ")) + nameOf(task);
    }
    void recordFinished(const TaskDownInfo &task, const QString &name) override
    {
        // The name is empty for a task that never reported, and the text then ends in a blank, as
        // in "row A2 0 ". The table rows need that blank.
        events << QStringLiteral("row %1 %2 %3").arg(nameOf(task)).arg(task.pos).arg(name);
    }
    void finishedChanged() override { events << QStringLiteral("fin"); }
    void viewStarted(const TaskDownInfo &task, bool started) override
    {
        events << (started ? QStringLiteral("shown ") : QStringLiteral("unshown "))
                      + nameOf(task);
    }
    void viewReset(const TaskDownInfo &task) override { events << "reset " + nameOf(task); }
    void viewProgress(const TaskDownInfo &task, int percent) override
    {
        events << QStringLiteral("bar %1 %2").arg(nameOf(task)).arg(percent);
    }
    void viewDropDevice(const TaskDownInfo &task) override { events << "drop " + nameOf(task); }
    // Keeps the latest state and writes no event, so repeated calls with the same value go
    // unnoticed.
    void setTimerRunning(bool run) override { timer = run; }
    void pause(int ms) override { pauses << ms; }
};

// Lists the tasks in queue order as name and pos. In pos, 0 means waiting, 1 started and larger
// values the percentage reported.
QString stateOf(DownloadTaskQueue &queue)
{
    QStringList out;
    for (const TaskDownInfo &task : queue.tasks())
        out << QStringLiteral("%1:%2").arg(nameOf(task)).arg(task.pos);
    return out.join(QLatin1Char(' '));
}

// Runs one step of a script: "add A1", "start A1" (start all), "single A1", "pause A1",
// "cancel A1", "ok510 A1", "no510 A1", "511 A1", "512 A1 40", "tick 31", "next A1",
// "device 5 2 0" (device, mode, online).
void runStep(DownloadTaskQueue &queue, const QString &step, int64_t now)
{
    const QStringList words = step.split(QLatin1Char(' '));
    const QString &verb = words.at(0);
    // Ticks and device changes are handled first because their second word is a number and not a
    // task name that taskOf could read.
    if (verb == QLatin1String("tick")) {
        // Reports get the plain now, so "tick 31" checks the queue 31 seconds after every report
        // in the script.
        queue.checkStalled(now + words.at(1).toInt());
        return;
    }
    if (verb == QLatin1String("device")) {
        queue.onDeviceChange(words.at(1).toInt(), words.at(2).toInt(), words.at(3) == "1");
        return;
    }
    // The engine's answers below do not pass the task itself but device, channel, start and stop,
    // and the queue has to find its task by these four.
    const TaskDownInfo task = taskOf(words.at(1));
    const int64_t start = task.startTime.toSecsSinceEpoch();
    const int64_t stop = task.stopTime.toSecsSinceEpoch();
    if (verb == QLatin1String("add"))
        queue.addTask(task);
    else if (verb == QLatin1String("start"))
        queue.startTask(task, true);
    else if (verb == QLatin1String("single"))
        queue.singleStart(task, true);
    else if (verb == QLatin1String("pause"))
        queue.singleStart(task, false);
    else if (verb == QLatin1String("cancel"))
        queue.cancel(task);
    else if (verb == QLatin1String("next"))
        queue.nextTaskStart(task);
    else if (verb == QLatin1String("ok510") || verb == QLatin1String("no510"))
        queue.onStartAnswer(task.devId, task.chanId, start, stop, verb == "ok510");
    else if (verb == QLatin1String("511"))
        queue.onStopAnswer(task.devId, task.chanId, start, stop);
    else if (verb == QLatin1String("512"))
        queue.onProgress(task.devId, task.chanId, start, stop, words.at(2).toInt(),
                         QStringLiteral("/tmp/dl/../dl/") + DownloadTaskQueue::taskName(task),
                         now);
    else
        QFAIL(qPrintable("unknown step " + step));
}

} // namespace

// There is no init: each test builds its own port and queue. The port is declared first because
// the queue works on it and must be destroyed before it.
class DownloadQueueTest : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data();
    void transitions();
    void duplicateSpanKeepsOneTask();
    void cancelPausesAfterEachStop();
    void firstReportNamesTheFile();
    void taskName();
};

void DownloadQueueTest::transitions_data()
{
    QTest::addColumn<QString>("setup");    // steps before, their events not compared
    QTest::addColumn<QString>("steps");    // the steps whose events are compared
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("timer");

    // Added in the order A1, B1, A2 but listed as A1, A2, B1, since a new task is placed behind
    // the others of its channel.
    const QString three = QStringLiteral("add A1;add B1;add A2");
    QTest::newRow("adding groups channels") << three << "" << "" << "A1:0 A2:0 B1:0" << false;
    // Every task of the channel gets a stop request, even A2, which is about to start and never
    // ran. A1 falls back to waiting, so one task per channel is running.
    QTest::newRow("single start stops the channel's others")
        << three + ";single A1" << "single A2"
        << "req- A1|req- A2|req+ A2|shown A2" << "A1:0 A2:1 B1:0" << true;
    // Unlike the single start, this path sends no stop requests first. Different channels may run
    // side by side.
    QTest::newRow("start all path") << three << "start A1|start B1"
        << "req+ A1|shown A1|req+ B1|shown B1" << "A1:1 A2:0 B1:1" << true;
    QTest::newRow("pause goes back to waiting, timer runs on")
        << three + ";single A1" << "pause A1" << "req- A1" << "A1:0 A2:0 B1:0" << true;
    QTest::newRow("510 success keeps the row started")
        << three + ";single A1" << "ok510 A1" << "shown A1" << "A1:1 A2:0 B1:0" << true;
    QTest::newRow("510 refused for a waiting task")
        << three << "no510 A2" << "unshown A2" << "A1:0 A2:0 B1:0" << false;
    // At pos 1 nothing has been reported, so the refusal is believed. The next row has reported
    // 40, which proves that data is flowing, and the refusal is dropped.
    QTest::newRow("510 refused for a started unreported task returns it to waiting")
        << three + ";single A1" << "no510 A1" << "unshown A1" << "A1:0 A2:0 B1:0" << true;
    QTest::newRow("510 refused for a reporting task changes nothing")
        << three + ";single A1;512 A1 40" << "no510 A1" << "" << "A1:40 A2:0 B1:0" << true;
    // A stop answer counts only while the task is still waiting. In the next row the task has been
    // started again, and resetting it would hide a running download.
    QTest::newRow("511 answer resets a stopped row")
        << three + ";single A1;pause A1" << "511 A1" << "reset A1" << "A1:0 A2:0 B1:0" << true;
    QTest::newRow("511 of a task started again is old news")
        << three + ";single A1" << "511 A1" << "" << "A1:1 A2:0 B1:0" << true;
    QTest::newRow("512 at 40") << three + ";single A1" << "512 A1 40" << "bar A1 40"
        << "A1:40 A2:0 B1:0" << true;
    QTest::newRow("512 at 99 keeps the task") << three + ";single A1" << "512 A1 99"
        << "bar A1 99" << "A1:99 A2:0 B1:0" << true;
    // A2 is started before the row for A1 is written. A1 has left the queue by then, so the
    // following "next A1" finds nothing and does not start A2 twice. The file name shows a span of
    // 300 seconds, from 10:15 to 10:20.
    QTest::newRow("512 at 100 ends the task and starts one next")
        << three + ";single A1" << "512 A1 100|next A1"
        << "req- A1|req- A2|req+ A2|shown A2|row A1 100 5_1_20240305101500_20240305102000"
           "|fin|bar A1 100"
        << "A2:1 B1:0" << true;
    // 130 is cut to 100 in both the row and the bar. The queue is then empty, so the timer stops.
    QTest::newRow("512 above 100 counts as 100")
        << "add A1;single A1" << "512 A1 130|next A1"
        << "req- A1|row A1 100 5_1_20240305101500_20240305102000|fin|bar A1 100" << ""
        << false;
    QTest::newRow("negative percent changes nothing")
        << three + ";single A1" << "512 A1 -5" << "" << "A1:1 A2:0 B1:0" << true;
    QTest::newRow("512 of a span not queued changes nothing")
        << three + ";single A1" << "512 C1 50" << "" << "A1:1 A2:0 B1:0" << true;
    // The limit is exclusive: 30 seconds of silence are still accepted, 31 are not.
    QTest::newRow("no stall at 30 s") << three + ";single A1;512 A1 40" << "tick 30" << ""
        << "A1:40 A2:0 B1:0" << true;
    // A1 and B1 are both 31 seconds silent, but one tick ends A1 alone and leaves B1 at 20 for a
    // later tick. The row keeps the true 40 while the bar goes to 100. Here the bar comes before
    // fin, the other way round than on completion.
    QTest::newRow("stall at 31 s, one task per tick")
        << three + ";start A1;start B1;512 A1 40;512 B1 20" << "tick 31"
        << "req- A1|req- A2|req+ A2|shown A2"
           "|row A1 40 5_1_20240305101500_20240305102000|bar A1 100|fin"
        << "A2:1 B1:20" << true;
    QTest::newRow("a started task that never reported never stalls")
        << three + ";single A1" << "tick 300" << "" << "A1:1 A2:0 B1:0" << true;
    // The paused task is the next to run: its channel runs nothing.
    QTest::newRow("a paused task does not hide a stalled one")
        << "add A1;add B1;single A1;512 A1 10;pause A1;single B1;512 B1 20" << "tick 31"
        << "req- B1|req- A1|req+ A1|shown A1|row B1 20 5_2_20240305101500_20240305102000"
           "|bar B1 100|fin"
        << "A1:1" << true;
    // The report from before the pause is 31 seconds old at the tick. Starting again must discard
    // it, or the task would be ended before the engine could report anew.
    QTest::newRow("a restarted task is judged by its new reports")
        << "add A1;single A1;512 A1 10;pause A1;single A1" << "tick 31" << "" << "A1:1"
        << true;
    QTest::newRow("cancel starts a waiting task of its channel, writes no row")
        << three + ";start A1;start B1" << "cancel A1"
        << "req- A1|req- A2|req+ A2|shown A2" << "A2:1 B1:1" << true;
    // Channel A has nothing left, and B already runs B1. B2 therefore keeps waiting, since
    // starting it would stop B1.
    QTest::newRow("cancel never stops another channel's download")
        << "add A1;add B1;add B2;start A1;start B1" << "cancel A1" << "req- A1" << "B1:1 B2:0"
        << true;
    // B1 and C1 both wait on idle channels, but a cancel starts one task, the first in the queue.
    QTest::newRow("cancel starts a channel that runs nothing")
        << "add A1;add B1;add C1;start A1" << "cancel A1" << "req- A1|req- B1|req+ B1|shown B1"
        << "B1:1 C1:0" << true;
    QTest::newRow("cancel of the last task stops the timer")
        << "add A1;single A1" << "cancel A1" << "req- A1" << "" << false;
    // The tasks go one by one in queue order, each with stop, row and drop, even those that never
    // started. The finished list is announced once at the end. C1 belongs to device 6 and stays,
    // which keeps the timer on.
    QTest::newRow("device removed records and drops its tasks")
        << three + ";add C1;single A1;512 A1 30" << "device 5 2 0"
        << "req- A1|row A1 30 5_1_20240305101500_20240305102000|drop A1"
           "|req- A2|row A2 0 |drop A2|req- B1|row B1 0 |drop B1|fin"
        << "C1:0" << true;
    // The timer is off because nothing was ever started, not because of the device change.
    QTest::newRow("device offline after a change")
        << "add C1;add A1" << "device 6 1 0" << "req- C1|row C1 0 |drop C1|fin" << "A1:0"
        << false;
    QTest::newRow("device still online keeps its tasks")
        << "add C1;single C1" << "device 6 1 1|device 6 0 1" << "" << "C1:1" << true;
}

// Setup steps are separated by semicolons, the compared steps and events by bars. Empty parts are
// skipped, so an empty text means no steps.
void DownloadQueueTest::transitions()
{
    QFETCH(QString, setup);
    QFETCH(QString, steps);
    QFETCH(QString, events);
    QFETCH(QString, state);
    QFETCH(bool, timer);

    RecordingPort port;
    DownloadTaskQueue queue(port);
    // One fixed time is used for the whole script, so the result does not depend on the clock.
    const int64_t now = kBase + 86400;
    for (const QString &step : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        runStep(queue, step, now);
    // Clears the events of the setup but not the timer, so the timer column describes the state
    // after setup and steps together.
    port.events.clear();
    for (const QString &step : steps.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        runStep(queue, step, now);
    QCOMPARE(port.events.join(QLatin1Char('|')), events);
    QCOMPARE(stateOf(queue), state);
    QCOMPARE(port.timer, timer);
}

// Device, channel and time span decide whether two tasks are the same; the task id does not count.
void DownloadQueueTest::duplicateSpanKeepsOneTask()
{
    RecordingPort port;
    DownloadTaskQueue queue(port);
    TaskDownInfo task = taskOf(QStringLiteral("A1"));
    QVERIFY(queue.addTask(task));
    task.taskId = 99; // another id, the same span
    QVERIFY(!queue.addTask(task));
    QCOMPARE(queue.tasks().size(), 1);
}

void DownloadQueueTest::cancelPausesAfterEachStop()
{
    RecordingPort port;
    DownloadTaskQueue queue(port);
    queue.addTask(taskOf(QStringLiteral("A1")));
    queue.addTask(taskOf(QStringLiteral("B1")));
    queue.cancel(taskOf(QStringLiteral("A1")));
    // A1 was never started, yet its cancel sends a stop and pauses for it.
    QCOMPARE(port.pauses, QList<int>({DownloadTaskQueue::kStopPauseMs}));
    // A span no longer queued sends no stop and does not pause.
    port.pauses.clear();
    queue.cancel(taskOf(QStringLiteral("A1")));
    QVERIFY(port.pauses.isEmpty());
}

// The first report fixes name and path, and later reports move just the progress and the report
// time. The path is cleaned on the way: /tmp/x/../down/first becomes /tmp/down/first.dav.
void DownloadQueueTest::firstReportNamesTheFile()
{
    RecordingPort port;
    DownloadTaskQueue queue(port);
    const TaskDownInfo task = taskOf(QStringLiteral("A1"));
    queue.addTask(task);
    const int64_t start = task.startTime.toSecsSinceEpoch();
    const int64_t stop = task.stopTime.toSecsSinceEpoch();
    // 5 and 2 are the device and channel of A1. The last argument is the time of the report in
    // seconds, which ends up in lastReport.
    queue.onProgress(5, 2, start, stop, 10, QStringLiteral("/tmp/x/../down/first"), 100);
    queue.onProgress(5, 2, start, stop, 20, QStringLiteral("/tmp/other/second"), 101);
    // With an empty queue value(0) gives a default task, so the comparisons fail instead of the
    // program crashing.
    const TaskDownInfo kept = queue.tasks().value(0);
    QCOMPARE(kept.fileName, QStringLiteral("first"));
    QCOMPARE(kept.filePath, QStringLiteral("/tmp/down/first.dav"));
    QCOMPARE(kept.pos, 20);
    QCOMPARE(kept.percent, 20);
    QCOMPARE(kept.lastReport.toSecsSinceEpoch(), qint64(101));
}

// The second field of the name is the channel index, counted from 0 and so one below chanId: tasks
// on A have chanId 2 and names beginning with 5_1.
void DownloadQueueTest::taskName()
{
    TaskDownInfo task = taskOf(QStringLiteral("C1"));
    QCOMPARE(DownloadTaskQueue::taskName(task).section(QLatin1Char('_'), 1, 1),
             QStringLiteral("0"));
}

// The queue needs no widgets, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(DownloadQueueTest)
#include "tst_downloadqueue.moc"

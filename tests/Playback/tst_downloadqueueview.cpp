// The download manager on its "downloading" tab: rows, "start all", "cancel all", the row
// buttons, the overall bar, the log row of a new task, the engine's answers and progress
// arriving as notices, and the locks under a busy run.

#include "DownloadFilesTest.h"
#include "DownloadQueueTest.h"

#include "Downloads/DownOperatorWidget.h"
#include "Downloads/DownloadDetailWidget.h"
#include "Downloads/DownloadFinishedWidget.h"
#include "Downloads/DownloadTaskQueue.h"
#include "Downloads/VideoDownloadWidget.h"

#include "Players/GuiWait.h"

#include "CCommon.h"
#include "Database/SqlLogDatabase.h"
#include "FileRevealer.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "Records/DownloadDBInfo.h"
#include "Records/LogDBInfo.h"
#include "Widgets/PushButton.h"
#include "Widgets/TickTimer.h"
#include "lumora/Clock.h"

#include <QDir>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <cstring>
#include <memory>

using namespace downloadtest;

namespace {

using downloadqueuetest::kBase;
using downloadqueuetest::sendNotice;
using downloadqueuetest::taskOf;


QString folder()
{
    QString path;
    GlobalDataCenter::instance()->downFilePath(path);
    return path;
}

// Translates a task name such as "A1" into the span the engine knows it by, so a test can address
// the same download in the queue and in the engine.
playbacktest::PlaybackEngine::DownloadSpan spanOf(const QString &name)
{
    const TaskDownInfo task = taskOf(name);
    return playbacktest::PlaybackEngine::spanOf(task.devId, task.chanId, task.startTime,
                                                task.stopTime);
}

// The longest run of whole characters of `text` that fits `bytes` UTF-8 bytes.
QByteArray wholeCharacters(const QString &text, int bytes)
{
    // Serves as the expected value for the cut texts. It adds one character at a time and stops
    // before the first that would overflow: sixteen two-byte characters with a limit of 31 give
    // fifteen characters, 30 bytes.
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is converted as one piece, since half a pair has no UTF-8 form of its
        // own.
        const QByteArray next = text.mid(i, text.at(i).isHighSurrogate() ? 2 : 1).toUtf8();
        if (out.size() + next.size() > bytes)
            break;
        out += next;
        // Steps over the low surrogate of a pair, on top of the loop's own increment.
        i += text.at(i).isHighSurrogate() ? 1 : 0;
    }
    return out;
}

// Debug lines of the run, where the stores log their failures.
QStringList &loggedLines()
{
    // A function-local static, because the message handler is a plain function and has no object
    // to keep its lines in.
    static QStringList lines;
    return lines;
}

// Has the signature qInstallMessageHandler() expects. While it is installed, messages are kept
// here and not printed.
void keepLine(QtMsgType, const QMessageLogContext &, const QString &text)
{
    loggedLines().append(text);
}

} // namespace

// Every test gets an empty database, an empty download folder and a new dialog from init(). The
// engine is shared by all of them, so what a test changes there must be undone, and its reply
// counters are compared as differences.
class TestDownloadQueueView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newTaskIsLoggedOnce();
    void tasksAreShownByChannel();
    void startAllStartsOnePerChannel();
    void startAllSkipsAStartedFirstTask();
    void startStopsThePlaybackFirst();
    void emptyListDoesNothing();
    void overallBarRounds();
    void progressUpdates_data();
    void progressUpdates();
    void openRevealsTheTaskFile();
    void channelOneIsIndexZero();
    void completionEndsInTheFinishedList();
    void stallEndsAsBrokenOff();
    void cancelDeletesOnlyAStartedTasksFile_data();
    void cancelDeletesOnlyAStartedTasksFile();
    void pauseGoesBackToWaiting();
    void busyRunFinishes();
    void progressDuringThePauseWait();
    void exitOnlyHides();
    void columnsTakeTheirShares();
    void engineAnswersDriveTheRows();
    void refusedStartShowsTheRowStopped();
    void stopWithoutDownloadIsHarmless();
    void secondStartOfARunningSpanIsRefused();
    void refusedStoreRowLosesNoTask();
    void textsAreCutOnCharacters_data();
    void textsAreCutOnCharacters();

private:
    void add(const QString &name);
    int storedDownloads(DownloadDBInfo *first = nullptr);
    QString rowCaption(int row) const;

    std::unique_ptr<VideoDownloadWidget> m_dialog;
    // Filled by the hook on FileRevealer with the paths the "open" button asks to show.
    QStringList m_revealed;
    // Time moves only when a test advances this clock, which is how a stall of 31 seconds is
    // tested without waiting.
    std::unique_ptr<lumora::ScopedManualClock> m_clock;
};

void TestDownloadQueueView::initTestCase()
{
    // The user name set here is the one expected in the log row of a new task.
    CDevManager::setLogoutPauseMs(0);
    QVERIFY(CCommon::instance()->SetCurrentUser(QStringLiteral("admin"), QByteArray(), 0));
}

void TestDownloadQueueView::init()
{
    // The clock starts one day after kBase and is in place before the dialog is built, so the
    // dialog does not see a jump from real to manual time.
    m_clock = std::make_unique<lumora::ScopedManualClock>(kBase + 86400);
    hookMessageBox();
    m_revealed.clear();
    FileRevealer::setTestHook([this](const QString &path) { m_revealed.append(path); });
    // These hooks take the length of a wait and return at once. progressDuringThePauseWait()
    // replaces the first with one that acts in the middle of the wait.
    DownloadDetailWidget::setPauseHook([](int) {});
    guiwait::setHook([](int) {});
    // Release comes before removal so that the file is no longer held open when it is deleted;
    // instance() then creates a new store.
    SqlLogDatabase::release();
    QFile::remove(QStringLiteral("db_log.db"));
    QVERIFY(SqlLogDatabase::instance()->openDatabase());
    QFile::remove(QStringLiteral("config.ini"));
    QDir(folder()).removeRecursively();
    QVERIFY(QDir().mkpath(folder()));
    // Drops the commands earlier tests posted to the shared engine, so that counts of posted
    // starts cover this test alone.
    engine()->clearPosted();
    m_dialog = std::make_unique<VideoDownloadWidget>();
}

void TestDownloadQueueView::cleanup()
{
    // The dialog goes while the hooks and the manual clock are still in place, so nothing it does
    // on the way out meets a real wait or message box.
    m_dialog.reset();
    FileRevealer::setTestHook({});
    DownloadDetailWidget::setPauseHook({});
    NMessageBox::setTestHook({});
    guiwait::setHook({});
    // Takes back the open playback of startStopsThePlaybackFirst(), which would otherwise stay in
    // the shared engine for later tests.
    engine()->setPlaybackOpen(5, 2, 0, false);
    m_clock.reset();
}

// Queues a task through the dialog with the download folder as its target; the expected paths in
// the tests are built on that folder.
void TestDownloadQueueView::add(const QString &name)
{
    TaskDownInfo task = taskOf(name);
    task.filePath = folder();
    m_dialog->addTask(task);
}

// Returns the number of stored rows. The first row is copied out before the buffer is freed, and
// `first` stays untouched when the table is empty.
int TestDownloadQueueView::storedDownloads(DownloadDBInfo *first)
{
    DownloadDBInfo filter;
    DownloadDBInfo *rows = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getDownloads(filter, &rows, &count);
    if (first && rows && count > 0)
        *first = rows[0];
    SqlLogDatabase::freeBuffer(rows, count);
    return count;
}

QString TestDownloadQueueView::rowCaption(int row) const
{
    auto *label = qobject_cast<QLabel *>(m_dialog->runningView()->table()->cellWidget(row, 1));
    // The caption carries zero-width spaces (U+200B), at which a long name may wrap. They are
    // invisible but would make a plain comparison fail.
    return label ? label->text().remove(QChar(0x200B)) : QString();
}

void TestDownloadQueueView::newTaskIsLoggedOnce()
{
    add(QStringLiteral("A1"));
    TaskDownInfo again = taskOf(QStringLiteral("A1"));
    // The same span with a different task id still counts as the same task, so the second call
    // must add neither a row nor a log entry.
    again.taskId = 42;
    m_dialog->addTask(again);
    QCOMPARE(m_dialog->tasks().size(), 1);
    LogDBInfo filter;
    LogDBInfo *rows = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getLogs(filter, &rows, &count);
    int added = 0;
    QString text;
    for (int i = 0; i < count; ++i) {
        if (rows[i].type == VideoDownloadWidget::kAddTaskLogType) {
            ++added;
            text = QString::fromUtf8(rows[i].log);
            QCOMPARE(QString::fromUtf8(rows[i].user), QStringLiteral("admin"));
        }
    }
    SqlLogDatabase::freeBuffer(rows, count);
    QCOMPARE(added, 1);
    QCOMPARE(text, QStringLiteral("user admin add new download(5_2_20240305101500) task!"));
    // The log text names channel 2 and the caption 1 for the same task: the log uses the channel
    // id, the caption the index that is one lower.
    QCOMPARE(rowCaption(0), QStringLiteral("5_1_20240305101500_20240305102000"));
}

void TestDownloadQueueView::tasksAreShownByChannel()
{
    add(QStringLiteral("A1"));
    add(QStringLiteral("B1"));
    add(QStringLiteral("A2"));
    QStringList shown;
    for (int row = 0; row < m_dialog->runningView()->table()->rowCount(); ++row)
        shown << rowCaption(row).left(3);
    // Queued as A1, B1, A2 but shown as A1, A2, B1. The first three characters are device and
    // channel index, so the two A tasks read "5_1" and B1 reads "5_2".
    QCOMPARE(shown, QStringList({"5_1", "5_1", "5_2"}));
    // The dialog's own list has to follow the same order as the rows, so A2 is second there too.
    QCOMPARE(m_dialog->tasks().at(1).startTime, taskOf(QStringLiteral("A2")).startTime);
}

void TestDownloadQueueView::startAllStartsOnePerChannel()
{
    for (const char *name : {"A1", "A2", "B1", "B2"})
        add(QString::fromLatin1(name));
    engine()->clearPosted();
    m_dialog->runningView()->startAllButton()->click();
    const auto starts = playbacktest::postedOf(LOT_PlayBack_StartDownload);
    QCOMPARE(int(starts.size()), 2);
    QStringList state;
    for (const TaskDownInfo &task : m_dialog->tasks())
        state << QString::number(task.pos);
    // A started task carries pos 1 and a waiting one 0. In the order A1, A2, B1, B2 the first of
    // each channel runs and the second waits.
    QCOMPARE(state.join(QLatin1Char(' ')), QStringLiteral("1 0 1 0"));
    // Page 1 of the row buttons belongs to a running task, page 0 to a waiting one.
    QCOMPARE(m_dialog->runningView()->operatorOf(0)->page(), 1);
    QCOMPARE(m_dialog->runningView()->operatorOf(1)->page(), 0);
    QVERIFY(m_dialog->checkTimer()->isActive());
}

void TestDownloadQueueView::startAllSkipsAStartedFirstTask()
{
    DownloadDetailWidget view;
    QList<TaskDownInfo> tasks;
    for (const char *name : {"A1", "A2", "B1"})
        tasks << taskOf(QString::fromLatin1(name));
    // Marks A1 as started. Its channel is then busy, so "start all" must not pass on to A2 and
    // asks for B1 alone, which is on channel 3.
    tasks[0].pos = 1;
    view.setTaskList(tasks);
    QSignalSpy starts(&view, &DownloadDetailWidget::onSignalStartTask);
    view.onSlotStartAllDownTask();
    QCOMPARE(starts.count(), 1);
    QCOMPARE(starts.at(0).at(0).value<TaskDownInfo>().chanId, 3);
}

void TestDownloadQueueView::startStopsThePlaybackFirst()
{
    add(QStringLiteral("A1"));
    engine()->setPlaybackOpen(5, 2, 0, true);
    engine()->clearPosted();
    m_dialog->runningView()->operatorOf(0)->startButton()->click();
    QStringList ids;
    // Other commands may lie between the two; they are left out, and the order of the remaining
    // ids is what the test checks.
    for (const Korv_Proto_t &posted : engine()->posted()) {
        if (posted.id == LOT_PlayBack_Stop || posted.id == LOT_PlayBack_StartDownload)
            ids << QString::number(posted.id);
    }
    QCOMPARE(ids, QStringList({"505", "510"}));
}

void TestDownloadQueueView::emptyListDoesNothing()
{
    DownloadDetailWidget *view = m_dialog->runningView();
    QSignalSpy starts(view, &DownloadDetailWidget::onSignalStartTask);
    QSignalSpy cancels(view, &DownloadDetailWidget::onSignalCancelTask);
    view->startAllButton()->click();
    view->cancelAllButton()->click();
    QCOMPARE(starts.count() + cancels.count(), 0);
    // With no rows there is nothing to average, and the bar has to stay at 0.
    QCOMPARE(view->overallBar()->value(), 0);
}

void TestDownloadQueueView::overallBarRounds()
{
    DownloadDetailWidget view;
    const TaskDownInfo a = taskOf(QStringLiteral("A1"));
    const TaskDownInfo b = taskOf(QStringLiteral("B1"));
    view.setTaskList({a, b});
    view.updateTaskProgress(a, 33);
    view.updateTaskProgress(b, 34);
    // The average of 33 and 34 is 33.5, shown as 34; cutting off the fraction would give 33.
    QCOMPARE(view.overallBar()->value(), 34);
}

void TestDownloadQueueView::progressUpdates_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("bar");     // of the first row
    QTest::addColumn<int>("nextStarts");

    QTest::newRow("99 keeps the row") << "A1" << 99 << 2 << 99 << 0;
    // The expected bar of 0 is B1's: once A1's row is dropped, B1 moves up to row 0. The table
    // shrinks from two rows to one and one request for the next task goes out.
    QTest::newRow("100 drops the row and asks for the next") << "A1" << 100 << 1 << 0 << 1;
    QTest::newRow("negative changes nothing") << "A1" << -3 << 2 << 0 << 0;
    // C1 is not among the two tasks in the view, so its 50 percent must not land on any row.
    QTest::newRow("a task no row holds changes nothing") << "C1" << 50 << 2 << 0 << 0;
}

void TestDownloadQueueView::progressUpdates()
{
    QFETCH(QString, task);
    QFETCH(int, percent);
    QFETCH(int, rows);
    QFETCH(int, bar);
    QFETCH(int, nextStarts);

    DownloadDetailWidget view;
    view.setTaskList({taskOf(QStringLiteral("A1")), taskOf(QStringLiteral("B1"))});
    QSignalSpy next(&view, &DownloadDetailWidget::signalNextTaskStart);
    TaskDownInfo reported = taskOf(task);
    reported.pos = 1;
    view.updateTaskProgress(reported, percent);
    QCOMPARE(view.table()->rowCount(), rows);
    // Table rows and task list are addressed by the same index, so they must shrink together.
    QCOMPARE(view.taskList().size(), rows);
    QCOMPARE(view.barOf(0)->value(), bar);
    QCOMPARE(next.count(), nextStarts);
}

void TestDownloadQueueView::openRevealsTheTaskFile()
{
    add(QStringLiteral("A1"));
    m_dialog->runningView()->operatorOf(0)->openButton()->click();
    // For a task that has not been started the path has no ".dav" suffix. The hook records it, so
    // no file manager opens.
    QCOMPARE(m_revealed, QStringList({folder() + "/5_1_20240305101500_20240305102000"}));
}

void TestDownloadQueueView::channelOneIsIndexZero()
{
    // The second field of the name is the channel index, one below the id: channel 1 gives 0, as
    // channel 2 gives the 1 in "5_1_".
    QCOMPARE(DownloadTaskQueue::taskName(taskOf(QStringLiteral("C1"))).section('_', 1, 1),
             QStringLiteral("0"));
}

void TestDownloadQueueView::completionEndsInTheFinishedList()
{
    add(QStringLiteral("A1"));
    add(QStringLiteral("A2"));
    m_dialog->runningView()->operatorOf(0)->startButton()->click();
    const TaskDownInfo a1 = taskOf(QStringLiteral("A1"));
    // The detour through "sub/.." shows that the task keeps just the last part of the reported
    // path as its file name, and that the stored path comes out without the detour.
    const QString written = folder() + "/sub/../" + DownloadTaskQueue::taskName(a1);
    sendNotice(LOT_PlayBack_StartDownload, a1, 1);
    sendNotice(LOT_PlayBack_DownloadProgress, a1, 1, 40, written);
    QCOMPARE(m_dialog->runningView()->barOf(0)->value(), 40);
    QCOMPARE(m_dialog->tasks().at(0).fileName, DownloadTaskQueue::taskName(a1));
    // A1's own start is dropped from the record, so the single start counted below is the one of
    // A2, triggered by the completion.
    engine()->clearPosted();
    sendNotice(LOT_PlayBack_DownloadProgress, a1, 1, 100, written);
    QCOMPARE(m_dialog->tasks().size(), 1);
    // Position 0 now holds A2: A1 has left the list and A2 was started in its place on the same
    // channel.
    QCOMPARE(m_dialog->tasks().at(0).pos, 1);
    QCOMPARE(int(playbacktest::postedOf(LOT_PlayBack_StartDownload).size()), 1);
    QCOMPARE(m_dialog->runningView()->table()->rowCount(), 1);
    DownloadDBInfo row;
    QCOMPARE(storedDownloads(&row), 1);
    QCOMPARE(row.pos, 100);
    QCOMPARE(QString::fromUtf8(row.name), DownloadTaskQueue::taskName(a1));
    QCOMPARE(QString::fromUtf8(row.path),
             folder() + "/" + DownloadTaskQueue::taskName(a1) + ".dav");
    QCOMPARE(m_dialog->finishedView()->table()->rowCount(), 1);
}

void TestDownloadQueueView::stallEndsAsBrokenOff()
{
    add(QStringLiteral("A1"));
    m_dialog->runningView()->operatorOf(0)->startButton()->click();
    const TaskDownInfo a1 = taskOf(QStringLiteral("A1"));
    // This report is the last sign of progress, and the stall is measured from it. Its 25 percent
    // is also the position the broken-off row is stored with.
    sendNotice(LOT_PlayBack_DownloadProgress, a1, 1, 25,
               folder() + "/" + DownloadTaskQueue::taskName(a1));
    (*m_clock)->advanceMs(30 * 1000);
    // Exactly 30 s without progress is still tolerated; one more second, 31 in total, ends the
    // task. The timer is ticked by hand because the manual clock does not fire it.
    m_dialog->checkTimer()->tick();
    QCOMPARE(m_dialog->tasks().size(), 1);
    (*m_clock)->advanceMs(1000);
    m_dialog->checkTimer()->tick();
    QCOMPARE(m_dialog->tasks().size(), 0);
    QCOMPARE(m_dialog->runningView()->table()->rowCount(), 0);
    DownloadDBInfo row;
    QCOMPARE(storedDownloads(&row), 1);
    QCOMPARE(row.pos, 25);
}

void TestDownloadQueueView::cancelDeletesOnlyAStartedTasksFile_data()
{
    QTest::addColumn<bool>("started");
    QTest::newRow("never ran: an earlier download stays") << false;
    QTest::newRow("started: its partial file goes") << true;
}

void TestDownloadQueueView::cancelDeletesOnlyAStartedTasksFile()
{
    QFETCH(bool, started);
    add(QStringLiteral("A1"));
    const QString file = DownloadDetailWidget::finishedFileOf(taskOf(QStringLiteral("A1")));
    // The file is placed under the finished name before anything runs. For a task that was never
    // started it can only belong to an earlier download, so cancelling must leave it alone.
    writeRecording(file, 1);
    if (started)
        m_dialog->runningView()->operatorOf(0)->startButton()->click();
    m_dialog->runningView()->operatorOf(0)->cancelButton()->click();
    QCOMPARE(m_dialog->tasks().size(), 0);
    QCOMPARE(m_dialog->runningView()->table()->rowCount(), 0);
    QCOMPARE(QFile::exists(file), !started);
    // A cancelled task leaves no row in the store, whether it had been started or not.
    QCOMPARE(storedDownloads(), 0);
}

void TestDownloadQueueView::pauseGoesBackToWaiting()
{
    add(QStringLiteral("A1"));
    DownOperatorWidget *tools = m_dialog->runningView()->operatorOf(0);
    tools->startButton()->click();
    QCOMPARE(tools->page(), 1);
    tools->pauseButton()->click();
    QCOMPARE(m_dialog->tasks().at(0).pos, 0);
    QCOMPARE(tools->page(), 0);
    // The check timer goes on although nothing is downloading, since a task is still queued;
    // busyRunFinishes() shows it stopped once the list is empty.
    QVERIFY(m_dialog->checkTimer()->isActive());
}

void TestDownloadQueueView::busyRunFinishes()
{
    QElapsedTimer watch;
    watch.start();
    for (const char *name : {"A1", "A2", "B1", "B2", "C1", "C2"})
        add(QString::fromLatin1(name));
    m_dialog->runningView()->startAllButton()->click();
    // Six tasks on three channels give three starts, one for each channel.
    QCOMPARE(int(playbacktest::postedOf(LOT_PlayBack_StartDownload).size()), 3);
    // The change concerns device 6, and the two C tasks leave the queue with it; the four tasks of
    // device 5 stay.
    emit CDevManager::instance()->signalDeviceChange(6, 2);
    QCOMPARE(m_dialog->tasks().size(), 4);
    QCOMPARE(m_dialog->runningView()->table()->rowCount(), 4);
    m_dialog->runningView()->cancelAllButton()->click();
    QCOMPARE(m_dialog->tasks().size(), 0);
    QCOMPARE(m_dialog->runningView()->table()->rowCount(), 0);
    // The two rows are those of the lost device. The four tasks ended by "cancel all" are not
    // stored.
    QCOMPARE(storedDownloads(), 2);
    QVERIFY(!m_dialog->checkTimer()->isActive());
    // QElapsedTimer measures real time, not the manual clock, so the limit would catch a wait that
    // slips past the hooks.
    QVERIFY(watch.elapsed() < 5000);
}

void TestDownloadQueueView::progressDuringThePauseWait()
{
    add(QStringLiteral("A1"));
    add(QStringLiteral("B1"));
    m_dialog->runningView()->startAllButton()->click();
    const TaskDownInfo b1 = taskOf(QStringLiteral("B1"));
    // The hook runs inside the pause of A1 and completes B1 there. The rows and the task list
    // therefore change while the pause handler is still at work, and any row index it took before
    // the wait may be out of date.
    DownloadDetailWidget::setPauseHook([&](int ms) {
        if (ms == 30)
            sendNotice(LOT_PlayBack_DownloadProgress, b1, 1, 100,
                       folder() + "/" + DownloadTaskQueue::taskName(b1));
    });
    m_dialog->runningView()->operatorOf(0)->pauseButton()->click();
    // A1 alone must remain in queue, table and task list, and B1 must have been stored once.
    QCOMPARE(m_dialog->tasks().size(), 1);
    QCOMPARE(m_dialog->runningView()->table()->rowCount(), 1);
    QCOMPARE(m_dialog->runningView()->taskList().size(), 1);
    QCOMPARE(storedDownloads(), 1);
}

void TestDownloadQueueView::exitOnlyHides()
{
    add(QStringLiteral("A1"));
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // The exit signal hides the dialog but leaves its queue as it was, so the task is still there.
    emit CCommon::instance()->signalExitApp();
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->tasks().size(), 1);
    QCOMPARE(m_dialog->size(), QSize(640, 480));
    QVERIFY(m_dialog->windowFlags() & Qt::FramelessWindowHint);
}

void TestDownloadQueueView::columnsTakeTheirShares()
{
    DownloadDetailWidget view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The table gets its width from the layout when the view is shown, so it is read after that.
    // The shares use integer division: a width of 598 gives 29, 239 and 209.
    const int width = view.table()->width();
    QCOMPARE(view.table()->columnWidth(0), width * 5 / 100);
    QCOMPARE(view.table()->columnWidth(1), width * 40 / 100);
    QCOMPARE(view.table()->columnWidth(2), width * 35 / 100);
}

void TestDownloadQueueView::engineAnswersDriveTheRows()
{
    add(QStringLiteral("A1"));
    add(QStringLiteral("A2"));
    DownloadDetailWidget *view = m_dialog->runningView();
    view->operatorOf(0)->startButton()->click();
    // Here the answers come from the engine itself and not from sendNotice(). They reach the
    // dialog when drainNotices() delivers them, so each step needs a drain before its checks.
    engine()->drainNotices();
    const QString partial = engine()->downloadPath(spanOf(QStringLiteral("A1")));
    QCOMPARE(partial, folder() + "/5_1_20240305101500_20240305102000");
    QCOMPARE(view->operatorOf(0)->page(), 1);
    QCOMPARE(m_dialog->tasks().at(0).pos, 1);

    engine()->reportDownload(spanOf(QStringLiteral("A1")), 40);
    engine()->drainNotices();
    QCOMPARE(view->barOf(0)->value(), 40);
    // The engine writes to the name without a suffix, while the task already carries the final
    // ".dav" path after the first progress report.
    QCOMPARE(m_dialog->tasks().at(0).filePath, partial + ".dav");

    engine()->clearPosted();
    engine()->reportDownload(spanOf(QStringLiteral("A1")), 100);
    engine()->drainNotices();
    // The stop finished A1's file; A2 was started once, by the completion alone.
    QVERIFY(QFile::exists(partial + ".dav"));
    // The partial name must be gone, which tells a rename from a copy.
    QVERIFY(!QFile::exists(partial));
    QCOMPARE(int(playbacktest::postedOf(LOT_PlayBack_StartDownload).size()), 1);
    // The one download still running is A2; A1 was stopped on reaching 100.
    QCOMPARE(engine()->downloadsRunning(), 1);
    QCOMPARE(view->table()->rowCount(), 1);
    QCOMPARE(view->operatorOf(0)->page(), 1);
    QCOMPARE(m_dialog->finishedView()->table()->rowCount(), 1);
    DownloadDBInfo row;
    QCOMPARE(storedDownloads(&row), 1);
    QCOMPARE(QString::fromUtf8(row.path), partial + ".dav");

    // A late report of the finished span and one of a span never queued change nothing.
    engine()->reportDownload(spanOf(QStringLiteral("A1")), 100, partial);
    engine()->reportDownload(spanOf(QStringLiteral("C1")), 50, folder() + "/x");
    engine()->drainNotices();
    QCOMPARE(m_dialog->tasks().size(), 1);
    QCOMPARE(storedDownloads(), 1);

    view->operatorOf(0)->pauseButton()->click();
    engine()->drainNotices();
    QCOMPARE(engine()->downloadsRunning(), 0);
    QCOMPARE(m_dialog->tasks().at(0).pos, 0);
    QCOMPARE(view->operatorOf(0)->page(), 0);
    // The view keeps a task list of its own, so the return to waiting has to arrive there as well
    // as in the dialog's list.
    QCOMPARE(view->taskList().at(0).pos, 0);
}

void TestDownloadQueueView::refusedStartShowsTheRowStopped()
{
    add(QStringLiteral("A1"));
    // The click shows the row as running at once, before any answer. Only when the refusal is
    // delivered do the row and the task go back to page 0 and pos 0.
    engine()->setOffline(5);
    m_dialog->runningView()->operatorOf(0)->startButton()->click();
    QCOMPARE(m_dialog->runningView()->operatorOf(0)->page(), 1);
    engine()->drainNotices();
    // Set back online before the checks: a failing QCOMPARE returns from the test and would leave
    // the shared engine offline for the tests after it.
    engine()->setOffline(5, false);
    QCOMPARE(engine()->downloadsRunning(), 0);
    QCOMPARE(m_dialog->tasks().at(0).pos, 0);
    QCOMPARE(m_dialog->runningView()->operatorOf(0)->page(), 0);
    // Waiting again, it starts on the next click.
    m_dialog->runningView()->operatorOf(0)->startButton()->click();
    engine()->drainNotices();
    QCOMPARE(engine()->downloadsRunning(), 1);
    QCOMPARE(m_dialog->runningView()->operatorOf(0)->page(), 1);
}

void TestDownloadQueueView::stopWithoutDownloadIsHarmless()
{
    add(QStringLiteral("A1"));
    add(QStringLiteral("B1"));
    // The counter goes on across tests, so the expected value is the earlier count plus one.
    const int before = engine()->repliesOf(LOT_PlayBack_StopDownload);
    // Asks for a stop directly, since a waiting row shows no pause button to click. The engine
    // still answers, and that answer must not change the queue.
    m_dialog->requestDownload(taskOf(QStringLiteral("A1")), false);
    engine()->drainNotices();
    QCOMPARE(engine()->repliesOf(LOT_PlayBack_StopDownload), before + 1);
    QCOMPARE(m_dialog->tasks().size(), 2);
    QCOMPARE(m_dialog->runningView()->table()->rowCount(), 2);
    QCOMPARE(m_dialog->runningView()->operatorOf(0)->page(), 0);
}

void TestDownloadQueueView::secondStartOfARunningSpanIsRefused()
{
    add(QStringLiteral("A1"));
    m_dialog->runningView()->operatorOf(0)->startButton()->click();
    engine()->reportDownload(spanOf(QStringLiteral("A1")), 30);
    engine()->drainNotices();
    const int answers = engine()->repliesOf(LOT_PlayBack_StartDownload);
    // Bypasses the row buttons to send a start for a span already at 30 percent. Unlike the
    // refusal in refusedStartShowsTheRowStopped(), this one must not put the task back to waiting.
    m_dialog->requestDownload(m_dialog->tasks().at(0), true);
    engine()->drainNotices();
    // The engine refused it (0x81000001); the reporting task and its row go on as they were.
    QCOMPARE(engine()->repliesOf(LOT_PlayBack_StartDownload), answers + 1);
    QCOMPARE(engine()->downloadsRunning(), 1);
    QCOMPARE(m_dialog->tasks().at(0).pos, 30);
    QCOMPARE(m_dialog->runningView()->operatorOf(0)->page(), 1);
    QCOMPARE(m_dialog->runningView()->barOf(0)->value(), 30);
}

void TestDownloadQueueView::refusedStoreRowLosesNoTask()
{
    {
        // The inner block ends the lives of the connection and the query before removeDatabase(),
        // which would otherwise warn that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("refuser"));
        db.setDatabaseName(QStringLiteral("db_log.db"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The trigger makes each insert into table_download fail. It is part of the database file,
        // which init() deletes, so it does not reach the next test.
        QVERIFY(query.exec(QStringLiteral(
            "create trigger refuse_download before insert on table_download "
            "begin select raise(abort, 'no room'); end")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("refuser"));
    add(QStringLiteral("A1"));
    add(QStringLiteral("A2"));
    m_dialog->runningView()->operatorOf(0)->startButton()->click();
    engine()->drainNotices();
    loggedLines().clear();
    // The handler is installed just around the completion of A1 and put back before the checks, so
    // that a failing check is still printed.
    const QtMessageHandler previous = qInstallMessageHandler(keepLine);
    engine()->reportDownload(spanOf(QStringLiteral("A1")), 100);
    engine()->drainNotices();
    qInstallMessageHandler(previous);
    QCOMPARE(storedDownloads(), 0);
    // The store's failure is reported in exactly one line; the collected lines are shown if that
    // is not so.
    QVERIFY2(loggedLines().filter(QStringLiteral("addDownload")).size() == 1,
             qPrintable(loggedLines().join(QLatin1Char('\n'))));
    // The queue went on: A1 is gone, A2 runs.
    QCOMPARE(m_dialog->tasks().size(), 1);
    QCOMPARE(m_dialog->tasks().at(0).pos, 1);
    QCOMPARE(engine()->downloadsRunning(), 1);
    QCOMPARE(m_dialog->runningView()->table()->rowCount(), 1);
}

void TestDownloadQueueView::textsAreCutOnCharacters_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");

    const QString two(QChar(0x00FC));   // two UTF-8 bytes
    const QString three(QChar(0x6F22)); // three
    const QString four = QString::fromUcs4(U"\U0001F4F9");
    QTest::newRow("short texts stay whole") << "admin" << "5_1_a" << "/down/5_1_a.dav";
    // Sixteen two-byte characters make 32 bytes, one too many for 31, so the cut falls back to 30
    // and not into the middle of the last one.
    QTest::newRow("two-byte user at 31 bytes") << two.repeated(16) << "n" << "/p";
    // 85 three-byte characters fill 255 bytes exactly, so nothing may be lost at a limit that
    // happens to fit.
    QTest::newRow("three-byte name at 255 bytes") << "u" << three.repeated(200) << "/p";
    // The slash takes one byte and 127 four-byte characters take 508, together 509; the next one
    // would need 513.
    QTest::newRow("four-byte path at 511 bytes") << "u" << "n" << "/" + four.repeated(200);
    // "user " takes 5 bytes and 253 two-byte characters take 506, which fills 511 exactly. The
    // rest of the sentence is cut away, and the user field itself keeps 15 characters.
    QTest::newRow("log text at 511 bytes") << two.repeated(300) << "n" << "/p";
}

void TestDownloadQueueView::textsAreCutOnCharacters()
{
    QFETCH(QString, user);
    QFETCH(QString, name);
    QFETCH(QString, path);

    TaskDownInfo task = taskOf(QStringLiteral("A1"));
    task.filePath = path;
    // The time is given in UTC, so the expected text does not depend on the time zone of the
    // machine.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(kBase, Qt::UTC);
    const LogDBInfo log = VideoDownloadWidget::addTaskLog(task, user, now);
    // QByteArray reads the field up to its terminating zero, so a text that fills its field must
    // still be ended properly.
    QCOMPARE(QByteArray(log.user), wholeCharacters(user, 31));
    QCOMPARE(QByteArray(log.log), wholeCharacters(
        QStringLiteral("user %1 add new download(5_2_20240305101500) task!").arg(user), 511));
    QCOMPARE(QByteArray(log.alarmtime), QByteArray("2024-03-05 10:15:00"));
    // The path comes from the task's filePath and the name from the argument, which lets each data
    // row stretch one of them on its own. No store is involved: the row is built and checked
    // directly.
    const DownloadDBInfo row = VideoDownloadWidget::finishedRow(task, name, now);
    QCOMPARE(QByteArray(row.name), wholeCharacters(name, 255));
    QCOMPARE(QByteArray(row.path), wholeCharacters(path, 511));
    QVERIFY(QString::fromUtf8(row.name).isValidUtf16());
    // Whatever is cut, the stored texts read back as the start of what was given.
    QVERIFY(name.startsWith(QString::fromUtf8(row.name)));
    QVERIFY(path.startsWith(QString::fromUtf8(row.path)));
    QVERIFY(user.startsWith(QString::fromUtf8(log.user)));
}

DOWNLOAD_TEST_MAIN(TestDownloadQueueView)

#include "tst_downloadqueueview.moc"

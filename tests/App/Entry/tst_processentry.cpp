// The process entry in child processes: one instance at a time, the first run, the cancelled
// login, the restart after a logout, the message log and the switch files.

#include "DemoProcess.h"
#include "EntryChild.h"
#include "EntryTest.h"
#include "MessageLog.h"
#include "SwitchFiles.h"

#include "Database/PasswordHash.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "InstanceLock.h"

#include <QLockFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSettings>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <csignal>

using namespace entrytest;

namespace {

// A child run of the process entry in a working folder of its own.
class Child
{
public:
    // All children of one test get the same folder and instance key, so their starts meet at one
    // lock and one shared memory segment. The rest of the environment is the test's own.
    Child(const QString &work, const QString &key, const QString &programFolder)
        : m_work(work)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMORA_INSTANCE_KEY"), key);
        env.insert(QStringLiteral("ENTRY_PROGRAM_FOLDER"), programFolder);
        m_env = env;
        m_process.setWorkingDirectory(work);
        // The child's error output goes straight to that of the test run. What a test checks comes
        // from the report file, not from this process's channels.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    // A failed QVERIFY returns from the test at once, and a test may also end with its child still
    // in the main window. Destroying the owner then kills the child here and waits for its end, so
    // it does not go on holding the key and the folder.
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // Starts this same test program again. main() looks for --entry-child as the first argument
    // only, so further arguments must follow it. Children of one test share the folder, therefore
    // each needs a report name of its own.
    void start(const QString &scenario, const QString &reportName,
        const QStringList &arguments = QStringList())
    {
        m_report = m_work + QLatin1Char('/') + reportName;
        // The scenario and report go into a copy, so m_env keeps only what holds for every start
        // of this object.
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("ENTRY_SCENARIO"), scenario);
        env.insert(QStringLiteral("ENTRY_REPORT"), m_report);
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(),
            QStringList{QStringLiteral("--entry-child")} + arguments);
        // QProcess::processId() gives 0 once the process has ended, but paths() compares the id
        // after the end. It is therefore kept here; it stays 0 if the start fails.
        if (m_process.waitForStarted(30000))
            m_pid = m_process.processId();
    }
    qint64 processId() const { return m_pid; }
    // Waits up to 60 s. QProcess::waitForFinished() also returns false for a process whose end was
    // noticed before, so ask once per run and use the result.
    bool finished() { return m_process.waitForFinished(60000); }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    // Reads the file anew on each call, so it can be asked again and again while the child still
    // writes. Empty lines are dropped, so expected lists hold none.
    QStringList report() const
    {
        return QString::fromUtf8(readAll(m_report)).split(QLatin1Char('\n'),
            Qt::SkipEmptyParts);
    }
    // Matches a whole line, not a part of one: "shown:Main" would not be found in a report that
    // holds "shown:MainWindow".
    bool reported(const QString &line) const { return report().contains(line); }
    QProcess &process() { return m_process; }

private:
    QString m_work;
    QString m_report;
    QProcessEnvironment m_env;
    QProcess m_process;
    qint64 m_pid = 0;
};

// True while a process runs whose command line names this file.
bool processRunning(const QString &file)
{
    const QByteArray name = QFile::encodeName(file);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        // Only the folders of /proc whose names are numbers belong to processes; names such as
        // "self" fail the conversion and are skipped.
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // The arguments in cmdline are separated by zero bytes, so splitting there compares whole
        // arguments and not parts of a longer path. A script run through its interpreter is found
        // too, as its path is one of the interpreter's arguments. A process that ended after the
        // listing fails to open and is passed over.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(name))
            return true;
    }
    return false;
}

// Compared as a whole report line, so it must equal the message character by character, including
// the missing space after "running.".
const QString kAnotherInstance = QStringLiteral(
    "message:Another program instance is already running.Wait until it finishes or close it.");

} // namespace

// Qt Test calls init() and cleanup() around each test function and, for tests with data, around
// each row. Every row thus starts with a new folder, a new key and no user; a test that needs one
// calls addUser() before it starts a child.
class ProcessEntryTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondStartShowsTheMessage();
    void segmentContent_data();
    void segmentContent();
    void startAfterAKilledInstance();
    void crashNoticeShowsOnlyItsMessage();
    void paths_data();
    void paths();
    void messageLog_data();
    void messageLog();
    void messageLogLines_data();
    void messageLogLines();
    void messageLogFromThreads();
    void switchFiles_data();
    void switchFiles();
    void exitSignalsEndTheProgram_data();
    void exitSignalsEndTheProgram();

private:
    void addUser(const QString &name, const QString &password);
    std::unique_ptr<Child> child();
    bool waitForReport(Child &child, const QString &line);

    std::unique_ptr<QTemporaryDir> m_dir;
    // The current folder of the test and the working folder of each Child, so relative names such
    // as config.ini mean the same file on both sides.
    QString m_work;
    QString m_programFolder;
    // Names the shared memory segment and, through instanceLockPath(), the lock file. Tests use it
    // to look at what a child holds.
    QString m_key;
    QString m_oldCurrent;
};

void ProcessEntryTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_work = m_dir->filePath(QStringLiteral("work"));
    m_programFolder = m_dir->filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(m_work));
    QVERIFY(QDir().mkpath(m_programFolder));
    // The relauncher of the program folder notes how it was started.
    QVERIFY(writeScript(m_programFolder + QStringLiteral("/rlaunch"),
        "echo \"$1 $2\" > relaunch.tmp && mv relaunch.tmp relaunch.txt"));
    QVERIFY(QFile::copy(binDir() + QStringLiteral("/language.ini"),
        m_work + QStringLiteral("/language.ini")));
    // The row name joins the key, so rows of one test do not meet each other's segment. Without
    // data the tag is null and adds nothing. Blanks and commas become dashes: "first run
    // confirmed, login remembers" ends as "first-run-confirmed--login-remembers".
    m_key = uniqueKey(QTest::currentTestFunction()) + QString::fromLatin1(QTest::currentDataTag());
    m_key.replace(QLatin1Char(' '), QLatin1Char('-'));
    m_key.replace(QLatin1Char(','), QLatin1Char('-'));
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_work));
}

void ProcessEntryTest::cleanup()
{
    // The database instance is released while its folder is still the current one, then the test
    // steps out of that folder. The folder itself is deleted when the next init() replaces m_dir,
    // or with the test object.
    SqlLogDatabase::release();
    QDir::setCurrent(m_oldCurrent);
}

// Runs in m_work, where the children run as well, and releases the instance before any child
// starts. A failed QVERIFY here leaves only this function, not the calling test; cleanup() then
// does the release.
void ProcessEntryTest::addUser(const QString &name, const QString &password)
{
    PasswordHash::setIterations(1000);
    UserInfo user;
    store::setFieldText(user.name, name);
    store::setFieldText(user.password, password);
    user.right = 0x3fff;
    QVERIFY(SqlLogDatabase::instance()->addUser(user));
    SqlLogDatabase::release();
}

std::unique_ptr<Child> ProcessEntryTest::child()
{
    return std::make_unique<Child>(m_work, m_key, m_programFolder);
}

// Polls for about a minute: 600 rounds of 100 ms. Returns false if the line has not come by then
// or the child ended without it.
bool ProcessEntryTest::waitForReport(Child &child, const QString &line)
{
    for (int i = 0; i < 600; ++i) {
        if (child.reported(line))
            return true;
        // The child may have written the line and ended just after the check above, so the report
        // is read once more before giving up.
        if (child.process().state() == QProcess::NotRunning)
            return child.reported(line);
        // Serves as the pause between rounds and also lets QProcess notice the end of the child,
        // as no event loop runs here to do so.
        child.process().waitForFinished(100);
    }
    return false;
}

void ProcessEntryTest::secondStartShowsTheMessage()
{
    addUser(QStringLiteral("admin"), QStringLiteral("secret"));
    auto first = child();
    // Without an exit step the first child stays in its main window until its Child object is
    // destroyed. Waiting for that window makes sure that it is fully up before the second start.
    first->start(QStringLiteral("login-type+login-press"), QStringLiteral("first.txt"));
    QVERIFY(waitForReport(*first, QStringLiteral("shown:MainWindow")));

    auto second = child();
    second->start(QStringLiteral("login-type+login-press+exit0"), QStringLiteral("second.txt"));
    QVERIFY(second->finished());
    QCOMPARE(second->exitCode(), 0);
    // The whole report is compared, so a login or main window in the second child would fail the
    // test as well.
    QCOMPARE(second->report(), (QStringList{kAnotherInstance, QStringLiteral("returned:0")}));

    // The running instance's segment is as it was.
    QSharedMemory segment(m_key);
    QVERIFY(segment.attach(QSharedMemory::ReadOnly));
    QCOMPARE(QByteArray(static_cast<const char *>(segment.constData()), 3), QByteArray("AAA"));
    segment.detach();
}

void ProcessEntryTest::segmentContent_data()
{
    // "content" replaces the three bytes of a running instance's segment, so it must be three
    // bytes long; "expected" is the full report of a second start. Only "AAA" brings the message,
    // the other values end the start without one.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("restarting BBB") << QByteArray("BBB", 3)
                                    << QStringList{QStringLiteral("returned:0")};
    QTest::newRow("garbage bytes") << QByteArray("\x01\xfe\x7f", 3)
                                   << QStringList{QStringLiteral("returned:0")};
    QTest::newRow("zero bytes") << QByteArray(3, '\0') << QStringList{QStringLiteral("returned:0")};
    QTest::newRow("running AAA") << QByteArray("AAA", 3)
                                 << QStringList{kAnotherInstance, QStringLiteral("returned:0")};
}

void ProcessEntryTest::segmentContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    addUser(QStringLiteral("admin"), QStringLiteral("secret"));
    auto first = child();
    first->start(QStringLiteral("login-type+login-press"), QStringLiteral("first.txt"));
    QVERIFY(waitForReport(*first, QStringLiteral("shown:MainWindow")));
    {
        // The first child stays attached all the while, so detaching here does not remove the
        // segment. The lock keeps out other processes that lock the segment before they use it.
        QSharedMemory segment(m_key);
        QVERIFY(segment.attach());
        segment.lock();
        memcpy(segment.data(), content.constData(), 3);
        segment.unlock();
        segment.detach();
    }
    // While its owner lives, a start ends silently (or with the message for "AAA") and shows
    // no window.
    auto second = child();
    second->start(QStringLiteral("login-type+login-press+exit0"), QStringLiteral("second.txt"));
    QVERIFY(second->finished());
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(second->report(), expected);
}

void ProcessEntryTest::startAfterAKilledInstance()
{
    addUser(QStringLiteral("admin"), QStringLiteral("secret"));
    auto first = child();
    first->start(QStringLiteral("login-type+login-press"), QStringLiteral("first.txt"));
    QVERIFY(waitForReport(*first, QStringLiteral("shown:MainWindow")));
    ::kill(pid_t(first->processId()), SIGKILL);
    // Waits until the killed process is really gone; otherwise the next start could still find a
    // living owner.
    QVERIFY(first->finished());
    {
        // The killed instance left its segment behind (attaching here and detaching again
        // would remove it).
        QSharedMemory segment(m_key);
        // create() is used as a probe: it fails with AlreadyExists while the segment is there, and
        // it does not attach.
        QVERIFY(!segment.create(3));
        QCOMPARE(segment.error(), QSharedMemory::AlreadyExists);
    }
    auto next = child();
    // The leftover segment must not count as a running instance, although a child that reached its
    // main window has "AAA" in it, as secondStartShowsTheMessage() checks. This start has to get
    // past both the segment and the dead owner's lock.
    next->start(QStringLiteral("login-type+login-press+exit0"), QStringLiteral("next.txt"));
    QVERIFY(next->finished());
    QCOMPARE(next->exitCode(), 0);
    QVERIFY(next->reported(QStringLiteral("shown:MainWindow")));
    QVERIFY(!next->reported(kAnotherInstance));
}

void ProcessEntryTest::crashNoticeShowsOnlyItsMessage()
{
    // The notice of a crashed instance comes up beside the instance that runs now: it takes
    // neither the lock nor the segment, and shows nothing but its message.
    addUser(QStringLiteral("admin"), QStringLiteral("secret"));
    auto running = child();
    running->start(QStringLiteral("login-type+login-press"), QStringLiteral("running.txt"));
    QVERIFY(waitForReport(*running, QStringLiteral("shown:MainWindow")));

    auto notice = child();
    // Same scenario as an ordinary start, so only the extra arguments can keep the login away. The
    // exact report below shows that none of the scenario's windows came up.
    notice->start(QStringLiteral("login-type+login-press+exit0"), QStringLiteral("notice.txt"),
        {QStringLiteral("--crash-notice"), QStringLiteral("20260101120000.dmp")});
    QVERIFY(notice->finished());
    QCOMPARE(notice->exitCode(), 0);
    QCOMPARE(notice->report(),
        (QStringList{QStringLiteral("message:tst_ProcessEntry Exception!!!"),
            QStringLiteral("returned:0")}));

    QSharedMemory segment(m_key);
    QVERIFY(segment.attach(QSharedMemory::ReadOnly));
    QCOMPARE(QByteArray(static_cast<const char *>(segment.constData()), 3), QByteArray("AAA"));
    segment.detach();
    QLockFile lock(instanceLockPath(m_key));
    // With a stale time of 0 a lock does not expire by age, however long the other child has run.
    // tryLock(0) does not wait, so its failure means that the running instance still holds the
    // lock.
    lock.setStaleLockTime(0);
    QVERIFY(!lock.tryLock(0));
}

void ProcessEntryTest::paths_data()
{
    // Bytes that no INI reader takes, a zero among them.
    static const char kNotIni[] = "\x00\xff[[[=\n\x01garbage";
    // A scenario is a list of steps joined by "+", and "expected" is the full report in order.
    // "relaunched" says whether the relauncher must have run; the report alone cannot tell, as a
    // restart also ends with "returned:0".
    QTest::addColumn<bool>("withUser");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("relaunched");
    const QString firstRun = QStringLiteral("shown:FirstRun");
    const QString login = QStringLiteral("shown:LoginWindow");
    const QString mainWindow = QStringLiteral("shown:MainWindow");
    const QString returned = QStringLiteral("returned:0");
    QTest::newRow("first run closed") << false << QByteArray() << "firstrun-close"
                                      << QStringList{firstRun, returned} << false;
    // The scenario has no login-type step: the name set up in the first run must already stand in
    // the login window. In the rows with an added user the name is empty, so those that log in
    // type it first.
    QTest::newRow("first run confirmed, login remembers")
        << false << QByteArray() << "firstrun-confirm+login-press+exit0"
        << QStringList{firstRun, login, QStringLiteral("login-name:admin"), mainWindow,
               returned}
        << false;
    QTest::newRow("login cancelled") << true << QByteArray() << "login-cancel"
                                     << QStringList{login, QStringLiteral("login-name:"),
                                            QStringLiteral("pause:1000"), returned}
                                     << false;
    QTest::newRow("exit 0") << true << QByteArray() << "login-type+login-press+exit0"
                            << QStringList{login, QStringLiteral("login-name:"), mainWindow,
                                   returned}
                            << false;
    QTest::newRow("exit 5 restarts") << true << QByteArray() << "login-type+login-press+exit5"
                                     << QStringList{login, QStringLiteral("login-name:"),
                                            mainWindow, returned}
                                     << true;
    // The length is passed because the data starts with a zero byte and would otherwise count as
    // an empty string; minus 1 leaves out the terminator. The expected report equals that of
    // "login cancelled", so an unreadable config changes nothing in it.
    QTest::newRow("config.ini not INI")
        << true << QByteArray(kNotIni, sizeof kNotIni - 1) << "login-cancel"
        << QStringList{login, QStringLiteral("login-name:"), QStringLiteral("pause:1000"),
               returned}
        << false;
}

void ProcessEntryTest::paths()
{
    QFETCH(bool, withUser);
    QFETCH(QByteArray, config);
    QFETCH(QString, scenario);
    QFETCH(QStringList, expected);
    QFETCH(bool, relaunched);
    if (withUser)
        addUser(QStringLiteral("admin"), QStringLiteral("secret"));
    // The file object closes at the end of this block, so the bytes are on disk before the child
    // starts. Rows with empty data run without a config.ini.
    if (!config.isEmpty()) {
        QFile file(QStringLiteral("config.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config);
    }
    auto run = child();
    run->start(scenario, QStringLiteral("report.txt"));
    QVERIFY(run->finished());
    QCOMPARE(run->exitStatus(), QProcess::NormalExit);
    QCOMPARE(run->exitCode(), 0);
    QCOMPARE(run->report(), expected);
    const QString relaunch = m_work + QStringLiteral("/relaunch.txt");
    if (relaunched) {
        // The relauncher is a process of its own and may finish after the child, so its file is
        // awaited for up to 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(relaunch), 30000);
        // The script notes its first two arguments, which must be the program's path and the id of
        // the ended child. trimmed() removes the line end that echo adds.
        QCOMPARE(readAll(relaunch).trimmed(),
            (QCoreApplication::applicationFilePath() + QLatin1Char(' ')
                + QString::number(run->processId()))
                .toUtf8());
    } else {
        // A relauncher started by the child was running before the child ended (a detached
        // start returns once the program runs): it runs still, or it has written its file.
        QVERIFY(!processRunning(m_programFolder + QStringLiteral("/rlaunch")));
        QVERIFY(!QFile::exists(relaunch));
    }
}

void ProcessEntryTest::messageLog_data()
{
    // Only the value 1 turns the log on; 2 is there to show that not every value other than 0
    // does.
    QTest::addColumn<int>("logging");
    QTest::addColumn<bool>("written");
    QTest::newRow("logging 1") << 1 << true;
    QTest::newRow("logging 0") << 0 << false;
    QTest::newRow("logging 2") << 2 << false;
}

void ProcessEntryTest::messageLog()
{
    QFETCH(int, logging);
    QFETCH(bool, written);
    addUser(QStringLiteral("admin"), QStringLiteral("secret"));
    {
        // QSettings writes its file when destroyed at the latest, so the block must end before the
        // child starts.
        QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
        config.setValue(QStringLiteral("system/logging"), logging);
    }
    auto run = child();
    run->start(QStringLiteral("log+login-cancel"), QStringLiteral("report.txt"));
    QVERIFY(run->finished());
    QCOMPARE(run->exitCode(), 0);
    const QByteArray log = readAll(QStringLiteral("vws700log.txt"));
    if (!written) {
        QVERIFY(!QFile::exists(QStringLiteral("vws700log.txt")));
        return;
    }
    // Only the debug line that names TvWall: the warning and the plain line are dropped.
    const QRegularExpression line(QStringLiteral(
        "^Debug: File:\\([^)]*\\) Line:\\(\\d+\\) TvWall probe from the login "
        "\\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)\r\n$"));
    // The pattern covers the whole file, so a second line would fail it. File and line are left
    // open because Qt fills in the message context in release builds only if QT_MESSAGELOGCONTEXT
    // is defined.
    QVERIFY2(line.match(QString::fromUtf8(log)).hasMatch(), log.constData());
}

void ProcessEntryTest::messageLogLines_data()
{
    // The message type travels as int and is cast back in the test. An empty prefix means that no
    // line may come out. The rows show both conditions: the type must be debug, critical or fatal,
    // and the text must contain "TvWall" in exactly this case.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("debug with TvWall") << int(QtDebugMsg) << "TvWall up" << "Debug:";
    QTest::newRow("critical with TvWall") << int(QtCriticalMsg) << "a TvWall fault"
                                          << "Critical:";
    QTest::newRow("fatal with TvWall") << int(QtFatalMsg) << "TvWall" << "Fatal:";
    QTest::newRow("warning with TvWall") << int(QtWarningMsg) << "TvWall" << "";
    QTest::newRow("info with TvWall") << int(QtInfoMsg) << "TvWall" << "";
    QTest::newRow("debug without it") << int(QtDebugMsg) << "tvwall in lower case" << "";
}

void ProcessEntryTest::messageLogLines()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    const QMessageLogContext context("wall.cpp", 42, "f()", "default");
    // Calls the formatter directly instead of sending a message through Qt, so the fatal row does
    // not end the test program.
    const QString line = messageLogLine(QtMsgType(type), context, text);
    if (prefix.isEmpty()) {
        QVERIFY(line.isEmpty());
        return;
    }
    // Start and end are checked apart because the time in the brackets cannot be known beforehand;
    // only its form is tested.
    QVERIFY2(line.startsWith(prefix + QStringLiteral(" File:(wall.cpp) Line:(42) ") + text
                 + QStringLiteral(" (")),
        qPrintable(line));
    QVERIFY(QRegularExpression(QStringLiteral(" \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)$"))
                .match(line)
                .hasMatch());
    const QMessageLogContext empty;
    QVERIFY(messageLogLine(QtMsgType(type), empty, text)
                .startsWith(prefix + QStringLiteral(" File:() Line:(0) ")));
}

void ProcessEntryTest::messageLogFromThreads()
{
    const int threads = 8;
    const int lines = 200;
    QList<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        // Each thread takes its own copy of t, as the loop goes on changing it. The number goes
        // into both the context's line and the text, and the 200 letters make each line long, so
        // pieces of different lines that got mixed would show.
        workers << QThread::create([t] {
            const QMessageLogContext context("thread.cpp", t, "f()", "default");
            for (int i = 0; i < lines; ++i)
                logMessageHandler(QtDebugMsg, context,
                    QStringLiteral("TvWall thread %1 line %2 ").arg(t).arg(i)
                        + QString(200, QLatin1Char('x')));
        });
    }
    // Threads start only after all of them exist, so that they write at the same time as far as
    // possible.
    for (QThread *worker : workers)
        worker->start();
    for (QThread *worker : workers) {
        // A QThread must have finished before it is deleted, hence the wait first.
        QVERIFY(worker->wait(60000));
        delete worker;
    }
    const QList<QByteArray> written = readAll(QStringLiteral("vws700log.txt")).split('\n');
    // 8 threads with 200 lines each give 1600 lines. Each ends in a line feed, so the split leaves
    // one empty piece after the last: 1601. The loop below stops before that piece.
    QCOMPARE(written.size(), threads * lines + 1);
    const QRegularExpression line(QStringLiteral(
        "^Debug: File:\\(thread\\.cpp\\) Line:\\((\\d)\\) TvWall thread (\\d) line \\d+ x{200} "
        "\\([-0-9: ]{19}\\)\r$"));
    for (int i = 0; i < threads * lines; ++i) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(written.at(i)));
        QVERIFY2(match.hasMatch(), written.at(i).constData());
        // The two numbers come from the context and the text of one call; if they differ, parts of
        // two calls ended up in one line. One digit is enough for threads 0 to 7.
        QCOMPARE(match.captured(1), match.captured(2));
    }
}

void ProcessEntryTest::switchFiles_data()
{
    // With 1 the switch file must be called vantor.ini, with the other values vantor_closed.ini.
    // Where neither exists, none may be created. An absent key is represented by 0.
    QTest::addColumn<int>("verifySystem");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    const QString on = QStringLiteral("vantor.ini");
    const QString off = QStringLiteral("vantor_closed.ini");
    QTest::newRow("key absent, enabled file") << 0 << QStringList{on} << QStringList{off};
    QTest::newRow("value 1, disabled file only") << 1 << QStringList{off} << QStringList{on};
    QTest::newRow("value 1, enabled file stays") << 1 << QStringList{on} << QStringList{on};
    QTest::newRow("value 2, enabled file") << 2 << QStringList{on} << QStringList{off};
    QTest::newRow("neither file, value 0") << 0 << QStringList() << QStringList();
    QTest::newRow("neither file, value 1") << 1 << QStringList() << QStringList();
}

void ProcessEntryTest::switchFiles()
{
    QFETCH(int, verifySystem);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    for (const QString &name : before) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("switch");
    }
    applyVerifySwitchFile(verifySystem);
    // Listing by pattern also catches a leftover under the old name, which a check for the
    // expected file alone would miss.
    QStringList present = QDir().entryList({QStringLiteral("vantor*")}, QDir::Files);
    QCOMPARE(present, after);
    // The content must survive: the file is to be moved to its new name, not made afresh.
    for (const QString &name : after)
        QCOMPARE(readAll(name), QByteArray("switch"));
}

void ProcessEntryTest::exitSignalsEndTheProgram_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM (kill, the demo run's clean-up)") << int(SIGTERM);
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    QTest::newRow("SIGHUP (the session ends)") << int(SIGHUP);
}

// A running Lumora over the demo site ends on the signal through its ordinary exit: within
// 10 s, exit code 0, no crash report, no relauncher, every store closed clean.
void ProcessEntryTest::exitSignalsEndTheProgram()
{
    QFETCH(int, signal);
    DemoProcess demo(m_dir->path());
    // The simulators and the seeded data come before Lumora, and the signal waits for the ready
    // line, so it reaches a program that is fully up.
    QVERIFY2(demo.startSimulators(), qPrintable(demo.error));
    QVERIFY2(demo.seed(), qPrintable(demo.error));
    QVERIFY2(demo.startLumora(m_key), qPrintable(demo.error));
    QVERIFY2(demo.waitForLine(demo.readyLine(), 120000),
        qPrintable(demo.lines().join(QLatin1Char('\n'))));

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(::kill(pid_t(demo.lumora.processId()), signal), 0);
    QVERIFY2(demo.lumora.waitForFinished(10000), "Lumora still runs 10 s after the signal");
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(demo.lumora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.lumora.exitCode(), 0);

    const QDir run(demo.runFolder());
    QCOMPARE(run.entryList({QStringLiteral("*.dmp")}, QDir::Files), QStringList());
    // A restart would log in again and say so in the same report.
    QTest::qWait(1500);
    // One login is expected, the one before the signal. A second would mean that the signal led to
    // a restart.
    QCOMPARE(demo.lines().count(QStringLiteral("shown LoginWindow")), 1);
    // SQLite removes these side files when a store is closed in order, so one left behind points
    // to a connection cut off in the middle.
    QCOMPARE(run.entryList({QStringLiteral("*-journal"), QStringLiteral("*-wal")}, QDir::Files),
        QStringList());
    const QStringList stores = run.entryList({QStringLiteral("*.db")}, QDir::Files);
    // Makes sure that the loop below has something to check; an empty list would pass it
    // unnoticed.
    QVERIFY(stores.contains(QStringLiteral("db_device.db")));
    QVERIFY(stores.contains(QStringLiteral("db_log.db")));
    for (const QString &store : stores) {
        const QString connection = QStringLiteral("check-") + store;
        {
            // The inner block destroys the query and the database object before removeDatabase(),
            // which Qt requires: a connection still in use would be reported and its queries would
            // stop working.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(run.filePath(store));
            QVERIFY2(db.open(), qPrintable(store));
            QSqlQuery check(db);
            QVERIFY2(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next(),
                qPrintable(store));
            // For a sound file integrity_check returns a single row, "ok"; otherwise the rows
            // describe the damage.
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    QVERIFY(demo.devsim.stop());
    QVERIFY(demo.facesim.stop());
}

int main(int argc, char **argv)
{
    // Must come before the application object and Qt Test: the child run takes over here with the
    // untouched arguments, and Qt Test would reject the option as unknown.
    if (argc >= 2 && qstrcmp(argv[1], "--entry-child") == 0)
        return entrytest::runEntryChild(argc, argv);
    QApplication app(argc, argv);
    ProcessEntryTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_processentry.moc"

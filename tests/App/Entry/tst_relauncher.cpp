// The relauncher starts the program again only once the old process has ended and the instance
// lock is free, in the same working folder; the program reaches it by absolute path only.

#include "EntryTest.h"
#include "InstanceLock.h"
#include "ProcessEntry.h"

#include <QDateTime>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace entrytest;

class RelauncherTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsTargetAfterTheProcessEnded();
    void startsAtOnceForAGoneProcess();
    void waitsForTheInstanceLock();
    void timeOutStartsNothing();
    void badArguments_data();
    void badArguments();
    void restartRunsTheProgramFoldersRelauncher();

private:
    void startRelauncher(const QStringList &args, const QString &timeoutMs = QString());
    bool waitingLinePrinted();
    qint64 goneProcessId();

    // Owns the folder; m_dir only points into it. init() replaces it, which deletes the previous
    // test's folder and everything the scripts left there.
    std::unique_ptr<QTemporaryDir> m_dirHolder;
    QTemporaryDir *m_dir = nullptr;
    QString m_work;
    QString m_target;
    QString m_key;
    // One QProcess object serves all the tests in turn, so it has to be stopped again before the
    // next start().
    QProcess m_relauncher;
    QProcess m_child;
};

void RelauncherTest::init()
{
    m_dirHolder = std::make_unique<QTemporaryDir>();
    m_dir = m_dirHolder.get();
    QVERIFY(m_dir->isValid());
    m_work = m_dir->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    m_target = m_dir->filePath(QStringLiteral("target.sh"));
    // The target notes when it started (ms since the epoch) and in which folder.
    QVERIFY(writeScript(m_target, "{ date +%s%3N; pwd; } > started.tmp && mv started.tmp "
                                  "started.txt"));
    // startRelauncher() passes this key on to the child, and waitsForTheInstanceLock() builds its
    // lock path from it, so both meet on the same lock.
    m_key = uniqueKey(QTest::currentTestFunction());
}

// Also runs after a failed check, which leaves the test function early: cat may then still wait
// for input that never comes, and the relauncher for cat.
void RelauncherTest::cleanup()
{
    for (QProcess *process : {&m_relauncher, &m_child}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(30000);
        }
    }
}

void RelauncherTest::startRelauncher(const QStringList &args, const QString &timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMORA_INSTANCE_KEY"), m_key);
    if (!timeoutMs.isEmpty())
        env.insert(QStringLiteral("RLAUNCH_TIMEOUT_MS"), timeoutMs);
    m_relauncher.setProcessEnvironment(env);
    // The script writes to relative names, so started.txt shows up in m_work only if the target
    // inherits this folder through the relauncher.
    m_relauncher.setWorkingDirectory(m_work);
    m_relauncher.start(binDir() + QStringLiteral("/rlaunch"), args);
    QVERIFY(m_relauncher.waitForStarted(30000));
}

// The id of a process that has ended and been reaped.
qint64 RelauncherTest::goneProcessId()
{
    QProcess process;
    process.start(QStringLiteral("cat"), QStringList());
    if (!process.waitForStarted(30000))
        return -1;
    // Read while cat still runs, because QProcess reports 0 once the process has ended.
    const qint64 id = process.processId();
    // End of input makes cat exit; waitForFinished() then reaps it, so the id no longer belongs
    // even to a zombie.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return id;
}

// Polls for up to 300 x 100 ms, about 30 s, and collects the output because the line may arrive in
// pieces. The text is consumed here, so a later readAllStandardError() no longer contains it.
bool RelauncherTest::waitingLinePrinted()
{
    QByteArray seen;
    for (int i = 0; i < 300 && !seen.contains("waiting for process"); ++i) {
        m_relauncher.waitForReadyRead(100);
        seen += m_relauncher.readAllStandardError();
    }
    return seen.contains("waiting for process");
}

void RelauncherTest::startsTargetAfterTheProcessEnded()
{
    // cat lives as long as its input stays open.
    m_child.start(QStringLiteral("cat"), QStringList());
    QVERIFY(m_child.waitForStarted(30000));
    startRelauncher({m_target, QString::number(m_child.processId())});
    QVERIFY(waitingLinePrinted());
    QVERIFY(!QFile::exists(m_work + QStringLiteral("/started.txt")));

    // Taken before cat is released: a target that started too early would carry a smaller time
    // stamp and fail the comparison below.
    const qint64 released = QDateTime::currentMSecsSinceEpoch();
    m_child.closeWriteChannel();
    QVERIFY(m_child.waitForFinished(30000));
    QVERIFY(m_relauncher.waitForFinished(30000));
    QCOMPARE(m_relauncher.exitCode(), 0);
    // The relauncher's exit does not mean that the script has written its file yet, hence the
    // polling. The script's mv makes the file appear complete.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_work + QStringLiteral("/started.txt")), 30000);
    const QList<QByteArray> lines = readAll(m_work + QStringLiteral("/started.txt")).split('\n');
    // Output such as "1700000000000\n/tmp/x/work\n" splits into three parts: the time, the folder
    // and an empty rest.
    QVERIFY(lines.size() >= 2);
    QVERIFY2(lines.at(0).toLongLong() >= released, lines.at(0).constData());
    QCOMPARE(QDir(QString::fromLocal8Bit(lines.at(1))).canonicalPath(),
        QDir(m_work).canonicalPath());
}

void RelauncherTest::startsAtOnceForAGoneProcess()
{
    startRelauncher({m_target, QString::number(goneProcessId())});
    QVERIFY(m_relauncher.waitForFinished(30000));
    QCOMPARE(m_relauncher.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_work + QStringLiteral("/started.txt")), 30000);
}

void RelauncherTest::waitsForTheInstanceLock()
{
    // The old process is gone, but a program still holds the instance lock.
    QLockFile lock(instanceLockPath(m_key));
    QVERIFY(lock.tryLock(0));
    startRelauncher({m_target, QString::number(goneProcessId())});
    QVERIFY(waitingLinePrinted());
    // The timeout is the expected result here: half a second after the waiting line the relauncher
    // must still be running.
    QVERIFY(!m_relauncher.waitForFinished(500));
    QVERIFY(!QFile::exists(m_work + QStringLiteral("/started.txt")));
    lock.unlock();
    QVERIFY(m_relauncher.waitForFinished(30000));
    QCOMPARE(m_relauncher.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_work + QStringLiteral("/started.txt")), 30000);
}

void RelauncherTest::timeOutStartsNothing()
{
    m_child.start(QStringLiteral("cat"), QStringList());
    QVERIFY(m_child.waitForStarted(30000));
    // cat's input stays open for the whole test, so only the 300 ms limit can end the wait;
    // cleanup() kills cat afterwards.
    startRelauncher({m_target, QString::number(m_child.processId())}, QStringLiteral("300"));
    QVERIFY(m_relauncher.waitForFinished(30000));
    QVERIFY(m_relauncher.exitCode() != 0);
    QVERIFY(m_relauncher.readAllStandardError().contains("nothing started"));
    QVERIFY(!QFile::exists(m_work + QStringLiteral("/started.txt")));
}

void RelauncherTest::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    // Qt Test calls this function before init() has set m_target for the row, so a row cannot name
    // the script itself; the flag tells badArguments() to put it in front.
    QTest::addColumn<bool>("withTarget");
    QTest::newRow("no argument") << QStringList() << false;
    QTest::newRow("program only") << QStringList() << true;
    QTest::newRow("id not a number") << QStringList{QStringLiteral("abc")} << true;
    QTest::newRow("negative id") << QStringList{QStringLiteral("-5")} << true;
    QTest::newRow("id zero") << QStringList{QStringLiteral("0")} << true;
    QTest::newRow("id with trailing text") << QStringList{QStringLiteral("12x")} << true;
    QTest::newRow("one argument too many")
        << QStringList{QStringLiteral("1"), QStringLiteral("2")} << true;
    QTest::newRow("relative program") << QStringList{QStringLiteral("target.sh"),
        QStringLiteral("999999")} << false;
    QTest::newRow("missing program") << QStringList{QStringLiteral("/nonexistent/Lumora"),
        QStringLiteral("999999")} << false;
}

void RelauncherTest::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(bool, withTarget);
    if (withTarget)
        args.prepend(m_target);
    // With a copy in the working folder, the "relative program" row names a file that does exist
    // there, so it must be refused for being relative and not for being missing.
    QVERIFY(QFile::copy(m_target, m_work + QStringLiteral("/target.sh")));
    startRelauncher(args);
    QVERIFY(m_relauncher.waitForFinished(30000));
    // Tells a deliberate refusal from a crash, which could also leave a non-zero exit code.
    QCOMPARE(m_relauncher.exitStatus(), QProcess::NormalExit);
    QVERIFY(m_relauncher.exitCode() != 0);
    QVERIFY(!m_relauncher.readAllStandardError().isEmpty());
    QVERIFY(!QFile::exists(m_work + QStringLiteral("/started.txt")));
}

void RelauncherTest::restartRunsTheProgramFoldersRelauncher()
{
    // A program folder of its own, whose relauncher notes its arguments; a planted one in the
    // working folder, which is also first on the search path, must never run.
    const QString folder = m_dir->filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeScript(folder + QStringLiteral("/rlaunch"),
        "echo \"$1 $2\" > relauncher.tmp && mv relauncher.tmp relauncher.txt"));
    QVERIFY(writeScript(m_work + QStringLiteral("/rlaunch"), "touch planted.txt"));
    const QString oldCurrent = QDir::currentPath();
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_work) + ':' + oldPath);
    QVERIFY(QDir::setCurrent(m_work));
    setProgramPath(folder + QStringLiteral("/Lumora"));
    restartApplication();
    // Put back before the checks below, since a failing check returns at once and would leave the
    // changed folder and PATH to the rest of the process.
    QDir::setCurrent(oldCurrent);
    qputenv("PATH", oldPath);

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_work + QStringLiteral("/relauncher.txt")), 30000);
    // Expects "<folder>/Lumora <pid>", the same program and process id order that
    // startRelauncher() is given in the other tests; the id is that of this test process.
    QCOMPARE(readAll(m_work + QStringLiteral("/relauncher.txt")).trimmed(),
        (folder + QStringLiteral("/Lumora ")).toUtf8()
            + QByteArray::number(QCoreApplication::applicationPid()));
    QVERIFY(!QFile::exists(m_work + QStringLiteral("/planted.txt")));
}

QTEST_GUILESS_MAIN(RelauncherTest)
#include "tst_relauncher.moc"

// A fatal signal leaves one text report of mode 0600, starts the notice process with its name
// and ends the process by the signal; the optional library adds the frames' function names.

#include "EntryTest.h"

#include <QDateTime>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

using namespace entrytest;

class CrashReportTest : public QObject
{
    Q_OBJECT

private slots:
    void report_data();
    void report();
    void overwritesAnOlderReportOfTheSameSecond();

private:
    // Runs the crash program in `work` and returns the shell's status (128 + the signal).
    int crash(const QString &work, const QString &kind, const QString &libraryFolder,
        QByteArray *stderrText);
};

// The shell gets the program as $0 and the rest as "$@", so paths with spaces stay whole, and it
// writes the exit status to status.txt. For a segv the supervisor exits with 128 + 11, so 139
// comes back. A shell that doesn't finish within 60 seconds gives -1.
int CrashReportTest::crash(const QString &work, const QString &kind,
    const QString &libraryFolder, QByteArray *stderrText)
{
    QProcess shell;
    // The notice and status files have relative names, so they land in the test's own folder.
    shell.setWorkingDirectory(work);
    // Supervised, so the notice processes have ended too when it returns.
    QStringList args{QStringLiteral("-c"), QStringLiteral("\"$0\" \"$@\"; echo $? > status.txt"),
        binDir() + QStringLiteral("/crash_target"), QStringLiteral("supervise"), kind};
    // Only a null string leaves the argument out; an empty but non-null one would still be passed
    // on.
    if (!libraryFolder.isNull())
        args << libraryFolder;
    shell.start(QStringLiteral("/bin/sh"), args);
    if (!shell.waitForFinished(60000))
        return -1;
    *stderrText = shell.readAllStandardError();
    // A missing or empty status file reads as 0, which can't pass for a crash, as the tests expect
    // 128 or more.
    return readAll(work + QStringLiteral("/status.txt")).trimmed().toInt();
}

// Looks at the folder's own files, not at subfolders. The pattern matches anywhere in a name, so
// callers anchor it with ^ and $.
QStringList filesMatching(const QString &folder, const QString &pattern)
{
    QStringList names;
    const QRegularExpression name(pattern);
    for (const QString &file : QDir(folder).entryList(QDir::Files)) {
        if (name.match(file).hasMatch())
            names << file;
    }
    return names;
}

// Rows without the library still fill the function column, but report() reads it only when the
// library is used.
void CrashReportTest::report_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withLibrary");
    QTest::addColumn<QString>("function"); // a frame the library names
    const QString crashNow = QStringLiteral("crashNow");
    QTest::newRow("segv, library") << "segv" << SIGSEGV << "SIGSEGV" << true << crashNow;
    QTest::newRow("segv, no library") << "segv" << SIGSEGV << "SIGSEGV" << false << crashNow;
    QTest::newRow("abort, library") << "abort" << SIGABRT << "SIGABRT" << true << crashNow;
    QTest::newRow("abort, no library") << "abort" << SIGABRT << "SIGABRT" << false << crashNow;
    QTest::newRow("fpe") << "fpe" << SIGFPE << "SIGFPE" << true << crashNow;
    QTest::newRow("ill") << "ill" << SIGILL << "SIGILL" << false << crashNow;
    QTest::newRow("bus") << "bus" << SIGBUS << "SIGBUS" << true << crashNow;
    // A fault inside the allocator leaves its lock held; the dying process still ends.
    QTest::newRow("segv, a fork handler's lock held")
        << "segv-lock-held" << SIGSEGV << "SIGSEGV" << true << crashNow;
    // Two threads at once: still one report, one trace and one notice.
    const QString together = QStringLiteral("faultTogether");
    // The second thread starts in faultTogether and has no crashNow on its stack, so only this
    // name is sure to appear whichever thread is reported.
    QTest::newRow("segv in two threads, library")
        << "segv-two-threads" << SIGSEGV << "SIGSEGV" << true << together;
    QTest::newRow("segv in two threads, no library")
        << "segv-two-threads" << SIGSEGV << "SIGSEGV" << false << together;
}

void CrashReportTest::report()
{
    QFETCH(QString, kind);
    QFETCH(int, signal);
    QFETCH(QString, name);
    QFETCH(bool, withLibrary);
    QFETCH(QString, function);
    QTemporaryDir work;
    QTemporaryDir emptyFolder;
    QByteArray errors;
    // The folder without a library exists but is empty, so loading is tried and fails, which the
    // error count below relies on.
    const int status = crash(work.path(), kind, withLibrary ? binDir() : emptyFolder.path(),
        &errors);
    QCOMPARE(status, 128 + signal);

    // Fourteen digits are a time down to the second: four for the year and two each for month,
    // day, hour, minute and second.
    const QStringList reports = filesMatching(work.path(), QStringLiteral("^\\d{14}\\.dmp$"));
    QCOMPARE(reports.size(), 1);
    const QString report = work.filePath(reports.first());
    QCOMPARE(fileMode(report), 0600);
    const QByteArray text = readAll(report);
    // For a segv this looks for "Signal: 11 (SIGSEGV)".
    QVERIFY2(text.contains(QStringLiteral("Signal: %1 (%2)").arg(signal).arg(name).toUtf8()),
        text.left(400).constData());
    QCOMPARE(text.count("Crash report"), 1);
    QVERIFY(text.contains("Fault address: 0x"));
    QVERIFY(text.contains(QByteArray("Process: ")));
    // Asks for at least two frames, with the first directly below the heading.
    QVERIFY(QRegularExpression(QStringLiteral("\nFrames:\n#0 0x[0-9a-f]+\n#1 0x"))
                .match(QString::fromUtf8(text)).hasMatch());
    const int map = text.indexOf("Memory map:\n");
    QVERIFY(map > 0);
    // Searches from the heading on, since the program's name may also stand earlier in the report;
    // if it is absent, -1 fails the comparison.
    QVERIFY(text.indexOf("crash_target", map) > map);

    // One notice, started with the report's name.
    QCOMPARE(readAll(work.filePath(QStringLiteral("notice.txt"))),
        reports.first().toUtf8() + '\n');

    const QStringList traces = filesMatching(work.path(), QStringLiteral("^\\d{14}\\.trace$"));
    const int failedLoads = errors.count("Loading the crash-report library failed");
    if (withLibrary) {
        QCOMPARE(failedLoads, 0);
        QCOMPARE(traces.size(), 1);
        const QString trace = work.filePath(traces.first());
        QCOMPARE(fileMode(trace), 0600);
        const QByteArray frames = readAll(trace);
        QVERIFY(frames.contains(name.toUtf8()));
        // The crash functions are extern "C", so their names appear unmangled and a plain search
        // finds them.
        QVERIFY2(frames.contains(function.toUtf8()), frames.constData());
        QCOMPARE(frames.count("Fatal signal"), 1);
    } else {
        QCOMPARE(failedLoads, 1);
        QVERIFY(traces.isEmpty());
    }
}

void CrashReportTest::overwritesAnOlderReportOfTheSameSecond()
{
    // Reports for the seconds round the crash already exist, open to everyone.
    QTemporaryDir work;
    const QDateTime now = QDateTime::currentDateTime();
    // The report's second can't be known beforehand, so 33 files cover two seconds before now to
    // thirty after, leaving time for a slow start.
    for (int second = -2; second <= 30; ++second) {
        const QString file = work.filePath(
            now.addSecs(second).toString(QStringLiteral("yyyyMMddHHmmss")) + ".dmp");
        QFile older(file);
        QVERIFY(older.open(QIODevice::WriteOnly));
        // Long filler, so that a report written over it without truncation would leave a tail of
        // x's.
        older.write(QByteArray(100000, 'x'));
        older.close();
        // Mode 0604, so the check for 0600 below passes only if the crash tightened the existing
        // file's mode.
        QVERIFY(older.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    }
    QByteArray errors;
    QCOMPARE(crash(work.path(), QStringLiteral("segv"), binDir(), &errors), 128 + SIGSEGV);
    int written = 0;
    for (const QString &name : filesMatching(work.path(), QStringLiteral("^\\d{14}\\.dmp$"))) {
        const QByteArray text = readAll(work.filePath(name));
        // Files of the other seconds still begin with filler and are passed over.
        if (!text.startsWith("Crash report"))
            continue;
        ++written;
        QCOMPARE(fileMode(work.filePath(name)), 0600);
        QVERIFY(!text.contains("xxxxxxxxxx"));
    }
    // Zero would mean that no file was replaced, more than one that the crash wrote several
    // reports.
    QCOMPARE(written, 1);
}

// No display is needed, as the crashes happen in child processes.
QTEST_GUILESS_MAIN(CrashReportTest)
#include "tst_crashreport.moc"

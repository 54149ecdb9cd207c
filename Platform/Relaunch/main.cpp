// rlaunch PROGRAM PID: waits until the process PID has ended and the instance lock is free,
// then starts PROGRAM detached in the same working folder.

#include "InstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

const int kPollMs = 100;
const int kDefaultTimeoutMs = 60000;

// The process's start time in clock ticks since boot (field 22 of its stat line), or -1 when
// it is gone or only a zombie is left.
qint64 processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces; the fields follow its last ')'.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is the state (field 3), so the start time (field 22) is fields[19].
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
        return -1;
    bool ok = false;
    const qint64 start = fields.at(19).toLongLong(&ok);
    return ok ? start : -1;
}

bool lockIsFree(const QString &path)
{
    QLockFile lock(path);
    // Only a dead holder makes a lock stale, never its age: a program may run for days.
    // A stale lock of a killed process counts as free; tryLock removes it.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return false;
    lock.unlock();
    return true;
}

int timeoutMs()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("RLAUNCH_TIMEOUT_MS", &ok);
    return ok && value > 0 ? value : kDefaultTimeoutMs;
}

int fail(const char *text)
{
    std::fprintf(stderr, "rlaunch: %s\n", text);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail("usage: rlaunch PROGRAM PID");
    const QFileInfo program(args.at(1));
    if (!program.isAbsolute() || !program.isFile() || !program.isExecutable())
        return fail("PROGRAM must be the absolute path of an executable file");
    bool ok = false;
    const qint64 pid = args.at(2).toLongLong(&ok);
    if (!ok || pid <= 0)
        return fail("PID must be a positive process id");

    const QString lockPath = instanceLockPath(instanceKeyFromEnvironment(QStringLiteral("vws700")));
    const qint64 startTime = processStartTime(pid);
    std::fprintf(stderr, "rlaunch: waiting for process %lld\n", static_cast<long long>(pid));
    std::fflush(stderr);
    QElapsedTimer clock;
    clock.start();
    const int limit = timeoutMs();
    for (;;) {
        const qint64 now = processStartTime(pid);
        const bool ended = now < 0 || now != startTime;
        if (ended && lockIsFree(lockPath))
            break;
        if (clock.elapsed() >= limit) {
            std::fprintf(stderr, "rlaunch: process %lld did not end in %d ms; nothing started\n",
                static_cast<long long>(pid), limit);
            return 3;
        }
        QThread::msleep(kPollMs);
    }
    if (!QProcess::startDetached(program.absoluteFilePath(), {}, QDir::currentPath()))
        return fail("the program could not be started");
    return 0;
}

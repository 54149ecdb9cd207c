#pragma once

// Shared by the process entry's tests: the build's program folder, small scripts that record
// how they were started, and waits on child processes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTest>

#include <sys/stat.h>

namespace entrytest {

inline QString binDir()
{
    return qEnvironmentVariable("LUMORA_BUILD_DIR") + QStringLiteral("/bin");
}

// An executable shell script.
inline bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline int fileMode(const QString &file)
{
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

inline bool writeFile(const QString &name, const QByteArray &content, int mode = 0600)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(content);
    file.close();
    return ::chmod(QFile::encodeName(name).constData(), mode_t(mode)) == 0;
}

// A key of its own for the segment and the lock, so parallel runs never meet.
inline QString uniqueKey(const char *name)
{
    return QStringLiteral("lumora-test-%1-%2").arg(QLatin1String(name)).arg(
        QCoreApplication::applicationPid());
}

} // namespace entrytest

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <map>

// Voluntary context switches (the times a thread went to sleep and woke again) of every
// thread of this process, or of the threads of one name, by thread id, as the kernel counts
// them.
inline std::map<QString, long long> voluntarySwitchesByThread(const QByteArray &name = {})
{
    static const QByteArray field("voluntary_ctxt_switches:");
    std::map<QString, long long> result;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!name.isEmpty()) {
            QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
                continue;
        }
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                result[task] = line.mid(field.size()).trimmed().toLongLong();
        }
    }
    return result;
}

// The switches between two readings by the threads' names ("play-port"; unnamed threads go
// by the program's name); a thread born in between counts whole.
inline std::map<QString, long long>
voluntarySwitchesByNameSince(const std::map<QString, long long> &before)
{
    std::map<QString, long long> result;
    for (const auto &thread : voluntarySwitchesByThread()) {
        QFile comm(QStringLiteral("/proc/self/task/") + thread.first + QStringLiteral("/comm"));
        const QString name = comm.open(QIODevice::ReadOnly)
                                 ? QString::fromLocal8Bit(comm.readAll().trimmed())
                                 : QString();
        const auto earlier = before.find(thread.first);
        result[name] += thread.second - (earlier == before.end() ? 0 : earlier->second);
    }
    return result;
}

// The switches between two readings; a thread born in between counts whole.
inline long long voluntarySwitchesSince(const std::map<QString, long long> &before,
                                        const QByteArray &name = {})
{
    long long total = 0;
    for (const auto &thread : voluntarySwitchesByThread(name)) {
        const auto earlier = before.find(thread.first);
        total += thread.second - (earlier == before.end() ? 0 : earlier->second);
    }
    return total;
}

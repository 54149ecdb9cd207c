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

// What a reading by thread id gained since an earlier one, by the threads' names
// ("play-port"; unnamed threads go by the program's name); a thread born in between counts
// whole, one gone in between not at all.
template <typename Value>
std::map<QString, Value> byThreadNameSince(const std::map<QString, Value> &now,
                                           const std::map<QString, Value> &before)
{
    std::map<QString, Value> result;
    for (const auto &thread : now) {
        QFile comm(QStringLiteral("/proc/self/task/") + thread.first + QStringLiteral("/comm"));
        const QString name = comm.open(QIODevice::ReadOnly)
                                 ? QString::fromLocal8Bit(comm.readAll().trimmed())
                                 : QString();
        const auto earlier = before.find(thread.first);
        result[name] += thread.second - (earlier == before.end() ? Value() : earlier->second);
    }
    return result;
}

// The switches between two readings by the threads' names.
inline std::map<QString, long long>
voluntarySwitchesByNameSince(const std::map<QString, long long> &before)
{
    return byThreadNameSince(voluntarySwitchesByThread(), before);
}

// Processor seconds so far of every thread of this process, by thread id, as the scheduler
// counts them (nanoseconds on a processor).
inline std::map<QString, double> cpuSecondsByThread()
{
    std::map<QString, double> result;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedule(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (schedule.open(QIODevice::ReadOnly))
            result[task] = schedule.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return result;
}

// The processor seconds between two readings by the threads' names.
inline std::map<QString, double> cpuSecondsByNameSince(const std::map<QString, double> &before)
{
    return byThreadNameSince(cpuSecondsByThread(), before);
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

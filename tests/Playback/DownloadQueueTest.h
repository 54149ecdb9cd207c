#pragma once

// Download tasks of the queue's tests: A = device 5 channel 2, B = device 5 channel 3,
// C = device 6 channel 1; the number picks a five-minute span, ten minutes apart, from kBase.

#include "Records/TaskDownInfo.h"

#include <QString>

#include <cstdint>

namespace downloadqueuetest {

const int64_t kBase = 1709633700; // 2024-03-05 10:15:00 UTC

inline TaskDownInfo taskOf(const QString &name)
{
    TaskDownInfo task;
    const QChar channel = name.at(0);
    task.devId = channel == QLatin1Char('C') ? 6 : 5;
    task.chanId = channel == QLatin1Char('A') ? 2 : channel == QLatin1Char('B') ? 3 : 1;
    const int n = name.midRef(1).toInt();
    task.startTime = QDateTime::fromSecsSinceEpoch(kBase + (n - 1) * 600);
    task.stopTime = QDateTime::fromSecsSinceEpoch(kBase + (n - 1) * 600 + 300);
    task.taskId = n;
    return task;
}

} // namespace downloadqueuetest

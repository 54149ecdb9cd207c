#pragma once

// Download tasks of the queue's tests: A = device 5 channel 2, B = device 5 channel 3,
// C = device 6 channel 1; the number picks a five-minute span, ten minutes apart, from kBase.

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Records/TaskDownInfo.h"

#include <QString>

#include <cstdint>
#include <cstring>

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

inline // A download notice as the facade converts it: the channel 0-based, the span in the record.
void sendNotice(int type, const TaskDownInfo &task, int state, int percent = 0,
                const QString &path = QString())
{
    auto *notice = new DEVICENOTICE;
    notice->type = type;
    notice->deviceId = QString::number(task.devId);
    notice->channel = task.chanId - 1;
    notice->state = state;
    notice->value2 = percent;
    notice->text = path;
    char *record = new char[616]();
    const int64_t start = task.startTime.toSecsSinceEpoch();
    const int64_t stop = task.stopTime.toSecsSinceEpoch();
    std::memcpy(record + 16, &start, sizeof start);
    std::memcpy(record + 24, &stop, sizeof stop);
    notice->attachOwnedData(record, 1);
    notice->AddRef();
    emit CCommon::instance()->signalDeviceNotice(notice);
    notice->Release();
}

} // namespace downloadqueuetest

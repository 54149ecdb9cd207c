/*
 * Marks a shared memory segment to announce an intended end of the program, and asks for a restart
 * by a signal after marking. The segment's key is guarded by a mutex and handed out as a copy.
 */
#include "InstanceSegment.h"

#include "CCommon.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSharedMemory>

#include <cstring>

namespace {

QMutex g_keyLock;
QString g_key = QStringLiteral("vws700");

} // namespace

QString instanceSegmentKey()
{
    QMutexLocker lock(&g_keyLock);
    return g_key;
}

void setInstanceSegmentKey(const QString &key)
{
    QMutexLocker lock(&g_keyLock);
    g_key = key;
}

void markInstanceSegment()
{
    QSharedMemory segment(instanceSegmentKey());
    // Attaching never creates a segment, so without one there is nothing to mark.
    if (!segment.attach(QSharedMemory::ReadWrite))
        return;
    // The size is tested first, as a segment under 3 bytes would be overrun; the lock keeps other
    // processes that take it from seeing a partial mark.
    if (segment.size() >= 3 && segment.lock()) {
        memcpy(segment.data(), "BBB", 3);
        segment.unlock();
    }
    segment.detach();
}

void requestAppRestart()
{
    markInstanceSegment();
    emit CCommon::instance()->signalAppReboot();
}

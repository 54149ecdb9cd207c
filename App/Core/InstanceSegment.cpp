#include "InstanceSegment.h"

#include <QMutex>
#include <QMutexLocker>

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

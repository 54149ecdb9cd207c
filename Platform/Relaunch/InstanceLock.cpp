#include "InstanceLock.h"

#include <QDir>

QString instanceLockPath(const QString &key)
{
    return QDir(QDir::tempPath()).filePath(key + QStringLiteral(".lock"));
}

QString instanceKeyFromEnvironment(const QString &fallback)
{
    const QString key = qEnvironmentVariable("LUMORA_INSTANCE_KEY");
    // The key becomes a file name: nothing that leaves the temporary folder.
    if (key.isEmpty() || key.contains(QLatin1Char('/')) || key.startsWith(QLatin1Char('.')))
        return fallback;
    return key;
}

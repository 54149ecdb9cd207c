#include "GlobalDataCenter.h"

#include <QSettings>

namespace {

GlobalDataCenter *g_instance = nullptr;

QVariant configValue(const QString &key)
{
    QSettings settings(QStringLiteral("config.ini"), QSettings::IniFormat);
    return settings.value(key);
}

} // namespace

GlobalDataCenter *GlobalDataCenter::instance()
{
    if (!g_instance)
        g_instance = new GlobalDataCenter;
    return g_instance;
}

void GlobalDataCenter::logKeep(int &value) const
{
    value = configValue(QStringLiteral("system/logkeep")).toInt();
}

int GlobalDataCenter::alarmPicOver() const
{
    return configValue(QStringLiteral("system/alarmpicover")).toInt();
}

void GlobalDataCenter::storePath(QString &path) const
{
    path = configValue(QStringLiteral("system/storepath")).toString();
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
}

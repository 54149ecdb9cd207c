/*
 * Ages out table_log rows and alarm pictures by limits read from GlobalDataCenter. clearLogs()
 * works on the calling thread: it turns the setting into days, opens the connection, gathers
 * expired ids, deletes them in one transaction and closes again. The timer armed in the
 * constructor drives onTimeout(), which passes the picture work to the global thread pool.
 * Scheduled and direct picture calls share one AlarmPicturePurge.
 */
#include "Database/ClearLogs.h"

#include "Database/AlarmPicturePurge.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "GlobalDataCenter.h"
#include "lumora/Clock.h"

#include <QDebug>
#include <QSqlQuery>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <iterator>
#include <vector>

const char *const ClearLogs::kConnectionName = "clearlogs";

namespace {
ClearLogs *g_clearLogs = nullptr;
}

ClearLogs *ClearLogs::instance()
{
    if (!g_clearLogs)
        g_clearLogs = new ClearLogs;
    return g_clearLogs;
}

ClearLogs *ClearLogs::existing()
{
    return g_clearLogs;
}

void ClearLogs::destroyInstance()
{
    delete g_clearLogs;
    g_clearLogs = nullptr;
}

ClearLogs::ClearLogs(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_picturePurge(std::make_shared<AlarmPicturePurge>())
{
    m_timer->setInterval(kPictureIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &ClearLogs::onTimeout);
    m_timer->start();
}

ClearLogs::~ClearLogs()
{
    // Each pool job holds its own reference to the purge, so the cancel request still reaches a
    // job that runs on after this object is gone.
    m_picturePurge->cancel();
    store::closeConnection(m_db, QLatin1String(kConnectionName));
}

// Settings 0 to 4 pick from the table, so 2 keeps 30 days; from 5 up the number is itself the
// days, so 45 keeps 45.
int ClearLogs::logKeepDays(int setting)
{
    static const int kPeriods[] = {7, 15, 30, 60, 90};
    if (setting >= 0 && setting < int(std::size(kPeriods)))
        return kPeriods[setting];
    // A negative keep period would reach into the future and empty the whole log.
    return setting < 0 ? -1 : setting;
}

void ClearLogs::openDatabase()
{
    store::takeConnection(m_db, QLatin1String(kConnectionName));
    m_db.setDatabaseName(QLatin1String(SqlLogDatabase::kFileName));
    if (!m_db.open())
        qDebug() << "Clearlogs_open_error!";
}

void ClearLogs::clearLogs()
{
    int setting = 0;
    GlobalDataCenter::instance()->logKeep(setting);
    const int days = logKeepDays(setting);
    if (days < 0)
        return;
    openDatabase();
    const QDate today = lumora::clock().localNow().date();
    m_db.transaction();
    {
        QSqlQuery rows(m_db);
        rows.setForwardOnly(true);
        // Ids are gathered first and deleted after finish(), so no row is removed from under the
        // open select.
        std::vector<int> expired;
        if (!rows.exec(QStringLiteral("select * from table_log"))) {
            qDebug() << "Clearlogs_delete_error!";
        } else {
            while (rows.next()) {
                // A time that does not read as a date is older than any limit.
                const QDate day = store::storeTime(rows.value(4).toString()).date();
                // The limit day itself is kept: with 7 days, a row of the 1st survives on the 8th
                // and goes on the 9th.
                if (!day.isValid() || day.addDays(days) < today)
                    expired.push_back(rows.value(0).toInt());
            }
        }
        rows.finish();
        QSqlQuery remove(m_db);
        remove.prepare(QStringLiteral("delete from table_log where id=:num"));
        for (int id : expired) {
            remove.bindValue(QStringLiteral(":num"), id);
            if (!remove.exec())
                qDebug() << "Clearlogs_delete_error!";
        }
    }
    m_db.commit();
    m_db.close();
}

void ClearLogs::onTimeout()
{
    const int days = GlobalDataCenter::instance()->alarmPicOver();
    if (days <= 0)
        return;
    QString root;
    GlobalDataCenter::instance()->storePath(root);
    const QDate today = lumora::clock().localNow().date();
    std::shared_ptr<AlarmPicturePurge> purge = m_picturePurge;
    // The job captures copies and not this, so it can outlive the object; settings and clock are
    // read before the thread switch.
    QtConcurrent::run(QThreadPool::globalInstance(), [purge, days, root, today] {
        purge->clearAlarmPictures(days, root, today);
    });
}

void ClearLogs::clearAlarmPictures(int days, const QString &storageRoot)
{
    m_picturePurge->clearAlarmPictures(days, storageRoot, lumora::clock().localNow().date());
}

void ClearLogs::removeDir(const QString &path)
{
    m_picturePurge->removeDir(path);
}

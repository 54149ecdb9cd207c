#pragma once

// Shared by the event centre's tests: alarm notices as the facade hands them on, fresh stores
// in the test's working folder and a look at the rows the window wrote.

#include "EventPlanTestSupport.h"
#include "StoreTestSupport.h"

#include "DEVICENOTICE.h"
#include "Database/SqlEventDatabase.h"
#include "Managers/EventPlanManage.h"
#include "Records/EventDBInfo.h"

#include <QFile>
#include <QVector>

#include <cstring>
#include <memory>

namespace eventtest {

constexpr int kDeviceAlarm = 801;
constexpr int kIntelligentAlarm = 804;

// One alarm notice; the caller owns it.
inline std::unique_ptr<DEVICENOTICE> alarm(int type, const QString &device = QStringLiteral("12"),
                                           int channel = 2, const QString &picture = QString(),
                                           int state = 1,
                                           const QString &time = QStringLiteral(
                                               "2026-01-05 10:15:30"))
{
    std::unique_ptr<DEVICENOTICE> notice(new DEVICENOTICE);
    notice->type = picture.isEmpty() && type < 50 ? kDeviceAlarm : kIntelligentAlarm;
    notice->code = type;
    notice->deviceId = device;
    notice->channel = channel;
    notice->state = state;
    notice->time = time;
    notice->picturePath = picture;
    return notice;
}

// Two rectangle items and two face items with different boxes, so a row shows which it took.
inline void attachItems(DEVICENOTICE &notice, int count = 2, bool rects = true, bool faces = true)
{
    notice.itemCount = count;
    if (rects) {
        notice.rectItems = new char[16 * size_t(count)]();
        for (int i = 0; i < count; ++i) {
            const int box[4] = {1 + i, 2 + i, 3 + i, 4 + i};
            std::memcpy(notice.rectItems + 16 * i, box, sizeof box);
        }
    }
    if (faces) {
        notice.faceItems = new char[244 * size_t(count)]();
        for (int i = 0; i < count; ++i) {
            const int box[4] = {100 + i, 200 + i, 300 + i, 400 + i};
            std::memcpy(notice.faceItems + 244 * i + 200, box, sizeof box);
        }
    }
}

inline SqlEventDatabase *freshEventStore()
{
    return storetest::freshStore<SqlEventDatabase>(
        QString::fromLatin1(SqlEventDatabase::kFileName));
}

// Event plans of the real manager on an empty file.
inline EventPlanManage *freshPlans()
{
    EventPlanManage::destroyInstance();
    QFile::remove(QLatin1String(EventPlanManage::kFileName));
    return EventPlanManage::instance();
}

// A plan of `level` covering that alarm type on the device's channel.
inline void coverWithPlan(int device, int channel, int alarmType, int level)
{
    EventPlanManage *plans = EventPlanManage::instance();
    plantest::startPlan(plans, device, alarmType, channel, level);
    plans->saveNewPlan();
}

struct StoredRow
{
    int id;
    int type;
    int subType;
    int level;
    int dev;
    int chan;
    QString time;
    QString picture;
    QString preview;
};

// Every "table_alarm" row with its media, oldest id first.
inline QVector<StoredRow> storedRows()
{
    QVector<StoredRow> rows;
    storetest::RawFile file(QString::fromLatin1(SqlEventDatabase::kFileName));
    const int count = file.count(QStringLiteral("table_alarm"));
    for (int i = 0; i < count; ++i) {
        const QString at = QStringLiteral(" from table_alarm order by id limit 1 offset %1").arg(i);
        StoredRow row;
        row.id = file.value(QStringLiteral("select id") + at).toInt();
        row.type = file.value(QStringLiteral("select alarmtype") + at).toInt();
        row.subType = file.value(QStringLiteral("select alarmsubtype") + at).toInt();
        row.level = file.value(QStringLiteral("select alarmlevel") + at).toInt();
        row.dev = file.value(QStringLiteral("select dev") + at).toInt();
        row.chan = file.value(QStringLiteral("select chan") + at).toInt();
        row.time = file.value(QStringLiteral("select alarmtime") + at).toString();
        row.picture = file.value(QStringLiteral("select picture from table_alarm_media where "
                                                "alarmid=?"), {row.id}).toString();
        row.preview = file.value(QStringLiteral("select hispicture from table_alarm_media "
                                                "where alarmid=?"), {row.id}).toString();
        rows << row;
    }
    return rows;
}

} // namespace eventtest

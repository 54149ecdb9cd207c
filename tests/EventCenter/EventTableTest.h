#pragma once

// Shared by the alarm table's tests: a fresh site with two cameras, events stored in batches
// with their marks, stars and handling, and the table's message boxes and save questions
// recorded.

#include "EventVideoTest.h"
#include "KitTest.h"

#include "EventGradeWidget.h"
#include "LeftEventListWidget.h"

#include "Managers/MessageCenter.h"
#include "Widgets/SaveFileAsker.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>

#include <vector>

namespace eventtabletest {

using namespace eventvideotest;

constexpr int kNvr = 3;
constexpr int kYard = 4;

// How stored events look beyond their time.
struct Kind
{
    int marked = 0;
    int favorite = 0;
    int type = 3;
    int level = 2;
    int dealResult = 0;
    int dev = kNvr;
    int chan = 1;
    QString dealView;
};

// `count` events one minute apart, the first at `first`, in one batch; with their ids.
inline QVector<EventDBInfo> storeEvents(int count, const Kind &kind,
                                        const QString &first = QStringLiteral(
                                            "2026-01-05 08:00:00"))
{
    std::vector<EventDBInfo> events(size_t(std::max(count, 0)));
    QList<EventDBInfo *> batch;
    const QDateTime start = QDateTime::fromString(first, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int i = 0; i < count; ++i) {
        EventDBInfo &e = events[size_t(i)];
        e = alarmEvent(0, kind.dev, kind.chan,
                       start.addSecs(60 * i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                       kind.type, kind.level);
        e.dealResult = kind.dealResult;
        batch.append(&e);
    }
    if (!SqlEventDatabase::instance()->addEvents(batch))
        return {};
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(SqlEventDatabase::kConnectionName));
    db.transaction();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("update table_alarm set marked=?, favorate=?, dealview=? "
                                  "where id=?"));
    QVector<EventDBInfo> stored;
    for (EventDBInfo &e : events) {
        e.marked = kind.marked;
        e.favorite = kind.favorite;
        storetest::setText(e.dealView, kind.dealView);
        update.addBindValue(kind.marked);
        update.addBindValue(kind.favorite);
        update.addBindValue(kind.dealView);
        update.addBindValue(e.id);
        update.exec();
        stored << e;
    }
    db.commit();
    return stored;
}

inline Kind marked()
{
    Kind k;
    k.marked = 1;
    return k;
}

inline Kind favourite()
{
    Kind k;
    k.favorite = 1;
    return k;
}

// A search of every type and result from 2026-01-01 to 2026-02-01.
inline SearchEventInfo everything(const QString &end = QStringLiteral("2026-02-01 00:00:00"))
{
    SearchEventInfo condition;
    condition.beginTime = QStringLiteral("2026-01-01 00:00:00");
    condition.endTime = end;
    condition.alarmType = 0;  // alarm type: all
    condition.dealResult = -1; // dispose result: all
    return condition;
}

// Message boxes and save questions, answered as told.
struct Boxes
{
    QStringList messages;
    QStringList questions;
    QString answer;
    Boxes()
    {
        NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
            messages << text;
            return int(NMessageBox::Ok);
        });
        SaveFileAsker::setTestHook([this](const QString &caption, const QString &proposed,
                                          const QString &filter) {
            questions << caption << proposed << filter;
            return answer;
        });
    }
    ~Boxes()
    {
        NMessageBox::setTestHook(nullptr);
        SaveFileAsker::setTestHook(nullptr);
    }
};

// A fresh site, stores and plans, with the cameras "nvr-main" and "cam-yard".
inline void freshTableSite()
{
    freshSite();
    eventtest::freshEventStore();
    eventtest::freshPlans();
    addCamera(kNvr, QStringLiteral("nvr-main"), 0);
    addCamera(kYard, QStringLiteral("cam-yard"), 0);
}

inline void releaseTableSite()
{
    EventPlanManage::destroyInstance();
    MessageCenter::destroyInstance();
    SqlEventDatabase::release();
}

// The event ids of the table's rows, top first.
inline QVector<int> rowIds(const LeftEventListWidget &table)
{
    QVector<int> ids;
    for (int row = 0; row < table.table()->rowCount(); ++row) {
        const EventGradeWidget *badge = table.badgeAt(row);
        ids << (badge ? badge->eventInfo()->id : -1);
    }
    return ids;
}

// The ids of `count` events from the `skip`-th newest on, newest first.
inline QVector<int> newestIds(const QVector<EventDBInfo> &events, int skip, int count)
{
    QVector<int> ids;
    for (int i = 0; i < count; ++i)
        ids << events.at(events.size() - 1 - skip - i).id;
    return ids;
}

} // namespace eventtabletest

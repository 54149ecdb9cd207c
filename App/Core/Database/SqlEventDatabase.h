#pragma once

#include "Records/EventDBInfo.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <mutex>

// The process-wide store of "db_alarm.db": alarm events in "table_alarm" and their media
// paths in "table_alarm_media". GUI thread only. Arrays handed out by the get operations
// belong to the caller until given back to freeEvents.
class SqlEventDatabase : public QObject
{
    Q_OBJECT

public:
    static const char *const kFileName;
    static const char *const kConnectionName;
    // Media files go this long after their rows, so a page still showing them can let go.
    static constexpr int kMediaDeleteDelayMs = 1000;

    static SqlEventDatabase *instance();
    // The object when it exists, without ever making one (teardown paths use it).
    static SqlEventDatabase *existing();
    static void release();

    bool openDatabase(const QString &fileName = QString());
    bool createTables();

    bool addEvent(EventDBInfo &event);
    bool addAlarmMedia(const EventDBInfo &event);
    // One transaction per list; a failed batch is rolled back and assigns no ids.
    bool addEvents(QList<EventDBInfo *> &events);
    bool addEventMedias(const QList<EventDBInfo *> &events);
    bool isEventExist(const EventDBInfo &event);
    bool isExistsEventMedia(const EventDBInfo &event);
    int lastInsertedId(const QString &table);

    bool modifyEvent(const EventDBInfo &event, bool levelRaised);

    int getEventCount(const EventDBInfo &filter, int *count, int *newestId);
    int getEvents(const EventDBInfo &filter, int *count, EventDBInfo **rows);
    int getEventsByPage(const EventDBInfo &filter, EventDBInfo **rows, int *count, int *total,
        int offset, int pageSize);
    int getEventCountByType(int type, const QString &begin, const QString &end);
    bool getEventMedia(const EventDBInfo &filter, EventDBInfo &media);
    int getEventMedias(const EventDBInfo &filter, EventDBInfo **rows, int *count);
    static bool freeEvents(EventDBInfo *rows, int count);

    bool deleteEvents(const EventDBInfo &filter);
    bool deleteEventMedia(const EventDBInfo &filter);

public slots:
    void onSlotDelMediaDataThread();

private:
    SqlEventDatabase();
    ~SqlEventDatabase() override;

    QList<EventDBInfo *> m_delMediaList;
    std::mutex m_delMediaMutex;
    QSqlDatabase m_db;
};

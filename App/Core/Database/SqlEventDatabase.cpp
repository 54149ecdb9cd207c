/*
 * Records alarm events in one SQLite table and their pictures and videos in another, where each
 * media row names its event by alarmid. Searches start from a partly filled EventDBInfo that
 * searchStatement() turns into SQL; fillEvent() copies the rows and fillMediaPaths() then adds the
 * file paths. Single adds write the event first and its media second, while batches need
 * addEvents() before addEventMedias(), because the first supplies the ids the second stores.
 * Deleting media removes the rows at once and the files later, through a queue emptied by a timer.
 */
#include "Database/SqlEventDatabase.h"

#include "CCommon.h"
#include "Database/RawQuery.h"
#include "Database/StoreCommon.h"
#include "GlobalDataCenter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <new>

using store::fieldText;
using store::intAt;
using store::SqlFilter;
using store::textAt;

const char *const SqlEventDatabase::kFileName = "db_alarm.db";
const char *const SqlEventDatabase::kConnectionName = "sqlite_event";

namespace {

SqlEventDatabase *g_instance = nullptr;

// Count and Page searches that name no type leave this alarm type out.
constexpr int kOutAlarm = 5;
// Rows reserved ahead for a page; a larger page grows as it is read.
constexpr int kPageReserve = 256;

const QString kEventTable = QStringLiteral("table_alarm");
const QString kMediaTable = QStringLiteral("table_alarm_media");

// The order of the columns binds addEvent() and addEvents(), which pass values by position. The
// handler, link and remark columns stay NULL until modifyEvent() writes them.
const QString kInsertEvent = QStringLiteral("insert into table_alarm (alarmtime,alarmtype,"
    "alarmsubtype,alarmlevel,dev,chan,dealstate,dealresult) values (?,?,?,?,?,?,?,?)");
const QString kInsertMedia = QStringLiteral("insert into table_alarm_media (alarmid, devid, "
    "alarmtime, picture, video, hispicture) values (?,?,?,?,?,?)");

QString where(const char *operation)
{
    return QStringLiteral("SqlEventDatabase::") + QLatin1String(operation);
}

// The readers use SELECT * with column numbers, so the order of columns here is part of their
// contract. Tables that already exist are left alone, so a column added here does not appear in
// older files.
const QStringList &createStatements()
{
    static const QStringList statements{
        QStringLiteral("create table if not exists table_alarm (id integer primary key "
            "autoincrement,alarmtime varchar(20) not null,alarmtype integer not null,"
            "alarmsubtype integer not null,alarmlevel integer not null,dev integer not null "
            "default 0,chan integer not null default 0,dealstate integer not null default 0,"
            "dealresult integer not null default 0,deal_man varchar(32),link_info varchar(32),"
            "dealview varchar(512),favorate integer default 0,marked integer default 0)"),
        QStringLiteral("create table if not exists table_alarm_media (id integer primary key "
            "autoincrement,alarmid integer not null,devid integer not null,alarmtime "
            "varchar(20) not null,picture varchar(512),video varchar(512),hispicture "
            "varchar(512))"),
        // Indexes change no row; a file made before them gains them when it is opened.
        // Media rows are found by their event; events by time (the time order, the range
        // and the duplicate check of every insert). Pages go by id, the table's own key. No
        // index on the type: without statistics SQLite would take it over the time for the
        // duplicate check, and one type can hold most rows.
        QStringLiteral("create index if not exists index_alarm_media_alarmid on "
            "table_alarm_media (alarmid)"),
        QStringLiteral("create index if not exists index_alarm_alarmtime on table_alarm "
            "(alarmtime)"),
    };
    return statements;
}

// Disk Full, Disk Error and Device Offline belong to a whole device, not to a channel.
bool isDeviceLevelType(int type)
{
    // The same three numbers stand in the SQL of searchStatement() and have to change together
    // with it.
    return type == 20 || type == 21 || type == 22;
}

// An event time must be the store's fixed form, or text order stops being time order.
bool hasStoreTime(const EventDBInfo &event, const QString &operation)
{
    // Ranges and sorting compare alarmtime as text, so one odd value would land in the wrong
    // place.
    if (store::storeTime(fieldText(event.alarmTime)).isValid())
        return true;
    store::logError(operation, QStringLiteral("malformed alarm time"));
    return false;
}

// The kinds differ in the type condition, and Page alone can limit the ids by maxId.
enum class Search { Count, List, Page };

// Deal result, time range and the two flags: what the device-level part shares.
void addStateConditions(SqlFilter &conditions, const EventDBInfo &filter)
{
    // A negative result or flag means "do not care", because 0 is a value that can be searched
    // for.
    conditions.addNonNegative(QStringLiteral("dealresult=?"), filter.dealResult);
    conditions.addText(QStringLiteral("alarmtime>=?"), fieldText(filter.tmBegin));
    conditions.addText(QStringLiteral("alarmtime<=?"), fieldText(filter.tmEnd));
    conditions.addNonNegative(QStringLiteral("marked=?"), filter.marked);
    conditions.addNonNegative(QStringLiteral("favorate=?"), filter.favorite);
}

// The values stand in the order of the question marks in sql; whoever appends to one must append
// to the other.
struct Statement
{
    QString sql;
    QVariantList values;
};

// The event search: the filter's conditions, and for a type-0 search over chosen channels
// also the device-level alarms of those devices.
Statement searchStatement(const EventDBInfo &filter, Search kind)
{
    SqlFilter conditions;
    // A page search can be pinned to the newest id known when paging began. With maxId 900, event
    // 901 arriving meanwhile does not push rows from one page to the next. The single-id condition
    // is not used then.
    if (kind == Search::Page && filter.maxId >= 1)
        conditions.add(QStringLiteral("id<=?"), filter.maxId);
    else conditions.addPositive(QStringLiteral("id=?"), filter.id);

    QStringList pairs;
    QVariantList pairValues;
    QStringList devicePlaces;
    QVariantList devices;
    // Both arrays must hold at least pairCount entries; entry i of one belongs to entry i of the
    // other.
    const bool havePairs = filter.pairCount >= 1 && filter.devList && filter.chanList;
    for (int i = 0; havePairs && i < filter.pairCount; ++i) {
        const int device = filter.devList[i];
        const int channel = filter.chanList[i];
        if (device <= 0)
            continue;
        // Remembered for the device-level part below. A device chosen with two channels is listed
        // twice, which changes nothing in an IN list.
        devicePlaces.append(QStringLiteral("?"));
        devices.append(device);
        // A negative channel stands for the whole device, and a device-level alarm type has no
        // channel to compare.
        if (channel < 0 || isDeviceLevelType(filter.alarmType)) {
            pairs.append(QStringLiteral("dev=?"));
            pairValues.append(device);
        } else {
            // Channels are stored one lower than callers give them: device 7 with channel 3
            // becomes dev=7 and chan=2.
            pairs.append(QStringLiteral("(dev=? and chan=?)"));
            pairValues << device << channel - 1;
        }
    }
    // The brackets keep the "or" list together as one condition among the others.
    if (!pairs.isEmpty())
        conditions.add(QLatin1Char('(') + pairs.join(QStringLiteral(" or ")) + QLatin1Char(')'),
            pairValues);

    // A List search without a type puts no limit on it, whereas Count and Page must then exclude
    // kOutAlarm.
    if (kind == Search::List) {
        conditions.addPositive(QStringLiteral("alarmtype=?"), filter.alarmType);
    } else if (filter.alarmType < 1) {
        conditions.add(QStringLiteral("alarmtype<>?"), kOutAlarm);
    } else {
        conditions.add(QStringLiteral("alarmtype=?"), filter.alarmType);
    }
    conditions.addPositive(QStringLiteral("alarmsubtype=?"), filter.alarmSubType);
    conditions.addPositive(QStringLiteral("alarmlevel=?"), filter.alarmLevel);
    addStateConditions(conditions, filter);
    conditions.addText(QStringLiteral("deal_man=?"), fieldText(filter.dealMan));

    Statement statement{QStringLiteral("select * from table_alarm") + conditions.clause(),
        conditions.values()};
    // Choosing channels would hide alarms that concern the device itself, so a second SELECT adds
    // them for the same devices. It follows the state and time conditions but not level, subtype
    // or handler. UNION drops duplicates, so an event matching both halves appears once. Its
    // values go after those of the first half, as its question marks do.
    if (!devices.isEmpty() && filter.alarmType == 0) {
        SqlFilter deviceLevel;
        deviceLevel.add(QStringLiteral("dev in (") + devicePlaces.join(QLatin1Char(','))
                + QLatin1Char(')'),
            devices);
        deviceLevel.add(QStringLiteral("alarmtype in (20,21,22)"), QVariantList());
        addStateConditions(deviceLevel, filter);
        statement.sql += QStringLiteral(" union select * from table_alarm") + deviceLevel.clause();
        statement.values += deviceLevel.values();
    }
    return statement;
}

// Conditions of the single media lookup and of the media deletion (which adds the device).
// A time alone matches the rows of that time.
SqlFilter mediaFilter(const EventDBInfo &filter, bool withDevice)
{
    // The id here is that of the media row, while alarmId is that of the event it belongs to.
    SqlFilter conditions;
    conditions.addPositive(QStringLiteral("id=?"), filter.id);
    conditions.addPositive(QStringLiteral("alarmid=?"), filter.alarmId);
    // The single lookup passes false, so a device set in its filter has no influence.
    if (withDevice && filter.devId > 0)
        conditions.add(QStringLiteral("devid=?"), filter.devId);
    conditions.addText(QStringLiteral("alarmtime=?"), fieldText(filter.alarmTime));
    return conditions;
}

// Column numbers follow table_alarm_media. The record's id becomes the media row's own id, not the
// event's.
void fillMedia(const QSqlQuery &query, EventDBInfo &media)
{
    media.id = intAt(query, 0);
    media.alarmId = intAt(query, 1);
    media.devId = intAt(query, 2);
    textAt(query, 3, media.alarmTime);
    textAt(query, 4, media.picture);
    textAt(query, 5, media.video);
    textAt(query, 6, media.hisPicture);
}

// Fills the media paths of filled event rows, a few hundred events per statement. The ids
// are the rows' own integers, written into the statement: binding hundreds of values costs
// more than the lookup.
void fillMediaPaths(QSqlDatabase &db, EventDBInfo *events, int count)
{
    // 1200 rows take three statements: rows 0 to 499, 500 to 999 and 1000 to 1199.
    constexpr int kChunk = 500;
    for (int first = 0; first < count; first += kChunk) {
        const int end = std::min(count, first + kChunk);
        QHash<int, int> waiting; // event id -> first row of that id in the chunk
        QString sql = QStringLiteral("select alarmid,picture,video,hispicture from "
                                     "table_alarm_media where alarmid in (");
        for (int i = first; i < end; ++i) {
            // An id that occurs twice in the chunk is asked for once; the map keeps its first row,
            // from which the fill loop below starts.
            if (waiting.contains(events[i].id))
                continue;
            if (!waiting.isEmpty())
                sql += QLatin1Char(',');
            sql += QString::number(events[i].id);
            waiting.insert(events[i].id, i);
        }
        sql += QStringLiteral(") order by id");
        // A chunk whose statement fails is passed over, and the remaining chunks are still tried.
        store::RawQuery query(db, sql, {}, where("getEventMedia"));
        if (!query.isValid())
            continue;
        // The first media row of an event is the one it shows.
        while (!waiting.isEmpty() && query.next()) {
            const int alarmId = intAt(query, 0);
            const auto found = waiting.find(alarmId);
            // Happens for the second and later media rows of an event, since its id was taken out
            // after the first.
            if (found == waiting.end())
                continue;
            // Goes on to the end of the chunk so that repeated rows of the same event receive the
            // paths too.
            for (int i = found.value(); i < end; ++i) {
                if (events[i].id != alarmId)
                    continue;
                textAt(query, 1, events[i].picture);
                textAt(query, 2, events[i].video);
                textAt(query, 3, events[i].hisPicture);
            }
            // Once the map is empty each event has its paths, and the outer loop ends without
            // reading the remaining rows.
            waiting.erase(found);
        }
    }
}

// Row is a QSqlQuery or a RawQuery.
template <class Row>
void fillEvent(const Row &query, EventDBInfo &event)
{
    // The numbers follow table_alarm as createStatements() declares it, from id at 0 to marked at
    // 13.
    event.id = intAt(query, 0);
    event.alarmId = event.id;
    textAt(query, 1, event.alarmTime);
    event.alarmType = intAt(query, 2);
    event.alarmSubType = intAt(query, 3);
    event.alarmLevel = intAt(query, 4);
    event.devId = intAt(query, 5);
    // The channel comes out as stored, one lower than the chanId that addEvent() was given.
    event.chanId = intAt(query, 6);
    event.dealState = intAt(query, 7);
    event.dealResult = intAt(query, 8);
    textAt(query, 9, event.dealMan);
    textAt(query, 10, event.linkInfo);
    textAt(query, 11, event.dealView);
    event.favorite = intAt(query, 12);
    event.marked = intAt(query, 13);
}

// Common entry test of the list readers, which hand a new array to the caller. The rows pointer
// itself must not be null.
bool checkGet(const QSqlDatabase &db, EventDBInfo **rows, const QString &operation)
{
    // Overwriting a pointer that still holds an array would lose that array, so the caller must
    // start with null.
    if (*rows) {
        store::logError(operation, QStringLiteral("buffer is not null"));
        return false;
    }
    if (!store::isOpen(db)) {
        store::logError(operation, QStringLiteral("database is not prepared ok"));
        return false;
    }
    return true;
}

// A media file named by a row goes only when it lies under the storage root; a link is
// removed as a link, never followed.
void removeMediaFile(const QString &path, const QString &canonicalRoot)
{
    const QFileInfo info(path);
    // Tested before isFile(), which would look through the link and judge its target.
    if (info.isSymLink()) {
        // Only the folder is resolved and the link's own name is added back. Resolving the whole
        // path would give the target, and the test would then be about the wrong file.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (store::isPathInside(folder + QLatin1Char('/') + info.fileName(), canonicalRoot))
            QFile::remove(info.absoluteFilePath());
        return;
    }
    if (!info.isFile())
        return;
    // Resolves linked folders and ".." parts, so the comparison is about where the file really
    // lies.
    const QString canonical = info.canonicalFilePath();
    if (!store::isPathInside(canonical, canonicalRoot))
        return;
    // Some systems, Windows among them, refuse to delete a file that is marked read-only.
    QFile::setPermissions(canonical, QFile::permissions(canonical) | QFileDevice::WriteOwner);
    QFile::remove(canonical);
}

} // namespace

// Opening may fail without notice here; instance() tries again on each later call while the
// connection is closed.
SqlEventDatabase::SqlEventDatabase()
{
    openDatabase();
    createTables();
}

// Queued records are freed but their files stay on disk, because a pending timer does not fire for
// a destroyed object.
SqlEventDatabase::~SqlEventDatabase()
{
    store::closeConnection(m_db, QLatin1String(kConnectionName));
    std::lock_guard<std::mutex> lock(m_delMediaMutex);
    qDeleteAll(m_delMediaList);
    m_delMediaList.clear();
}

// Null before the first instance() call and after release().
SqlEventDatabase *SqlEventDatabase::existing()
{
    return g_instance;
}

// Reopening a closed connection uses the default file and does not run createTables() again.
SqlEventDatabase *SqlEventDatabase::instance()
{
    if (!g_instance)
        g_instance = new SqlEventDatabase;
    else if (!store::isOpen(g_instance->m_db))
        g_instance->openDatabase();
    return g_instance;
}

void SqlEventDatabase::release()
{
    delete g_instance;
    g_instance = nullptr;
}

// An empty name selects the default file; the connection name is the same for whichever file is
// opened.
bool SqlEventDatabase::openDatabase(const QString &fileName)
{
    return store::openConnection(m_db, QLatin1String(kConnectionName),
        fileName.isEmpty() ? QLatin1String(kFileName) : fileName);
}

bool SqlEventDatabase::createTables()
{
    const QStringList &statements = createStatements();
    return store::runAll(m_db, statements, where("createTables")) == statements.size();
}

// ---- Adding

bool SqlEventDatabase::addEvent(EventDBInfo &event)
{
    // Refuses an event that is already stored or whose time is not in the store's form, before
    // anything is written.
    if (isEventExist(event) || !store::isOpen(m_db) || !hasStoreTime(event, where("addEvent")))
        return false;
    int id = 0;
    // The stored channel is chanId - 1, and isEventExist() must subtract in the same way to
    // recognise the row again.
    if (!store::insert(m_db, kEventTable, kInsertEvent,
            {fieldText(event.alarmTime), event.alarmType, event.alarmSubType, event.alarmLevel,
                event.devId, event.chanId - 1, event.dealState, event.dealResult},
            where("addEvent"), &id)
        || id <= 0)
        return false;
    // Set before the media step, which files its row under this id. If that step gives false, the
    // event row is already stored and event.id is valid.
    event.id = id;
    if (isExistsEventMedia(event))
        return false;
    return addAlarmMedia(event);
}

// Needs an event that already has its row, as an id below 1 belongs to none.
bool SqlEventDatabase::addAlarmMedia(const EventDBInfo &event)
{
    if (!store::isOpen(m_db) || event.id < 1)
        return false;
    qDebug().noquote() << where("addAlarmMedia") << kInsertMedia;
    return store::insert(m_db, kMediaTable, kInsertMedia,
        {event.id, event.devId, fieldText(event.alarmTime), fieldText(event.picture),
            fieldText(event.video), fieldText(event.hisPicture)},
        where("addAlarmMedia"));
}

namespace {

// Runs one positional batch in a transaction of its own. Nothing of a failed batch stays.
bool runBatch(QSqlDatabase &db, const QString &sql, const QVector<QVariantList> &columns,
    const QString &operation, int *lastId)
{
    // Without a transaction the rows of a batch that fails halfway could not be taken back.
    if (!db.transaction()) {
        store::logError(operation, db.lastError().text());
        return false;
    }
    QSqlQuery query(db);
    bool ok = query.prepare(sql);
    if (ok) {
        // Each list holds one column for all rows, and the lists are bound in the order of the
        // question marks. They must be equally long.
        for (const QVariantList &column : columns)
            query.addBindValue(column);
        ok = query.execBatch();
    }
    if (!ok) {
        store::logError(operation, query.lastError().text());
        query.finish();
        db.rollback();
        return false;
    }
    // Has to be read before finish(), after which the query is no longer active and has no id to
    // give.
    const int insertedId = query.lastInsertId().toInt();
    // The statement is released first so that it does not stand in the way of the commit.
    query.finish();
    if (!db.commit()) {
        store::logError(operation, db.lastError().text());
        db.rollback();
        return false;
    }
    // The fallback asks for the event table by name, so only a batch of events may pass lastId;
    // addEventMedias() passes null.
    if (lastId) {
        *lastId = db.driver()->hasFeature(QSqlDriver::LastInsertId)
            ? insertedId : store::lastInsertedId(db, QStringLiteral("table_alarm"));
    }
    return true;
}

} // namespace

// Writes all events or none, and does not look for duplicates as addEvent() does. On success each
// record in the list receives its id; media rows are a separate call to addEventMedias().
bool SqlEventDatabase::addEvents(QList<EventDBInfo *> &events)
{
    if (events.isEmpty() || !store::isOpen(m_db))
        return false;
    QVector<QVariantList> columns(8);
    for (const EventDBInfo *event : events) {
        // One null entry or malformed time refuses the whole list before the database is touched.
        if (!event || !hasStoreTime(*event, where("addEvents")))
            return false;
        columns[0] << fieldText(event->alarmTime);
        columns[1] << event->alarmType;
        columns[2] << event->alarmSubType;
        columns[3] << event->alarmLevel;
        columns[4] << event->devId;
        columns[5] << event->chanId - 1;
        columns[6] << event->dealState;
        columns[7] << event->dealResult;
    }
    int lastId = 0;
    if (!runBatch(m_db, kInsertEvent, columns, where("addEvents"), &lastId))
        return false;
    // One connection inserts the batch in order, so its ids are consecutive.
    if (lastId > 0) {
        // Counts back from the last id: three events with last id 12 receive 10, 11 and 12 in list
        // order.
        for (int i = events.size() - 1; i >= 0; --i)
            events[i]->id = lastId - (events.size() - 1 - i);
    }
    return true;
}

// Expects the ids that addEvents() has put into the same records. One event without an id refuses
// the whole batch.
bool SqlEventDatabase::addEventMedias(const QList<EventDBInfo *> &events)
{
    if (events.isEmpty() || !store::isOpen(m_db))
        return false;
    QVector<QVariantList> columns(6);
    for (const EventDBInfo *event : events) {
        // A media row without its event would land on no event, or on a wrong one.
        if (!event || event->id < 1) {
            store::logError(where("addEventMedias"), QStringLiteral("event without id"));
            return false;
        }
        columns[0] << event->id;
        columns[1] << event->devId;
        columns[2] << fieldText(event->alarmTime);
        columns[3] << fieldText(event->picture);
        columns[4] << fieldText(event->video);
        columns[5] << fieldText(event->hisPicture);
    }
    return runBatch(m_db, kInsertMedia, columns, where("addEventMedias"), nullptr);
}

bool SqlEventDatabase::isEventExist(const EventDBInfo &event)
{
    // Two devices alarming in the same second on the same channel number are two events.
    return store::hasRow(m_db,
        QStringLiteral("select * from table_alarm where alarmtime=? and alarmtype=? and "
            "alarmlevel=? and chan=? and dev=?"),
        {fieldText(event.alarmTime), event.alarmType, event.alarmLevel, event.chanId - 1,
            event.devId},
        where("isEventExist"));
}

// Looks for the event's id in alarmid; addEvent() uses it to avoid a second media row.
bool SqlEventDatabase::isExistsEventMedia(const EventDBInfo &event)
{
    return store::hasRow(m_db, QStringLiteral("select * from table_alarm_media where alarmid=?"),
        {event.id}, where("isExistsEventMedia"));
}

int SqlEventDatabase::lastInsertedId(const QString &table)
{
    // Only the two tables of this store are accepted; another name gives 0.
    if (table != kEventTable && table != kMediaTable)
        return 0;
    return store::lastInsertedId(m_db, table);
}

// ---- Changing

bool SqlEventDatabase::modifyEvent(const EventDBInfo &event, bool levelRaised)
{
    // Time, type, device and channel of an event are not changed by this method. The handling
    // fields are all written, so the record must carry their current values as well.
    if (!store::isOpen(m_db)) {
        store::logError(where("modifyEvent"), m_db.lastError().text());
        return false;
    }
    if (!store::run(m_db,
            QStringLiteral("update table_alarm set alarmlevel=?, dealresult=?, dealstate=?, "
                "deal_man=?, link_info=?, dealview=?, favorate=?, marked=? where id=?"),
            {event.alarmLevel, event.dealResult, event.dealState, fieldText(event.dealMan),
                fieldText(event.linkInfo), fieldText(event.dealView), event.favorite,
                event.marked, event.id},
            where("modifyEvent")))
        return false;
    // Sent only after the row has been written, so receivers that read the store find the new
    // state.
    CCommon::instance()->NotifyEventChanged(&event, levelRaised);
    return true;
}

// ---- Reading

int SqlEventDatabase::getEventCount(const EventDBInfo &filter, int *count, int *newestId)
{
    if (!store::isOpen(m_db)) {
        store::logError(where("getEventCount"), QStringLiteral("database is not prepared ok"));
        return 0;
    }
    if (count)
        *count = 0;
    if (newestId)
        *newestId = 0;
    const Statement search = searchStatement(filter, Search::Count);
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // The whole search is wrapped in an outer SELECT because it may consist of two halves joined
    // by UNION; counting outside counts a shared event once. The same pass gives the highest id,
    // which can serve as maxId for the page searches.
    if (!store::run(m_db, QStringLiteral("select count(*), max(id) from (") + search.sql
                + QLatin1Char(')'),
            search.values, where("getEventCount"), &query)
        || !query.next())
        return 0;
    const int rows = intAt(query, 0);
    if (newestId)
        *newestId = intAt(query, 1);
    if (count)
        *count = rows;
    return rows;
}

int SqlEventDatabase::getEvents(const EventDBInfo &filter, int *count, EventDBInfo **rows)
{
    // The order of these tests matters, because checkGet() reads through rows.
    if (!rows || !count || !checkGet(m_db, rows, where("getEvents")))
        return 0;
    const Statement search = searchStatement(filter, Search::List);
    QSqlQuery query(m_db);
    // Not set to forward-only, since the rows are counted first and then read again from the
    // start.
    if (!store::run(m_db, search.sql + QStringLiteral(" order by alarmtime desc"), search.values,
            where("getEvents"), &query))
        return 0;
    const int total = store::countRows(query);
    if (total < 1) {
        *count = 0;
        return 0;
    }
    // A failed allocation gives null instead of an exception and is reported as an empty result.
    // On success the array belongs to the caller, who returns it through freeEvents().
    EventDBInfo *array = new (std::nothrow) EventDBInfo[total];
    if (!array) {
        store::logError(where("getEvents"), QStringLiteral("no memory for %1 rows").arg(total));
        *count = 0;
        return 0;
    }
    int filled = 0;
    while (filled < total && query.next())
        fillEvent(query, array[filled++]);
    // The event query is closed before the media statements run on the same connection.
    query.finish();
    fillMediaPaths(m_db, array, filled);
    *rows = array;
    *count = filled;
    return filled;
}

int SqlEventDatabase::getEventsByPage(const EventDBInfo &filter, EventDBInfo **rows, int *count,
    int *total, int offset, int pageSize)
{
    if (!rows || !count || !total)
        return 0;
    *count = 0;
    *total = 0;
    if (!checkGet(m_db, rows, where("getEventsByPage")))
        return 0;
    // The order applies to the combined result, as it follows the last SELECT of a possible UNION.
    Statement search = searchStatement(filter, Search::Page);
    search.sql += QStringLiteral(" order by id desc");
    // With maxId set, SQLite cuts out the page: size 20 and offset 40 give rows 41 to 60 from the
    // newest. Otherwise the statement gives all rows and offset is not used.
    if (filter.maxId > 0 && pageSize > 0) {
        search.sql += QStringLiteral(" limit ? offset ?");
        search.values << pageSize << (offset > 0 ? offset : 0);
    }
    // Read once, straight from SQLite: a cached query would keep every value of every row a
    // second time, and counting it would walk the rows twice.
    store::RawQuery query(m_db, search.sql, search.values, where("getEventsByPage"));
    if (!query.isValid())
        return 0;
    std::vector<EventDBInfo> page;
    if (pageSize > 0)
        page.reserve(size_t(std::min(pageSize, kPageReserve)));
    int returned = 0;
    while (query.next()) {
        // Without the LIMIT the newest pageSize rows are kept and the rest are only counted, so
        // the total covers the whole search. With it, the total is the number of rows on the page.
        // A page size of 0 counts without keeping rows.
        if (returned < pageSize) {
            page.emplace_back();
            fillEvent(query, page.back());
        }
        ++returned;
    }
    *total = returned;
    if (page.empty())
        return 0;
    // The rows move from the vector to a plain array, because freeEvents() takes an array and a
    // count.
    const int size = int(page.size());
    EventDBInfo *array = new (std::nothrow) EventDBInfo[size];
    if (!array) {
        store::logError(where("getEventsByPage"), QStringLiteral("no memory for %1 rows").arg(size));
        return 0;
    }
    // The newest row goes last, so the page reads in ascending id order.
    for (int i = 0; i < size; ++i)
        array[size - 1 - i] = page[size_t(i)];
    // Done once the order is final, as it writes into the rows of the array itself.
    fillMediaPaths(m_db, array, size);
    *rows = array;
    *count = size;
    return size;
}

int SqlEventDatabase::getEventCountByType(int type, const QString &begin, const QString &end)
{
    if (!store::isOpen(m_db)) {
        store::logError(where("getEventCountByType"), QStringLiteral("database is not prepared ok"));
        return 0;
    }
    SqlFilter conditions;
    // Type 300 is not looked up as such but stands for the six types in the list, counted
    // together.
    if (type == 300)
        conditions.add(QStringLiteral("alarmtype in (50,75,100,150,180,200)"), QVariantList());
    else
        conditions.add(QStringLiteral("alarmtype=?"), type);
    // A bound without a date in it is ignored, which leaves that side of the range open. The
    // pattern need not cover the whole text, so a date followed by a time counts as well.
    static const QRegularExpression date(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}"));
    if (date.match(begin).hasMatch())
        conditions.add(QStringLiteral("alarmtime>=?"), begin);
    if (date.match(end).hasMatch())
        conditions.add(QStringLiteral("alarmtime<=?"), end);
    QSqlQuery query(m_db);
    if (!store::run(m_db, QStringLiteral("select count(*) from table_alarm") + conditions.clause(),
            conditions.values(), where("getEventCountByType"), &query)
        || !query.next())
        return 0;
    return intAt(query, 0);
}

// Gives the first matching row only; media is left unchanged when there is none.
bool SqlEventDatabase::getEventMedia(const EventDBInfo &filter, EventDBInfo &media)
{
    if (!store::isOpen(m_db)) {
        store::logError(where("getEventMedia"), QStringLiteral("database is not prepared ok"));
        return false;
    }
    const SqlFilter conditions = mediaFilter(filter, false);
    QSqlQuery query(m_db);
    if (!store::run(m_db, QStringLiteral("select * from table_alarm_media") + conditions.clause(),
            conditions.values(), where("getEventMedia"), &query)
        || !query.next())
        return false;
    fillMedia(query, media);
    return true;
}

// Lists media rows by their own id, device and time range; the filter's alarmId plays no part
// here. The caller frees the array with freeEvents().
int SqlEventDatabase::getEventMedias(const EventDBInfo &filter, EventDBInfo **rows, int *count)
{
    SqlFilter conditions;
    conditions.addPositive(QStringLiteral("id=?"), filter.id);
    conditions.addPositive(QStringLiteral("devid=?"), filter.devId);
    conditions.addText(QStringLiteral("alarmtime>=?"), fieldText(filter.tmBegin));
    conditions.addText(QStringLiteral("alarmtime<=?"), fieldText(filter.tmEnd));
    return store::fetch(m_db, kMediaTable, conditions, QString(), rows, count,
        where("getEventMedias"), fillMedia);
}

// Serves the event and the media lists alike, since both are arrays of EventDBInfo.
bool SqlEventDatabase::freeEvents(EventDBInfo *rows, int count)
{
    store::freeRecords(rows, count);
    return true;
}

// ---- Deleting

bool SqlEventDatabase::deleteEvents(const EventDBInfo &filter)
{
    // Removes event rows only. Their media rows and files stay until deleteEventMedia() is called
    // for them.
    SqlFilter conditions;
    conditions.addPositive(QStringLiteral("id=?"), filter.id);
    conditions.addPositive(QStringLiteral("dev=?"), filter.devId);
    // Channel 1 is stored as 0, hence the subtraction. A chanId of 0 or less leaves the channel
    // out of the conditions.
    if (filter.chanId > 0)
        conditions.add(QStringLiteral("chan=?"), filter.chanId - 1);
    conditions.addPositive(QStringLiteral("alarmtype=?"), filter.alarmType);
    conditions.addPositive(QStringLiteral("alarmsubtype=?"), filter.alarmSubType);
    conditions.addText(QStringLiteral("alarmtime=?"), fieldText(filter.alarmTime));
    return store::deleteRows(m_db, kEventTable, conditions, where("deleteEvents"));
}

// The rows are read before they are deleted, because they hold the only record of which files to
// remove.
bool SqlEventDatabase::deleteEventMedia(const EventDBInfo &filter)
{
    if (!store::isOpen(m_db))
        return false;
    const SqlFilter conditions = mediaFilter(filter, true);
    EventDBInfo *rows = nullptr;
    int count = 0;
    store::fetch(m_db, kMediaTable, conditions, QString(), &rows, &count,
        where("deleteEventMedia"), fillMedia);
    {
        std::lock_guard<std::mutex> lock(m_delMediaMutex);
        for (int i = 0; rows && i < count; ++i) {
            // The copies belong to the queue and outlive the fetched array, which is freed below.
            if (EventDBInfo *copy = new (std::nothrow) EventDBInfo(rows[i]))
                m_delMediaList.append(copy);
        }
    }
    freeEvents(rows, count);
    // The object is the timer's context, so the slot runs in its thread and is dropped if the
    // object is destroyed first.
    QTimer::singleShot(kMediaDeleteDelayMs, this, &SqlEventDatabase::onSlotDelMediaDataThread);
    return store::deleteRows(m_db, kMediaTable, conditions, where("deleteEventMedia"));
}

// Empties the whole queue, including entries from deletions made after the one that started this
// timer; their own timers then find nothing to do.
void SqlEventDatabase::onSlotDelMediaDataThread()
{
    QString root;
    GlobalDataCenter::instance()->storePath(root);
    // An empty storage path means the current folder. The root is made canonical once, as
    // removeMediaFile() compares canonical paths.
    const QString canonicalRoot =
        QFileInfo(root.isEmpty() ? QDir::currentPath() : root).canonicalFilePath();

    // Held until the last file is handled, so a deleteEventMedia() call on another thread waits
    // before adding to the queue.
    std::lock_guard<std::mutex> lock(m_delMediaMutex);
    while (!m_delMediaList.isEmpty()) {
        EventDBInfo *media = m_delMediaList.takeFirst();
        for (const char *path : {media->picture, media->hisPicture, media->video}) {
            // Inside the loop the path is a bare pointer without its array length, so the size is
            // given explicitly. picture's size stands for all three fields, which therefore have
            // to stay equally long.
            const QString text = fieldText(path, sizeof(media->picture));
            // ":" paths name the program's own compiled resources.
            if (!text.isEmpty() && !text.startsWith(QLatin1Char(':')))
                removeMediaFile(text, canonicalRoot);
        }
        delete media;
    }
}

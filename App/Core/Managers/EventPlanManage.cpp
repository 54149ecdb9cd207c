/*
 * Holds alarm plans and the sources, channels, slave targets and TV targets linked to them, as
 * in-memory lists that mirror five database tables. loadAll fills the lists from the file, and the
 * lookups are then answered from the lists, except loadPlan, which reads the file. The insert and
 * row-delete methods touch only the file and the removeCached methods only the lists, so a caller
 * has to pair them; setPlanActive, deletePlan and deleteDevice do both sides themselves. Linked
 * records name their plan through parentSN or pid. m_sourceMutex guards the source list alone; the
 * other lists are used without a lock.
 */
#include "Managers/EventPlanManage.h"

#include "CCommon.h"
#include "Database/StoreCommon.h"
#include "Managers/MessageCenter.h"
#include "Managers/PushVideoWindow.h"
#include "Managers/TvWallPushLinkAlarmThread.h"
#include "lumora/Clock.h"

#include <QByteArray>
#include <QDebug>
#include <mutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

using store::intAt;

const char *const EventPlanManage::kFileName = "db_eventplan.db";
// The same name has to be given when the connection is taken and when it is closed.
const char *const EventPlanManage::kConnectionName = "EPDB";

namespace {

// instance() tests and sets this pointer without a lock, so the first call must not run on two
// threads at once.
EventPlanManage *s_instance = nullptr;

// One comparison tests both ends, because a code below first wraps to a huge number. For 51 to 74
// the limit is 23: code 60 gives 9 and is inside, code 50 gives 4294967295 and is outside.
bool inRange(int code, unsigned first, unsigned last)
{
    // Unsigned, so negative codes fall outside every range.
    return unsigned(code) - first <= last - first;
}

// The length comes from the array type, so zero bytes inside the field are stored too. QByteArray
// copies the bytes, so the result does not depend on the record living on.
template <size_t N>
QByteArray blob(const unsigned char (&bytes)[N])
{
    return QByteArray(reinterpret_cast<const char *>(bytes), int(N));
}

// The integers are stored as they lie in memory, so the BLOB depends on the machine's byte order
// and int size. With four-byte ints an array of 8 becomes 32 bytes.
template <size_t N>
QByteArray blob(const int (&values)[N])
{
    return QByteArray(reinterpret_cast<const char *>(values), int(sizeof values));
}

// A stored BLOB into its fixed field: a shorter one leaves the rest zero, a longer one is cut.
void readBlob(const QSqlQuery &query, int column, void *field, size_t size)
{
    // A NULL column gives an empty array, so nothing is copied and the field ends as all zeros.
    // With a field of 32 bytes and a BLOB of 20, the first 20 are copied and the last 12 stay
    // zero.
    const QByteArray bytes = query.value(column).toByteArray();
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), std::min(size, size_t(bytes.size())));
}

// Taking the field by reference keeps its array type, so sizeof counts the whole array and not a
// pointer. The type must be one that may be filled by a plain memory copy.
template <typename T>
void readBlob(const QSqlQuery &query, int column, T &field)
{
    readBlob(query, column, &field, sizeof field);
}

// Accepts exactly a 255-character array; a field of another size does not compile.
QString text(const char (&field)[255])
{
    return store::fieldText(field);
}

// The column numbers follow the order in the create statement, because the queries use select *. A
// column added anywhere but at the end would shift every number after it.
void fillPlan(const QSqlQuery &query, EventPlanInfo &plan)
{
    plan.id = intAt(query, 0);
    store::textAt(query, 1, plan.name);
    plan.alarmType = intAt(query, 2);
    plan.level = intAt(query, 3);
    readBlob(query, 4, plan.time.bytes);
    plan.active = intAt(query, 5);
    store::textAt(query, 6, plan.description);
}

// The result tells only whether there was a list to search: -1 when it was empty beforehand, 0
// otherwise, even when no record matched.
template <typename Record, typename Pred>
int removeWhere(QList<Record> &cache, Pred pred)
{
    if (cache.isEmpty())
        return -1;
    // remove_if moves the kept records to the front in their old order, and erase cuts off what
    // remains behind them.
    cache.erase(std::remove_if(cache.begin(), cache.end(), pred), cache.end());
    return 0;
}

// Returns a copy, which lets newSourceId release its lock before the search for a free id starts.
template <typename Record>
QList<int> idsOf(const QList<Record> &cache)
{
    QList<int> ids;
    for (const Record &record : cache)
        ids.append(record.id);
    return ids;
}

// 50000 is the floor: an empty list or ids 3 and 7 give 50000, while ids 3 and 50007 give 50007.
template <typename Record>
int maxIdFrom50000(const QList<Record> &cache)
{
    int largest = 50000;
    for (const Record &record : cache)
        largest = std::max(largest, record.id);
    return largest;
}

} // namespace

// Null before the first instance() call and after destroyInstance(); it never creates the object.
EventPlanManage *EventPlanManage::existing()
{
    return s_instance;
}

EventPlanManage *EventPlanManage::instance()
{
    if (!s_instance)
        s_instance = new EventPlanManage();
    return s_instance;
}

// Harmless when there is no object, since deleting null does nothing. The pointer is cleared only
// after the delete, so existing() still returns the object while its destructor runs.
void EventPlanManage::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

EventPlanManage::EventPlanManage()
{
    kind = 0; // served only while the pop-up switch is on
    openDatabase();
    loadAll();
    m_pushWindow = new PushVideoWindow(nullptr);
    m_pushWindow->hide();
    // Registered after loadAll, so the first message or device notice already meets the loaded
    // plans.
    MessageCenter::instance()->addDispatcher(this);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &EventPlanManage::onSlotReceiveNoticeFunc);
    // Started last, because the thread is handed this object and should find the lists and the
    // window in place.
    m_pushThread = new TvWallPushLinkAlarmThread(this);
    m_pushThread->start(QThread::InheritPriority);
}

EventPlanManage::~EventPlanManage()
{
    store::closeConnection(m_db, QLatin1String(kConnectionName));
    // Uses existing() so that teardown does not create a new message center just to unregister
    // from it.
    if (MessageCenter *center = MessageCenter::existing())
        center->removeDispatcher(this);
    m_pushWindow->deleteLater();
    m_pushWindow = nullptr;
    if (m_pushThread) {
        // The stop comes before the deletion, as Qt aborts the program when a QThread object is
        // destroyed while still running. deleteLater leaves the deletion itself to the event loop.
        m_pushThread->stopThread();
        m_pushThread->deleteLater();
        m_pushThread = nullptr;
    }
}

// Maps an alarm code to the number of its family: 22 gives 1, 60 gives 50, 120 gives 100. Codes in
// the gaps between the ranges, such as 50, 75 or 150, and codes above 204 give 0.
int EventPlanManage::alarmCategory(int alarmType)
{
    static const struct { unsigned first, last; int family; } families[] = {
        {2, 49, 1}, {51, 74, 50}, {76, 99, 75}, {101, 149, 100},
        {151, 179, 150}, {181, 199, 180}, {201, 204, 200},
    };
    for (const auto &family : families) {
        if (inRange(alarmType, family.first, family.last))
            return family.family;
    }
    return 0;
}

// Returns 0 when the database is ready, 1 when it cannot be opened, and a negative number when a
// table cannot be created. That number is the table's place in the list below, so -3 stands for
// EPLinkChannel.
int EventPlanManage::openDatabase()
{
    if (store::isOpen(m_db))
        return 0;
    store::takeConnection(m_db, QLatin1String(kConnectionName));
    m_db.setDatabaseName(QLatin1String(kFileName));
    if (!m_db.open())
        return 1;
    static const char *const creates[] = {
        "create table if not exists EventPlan(ID INTEGER PRIMARY KEY NOT NULL,Name "
        "VARCHAR(255),AlarmType INTEGER,Level INTEGER,Time BLOB,Active INTEGER,Description "
        "VARCHAR(255))",
        "create table if not exists EPChannel(ID INTEGER PRIMARY KEY NOT NULL,parentSN INTEGER "
        "NOT NULL,ChannelId INTEGER,DeviceId INTEGER,Num INTEGER,AlarmType INTEGER,LinkOut "
        "BLOB,Times BLOB)",
        "create table if not exists EPLinkChannel(ID INTEGER PRIMARY KEY NOT NULL,parentSN "
        "INTEGER NOT NULL,ChannelId INTEGER,DeviceId INTEGER,Num INTEGER,Link INTEGER)",
        "create table if not exists EPLinkSlave(ID INTEGER PRIMARY KEY NOT NULL,PID INTEGER NOT "
        "NULL,ChannelId INTEGER,DeviceId INTEGER,SlaveId BLOB)",
        "create table if not exists EPLinkTv(ID INTEGER PRIMARY KEY NOT NULL,PID INTEGER NOT "
        "NULL,ChannelId INTEGER,DeviceId INTEGER,TvId BLOB,Time BLOB)",
    };
    for (int i = 0; i < 5; ++i) {
        QSqlQuery query(m_db);
        // Existing tables and their rows are left alone by "if not exists", so the statements can
        // run at each opening.
        if (!query.exec(QLatin1String(creates[i])))
            return -(i + 1);
    }
    return 0;
}

// Rebuilds every list from the file. When the database cannot be opened the lists stay empty, and
// when a single select fails only its own list does.
void EventPlanManage::loadAll()
{
    m_plans.clear();
    {
        std::unique_lock<std::mutex> lock(m_sourceMutex);
        m_sources.clear();
    }
    m_linkChannels.clear();
    // Also emptied here, so a reload after a failed delete holds the file's rows only.
    m_slaveLinks.clear();
    m_tvLinks.clear();
    if (!store::isOpen(m_db))
        openDatabase();
    if (!store::isOpen(m_db))
        return;

    // One query object serves all five selects; each exec drops the previous result, so a loop
    // must be finished before the next select.
    QSqlQuery query(m_db);
    if (query.exec(QStringLiteral("select * from EventPlan"))) {
        while (query.next()) {
            EventPlanInfo plan;
            fillPlan(query, plan);
            m_plans.append(plan);
        }
    }
    if (query.exec(QStringLiteral("select * from EPChannel"))) {
        // The rows are gathered in a local list and the lock is taken only for the final
        // assignment, so other threads do not wait while the file is read. Until then they see an
        // empty source list.
        QList<EPChannelInfo> sources;
        while (query.next()) {
            EPChannelInfo source;
            source.id = intAt(query, 0);
            source.parentSN = intAt(query, 1);
            source.channelId = intAt(query, 2);
            source.deviceId = intAt(query, 3);
            source.num = intAt(query, 4);
            source.alarmType = intAt(query, 5);
            readBlob(query, 6, source.linkOut);
            readBlob(query, 7, source.times);
            sources.append(source);
        }
        std::unique_lock<std::mutex> lock(m_sourceMutex);
        m_sources = sources;
    }
    if (query.exec(QStringLiteral("select * from EPLinkChannel"))) {
        while (query.next()) {
            EPLinkChannelInfo link;
            link.id = intAt(query, 0);
            link.parentSN = intAt(query, 1);
            link.channelId = intAt(query, 2);
            link.deviceId = intAt(query, 3);
            link.num = intAt(query, 4);
            link.link = intAt(query, 5);
            m_linkChannels.append(link);
        }
    }
    if (query.exec(QStringLiteral("select * from EPLinkSlave"))) {
        while (query.next()) {
            EPLinkSlaveInfo link;
            link.id = intAt(query, 0);
            link.pid = intAt(query, 1);
            link.channelId = intAt(query, 2);
            link.deviceId = intAt(query, 3);
            readBlob(query, 4, link.slaveId);
            m_slaveLinks.append(link);
        }
    }
    if (query.exec(QStringLiteral("select * from EPLinkTv"))) {
        while (query.next()) {
            EPLinkTvInfo link;
            link.id = intAt(query, 0);
            link.pid = intAt(query, 1);
            link.channelId = intAt(query, 2);
            link.deviceId = intAt(query, 3);
            readBlob(query, 4, link.tvId);
            readBlob(query, 5, link.time);
            m_tvLinks.append(link);
        }
    }
}

// Values are bound by position, although the statements use named placeholders, so the list must
// follow the order in which the placeholders appear in the SQL. In updatePlan the id therefore
// comes last, because ":sn" stands in the closing where clause.
bool EventPlanManage::exec(const QString &sql, const QVariantList &values, bool noteFailure)
{
    QSqlQuery query(m_db);
    bool ran = store::isOpen(m_db) && query.prepare(sql);
    if (ran) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        ran = query.exec();
    }
    if (!ran && noteFailure) {
        // A closed database never reached the query, which then has no error text of its own, so a
        // fixed message is used. The escape sequences color the line on a terminal.
        const QString error = store::isOpen(m_db) ? query.lastError().text()
                                                  : QStringLiteral("database is not open");
        qDebug().noquote() << QStringLiteral("\x1b[35mEventPlan_DB_error:") + error
                + QStringLiteral("\x1b[0m");
    }
    return ran;
}

// Reads one plan from the file, not from the list, using plan.id as the key; id 0 is refused. When
// no row has that id the result is still 0 and the plan is left as it was.
int EventPlanManage::loadPlan(EventPlanInfo &plan)
{
    if (plan.id == 0 || !store::isOpen(m_db))
        return -1;
    QSqlQuery query(m_db);
    if (!query.prepare(QStringLiteral("select * from EventPlan where ID=:sn")))
        return -1;
    query.addBindValue(plan.id);
    if (!query.exec())
        return -1;
    if (query.next())
        fillPlan(query, plan);
    return 0;
}

// Writes the file only; replaceCachedPlan is its counterpart for the list. An id without a row
// still gives 0, since an SQL update that matches nothing is no error.
int EventPlanManage::updatePlan(const EventPlanInfo &plan)
{
    return exec(QStringLiteral("update EventPlan SET Name=:name, AlarmType=:alarmtype, "
                    "Level=:level,Time=:time, Active=:active, Description=:description "
                    "where ID=:sn"),
               {text(plan.name), plan.alarmType, plan.level, blob(plan.time.bytes), plan.active,
                   text(plan.description), plan.id},
               false)
        ? 0
        : -1;
}

int EventPlanManage::replaceCachedPlan(const EventPlanInfo &plan)
{
    for (EventPlanInfo &cached : m_plans) {
        if (cached.id == plan.id) {
            cached = plan;
            return 0;
        }
    }
    return -1;
}

// The list entry is changed first, and the whole record is then written from it.
void EventPlanManage::setPlanActive(int id, bool active)
{
    for (EventPlanInfo &plan : m_plans) {
        if (plan.id != id)
            continue;
        plan.active = active ? 1 : 0;
        updatePlan(plan);
    }
}

// Clears the lists, then deletes the dependent rows and last the plan row. The outcome of that
// last statement chooses between commit and rollback.
int EventPlanManage::deletePlan(int id)
{
    removeCachedPlan(id);
    removeCachedLinkChannelsOfPlan(id);
    removeCachedSourcesOfPlan(id);
    removeCachedSlaveLinksOfPlan(id);
    removeCachedTvLinksOfPlan(id);

    // False when no transaction could be begun; the deletes then take effect one by one, and
    // neither commit nor rollback may be issued.
    const bool inTransaction = m_db.transaction();
    deleteSourceRowsOfPlan(id);
    deleteLinkChannelRowsOfPlan(id);
    deleteSlaveLinkRowsOfPlan(id);
    deleteTvLinkRowsOfPlan(id);
    if (exec(QStringLiteral("delete from EventPlan where ID=:sn"), {id}, false)) {
        if (inTransaction)
            m_db.commit();
        return 0;
    }
    // Nothing of a failed delete stays: the file keeps its rows and the caches follow it.
    if (inTransaction)
        m_db.rollback();
    loadAll();
    return -1;
}

// Sources and link channels are removed by device id, while slave and TV links are found through
// the node key of each channel, which is why the channel count is needed.
void EventPlanManage::deleteDevice(int deviceId, int channelCount)
{
    deleteSourcesOfDevice(deviceId);
    deleteLinkChannelsOfDevice(deviceId);
    // A node key holds channels 1 to 999; beyond that the keys are another device's.
    const int lastChannel = std::min(channelCount, 999);
    // Groups up to 1998 small deletes, two for each channel, into one commit.
    const bool inTransaction = m_db.transaction();
    for (int i = 1; i <= lastChannel; ++i) {
        // Device 12, channel 3 gives 120031. The sum is done in 64 bits because an int overflows
        // from device 214749 on: 214749 * 10000 is 2147490000, above 2147483647.
        const qint64 wide = qint64(deviceId) * 10000 + qint64(i) * 10 + 1;
        // Keys grow with i, so once one passes INT_MAX no later channel can fit either.
        if (wide > INT_MAX || wide < INT_MIN)
            break;
        const int key = int(wide);
        removeCachedTvLinksOfChannel(key);
        deleteTvLinkRowsOfChannel(key);
        removeCachedSlaveLinksOfChannel(key);
        deleteSlaveLinkRowsOfChannel(key);
    }
    if (inTransaction)
        m_db.commit();
}

// Picks an id without reserving it: until the new record is in the list, another call may return
// the same one. No ids give 50000, ids 3 and 7 give 8, and once 100000 is taken the search moves
// to unused numbers from 1 to 49999.
int EventPlanManage::freeId(const QList<int> &ids)
{
    const QTime now = lumora::clock().localNow().time();
    // Seeded with the milliseconds since midnight, or with 0 when the clock gives no valid time.
    std::minstd_rand random(now.isValid() ? unsigned(now.msecsSinceStartOfDay()) : 0u);
    if (ids.isEmpty())
        return 50000;
    int largest = 0;
    for (int id : ids)
        largest = std::max(largest, id);
    if (largest + 1 <= 100000)
        return largest + 1;
    // Draw as the rule says; should the draws keep hitting used ids, take the first free one.
    for (int draw = 0; draw < 1000000; ++draw) {
        // The remainder lies between 0 and 49999. 0 is skipped because loadPlan refuses it as an
        // id.
        const int r = int(random() % 50000);
        if (r != 0 && !ids.contains(r))
            return r;
    }
    for (int r = 1; r < 50000; ++r) {
        if (!ids.contains(r))
            return r;
    }
    // Reached only when every id from 1 to 49999 is in use.
    return -1;
}

int EventPlanManage::newPlanId()
{
    return freeId(idsOf(m_plans));
}

int EventPlanManage::newSourceId()
{
    std::unique_lock<std::mutex> lock(m_sourceMutex);
    const QList<int> ids = idsOf(m_sources);
    // The ids are already copied, so other threads need not wait for the search.
    lock.unlock();
    return freeId(ids);
}

int EventPlanManage::newLinkChannelId()
{
    return freeId(idsOf(m_linkChannels));
}

// Gives the highest id, not a free one; a caller that wants a new id has to go past it.
int EventPlanManage::maxSlaveLinkId() const
{
    return maxIdFrom50000(m_slaveLinks);
}

int EventPlanManage::maxTvLinkId() const
{
    return maxIdFrom50000(m_tvLinks);
}

// Appends to out without clearing it. Returns the number of plans, or -1 when there are none.
int EventPlanManage::getAllPlans(QList<EventPlanInfo> &out) const
{
    if (m_plans.isEmpty())
        return -1;
    out.append(m_plans);
    return m_plans.size();
}

// plan.id is the key on entry; the rest is overwritten on a match and untouched on -1.
int EventPlanManage::getPlan(EventPlanInfo &plan) const
{
    for (const EventPlanInfo &cached : m_plans) {
        if (cached.id == plan.id) {
            plan = cached;
            return 0;
        }
    }
    return -1;
}

int EventPlanManage::planLevel(int id) const
{
    for (const EventPlanInfo &plan : m_plans) {
        if (plan.id == id)
            return plan.level;
    }
    return -1;
}

// The first matching source decides, and its plan's level is returned. -1 means that no source
// matches or that the source's plan is not in the list.
int EventPlanManage::alarmLevel(int alarmType, int deviceId, int channel)
{
    std::unique_lock<std::mutex> lock(m_sourceMutex);
    // Device offline (22) and 24 concern the whole device, whatever the channel.
    const bool deviceWide = alarmType == 22 || alarmType == 24;
    for (const EPChannelInfo &source : m_sources) {
        if (source.alarmType == alarmType && source.deviceId == deviceId
            && (deviceWide || source.num == channel))
            return planLevel(source.parentSN);
    }
    return -1;
}

// Compares the full channel key, while alarmLevel compares the device id and channel number
// separately.
bool EventPlanManage::hasSource(int channelKey, int alarmType) const
{
    std::unique_lock<std::mutex> lock(m_sourceMutex);
    for (const EPChannelInfo &source : m_sources) {
        if (source.channelId == channelKey && source.alarmType == alarmType)
            return true;
    }
    return false;
}

// Returns 0 even when nothing was appended, so the caller has to look at out.
int EventPlanManage::getPlanSources(int id, QList<EPChannelInfo> &out)
{
    std::unique_lock<std::mutex> lock(m_sourceMutex);
    for (const EPChannelInfo &source : m_sources) {
        if (source.parentSN == id)
            out.append(source);
    }
    return 0;
}

// -1 means that there are no link channels at all; 0 means that there are some, but none for this
// plan.
int EventPlanManage::getPlanLinkChannels(int id, QList<EPLinkChannelInfo> &out) const
{
    if (m_linkChannels.isEmpty())
        return -1;
    int appended = 0;
    for (const EPLinkChannelInfo &link : m_linkChannels) {
        if (link.parentSN == id) {
            out.append(link);
            ++appended;
        }
    }
    return appended;
}

void EventPlanManage::getPlanSlaveLinks(int id, QList<EPLinkSlaveInfo> &out) const
{
    for (const EPLinkSlaveInfo &link : m_slaveLinks) {
        if (link.pid == id)
            out.append(link);
    }
}

void EventPlanManage::getPlanTvLinks(int id, QList<EPLinkTvInfo> &out) const
{
    for (const EPLinkTvInfo &link : m_tvLinks) {
        if (link.pid == id)
            out.append(link);
    }
}

// Adds the channel once for each slot that holds the target, so a repeated target gives repeated
// channels. A targetId of 0 would also match slots that readBlob filled with zeros.
int EventPlanManage::slaveLinkChannelsOfTarget(int targetId, QList<int> &out) const
{
    for (const EPLinkSlaveInfo &link : m_slaveLinks) {
        for (int target : link.slaveId) {
            if (target == targetId)
                out.append(link.channelId);
        }
    }
    return 0;
}

int EventPlanManage::insertSourceRows(const QList<EPChannelInfo> &rows)
{
    bool all = true;
    for (const EPChannelInfo &row : rows) {
        // exec stands before "&& all" so that it runs for each row; the other way round, the first
        // failure would skip all rows after it. One failed row makes the result -1, but the others
        // are still written.
        all = exec(QStringLiteral("insert into EPChannel VALUES(:id, :parentSN, :channelid, "
                       ":deviceid,:num, :alarmtype, :linkout, :times )"),
                  {row.id, row.parentSN, row.channelId, row.deviceId, row.num, row.alarmType,
                      blob(row.linkOut), blob(row.times)},
                  true)
            && all;
    }
    return all ? 0 : -1;
}

int EventPlanManage::insertLinkChannelRows(const QList<EPLinkChannelInfo> &rows)
{
    bool all = true;
    for (const EPLinkChannelInfo &row : rows) {
        // As in insertSourceRows, exec comes first so that a failed row does not stop the later
        // ones.
        all = exec(QStringLiteral("insert into EPLinkChannel VALUES(:id, :parentSN, :channelid, "
                       ":deviceid,:num, :link)"),
                  {row.id, row.parentSN, row.channelId, row.deviceId, row.num, row.link}, true)
            && all;
    }
    return all ? 0 : -1;
}

// Fails with -1 when the id is already in the table, because ID is the primary key.
int EventPlanManage::insertPlanRow(const EventPlanInfo &plan)
{
    return exec(QStringLiteral("insert into EventPlan VALUES(:sn, :name, :alarmtype, :level,"
                    ":time, :active, :description)"),
               {plan.id, text(plan.name), plan.alarmType, plan.level, blob(plan.time.bytes),
                   plan.active, text(plan.description)},
               true)
        ? 0
        : -1;
}

// slaveId is stored as its whole fixed array, unused slots included, which is the form readBlob
// expects back.
int EventPlanManage::insertSlaveLinkRow(const EPLinkSlaveInfo &row)
{
    return exec(QStringLiteral("insert into EPLinkSlave VALUES(:id, :pid, :channelid, "
                    ":deviceid,:slaveid)"),
               {row.id, row.pid, row.channelId, row.deviceId, blob(row.slaveId)}, true)
        ? 0
        : -1;
}

int EventPlanManage::insertTvLinkRow(const EPLinkTvInfo &row)
{
    return exec(QStringLiteral("insert into EPLinkTv VALUES(:id, :pid, :channelid, "
                    ":deviceid,:tvid, :time)"),
               {row.id, row.pid, row.channelId, row.deviceId, blob(row.tvId), blob(row.time)},
               true)
        ? 0
        : -1;
}

int EventPlanManage::deleteSourceRowsOfPlan(int id)
{
    return exec(QStringLiteral("delete from EPChannel where parentSN=:pid"), {id}, false) ? 0
                                                                                         : -1;
}

int EventPlanManage::deleteLinkChannelRowsOfPlan(int id)
{
    return exec(QStringLiteral("delete from EPLinkChannel where parentSN=:pid"), {id}, false)
        ? 0
        : -1;
}

int EventPlanManage::deleteSlaveLinkRowsOfPlan(int id)
{
    return exec(QStringLiteral("delete from EPLinkSlave where PID=:pid"), {id}, false) ? 0 : -1;
}

int EventPlanManage::deleteTvLinkRowsOfPlan(int id)
{
    return exec(QStringLiteral("delete from EPLinkTv where PID=:pid"), {id}, false) ? 0 : -1;
}

// key is the node key that deleteDevice builds from device and channel, not the bare channel
// number.
int EventPlanManage::deleteSlaveLinkRowsOfChannel(int key)
{
    return exec(QStringLiteral("delete from EPLinkSlave where ChannelId=:id"), {key}, false)
        ? 0
        : -1;
}

int EventPlanManage::deleteTvLinkRowsOfChannel(int key)
{
    return exec(QStringLiteral("delete from EPLinkTv where ChannelId=:id"), {key}, false) ? 0
                                                                                         : -1;
}

// The list is cleared first. When the source list is empty beforehand the method ends with -1 and
// runs no statement on the file.
int EventPlanManage::deleteSourcesOfDevice(int deviceId)
{
    if (removeCachedSourcesOfDevice(deviceId) != 0)
        return -1;
    return exec(QStringLiteral("delete from EPChannel where DeviceId=:deviceid"), {deviceId},
               false)
        ? 0
        : -1;
}

// Follows the same order as deleteSourcesOfDevice, with the same early -1 on an empty list.
int EventPlanManage::deleteLinkChannelsOfDevice(int deviceId)
{
    if (removeCachedLinkChannelsOfDevice(deviceId) != 0)
        return -1;
    return exec(QStringLiteral("delete from EPLinkChannel where DeviceId=:deviceid"),
               {deviceId}, false)
        ? 0
        : -1;
}

// Stops at the first match, as ids are unique in the table the list is loaded from.
int EventPlanManage::removeCachedPlan(int id)
{
    for (int i = 0; i < m_plans.size(); ++i) {
        if (m_plans.at(i).id == id) {
            m_plans.removeAt(i);
            return 0;
        }
    }
    return -1;
}

// Takes m_sourceMutex itself, and a std::mutex cannot be locked twice by one thread, so the caller
// must not hold it. The same goes for removeCachedSourcesOfDevice.
int EventPlanManage::removeCachedSourcesOfPlan(int id)
{
    std::unique_lock<std::mutex> lock(m_sourceMutex);
    return removeWhere(m_sources, [id](const EPChannelInfo &s) { return s.parentSN == id; });
}

int EventPlanManage::removeCachedSourcesOfDevice(int deviceId)
{
    std::unique_lock<std::mutex> lock(m_sourceMutex);
    return removeWhere(
        m_sources, [deviceId](const EPChannelInfo &s) { return s.deviceId == deviceId; });
}

int EventPlanManage::removeCachedLinkChannelsOfPlan(int id)
{
    return removeWhere(
        m_linkChannels, [id](const EPLinkChannelInfo &l) { return l.parentSN == id; });
}

int EventPlanManage::removeCachedLinkChannelsOfDevice(int deviceId)
{
    return removeWhere(m_linkChannels,
        [deviceId](const EPLinkChannelInfo &l) { return l.deviceId == deviceId; });
}

int EventPlanManage::removeCachedSlaveLinksOfPlan(int id)
{
    return removeWhere(m_slaveLinks, [id](const EPLinkSlaveInfo &l) { return l.pid == id; });
}

int EventPlanManage::removeCachedSlaveLinksOfChannel(int key)
{
    return removeWhere(
        m_slaveLinks, [key](const EPLinkSlaveInfo &l) { return l.channelId == key; });
}

int EventPlanManage::removeCachedTvLinksOfPlan(int id)
{
    return removeWhere(m_tvLinks, [id](const EPLinkTvInfo &l) { return l.pid == id; });
}

// Compares the node key stored in channelId, so links of the device's other channels stay.
int EventPlanManage::removeCachedTvLinksOfChannel(int key)
{
    return removeWhere(m_tvLinks, [key](const EPLinkTvInfo &l) { return l.channelId == key; });
}

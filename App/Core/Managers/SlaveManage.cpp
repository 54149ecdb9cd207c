/*
 * Keeps the sub-stations, their linked channels and their users in three in-memory lists that
 * mirror three SQLite tables; reads are answered from the lists, and changes go to lists and
 * tables together. Passwords are sealed on the way to disk and opened again by loadAll. A dialog
 * fills a separate working copy, which pushConfigToSlave stores and then sends on through CCommon,
 * so the edit mode and the copy have to be set before that call. A timer visits one sub-station
 * per tick and logs it in while its state is -1; notices from CCommon set that state and are
 * passed on as signalSlaveInfo.
 */
#include "SlaveManage.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/StoreCommon.h"
#include "Database/StoredSecret.h"
#include "Managers/CDevManager.h"
#include "NodeKey.h"

#include "DecoderBlocks.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <cstring>

const char *const SlaveManage::kFileName = "db_substation.db";
const char *const SlaveManage::kConnectionName = "SLAVE";

namespace {

SlaveManage *g_slaves = nullptr;

// Floor for the id searches: with an empty list the maximum is 10000, so the first id made as
// maximum plus one is 10001.
constexpr int kNoId = 10000;
// Kind given to nodeKey when removeDeviceLinks rebuilds keys. It has to match the kind the links
// were stored with, because keys are compared whole.
constexpr int kVideoKind = 1;
constexpr int kOfflineAlarm = 22;

// One channel of the configuration block a sub-station receives.
struct NvrChannelEntry
{
    // Moves address to offset 4. Entries are built in zeroed memory, so the reserved fields go out
    // as zero.
    int32_t reserved0;
    char address[256];
    int32_t port;
    char user[64];
    char password[64];
    int32_t channel; // counted from 0
    int32_t enabled;
    int32_t reserved1;
    int32_t mainStream;
    uint8_t reserved2[32];
};
// An entry is copied as raw bytes into its slot of the block, so the sizes must match: reserved2
// starts at 408 and takes 32 bytes, which makes 440.
static_assert(sizeof(NvrChannelEntry) == sizeof(NvrConfigBlock::entries[0]),
              "NvrChannelEntry layout");
// The offsets are checked one by one because swapped fields could keep the total size. Address
// takes 256 bytes from 4, so port sits at 260 and user at 264; two texts of 64 bytes later,
// channel sits at 392.
static_assert(offsetof(NvrChannelEntry, address) == 4, "NvrChannelEntry layout");
static_assert(offsetof(NvrChannelEntry, port) == 260, "NvrChannelEntry layout");
static_assert(offsetof(NvrChannelEntry, user) == 264, "NvrChannelEntry layout");
static_assert(offsetof(NvrChannelEntry, password) == 328, "NvrChannelEntry layout");
static_assert(offsetof(NvrChannelEntry, channel) == 392, "NvrChannelEntry layout");
static_assert(offsetof(NvrChannelEntry, reserved2) == 408, "NvrChannelEntry layout");

template <size_t N>
QString text(const char (&field)[N])
{
    return store::fieldText(field);
}

template <size_t N>
void setText(char (&field)[N], const QString &value)
{
    store::setFieldText(field, value);
}

// A failed parse and a real id 0 both return 0; ok tells them apart.
int textToId(const QString &deviceId, bool &ok)
{
    const int id = deviceId.toInt(&ok);
    return ok ? id : 0;
}

} // namespace

SlaveManage *SlaveManage::instance()
{
    if (!g_slaves)
        g_slaves = new SlaveManage;
    return g_slaves;
}

SlaveManage *SlaveManage::existing()
{
    return g_slaves;
}

// Pointers obtained from instance() earlier dangle after this. The next instance() call builds a
// new object and reads the file again.
void SlaveManage::destroyInstance()
{
    delete g_slaves;
    g_slaves = nullptr;
}

// The database has to be open before loadAll, which otherwise leaves the lists empty. The timer is
// only created here; startLoginTimer sets it going.
SlaveManage::SlaveManage()
{
    openDatabase();
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            [this](void *p) { onDeviceNotice(p); });
    m_loginTimer = new QTimer(this);
    connect(m_loginTimer, &QTimer::timeout, this, [this] { onLoginTimer(); });
    loadAll();
}

SlaveManage::~SlaveManage()
{
    if (m_db.isOpen())
        m_db.close();
    // Qt expects no handle to a connection to be left when it is removed, so the member is
    // replaced by an empty one first.
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(QLatin1String(kConnectionName)))
        QSqlDatabase::removeDatabase(QLatin1String(kConnectionName));
}

// Does nothing when already open. A failed open is logged and leaves the connection closed; exec
// then returns false and the lists work in memory alone.
void SlaveManage::openDatabase()
{
    if (m_db.isOpen())
        return;
    const QString name = QLatin1String(kConnectionName);
    // A registered connection is taken over without opening it, which is what false asks for.
    // Adding the same name again would make Qt replace the earlier connection.
    m_db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                                    name);
    // Comes before the open, so the restriction is requested before SQLite touches the file.
    store::keepOwnerOnly(QLatin1String(kFileName));
    m_db.setDatabaseName(QLatin1String(kFileName));
    if (!m_db.open()) {
        qDebug() << "----SlaveManage::openDatabase----" << m_db.lastError().text();
        return;
    }
    // Column order is a contract: loadAll reads by position and the inserts name no columns.
    // Existing tables are left as they are, so a column changed here does not reach a file already
    // in use.
    const char *const creates[] = {
        "create table if not exists SlaveInfo(ID INT PRIMARY KEY NOT NULL,Name VARCHAR(255),"
        "IP VARCHAR(255),Port INT,UserName VARCHAR(255),PassWd VARCHAR(255),"
        "Remark VARCHAR(255))",
        "create table if not exists SlaveLinkChannel(ID INT PRIMARY KEY NOT NULL,PID INT,"
        "ChannelId INT)",
        "create table if not exists SlaveUser(ID INT PRIMARY KEY NOT NULL,PID INT,"
        "Name VARCHAR(255),PassWd VARCHAR(255),Remark VARCHAR(255),Right BLOB)",
    };
    for (const char *create : creates) {
        QSqlQuery query(m_db);
        if (!query.exec(QLatin1String(create)))
            qDebug() << "----SlaveManage::openDatabase----" << query.lastError().text();
    }
}

// Binds each pair to its named placeholder, so quotes in a name or remark need no escaping.
// Returns false when the database is closed or when prepare or execution fails.
bool SlaveManage::exec(const QString &sql, const QList<QPair<QString, QVariant>> &values)
{
    if (!m_db.isOpen())
        return false;
    QSqlQuery query(m_db);
    if (!query.prepare(sql))
        return false;
    for (const auto &value : values)
        query.bindValue(value.first, value.second);
    return query.exec();
}

// Empties the lists before looking at the database, so a closed one gives empty lists and not
// stale ones. The working copy of the dialog is not touched.
void SlaveManage::loadAll()
{
    m_slaves.clear();
    m_links.clear();
    m_users.clear();
    if (!m_db.isOpen())
        return;
    QSqlQuery query(m_db);
    if (query.exec(QStringLiteral("select * from SlaveInfo"))) {
        while (query.next()) {
            SlaveStationInfo slave;
            slave.id = query.value(0).toInt();
            setText(slave.name, query.value(1).toString());
            setText(slave.ip, query.value(2).toString());
            slave.port = query.value(3).toInt();
            setText(slave.user, query.value(4).toString());
            // The label carries the record's id, for example "sub-station 10001".
            setText(slave.password,
                    StoredSecret::open(query.value(5).toString(),
                                       QStringLiteral("sub-station %1").arg(slave.id)));
            setText(slave.remark, query.value(6).toString());
            // The login state has no column. Starting at -1 makes the timer log the sub-station in
            // on its next visit.
            slave.loginState = -1;
            m_slaves.append(slave);
        }
    }
    if (query.exec(QStringLiteral("select * from SlaveLinkChannel"))) {
        while (query.next()) {
            SlaveLinkChannelData link;
            link.ID = query.value(0).toInt();
            link.PID = query.value(1).toInt();
            link.ChannelId = query.value(2).toInt();
            m_links.append(link);
        }
    }
    if (query.exec(QStringLiteral("select * from SlaveUser"))) {
        while (query.next()) {
            SlaveUserData user;
            user.ID = query.value(0).toInt();
            user.PID = query.value(1).toInt();
            setText(user.Name, query.value(2).toString());
            setText(user.PassWd,
                    StoredSecret::open(query.value(3).toString(),
                                       QStringLiteral("sub-station user %1").arg(user.ID)));
            setText(user.Remark, query.value(4).toString());
            const QByteArray right = query.value(5).toByteArray();
            // Copies no more than Right can hold: a longer blob is cut, a shorter one writes just
            // its own length.
            std::memcpy(user.Right, right.constData(),
                        size_t(std::min<int>(right.size(), int(sizeof user.Right))));
            m_users.append(user);
        }
    }
}

void SlaveManage::getSlaves(QList<SlaveStationInfo> &out) const
{
    out = m_slaves;
}

// On a miss out keeps what it held, so a caller has to check the result or pass in a cleared
// record.
bool SlaveManage::getSlave(int id, SlaveStationInfo &out) const
{
    for (const SlaveStationInfo &slave : m_slaves) {
        if (slave.id == id) {
            out = slave;
            return true;
        }
    }
    return false;
}

QString SlaveManage::slaveName(int id) const
{
    SlaveStationInfo slave;
    return getSlave(id, slave) ? text(slave.name) : QString();
}

// Ids 10001 and 10003 give 10003, so adding one to the result gives an id that is not in the list.
int SlaveManage::maxSlaveId() const
{
    int largest = kNoId;
    for (const SlaveStationInfo &slave : m_slaves)
        largest = std::max(largest, int(slave.id));
    return largest;
}

// Clearing comes first because getSlave does not write on a miss: an unknown id then leaves a
// default record, not the sub-station edited before.
void SlaveManage::loadEditSlave(int id)
{
    clearEdit();
    getSlave(id, m_editSlave);
    for (const SlaveLinkChannelData &link : qAsConst(m_links)) {
        if (link.PID == id)
            m_pendingLinks.append(link);
    }
    for (const SlaveUserData &user : qAsConst(m_users)) {
        if (user.PID == id)
            m_pendingUsers.append(user);
    }
}

// The edit mode survives this, so each dialog has to set its own.
void SlaveManage::clearEdit()
{
    m_pendingLinks.clear();
    m_pendingUsers.clear();
    m_editSlave = SlaveStationInfo();
}

// The keys are node keys, each holding device, channel and kind. ID and PID get their values in
// saveEditSlave. The former choice is replaced, so an empty list means no links.
void SlaveManage::setLinkChannels(const QList<int> &keys)
{
    m_pendingLinks.clear();
    for (int key : keys) {
        SlaveLinkChannelData link;
        link.ChannelId = key;
        m_pendingLinks.append(link);
    }
}

// A user whose ID is not pending is ignored, not added.
void SlaveManage::modifyPendingUser(const SlaveUserData &user)
{
    for (SlaveUserData &pending : m_pendingUsers) {
        if (pending.ID == user.ID) {
            pending = user;
            return;
        }
    }
}

void SlaveManage::removePendingUser(int id)
{
    for (int i = 0; i < m_pendingUsers.size(); ++i) {
        if (m_pendingUsers.at(i).ID == id) {
            m_pendingUsers.removeAt(i);
            return;
        }
    }
}

bool SlaveManage::getPendingUser(SlaveUserData &out, int id) const
{
    for (const SlaveUserData &user : m_pendingUsers) {
        if (user.ID == id) {
            out = user;
            return true;
        }
    }
    return false;
}

// Looks at the pending users alone, so an ID derived from it is provisional: it tells users apart
// within the dialog, and saveEditSlave assigns the stored one.
int SlaveManage::maxPendingUserId() const
{
    int largest = kNoId;
    for (const SlaveUserData &user : m_pendingUsers)
        largest = std::max(largest, int(user.ID));
    return largest;
}

// Puts all inserts into one transaction. The sub-station keeps the id from the working copy, which
// must therefore be free, while links and users get new IDs. With the database closed just the
// lists change.
void SlaveManage::saveEditSlave()
{
    if (m_db.isOpen())
        m_db.transaction();
    // Saved data counts as not logged in, so the timer tries the new address and password.
    m_editSlave.loginState = -1;
    m_slaves.append(m_editSlave);
    const SlaveStationInfo &slave = m_editSlave;
    exec(QStringLiteral("insert into SlaveInfo VALUES(:id, :name, :ip, :port, :username, "
                        ":passwd, :remark)"),
         {{QStringLiteral(":id"), slave.id},
          {QStringLiteral(":name"), text(slave.name)},
          {QStringLiteral(":ip"), text(slave.ip)},
          {QStringLiteral(":port"), slave.port},
          {QStringLiteral(":username"), text(slave.user)},
          {QStringLiteral(":passwd"), StoredSecret::seal(text(slave.password))},
          {QStringLiteral(":remark"), text(slave.remark)}});
    for (const SlaveLinkChannelData &pending : qAsConst(m_pendingLinks)) {
        // Searched again for each link because the append below raises the maximum: starting from
        // an empty m_links, two pending links get 10001 and 10002.
        int largest = kNoId;
        for (const SlaveLinkChannelData &link : qAsConst(m_links))
            largest = std::max(largest, int(link.ID));
        // A copy gets the IDs; m_pendingLinks stays as it is for pushConfigToSlave, which reads it
        // after this call.
        SlaveLinkChannelData link = pending;
        link.ID = largest + 1;
        link.PID = slave.id;
        m_links.append(link);
        exec(QStringLiteral("insert into SlaveLinkChannel VALUES(:id, :pid, :channelid)"),
             {{QStringLiteral(":id"), link.ID},
              {QStringLiteral(":pid"), link.PID},
              {QStringLiteral(":channelid"), link.ChannelId}});
    }
    // ID is the primary key across the users of every sub-station, so the provisional IDs of the
    // dialog could collide and are replaced here.
    for (const SlaveUserData &pending : qAsConst(m_pendingUsers)) {
        int largest = kNoId;
        for (const SlaveUserData &user : qAsConst(m_users))
            largest = std::max(largest, int(user.ID));
        SlaveUserData user = pending;
        user.ID = largest + 1;
        user.PID = slave.id;
        m_users.append(user);
        exec(QStringLiteral("insert into SlaveUser VALUES(:id, :pid, :name, :pass, :remark, "
                            ":right)"),
             {{QStringLiteral(":id"), user.ID},
              {QStringLiteral(":pid"), user.PID},
              {QStringLiteral(":name"), text(user.Name)},
              {QStringLiteral(":pass"), StoredSecret::seal(text(user.PassWd))},
              {QStringLiteral(":remark"), text(user.Remark)},
              {QStringLiteral(":right"),
               QByteArray(reinterpret_cast<const char *>(user.Right), sizeof user.Right)}});
    }
    if (m_db.isOpen())
        m_db.commit();
}

// Stores first, then sends: old users are deleted, the stored ones created, and the channel block
// goes last. In mode 2 the sub-station is deleted and saved again under the same id. The copy is
// cleared at the very end because the block is built from m_pendingLinks.
void SlaveManage::pushConfigToSlave()
{
    const int id = m_editSlave.id;
    CCommon *facade = CCommon::instance();
    // Stays empty when adding. In mode 2 it has to be filled before deleteSlave, which takes these
    // users out of m_users.
    QList<SlaveUserData> before;
    if (m_editMode == 2) {
        // The users stored before the edit leave the sub-station, so one removed in the
        // dialog does not stay active there.
        for (const SlaveUserData &user : qAsConst(m_users)) {
            if (user.PID == id)
                before.append(user);
        }
        deleteSlave(id);
    }
    saveEditSlave();
    // Deletion comes before creation; the other way round, a user kept under the same name could
    // be created and then removed.
    for (const SlaveUserData &user : qAsConst(before))
        facade->DeleteNvrUser(id, text(user.Name), text(user.PassWd));
    for (const SlaveUserData &user : qAsConst(m_users)) {
        if (user.PID == id)
            facade->CreateNvrUser(id, text(user.Name), text(user.PassWd));
    }

    NvrConfigBlock block;
    // Unused slots stay zero, so their enabled field reads 0.
    std::memset(&block, 0, sizeof block);
    // With 40 links, all 40 are stored but the first 32 are sent.
    const int count = std::min<int>(m_pendingLinks.size(), kMaxPushedLinks);
    for (int i = 0; i < count; ++i) {
        int deviceId = 0;
        int channel = 0;
        int kind = 0;
        splitNodeKey(m_pendingLinks.at(i).ChannelId, deviceId, channel, kind);
        DeviceInfo device;
        // An unknown device still takes its slot, filled from a cleared record, so the later
        // entries keep their positions.
        if (!CDevManager::instance()->getDevice(deviceId, &device))
            device.clear();
        NvrChannelEntry entry;
        // The whole struct is copied out below, including reserved fields and the tails of short
        // texts, so no byte may be left unset.
        std::memset(&entry, 0, sizeof entry);
        setText(entry.address, device.ip);
        entry.port = device.port;
        setText(entry.user, device.user);
        setText(entry.password, device.passwd);
        // Node keys count channels from 1 and the block from 0, so channel 1 goes out as 0.
        entry.channel = channel - 1;
        entry.enabled = 1;
        entry.mainStream = 1;
        std::memcpy(block.entries[i], &entry, sizeof entry);
    }
    facade->SetNvrConfig(id, &block);
    clearEdit();
}

// Takes the sub-station, its links and its users out of lists and tables. The shorter list can
// leave m_loginIndex past its end, which onLoginTimer checks for.
void SlaveManage::deleteSlave(int id)
{
    for (int i = 0; i < m_slaves.size(); ++i) {
        if (m_slaves.at(i).id == id) {
            m_slaves.removeAt(i);
            break;
        }
    }
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                 [id](const SlaveLinkChannelData &l) { return l.PID == id; }),
                  m_links.end());
    m_users.erase(std::remove_if(m_users.begin(), m_users.end(),
                                 [id](const SlaveUserData &u) { return u.PID == id; }),
                  m_users.end());
    if (m_db.isOpen())
        m_db.transaction();
    const QList<QPair<QString, QVariant>> values = {{QStringLiteral(":id"), id}};
    exec(QStringLiteral("delete from SlaveInfo where ID=:id"), values);
    exec(QStringLiteral("delete from SlaveLinkChannel where PID=:id"), values);
    exec(QStringLiteral("delete from SlaveUser where PID=:id"), values);
    if (m_db.isOpen())
        m_db.commit();
}

// A link holds a whole node key and not a device id, so the key of each channel is rebuilt and
// compared. The count has to cover every linked channel: with 4, a link to channel 5 stays.
void SlaveManage::removeDeviceLinks(int deviceId, int channelCount)
{
    if (m_db.isOpen())
        m_db.transaction();
    for (int channel = 1; channel <= channelCount; ++channel) {
        const int key = nodeKey(deviceId, channel, kVideoKind);
        const int before = m_links.size();
        m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                     [key](const SlaveLinkChannelData &l) {
                                         return l.ChannelId == key;
                                     }),
                      m_links.end());
        // Spares the database a statement per unlinked channel: a device with 64 channels, 2 of
        // them linked, costs 2 deletes.
        if (m_links.size() != before)
            exec(QStringLiteral("delete from SlaveLinkChannel where ChannelId=:id"),
                 {{QStringLiteral(":id"), key}});
    }
    if (m_db.isOpen())
        m_db.commit();
}

// Starting a running timer would restart its interval, so repeated calls could keep putting the
// next visit off. The first visit comes one interval after the start.
void SlaveManage::startLoginTimer()
{
    if (!m_loginTimer->isActive())
        m_loginTimer->start(kLoginIntervalMs);
}

bool SlaveManage::isLoginTimerActive() const
{
    return m_loginTimer->isActive();
}

// With three sub-stations and a tick every 20 seconds, each gets its turn once a minute. One that
// needs no login still uses up its tick.
void SlaveManage::onLoginTimer()
{
    if (m_slaves.isEmpty())
        return;
    if (m_loginIndex >= m_slaves.size())
        m_loginIndex = 0;
    const SlaveStationInfo &slave = m_slaves.at(m_loginIndex);
    // A notice replaces -1 with its own state; after that the timer leaves the sub-station alone
    // unless the notice itself carried -1.
    if (slave.loginState == -1) {
        DeviceInfo device;
        device.deviceId = slave.id;
        device.ip = text(slave.ip);
        device.port = slave.port;
        device.user = text(slave.user);
        device.passwd = text(slave.password);
        device.manufactory = 1;
        device.addingMode = 1;
        device.devclass = 2;
        CCommon::instance()->LoginDevice(device, false);
    }
    if (++m_loginIndex >= m_slaves.size())
        m_loginIndex = 0;
}

// Takes login results and offline alarms. Notices for other devices arrive here too, find no entry
// with their id and change nothing.
void SlaveManage::onDeviceNotice(void *p)
{
    DEVICENOTICE *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // The reference keeps the notice alive while its fields are copied; after Release it may be
    // gone, so the rest works on the copies.
    notice->AddRef();
    const int type = notice->type;
    const int code = notice->code;
    const int noticeState = notice->state;
    bool ok = false;
    const int id = textToId(notice->deviceId, ok);
    notice->Release();
    int state = 0;
    if (!ok)
        return;
    if (type == LOT_Device_Login)
        state = noticeState;
    else if (type == LOT_Alarm_DeviceAlarm && code == kOfflineAlarm)
        state = 0;
    else
        return;
    QList<int> changed;
    for (SlaveStationInfo &slave : m_slaves) {
        if (slave.id == id) {
            slave.loginState = state;
            changed.append(id);
        }
    }
    // Signals go out after the loop over m_slaves, so a receiver may change that list, for
    // instance through deleteSlave, without breaking the iteration.
    for (int slaveId : qAsConst(changed))
        emit signalSlaveInfo(slaveId, state);
}

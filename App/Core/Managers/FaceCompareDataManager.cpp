/*
 * Keeps a list of face-server logins and drives them by requests to CCommon, whose answers come
 * back as notices through onSlotMessageReceiveFunc. A successful login notice lists the server,
 * then asks for its libraries and sends it the picture channels of devices already logged in. A
 * device that logs in after its server goes through bindDeviceChannels instead, so either order of
 * logins ends in a binding. Once the server has accepted a camera, its analysis is started. The
 * manager's address travels as the request value, by which it recognises the replies whose buffers
 * it must free.
 */
#include "FaceCompareDataManager.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Database/StoreCommon.h"
#include "Managers/CDevManager.h"

#include <QDebug>
#include <QMutexLocker>

#include <cstring>
#include <new>

namespace {

// Used both to pick channels by srctype and as an argument of AddDevToServer, so a change here
// affects the two together.
constexpr int kPictureSource = 1;
// Room for 64 groups of 268 bytes, 64 * 268 = 17152. kLibraryRoom in the header carries the same
// 64 and bounds the copying in handleLibraries, so change both together or that loop could read
// past the block.
constexpr size_t kLibraryBlockSize = sizeof(FaceServer_Groups) * 64;
// A change in the size of FaceServer_Groups stops the build here, before groups are cut out of the
// block at wrong offsets.
static_assert(kLibraryBlockSize == 17152, "library search block");

const char kPrefix[] = "----FaceCompareDataManager::";

void invalidParam(const char *operation, const QString &ip, int port)
{
    qDebug().noquote() << QStringLiteral("%1%2--invalid param----").arg(kPrefix, operation)
                       << ip << port;
}

QString groupText(const char *field, size_t size)
{
    // A text may fill its array without a terminating zero, so the length stops at the array's
    // size.
    return QString::fromUtf8(field, int(strnlen(field, size)));
}

// Camera records carry a password: wiped before they go back to the heap.
void freeSource(void *record)
{
    if (!record)
        return;
    std::memset(record, 0, sizeof(FaceSourceDevice));
    // bindChannels allocated the record as a FaceSourceDevice; deleting it through void * would be
    // undefined.
    delete static_cast<FaceSourceDevice *>(record);
}

} // namespace

FaceCompareDataManager *FaceCompareDataManager::instance()
{
    // Created on first use and never deleted, so the address sent with requests stays valid for
    // late replies.
    static FaceCompareDataManager *manager = new FaceCompareDataManager;
    return manager;
}

FaceCompareDataManager::FaceCompareDataManager()
{
    // Until the first instance() call nothing here listens, so login notices sent before it are
    // not recorded.
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &FaceCompareDataManager::onSlotMessageReceiveFunc);
}

bool FaceCompareDataManager::loginServer(const QString &ip, int port, const QString &user,
                                         const QString &password)
{
    if (ip.isEmpty() || port < 1 || user.isEmpty()) {
        qDebug().noquote() << QStringLiteral("%1loginServer--invalid param----").arg(kPrefix)
                           << ip << port << user;
        return false;
    }
    bool listed = false;
    bool online = false;
    {
        QMutexLocker lock(&m_mutex);
        // Several entries may share an address, since handleLogin tells them apart by handle; one
        // online entry is enough.
        for (const FaceServerState &server : qAsConst(m_servers)) {
            if (server.ip == ip && server.port == port) {
                listed = true;
                online = online || server.online;
            }
        }
    }
    if (listed) {
        // Emitted after the unlock: a directly connected slot may call getServerStaus, and this
        // mutex deadlocks when the same thread locks it twice.
        emit signalServerStatus(ip, port, online);
        return online;
    }
    CCommon::instance()->LoginFaceServer(ip, port, user, password,
                                         reinterpret_cast<intptr_t>(this));
    // The outcome is not known yet: the login notice lists the server and signals its status, so
    // false here does not mean a refusal.
    return false;
}

void FaceCompareDataManager::logoutServer(const QString &ip, int port)
{
    if (ip.isEmpty() || port <= 0) {
        invalidParam("logoutServer", ip, port);
        return;
    }
    // A separate flag is needed because 0 is a valid handle and cannot stand for "not found".
    bool found = false;
    int handle = 0;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_servers.size(); ++i) {
            if (m_servers.at(i).ip == ip && m_servers.at(i).port == port) {
                // The entry is dropped at once, without waiting for the server's answer; the
                // logout notice is merely logged.
                handle = m_servers.takeAt(i).handle;
                found = true;
                break;
            }
        }
    }
    if (found)
        CCommon::instance()->LogoutFaceServer(handle, reinterpret_cast<intptr_t>(this));
}

// Copies the first entry at the address. Without a match `out` keeps what the caller put in it, so
// initialise it beforehand.
void FaceCompareDataManager::getServerStaus(const QString &ip, int port, FaceServerState *out)
{
    if (ip.isEmpty() || port <= 0) {
        invalidParam("getServerStaus", ip, port);
        return;
    }
    QMutexLocker lock(&m_mutex);
    for (const FaceServerState &server : qAsConst(m_servers)) {
        if (server.ip == ip && server.port == port) {
            if (out) {
                out->handle = server.handle;
                out->ip = server.ip;
                out->port = server.port;
                out->user = server.user;
                out->password = server.password;
                out->online = server.online;
                out->libraries = server.libraries;
            }
            return;
        }
    }
}

// False covers three cases alike: bad parameters, an unlisted server and a listed one that is
// offline.
bool FaceCompareDataManager::getServerStaus(const QString &ip, int port)
{
    if (ip.isEmpty() || port <= 0) {
        invalidParam("getServerStaus", ip, port);
        return false;
    }
    QMutexLocker lock(&m_mutex);
    for (const FaceServerState &server : qAsConst(m_servers)) {
        if (server.ip == ip && server.port == port)
            return server.online;
    }
    return false;
}

// Replaces the caller's list when the server is listed and leaves it untouched otherwise. The
// result is empty until a library search for that login has been answered.
void FaceCompareDataManager::getAvailableLibraries(const QString &ip, int port,
                                                   QList<FaceServer_Groups> *out)
{
    if (ip.isEmpty() || port <= 0) {
        invalidParam("getAvailableLibraries", ip, port);
        return;
    }
    QMutexLocker lock(&m_mutex);
    for (const FaceServerState &server : qAsConst(m_servers)) {
        if (server.ip == ip && server.port == port) {
            if (out)
                *out = server.libraries;
            return;
        }
    }
}

void FaceCompareDataManager::getLibrariesFromServer(int handle)
{
    if (handle < 0) {
        qDebug().noquote() << QStringLiteral("%1getLibrariesFromServer--invalid param----")
                                  .arg(kPrefix)
                           << handle;
        return;
    }
    // The trailing parentheses zero the block. It must outlive this call: handleLibraries takes it
    // back from the reply and frees it.
    char *block = new (std::nothrow) char[kLibraryBlockSize]();
    if (!block)
        return;
    CCommon::instance()->SearchGroups(3, kLibraryRoom, block, QString(), handle,
                                      reinterpret_cast<intptr_t>(this));
}

// `handle` is written on success alone, so test the result before using it.
bool FaceCompareDataManager::onlineHandleOf(const QString &ip, int port, int *handle)
{
    QMutexLocker lock(&m_mutex);
    for (const FaceServerState &server : qAsConst(m_servers)) {
        if (server.ip == ip && server.port == port) {
            if (!server.online)
                return false;
            *handle = server.handle;
            return true;
        }
    }
    return false;
}

void FaceCompareDataManager::bindDeviceChannels(DeviceInfo device)
{
    bindChannels(device, QString(), 0);
}

// Reads the device's channel rows from the database, keeps the picture channels whose server is
// known, passes the address filter and is online, and sends one request per channel and library.
// Two such channels with three libraries each make six requests.
void FaceCompareDataManager::bindChannels(const DeviceInfo &device, const QString &ip, int port)
{
    SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
    VerifyServerChannel filter;
    filter.device = QString::number(device.deviceId);
    VerifyServerChannel *rows = nullptr;
    int count = 0;
    // The rows are given back through freeVerifyChannels at the end, so the loop skips with
    // continue and must not return.
    store->getVerifyChannels(filter, &rows, &count);
    for (int i = 0; rows && i < count; ++i) {
        const VerifyServerChannel &channel = rows[i];
        if (channel.srctype != kPictureSource)
            continue;
        VerifyServerInfo server;
        if (!store->getVerifyServerById(server, channel.serverid))
            continue;
        // A server's login binds its own channels alone, so those of other servers are not sent a
        // second time.
        if (!ip.isEmpty() && (server.ip != ip || server.port != port))
            continue;
        int handle = 0;
        // Handle 0 is another server's valid session: the binding waits for this one's login.
        if (!onlineHandleOf(server.ip, server.port, &handle)) {
            qDebug().noquote() << QStringLiteral("%1bindDeviceChannels----server not online----")
                                      .arg(kPrefix)
                               << device.deviceId << channel.channel << server.ip << server.port;
            continue;
        }
        FaceSourceDevice source;
        // Zeroed first, so that fields not set below carry no stack contents to the server.
        std::memset(&source, 0, sizeof source);
        // Here store:: is the namespace: name lookup before :: ignores the local pointer of the
        // same name.
        store::setFieldText(source.address, device.ip);
        source.port = device.port;
        source.channel_no = channel.channel;
        source.stream = 0;
        store::setFieldText(source.username, device.user);
        store::setFieldText(source.password, device.passwd);
        source.protocol = device.manufactory;
        for (const FaceLibraryRef &library : channel.libraries) {
            // The 914 reply's handler frees the copy.
            FaceSourceDevice *copy = new (std::nothrow) FaceSourceDevice(source);
            if (!copy)
                continue;
            // Each request needs its own copy because its reply frees it; one record shared by
            // three libraries would be freed three times.
            CCommon::instance()->AddDevToServer(copy, kPictureSource,
                store::fieldText(library.id), handle, reinterpret_cast<intptr_t>(this));
        }
        // The stack record held the password too; freeSource wipes just the heap copies.
        std::memset(&source, 0, sizeof source);
    }
    SqlVerifyServDatabase::freeVerifyChannels(rows, count);
}

void FaceCompareDataManager::bindDevicesOfServer(const QString &ip, int port)
{
    QMap<int, DeviceInfo> devices;
    CDevManager::instance()->getDeviceMap(devices);
    for (const DeviceInfo &device : qAsConst(devices)) {
        // Devices in another login state are left out; their own login is the moment to bind them.
        if (device.loginState == 1)
            bindChannels(device, ip, port);
    }
}

// A login notice reuses general fields: deviceId carries the server's address, channel its port,
// time the user, picturePath the password and text the login handle.
void FaceCompareDataManager::handleLogin(DEVICENOTICE *notice)
{
    const QString ip = notice->deviceId;
    const int port = notice->channel;
    const QString user = notice->time;
    qDebug().noquote() << QStringLiteral("%1onSlotMessageReceiveFunc----").arg(kPrefix)
                       << notice->state << notice->text << ip << port << user;
    bool numeric = false;
    // toInt gives 0 for unreadable text and 0 is a valid handle, so the flag has to tell the two
    // apart.
    const int handle = notice->text.toInt(&numeric);
    if (notice->state == 1 && numeric) {
        {
            QMutexLocker lock(&m_mutex);
            bool listed = false;
            for (const FaceServerState &server : qAsConst(m_servers))
                listed = listed || server.handle == handle;
            if (!listed) {
                FaceServerState server;
                server.ip = ip;
                server.port = port;
                server.user = user;
                server.password = notice->picturePath;
                server.handle = handle;
                server.online = true;
                m_servers.append(server);
            }
        }
        // The server must be listed before this point, because bindDevicesOfServer looks its
        // handle up in the list and skips servers not found online. The lock is released by now,
        // as the calls below take it again.
        emit signalServerStatus(ip, port, true);
        getLibrariesFromServer(handle);
        bindDevicesOfServer(ip, port);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        // Reached by a failed login and by one whose handle is unreadable. An address that is not
        // listed changes nothing here but is still signalled as offline.
        for (FaceServerState &server : m_servers) {
            if (server.ip == ip && server.port == port) {
                server.online = false;
                break;
            }
        }
    }
    emit signalServerStatus(ip, port, false);
}

void FaceCompareDataManager::handleLibraries(DEVICENOTICE *notice)
{
    // Replies to other requesters are left alone: their block is not this manager's to take or
    // free.
    if (notice->requestValue != reinterpret_cast<intptr_t>(this) || notice->dataTaken())
        return;
    char *block = static_cast<char *>(notice->takeData());
    // The block is this manager's whatever the answer: a failed search must not leak it.
    if (notice->state != 1) {
        // After a failed search the server keeps its former libraries and signalLibraryOk is not
        // sent.
        releaseNoticeData(block);
        return;
    }
    const int handle = notice->text.toInt();
    // Clamped to the block's room: a count of 70 becomes 64, a negative one 0, and a missing block
    // counts as 0.
    const int count = block ? qBound(0, notice->count, kLibraryRoom) : 0;
    {
        QMutexLocker lock(&m_mutex);
        for (FaceServerState &server : m_servers) {
            if (server.handle != handle)
                continue;
            // The new answer replaces the old list, so a successful but empty one leaves the
            // server without libraries.
            server.libraries.clear();
            for (int i = 0; i < count; ++i) {
                FaceServer_Groups group;
                // Groups lie back to back: at 268 bytes each, the one with index 2 starts at byte
                // 536.
                std::memcpy(&group, block + size_t(i) * sizeof group, sizeof group);
                qDebug().noquote() << "1111----group----"
                                   << groupText(group.group_id, sizeof group.group_id)
                                   << groupText(group.group_name, sizeof group.group_name)
                                   << groupText(group.tag, sizeof group.tag) << group.threshold
                                   << group.person_num << group.open
                                   << groupText(group.add_time, sizeof group.add_time);
                // Groups with a nonzero `open` are logged but not kept, so the list can be shorter
                // than the count.
                if (group.open == 0)
                    server.libraries.append(group);
            }
        }
    }
    releaseNoticeData(block);
    // Sent after the unlock, so a receiver can call getAvailableLibraries straight away.
    emit signalLibraryOk();
}

void FaceCompareDataManager::onSlotMessageReceiveFunc(void *p)
{
    DEVICENOTICE *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // This reference keeps the notice alive while the handlers emit signals and call CCommon. The
    // cases below leave by break and not by return, so that Release is reached.
    notice->AddRef();
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    switch (notice->type) {
    case LOT_FServer_Login:
        handleLogin(notice);
        break;
    case LOT_FServer_Logout:
        qDebug().noquote() << QStringLiteral("%1onSlotMessageReceiveFunc----LOT_FServer_Logout---")
                                  .arg(kPrefix)
                           << notice->state << notice->text;
        break;
    case LOT_FServer_SearchGroups:
        qDebug().noquote()
            << QStringLiteral("%1onSlotMessageReceiveFunc----LOT_FServer_SearchGroups---")
                   .arg(kPrefix)
            << notice->count << notice->state << notice->value1;
        handleLibraries(notice);
        break;
    case LOT_FServer_AddDevToServer:
        qDebug().noquote()
            << QStringLiteral("%1onSlotMessageReceiveFunc----LOT_FServer_AddDevToServer---")
                   .arg(kPrefix)
            << notice->state << notice->deviceId << notice->auxText;
        // The camera copy is this manager's whatever the answer (it holds a password).
        if (notice->requestValue == self && !notice->dataTaken()) {
            // Analysis needs an accepted camera, so the second request is chained to the success
            // of the first.
            if (notice->state == 1)
                CCommon::instance()->StartAnalyze(notice->deviceId, notice->text.toInt(), self);
            freeSource(notice->takeData());
        }
        break;
    case LOT_FServer_StartAnalyze:
    case LOT_FServer_StopAnalyze:
        qDebug().noquote() << QStringLiteral("%1onSlotMessageReceiveFunc----%2---")
                                  .arg(kPrefix,
                                       notice->type == LOT_FServer_StartAnalyze
                                           ? QStringLiteral("LOT_FServer_StartAnalyze")
                                           : QStringLiteral("LOT_FServer_StopAnalyze"))
                           << notice->state << notice->deviceId << notice->text;
        break;
    default:
        break;
    }
    notice->Release();
}

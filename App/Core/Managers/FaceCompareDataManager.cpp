#include "FaceCompareDataManager.h"

#include "CCommon.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Database/StoreCommon.h"

#include <QMutexLocker>

#include <cstring>
#include <new>

namespace {

constexpr int kPictureSource = 1;

} // namespace

FaceCompareDataManager *FaceCompareDataManager::instance()
{
    static FaceCompareDataManager *manager = new FaceCompareDataManager;
    return manager;
}

FaceCompareDataManager::FaceCompareDataManager() = default;

int FaceCompareDataManager::handleOf(const QString &ip, int port)
{
    QMutexLocker lock(&m_mutex);
    for (const FaceServerState &server : qAsConst(m_servers)) {
        if (server.ip == ip && server.port == port)
            return server.handle;
    }
    return 0;
}

void FaceCompareDataManager::bindDeviceChannels(DeviceInfo device)
{
    SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
    VerifyServerChannel filter;
    filter.device = QString::number(device.deviceId);
    VerifyServerChannel *rows = nullptr;
    int count = 0;
    store->getVerifyChannels(filter, &rows, &count);
    for (int i = 0; rows && i < count; ++i) {
        const VerifyServerChannel &channel = rows[i];
        if (channel.srctype != kPictureSource)
            continue;
        VerifyServerInfo server;
        store->getVerifyServerById(server, channel.serverid);
        const int handle = handleOf(server.ip, server.port);
        FaceServer_Device source;
        std::memset(&source, 0, sizeof source);
        store::setFieldText(source.address, device.ip);
        source.port = device.port;
        source.channel_no = channel.channel;
        source.stream = 0;
        store::setFieldText(source.username, device.user);
        store::setFieldText(source.password, device.passwd);
        source.protocol = device.manufactory;
        for (const FaceLibraryRef &library : channel.libraries) {
            // The 914 reply's handler frees the copy.
            FaceServer_Device *copy = new (std::nothrow) FaceServer_Device(source);
            if (!copy)
                continue;
            CCommon::instance()->AddDevToServer(copy, kPictureSource,
                store::fieldText(library.id), handle, reinterpret_cast<intptr_t>(this));
        }
    }
    SqlVerifyServDatabase::freeVerifyChannels(rows, count);
}

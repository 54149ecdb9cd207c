// The device registry at start-up over 1,000 stored devices and 1,000 groups of 16 channel
// entries, and one login pass over 500 offline devices: the time on the GUI thread and the
// records posted. The facade runs without an engine, so posting costs only the record's
// filling. Prints figures; never run as a test.
#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlDeviceDatabase.h"
#include "Managers/CDevManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The store gets ids 1 to kDevices, and the run loop in main walks the same range, so this one
// number sizes both the stored data and the replies.
constexpr int kDevices = 1000;
constexpr int kGroups = 1000;
constexpr int kEntriesPerGroup = 16;
// The first kDevices - kOffline ids, here 1 to 500, get a login reply in each run, which leaves
// ids 501 to 1000 for the pass. Keep it no greater than kDevices.
constexpr int kOffline = 500;
constexpr int kRuns = 5;

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes a copy, so sorting leaves the caller's figures in run order. It needs at least one value;
// with five runs, index 5 / 2 = 2 picks the third smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void fillStore()
{
    SqlDeviceDatabase *store = SqlDeviceDatabase::instance();
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(SqlDeviceDatabase::kConnectionName));
    // One transaction spans all the inserts, since SQLite would otherwise commit each statement on
    // its own and make the filling far slower.
    db.transaction();
    for (int id = 1; id <= kDevices; ++id) {
        DeviceInfo device;
        device.deviceId = id;
        device.name = QStringLiteral("camera %1").arg(id);
        device.ip = QStringLiteral("10.0.%1.%2").arg(id / 256).arg(id % 256);
        device.port = 37777;
        device.user = QStringLiteral("admin");
        device.passwd = QStringLiteral("password-%1").arg(id);
        device.myGroup = id;
        device.manufactory = 3;
        device.addingMode = 1;
        device.devclass = 1;
        device.videoInNum = kEntriesPerGroup;
        store->addDevice(device);
    }
    for (int id = 1; id <= kGroups; ++id) {
        GroupInfo group;
        group.groupId = id;
        group.name = QStringLiteral("camera %1").arg(id);
        for (int e = 1; e <= kEntriesPerGroup; ++e) {
            ChannelInfo entry;
            entry.myDevice = id;
            entry.waynum = e;
            entry.name = QStringLiteral("camera %1-%2").arg(id).arg(e);
            // Group n lists only device n, so its map has a single key with 16 entries, waynum 1
            // to 16 in order.
            group.channels[id].append(entry);
        }
        store->addGroup(group, false);
    }
    db.commit();
    // Qt wants no QSqlDatabase copy left in use when a connection is removed, so the local handle
    // is emptied before the store is released.
    db = QSqlDatabase();
    SqlDeviceDatabase::release();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "no working folder\n");
        return 1;
    }
    fillStore();
    CCommon::instance();
    CDevManager::setLogoutPauseMs(0);

    std::vector<double> builds, passes;
    int devices = 0, groups = 0, logins = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The destroyInstance() at the end of the previous run makes this call build the registry
        // anew; without it only the first run would measure a build.
        CDevManager *registry = CDevManager::instance();
        builds.push_back(ms(timer));
        QMap<int, DeviceInfo> deviceMap;
        registry->getDeviceMap(deviceMap);
        QMap<int, GroupInfo> groupMap;
        registry->getGroupMap(groupMap);
        devices = deviceMap.size();
        groups = groupMap.size();

        // Half of the devices online by their login replies: the pass logs in the others.
        for (int id = 1; id <= kDevices - kOffline; ++id) {
            DEVICENOTICE *reply = new DEVICENOTICE;
            // The loop holds its own reference across the slot call and gives it up with
            // Release(), so the reply stays valid until the slot has returned.
            reply->AddRef();
            reply->type = LOT_Device_Login;
            reply->deviceId = QString::number(id);
            reply->state = 1;
            registry->SlotDeviceNotify(reply);
            reply->Release();
        }
        // Restarted after the replies, so the cost of marking devices online stays out of the pass
        // figure.
        timer.restart();
        registry->SlotLoginTimer();
        passes.push_back(ms(timer));
        logins = 0;
        // Fetched again because the copy taken before the pass can't show what the pass changed.
        // The count starts from zero each run, so the printed number belongs to the last run.
        registry->getDeviceMap(deviceMap);
        for (const DeviceInfo &device : qAsConst(deviceMap))
            logins += device.loginPending;
        CDevManager::destroyInstance();
    }
    std::printf("registry over %d devices and %d groups of %d entries: built in %.1f ms "
                "(median of %d)\n",
                devices, groups, kEntriesPerGroup, median(builds), kRuns);
    std::printf("login pass over %d offline devices: %d logins posted in %.2f ms on the GUI "
                "thread (median of %d)\n",
                kOffline, logins, median(passes), kRuns);
    CCommon::destroyInstance();
    return 0;
}

// The device tree's group view over 1,000 devices in 100 groups of 16 channels each, on the
// offscreen platform: the time setTreeMode takes to build the tree, and the time one channel
// state change takes to reach the tree's icons. The facade runs without an engine. Prints
// figures; never run as a test.
#include "CCommon.h"
#include "Database/SqlDeviceDatabase.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kDevices = 1000;
constexpr int kGroups = 100;
constexpr int kChannels = 16;
constexpr int kRuns = 5;

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Works on a copy and needs a non-empty vector; five runs give the third smallest value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Every group lists the channels of ten devices.
void fillStore()
{
    SqlDeviceDatabase *store = SqlDeviceDatabase::instance();
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(SqlDeviceDatabase::kConnectionName));
    // Groups all inserts into one commit, which keeps the untimed preparation short.
    db.transaction();
    for (int id = 1; id <= kDevices; ++id) {
        DeviceInfo device;
        device.deviceId = id;
        device.name = QStringLiteral("camera %1").arg(id);
        device.ip = QStringLiteral("10.0.%1.%2").arg(id / 256).arg(id % 256);
        device.port = 37777;
        device.videoInNum = kChannels;
        device.devclass = 1;
        store->addDevice(device);
    }
    for (int group = 1; group <= kGroups; ++group) {
        GroupInfo info;
        info.groupId = group;
        info.name = QStringLiteral("group %1").arg(group);
        for (int d = 0; d < kDevices / kGroups; ++d) {
            // Gives each group its own block of ten ids: group 1 has 1 to 10 and group 100 has 991
            // to 1000. kDevices must be a multiple of kGroups, or the integer division leaves the
            // last devices in no group.
            const int id = (group - 1) * (kDevices / kGroups) + d + 1;
            for (int way = 1; way <= kChannels; ++way) {
                ChannelInfo entry;
                entry.myDevice = id;
                entry.waynum = way;
                entry.name = QStringLiteral("camera %1-%2").arg(id).arg(way);
                info.channels[id].append(entry);
            }
        }
        store->addGroup(info, false);
    }
    db.commit();
    // The handle has to be let go before release(), as Qt expects no copies in use when a
    // connection goes away.
    db = QSqlDatabase();
    SqlDeviceDatabase::release();
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin. It replaces any
    // value set from outside.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "no working folder\n");
        return 1;
    }
    fillStore();
    CCommon::instance();
    CDevManager::setLogoutPauseMs(0);
    // Fetched after the store is filled and kept for all runs; only the tree is made anew in the
    // loop.
    CDevManager *registry = CDevManager::instance();

    std::vector<double> builds, changes;
    int nodes = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Lives for one run only. Qt drops the connections of a destroyed receiver, so the signal
        // of a later run doesn't reach an earlier tree.
        DeviceTree tree;
        QElapsedTimer timer;
        timer.start();
        tree.setTreeMode(3);
        builds.push_back(ms(timer));
        nodes = 0;
        // The iterator visits collapsed children too. The count falls between the two readings, so
        // neither includes it.
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            ++nodes;
        timer.restart();
        // Directly connected slots run before emit returns, so the reading covers them, while
        // queued work would fall outside it. Device 500 is the last of group 50, and channel 7
        // lies within its 16.
        emit registry->signalChannelStateChange(500, 7, E_CHANNEL_RECORD);
        changes.push_back(ms(timer));
    }
    std::printf("group view of %d groups, %d devices of %d channels: %d nodes built in %.1f ms "
                "(median of %d)\n",
                kGroups, kDevices, kChannels, nodes, median(builds), kRuns);
    std::printf("one channel state change applied in %.3f ms (median of %d)\n",
                median(changes), kRuns);
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    return 0;
}

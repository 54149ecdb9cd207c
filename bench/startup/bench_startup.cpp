// The start-up sequence behind the splash screen, from showMainWidget to the ready signal,
// over 1,000 stored devices in 100 groups and 200 plan views, on the offscreen platform. The
// facade runs without an engine. Prints figures beside the goal; never run as a test.
#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlDeviceDatabase.h"
#include "GlobalDataCenter.h"
#include "MainWindow.h"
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

// Fills the stores once in a temporary folder, then creates, shows and deletes a main window kRuns
// times over the same data. The folder must be the current and the application directory before
// fillStores runs. The facade is not destroyed between runs, so later runs meet one that has
// already been used.
constexpr int kDevices = 1000;
constexpr int kGroups = 100;
constexpr int kChannels = 4;
constexpr int kPlanViews = 200;
constexpr int kRuns = 5;

void fillStores()
{
    SqlDeviceDatabase *store = SqlDeviceDatabase::instance();
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(SqlDeviceDatabase::kConnectionName));
    db.transaction();
    for (int id = 1; id <= kDevices; ++id) {
        DeviceInfo device;
        device.deviceId = id;
        device.name = QStringLiteral("camera %1").arg(id);
        device.ip = QStringLiteral("10.0.%1.%2").arg(id / 256).arg(id % 256);
        device.port = 37777;
        device.user = QStringLiteral("admin");
        device.passwd = QStringLiteral("password-%1").arg(id);
        // Deals the devices out to groups in turn: ids 1, 101 and 201 go to group 1 and id 100 to
        // group 100, which makes ten devices a group.
        device.myGroup = (id - 1) % kGroups + 1;
        device.manufactory = 3;
        device.addingMode = 1;
        device.devclass = 1;
        device.videoInNum = kChannels;
        store->addDevice(device);
    }
    for (int id = 1; id <= kGroups; ++id) {
        GroupInfo group;
        group.groupId = id;
        group.name = QStringLiteral("group %1").arg(id);
        store->addGroup(group, false);
    }
    db.commit();
    // Drops this function's handle on the connection before the store is released, because Qt
    // expects no handle to be left when a connection is removed.
    db = QSqlDatabase();
    SqlDeviceDatabase::release();

    PlanViewDatabase planViews;
    planViews.openDatabase();
    planViews.createTables();
    for (int id = 1; id <= kPlanViews; ++id) {
        PlanViewDBInfo view;
        view.planviewId = id;
        view.name = QStringLiteral("plan view %1").arg(id);
        view.wndNum = 4;
        view.switchState = 0;
        planViews.addPlanView(view);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    GlobalDataCenter::setApplicationDirectory(folder.path());
    fillStores();

    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        CCommon::instance()->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 0xFFFF);
        auto *window = new MainWindow;
        QElapsedTimer timer;
        // Stays -1 in the figures if the signal has not come by the time showMainWidget returns,
        // since main runs no event loop of its own.
        double readyMs = -1;
        QObject::connect(CCommon::instance(), &CCommon::signalAppInitFinished,
                         [&] { readyMs = double(timer.nsecsElapsed()) / 1e6; });
        // Started after the window is built, so the constructor's time is left out.
        timer.start();
        window->showMainWidget();
        runs.push_back(readyMs);
        delete window;
    }
    std::sort(runs.begin(), runs.end());
    std::printf("bench_startup: %d devices in %d groups, %d plan views, offscreen, %d runs\n",
                kDevices, kGroups, kPlanViews, kRuns);
    // With five sorted runs the median is runs[2], the third fastest.
    std::printf("  showMainWidget to signalAppInitFinished: median %.0f ms, best %.0f ms, "
                "worst %.0f ms (goal: under 2000 ms)\n",
                runs[runs.size() / 2], runs.front(), runs.back());
    return 0;
}

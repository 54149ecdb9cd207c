// Selecting a face server with 64 analysis devices on the compare page, against the fake
// engine answering at once, offscreen. Prints the GUI thread's time from the selection to the
// last row and store write (the device list's reply), the part of it the store writes take,
// the same writes alone in one transaction and one by one, and the 64 library replies that
// follow. The writes' part is the reply's time less that of a round with the store closed
// (its refusals are cheap, not free, so the part reads a little low). Runs in a scratch
// folder; the first argument gives the number of rounds (default 5).

#include "FakeCoreEngine.h"
#include "RegistryTestSupport.h"

#include "CCommon.h"
#include "Compare/RightConfigWidget.h"
#include "DEVICENOTICE.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Managers/CDevManager.h"
#include "Managers/FaceCompareDataManager.h"
#include "MetaTypes.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kDevices = 64;
constexpr int kHandle = 9;

using facadetest::FakeCoreEngine;

FakeCoreEngine *engine()
{
    return facadetest::currentFake();
}

void deliver(const Korv_Proto_t &record)
{
    engine()->deliver(record);
    engine()->waitIdle();
}

void drainAll()
{
    for (int i = 0; i < 200; ++i)
        CCommon::instance()->drainRawMessage();
}

std::vector<Korv_Proto_t> postedOf(int id)
{
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : engine()->posted())
        if (r.id == id)
            out.push_back(r);
    return out;
}

Korv_Proto_t replyOf(const Korv_Proto_t &request)
{
    Korv_Proto_t r = facadetest::record(request.id);
    r.value = request.value;
    r.param1 = request.param1;
    r.rects = request.rects;
    std::memcpy(r.text1, request.text1, sizeof r.text1);
    return r;
}

void bringOnline(const VerifyServerInfo &server)
{
    FaceCompareDataManager *faces = FaceCompareDataManager::instance();
    faces->loginServer(server.ip, server.port, server.user, server.pass);
    Korv_Proto_t login = facadetest::record(LOT_FServer_Login);
    login.param1 = kHandle;
    login.count = server.port;
    login.value = reinterpret_cast<intptr_t>(faces);
    std::strcpy(login.text1, "127.0.0.1");
    std::strcpy(login.text2, "guard");
    deliver(login);
    drainAll();
    for (const Korv_Proto_t &search : postedOf(LOT_FServer_SearchGroups)) {
        Korv_Proto_t r = replyOf(search);
        r.param2 = 3;
        r.count = 2;
        auto *groups = static_cast<FaceServer_Groups *>(search.rects);
        std::strcpy(groups[0].group_id, "1");
        std::strcpy(groups[0].group_name, "Staff");
        std::strcpy(groups[1].group_id, "2");
        std::strcpy(groups[1].group_name, "Guests");
        deliver(r);
    }
    drainAll();
    engine()->clearPosted();
}

// The drain that hands the one queued reply to the page, timed.
double timedDrain()
{
    QElapsedTimer timer;
    timer.start();
    CCommon::instance()->drainRawMessage();
    return timer.nsecsElapsed() / 1e6;
}

double storeWrites(int serverId, bool batched)
{
    SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
    QSqlDatabase db = QSqlDatabase::database(
        QLatin1String(SqlVerifyServDatabase::kConnectionName));
    QElapsedTimer timer;
    timer.start();
    if (batched)
        db.transaction();
    for (int i = 0; i < kDevices; ++i) {
        VerifyServerChannel channel;
        channel.device = QString::number(100 + i);
        channel.channel = 1;
        channel.srctype = 2;
        channel.serverid = serverId;
        VerifyServerChannel gone = channel;
        store->deleteVerifyChannel(gone);
        store->addVerifyChannel(channel);
    }
    if (batched)
        db.commit();
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    registerMetaTypes();
    lumora::initLumoraResources();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    facadetest::installFakeFactory();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    for (int id = 1; id <= 8; ++id) {
        DeviceInfo d = registrytest::device(id, QStringLiteral("Cam%1").arg(id), 1, 8, 0);
        CDevManager::instance()->addDevice(d, true);
    }
    VerifyServerInfo server;
    server.name = QStringLiteral("bench");
    server.ip = QStringLiteral("127.0.0.1");
    server.port = 9300;
    server.user = QStringLiteral("guard");
    server.pass = QStringLiteral("pass");
    SqlVerifyServDatabase::instance()->addVerifyServer(server);
    bringOnline(server);

    RightConfigWidget panel;
    panel.resize(1000, 700);
    std::vector<double> selections, lists, rowsOnly, libraries, batched, single;
    for (int round = 0; round < 2 * rounds; ++round) {
        // Every other round runs with the store closed: the rows alone, writes refused at once.
        const bool withStore = round % 2 == 0;
        QSqlDatabase db = QSqlDatabase::database(
            QLatin1String(SqlVerifyServDatabase::kConnectionName), false);
        // Both kinds of round start from the same table: no stored channel.
        QSqlQuery(db).exec(QStringLiteral("delete from table_channel"));
        if (!withStore)
            db.close();
        engine()->clearPosted();
        QElapsedTimer select;
        select.start();
        panel.setVerifyServer(server);
        const double selectMs = select.nsecsElapsed() / 1e6;
        const Korv_Proto_t list = postedOf(LOT_FServer_GetDevsFromServer).front();
        auto *records = static_cast<FaceServer_Device *>(list.rects);
        for (int i = 0; i < kDevices; ++i) {
            // 8 registered cameras of 8 channels: every device a row of its own.
            std::snprintf(records[i].device_id, sizeof records[i].device_id, "srv-%d", i);
            std::snprintf(records[i].address, sizeof records[i].address, "127.0.0.1");
            records[i].port = 37000 + 1 + i / 8;
            records[i].channel_no = i % 8;
        }
        Korv_Proto_t reply = replyOf(list);
        reply.count = kDevices;
        deliver(reply);
        const double listMs = timedDrain();
        std::vector<Korv_Proto_t> searches = postedOf(LOT_FServer_SearchGroups);
        double libraryMs = 0;
        for (const Korv_Proto_t &search : searches) {
            Korv_Proto_t r = replyOf(search);
            r.count = 1;
            std::strcpy(static_cast<FaceServer_Groups *>(search.rects)->group_id, "1");
            deliver(r);
            libraryMs += timedDrain();
        }
        drainAll();
        if (!withStore) {
            rowsOnly.push_back(listMs);
            SqlVerifyServDatabase::instance(); // opens the store again
            continue;
        }
        if (panel.table()->rowCount() != kDevices) {
            std::fprintf(stderr, "expected %d rows, got %d\n", kDevices,
                         panel.table()->rowCount());
            return 1;
        }
        selections.push_back(selectMs);
        lists.push_back(listMs);
        libraries.push_back(libraryMs);
        batched.push_back(storeWrites(server.id + 1000, true));
        single.push_back(storeWrites(server.id + 2000, false));
    }
    const double gui = median(selections) + median(lists) + median(libraries);
    std::printf("compare selection, %d analysis devices, %d rounds (median ms)\n", kDevices,
                rounds);
    std::printf("  selection (reset, stored rows, requests): %8.2f\n", median(selections));
    const double writes = std::max(0.0, median(lists) - median(rowsOnly));
    std::printf("  device list reply (rows and store writes): %8.2f\n", median(lists));
    std::printf("    rows alone (store closed):               %8.2f\n", median(rowsOnly));
    std::printf("    store writes (the difference):           %8.2f\n", writes);
    std::printf("  64 library replies (ticks, one write each): %7.2f\n", median(libraries));
    std::printf("  GUI time, selection to last write:         %8.2f (goal < 500)\n", gui);
    std::printf("  bare writes, one transaction:              %8.2f\n", median(batched));
    std::printf("  bare writes, one by one:                   %8.2f\n", median(single));
    std::printf("  reply's writes / bare batched writes:      %8.2fx (goal <= 1.5)\n",
                median(batched) > 0 ? writes / median(batched) : 0.0);
    CCommon::destroyInstance();
    return 0;
}

// The LAN search table fed three replies of 1,024 found devices each (random addresses, one
// vendor kind per reply) through the real notice path of the facade over a fake engine, then
// rebuilt. Prints the time to copy and filter the replies, to sort, to build the rows, and to
// build the same rows again from sorted lists. Goal: the whole refill under 0.5 s, the sort at
// most a tenth of it. Runs offscreen; never run as a test.
#include "CCommon.h"
#include "Devices/LanSearchRecords.h"
#include "Devices/OnlineDeviceTable.h"
#include "Devices/OnlineDeviceWidget.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "Widgets/KitResources.h"

#include "FakeCoreEngine.h"
#include "RegistryTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kReplies = 3;
const int kKinds[kReplies] = {1, 2, 6};

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

Korv_Proto_t reply(int kind, QRandomGenerator &random)
{
    auto *records = new NetDeviceInfo[kDeviceSearchCapacity]();
    for (int i = 0; i < kDeviceSearchCapacity; ++i) {
        NetDeviceInfo &r = records[i];
        r.vendorKind = kind;
        const QByteArray address = QByteArray::number(random.bounded(1, 255)) + '.'
                                   + QByteArray::number(random.bounded(256)) + '.'
                                   + QByteArray::number(random.bounded(256)) + '.'
                                   + QByteArray::number(random.bounded(1, 255));
        std::memcpy(r.address, address.constData(), size_t(address.size()));
        r.port = random.bounded(1, 65536);
        std::strcpy(r.model, "IPC-HFW2431");
        std::snprintf(r.serialNo, sizeof r.serialNo, "SN%08d", i);
    }
    Korv_Proto_t r = facadetest::record(LOT_Device_Search);
    r.param1 = kDeviceSearchCapacity;
    r.rects = records;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    registerMetaTypes();
    lumora::initLumoraResources();
    registrytest::installEngine<facadetest::FakeCoreEngine>();
    CDevManager::setLogoutPauseMs(0);
    CCommon *facade = CCommon::instance();
    QRandomGenerator random(86);

    OnlineDeviceWidget panel;
    panel.setDeviceClass(1);
    panel.resize(1000, 600);
    OnlineDeviceTable *table = panel.table();
    panel.slotBnClickedRefresh();

    // Copy and filter through the notice path; the last reply also ends the search, so it
    // is timed apart.
    double copyFilter = 0;
    for (int i = 0; i < kReplies - 1; ++i) {
        registrytest::engine()->deliver(reply(kKinds[i], random));
        registrytest::engine()->waitIdle();
        QElapsedTimer timer;
        timer.start();
        facade->drainRawMessage();
        copyFilter += ms(timer);
    }
    QMap<int, QList<NetDeviceInfo>> results = table->results();
    const Korv_Proto_t last = reply(kKinds[kReplies - 1], random);
    {
        const auto *records = static_cast<const NetDeviceInfo *>(last.rects);
        QElapsedTimer timer;
        timer.start();
        results[kKinds[kReplies - 1]] =
            LanSearchRecords::filterReply(records, kDeviceSearchCapacity, 1, 6);
        copyFilter += ms(timer);
    }
    registrytest::engine()->deliver(last);
    registrytest::engine()->waitIdle();
    QElapsedTimer whole;
    whole.start();
    facade->drainRawMessage();
    const double lastReplyAndRefill = ms(whole);

    QElapsedTimer sortTimer;
    sortTimer.start();
    for (QList<NetDeviceInfo> &list : results)
        std::sort(list.begin(), list.end(), LanSearchRecords::lessByAddress);
    const double sort = ms(sortTimer);

    QElapsedTimer refillTimer;
    refillTimer.start();
    table->refillTable();
    const double refillSorted = ms(refillTimer);

    std::printf("rows: %d\n", table->rowCount());
    std::printf("copy and filter, 3 x %d records: %.1f ms\n", kDeviceSearchCapacity, copyFilter);
    std::printf("last reply with the whole refill (sort and rows): %.1f ms (goal < 500)\n",
                lastReplyAndRefill);
    std::printf("sort alone, 3 lists by address: %.2f ms (goal <= %.1f)\n", sort,
                lastReplyAndRefill / 10);
    std::printf("rows again from sorted lists: %.1f ms\n", refillSorted);
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    return 0;
}

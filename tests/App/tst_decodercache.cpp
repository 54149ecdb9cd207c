// The decoder information cache over the fake engine: what a refresh posts, which replies it
// keeps, the notices that refresh or clear a decoder, the LAN-search filter and the copies.

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlDeviceDatabase.h"
#include "FakeCoreEngine.h"
#include "Managers/CDevManager.h"
#include "Managers/NvdDataManager.h"
#include "RegistryTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstring>

using namespace registrytest;

namespace {

// Listed in the order a refresh posts them, which tests compare by index. As text the ids read
// 1006, 1008 and 1011.
const QList<int> kBlockRequests{LOT_Decode_GetNodeState, LOT_Decode_GetVideoOutCfg,
                                LOT_Decode_GetVirtualMatrix};

// Valid only for ids in kBlockRequests, since the default branch takes anything else for a matrix.
// The size is used to fill and scan the posted blocks, so it has to match what the cache allocates
// or the access runs past the end.
size_t blockSize(int request)
{
    switch (request) {
    case LOT_Decode_GetNodeState: return sizeof(NvdNodeState);
    case LOT_Decode_GetVideoOutCfg: return sizeof(NvdVideoOutCfg);
    default: return sizeof(NvdVirtualMatrix);
    }
}

// A request carries the address of its requester in `value`, and the reply brings it back. The
// cache keeps only replies that carry its own address.
intptr_t tagOf(const void *object)
{
    return reinterpret_cast<intptr_t>(object);
}

// Class 2 is what a refresh of all decoders picks up; init() adds one device of class 1 to show
// that it is passed over.
DeviceInfo decoder(int id, const QString &model, int devclass = 2)
{
    DeviceInfo d = device(id, QStringLiteral("dec%1").arg(id), 0);
    d.devclass = devclass;
    d.devstyle = model;
    return d;
}

// The block requests posted since the last clear.
std::vector<Korv_Proto_t> blockRequests()
{
    // The records are copies, but their `rects` still point at the blocks the cache allocated, so
    // writing through them fills the real blocks.
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (kBlockRequests.contains(r.id))
            out.push_back(r);
    }
    return out;
}

// Answers every posted block request, filling each block with `fill`.
void answerAll(char fill)
{
    // Loops over a copied list, so requests posted while a reply is handled do not disturb it.
    // Each block passes to the cache with its reply; the posted list is cleared afterwards because
    // cleanup() would otherwise free the same blocks again.
    for (const Korv_Proto_t &request : blockRequests()) {
        std::memset(request.rects, fill, blockSize(request.id));
        Korv_Proto_t r = request;
        r.result = 0;
        deliver(r);
    }
    engine()->clearPosted();
}

// Builds a successful reply by hand. With the cache's tag the block changes hands on delivery and
// has to come from new char[]; with another tag it remains the caller's to free.
Korv_Proto_t blockReply(int request, int decoderId, void *block, intptr_t tag)
{
    Korv_Proto_t r = reply(request, QString::number(decoderId), 0);
    r.rects = block;
    r.value = tag;
    return r;
}

// The cache hands out heap copies that belong to the caller. Clearing the list as well lets a test
// pass it to the next query without dangling pointers.
void freeEntries(QList<NvdInfoEntry *> &entries)
{
    qDeleteAll(entries);
    entries.clear();
}

} // namespace

// Each test starts with an empty cache and four registered devices: decoders 3 and 7 of the
// VDU4470 family, decoder 5 of another model, and device 9, which is not a decoder.
class DecoderCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The fake engine has to be in place before CCommon::instance() and the managers are first
        // used.
        facadetest::installFakeFactory();
        CDevManager::setLogoutPauseMs(0);
        CCommon::instance();
    }
    void cleanupTestCase()
    {
        // The cache goes first because it reacts to signals of the registry, which is destroyed
        // next.
        NvdDataManager::release();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
    void init()
    {
        NvdDataManager::release();
        CDevManager::destroyInstance();
        SqlDeviceDatabase::release();
        // The database is released and its file removed before the registry is created again, so
        // no device of an earlier test is loaded.
        removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
        m_registry = CDevManager::instance();
        // Added in the order 7, 3, 5 so that a refresh in ascending order cannot come from the
        // order of insertion.
        for (DeviceInfo d : {decoder(7, QStringLiteral("VDU4470-B")), decoder(3,
                 QStringLiteral("VDU4470")), decoder(5, QStringLiteral("NVD2000")),
                 decoder(9, QStringLiteral("IPC-100"), 1)})
            m_registry->addDevice(d, true);
        m_cache = NvdDataManager::instance();
        // Drops whatever was posted while the devices were added, so tests see only their own
        // requests.
        engine()->clearPosted();
    }
    void cleanup()
    {
        // Blocks nobody answered go back here.
        for (const Korv_Proto_t &r : blockRequests())
            delete[] static_cast<char *>(r.rects);
        // The list still holds the pointers just freed, so it is emptied before anything can reach
        // them.
        engine()->clearPosted();
    }

    void refreshOneDecoderPostsThreeZeroedBlocks()
    {
        // Nothing answers these requests, so the three blocks are left for cleanup() to free.
        m_cache->refreshDecoderInfo(3);
        const std::vector<Korv_Proto_t> posted = blockRequests();
        QCOMPARE(int(posted.size()), 3);
        for (int i = 0; i < 3; ++i) {
            const Korv_Proto_t &r = posted[size_t(i)];
            QCOMPARE(r.id, kBlockRequests.at(i));
            QCOMPARE(r.value, tagOf(m_cache));
            QCOMPARE(QString::fromLatin1(r.text1), QStringLiteral("3"));
            QVERIFY(r.rects);
            const char *bytes = static_cast<const char *>(r.rects);
            // The blocks have to be zeroed before they are posted, so that a reply that fills only
            // part of one leaves no random bytes in the cache.
            QVERIFY(std::all_of(bytes, bytes + blockSize(r.id), [](char c) { return c == 0; }));
        }
        QCOMPARE(posted[2].result, 0); // matrix index 0
        QCOMPARE(engine()->postedSync(), std::vector<int>(3, 0));
    }

    void refreshAllTakesDecoderClassInIdOrder()
    {
        // Id 0 means all decoders. The strings below read request:decoder, so all three requests
        // for one decoder come before the next one, and device 9 does not appear.
        m_cache->refreshDecoderInfo(0);
        QStringList order;
        for (const Korv_Proto_t &r : blockRequests())
            order << QStringLiteral("%1:%2").arg(r.id).arg(QString::fromLatin1(r.text1));
        QCOMPARE(order, (QStringList{"1006:3", "1008:3", "1011:3", "1006:5", "1008:5", "1011:5",
                                      "1006:7", "1008:7", "1011:7"}));
    }

    void refreshAllWithoutDecodersPostsNothing()
    {
        // Fills the cache for decoder 3 first; otherwise the empty result at the end would prove
        // nothing.
        answerAllForThree();
        m_registry->deleteDevice(3, false);
        m_registry->deleteDevice(5, false);
        m_registry->deleteDevice(7, false);
        engine()->clearPosted();
        // A negative id means all decoders, just like 0.
        m_cache->refreshDecoderInfo(-1);
        QVERIFY(blockRequests().empty());
        QList<NvdInfoEntry *> copies;
        m_cache->getMonitorInfo(copies, 0);
        QVERIFY(copies.isEmpty());
    }

    void repliesAreStoredOncePerDecoder()
    {
        QSignalSpy nodes(m_cache, &NvdDataManager::signalRefreshNodeInfo);
        QSignalSpy outputs(m_cache, &NvdDataManager::signalRefreshMonitorInfo);
        QSignalSpy matrices(m_cache, &NvdDataManager::signalRefreshVirtualInfo);
        m_cache->refreshDecoderInfo(3);
        // Two full rounds with different fills. Each reply emits its signal, giving a count of 2,
        // but the second one replaces the entry of the first, so one entry with the value 2 is
        // left.
        answerAll(1);
        m_cache->refreshDecoderInfo(3);
        answerAll(2);
        QCOMPARE(nodes.count(), 2);
        QCOMPARE(outputs.count(), 2);
        QCOMPARE(matrices.count(), 2);
        QCOMPARE(m_cache->nodeStateCount(3), 1);
        QList<NvdInfoEntry *> copies;
        m_cache->getMonitorInfo(copies, 3);
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.first()->videoOut());
        // A byte far from the start, so the copy has to carry the new content deep into the block
        // and not only at its head.
        QCOMPARE(copies.first()->block[205955], char(2));
        freeEntries(copies);
        m_cache->getVirtualInfo(copies, 3);
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.first()->virtualMatrix());
        QCOMPARE(copies.first()->block[0], char(2));
        freeEntries(copies);
    }

    void failedReplyIsStoredAsIs()
    {
        // The result code does not keep a block out: this reply reports 3 and is still stored, so
        // a reader of the cache cannot take an entry as proof of success.
        char *block = new char[sizeof(NvdVideoOutCfg)]();
        Korv_Proto_t r = blockReply(LOT_Decode_GetVideoOutCfg, 5, block, tagOf(m_cache));
        r.result = 3;
        deliver(r);
        QList<NvdInfoEntry *> copies;
        m_cache->getMonitorInfo(copies, 5);
        QCOMPARE(copies.size(), 1);
        freeEntries(copies);
    }

    void repliesOfOtherRequestersAreLeftAlone()
    {
        QSignalSpy outputs(m_cache, &NvdDataManager::signalRefreshMonitorInfo);
        char *block = new char[sizeof(NvdVideoOutCfg)]();
        block[0] = 9;
        // Stands for another requester; its address serves as the tag, so the cache has to leave
        // the block alone.
        QObject page;
        DEVICENOTICE *seen = nullptr;
        connect(CCommon::instance(), &CCommon::signalDeviceNotice, &page, [&](void *p) {
            // The signal carries every notice, so other types are passed over before the block is
            // compared.
            DEVICENOTICE *notice = static_cast<DEVICENOTICE *>(p);
            if (notice->type != LOT_Decode_GetVideoOutCfg)
                return;
            // Only tested for null later on and not read through, as the notice need not outlive
            // its delivery.
            seen = notice;
            QVERIFY(!notice->dataTaken());
            QCOMPARE(notice->data, static_cast<void *>(block));
        });
        deliver(blockReply(LOT_Decode_GetVideoOutCfg, 3, block, tagOf(&page)));
        QVERIFY(seen);
        QCOMPARE(outputs.count(), 0);
        // The reply without a block further down has the same type. With the connection still up,
        // the lambda would compare its data with the freed block and fail.
        disconnect(CCommon::instance(), nullptr, &page, nullptr);
        QList<NvdInfoEntry *> copies;
        m_cache->getMonitorInfo(copies, -1);
        QVERIFY(copies.isEmpty());
        QCOMPARE(block[0], char(9)); // still the page's to free
        delete[] block;
        // A reply of the manager without a block stores nothing.
        deliver(blockReply(LOT_Decode_GetVideoOutCfg, 3, nullptr, tagOf(m_cache)));
        QCOMPARE(outputs.count(), 0);
    }

    void noticesRefreshOrClear_data()
    {
        // A refreshed decoder counts as cleared too, since its old entries go at once and the new
        // blocks stay unanswered in this test.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("decoderId");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("refreshed");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("login of a VDU4470 refreshes") << int(LOT_Device_Login) << 3 << 0 << true
                                                      << true;
        // Decoder 7 is a VDU4470-B, so the model does not have to equal "VDU4470" exactly to be
        // refreshed.
        QTest::newRow("node change of a VDU4470 refreshes")
            << int(LOT_Decode_ControlDecodeNode) << 7 << 0 << true << true;
        QTest::newRow("matrix set of a VDU4470 refreshes")
            << int(LOT_Decode_SetVirtualMatrix) << 3 << 0 << true << true;
        // Decoder 5 is an NVD2000: its entries are dropped, but nothing is requested anew.
        QTest::newRow("login of another model clears it") << int(LOT_Device_Login) << 5 << 0
                                                          << false << true;
        QTest::newRow("matrix set of another model clears it")
            << int(LOT_Decode_SetVirtualMatrix) << 5 << 0 << false << true;
        QTest::newRow("failed notice changes nothing")
            << int(LOT_Decode_ControlDecodeNode) << 3 << 2 << false << false;
        QTest::newRow("device the registry lacks changes nothing")
            << int(LOT_Decode_ControlDecodeNode) << 42 << 0 << false << false;
    }
    void noticesRefreshOrClear()
    {
        QFETCH(int, type);
        QFETCH(int, decoderId);
        QFETCH(int, result);
        QFETCH(bool, refreshed);
        QFETCH(bool, cleared);
        // Fills the cache for all three decoders, so that entries lost by the wrong one would
        // show.
        m_cache->refreshDecoderInfo(0);
        answerAll(1);
        addSearchResult();
        QCOMPARE(m_cache->onlineDecoderCount(), 1);
        QList<NvdInfoEntry *> before;
        m_cache->getMonitorInfo(before, decoderId);
        // 1 for a decoder in the registry and 0 for id 42, which lets the sums below hold for
        // both.
        const int own = before.size();
        freeEntries(before);

        deliver(reply(type, QString::number(decoderId), result));
        QStringList posted;
        for (const Korv_Proto_t &r : blockRequests())
            posted << QStringLiteral("%1:%2").arg(r.id).arg(QString::fromLatin1(r.text1));
        const QString id = QString::number(decoderId);
        QCOMPARE(!posted.isEmpty(), refreshed);
        // Only the first three requests are compared; further ones after them would not fail the
        // test.
        if (refreshed)
            QCOMPARE(posted.mid(0, 3), (QStringList{"1006:" + id, "1008:" + id, "1011:" + id}));
        QList<NvdInfoEntry *> after;
        m_cache->getMonitorInfo(after, decoderId);
        QCOMPARE(after.size(), cleared ? 0 : own);
        freeEntries(after);
        m_cache->getMonitorInfo(after, 0);
        // For a cleared decoder this is 3 - 1 = 2, and for a notice that changes nothing it
        // remains 3.
        QCOMPARE(after.size(), 3 - (cleared ? own : 0)); // other decoders keep theirs
        freeEntries(after);
        // The search list is not kept per decoder, so one clearing notice empties all of it.
        QCOMPARE(m_cache->onlineDecoderCount(), cleared ? 0 : 1);
    }

    void cameraLoginEmptiesOnlyTheSearchList()
    {
        m_cache->refreshDecoderInfo(0);
        answerAll(1);
        addSearchResult();
        // Device 9 is of class 1. Its login posts no block request and leaves the three stored
        // entries alone, but the search list is emptied all the same.
        deliver(reply(LOT_Device_Login, QStringLiteral("9"), 0));
        QVERIFY(blockRequests().empty());
        QCOMPARE(m_cache->onlineDecoderCount(), 0);
        QList<NvdInfoEntry *> copies;
        m_cache->getMonitorInfo(copies, -1);
        QCOMPARE(copies.size(), 3);
        freeEntries(copies);
    }

    void searchKeepsDecodersByModel()
    {
        NetDeviceInfo *records = new NetDeviceInfo[4]();
        // A record is kept if its model contains "nvd" in either case and at any position:
        // "nvd-3000" and "XNVD" pass, "IPC" does not. The last entry is overwritten below before
        // it is delivered.
        const char *models[] = {"nvd-3000", "IPC", "XNVD", "nvR"};
        for (int i = 0; i < 4; ++i) {
            records[i].vendorKind = 5;
            std::strcpy(records[i].model, models[i]);
            // The port marks the record's index, so the expected 100 and 102 identify records 0
            // and 2.
            records[i].port = 100 + i;
        }
        std::memset(records[3].model, 'n', sizeof records[3].model);
        // A model text that fills its field without a terminator is read within it.
        Korv_Proto_t r = facadetest::record(LOT_Device_Search);
        r.param1 = 4;
        r.rects = records;
        deliver(r);
        const QList<NetDeviceInfo> kept = m_cache->onlineDecoders();
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept.at(0).port, 100);
        // Kept records do not stay as delivered: the vendor kind 5 set above has become 1.
        QCOMPARE(kept.at(0).vendorKind, 1);
        QCOMPARE(kept.at(1).port, 102);
        QCOMPARE(QString::fromLatin1(kept.at(1).model), QStringLiteral("XNVD"));

        // Failed or empty searches add nothing.
        Korv_Proto_t failed = facadetest::record(LOT_Device_Search);
        failed.result = 1;
        failed.param1 = 4;
        failed.rects = new NetDeviceInfo[4]();
        deliver(failed);
        Korv_Proto_t empty = facadetest::record(LOT_Device_Search);
        deliver(empty);
        // The two decoders found before are still listed, so a failed or empty search does not
        // clear the list either.
        QCOMPARE(m_cache->onlineDecoderCount(), 2);
    }

    void copiesStayWholeWhenTheCacheChanges()
    {
        m_cache->refreshDecoderInfo(0);
        answerAll(4);
        QList<NvdInfoEntry *> copies;
        m_cache->getVirtualInfo(copies, -1);
        QCOMPARE(copies.size(), 3);
        QCOMPARE(copies.at(0)->decoderId, 3);
        // Id 0 clears all decoders. The copies taken before have to own their blocks, or the
        // checks below would read freed memory.
        m_cache->clearDecoderInfo(0);
        QVERIFY(!m_cache->findVirtualInfo(QStringLiteral("3")));
        for (const NvdInfoEntry *entry : qAsConst(copies)) {
            QCOMPARE(entry->blockSize, sizeof(NvdVirtualMatrix));
            QCOMPARE(entry->block[0], char(4));
            // Together with the first byte this shows that the whole block was copied, not just a
            // part of it.
            QCOMPARE(entry->block[sizeof(NvdVirtualMatrix) - 1], char(4));
        }
        freeEntries(copies);
        m_cache->getMonitorInfo(copies, 77);
        QVERIFY(copies.isEmpty());
    }

    void findVirtualInfo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        QTest::newRow("decimal id") << QStringLiteral("7") << 7;
        QTest::newRow("unknown decoder") << QStringLiteral("8") << -1;
        // "seven" finds nothing only because no entry for decoder 0 is cached; the next test shows
        // the other case.
        QTest::newRow("not a number") << QStringLiteral("seven") << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void findVirtualInfo()
    {
        QFETCH(QString, text);
        QFETCH(int, found);
        m_cache->refreshDecoderInfo(0);
        answerAll(1);
        // Points at the entry inside the cache, not at a copy, so it must not be freed and is
        // valid only until the cache changes.
        NvdInfoEntry *entry = m_cache->findVirtualInfo(text);
        QCOMPARE(entry ? entry->decoderId : -1, found);
    }

    void textThatIsNoNumberFindsDecoderZero()
    {
        char *block = new char[sizeof(NvdVirtualMatrix)]();
        // The registry has no device 0, yet the block is stored: a reply is accepted by its tag
        // without looking the decoder up.
        deliver(blockReply(LOT_Decode_GetVirtualMatrix, 0, block, tagOf(m_cache)));
        // Text that does not convert counts as 0, so "abc" gets the entry of decoder 0. Callers
        // cannot rely on null for bad text.
        NvdInfoEntry *entry = m_cache->findVirtualInfo(QStringLiteral("abc"));
        QVERIFY(entry);
        QCOMPARE(entry->decoderId, 0);
    }

    void deviceChangeFollowsLoginState()
    {
        m_cache->refreshDecoderInfo(0);
        answerAll(1);
        // Offline: the VDU4470's blocks go; another model is left alone.
        emit m_registry->signalDeviceChange(3, 1);
        emit m_registry->signalDeviceChange(5, 1);
        QVERIFY(blockRequests().empty());
        QVERIFY(!m_cache->findVirtualInfo(QStringLiteral("3")));
        QVERIFY(m_cache->findVirtualInfo(QStringLiteral("5")));
    }

private:
    void answerAllForThree()
    {
        m_cache->refreshDecoderInfo(3);
        answerAll(1);
    }
    // Puts one matching decoder on the search list. `param1` is the number of records in the
    // array, and the array is handed over with the reply, so it is not freed here.
    void addSearchResult()
    {
        NetDeviceInfo *records = new NetDeviceInfo[1]();
        std::strcpy(records[0].model, "NVD");
        Korv_Proto_t r = facadetest::record(LOT_Device_Search);
        r.param1 = 1;
        r.rects = records;
        deliver(r);
    }

    // Both point to singletons that init() creates anew for each test; the class does not own
    // them.
    CDevManager *m_registry = nullptr;
    NvdDataManager *m_cache = nullptr;
};

QTEST_MAIN(DecoderCacheTest)
#include "tst_decodercache.moc"

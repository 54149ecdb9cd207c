// Requester values of the wall widgets: unique, never an address, never handed out again; and
// the one receiver that frees the block of a late reply to a widget that is gone, exactly
// once, while replies to live widgets and blocks the facade frees itself are left alone.

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "FakeCoreEngine.h"
#include "RegistryTestSupport.h"
#include "VideoWallBlocks/WallRequesters.h"

#include "DecoderBlocks.h"

#include <QtTest>

#include <cstring>
#include <set>

namespace {

// What a later receiver of the facade's notices finds in each reply.
class NoticeProbe : public QObject
{
public:
    NoticeProbe()
    {
        connect(CCommon::instance(), &CCommon::signalDeviceNotice, this, [this](void *p) {
            auto *n = static_cast<DEVICENOTICE *>(p);
            seen.append({n->type, n->requestValue, n->data});
        });
    }
    struct Seen
    {
        int type;
        intptr_t requestValue;
        void *data;
    };
    QList<Seen> seen;
};

char *newScene(int windowCount)
{
    char *block = new char[sizeof(DecoderScene)];
    std::memset(block, 0, sizeof(DecoderScene));
    reinterpret_cast<DecoderScene *>(block)->windowCount = windowCount;
    return block;
}

// The reply the decoder gives to the last posted request, with its block coming back.
Korv_Proto_t replyToLast(int result = 0)
{
    const std::vector<Korv_Proto_t> posted = registrytest::engine()->takePosted();
    Korv_Proto_t r = posted.back();
    r.count = r.result; // the sub-command comes back beside the result
    r.result = result;
    return r;
}

} // namespace

class WallBlocksRequestersTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void valuesAreUniqueAndNeverReused();
    void lateSceneReplyIsFreedOnce_data();
    void lateSceneReplyIsFreedOnce();
    void replyToLiveWidgetIsLeftToIt();
    void blockFreedByFacadeIsNotFreedAgain();
    void otherRequestersAreLeftAlone();
};

void WallBlocksRequestersTest::init()
{
    registrytest::installEngine<facadetest::FakeCoreEngine>();
    QVERIFY(CCommon::instance());
    // The registry's receiver comes first, as at start-up, and follows a facade made anew.
    WallRequesters::instance();
}

void WallBlocksRequestersTest::cleanup()
{
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

void WallBlocksRequestersTest::valuesAreUniqueAndNeverReused()
{
    WallRequesters *registry = WallRequesters::instance();
    std::set<intptr_t> handed;
    for (int round = 0; round < 200; ++round) {
        // Widgets made and deleted in turn tend to land at the same address.
        auto *a = new QObject;
        auto *b = new QObject;
        const intptr_t va = registry->take(a);
        const intptr_t vb = registry->take(b);
        QVERIFY(va != vb);
        QVERIFY(va != reinterpret_cast<intptr_t>(a));
        QVERIFY(handed.insert(va).second);
        QVERIFY(handed.insert(vb).second);
        QVERIFY(registry->isLive(va));
        QVERIFY(!registry->isGone(va));
        delete a;
        QVERIFY(!registry->isLive(va));
        QVERIFY(registry->isGone(va));
        QVERIFY(registry->isLive(vb));
        delete b;
    }
    // Values nobody handed out are neither live nor gone.
    QVERIFY(!registry->isGone(0));
    QVERIFY(!registry->isGone(reinterpret_cast<intptr_t>(registry)));
    QVERIFY(!registry->isGone(*handed.begin() - 1));
}

void WallBlocksRequestersTest::lateSceneReplyIsFreedOnce_data()
{
    QTest::addColumn<int>("subCommand");
    QTest::addColumn<int>("result");
    QTest::newRow("scene read") << 2 << 0;
    QTest::newRow("scene set") << 1 << 0;
    QTest::newRow("failed scene read") << 2 << -1;
}

void WallBlocksRequestersTest::lateSceneReplyIsFreedOnce()
{
    QFETCH(int, subCommand);
    QFETCH(int, result);
    auto *widget = new QObject;
    const intptr_t value = WallRequesters::instance()->take(widget);
    char *scene = newScene(4);
    CCommon::instance()->ControlScenePlay(subCommand, scene, QStringLiteral("5"),
                                          QStringLiteral("12"), value, 0);
    delete widget; // the page closes before the decoder answers
    NoticeProbe probe;
    registrytest::deliver(replyToLast(result));
    // Freed by the registry's receiver, which ran first: nobody after it sees the block.
    QCOMPARE(probe.seen.size(), 1);
    QCOMPARE(probe.seen.first().type, int(LOT_Decode_ControlScenePlay));
    QCOMPARE(probe.seen.first().requestValue, value);
    QCOMPARE(probe.seen.first().data, nullptr);
}

void WallBlocksRequestersTest::replyToLiveWidgetIsLeftToIt()
{
    QObject widget;
    const intptr_t value = WallRequesters::instance()->take(&widget);
    char *plan = new char[sizeof(VirtualScreenPlanBuffer)];
    std::memset(plan, 0, sizeof(VirtualScreenPlanBuffer));
    reinterpret_cast<VirtualScreenPlanBuffer *>(plan)->sceneCount = 1;
    int third = 1;
    CCommon::instance()->ControlDecodePlanPlay(1, 0, third, plan, QStringLiteral("5"),
                                               QStringLiteral("12"), value, 0);
    NoticeProbe probe;
    registrytest::deliver(replyToLast());
    QCOMPARE(probe.seen.size(), 1);
    QCOMPARE(probe.seen.first().type, int(LOT_Decode_ControlDecodePlanPlay));
    QCOMPARE(probe.seen.first().data, static_cast<void *>(plan));
    // The widget frees its own block after use.
    releaseNoticeData(plan);
}

void WallBlocksRequestersTest::blockFreedByFacadeIsNotFreedAgain()
{
    auto *widget = new QObject;
    const intptr_t value = WallRequesters::instance()->take(widget);
    // An empty scene set: the facade frees it on the reply.
    CCommon::instance()->ControlScenePlay(1, newScene(0), QStringLiteral("5"),
                                          QStringLiteral("12"), value, 0);
    delete widget;
    NoticeProbe probe;
    registrytest::deliver(replyToLast());
    QCOMPARE(probe.seen.size(), 1);
    QCOMPARE(probe.seen.first().data, nullptr);
}

void WallBlocksRequestersTest::otherRequestersAreLeftAlone()
{
    // A manager's own address, and a value the registry never handed out.
    QObject manager;
    const intptr_t address = reinterpret_cast<intptr_t>(&manager);
    for (intptr_t value : {address, intptr_t(7)}) {
        char *scene = newScene(2);
        CCommon::instance()->ControlScenePlay(2, scene, QStringLiteral("5"),
                                              QStringLiteral("12"), value, 0);
        NoticeProbe probe;
        registrytest::deliver(replyToLast());
        QCOMPARE(probe.seen.size(), 1);
        QCOMPARE(probe.seen.first().data, static_cast<void *>(scene));
        releaseNoticeData(scene);
    }
}

QTEST_GUILESS_MAIN(WallBlocksRequestersTest)
#include "tst_wallblocks_requesters.moc"

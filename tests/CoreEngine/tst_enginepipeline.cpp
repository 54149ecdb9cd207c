/*
 * Follows requests through the engine, from PostRequest over the module handlers to the reply the
 * application receives. With a second argument of 1 the handlers run before the post returns; with
 * 0 the record is queued and handled on the receiver thread. Replies reach the application either
 * directly on the posting thread or through an output queue with a thread of its own, and
 * fixture.log records both kinds. Tests replace a module's message switch with SetTestHandler
 * before they post, and init has to succeed before a post is accepted. Handlers may run on another
 * thread, so what they share with the test is atomic, locked, or touched by synchronous posts
 * alone.
 */
#include "EngineFixture.h"

#include "lumora/Clock.h"

#include <QtTest>

#include <atomic>

using engine::CEngineModule;
using engine::CoreEngine;

namespace {

// In ascending order, because the routing test compares the sequence of offers with this array
// entry by entry. There is no module 8.
const int AllModules[] = {3, 4, 5, 6, 7, 9, 10, 11};

// A stand-in for a module's message switch: answers the ids of its own range only.
CEngineModule::TestHandler answerOwnIds(int module)
{
    // The module number is captured by value, since the handler outlives this call.
    return [module](CoreEngine &engine, const EngineMessage &record) {
        const int id = record.proto.id;
        const bool faceIds = id == 806 || id == 808 || (id >= 901 && id <= 920);
        // Ids 806 and 808 map to the alarm module by range but belong to face compare. For 806,
        // module 9 matches the range yet is ruled out by faceIds, and module 10 accepts it;
        // without that exclusion both would answer.
        const bool mine = module == ENGINE_MODULE_FACE_COMPARE
                              ? faceIds
                              : EngineTargetOfId(id) == module && !faceIds;
        if (!mine)
            return -1;
        // The module number is sent as the reply's result, so a test can read from the reply who
        // answered.
        return engine.Module(module)->Reply(record, module);
    };
}

} // namespace

class TestEnginePipeline : public QObject
{
    Q_OBJECT

private slots:
    void postRefusedOutsideStartedState();
    void playerInitFailureReleasesAtOnce();
    void transportCreateFailure();
    void everyModuleSeesRecordWithComputedTarget_data();
    void everyModuleSeesRecordWithComputedTarget();
    void faceIdsOfAlarmRangeReachFaceCompare();
    void unknownIdGetsNoReply();
    void queuedRecordsHandledInOrderTenMsApart();
    void synchronousReplyThread_data();
    void synchronousReplyThread();
    void slowHandlerIsLogged();
    void textsAreBoundedAndPaddingIgnored();
    void syncPostInsideRoutingIsRefused();
    void nothingDeliveredAfterUninit();
    void queuedRecordsAreDroppedOnDestruction();
};

void TestEnginePipeline::postRefusedOutsideStartedState()
{
    EngineFixture fixture;
    // 403 lies in the data centre's range 401 to 416, which is why the handler below is installed
    // on that module.
    const Korv_Proto_t request = makeRequest(403);
    QCOMPARE(fixture.engine->PostRequest(&request, 0), -1);
    QCOMPARE(fixture.engine->PostRequest(&request, 1), -1);

    QCOMPARE(fixture.init(), 0);
    QCOMPARE(fixture.engine->PostRequest(nullptr, 0), -1);
    QCOMPARE(fixture.engine->PostRequest(nullptr, 1), -1);
    fixture.engine->DataCenter()->SetTestHandler(answerOwnIds(4));
    QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    // The data centre answers a synchronous request on the posting thread, so the record is in the
    // log as soon as the post returns and no wait is needed.
    QCOMPARE(fixture.log.size(), 1);

    QCOMPARE(fixture.engine->Uninit(), 0);
    QCOMPARE(fixture.engine->PostRequest(&request, 0), -1);
    QCOMPARE(fixture.engine->PostRequest(&request, 1), -1);
    // Leaves time for a late reply to show up. The count must stay at the one record from before
    // Uninit.
    QTest::qWait(50);
    QCOMPARE(fixture.log.size(), 1);
}

void TestEnginePipeline::playerInitFailureReleasesAtOnce()
{
    // The variable has to be set before init, and is removed straight after it so that later tests
    // in this process can start their player.
    qputenv("LUMORA_KORV_FAIL_INIT", "1");
    EngineFixture fixture;
    QCOMPARE(fixture.init(), -1);
    qunsetenv("LUMORA_KORV_FAIL_INIT");
    // The refused start already took the transport and the player away again.
    QVERIFY(!fixture.engine->Player());
    QVERIFY(!fixture.bridge());
    QCOMPARE(FakeNetBridge::destroyed(), 1);

    const Korv_Proto_t request = makeRequest(403);
    QCOMPARE(fixture.engine->PostRequest(&request, 0), -1);

    // Uninit after a failed start still returns 0, and the destroyed count stays at 1: the bridge
    // is not released a second time.
    QCOMPARE(fixture.engine->Uninit(), 0);
    QCOMPARE(FakeNetBridge::destroyed(), 1);
    QVERIFY(!fixture.engine->Bridge());
    QVERIFY(!fixture.engine->Player());
}

void TestEnginePipeline::transportCreateFailure()
{
    EngineFixture fixture;
    FakeNetBridge::setCreateFails(true);
    QCOMPARE(fixture.init(), -1);
    QVERIFY(!fixture.engine->Player());
    QCOMPARE(fixture.engine->Uninit(), 0);

    // A second engine covers the other way to fail: the bridge is created but its own Init is
    // refused.
    EngineFixture refused;
    FakeNetBridge::setInitResult(-1);
    QCOMPARE(refused.init(), -1);
    QCOMPARE(refused.engine->Uninit(), 0);
    // The one destroyed bridge belongs to the second engine; the first never got one.
    QCOMPARE(FakeNetBridge::destroyed(), 1);
}

void TestEnginePipeline::everyModuleSeesRecordWithComputedTarget_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("target");
    QTest::newRow("1016 targets the decoder") << 1016 << 11;
    // One above the decoder's last id, 1016. The record is still offered to the modules, with
    // target 0.
    QTest::newRow("1017 targets nothing") << 1017 << 0;
    QTest::newRow("101 data centre") << 101 << 4;
    QTest::newRow("220 live view") << 220 << 3;
    QTest::newRow("416 data centre") << 416 << 4;
    QTest::newRow("518 playback") << 518 << 5;
    QTest::newRow("610 PTZ") << 610 << 6;
    QTest::newRow("704 voice talk") << 704 << 7;
    QTest::newRow("810 alarm") << 810 << 9;
    QTest::newRow("920 face compare") << 920 << 10;
    QTest::newRow("300 nothing") << 300 << 0;
}

void TestEnginePipeline::everyModuleSeesRecordWithComputedTarget()
{
    QFETCH(int, id);
    QFETCH(int, target);
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    std::mutex mutex;
    QList<QPair<int, int>> seen; // (module, target)
    for (int module : AllModules)
        fixture.engine->Module(module)->SetTestHandler(
            [&, module](CoreEngine &, const EngineMessage &record) {
                std::lock_guard<std::mutex> lock(mutex);
                seen.append({module, record.target});
                return -1;
            });
    Korv_Proto_t request = makeRequest(id);
    // The post returns 0 although all eight handlers turn the record down with -1: its result
    // tells that the record was accepted, not that a module dealt with it.
    QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    // Offered to all eight, in ascending module number, with the target the id maps to.
    QCOMPARE(seen.size(), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(seen[i].first, AllModules[i]);
        QCOMPARE(seen[i].second, target);
    }
}

void TestEnginePipeline::faceIdsOfAlarmRangeReachFaceCompare()
{
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    for (int module : AllModules)
        fixture.engine->Module(module)->SetTestHandler(answerOwnIds(module));
    // Both ids lie in the alarm range 801 to 810, so the request's target is 9 while module 10
    // answers. The checks below expect result 10 next to source 9.
    for (int id : {806, 808}) {
        Korv_Proto_t request = makeRequest(id, 0x1234);
        QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    }
    const QList<Delivered> records = fixture.log.records();
    QCOMPARE(records.size(), 2);
    for (const Delivered &delivered : records) {
        QCOMPARE(delivered.record.proto.result, int(ENGINE_MODULE_FACE_COMPARE));
        QCOMPARE(delivered.record.proto.value, intptr_t(0x1234));
        // The reply's source is the request's target: the alarm range.
        QCOMPARE(delivered.record.source, int(ENGINE_MODULE_ALARM));
        QCOMPARE(delivered.record.target, int(ENGINE_MODULE_APPLICATION));
        QCOMPARE(delivered.record.direction, ENGINE_DIRECTION_REPLY);
    }
}

void TestEnginePipeline::unknownIdGetsNoReply()
{
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    for (int module : AllModules)
        fixture.engine->Module(module)->SetTestHandler(answerOwnIds(module));
    Korv_Proto_t known = makeRequest(401);
    // None of these ids falls in a range, so their target is 0, which is no module's number.
    // Queueing them still succeeds.
    for (int id : {999, 300, 1017}) {
        Korv_Proto_t request = makeRequest(id);
        QCOMPARE(fixture.engine->PostRequest(&request, 0), 0);
    }
    QCOMPARE(fixture.engine->PostRequest(&known, 0), 0);
    // The known id queued behind them arrives, and alone: the queues keep their order, so
    // anything the others made would have come before it.
    QTRY_COMPARE(fixture.log.size(), 1);
    QCOMPARE(fixture.log.size(), 1);
    QCOMPARE(fixture.log.records().first().record.proto.id, 401);
}

void TestEnginePipeline::queuedRecordsHandledInOrderTenMsApart()
{
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    // The handler runs on the receiver thread while the test reads the list, so both sides take
    // this lock. The lock and the list are destroyed before the fixture, so all six records must
    // be through before the test ends.
    std::mutex mutex;
    QList<QPair<int, std::chrono::steady_clock::time_point>> handled;
    fixture.engine->DataCenter()->SetTestHandler([&](CoreEngine &, const EngineMessage &record) {
        std::lock_guard<std::mutex> lock(mutex);
        // The loop index travels in the value field and identifies the record; the time is taken
        // on entry to the handler.
        handled.append({int(record.proto.value), std::chrono::steady_clock::now()});
        return 0;
    });
    const int count = 6;
    for (int i = 0; i < count; ++i) {
        Korv_Proto_t request = makeRequest(412, i);
        QCOMPARE(fixture.engine->PostRequest(&request, 0), 0);
    }
    QTRY_COMPARE(([&] { std::lock_guard<std::mutex> lock(mutex); return handled.size(); }()),
                 count);
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(handled[i].first, i);
        if (i > 0) {
            const auto gap = handled[i].second - handled[i - 1].second;
            // The gap is measured from one handler entry to the next and has only a lower bound,
            // so a busy machine can't fail it. Six records thus need at least 50 ms.
            QVERIFY2(gap >= std::chrono::milliseconds(10),
                     qPrintable(QString("gap %1 us").arg(
                         std::chrono::duration_cast<std::chrono::microseconds>(gap).count())));
        }
    }
}

void TestEnginePipeline::synchronousReplyThread_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("onPostingThread");
    // Modules 4, 9, 10 and 11 answer a synchronous request on the caller's thread; modules 3, 5, 6
    // and 7 answer through the output queue even then.
    QTest::newRow("data centre 403") << 403 << true;
    QTest::newRow("alarm 802") << 802 << true;
    QTest::newRow("face compare 910") << 910 << true;
    QTest::newRow("decoder 1001") << 1001 << true;
    QTest::newRow("live view 201") << 201 << false;
    QTest::newRow("playback 502") << 502 << false;
    QTest::newRow("PTZ 601") << 601 << false;
    QTest::newRow("voice talk 701") << 701 << false;
}

void TestEnginePipeline::synchronousReplyThread()
{
    QFETCH(int, id);
    QFETCH(bool, onPostingThread);
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    for (int module : AllModules)
        fixture.engine->Module(module)->SetTestHandler(answerOwnIds(module));
    Korv_Proto_t request = makeRequest(id, 77);
    QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    if (onPostingThread) {
        QCOMPARE(fixture.log.size(), 1);
        QCOMPARE(fixture.log.records().first().thread, QThread::currentThreadId());
        QVERIFY(fixture.log.records().first().record.sync != 0);
    } else {
        // The reply is queued to the delivering thread, which may already have passed it on
        // when the post returns: only its thread and flag tell that it came that way.
        QTRY_COMPARE(fixture.log.size(), 1);
        QVERIFY(fixture.log.records().first().thread != QThread::currentThreadId());
        QCOMPARE(fixture.log.records().first().record.sync, 0);
    }
    QCOMPARE(fixture.log.records().first().record.proto.value, intptr_t(77));
}

void TestEnginePipeline::slowHandlerIsLogged()
{
    // Time moves only when a test advances it, so the limit can be checked to the millisecond
    // without waiting. The clock is declared before the fixture and so outlives the engine.
    lumora::ScopedManualClock clock;
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    // Captured by reference, so the second post sees the new value without a new handler: 2500 ms
    // is logged, 2000 ms is not.
    int advance = 2500;
    fixture.engine->Playback()->SetTestHandler([&](CoreEngine &, const EngineMessage &) {
        clock->advanceMs(advance);
        return 0;
    });
    MessageCapture capture;
    Korv_Proto_t request = makeRequest(512);
    QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    // Exactly 2000 ms is not slow.
    advance = 2000;
    request.id = 513;
    QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    QCOMPARE(MessageCapture::count("512slow slow slow!!!!!!!!!!!!!!"), 1);
    // The shorter text would match a line for any id, so a total of one proves that 513 was not
    // logged.
    QCOMPARE(MessageCapture::count("slow slow slow"), 1);
}

void TestEnginePipeline::textsAreBoundedAndPaddingIgnored()
{
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    QList<EngineMessage> seen;
    fixture.engine->DataCenter()->SetTestHandler([&](CoreEngine &, const EngineMessage &record) {
        seen.append(record);
        return 0;
    });
    Korv_Proto_t request = makeRequest(412);
    // Fills each text to its last byte, leaving no terminator. The engine has to end its own copy,
    // giving lengths 255, 255 and 767 for buffers of 256, 256 and 768 bytes.
    std::memset(request.text1, 'a', sizeof request.text1);
    std::memset(request.text2, 'b', sizeof request.text2);
    std::memset(request.text3, 'c', sizeof request.text3);
    Korv_Proto_t garbage = request;
    // Bytes 4 to 7 are the gap between the 4-byte id and the value field at offset 8. The copy was
    // made after the texts were filled, so the two requests differ in nothing else.
    std::memset(reinterpret_cast<char *>(&garbage) + 4, 0xA5, 4);
    QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    QCOMPARE(fixture.engine->PostRequest(&garbage, 1), 0);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(std::strlen(seen[0].proto.text1), size_t(255));
    QCOMPARE(std::strlen(seen[0].proto.text2), size_t(255));
    // The memcmp that follows covers the padding too, so it passes only if the engine gives that
    // gap the same content for both records.
    QCOMPARE(std::strlen(seen[0].proto.text3), size_t(767));
    // A record whose padding holds garbage is handled exactly like a clean one.
    QCOMPARE(std::memcmp(&seen[0], &seen[1], sizeof(EngineMessage)), 0);
    // The caller keeps its own record untouched.
    QCOMPARE(request.text1[255], 'a');
}

void TestEnginePipeline::syncPostInsideRoutingIsRefused()
{
    MessageCapture capture;
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    // 42 is neither success nor failure, so it shows that the inner post has not run yet.
    std::atomic<int> innerResult{42};
    fixture.engine->DataCenter()->SetTestHandler([&](CoreEngine &engine,
                                                     const EngineMessage &record) {
        if (record.proto.id == 401) {
            Korv_Proto_t inner = makeRequest(402);
            // The handler is already inside routing here, so the nested synchronous post comes
            // back with -1 at once. The outer request carries on and is answered as usual.
            innerResult = engine.PostRequest(&inner, 1);
        }
        return engine.DataCenter()->Reply(record, 0);
    });
    // From a handler on the receiver thread (queued) ...
    Korv_Proto_t request = makeRequest(401);
    QCOMPARE(fixture.engine->PostRequest(&request, 0), 0);
    QTRY_COMPARE(innerResult.load(), -1);

    // ... and from the application callback while a synchronous reply is delivered.
    innerResult = 42;
    std::atomic<int> fromCallback{42};
    fixture.log.setOnDeliver([&](const EngineMessage &record) {
        // Reacts to 403 alone, because the reply to the queued 401 may still arrive after this
        // callback is installed.
        if (record.proto.id == 403) {
            Korv_Proto_t inner = makeRequest(411);
            fromCallback = fixture.engine->PostRequest(&inner, 1);
        }
    });
    request.id = 403;
    QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    QCOMPARE(fromCallback.load(), -1);
    // The callback refers to fromCallback, which is destroyed before the fixture, so it is
    // detached while both still exist.
    fixture.log.setOnDeliver(nullptr);
    QCOMPARE(MessageCapture::count("synchronous 402 refused inside routing"), 1);
    QCOMPARE(MessageCapture::count("synchronous 411 refused inside routing"), 1);
}

void TestEnginePipeline::nothingDeliveredAfterUninit()
{
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    fixture.engine->RealMonitor()->SetTestHandler(answerOwnIds(3));
    std::atomic<bool> uninitReturned{false};
    std::atomic<int> lateDeliveries{0};
    fixture.log.setOnDeliver([&](const EngineMessage &) {
        // Counts only what arrives after Uninit has returned; deliveries before or during it are
        // allowed.
        if (uninitReturned)
            ++lateDeliveries;
    });
    // Live-view replies always travel through the output queue.
    for (int i = 0; i < 20; ++i) {
        Korv_Proto_t request = makeRequest(201, i);
        QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    }
    // Makes sure there is still a backlog when Uninit starts. With an empty queue the checks below
    // would prove nothing.
    QVERIFY(fixture.engine->OutputQueued() > 10);
    QCOMPARE(fixture.engine->Uninit(), 0);
    uninitReturned = true;
    QTest::qWait(60);
    QCOMPARE(lateDeliveries.load(), 0);
    // Fewer than 20 deliveries means Uninit discarded waiting replies instead of sending them all
    // out first.
    QVERIFY(fixture.log.size() < 20);
}

void TestEnginePipeline::queuedRecordsAreDroppedOnDestruction()
{
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    for (int i = 0; i < 30; ++i) {
        Korv_Proto_t request = makeRequest(999, i);
        fixture.engine->PostRequest(&request, 0);
    }
    // Records are handled at least 10 ms apart, so 30 of them take about 290 ms or more and some
    // are still waiting at this point.
    QVERIFY(fixture.engine->ReceiverQueued() > 0);
    // Destroys the engine without a call to Uninit before it, so the destructor itself has to deal
    // with the waiting records.
    fixture.engine.reset();
    QVERIFY(fixture.log.size() == 0);
}

// The application object provides the event processing that qWait and QTRY_COMPARE rely on while
// they wait for the other threads.
QTEST_GUILESS_MAIN(TestEnginePipeline)
#include "tst_enginepipeline.moc"

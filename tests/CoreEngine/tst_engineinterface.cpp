/*
 * Checks the engine's public surface with a fake network bridge in place of the transport:
 * exported functions, start and stop, callbacks, storage settings, and the answers to calls that
 * have nothing to act on. Apart from the test of the exported functions, each test builds its own
 * EngineFixture, which holds the engine and a log of what reaches the application. Tests that need
 * a transport call fixture.init() first and then read from the fake bridge which calls the engine
 * made, or invoke the callbacks the engine registered there. The draw recorders are globals that
 * live as long as the process, so their counts carry over between tests.
 */
#include "EngineFixture.h"

#include <QtTest>

using engine::CoreEngine;

namespace {

// Holds the arguments of the latest draw callback and a running count of calls. The count tells a
// callback that was not called again from one called with equal arguments.
struct DrawSeen
{
    int window = 0;
    intptr_t context = 0;
    void *user = nullptr;
    int calls = 0;
};

// Plain functions serve as callbacks and can capture nothing, so their results go into globals.
// Nothing resets these, so a second test using them would have to start from the counts already
// reached.
DrawSeen g_drawA;
DrawSeen g_drawB;

void drawA(int window, intptr_t context, void *user)
{
    // The right side is built before the assignment, so the old count is read first and goes up by
    // one while the other three fields are replaced.
    g_drawA = {window, context, user, g_drawA.calls + 1};
}

void drawB(int window, intptr_t context, void *user)
{
    g_drawB = {window, context, user, g_drawB.calls + 1};
}

} // namespace

// The class is defined in a .cpp file, so its moc output has to be included at the end of this
// same file. Qt runs the private slots as tests, and a slot ending in _data supplies the rows for
// the slot of the same name.
class TestEngineInterface : public QObject
{
    Q_OBJECT

private slots:
    void exportsMakeAndReleaseTheEngine();
    void initAndUninitDriveTheTransport();
    void nullDrawCallbackKeepsThePreviousOne();
    void playStateOfUnknownKindWritesNothing();
    void featureExtractionIsAbsent_data();
    void featureExtractionIsAbsent();
    void sequenceNumberWrapsToOne();
    void storagePaths();
    void bridgeForwards();
    void operationsOnUnknownThingsFail_data();
    void operationsOnUnknownThingsFail();
    void transportCallbacksNeedTheEngine();
};

void TestEngineInterface::exportsMakeAndReleaseTheEngine()
{
    // The calls nest: library start, engine creation, engine release, library stop. Releasing a
    // null engine counts as success, just like releasing a real one.
    QCOMPARE(InitCoreEngine(), 0);
    ICoreEngine *engine = CreateCoreEngine();
    QVERIFY(engine);
    QCOMPARE(DestroyCoreEngine(engine), 0);
    QCOMPARE(DestroyCoreEngine(nullptr), 0);
    QCOMPARE(UninitCoreEngine(), 0);
}

void TestEngineInterface::initAndUninitDriveTheTransport()
{
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    FakeNetBridge *bridge = fixture.bridge();
    QVERIFY(bridge);
    // Starting makes exactly one call on the bridge, so a further call added to the start sequence
    // fails here and also shifts the call indexes used in bridgeForwards.
    QCOMPARE(bridge->callNames(), QStringList{"Init"});
    // The alarm callback is given twice; the engine is the user pointer of all of them.
    QVERIFY(bridge->onEvent && bridge->onAlarm && bridge->onAlarmData);
    QVERIFY(bridge->onAlarm == bridge->onAlarm2);
    QCOMPARE(bridge->user, static_cast<void *>(fixture.engine.get()));
    QVERIFY(fixture.engine->IsStarted());

    // Uninit destroys the bridge, so the local bridge pointer must not be used from here on. The
    // static counters outlive the object and show one bridge made and one destroyed.
    QCOMPARE(fixture.engine->Uninit(), 0);
    QVERIFY(!fixture.engine->IsStarted());
    QCOMPARE(FakeNetBridge::created(), 1);
    QCOMPARE(FakeNetBridge::destroyed(), 1);
}

void TestEngineInterface::nullDrawCallbackKeepsThePreviousOne()
{
    EngineFixture fixture;
    // Only the addresses of these two matter: they show which user pointer was handed back.
    int userA = 0;
    int userB = 0;
    QCOMPARE(fixture.engine->SetDrawCallback(&drawA, &userA), 0);
    // A null callback is accepted with 0 but changes nothing, not even the user pointer. The draw
    // that follows therefore still arrives at drawA with &userA, not &userB.
    QCOMPARE(fixture.engine->SetDrawCallback(nullptr, &userB), 0);
    fixture.engine->OnDraw(12, 34);
    QCOMPARE(g_drawA.calls, 1);
    QCOMPARE(g_drawA.window, 12);
    QCOMPARE(g_drawA.context, intptr_t(34));
    QCOMPARE(g_drawA.user, static_cast<void *>(&userA));

    // A non-null callback replaces the former one instead of joining it: after the second draw
    // drawA stays at one call and drawB has its first.
    QCOMPARE(fixture.engine->SetDrawCallback(&drawB, &userB), 0);
    fixture.engine->OnDraw(5, 6);
    QCOMPARE(g_drawA.calls, 1);
    QCOMPARE(g_drawB.calls, 1);
    QCOMPARE(g_drawB.user, static_cast<void *>(&userB));
}

void TestEngineInterface::playStateOfUnknownKindWritesNothing()
{
    EngineFixture fixture;
    // Six different start values, so a write to any one output, or a mix-up between two of them,
    // shows in the loop below.
    int values[6] = {11, 12, 13, 14, 15, 16};
    // Kind 4 lies just above the known kinds 0 to 3. It reports success with the outputs
    // untouched, so a caller can't take 0 as proof that they were filled.
    QCOMPARE(fixture.engine->GetPlayState(4, 1, &values[0], &values[1], &values[2], &values[3],
                                          &values[4], &values[5]),
             0);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(values[i], 11 + i);
    // Known kinds with a negative id, or nothing found, fail.
    for (int kind = 0; kind <= 3; ++kind) {
        QCOMPARE(fixture.engine->GetPlayState(kind, -1, &values[0], &values[1], &values[2],
                                              &values[3], &values[4], &values[5]),
                 -1);
        QCOMPARE(fixture.engine->GetPlayState(kind, 7, &values[0], &values[1], &values[2],
                                              &values[3], &values[4], &values[5]),
                 -1);
    }
}

void TestEngineInterface::featureExtractionIsAbsent_data()
{
    QTest::addColumn<bool>("path");
    QTest::addColumn<bool>("data");
    QTest::addColumn<bool>("feature");
    QTest::addColumn<int>("result");
    QTest::newRow("nothing given") << false << false << true << -1;
    // One source, a path or image data, together with a feature buffer is enough for success. A
    // missing buffer fails even when both sources are given.
    QTest::newRow("path and buffer") << true << false << true << 0;
    QTest::newRow("data and buffer") << false << true << true << 0;
    QTest::newRow("no feature buffer") << true << true << false << -1;
}

void TestEngineInterface::featureExtractionIsAbsent()
{
    QFETCH(bool, path);
    QFETCH(bool, data);
    QFETCH(bool, feature);
    QFETCH(int, result);
    EngineFixture fixture;
    QCOMPARE(fixture.engine->GetFeatureSize(), 0);
    // The feature size is 0, so even a successful call has nothing to write, and the first element
    // must still be 1 in every row.
    float buffer[4] = {1, 2, 3, 4};
    QCOMPARE(fixture.engine->ExtractFeature(path ? "a.jpg" : nullptr, data ? "\xff\xd8" : nullptr,
                                            0, 0, 10, 10, 2, feature ? buffer : nullptr),
             result);
    QCOMPARE(buffer[0], 1.0f);
}

void TestEngineInterface::sequenceNumberWrapsToOne()
{
    EngineFixture fixture;
    QCOMPARE(fixture.engine->NextRequestSequence(), 1u);
    QCOMPARE(fixture.engine->NextRequestSequence(), 2u);
    // This sets the last number given out, not the next one: after 0xFFFFFFFE the following call
    // returns 0xFFFFFFFF.
    fixture.engine->SetRequestSequence(0xFFFFFFFEu);
    // The value that reads -1 as a signed int is still given out; after it comes 1, never 0.
    QCOMPARE(fixture.engine->NextRequestSequence(), 0xFFFFFFFFu);
    QCOMPARE(fixture.engine->NextRequestSequence(), 1u);
}

void TestEngineInterface::storagePaths()
{
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    FakeNetBridge *bridge = fixture.bridge();

    // The picture and video directories are both required. A refused call must not reach the
    // bridge either, hence the count of 0 below.
    QCOMPARE(fixture.engine->SetStoragePaths(nullptr, "video/", "face/"), -1);
    QCOMPARE(fixture.engine->SetStoragePaths("pics/", nullptr, "face/"), -1);
    QCOMPARE(bridge->callCount("SetPictureDir"), 0);

    // The face directory is optional. Without it the other two are stored, but the bridge is told
    // nothing; SetPictureDir is called once a face directory comes along, as in the next call.
    QCOMPARE(fixture.engine->SetStoragePaths("pics/", "video/", nullptr), 0);
    QCOMPARE(fixture.engine->AlarmPictureDir(), QByteArray("pics/"));
    QCOMPARE(fixture.engine->AlarmVideoDir(), QByteArray("video/"));
    QCOMPARE(bridge->callCount("SetPictureDir"), 0);

    // 300 characters exceed what the engine keeps. The path is cut to its first 255 without an
    // error, so a caller learns of the cut only by reading the path back.
    const QByteArray longPath(300, 'p');
    QCOMPARE(fixture.engine->SetStoragePaths(longPath.constData(), "video/", "face/"), 0);
    QCOMPARE(fixture.engine->AlarmPictureDir(), longPath.left(255));
    QCOMPARE(fixture.engine->FaceCompareDir(), QByteArray("face/"));
    QCOMPARE(bridge->callCount("SetPictureDir"), 1);

    QCOMPARE(fixture.engine->InitStorageSpace(1 << 30), 0);
    QCOMPARE(fixture.engine->StorageQuota(), int64_t(1 << 30));
}

void TestEngineInterface::bridgeForwards()
{
    EngineFixture fixture;
    // Without a transport there is nothing to forward to.
    QCOMPARE(fixture.engine->ForwardBridge33(nullptr, nullptr, nullptr), -1);
    QCOMPARE(fixture.init(), 0);
    FakeNetBridge *bridge = fixture.bridge();
    // These two results equal the answer given without a transport, so only the recorded calls
    // prove that the forwarding took place. The 5 shows that the bridge's own result is passed
    // back unchanged.
    bridge->setResult("Reserved33", -1);
    bridge->setResult("Reserved34", -1);
    bridge->setResult("SaveFacePicture", 5);
    int a = 0, b = 0, c = 0, d = 0;
    QCOMPARE(fixture.engine->ForwardBridge33(&a, &b, &c), -1);
    QCOMPARE(fixture.engine->ForwardBridge34(&a, &b, &c, &d), -1);
    QCOMPARE(fixture.engine->SaveFacePicture(3, "face-1", nullptr), 5);
    const QList<FakeNetBridge::Call> calls = bridge->calls();
    // Init is entry 0, followed by the three forwards in order. The attempt before init left no
    // entry.
    QCOMPARE(calls.size(), 4);
    QCOMPARE(calls[1].name, QString("Reserved33"));
    // The fake records pointers as integers, so comparing addresses shows that the caller's own
    // pointer was passed on.
    QCOMPARE(calls[1].args[0].toULongLong(), qulonglong(reinterpret_cast<uintptr_t>(&a)));
    QCOMPARE(calls[2].args[3].toULongLong(), qulonglong(reinterpret_cast<uintptr_t>(&d)));
    QCOMPARE(calls[3].name, QString("SaveFacePicture"));
    QCOMPARE(calls[3].args[0].toInt(), 3);
}

void TestEngineInterface::operationsOnUnknownThingsFail_data()
{
    QTest::addColumn<int>("operation");
    // The row count has to match the cases 0 to 21 of the switch in the test. A new operation
    // needs both a new case and a higher bound here.
    for (int i = 0; i < 22; ++i)
        QTest::addRow("operation %d", i) << i;
}

void TestEngineInterface::operationsOnUnknownThingsFail()
{
    QFETCH(int, operation);
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    CoreEngine &e = *fixture.engine;
    int v[6] = {};
    char text[64] = {};
    // Starts as success, so a row without a matching case fails the comparison instead of passing
    // unnoticed.
    int result = 0;
    switch (operation) {
    case 0: result = e.SetVideoColor("1", 0, 50, 50, 50, 50); break;
    case 1: result = e.GetVideoColor("1", 0, &v[0], &v[1], &v[2], &v[3]); break;
    case 2: result = e.OpenSound("1", 0, 100); break;
    case 3: result = e.CloseSound(); break;
    case 4: result = e.SetVolume("1", 0, 100, 50); break;
    case 5: result = e.GetVolume("1", 0, 100, &v[0]); break;
    case 6: result = e.PlaybackFast(100); break;
    case 7: result = e.GetPlaybackFrameRate(0); break;
    case 8: result = e.OpenLocalFile(0, nullptr, 100); break;
    case 9: result = e.CloseLocalFile(-1); break;
    case 10: result = e.LocalFilePause(100); break;
    case 11: result = e.GetDeviceState("1", &v[0], &v[1], &v[2], &v[3], &v[4]); break;
    case 12: result = e.GetChannelState("1", 0, 0, &v[0], &v[1], &v[2], &v[3]); break;
    case 13: result = e.GetSoundOwner(&v[0], &v[1], &v[2], text, &v[3], &v[4], &v[5]); break;
    case 14: v[0] = 0; result = e.GetVideoSize(100, &v[0], &v[1], &v[2]); break;
    case 15: result = e.GetVideoSize(0, &v[0], &v[1], &v[2]); break;
    case 16: result = e.GetStreamFlux(100, "1", 0, &v[0], &v[1]); break;
    case 17: result = e.SetNvrConfig("1", &v); break;
    case 18: result = e.CreateNvrUser(nullptr, &v); break;
    // This call answers with a bool, so false is mapped to -1 to share the common check after the
    // switch.
    case 19: result = e.SeekLocalFile(-1, 0.5f) ? 0 : -1; break;
    case 20: result = e.SetLocalFileParam(100, 9); break;
    case 21: result = e.PauseAlarmVideo("1", 0, &v[0]); break;
    }
    QCOMPARE(result, -1);
    // The position is a float and has its own failure value, so it is checked apart from the
    // switch, once in each row.
    QCOMPARE(e.GetLocalFilePos(100), -1.0f);
}

void TestEngineInterface::transportCallbacksNeedTheEngine()
{
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    FakeNetBridge *bridge = fixture.bridge();
    int block[21] = {};
    // A null user pointer reaches nothing; the engine's pointer reaches its modules.
    bridge->onEvent(0, 1, 0, block, sizeof block, nullptr);
    bridge->onAlarm(10, 1, block, sizeof block, nullptr);
    bridge->onAlarmData(1, 0, 0, 0, 0, 0, 0, nullptr);
    bridge->onEvent(0, 1, 0, block, sizeof block, bridge->user);
    bridge->onAlarm(10, 1, block, sizeof block, bridge->user);
    bridge->onAlarmData(1, 0, 0, 0, 0, 0, 0, bridge->user);
    QCOMPARE(fixture.engine->OnLocalFileEnd(-1), -1);
    QCOMPARE(fixture.engine->OnLocalFileEvent(-1), -1);
    QCOMPARE(fixture.engine->OnLocalFileEnd(3), -1);
    // Neither round of callbacks, nor the ends of unknown files, may produce a record for the
    // application.
    QCOMPARE(fixture.log.size(), 0);
}

// Creates a QCoreApplication but no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestEngineInterface)
#include "tst_engineinterface.moc"

/*
 * Runs the engine's decoder requests against a simulated site with one decoder and one camera, and
 * checks both the reply and what the simulator says it received. Before a test or data row, a
 * manual clock, the site, a delivery log and the engine are made in that order, and both devices
 * log in. A test then fills a request, mostly through decoderRequest, gets the answer from send,
 * and looks for the expected field in the decoder's own state line. Teardown stops the engine
 * before the site and the clock go, since the engine runs on both.
 */
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "CDecodeControl.h"
#include "CDecodeDevice.h"
#include "DecoderBlocks.h"

#include "lumora/Clock.h"

#include <QtTest>

#include <memory>
#include <vector>

using engine::CDecodeControl;
using engine::CDecodeDevice;
using engine::CoreEngine;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

const char kPassword[] = "Pw-of-the-wall";
const char kUserPassword[] = "Sub-station-pw";
const char kDecoder[] = "40";
const char kCamera[] = "41";

// The expectations below follow this description: the 4 outputs come back in param1 of the login
// reply and as the first int of state command 1, and the two LAN nodes are what a node search
// finds, in this order.
QByteArray decoderJson()
{
    return deviceJson("dec", kPassword,
                      ",\"class\":\"decoder\",\"outputs\":4,\"lanNodes\":["
                      "{\"ip\":\"127.0.0.1\",\"port\":37777,\"mac\":\"m1\",\"devtype\":\"VDU4470\"},"
                      "{\"ip\":\"127.0.0.2\",\"port\":37778,\"mac\":\"m2\",\"devtype\":\"VDU\"}]");
}

// Copies the bytes out instead of casting the pointer, so an offset works whatever its alignment.
// T must be trivially copyable, and the caller must keep offset + sizeof(T) inside the block, as
// nothing here checks it.
template <typename T>
T readAt(const void *block, size_t offset)
{
    T value{};
    std::memcpy(&value, static_cast<const uint8_t *>(block) + offset, sizeof value);
    return value;
}

// Copies the terminating zero too, so "OUT-3" takes 6 bytes. There is no bounds check: the block
// must already be resized to its struct, and the text must fit its field.
void writeText(std::vector<uint8_t> &block, size_t offset, const char *text)
{
    std::memcpy(block.data() + offset, text, std::strlen(text) + 1);
}

// Overwrites four bytes in place and does not grow the block, so it too needs the resize first.
void writeInt(std::vector<uint8_t> &block, size_t offset, int32_t value)
{
    std::memcpy(block.data() + offset, &value, sizeof value);
}

} // namespace

// The decoder control over the real transport, against an in-process simulated decoder.
class TestDecodeControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void decoderStateBlocksAreFreedAfterFiveSeconds_data();
    void decoderStateBlocksAreFreedAfterFiveSeconds();
    void requestsCheckTheirDecoderAndBlock_data();
    void requestsCheckTheirDecoderAndBlock();
    void windowsOpenAndMoveWithTheirRectangle();
    void operationsReachTheDecoderState_data();
    void operationsReachTheDecoderState();
    void nodeResultsHaveTheirTexts();
    void subStationConfigAndUsersReachTheDevice();
    void silentDecoderFailsTheOperation();
    void logoutFreesTheBlocksStillHandedOut();

private:
    EngineMessage send(const Korv_Proto_t &request)
    {
        return syncReply(*m_engine, *m_log, request);
    }
    // Packs one call into the shared request layout: the command travels in result, the block in
    // rects and the text in text2. In the reply result holds the outcome instead; state and window
    // requests return the command in count. The block goes by pointer, so the caller's buffer must
    // live until the reply has been read.
    Korv_Proto_t decoderRequest(int id, int command = 0, void *block = nullptr, int p1 = 0,
                                int p2 = 0, const char *text = "", const char *device = kDecoder)
    {
        Korv_Proto_t request = deviceRequest(id, device);
        request.result = command;
        request.rects = block;
        request.param1 = p1;
        request.param2 = p2;
        lumora::copyText(request.text2, text);
        return request;
    }
    // Asks the simulator and not the engine, so a match proves that the operation crossed the
    // transport. Spaces set the fields apart: looking for " nodes=- " with both spaces pins the
    // whole value and not just its start.
    QByteArray decoderState() { return m_site->command("decoder dec"); }

    // cleanup resets the engine, the site and the clock itself. The log stays until the next init
    // replaces it, so it outlives the engine that was given its address.
    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    std::unique_ptr<SiteFixture> m_site;
    std::unique_ptr<CoreEngine> m_engine;
    std::unique_ptr<DeliveryLog> m_log;
};

void TestDecodeControl::initTestCase()
{
    // Set once before init makes the first engine, so both limits are in place for the logins and
    // requests that follow.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "2000");
    // Short enough to keep the silent-device cases quick, long enough for a loaded machine.
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
}

void TestDecodeControl::init()
{
    // Installed before the engine exists, so block ages are counted in manual time from the start
    // and grow only when a test advances the clock.
    m_clock = std::make_unique<lumora::ScopedManualClock>();
    m_site = std::make_unique<SiteFixture>();
    // A failed start returns from init here with no engine made, which is why cleanup tests
    // m_engine before using it.
    QVERIFY2(m_site->start(siteJson(decoderJson() + "," + deviceJson("cam", kPassword))),
             qPrintable(m_site->error));
    m_log = std::make_unique<DeliveryLog>();
    m_engine = std::make_unique<CoreEngine>();
    // The callback gets the log's address as its user data, so the log has to exist first.
    QCOMPARE(m_engine->Init(&DeliveryLog::callback, m_log.get()), 0);
    // The decoder logs in before the camera; logoutFreesTheBlocksStillHandedOut relies on this
    // reply being the first login record. The closing 2 is the value that its logout request
    // carries in result.
    const EngineMessage decoder = send(loginRequest(LOT_Device_Login, kDecoder,
                                                    m_site->port("dec"), "admin", kPassword, 2));
    QCOMPARE(decoder.proto.result, 0);
    QCOMPARE(onlineFlag(*m_engine, kDecoder), 1);
    // The camera is online as well, so a decoder request that names it is refused for its kind and
    // not for a missing login.
    QCOMPARE(send(loginRequest(LOT_Device_Login, kCamera, m_site->port("cam"), "admin",
                               kPassword))
                 .proto.result,
             0);
}

void TestDecodeControl::cleanup()
{
    // Uninit runs while the site is still up, and the clock goes last so that the engine does not
    // outlive the manual time it was started under.
    if (m_engine)
        m_engine->Uninit();
    m_engine.reset();
    m_site.reset();
    m_clock.reset();
}

// Sizes are block lengths in bytes. The test reads up to byte size - 1, so a number larger than
// the real block would make it read past the end.
void TestDecodeControl::decoderStateBlocksAreFreedAfterFiveSeconds_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("size");
    QTest::newRow("outputs and windows") << 1 << 1288;
    QTest::newRow("last play") << 2 << 24;
    QTest::newRow("split mode") << 3 << 132;
    QTest::newRow("window sources name their window") << 4 << 35208;
}

void TestDecodeControl::decoderStateBlocksAreFreedAfterFiveSeconds()
{
    QFETCH(int, command);
    QFETCH(int, size);
    DecoderModeBlock mode{};
    // Stored on the decoder first, so that the 10 read back by command 3 is known to come from
    // there.
    mode.mode = 10;
    QCOMPARE(send(decoderRequest(LOT_Decode_SetDECMode, 0, &mode, 3)).proto.result, 0);
    // The counter belongs to the class and carries over from test to test, so only the difference
    // from this value means anything.
    const int freedBefore = CDecodeDevice::FreedBlockCount();

    // 7 and 9 differ so that a swap of param1 and param2 in the reply would show. Command 4 also
    // puts the 9 at the head of its block, as the window the sources belong to.
    const EngineMessage reply = send(decoderRequest(LOT_Decode_GetDECState, command, nullptr, 7, 9));
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, command);
    QCOMPARE(reply.proto.param1, 7);
    QCOMPARE(reply.proto.param2, 9);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray(kDecoder));
    QVERIFY(reply.proto.rects);
    // The block is read to its end before the clock moves, because the pointer is dead once the
    // engine has freed it.
    const auto *block = static_cast<const uint8_t *>(reply.proto.rects);
    // What the decoder wrote, and zeros behind it up to the block's end.
    size_t written = 8;
    if (command == 1)
        QCOMPARE(readAt<int32_t>(block, 0), 4);
    // Only the mode itself is written here, so the zero check covers bytes 4 to 131; for the other
    // commands it starts at byte 8.
    if (command == 3) {
        QCOMPARE(readAt<int32_t>(block, 0), 10);
        written = 4;
    }
    if (command == 4)
        QCOMPARE(readAt<int32_t>(block, 0), 9);
    for (size_t i = written; i < size_t(size); ++i)
        QCOMPARE(int(block[i]), 0);

    (*m_clock)->advanceMs(5000);
    // At exactly 5000 ms the block must still be there, and the real wait gives a premature free
    // time to show up. With the further 1000 ms the age is 6000 ms and the block has to go.
    QTest::qWait(30);
    QCOMPARE(CDecodeDevice::FreedBlockCount(), freedBefore);
    (*m_clock)->advanceMs(1000);
    QTRY_COMPARE(CDecodeDevice::FreedBlockCount(), freedBefore + 1);

    // Commands run from 1 to 4, so 5 fails and hands out no block.
    const EngineMessage none = send(decoderRequest(LOT_Decode_GetDECState, 5));
    QCOMPARE(none.proto.result, -1);
    QVERIFY(!none.proto.rects);
}

void TestDecodeControl::requestsCheckTheirDecoderAndBlock_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<bool>("withBlock");
    QTest::addColumn<int>("code");
    // The rows for 1008 and 1011 with a wrong device still pass a block, so only the device can be
    // the cause; the last two rows name the logged-in decoder, so only the missing block can be.
    QTest::newRow("an encoder is no decoder") << 1008 << QByteArray(kCamera) << true
                                              << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("unknown decoder") << 1011 << QByteArray("999") << true << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("decoder state of an encoder") << 1001 << QByteArray(kCamera) << false
                                                 << ENGINE_ERR_NOT_FOUND;
    // An empty id counts as a bad parameter, while an id that names no decoder is not found.
    QTest::newRow("no device id") << 1013 << QByteArray() << false << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("video outputs without a block") << 1008 << QByteArray(kDecoder) << false
                                                   << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("scene without a block") << 1015 << QByteArray(kDecoder) << false
                                           << ENGINE_ERR_INVALID_PARAM;
}

void TestDecodeControl::requestsCheckTheirDecoderAndBlock()
{
    QFETCH(int, id);
    QFETCH(QByteArray, device);
    QFETCH(bool, withBlock);
    QFETCH(int, code);
    std::vector<uint8_t> block(sizeof(DecoderScene));
    // A refused request must leave no trace on the decoder, so its state line is compared whole,
    // before against after.
    const QByteArray before = decoderState();
    const EngineMessage reply = send(decoderRequest(id, 1, withBlock ? block.data() : nullptr, 0,
                                                    0, "x", device.constData()));
    QCOMPARE(reply.proto.result, code);
    QCOMPARE(QByteArray(reply.proto.text1), device);
    QCOMPARE(decoderState(), before);
}

void TestDecodeControl::windowsOpenAndMoveWithTheirRectangle()
{
    int32_t rect[4] = {100, 200, 300, 400};
    // Command 1 opens a window with param2 at 0, and the new window's number, 1024, comes back in
    // that field. The caller's own pointer returns in rects.
    const EngineMessage opened =
        send(decoderRequest(LOT_Decode_OpenDecodeWindow, 1, rect, 6, 0, "scr-1"));
    QCOMPARE(opened.proto.result, 0);
    QCOMPARE(opened.proto.param2, 1024);
    QCOMPARE(opened.proto.param1, 6);
    QCOMPARE(opened.proto.count, 1);
    QCOMPARE(opened.proto.rects, static_cast<void *>(rect));
    QCOMPARE(QByteArray(opened.proto.text2), QByteArray("scr-1"));
    QVERIFY(decoderState().contains(" windows=1024:100,200,300,400 "));

    // Command 3 picks the window by param2. The state field must then hold 1024:1,2,3,4 and
    // nothing more, so the move replaced the rectangle and did not add a second window.
    int32_t moved[4] = {1, 2, 3, 4};
    const EngineMessage move =
        send(decoderRequest(LOT_Decode_OpenDecodeWindow, 3, moved, 6, 1024, "scr-1"));
    QCOMPARE(move.proto.result, 0);
    QCOMPARE(move.proto.param2, 1024);
    QVERIFY(decoderState().contains(" windows=1024:1,2,3,4 "));
    // No window 2000 was opened, so moving it fails.
    QCOMPARE(send(decoderRequest(LOT_Decode_OpenDecodeWindow, 3, moved, 6, 2000)).proto.result,
             -1);
}

// result is the expected reply code, state a fragment of the decoder's line afterwards. Rows with
// zeros and no text get their data from the block that the test builds for the id: 1002 writes 2
// and 5, which show up as mode=2,5.
void TestDecodeControl::operationsReachTheDecoderState_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p2");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("state");

    QTest::newRow("split mode") << 1002 << 0 << 0 << 0 << QByteArray() << 0
                                << QByteArray(" mode=2,5 ");
    // The first three numbers are command, p1 and p2: 5, 1 and 3.
    QTest::newRow("window play with its block") << 1003 << 5 << 1 << 3 << QByteArray() << 0
                                                << QByteArray(" play=5,1,3,0 ");
    // Searching adds nothing: the result counts the two LAN nodes while the decoder's own node
    // list stays empty.
    QTest::newRow("node search finds the LAN") << 1004 << 0 << 0 << 0 << QByteArray() << 2
                                               << QByteArray(" nodes=- ");
    QTest::newRow("node add") << 1005 << 1 << 0 << 0 << QByteArray() << 1
                              << QByteArray(" nodes=node-1@127.0.0.1 ");
    QTest::newRow("node state") << 1006 << 0 << 0 << 0 << QByteArray() << 0
                                << QByteArray(" nodes=- ");
    QTest::newRow("output name shown") << 1007 << 0 << 1 << 0 << QByteArray("OUT-2") << 0
                                       << QByteArray("OUT-2:output_2:shown,");
    QTest::newRow("output configuration read") << 1008 << 0 << 0 << 0 << QByteArray() << 0
                                               << QByteArray(" outputs=OUT-1:output_1,");
    QTest::newRow("output renamed") << 1009 << 0 << 0 << 0 << QByteArray() << 0
                                    << QByteArray(",OUT-3:Lobby,");
    QTest::newRow("virtual matrix written") << 1010 << 0 << 0 << 0 << QByteArray() << 0
                                            << QByteArray(" matrix=wall-A/2 ");
    QTest::newRow("virtual matrix read") << 1011 << 0 << 0 << 0 << QByteArray() << 0
                                         << QByteArray(" matrix=-/-1 ");
    // This row and the next failing one also check that the refused value was not stored.
    QTest::newRow("top window the screen lacks") << 1013 << 0 << 5 << 0
                                                 << QByteArray("screen-7") << -1
                                                 << QByteArray(" top=- ");
    QTest::newRow("sources of a window the screen lacks") << 1014 << 1 << 3 << 0
                                                          << QByteArray("scr-1") << -1
                                                          << QByteArray(" winplay=- ");
    QTest::newRow("scene set") << 1015 << 1 << 0 << 0 << QByteArray("scr-2") << 0
                               << QByteArray(" scenes=scr-2:20/3 ");
    // Without a closing space this fragment matches only the start of the field.
    QTest::newRow("plan written") << 1016 << 1 << 1 << 0 << QByteArray("scr-2") << 0
                                  << QByteArray(" plans=scr-2:0/1");
}

void TestDecodeControl::operationsReachTheDecoderState()
{
    QFETCH(int, id);
    QFETCH(int, command);
    QFETCH(int, p1);
    QFETCH(int, p2);
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(QByteArray, state);

    // resize fills with zeros, so a field not written below is zero. Ids without a case leave the
    // vector empty and travel with a null pointer.
    std::vector<uint8_t> block;
    switch (id) {
    case 1002:
        block.resize(sizeof(DecoderModeBlock));
        writeInt(block, 0, 2);
        writeInt(block, 4, 5);
        break;
    case 1003:
        block.resize(sizeof(TvWallBindDetails));
        break;
    case 1004:
        // The nodes found are written into the caller's array, so it gets room for the full search
        // capacity although only two answer.
        block.resize(sizeof(NvdNodeInfo) * kNodeSearchCapacity);
        break;
    case 1005:
        block.resize(sizeof(NvdNodeAddInfo));
        writeText(block, offsetof(NvdNodeAddInfo, ip), "127.0.0.1");
        writeInt(block, offsetof(NvdNodeAddInfo, port), 37777);
        writeText(block, offsetof(NvdNodeAddInfo, user), "admin");
        writeText(block, offsetof(NvdNodeAddInfo, pass), kPassword);
        break;
    case 1006:
        block.resize(sizeof(NvdNodeState));
        break;
    case 1008:
        block.resize(sizeof(NvdVideoOutCfg));
        break;
    case 1009:
        block.resize(sizeof(NvdVideoOutCfg));
        // The 1 goes with the single entry filled below, at the start of outputs.
        writeInt(block, 0, 1);
        writeText(block, offsetof(NvdVideoOutCfg, outputs) + offsetof(NvdVideoOutEntry, id),
                  "OUT-3");
        writeText(block, offsetof(NvdVideoOutCfg, outputs) + offsetof(NvdVideoOutEntry, name),
                  "Lobby");
        break;
    case 1010:
        block.resize(sizeof(NvdVirtualMatrix));
        writeText(block, 0, "wall-A");
        writeInt(block, offsetof(NvdVirtualMatrix, screenCount), 2);
        break;
    case 1011:
        block.resize(sizeof(NvdVirtualMatrix));
        break;
    case 1014:
        block.resize(sizeof(WindowSourceList));
        writeInt(block, 0, 2);
        break;
    case 1015:
        block.resize(sizeof(DecoderScene));
        // Offsets 0 and 4 hold the pair that the state line shows as 20/3.
        writeInt(block, 0, 20);
        writeInt(block, 4, 3);
        break;
    case 1016:
        block.resize(sizeof(VirtualScreenPlanBuffer));
        writeInt(block, 0, 2);
        writeInt(block, offsetof(VirtualScreenPlanBuffer, sceneCount), 1);
        break;
    default:
        break;
    }
    void *pointer = block.empty() ? nullptr : block.data();
    const EngineMessage reply =
        send(decoderRequest(id, command, pointer, p1, p2, text.constData()));
    QCOMPARE(reply.proto.result, result);
    QCOMPARE(reply.source, int(ENGINE_MODULE_DECODER));
    // 1007 is the exception: its reply names the output in text1, where the other rows get the
    // decoder's id.
    QCOMPARE(QByteArray(reply.proto.text1), id == 1007 ? text : QByteArray(kDecoder));
    if (pointer)
        QCOMPARE(reply.proto.rects, pointer);
    // Fetched once after the reply, so a failure prints the very line that was tested.
    const QByteArray seen = decoderState();
    QVERIFY2(seen.contains(state), seen.constData());

    // What the decoder filled in.
    if (id == 1004) {
        QCOMPARE(reply.proto.count, 2);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(block.data() + offsetof(NvdNodeInfo, ip))),
                 QByteArray("127.0.0.1"));
        // The second record starts one NvdNodeInfo further on. Finding 37778 there confirms both
        // the order of the nodes and the record size.
        QCOMPARE(readAt<int32_t>(block.data(), sizeof(NvdNodeInfo) + offsetof(NvdNodeInfo, port)),
                 37778);
    }
    if (id == 1005)
        QCOMPARE(QByteArray(reply.proto.text2), QByteArray("node-1"));
    if (id == 1008) {
        QCOMPARE(readAt<int32_t>(block.data(), 0), 4);
        QCOMPARE(readAt<int32_t>(block.data(), offsetof(NvdVideoOutCfg, outputs)), 1);
    }
    if (id == 1014 || id == 1015 || id == 1016)
        QCOMPARE(QByteArray(reply.proto.text2), text);
}

void TestDecodeControl::nodeResultsHaveTheirTexts()
{
    NvdNodeAddInfo add{};
    lumora::copyText(add.ip, "127.0.0.2");
    add.port = 37778;
    lumora::copyText(add.user, "admin");
    lumora::copyText(add.pass, kPassword);
    QCOMPARE(send(decoderRequest(LOT_Decode_ControlDecodeNode, 1, &add)).proto.result, 1);
    // An add needs its block: the text alone reaches nobody.
    QCOMPARE(send(decoderRequest(LOT_Decode_ControlDecodeNode, 1, nullptr, 0, 0, "127.0.0.2"))
                 .proto.result,
             -1);
    // The first add stored the node, so the same block now gives -9991. Neither this nor the add
    // without a block changed the list, as the count of 1 below confirms.
    const EngineMessage again = send(decoderRequest(LOT_Decode_ControlDecodeNode, 1, &add));
    QCOMPARE(again.proto.result, -9991);
    QCOMPARE(QByteArray(CDecodeControl::NodeResultText(again.proto.result)),
             QByteArray("node exists!"));
    QCOMPARE(QByteArray(CDecodeControl::NodeResultText(1)), QByteArray("online"));
    // A code without a text of its own falls back to "unknown".
    QCOMPARE(QByteArray(CDecodeControl::NodeResultText(-4)), QByteArray("unknown"));

    NvdNodeState state{};
    QCOMPARE(send(decoderRequest(LOT_Decode_GetNodeState, 0, &state)).proto.result, 0);
    QCOMPARE(state.count, 1);
    QCOMPARE(QByteArray(state.items[0].ip), QByteArray("127.0.0.2"));

    // Command 2 removes a node by the name the decoder gave it and needs no block. The site is new
    // for each test, so the first node added is node-1.
    QCOMPARE(send(decoderRequest(LOT_Decode_ControlDecodeNode, 2, nullptr, 0, 0, "node-1"))
                 .proto.result,
             0);
    QVERIFY(decoderState().contains(" nodes=- "));
}

void TestDecodeControl::subStationConfigAndUsersReachTheDevice()
{
    auto config = std::make_unique<NvrConfigBlock>();
    std::memset(config.get(), 0, sizeof *config);
    // Two entries far apart: config=2 comes out only if the block reaches the device at least as
    // far as entries[3][439].
    config->entries[0][0] = 1;
    config->entries[3][439] = 1;
    QCOMPARE(m_engine->SetNvrConfig(kDecoder, config.get()), 0);
    QVERIFY(decoderState().contains(" config=2 "));

    // With action left at 0 the block creates the user; the same block with action 1 removes it
    // again.
    NvrUserBlock user{};
    lumora::copyText(user.userName, "operator1");
    lumora::copyText(user.password, kUserPassword);
    QCOMPARE(m_engine->CreateNvrUser(kDecoder, &user), 0);
    QVERIFY(decoderState().contains(" users=operator1 "));
    QVERIFY(!decoderState().contains(kUserPassword));
    user.action = 1;
    QCOMPARE(m_engine->CreateNvrUser(kDecoder, &user), 0);
    QVERIFY(decoderState().contains(" users=- "));

    QCOMPARE(m_engine->SetNvrConfig("999", config.get()), -1);
    QCOMPARE(m_engine->CreateNvrUser("999", &user), -1);
    QCOMPARE(m_engine->CreateNvrUser(kDecoder, nullptr), -1);
}

void TestDecodeControl::silentDecoderFailsTheOperation()
{
    // From here on the decoder gives no answer, so a request runs out its 2000 ms limit and
    // reports -1.
    QCOMPARE(m_site->command("mute dec"), QByteArray("OK"));
    auto cfg = std::make_unique<NvdVideoOutCfg>();
    std::memset(cfg.get(), 0, sizeof *cfg);
    QCOMPARE(send(decoderRequest(LOT_Decode_GetVideoOutCfg, 0, cfg.get())).proto.result, -1);
    // count was zeroed above, so 0 here shows that the failed read put no count into the caller's
    // block.
    QCOMPARE(cfg->count, 0);
    // A plan control travels without a block and meets the same silence.
    QCOMPARE(send(decoderRequest(LOT_Decode_ControlDecodePlanPlay, 6, nullptr, 0, 0, "scr-1"))
                 .proto.result,
             -1);
}

void TestDecodeControl::logoutFreesTheBlocksStillHandedOut()
{
    const EngineMessage login = recordsOf(*m_log, LOT_Device_Login).first();
    QCOMPARE(login.proto.param1, 4);    // count A of the description, kept as count D
    QCOMPARE(login.proto.param2, 0);
    // The clock stands still in this test, so neither block can age out: the two frees expected
    // below must come from the logout.
    const int freedBefore = CDecodeDevice::FreedBlockCount();
    QVERIFY(send(decoderRequest(LOT_Decode_GetDECState, 1)).proto.rects);
    QVERIFY(send(decoderRequest(LOT_Decode_GetDECState, 2)).proto.rects);

    Korv_Proto_t logout = makeRequest(LOT_Device_Logout, 3);
    logout.result = 2;
    // A logout takes the device id in text2, the field where decoder requests carry their text.
    lumora::copyText(logout.text2, kDecoder);
    QCOMPARE(send(logout).proto.result, 0);
    QCOMPARE(onlineFlag(*m_engine, kDecoder), -1);
    // Polled, as the frees and the closing of the connections may finish after the logout reply.
    QTRY_COMPARE(CDecodeDevice::FreedBlockCount(), freedBefore + 2);
    QTRY_VERIFY(m_site->command("state dec").contains("connections=0"));
    DecoderModeBlock mode{};
    // The simulated decoder is still there, but the engine has dropped it, so the request is
    // answered with not found.
    QCOMPARE(send(decoderRequest(LOT_Decode_SetDECMode, 0, &mode)).proto.result,
             ENGINE_ERR_NOT_FOUND);
}

QTEST_GUILESS_MAIN(TestDecodeControl)
#include "tst_decodecontrol.moc"

/*
 * Sends malformed decoder requests to a simulated site and checks that they are refused without
 * changing what the decoders report. The table test builds a raw block from a size and a list of
 * integer writes, takes the read-back before and after, and compares. Further tests fill screens
 * and windows up to their limits, give the read-back and fault commands bad arguments, and look at
 * the demo's decoders. Except for the demo, which starts a site of its own, they work on the three
 * devices that init() sets up.
 */
#include "SiteFixture.h"

#include "brqnet_wire_decoder_blocks.h"
#include "brqnet_wire_decoder.h"

#include <QFile>
#include <QtTest>

#include <cstring>
#include <memory>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;
using testing::WireClient;
namespace wire = brqnet::wire;

// What a simulated decoder makes of the frames a broken client sends, and the demo site's
// decoder.
class TestDevsimDecoder : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row as well, so a frame that was wrongly accepted cannot spoil the
    // rows after it.
    void init();
    void cleanup() { m_site.reset(); }

    void badDecoderFramesAreRefused_data();
    void badDecoderFramesAreRefused();
    void screensAndWindowsAreBounded();
    void readBackCommandsCheckTheirArguments_data();
    void readBackCommandsCheckTheirArguments();
    void demoDecoderHasFourOutputs();

private:
    // The general read-back of the decoder "dec"; it does not include the contents of a single
    // scene, which the table test asks for separately.
    QByteArray state() { return m_site->command("decoder dec"); }

    std::unique_ptr<SiteFixture> m_site;
};

// Three devices cover the cases: "dec" with the default decoder model, which works with scenes,
// "split" with a model that works with a split screen instead, and "cam", which is no decoder at
// all.
void TestDevsimDecoder::init()
{
    m_site = std::make_unique<SiteFixture>();
    QVERIFY2(m_site->start(siteJson(deviceJson("dec", "secret-pw", ",\"class\":\"decoder\"") + ","
                                    + deviceJson("split", "secret-pw",
                                                 ",\"class\":\"decoder\","
                                                 "\"model\":\"KV_VDU_5810\"")
                                    + "," + deviceJson("cam"))),
             qPrintable(m_site->error));
}

namespace {

// Byte offset of the first window in a scene block. Rows add a member's offset inside the window
// to reach a field of window 0.
constexpr size_t kWindow0 = offsetof(BRQNET_DecoderScene, windows);

} // namespace

// The columns map onto the request: command and value become its first two numbers, size the
// length of a zeroed block, writes the integers put into it, and screen the text behind it. A row
// breaks one thing and keeps the rest plausible, so that the intended check is the one that
// refuses it.
void TestDevsimDecoder::badDecoderFramesAreRefused_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVector<int>>("writes");    // offset, value pairs
    QTest::addColumn<QByteArray>("screen");      // "" none, "!" 256 bytes without NUL
    QTest::addColumn<int>("result");
    const int scene = int(sizeof(BRQNET_DecoderScene));
    const int none = -1;
    // The block has the size a decoder expects, 132 bytes, so the refusal comes from the kind of
    // device. The next row is one byte short.
    QTest::newRow("a camera is no decoder") << QByteArray("cam") << int(wire::DecSetMode) << 0
                                            << 0 << 132 << QVector<int>() << QByteArray()
                                            << int(wire::kUnknownRequest);
    QTest::newRow("mode block of the wrong size") << QByteArray("dec") << int(wire::DecSetMode)
                                                  << 0 << 0 << 131 << QVector<int>()
                                                  << QByteArray() << none;
    QTest::newRow("absurd output count")
        << QByteArray("dec") << int(wire::DecSetVideoOut) << 0 << 0
        << int(sizeof(BRQNET_NvdVideoOutCfg)) << QVector<int>{0, 1000} << QByteArray() << none;
    QTest::newRow("negative output count")
        << QByteArray("dec") << int(wire::DecSetVideoOut) << 0 << 0
        << int(sizeof(BRQNET_NvdVideoOutCfg)) << QVector<int>{0, -5} << QByteArray() << none;
    // 33 is one above the 32 screens that the site's configuration allows for a matrix.
    QTest::newRow("absurd screen count")
        << QByteArray("dec") << int(wire::DecSetMatrix) << 0 << 0
        << int(sizeof(BRQNET_NvdVirtualMatrix))
        << QVector<int>{int(offsetof(BRQNET_NvdVirtualMatrix, screenCount)), 33} << QByteArray()
        << none;
    // The screen count is set to 1 first; with a count of 0 the bad output count in the first
    // screen would not be looked at.
    QTest::newRow("matrix screen of 130 outputs")
        << QByteArray("dec") << int(wire::DecSetMatrix) << 0 << 0
        << int(sizeof(BRQNET_NvdVirtualMatrix))
        << QVector<int>{int(offsetof(BRQNET_NvdVirtualMatrix, screenCount)), 1,
                        int(offsetof(BRQNET_NvdVirtualMatrix, screens)
                            + offsetof(BRQNET_VirtualMatrixScreen, windowCount)),
                        130}
        << QByteArray() << none;
    QTest::newRow("user block cut short") << QByteArray("dec") << int(wire::NvrCreateUser) << 0
                                          << 0 << 24 << QVector<int>() << QByteArray() << none;
    // A plan record without scenes takes 24 bytes, and value tells how many records follow. One
    // record in 23 bytes is therefore cut short.
    QTest::newRow("plan frame cut short") << QByteArray("dec") << int(wire::DecPlanPlay) << 1
                                          << 1 << 23 << QVector<int>() << QByteArray("5")
                                          << none;
    // Offset 20 holds the record's scene count. It promises one scene, but the block ends with the
    // record at byte 24.
    QTest::newRow("plan scene its bytes lack")
        << QByteArray("dec") << int(wire::DecPlanPlay) << 1 << 1 << 24 << QVector<int>{20, 1}
        << QByteArray("5") << none;
    QTest::newRow("plan frame with bytes behind it")
        << QByteArray("dec") << int(wire::DecPlanPlay) << 1 << 1 << 25 << QVector<int>()
        << QByteArray("5") << none;
    QTest::newRow("plan record of nine scenes")
        << QByteArray("dec") << int(wire::DecPlanPlay) << 1 << 1 << 24 << QVector<int>{20, 9}
        << QByteArray("5") << none;
    // The record ends at 24 and its one scene starts there, with the window count at offset 28.
    // The 32 bytes end right after that count, so neither of the two promised windows is there.
    QTest::newRow("plan scene with more windows than bytes")
        << QByteArray("dec") << int(wire::DecPlanPlay) << 1 << 1 << 32
        << QVector<int>{20, 1, 28, 2} << QByteArray("5") << none;
    QTest::newRow("negative plan record count")
        << QByteArray("dec") << int(wire::DecPlanPlay) << 1 << -1 << 0 << QVector<int>()
        << QByteArray("5") << none;
    // The block has exactly the bytes for 65 records, so the size is right and the number of
    // records is what must be refused.
    QTest::newRow("65 plan records") << QByteArray("dec") << int(wire::DecPlanPlay) << 1 << 65
                                     << 65 * 24 << QVector<int>() << QByteArray("5") << none;
    // No records and no block are needed here, which leaves the absent screen name as the reason.
    QTest::newRow("plan of an unnamed screen") << QByteArray("dec") << int(wire::DecPlanPlay)
                                               << 1 << 0 << 0 << QVector<int>() << QByteArray()
                                               << none;
    // Offset 4 of a scene block is its window count. A scene holds 128 windows at most, as
    // screensAndWindowsAreBounded() shows, and a larger count would lead past the array.
    QTest::newRow("scene of 129 windows") << QByteArray("dec") << int(wire::DecScenePlay) << 1
                                          << 0 << scene << QVector<int>{4, 129}
                                          << QByteArray("5") << none;
    QTest::newRow("scene of negative windows") << QByteArray("dec") << int(wire::DecScenePlay)
                                               << 1 << 0 << scene << QVector<int>{4, -1}
                                               << QByteArray("5") << none;
    // The window count of 1 makes the decoder look at window 0, where the source count is then too
    // high.
    QTest::newRow("scene window of 17 sources")
        << QByteArray("dec") << int(wire::DecScenePlay) << 1 << 0 << scene
        << QVector<int>{4, 1, int(kWindow0 + offsetof(BRQNET_SceneWindow, sourceCount)), 17}
        << QByteArray("5") << none;
    QTest::newRow("scene window of negative index")
        << QByteArray("dec") << int(wire::DecScenePlay) << 1 << 0 << scene
        << QVector<int>{4, 1, int(kWindow0), -4} << QByteArray("5") << none;
    QTest::newRow("scene block cut short") << QByteArray("dec") << int(wire::DecScenePlay) << 1
                                           << 0 << scene - 1 << QVector<int>()
                                           << QByteArray("5") << none;
    // The text fills its whole field with no end mark, so treating it as a C string would read on
    // behind the field.
    QTest::newRow("scene of a screen id without NUL")
        << QByteArray("dec") << int(wire::DecScenePlay) << 1 << 0 << scene << QVector<int>()
        << QByteArray("!") << none;
    QTest::newRow("scene sub-command 3") << QByteArray("dec") << int(wire::DecScenePlay) << 3
                                         << 0 << scene << QVector<int>() << QByteArray("5")
                                         << none;
    // A rectangle is four 32-bit integers, 16 bytes; 12 leave out the last one.
    QTest::newRow("window rectangle cut short") << QByteArray("dec") << int(wire::DecOpenWindow)
                                                << 0 << 0 << 12 << QVector<int>()
                                                << QByteArray("5") << none;
    QTest::newRow("window without screen") << QByteArray("dec") << int(wire::DecOpenWindow) << 0
                                           << 0 << 16 << QVector<int>() << QByteArray() << none;
    // The same message opens and closes windows: command 0 opens one, and another number names the
    // window to close. No window 1500 was opened.
    QTest::newRow("close of a window never opened")
        << QByteArray("dec") << int(wire::DecOpenWindow) << 1500 << 0 << 16 << QVector<int>()
        << QByteArray("5") << none;
    QTest::newRow("source list of the wrong size")
        << QByteArray("dec") << int(wire::DecWindowPlay) << 1 << 0 << 100 << QVector<int>()
        << QByteArray("5") << none;
    // This refusal answers -9998 and not the -1 that the other blocks of a wrong size get.
    QTest::newRow("node add block of the wrong size")
        << QByteArray("dec") << int(wire::DecControlNode) << 1 << 0 << 10 << QVector<int>()
        << QByteArray("node") << -9998;
    QTest::newRow("node text of the wrong size")
        << QByteArray("dec") << int(wire::DecControlNode) << 2 << 0 << 0 << QVector<int>()
        << QByteArray() << none;
    QTest::newRow("split code 4") << QByteArray("split") << int(wire::DecSetMode) << 0 << 0
                                  << 132 << QVector<int>{0, 4} << QByteArray() << none;
    // Split code 1 shows a single window, so window 3, written at offset 4, does not exist.
    QTest::newRow("full screen of a window past the split")
        << QByteArray("split") << int(wire::DecSetMode) << 0 << 0 << 132
        << QVector<int>{0, 1, 4, 3} << QByteArray() << none;
    QTest::newRow("batch of 37 windows")
        << QByteArray("split") << int(wire::DecControlPlay) << 6 << 0
        << int(sizeof(BRQNET_WindowBatchPlan)) << QVector<int>{0, 37} << QByteArray() << none;
    // The batch count of 1 at offset 0 makes window 0 count; its source count lies 4 bytes into
    // the window.
    QTest::newRow("batch window of 17 sources")
        << QByteArray("split") << int(wire::DecControlPlay) << 6 << 0
        << int(sizeof(BRQNET_WindowBatchPlan))
        << QVector<int>{0, 1, int(offsetof(BRQNET_WindowBatchPlan, windows) + 4), 17}
        << QByteArray() << none;
    QTest::newRow("window play of negative sources")
        << QByteArray("split") << int(wire::DecControlPlay) << 5 << 0
        << int(sizeof(BRQNET_TvWallBindDetails)) << QVector<int>{4, -2} << QByteArray() << none;
    QTest::newRow("window play block cut short")
        << QByteArray("split") << int(wire::DecControlPlay) << 5 << 0 << 35207 << QVector<int>()
        << QByteArray() << none;
    QTest::newRow("stop of a window past the split")
        << QByteArray("split") << int(wire::DecControlPlay) << 7 << 1 << 0 << QVector<int>()
        << QByteArray() << none;
    QTest::newRow("scenes are no split decoder's")
        << QByteArray("split") << int(wire::DecScenePlay) << 1 << 0 << scene << QVector<int>()
        << QByteArray("5") << int(wire::kUnknownRequest);
}

// Sends the row's request on a logged-in connection and expects the given result and unchanged
// read-backs. A refusal that had already applied part of the block would show up in the second
// comparison.
void TestDevsimDecoder::badDecoderFramesAreRefused()
{
    QFETCH(QByteArray, device);
    QFETCH(int, type);
    QFETCH(int, command);
    QFETCH(int, value);
    QFETCH(int, size);
    QFETCH(QVector<int>, writes);
    QFETCH(QByteArray, screen);
    QFETCH(int, result);
    WireClient client;
    QVERIFY(client.connect(m_site->port(device.constData())));
    QCOMPARE(client.login("admin", "secret-pw"), 0);
    wire::DecoderRequest request;
    request.values[0] = command;
    request.values[1] = value;
    // The stop names a window past the split.
    request.values[2] = type == wire::DecControlPlay && command == 7 ? 40 : 0;
    // Fields that a row does not write stay 0, so they cannot cause a refusal by stray contents.
    request.block.assign(size_t(size), 0);
    // Writes are offset and value pairs: {4, 129} puts 129 into bytes 4 to 7. memcpy is used
    // because the target is a plain byte buffer, and i + 1 keeps the loop to whole pairs.
    for (int i = 0; i + 1 < writes.size(); i += 2)
        std::memcpy(request.block.data() + writes[i], &writes[i + 1], sizeof(int));
    // An empty screen column sends no text at all, which differs from a field full of zeros.
    if (!screen.isEmpty()) {
        request.extra.assign(kBRQNET_DecoderTextSize, screen == "!" ? 'a' : 0);
        if (screen != "!")
            std::memcpy(request.extra.data(), screen.constData(), size_t(screen.size()));
    }
    // Three read-backs cover both decoders and the scene of screen 5, the screen that most scene
    // and window rows name.
    const QByteArray before = state() + "|" + m_site->command("decoder split split") + "|"
                              + m_site->command("decoder dec scene 5");
    wire::Frame frame;
    QVERIFY(client.call(uint16_t(type), wire::encode(request), frame));
    wire::DecoderReply reply;
    QVERIFY(wire::decode(frame.payload, reply));
    QCOMPARE(reply.result, result);
    QCOMPARE(state() + "|" + m_site->command("decoder split split") + "|"
                 + m_site->command("decoder dec scene 5"),
             before);

    // A payload that does not read at all.
    QVERIFY(client.call(uint16_t(type), {1, 2, 3}, frame));
    QVERIFY(wire::decode(frame.payload, reply));
    // The exact code depends on the request and the device, so the sign is enough. That a
    // decodable reply comes at all shows that the bad payload did not cost the client its
    // connection.
    QVERIFY(reply.result < 0);
}

// A decoder keeps at most 256 screens and 128 windows per screen. Both limits are filled exactly
// and then exceeded by one, and the excess must leave no trace.
void TestDevsimDecoder::screensAndWindowsAreBounded()
{
    WireClient client;
    QVERIFY(client.connect(m_site->port("dec")));
    QCOMPARE(client.login("admin", "secret-pw"), 0);
    // Opens one window on the named screen and returns the decoder's result. -100 stands for a
    // failed exchange, which keeps it apart from the 0 and -1 the decoder answers here.
    auto open = [&](const std::string &screen) {
        wire::DecoderRequest request;
        const int32_t rect[4] = {1, 2, 3, 4};
        request.block.assign(reinterpret_cast<const uint8_t *>(rect),
                             reinterpret_cast<const uint8_t *>(rect) + sizeof rect);
        request.extra.assign(kBRQNET_DecoderTextSize, 0);
        // Copies the name without an end mark; the zeroed field supplies it, so a name must be
        // shorter than the field.
        std::memcpy(request.extra.data(), screen.data(), screen.size());
        wire::Frame frame;
        wire::DecoderReply reply;
        if (!client.call(wire::DecOpenWindow, wire::encode(request), frame)
            || !wire::decode(frame.payload, reply))
            return -100;
        return reply.result;
    };
    // The first window on an unknown screen creates it, so this makes the 256 screens s0 to s255.
    for (int i = 0; i < 256; ++i)
        QCOMPARE(open("s" + std::to_string(i)), 0);
    QCOMPARE(open("s256"), -1);
    QVERIFY(m_site->command("decoder dec scene s256").startsWith("OK kind=0 windows=0 "));
    // s0 already has the window from the loop above; 127 more bring it to 128.
    for (int i = 1; i < 128; ++i)
        QCOMPARE(open("s0"), 0);
    QCOMPARE(open("s0"), -1);
    QVERIFY(m_site->command("decoder dec scene s0").startsWith("OK kind=0 windows=128 "));
    // A well-formed id of 47 bytes is a 257th screen too.
    QCOMPARE(open(std::string(47, 'x')), -1);
    QVERIFY(m_site->command("decoder dec").startsWith("OK model=VDU4470 "));
}

// Each line names an existing device, so the ERR must come from the rest of the line or from the
// kind of device, not from an unknown name.
void TestDevsimDecoder::readBackCommandsCheckTheirArguments_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("scene without screen") << QByteArray("decoder dec scene");
    QTest::newRow("plan without screen") << QByteArray("decoder dec plan");
    QTest::newRow("unknown read-back") << QByteArray("decoder dec windows");
    // Which read-back exists depends on the model: a scene decoder has no split, and a split
    // decoder has no scenes.
    QTest::newRow("split of a scene decoder") << QByteArray("decoder dec split");
    QTest::newRow("scene of a split decoder") << QByteArray("decoder split scene 5");
    QTest::newRow("too many words") << QByteArray("decoder dec nodes 5");
    QTest::newRow("camera") << QByteArray("decoder cam nodes");
    QTest::newRow("fault of message 1000") << QByteArray("decoderfault dec 1000 -1");
    QTest::newRow("fault of message 1017") << QByteArray("decoderfault dec 1017/1 -1");
    QTest::newRow("fault without result") << QByteArray("decoderfault dec 1015");
    // After a numeric result come the delay and then the number of times.
    QTest::newRow("fault with a bad delay") << QByteArray("decoderfault dec 1015 -1 soon");
    // A silent fault has no delay, so the 0 is already the number of times, and a fault for no
    // times is refused.
    QTest::newRow("fault of no times") << QByteArray("decoderfault dec 1015 silent 0");
    QTest::newRow("fault with a word too many")
        << QByteArray("decoderfault dec 1015 -1 0 1 more");
    QTest::newRow("fault of a camera") << QByteArray("decoderfault cam 1015 -1");
}

void TestDevsimDecoder::readBackCommandsCheckTheirArguments()
{
    QFETCH(QByteArray, line);
    QVERIFY(m_site->command(line).startsWith("ERR"));
}

// Starts the demo configuration beside the site from init() and reads its decoders by their names
// in the demo.
void TestDevsimDecoder::demoDecoderHasFourOutputs()
{
    SiteFixture site;
    QVERIFY2(site.startDemo(), qPrintable(site.error));
    const QByteArray answer = site.command("decoder dec-wall");
    // The spaces around the list make the match exact: a fifth output would put a comma where the
    // closing space is expected.
    QVERIFY2(answer.contains(" outputs=OUT-1:output_1,OUT-2:output_2,OUT-3:output_3,"
                             "OUT-4:output_4 "),
             answer.constData());
    QVERIFY(answer.startsWith("OK model=VDU4470 "));
    // The split decoder starts undivided, with code 1 and one window, and has a single output.
    QVERIFY(site.command("decoder dec-split split").startsWith("OK code=1 windows=1 "));
    QVERIFY(site.command("decoder dec-split").contains(" outputs=OUT-1:output_1 "));
    QVERIFY(site.command("decoder cam-gate").startsWith("ERR"));
}

QTEST_GUILESS_MAIN(TestDevsimDecoder)
#include "tst_devsim_decoder.moc"

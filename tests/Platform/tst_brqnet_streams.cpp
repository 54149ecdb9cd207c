/*
 * Checks how streams from a device are read, first on the stream reader alone and then through the
 * whole SDK. The reader tests hand it single events, good and damaged, and look at the item it
 * returns. The SDK tests start a scripted device on this machine, log in, open a live stream and
 * watch which records reach the callback. Callbacks and log lines arrive on another thread, so
 * results pass through globals guarded by a mutex or held in atomics, and the tests wait for them
 * before they judge.
 */
#include "brqnet_wire_net.h"
#include "ScriptedDevice.h"
#include "StreamReader.h"
#include "brqnet.h"
#include "brqnet_stream_wire.h"

#include "tqstream2/stream_build.h"
#include "tqstream2/stream_header.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace wire = brqnet::wire;
using testing::ScriptedDevice;

namespace {

// Joins the pieces of a built frame into one run of bytes, as they travel inside a stream event.
class Collector : public tqstream2::build_listener
{
public:
    std::vector<uint8_t> bytes;
    int OnVideoFrame(const tqstream2::FrameInfo &frame, intptr_t) override
    {
        for (uint32_t i = 0; i < frame.pieceCount; ++i)
            bytes.insert(bytes.end(), frame.pieces[i], frame.pieces[i] + frame.lengths[i]);
        return 0;
    }
    int OnAudioFrame(const tqstream2::FrameInfo &, intptr_t) override { return 0; }
};

std::vector<uint8_t> headerBytes()
{
    tqstream2::StreamHeader header;
    header.width = 320;
    header.height = 180;
    std::vector<uint8_t> bytes(tqstream2::StreamHeaderLength);
    tqstream2::WriteStreamHeader(bytes.data(), header);
    return bytes;
}

std::vector<uint8_t> frameBytes()
{
    static const uint8_t unit[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21, 0x43};
    Collector collector;
    tqstream2::stream_build builder(0, &collector);
    tqstream2::FrameInfo info;
    info.width = 320;
    info.height = 180;
    info.seconds = 1700000000;
    info.pieceCount = 1;
    info.pieces[0] = unit;
    info.lengths[0] = sizeof unit;
    builder.Build(info);
    return collector.bytes;
}

// Wraps a payload the way a device sends it unasked: an event of the given type.
wire::Frame streamEvent(uint16_t type, const std::vector<uint8_t> &payload)
{
    wire::Frame frame;
    frame.type = type;
    frame.flags = wire::FlagEvent;
    frame.payload = payload;
    return frame;
}

// Puts the sub-kind byte in front of the bytes, so a frame's own offsets move up by one in the
// payload.
wire::Frame data(uint8_t subKind, std::vector<uint8_t> bytes)
{
    return streamEvent(wire::StreamData, wire::encodeStreamData(subKind, bytes.data(), bytes.size()));
}

// Guards g_subKinds, which the SDK's thread appends to while the test thread polls its size.
std::mutex g_mutex;
std::vector<int> g_subKinds;

void onData(int type, void *record, intptr_t)
{
    BRQNET_StreamDataRecord data;
    // The record comes as an untyped pointer, so it is copied into a local one of the right type
    // before any field is read.
    std::memcpy(&data, record, sizeof data);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (type == BRQNET_DATA_REAL)
        g_subKinds.push_back(data.subKind);
}
void onMessage(int, int, void *, intptr_t) {}
void onAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {}

// Starts the SDK and logs in to a device on this machine: the login handle, or -1.
int startAndLogIn(int port)
{
    static const int32_t config[2] = {8, 3};
    if (BRQNET_Init(config, onMessage, onMessage, onAlarmData) != 0)
        return -1;
    BRQNET_LoginRecord login;
    // Zeroing also ends the text fields and leaves the password empty.
    std::memset(&login, 0, sizeof login);
    login.size = sizeof login;
    std::strcpy(login.address, "127.0.0.1");
    login.port = uint16_t(port);
    std::strcpy(login.userName, "admin");
    return BRQNET_AddDevice(&login, nullptr);
}

// Stream events as a device sends them, one after the other.
std::vector<uint8_t> scriptOf(const std::vector<wire::Frame> &frames)
{
    std::vector<uint8_t> script;
    for (const wire::Frame &frame : frames) {
        const std::vector<uint8_t> bytes =
            wire::encodeFrame(frame.type, frame.flags, 0, frame.payload);
        script.insert(script.end(), bytes.begin(), bytes.end());
    }
    return script;
}

// Takes the lock for every look, so QTRY_COMPARE can poll it while the stream is running.
int subKindCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return int(g_subKinds.size());
}

} // namespace

class TestBrqnetStreams : public QObject
{
    Q_OBJECT

private slots:
    void readerChecksEveryEvent_data();
    void readerChecksEveryEvent();
    void streamThatStopsMidFrameEndsCleanly_data();
    void streamThatStopsMidFrameEndsCleanly();
    void sdkTimesOutsideTheCalendarAreRefused();
    void streamStoppedFromItsOwnCallbackEndsCleanly();
};

void TestBrqnetStreams::readerChecksEveryEvent_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("headerFirst");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expected");

    const std::vector<uint8_t> frame = frameBytes();
    auto bytes = [](const std::vector<uint8_t> &in) {
        return QByteArray(reinterpret_cast<const char *>(in.data()), int(in.size()));
    };
    // A valid payload: the sub-kind byte, then a whole frame. The damaged ones below are copies of
    // it with one thing wrong each, so a rejection can be traced to that one check.
    QByteArray good = char(wire::SubKindFrame) + bytes(frame);
    QByteArray truncated = good.left(good.size() - 3);
    QByteArray overlong = good + QByteArray(5, 'x');
    QByteArray wrongLength = good;
    // The 1 skips the sub-kind byte and 12 is the offset of the length in the frame's header. The
    // length now claims 4 bytes more than the frame has.
    wrongLength[1 + 12] = char(wrongLength[1 + 12] + 4);
    QByteArray badTrailer = good;
    // The trailer takes up the last 8 bytes, so this spoils its first one.
    badTrailer[good.size() - 8] = 'X';
    QByteArray badChecksum = good;
    // Offset 23 in the frame's header holds the checksum; one more than the right value must be
    // noticed.
    badChecksum[1 + 23] = char(badChecksum[1 + 23] + 1);
    const QByteArray header = char(wire::SubKindHeader) + bytes(headerBytes());

    const int live = wire::StreamLive;
    const int talk = wire::StreamTalk;
    const int playback = wire::StreamPlaybackTime;
    const int dataType = wire::StreamData;
    QTest::newRow("a whole frame") << live << true << good << dataType << int(brqnet::StreamItem::Data);
    // The stream header is itself the first event here, so none is sent ahead of it.
    QTest::newRow("the stream header") << live << false << header << dataType << int(brqnet::StreamItem::Data);
    QTest::newRow("truncated frame") << live << true << truncated << dataType << int(brqnet::StreamItem::Invalid);
    QTest::newRow("bytes after the frame") << live << true << overlong << dataType << int(brqnet::StreamItem::Invalid);
    QTest::newRow("wrong length in the header") << live << true << wrongLength << dataType << int(brqnet::StreamItem::Invalid);
    QTest::newRow("bad trailer") << live << true << badTrailer << dataType << int(brqnet::StreamItem::Invalid);
    QTest::newRow("bad checksum") << live << true << badChecksum << dataType << int(brqnet::StreamItem::Invalid);
    // The same bytes as in the first row; only the missing header makes them invalid.
    QTest::newRow("frame before the header") << live << false << good << dataType << int(brqnet::StreamItem::Invalid);
    QTest::newRow("short stream header") << live << false << header.left(39) << dataType << int(brqnet::StreamItem::Invalid);
    // The literal is split because a hex escape takes in every hex digit that follows, and a, b
    // and c are hex digits.
    QTest::newRow("unknown sub-kind") << live << true << QByteArray("\x07" "abc") << dataType << int(brqnet::StreamItem::Invalid);
    QTest::newRow("empty data") << live << true << QByteArray() << dataType << int(brqnet::StreamItem::Invalid);
    // Positions are percentages, so 100 is the last one allowed and 101 is refused.
    QTest::newRow("position 101") << playback << true << bytes(wire::encodePosition(101)) << int(wire::StreamPosition) << int(brqnet::StreamItem::Invalid);
    QTest::newRow("position 100") << playback << true << bytes(wire::encodePosition(100)) << int(wire::StreamPosition) << int(brqnet::StreamItem::Position);
    QTest::newRow("position on a live stream") << live << true << bytes(wire::encodePosition(5)) << int(wire::StreamPosition) << int(brqnet::StreamItem::Invalid);
    // A talk sample has two bytes: 3 bytes leave half a sample over, 4 make two whole ones.
    QTest::newRow("half a sample of talk") << talk << false << QByteArray("abc") << int(wire::TalkData) << int(brqnet::StreamItem::Invalid);
    QTest::newRow("whole samples of talk") << talk << false << QByteArray("abcd") << int(wire::TalkData) << int(brqnet::StreamItem::Talk);
    QTest::newRow("video on a talk stream") << talk << false << header << dataType << int(brqnet::StreamItem::Invalid);
    // An unrelated type yields None rather than Invalid: the reader passes over it and the stream
    // can go on.
    QTest::newRow("a type streams do not use") << live << true << QByteArray("x") << int(wire::Ping) << int(brqnet::StreamItem::None);
}

void TestBrqnetStreams::readerChecksEveryEvent()
{
    QFETCH(int, kind);
    QFETCH(bool, headerFirst);
    QFETCH(QByteArray, payload);
    QFETCH(int, type);
    QFETCH(int, expected);
    brqnet::StreamReader reader(kind);
    // Rows that need an open stream get a valid header first, and that event must itself be
    // accepted.
    if (headerFirst)
        QCOMPARE(int(reader.read(data(wire::SubKindHeader, headerBytes())).kind),
                 int(brqnet::StreamItem::Data));
    // The item points into the frame, which therefore outlives it.
    const wire::Frame frame =
        streamEvent(uint16_t(type), std::vector<uint8_t>(payload.begin(), payload.end()));
    const brqnet::StreamItem item = reader.read(frame);
    QCOMPARE(int(item.kind), expected);
    // An invalid item has to say why.
    if (item.kind == brqnet::StreamItem::Invalid)
        QVERIFY(!item.error.empty());
    // What reaches a callback is the payload's own bytes, the sub-kind byte left out.
    if (item.kind == brqnet::StreamItem::Data)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(item.data), int(item.size)),
                 payload.mid(1));
    // Talk payloads have no sub-kind byte, so the whole payload must come through.
    if (item.kind == brqnet::StreamItem::Talk)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(item.data), int(item.size)), payload);
}

namespace {
QString g_endLine;
// Atomic because the message handler runs on whichever thread logs the line, while the test polls
// from its own.
std::atomic<bool> g_endLogged{false};
QtMessageHandler g_previousHandler = nullptr;

// Notes the reader's end line and hands every message on, so the test's expectations see it.
void noteEndLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(g_endLine))
        g_endLogged = true;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Watches for the end line while it lives.
struct EndLineWatch
{
    explicit EndLineWatch(const QString &line)
    {
        // The text and the flag are set before the handler goes in, as a message may arrive at
        // once.
        g_endLine = line;
        g_endLogged = false;
        g_previousHandler = qInstallMessageHandler(noteEndLine);
    }
    // Puts back the handler that was there before, also when a failed check leaves the test early.
    ~EndLineWatch() { qInstallMessageHandler(g_previousHandler); }
};
} // namespace

void TestBrqnetStreams::streamThatStopsMidFrameEndsCleanly_data()
{
    // How many bytes of a second frame event the device sends before it closes; 0 sends none of
    // it.
    QTest::addColumn<int>("cut");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("inside the frame's header") << 10 << "closed in the middle of a frame";
    QTest::newRow("inside the frame's data") << 40 << "closed in the middle of a frame";
    QTest::newRow("after a whole frame") << 0 << "closed by the device";
}

void TestBrqnetStreams::streamThatStopsMidFrameEndsCleanly()
{
    QFETCH(int, cut);
    QFETCH(QString, logLine);
    // One-second limits keep a stalled login or request from holding up the test. They are set
    // before the SDK is started.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "1000");
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Rows share this list, so what the previous one collected has to go.
        g_subKinds.clear();
    }
    std::vector<uint8_t> script =
        scriptOf({data(wire::SubKindHeader, headerBytes()), data(wire::SubKindFrame, frameBytes())});
    if (cut > 0) {
        const size_t whole = script.size();
        const std::vector<uint8_t> more = scriptOf({data(wire::SubKindFrame, frameBytes())});
        script.insert(script.end(), more.begin(), more.begin() + cut);
        // Makes sure that the cut really falls inside the second event; a cut as long as the event
        // would test a clean end instead.
        QVERIFY(script.size() < whole + more.size());
    }
    ScriptedDevice device(script);
    const int loginHandle = startAndLogIn(device.port());
    QVERIFY(loginHandle > 0);
    // Expects the warning: the test fails if no matching line is logged by its end.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logLine));
    // The reader logs the end after everything it read before: once the line is there, nothing
    // more can come.
    EndLineWatch watch(logLine);
    const int playHandle = BRQNET_StartRealPlay_V30(loginHandle, 0, nullptr, 0, onData);
    QVERIFY(playHandle > 0);
    // The header and the whole first frame. The cut second frame must never reach the callback.
    QTRY_COMPARE(subKindCount(), 2);
    QTRY_VERIFY(g_endLogged);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Safe to judge now that the end line has been logged: header first, then one frame,
        // nothing else.
        QCOMPARE(g_subKinds, (std::vector<int>{1, 2}));
    }
    // The handle stays valid after the device has closed the stream, so the caller can still stop
    // it once; a second stop finds nothing.
    QCOMPARE(BRQNET_StopRealPlay(playHandle), 0);
    QCOMPARE(BRQNET_StopRealPlay(playHandle), -1);
    BRQNET_CleanUp();
}

void TestBrqnetStreams::sdkTimesOutsideTheCalendarAreRefused()
{
    // Month 13 makes the start impossible, while the stop is a real date.
    BRQNET_Time start = {0, 2026, 13, 1, 0, 0, 0};
    BRQNET_Time stop = {0, 2026, 12, 1, 0, 0, 0};
    BRQNET_RecordItem items[2];
    int found = 0;
    QCOMPARE(BRQNET_QueryRecordFile(1, 0, 0, -1, &start, &stop, items, 2, &found, "", 0, 5000, 0),
             -1);
}

namespace {
// Counts deliveries made after the stop had succeeded; it has to stay 0.
std::atomic<int> g_afterStop{0};
std::atomic<bool> g_stopped{false};
std::atomic<bool> g_readerEnded{false};

// Destroyed when the thread that delivered ends: past that, nothing more can come from it.
struct ReaderEndWatch
{
    ~ReaderEndWatch() { g_readerEnded = true; }
};

void stopOnFirstFrame(int, void *record, intptr_t)
{
    // Created at the first delivery on the delivering thread and destroyed when that thread ends,
    // which is how the test learns that the reader is gone.
    thread_local ReaderEndWatch watch;
    BRQNET_StreamDataRecord data;
    std::memcpy(&data, record, sizeof data);
    if (g_stopped) {
        ++g_afterStop;
        return;
    }
    // This runs on the thread that delivers, so the stop must not wait for that thread to finish,
    // or it would wait for itself. g_stopped turns true only if the stop returned 0.
    if (data.subKind == BRQNET_STREAM_FRAME)
        g_stopped = BRQNET_StopRealPlay(data.playHandle) == 0;
}
} // namespace

void TestBrqnetStreams::streamStoppedFromItsOwnCallbackEndsCleanly()
{
    // A device that keeps sending frames after the stop.
    std::vector<wire::Frame> frames(50, data(wire::SubKindFrame, frameBytes()));
    // Leaves one header and 49 frames. The first frame triggers the stop, so 48 more are there to
    // be wrongly delivered.
    frames.front() = data(wire::SubKindHeader, headerBytes());
    const std::vector<uint8_t> script = scriptOf(frames);
    ScriptedDevice device(script);
    const int loginHandle = startAndLogIn(device.port());
    QVERIFY(loginHandle > 0);
    const int playHandle =
        BRQNET_StartRealPlay_V30(loginHandle, 0, nullptr, 0, stopOnFirstFrame);
    QVERIFY(playHandle > 0);
    QTRY_VERIFY(g_stopped);
    // The count is final only once the reader's thread has ended; checked sooner, a late delivery
    // could be missed.
    QTRY_VERIFY(g_readerEnded);
    QCOMPARE(g_afterStop.load(), 0);
    BRQNET_CleanUp();
}

QTEST_GUILESS_MAIN(TestBrqnetStreams)
#include "tst_brqnet_streams.moc"

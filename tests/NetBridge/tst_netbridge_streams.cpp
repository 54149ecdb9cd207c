/*
 * Tests record search, live view, playback and talk against one simulated recorder that
 * initTestCase() starts and all tests share. onEvent() copies what the streams deliver into g_seen
 * under g_mutex; the tests pick out their own part by event kind and stream handle, and readBack()
 * parses it into frames. g_seen is not emptied between tests, so counts mean something only per
 * handle. Expected times are offsets from m_now, the second in which the site started. The test
 * that drops the device must run last, because nothing logs in again after it.
 */
#include "CDirectConnect.h"
#include "NetBridge.h"
#include "NetBridgeEvents.h"
#include "SiteFixture.h"
#include "SiteLogin.h"

#include "kvdecode/AvDecoder.h"
#include "lumora/TextUtil.h"
#include "tqstream2/frame_reader.h"

#include <QtTest>

extern "C" {
#include <libavutil/frame.h>
}

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

// One stream event with its own copy of the data. Fields that an event kind does not carry keep
// their zero: a position report has no bytes, and a data event has position 0.
struct Seen
{
    int kind = 0;
    int handle = 0;
    int subKind = 0;
    int position = 0;
    QByteArray bytes;
};

std::mutex g_mutex;
std::vector<Seen> g_seen;
std::vector<int> g_loggedIn;
std::atomic<int> g_liveReadersStarted{0};
std::atomic<int> g_liveReadersEnded{0};

// Made on the first live frame a thread delivers, destroyed when that thread ends: once every
// such thread has ended, nothing more of those connections can arrive.
struct LiveReaderWatch
{
    LiveReaderWatch() { ++g_liveReadersStarted; }
    ~LiveReaderWatch() { ++g_liveReadersEnded; }
};

void onEvent(int kind, int, int, void *data, int64_t length, void *)
{
    // The kind is tested first, so threads that deliver only playback, talk or login events are
    // not counted as live readers.
    if (kind == DEVICE_EVENT_REAL_DATA) {
        thread_local LiveReaderWatch watch;
    }
    Seen seen;
    seen.kind = kind;
    // Login states go into their own list and leave here, so they never appear in g_seen.
    if (kind == DEVICE_EVENT_LOGIN_STATE) {
        DeviceStateEvent event;
        std::memcpy(&event, data, sizeof event);
        std::lock_guard<std::mutex> lock(g_mutex);
        if (event.value == 1)
            g_loggedIn.push_back(event.word0);
        return;
    }
    if (kind == DEVICE_EVENT_REAL_DATA || kind == DEVICE_EVENT_PLAYBACK_DATA) {
        StreamDataEvent event;
        std::memcpy(&event, data, sizeof event);
        // Ends the whole run. This may be a delivery thread, where a failed QVERIFY would merely
        // return from the callback and leave the test going.
        if (length != event.dataLength)
            qFatal("stream event length %lld differs from its block's %d",
                   static_cast<long long>(length), event.dataLength);
        seen.handle = event.playHandle;
        seen.subKind = event.subKind;
        // This constructor copies the bytes, so the entry stays valid after the callback returns
        // and the sender reuses its buffer.
        seen.bytes = QByteArray(reinterpret_cast<const char *>(event.data), event.dataLength);
    } else if (kind == DEVICE_EVENT_PLAYBACK_POS) {
        StreamPositionEvent event;
        std::memcpy(&event, data, sizeof event);
        seen.handle = event.playHandle;
        seen.position = event.position;
    } else if (kind == DEVICE_EVENT_TALK_DATA) {
        TalkDataEvent event;
        std::memcpy(&event, data, sizeof event);
        seen.handle = event.talkHandle;
        seen.bytes = QByteArray(reinterpret_cast<const char *>(event.data), event.dataLength);
    }
    // Locked only once the event is complete, so copying a large frame does not hold up the other
    // streams or the polling test.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_seen.push_back(seen);
}
void onAlarm(int, int, void *, int, void *) {}
void onAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, void *) {}

// Returns the matching events in order of arrival, as a copy that can be examined without the lock
// while more are being added.
std::vector<Seen> seenOf(int kind, int handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Seen> out;
    for (const Seen &seen : g_seen) {
        if (seen.kind == kind && seen.handle == handle)
            out.push_back(seen);
    }
    return out;
}

int countOf(int kind, int handle)
{
    return int(seenOf(kind, handle).size());
}

// Whether a position came, among the reports from the first-th on.
bool sawPosition(int handle, int position, size_t first = 0)
{
    const std::vector<Seen> positions = seenOf(DEVICE_EVENT_PLAYBACK_POS, handle);
    // If fewer than first reports have come so far, the loop does not run and the answer is false,
    // which suits a polling caller.
    for (size_t i = first; i < positions.size(); ++i) {
        if (positions[i].position == position)
            return true;
    }
    return false;
}

// The frames of a stream's data events, read back as a player would.
struct ReadBack
{
    // frames, units and extensionLengths run in parallel: index i is the same frame in all three.
    // Payload bytes should be taken from units, which owns its copies, because the reader that
    // parsed the frames is gone once readBack() returns.
    tqstream2::StreamHeader header;
    bool hasHeader = false;
    std::vector<tqstream2::ParsedFrame> frames;
    std::vector<QByteArray> units;
    std::vector<int> extensionLengths;
    uint64_t skipped = 0;
};

// Feeds the events one at a time and empties the reader after each, so a parsed frame can be
// matched to the event it came in. The events have to include the one with the stream header if
// the header is to be checked.
ReadBack readBack(const std::vector<Seen> &events)
{
    ReadBack back;
    tqstream2::frame_reader reader;
    for (const Seen &seen : events) {
        reader.Feed(reinterpret_cast<const uint8_t *>(seen.bytes.constData()),
                    size_t(seen.bytes.size()));
        tqstream2::ParsedFrame frame;
        tqstream2::frame_reader::Item item;
        while ((item = reader.Next(&frame, &back.header)) != tqstream2::frame_reader::Item::None) {
            if (item == tqstream2::frame_reader::Item::StreamHeader)
                back.hasHeader = true;
            if (item != tqstream2::frame_reader::Item::Frame)
                continue;
            back.units.emplace_back(reinterpret_cast<const char *>(frame.payload),
                                    int(frame.payloadLength));
            // Byte 22 of the event holds the frame's extension length. This works because an event
            // starts with its frame; if several frames shared one event, they would all get the
            // first one's value. The cast keeps lengths above 127 from turning negative.
            back.extensionLengths.push_back(uint8_t(seen.bytes.at(22)));
            back.frames.push_back(frame);
        }
    }
    back.skipped = reader.SkippedBytes();
    return back;
}

// Describes a time range with all other fields zero. mode is 2 here; playback by file changes it
// to 1 and fills in a file name.
RecordAttribute rangeRecord(int64_t start, int64_t stop, const char *fileName = "")
{
    RecordAttribute record;
    std::memset(&record, 0, sizeof record);
    record.mode = 2;
    record.startTime = start;
    record.stopTime = stop;
    lumora::copyText(record.fileName, fileName);
    return record;
}

// The default record type 1 is that of channel 0's recordings; the short ones on channel 1 are
// type 2. The card text has no effect on the expected results but must turn up in the site's
// record of the search.
RecordQueryCond queryCond(int64_t start, int64_t stop, int recordType = 1)
{
    RecordQueryCond cond;
    std::memset(&cond, 0, sizeof cond);
    lumora::copyText(cond.deviceId, "17");
    cond.recordType = recordType;
    cond.startTime = start;
    cond.stopTime = stop;
    lumora::copyText(cond.cardText, "card-7");
    return cond;
}

// Joins the pieces in order, so it makes no difference how the audio was divided on the way back.
QByteArray heardOn(int talkHandle)
{
    QByteArray heard;
    for (const Seen &seen : seenOf(DEVICE_EVENT_TALK_DATA, talkHandle))
        heard += seen.bytes;
    return heard;
}

// There are 31 visible characters; the terminating zero is the 32nd byte and is sent as well.
const char kPcm[] = "talk-audio-samples-0123456789ab";  // 32 bytes: whole 16-bit samples

} // namespace

// Unlike a per-test fixture, the site and the login are made once. Tests therefore stop the
// streams they start and compare the site's counters with a reading taken beforehand.
class TestNetBridgeStreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void recordSearch_data();
    void recordSearch();
    void recordSearchWritesOnlyItsFields();
    void liveStreamDeliversDecodableTqavFrames_data();
    void liveStreamDeliversDecodableTqavFrames();
    void keyFrameRequestIsHonoured();
    void playbackDeliversTheRecordingsOwnTime_data();
    void playbackDeliversTheRecordingsOwnTime();
    void pauseHoldsDeliveryAndResumeGoesOn();
    void seekMovesThePosition();
    void seekOutsideTheRecordingIsRefused();
    void refusedStreamsGiveMinusOne_data();
    void refusedStreamsGiveMinusOne();
    void talkAudioGoesBothWays();
    // Last: it takes the device away.
    void droppedDeviceEndsItsStreams();

private:
    int searchCount();
    int keyFrameRequests();

    INetBridge *m_bridge = nullptr;
    SiteFixture *m_site = nullptr;
    int m_login = 0;
    // The second in which the site started. Recordings are placed relative to it, so a recording
    // given as -890 starts at m_now - 890.
    qlonglong m_now = 0;
};

void TestNetBridgeStreams::initTestCase()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "2000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "3000");
    // The clips the build's fixture made.
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    // Channel 0: 150 recordings of 30 s; channel 1: three of 3 s and one of 600 s;
    // main streams H.264 320x180, sub streams H.265 256x144.
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25},{\"channel\":-1,\"stream\":1,\"codec\":\"h265\","
        "\"width\":256,\"height\":144,\"fps\":25}],"
        "\"recordings\":[{\"channel\":0,\"start\":-20000,\"duration\":30,\"every\":60,"
        "\"count\":150,\"type\":1},{\"channel\":1,\"start\":-900,\"duration\":3,"
        "\"every\":10,\"count\":3,\"type\":2},{\"channel\":1,\"start\":-600,"
        "\"duration\":600,\"type\":0}]";
    // devsim places the recordings from its own reading of the clock: a site that started
    // across a second boundary is started again, so the times the cases expect are its own.
    for (int attempt = 0; attempt < 5; ++attempt) {
        delete m_site;
        m_site = new SiteFixture;
        // Read just before the start and compared just after it. Equal values mean that the site
        // read its clock within this same second, so its recordings and the expected times agree.
        m_now = std::time(nullptr);
        QVERIFY2(m_site->start(siteJson(deviceJson("nvr", "secret-pw", streams))),
                 qPrintable(m_site->error));
        if (std::time(nullptr) == m_now)
            break;
    }
    m_bridge = CreateNetBridge();
    QCOMPARE(m_bridge->Init(onEvent, onAlarm, onAlarm, onAlarmData, nullptr), 0);
    DeviceLoginInfo login = testing::siteLogin("17", m_site->port("nvr"));
    m_login = m_bridge->AddDevice(&login, nullptr);
    QVERIFY(m_login > 0);
}

// Also runs when initTestCase() failed early, hence the test for a bridge. The bridge is shut down
// while its site still exists.
void TestNetBridgeStreams::cleanupTestCase()
{
    if (m_bridge) {
        m_bridge->Uninit();
        DestroyNetBridge(m_bridge);
    }
    delete m_site;
}

int TestNetBridgeStreams::keyFrameRequests()
{
    const QByteArray state = m_site->command("streams nvr");
    // Skips the ten characters of "keyframes=" and converts all that follows. The number therefore
    // has to be the last thing in the reply; with more text behind it toInt() would give 0.
    return state.mid(state.indexOf("keyframes=") + 10).toInt();
}

int TestNetBridgeStreams::searchCount()
{
    // The reply is a leading word followed by one entry per search, separated by spaces, so the
    // word itself is subtracted. Entries use commas inside and contain no spaces.
    return m_site->command("search nvr").split(' ').size() - 1;
}

void TestNetBridgeStreams::recordSearch_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<qlonglong>("start");
    QTest::addColumn<qlonglong>("stop");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("reachesDevice");
    // Start of the oldest recording on channel 0. The 150 recordings lie 60 s apart, so the last
    // ends 8970 s later, well before m_now.
    const qlonglong first = m_now - 20000;
    QTest::newRow("150 in range give the first 100") << 0 << first - 10 << m_now << 0 << 100
                                                     << true;
    // A count of -1 means that the output was left as the test preset it: a refused search must
    // not touch it.
    QTest::newRow("stop before start is refused without a call")
        << 0 << first + 100 << first + 99 << -1 << -1 << false;
    // The single instant first + 70 lies within the second recording, which runs from first + 60
    // to first + 90.
    QTest::newRow("stop equal to start is passed on") << 0 << first + 70 << first + 70 << 0 << 1
                                                      << true;
    QTest::newRow("no match gives 0 and count 0") << 0 << m_now + 100 << m_now + 200 << 0 << 0
                                                  << true;
    QTest::newRow("negative channel is refused") << -1 << first << m_now << -1 << -1 << false;
}

// Checks the result together with what reached the device: the site's search counter shows whether
// a call was made, and its last entry shows that the conditions arrived unchanged.
void TestNetBridgeStreams::recordSearch()
{
    QFETCH(int, channel);
    QFETCH(qlonglong, start);
    QFETCH(qlonglong, stop);
    QFETCH(int, result);
    QFETCH(int, count);
    QFETCH(bool, reachesDevice);
    // Room for 100 items, the most a search returns. The call has no size argument, so a smaller
    // array is acceptable only when fewer matches are certain.
    std::vector<RecordAttribute> items(100);
    std::memset(items.data(), 0, items.size() * sizeof(RecordAttribute));
    int found = -1;
    const int searches = searchCount();
    QCOMPARE(m_bridge->QueryRecordFile(m_login, channel, 0, queryCond(start, stop), nullptr,
                                       items.data(), &found),
             result);
    QCOMPARE(found, count);
    QCOMPARE(searchCount(), searches + (reachesDevice ? 1 : 0));
    if (reachesDevice) {
        const QByteArray last = m_site->command("search nvr").split(' ').last();
        QCOMPARE(last, QByteArray::number(channel) + ",0,1," + QByteArray::number(start) + ","
                           + QByteArray::number(stop) + ",card-7");
    }
    // Rows with a count of -1 become 0 here and skip the loop.
    for (int i = 0; i < std::max(count, 0); ++i) {
        const RecordAttribute &item = items[size_t(i)];
        QCOMPARE(item.kind, 2);
        QCOMPARE(item.recordType, 1);
        QVERIFY(item.stopTime - item.startTime == 30);
        QVERIFY(item.fileName[0] != 0);
        if (i > 0)
            QVERIFY2(item.startTime > items[size_t(i - 1)].startTime, "time order");
    }
    // With 150 matches the search keeps the oldest 100, starting with the very first recording.
    if (count == 100)
        QCOMPARE(items[0].startTime, qlonglong(m_now - 20000));
}

void TestNetBridgeStreams::recordSearchWritesOnlyItsFields()
{
    RecordAttribute item;
    // A pattern in place of zeros, so a field that the search leaves alone can be told from one it
    // sets to 0. An int that was not written reads 0x5A5A5A5A.
    std::memset(&item, 0x5A, sizeof item);
    int found = 0;
    QCOMPARE(m_bridge->QueryRecordFile(m_login, 0, 0,
                                       queryCond(m_now - 20000, m_now - 20000 + 5), nullptr,
                                       &item, &found),
             0);
    QCOMPARE(found, 1);
    QCOMPARE(item.mode, 0x5A5A5A5A);
    QCOMPARE(item.reserved0, 0x5A5A5A5A);
    QCOMPARE(uint8_t(item.text[0]), uint8_t(0x5A));
    QCOMPARE(item.startTime, qlonglong(m_now - 20000));
    QVERIFY(item.fileValue > 0);
}

void TestNetBridgeStreams::liveStreamDeliversDecodableTqavFrames_data()
{
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("keyExtension");
    // A height of 180 is 22 * 8 + 4, so key frames carry 12 extension bytes here; 256 and 144 both
    // divide by 8 and need only 8.
    QTest::newRow("H.264 main, height no multiple of 8") << 0 << 0 << 320 << 180 << 12;
    QTest::newRow("H.265 sub, multiples of 8") << 1 << 1 << 256 << 144 << 8;
}

// Checks a live stream in three layers: the events as delivered, the frames parsed from them, and
// the pictures decoded from the payloads. A codec of 0 stands for H.264 and 1 for H.265.
void TestNetBridgeStreams::liveStreamDeliversDecodableTqavFrames()
{
    QFETCH(int, stream);
    QFETCH(int, codec);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, keyExtension);
    RealPlayRecord record;
    std::memset(&record, 0, sizeof record);
    record.channel = 2;
    record.stream = stream;
    const int handle = m_bridge->StartRealPlay(m_login, record, nullptr);
    QVERIFY(handle > 0);
    // Thirty events are the header and at least 29 frames, a little over a second at 25 frames per
    // second.
    QTRY_VERIFY_WITH_TIMEOUT(countOf(DEVICE_EVENT_REAL_DATA, handle) >= 30, 10000);
    QCOMPARE(m_bridge->StopRealPlay(handle, nullptr), 0);
    const std::vector<Seen> events = seenOf(DEVICE_EVENT_REAL_DATA, handle);
    QCOMPARE(events.front().subKind, 1);
    // The first event is the 40-byte stream header alone, under its own subKind; all later ones
    // carry frames.
    QCOMPARE(events.front().bytes.size(), 40);
    for (size_t i = 1; i < events.size(); ++i)
        QCOMPARE(events[i].subKind, 2);

    const ReadBack back = readBack(events);
    QVERIFY(back.hasHeader);
    QCOMPARE(int(back.header.codec), codec);
    QCOMPARE(int(back.header.width), width);
    QCOMPARE(int(back.header.height), height);
    QCOMPARE(back.skipped, uint64_t(0));
    // One frame per event, the header being the one left over. readBack() depends on this for the
    // extension lengths.
    QCOMPARE(back.frames.size(), events.size() - 1);
    QCOMPARE(back.frames.front().frameType, uint8_t(tqstream2::FRAME_KEY));
    const int64_t now = std::time(nullptr);
    for (size_t i = 0; i < back.frames.size(); ++i) {
        const tqstream2::ParsedFrame &frame = back.frames[i];
        QCOMPARE(frame.channel, uint8_t(2));
        QCOMPARE(frame.mediaKind, codec);
        // Only key frames carry an extension.
        QCOMPARE(back.extensionLengths[i],
                 frame.frameType == tqstream2::FRAME_KEY ? keyExtension : 0);
        QVERIFY2(std::llabs(frame.seconds - now) <= 5, "live frames carry fresh time");
        if (i > 0)
            QCOMPARE(frame.sequence, back.frames[i - 1].sequence + 1);
    }

    kvdecode::AvDecoder decoder;
    QVERIFY(decoder.open(codec == 0 ? kvdecode::Codec::H264 : kvdecode::Codec::H265, 640, 360));
    int pictures = 0;
    for (size_t i = 0; i < back.units.size(); ++i) {
        const auto result = decoder.decode(reinterpret_cast<const uint8_t *>(
                                               back.units[i].constData()),
                                           size_t(back.units[i].size()), int64_t(i));
        QVERIFY(result != kvdecode::AvDecoder::Result::Error);
        // No picture yet is not an error: a decoder may hold one back. The check after the loop
        // allows for two such units, so 29 units must give at least 27 pictures.
        if (result != kvdecode::AvDecoder::Result::Picture)
            continue;
        ++pictures;
        QCOMPARE(decoder.picture()->width, width);
        QCOMPARE(decoder.picture()->height, height);
    }
    QVERIFY(pictures >= int(back.units.size()) - 2);
}

void TestNetBridgeStreams::keyFrameRequestIsHonoured()
{
    RealPlayRecord record;
    std::memset(&record, 0, sizeof record);
    record.channel = 3;
    // Earlier tests have asked for key frames too, so only the increase is compared.
    const int before = keyFrameRequests();
    const int handle = m_bridge->StartRealPlay(m_login, record, nullptr);
    QVERIFY(handle > 0);
    // The start itself asks for a key frame.
    QCOMPARE(keyFrameRequests(), before + 1);
    // Four events are the header and at least three frames. This has to be reached before the next
    // wait, which calls back() on the frames and needs the list not to be empty.
    QTRY_VERIFY_WITH_TIMEOUT(countOf(DEVICE_EVENT_REAL_DATA, handle) >= 4, 10000);
    // Frames past the first key frame are not key frames until someone asks.
    QTRY_VERIFY_WITH_TIMEOUT(readBack(seenOf(DEVICE_EVENT_REAL_DATA, handle)).frames.back()
                                     .frameType == tqstream2::FRAME_OTHER,
                             10000);
    // Number of frames before the request, and so also the index of the first frame after it.
    const size_t asked = readBack(seenOf(DEVICE_EVENT_REAL_DATA, handle)).frames.size();
    // Asks the SDK directly, with the login handle and channel 3, since the request is about the
    // channel and not about the play handle.
    QCOMPARE(BRQNET_MakeKeyFrame(m_login, 3, 0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(readBack(seenOf(DEVICE_EVENT_REAL_DATA, handle)).frames.size()
                                 >= asked + 3,
                             10000);
    QCOMPARE(m_bridge->StopRealPlay(handle, nullptr), 0);
    const ReadBack back = readBack(seenOf(DEVICE_EVENT_REAL_DATA, handle));
    // A frame or two may have been on its way when the request came.
    bool key = false;
    // With 5 frames before the request this looks at frames 5, 6 and 7; one key frame among them
    // is enough.
    for (size_t i = asked; i < asked + 3; ++i)
        key = key || back.frames[i].frameType == tqstream2::FRAME_KEY;
    QVERIFY(key);
}

void TestNetBridgeStreams::playbackDeliversTheRecordingsOwnTime_data()
{
    QTest::addColumn<bool>("byFile");
    QTest::newRow("by time") << false;
    QTest::newRow("by file") << true;
}

// Finds a recording by search, plays it by file name or by time range, and expects the same frames
// and positions from both.
void TestNetBridgeStreams::playbackDeliversTheRecordingsOwnTime()
{
    QFETCH(bool, byFile);
    // The second short recording of channel 1.
    std::vector<RecordAttribute> items(100);
    int found = 0;
    // The three short recordings start at -900, -890 and -880 and last 3 s. The first ends at -897
    // and the third starts after -885, so the window holds just the second.
    QCOMPARE(m_bridge->QueryRecordFile(m_login, 1, 0, queryCond(m_now - 895, m_now - 885, 2),
                                       nullptr, items.data(), &found),
             0);
    QCOMPARE(found, 1);
    const RecordAttribute &segment = items[0];
    QCOMPARE(segment.startTime, qlonglong(m_now - 890));
    int handle;
    if (byFile) {
        // The times stay 0: the file name from the search result is what selects the recording.
        RecordAttribute record = rangeRecord(0, 0, segment.fileName);
        record.mode = 1;
        handle = m_bridge->StartPlayBack(m_login, record, nullptr);
    } else {
        handle = m_bridge->StartPlayBackByTime(
            m_login, 1, 0, rangeRecord(segment.startTime, segment.stopTime), nullptr);
    }
    QVERIFY(handle > 0);
    // Position 100 marks the end of the recording, so all frames are in when it arrives.
    QTRY_VERIFY_WITH_TIMEOUT(sawPosition(handle, 100), 10000);
    QCOMPARE(m_bridge->StopPlayBack(handle, nullptr), 0);
    const ReadBack back = readBack(seenOf(DEVICE_EVENT_PLAYBACK_DATA, handle));
    // 3 s at 25 frames per second make 75 frames, none missing and none twice.
    QCOMPARE(back.frames.size(), size_t(3 * 25));
    QCOMPARE(back.frames.front().seconds, qlonglong(segment.startTime));
    // The stop time is exclusive: a recording from -890 to -887 has its last frames in second
    // -888.
    QCOMPARE(back.frames.back().seconds, qlonglong(segment.stopTime - 1));
    int last = -1;
    const std::vector<Seen> positions = seenOf(DEVICE_EVENT_PLAYBACK_POS, handle);
    for (const Seen &position : positions) {
        // Starting from -1 lets the first report be 0. After that a position must rise, so
        // repeated values fail too.
        QVERIFY(position.position > last);
        last = position.position;
    }
    QCOMPARE(positions.front().position, 0);
    QCOMPARE(positions.back().position, 100);
    QVERIFY(positions.size() > 10);
}

void TestNetBridgeStreams::pauseHoldsDeliveryAndResumeGoesOn()
{
    // The 600 s recording holds about 15000 frames, which leaves plenty still to send when the
    // pause arrives.
    const int handle = m_bridge->StartPlayBackByTime(
        m_login, 1, 0, rangeRecord(m_now - 600, m_now), nullptr);
    QVERIFY(handle > 0);
    QCOMPARE(m_bridge->PausePlayBack(handle, nullptr, 1), 0);
    // The reply comes on the stream's own connection, after all the device sent before it,
    // and its reader delivers in order: what was on its way when the pause came is in.
    const int held = countOf(DEVICE_EVENT_PLAYBACK_DATA, handle);
    // A second pause is answered after whatever the paused device sent since: nothing.
    QCOMPARE(m_bridge->PausePlayBack(handle, nullptr, 1), 0);
    QCOMPARE(countOf(DEVICE_EVENT_PLAYBACK_DATA, handle), held);
    // Rules out the other reason for a steady count, namely that playback had already finished.
    QVERIFY(!sawPosition(handle, 100));
    QCOMPARE(m_bridge->PausePlayBack(handle, nullptr, 0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(sawPosition(handle, 100), 20000);
    QVERIFY(countOf(DEVICE_EVENT_PLAYBACK_DATA, handle) > held);
    QCOMPARE(m_bridge->StopPlayBack(handle, nullptr), 0);
    // The site lists the controls it received in order; the last two must be the pause and the
    // resume.
    QVERIFY(m_site->command("playback nvr").endsWith(" pause resume"));
}

// Pauses, seeks to 45 s in a 60 s range and resumes. The frames are then searched for the point
// where the new position begins, because data of the old one may still come first.
void TestNetBridgeStreams::seekMovesThePosition()
{
    const int64_t start = m_now - 600;
    const int handle =
        m_bridge->StartPlayBackByTime(m_login, 1, 0, rangeRecord(start, start + 60), nullptr);
    QVERIFY(handle > 0);
    QCOMPARE(m_bridge->PausePlayBack(handle, nullptr, 1), 0);
    // The target is an absolute time in seconds, not an offset into the recording, and is passed
    // as an int.
    QCOMPARE(m_bridge->SeekPlayBack(handle, nullptr, 0, 0, 0, int(start + 45), 0), 0);
    const int before = countOf(DEVICE_EVENT_PLAYBACK_DATA, handle);
    // A fast first pass may have reached its end before the pause: the end that counts is
    // the one after the seek.
    const size_t positionsBefore = size_t(countOf(DEVICE_EVENT_PLAYBACK_POS, handle));
    QCOMPARE(m_bridge->PausePlayBack(handle, nullptr, 0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(sawPosition(handle, 100, positionsBefore), 20000);
    QCOMPARE(m_bridge->StopPlayBack(handle, nullptr), 0);
    // Every frame after the seek is from 45 s on, starting at the key frame before it.
    const std::vector<Seen> events = seenOf(DEVICE_EVENT_PLAYBACK_DATA, handle);
    std::vector<Seen> after(events.begin() + before, events.end());
    Seen header = events.front();
    // The header came only once, at the start of the stream. It is put in front again so that the
    // reader gets a complete stream.
    after.insert(after.begin(), header);
    ReadBack back = readBack(after);
    QVERIFY(!back.frames.empty());
    // Frames of the old position still in flight come first; the run after the seek starts
    // at the last key frame of 45 s.
    size_t jump = back.frames.size();
    // Walks back from the end and stops with jump one past the key frame it looks for, or at 0 if
    // there is none. With the key frame at index 4, jump stops at 5 and the decrement below makes
    // it the index.
    while (jump > 0 && !(back.frames[jump - 1].seconds == start + 45
                         && back.frames[jump - 1].frameType == tqstream2::FRAME_KEY))
        --jump;
    QVERIFY(jump > 0);
    --jump;
    QCOMPARE(back.frames[jump].frameType, uint8_t(tqstream2::FRAME_KEY));
    QCOMPARE(back.frames[jump].seconds, qlonglong(start + 45));
    const size_t frames = back.frames.size() - jump;
    // From 45 s to 60 s are 15 s at 25 frames per second, 375 frames in one run to the end.
    QCOMPARE(frames, size_t(15 * 25));
    bool sawSeventy = false;
    for (const Seen &position : seenOf(DEVICE_EVENT_PLAYBACK_POS, handle))
        sawSeventy = sawSeventy || (position.position >= 75 && position.position < 80);
    QVERIFY(sawSeventy);
    QVERIFY(m_site->command("playback nvr").contains(
        " seek," + QByteArray::number(qlonglong(start + 45)) + ",0"));
}

void TestNetBridgeStreams::seekOutsideTheRecordingIsRefused()
{
    const int64_t start = m_now - 890;
    const int handle =
        m_bridge->StartPlayBackByTime(m_login, 1, 0, rangeRecord(start, start + 3), nullptr);
    QVERIFY(handle > 0);
    // The warning is required, not just tolerated: QtTest fails the test if an announced message
    // does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("seek to .* lies outside"));
    QCOMPARE(m_bridge->SeekPlayBack(handle, nullptr, 0, 0, 0, int(start + 100), 0), -1);
    // A refused seek leaves the playback as it was, so it still runs to its end.
    QTRY_VERIFY_WITH_TIMEOUT(sawPosition(handle, 100), 10000);
    QCOMPARE(m_bridge->StopPlayBack(handle, nullptr), 0);
}

void TestNetBridgeStreams::refusedStreamsGiveMinusOne_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("live of a channel the device lacks") << 0;
    QTest::newRow("playback of a file the device lacks") << 1;
    QTest::newRow("playback of a range with nothing recorded") << 2;
    QTest::newRow("live with a login handle of 0") << 3;
    QTest::newRow("playback with a negative channel") << 4;
    QTest::newRow("talk with a negative channel") << 5;
}

// Each case has one thing wrong with it and is otherwise a valid request, so the -1 can be put
// down to that one thing.
void TestNetBridgeStreams::refusedStreamsGiveMinusOne()
{
    QFETCH(int, which);
    RealPlayRecord record;
    std::memset(&record, 0, sizeof record);
    int result = 0;
    switch (which) {
    case 0:
        record.channel = 9;
        result = m_bridge->StartRealPlay(m_login, record, nullptr);
        break;
    case 1:
        result = m_bridge->StartPlayBack(m_login, rangeRecord(0, 0, "no-such.dav"), nullptr);
        break;
    case 2:
        result = m_bridge->StartPlayBackByTime(m_login, 1, 0,
                                               rangeRecord(m_now + 10, m_now + 20), nullptr);
        break;
    case 3:
        // The record is all zeros, which asks for channel 0 and is valid; only the login handle is
        // bad.
        result = m_bridge->StartRealPlay(0, record, nullptr);
        break;
    case 4:
        result = m_bridge->StartPlayBackByTime(m_login, -1, 0,
                                               rangeRecord(m_now - 600, m_now), nullptr);
        break;
    case 5:
        result = m_bridge->StartTalk(m_login, -1, nullptr);
        break;
    }
    QCOMPARE(result, -1);
}

void TestNetBridgeStreams::talkAudioGoesBothWays()
{
    const int handle = m_bridge->StartTalk(m_login, 0, nullptr);
    QVERIFY(handle > 0);
    QByteArray sent;
    for (int i = 0; i < 5; ++i) {
        // The cast is there because the parameter is not const.
        QCOMPARE(m_bridge->SendTalkData(handle, nullptr, const_cast<char *>(kPcm), 32), 0);
        sent += QByteArray(kPcm, 32);
    }
    // An odd byte count is no PCM: the SDK refuses it, the transport still answers 0.
    QCOMPARE(m_bridge->SendTalkData(handle, nullptr, const_cast<char *>(kPcm), 31), 0);
    // Five blocks of 32 bytes make 160. The 31-byte block would have raised the figure, so this
    // also shows that it was never sent.
    QTRY_COMPARE_WITH_TIMEOUT(m_site->command("talk nvr"),
                              QByteArray("OK sessions=1 received=160 sent=160"), 5000);
    // The simulated device sends the audio back, so what is heard must equal what was sent.
    QTRY_COMPARE_WITH_TIMEOUT(heardOn(handle), sent, 5000);
    QCOMPARE(m_bridge->StopTalk(handle, nullptr), 0);
    // The first stop used up the handle; a second one finds no talk session and fails.
    QCOMPARE(m_bridge->StopTalk(handle, nullptr), -1);
}

void TestNetBridgeStreams::droppedDeviceEndsItsStreams()
{
    RealPlayRecord record;
    std::memset(&record, 0, sizeof record);
    record.channel = 1;
    const int handle = m_bridge->StartRealPlay(m_login, record, nullptr);
    QVERIFY(handle > 0);
    // The stream has to be running, with its reader thread counted, before the drop; otherwise the
    // two reader counters could already be equal.
    QTRY_VERIFY_WITH_TIMEOUT(countOf(DEVICE_EVENT_REAL_DATA, handle) >= 3, 10000);
    QCOMPARE(m_site->command("drop nvr"), QByteArray("OK"));
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("streams nvr").startsWith("OK live=0 "), 5000);
    // Nothing more arrives once what the device sent before it went is read (its reader
    // has ended), and the stop still ends cleanly.
    QTRY_COMPARE_WITH_TIMEOUT(g_liveReadersEnded.load(), g_liveReadersStarted.load(), 5000);
    const int frames = countOf(DEVICE_EVENT_REAL_DATA, handle);
    QCOMPARE(m_bridge->StopRealPlay(handle, nullptr), 0);
    // Compared without waiting: the readers have ended, so the count cannot grow, and the stop
    // itself must not deliver a frame either.
    QCOMPARE(countOf(DEVICE_EVENT_REAL_DATA, handle), frames);
}

QTEST_GUILESS_MAIN(TestNetBridgeStreams)
#include "tst_netbridge_streams.moc"

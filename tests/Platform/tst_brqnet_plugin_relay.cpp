// What the device SDK makes of a plug-in's stream pieces before they reach the transport, and
// how often it logs a lost plug-in device back in.

#include "plugin/PluginBridge.h"
#include "plugin/StreamRelay.h"

#include "tqstream2/frame_reader.h"
#include "tqstream2/stream_build.h"

#include <QtTest>

#include <vector>

using brqnet::StreamRelay;

namespace {

// The three pieces of one frame as the plug-in's builder hands them out.
class PieceCollector : public tqstream2::build_listener
{
public:
    // Copies of the bytes, so they can be returned once the builder and its frame are gone.
    std::vector<std::vector<uint8_t>> pieces;
    int OnVideoFrame(const tqstream2::FrameInfo &frame, intptr_t) override
    {
        for (uint32_t i = 0; i < frame.pieceCount; ++i)
            pieces.emplace_back(frame.pieces[i], frame.pieces[i] + frame.lengths[i]);
        return 0;
    }
    int OnAudioFrame(const tqstream2::FrameInfo &, intptr_t) override { return 0; }
};

// The plug-in's frame `sequence` on its own clock (25 fps from 1970).
std::vector<std::vector<uint8_t>> framePieces(uint32_t sequence, bool key, uint16_t width = 640,
                                              uint16_t height = 360)
{
    // Key and other frames carry this same payload; frameType is what sets them apart.
    static const uint8_t unit[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33};
    tqstream2::FrameInfo frame;
    frame.frameType = key ? tqstream2::FRAME_KEY : tqstream2::FRAME_OTHER;
    frame.width = width;
    frame.height = height;
    frame.sequence = sequence;
    // Widened before multiplying. At 25 fps a frame lasts 40000 microseconds, so sequence 1050
    // stands at 42000000, which is 42 s.
    const int64_t clock = int64_t(sequence) * StreamRelay::kFrameMicroseconds;
    frame.seconds = clock / 1000000;
    // The whole clock cut to 32 bits, not just the part below a second. The relay's own stamp is
    // checked the same way, against the low bits of the full microsecond time.
    frame.microseconds = uint32_t(clock);
    // One piece goes in and the builder hands out three, which is why a dropped frame counts as
    // three dropped pieces.
    frame.pieceCount = 1;
    frame.pieces[0] = unit;
    frame.lengths[0] = sizeof unit;
    PieceCollector collector;
    tqstream2::stream_build builder(0, &collector);
    // The listener has to be called before Build returns, since the pieces are handed back right
    // after it.
    builder.Build(frame);
    return collector.pieces;
}

// Feeds whole frames and reads back what went on.
struct RelayRun
{
    StreamRelay relay;
    // Parses what the relay lets through as a receiver would, so a wrong length or checksum
    // surfaces as an error item.
    tqstream2::frame_reader reader;
    std::vector<tqstream2::StreamHeader> headers;
    std::vector<tqstream2::ParsedFrame> frames;
    std::vector<int> positions;
    // Counts pieces, not frames.
    int dropped = 0;

    explicit RelayRun(StreamRelay made) : relay(made) {}

    // Two separate clocks: nowUs is the wall time that live frames are stamped with, nowMs the one
    // that silence is measured on.
    void feed(const std::vector<std::vector<uint8_t>> &pieces, int64_t nowUs, int64_t nowMs = 0)
    {
        for (const std::vector<uint8_t> &piece : pieces) {
            const StreamRelay::Output out = relay.take(piece.data(), piece.size(), nowUs, nowMs);
            // The stream header goes to the reader ahead of the piece it came with, because the
            // stream has to begin with it.
            if (out.streamHeader)
                reader.Feed(out.header, sizeof out.header);
            if (out.data)
                reader.Feed(out.data, out.size);
            else
                ++dropped;
            // A negative position means the piece brought no news of progress.
            if (out.position >= 0)
                positions.push_back(out.position);
        }
        // Takes out everything that is complete before the next frame is fed; items come in stream
        // order.
        for (;;) {
            tqstream2::ParsedFrame frame;
            tqstream2::StreamHeader header;
            const auto item = reader.Next(&frame, &header);
            if (item == tqstream2::frame_reader::Item::None)
                break;
            // QVERIFY leaves only this function when it fails. The failure is recorded, but the
            // calling test runs on with the frames gathered so far.
            QVERIFY(item != tqstream2::frame_reader::Item::Error);
            if (item == tqstream2::frame_reader::Item::StreamHeader)
                headers.push_back(header);
            else
                frames.push_back(frame);
        }
    }
};

constexpr int64_t kNowUs = 1767225600LL * 1000000 + 250000; // 2026-01-01 00:00:00.25 UTC

} // namespace

class BrqnetPluginRelay : public QObject
{
    Q_OBJECT

private slots:
    void liveWaitsForASizedKeyFrame()
    {
        // Without a time range the relay is live; with a start and an end it is a playback.
        RelayRun run{StreamRelay()};
        run.feed(framePieces(0, false), kNowUs);
        // All three pieces of the leading non-key frame are held back, and no stream header goes
        // out for them.
        QCOMPARE(run.dropped, 3);
        QVERIFY(run.headers.empty());
        run.feed(framePieces(1, true), kNowUs);
        run.feed(framePieces(2, false), kNowUs + 40000);
        // Still 3: once the key frame has opened the stream, the ordinary frame after it passes
        // too.
        QCOMPARE(run.dropped, 3);
        QCOMPARE(int(run.headers.size()), 1);
        QCOMPARE(int(run.headers[0].codec), int(tqstream2::CODEC_H264));
        QCOMPARE(int(run.headers[0].width), 640);
        QCOMPARE(int(run.headers[0].height), 360);
        QCOMPARE(int(run.headers[0].frameRate), 25);
        QCOMPARE(int(run.headers[0].vendorKind), 6);
        QCOMPARE(int(run.frames.size()), 2);
        // Stamped with the time they came, checksums right (the reader checks them).
        QCOMPARE(run.frames[0].seconds, kNowUs / 1000000);
        QCOMPARE(int(run.frames[0].microsecondsLow), int(uint16_t(kNowUs)));
        // Frames keep the plug-in's sequence numbers; the dropped frame 0 does not shift them.
        QCOMPARE(run.frames[1].sequence, 2u);
    }

    void streamHeaderAgainOnAnotherSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The total expected, counting the header that the first 640x360 key frame brings.
        QTest::addColumn<int>("headers");
        QTest::newRow("same size") << 640 << 360 << 1;
        QTest::newRow("another size") << 1920 << 1080 << 2;
        QTest::newRow("odd size, long extension") << 1366 << 766 << 2;
    }

    void streamHeaderAgainOnAnotherSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, headers);
        RelayRun run{StreamRelay()};
        run.feed(framePieces(0, true), kNowUs);
        run.feed(framePieces(1, false), kNowUs);
        // A key frame is where the size changes. The relay must compare it with the last header
        // sent and repeat the header only if the size differs.
        run.feed(framePieces(2, true, uint16_t(width), uint16_t(height)), kNowUs);
        QCOMPARE(int(run.headers.size()), headers);
        QCOMPARE(int(run.headers.back().width), width);
        QCOMPARE(int(run.headers.back().height), height);
        // A change of size costs no frame.
        QCOMPARE(int(run.frames.size()), 3);
    }

    void playbackTimesAndPositions()
    {
        const int64_t start = 1767225600;
        // Two seconds at 25 fps are exactly the 50 frames fed below.
        RelayRun run{StreamRelay(start, start + 2)};
        // The plug-in's clock goes on from wherever its parser stood.
        for (uint32_t i = 0; i < 50; ++i)
            run.feed(framePieces(1000 + i, i % 25 == 0), kNowUs);
        QCOMPARE(int(run.frames.size()), 50);
        QCOMPARE(run.frames[0].seconds, start);
        // Times are counted from the first frame, not from sequence 1000: frame 24 lies 960 ms
        // after the start, frame 25 exactly 1000 ms and so in the next second, frame 49 at 1960
        // ms.
        QCOMPARE(run.frames[24].seconds, start);
        QCOMPARE(run.frames[25].seconds, start + 1);
        QCOMPARE(run.frames[49].seconds, start + 1);
        QVERIFY(std::is_sorted(run.positions.begin(), run.positions.end()));
        QCOMPARE(run.positions.front(), 0);
        QCOMPARE(run.positions.back(), 100); // the last frame reaches the end
        QCOMPARE(int(std::count(run.positions.begin(), run.positions.end(), 100)), 1);
        // Sequence 1050 falls on the end of the range, 2000 ms after the start. The end was
        // already reported, so 100 must not come a second time.
        run.feed(framePieces(1050, false), kNowUs);
        QCOMPARE(run.positions.back(), 100);
        QCOMPARE(int(std::count(run.positions.begin(), run.positions.end(), 100)), 1);
        // A playback that has reached 100 is over, so a long silence does not end it again.
        QVERIFY(!run.relay.endedBySilence(1000000, 3000));
    }

    void playbackEndsBySilence_data()
    {
        QTest::addColumn<bool>("frames");
        QTest::addColumn<int>("quietMs");
        QTest::addColumn<bool>("ended");
        // The limit is inclusive: exactly 3000 ms of quiet ends the playback, 2999 ms does not.
        QTest::newRow("quiet 3 s after a frame") << true << 3000 << true;
        QTest::newRow("quiet less than 3 s") << true << 2999 << false;
        QTest::newRow("never a frame") << false << 10000 << false;
    }

    void playbackEndsBySilence()
    {
        QFETCH(bool, frames);
        QFETCH(int, quietMs);
        QFETCH(bool, ended);
        RelayRun run{StreamRelay(1767225600, 1767225660)};
        if (frames)
            run.feed(framePieces(0, true), kNowUs, 5000);
        // The only frame came at 5000 ms, so quietMs is the silence at this moment: asking at 8000
        // gives 3000 and ends it, asking at 7999 gives 2999.
        QCOMPARE(run.relay.endedBySilence(5000 + quietMs, 3000), ended);
        // Once only; a playback quiet for a shorter while ends later.
        QCOMPARE(run.relay.endedBySilence(5000 + quietMs + 10000, 3000), frames && !ended);
    }

    void liveNeverEndsBySilence()
    {
        RelayRun run{StreamRelay()};
        run.feed(framePieces(0, true), kNowUs, 5000);
        // After 95 seconds of quiet a live stream still goes on, and it reports no positions
        // either.
        QVERIFY(!run.relay.endedBySilence(100000, 3000));
        QVERIFY(run.positions.empty());
    }

    void reloginBacksOff_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("delayMs");
        // The delay is 5000 ms doubled for each failure: 5 failures give 5000 * 32 = 160000. Six
        // would give 320000 and are held at 300000. The row with 1000 makes sure that the doubling
        // cannot overflow before the cap applies.
        QTest::newRow("first retry") << 0 << qint64(5000);
        QTest::newRow("after one failure") << 1 << qint64(10000);
        QTest::newRow("after five") << 5 << qint64(160000);
        QTest::newRow("capped at five minutes") << 6 << qint64(300000);
        QTest::newRow("stays capped") << 1000 << qint64(300000);
    }

    void reloginBacksOff()
    {
        QFETCH(int, failures);
        QFETCH(qint64, delayMs);
        // The rows expect the default interval, so a value set in the tester's environment must
        // not get in.
        qunsetenv("BRQNET_RELOGIN_INTERVAL_MS");
        QCOMPARE(qint64(brqnet::PluginBridge::reloginDelayMs(failures)), delayMs);
    }
};

QTEST_GUILESS_MAIN(BrqnetPluginRelay)
#include "tst_brqnet_plugin_relay.moc"

// TQAV frames that come without a stream header: a later segment of a split recording, stored
// alarm video. The player takes the codec from the key frame, the size from the picture.

#include "KorvMPlayer.h"
#include "TqavClip.h"

#include "lumora/Clock.h"

#include <QtTest>

#include <atomic>
#include <thread>

using korv::PortStats;

namespace {

constexpr int twoMiB = 2097152;

// Ends the whole test run through qFatal when the clip cannot be made, so callers use the result
// unchecked. The live test passes 0 seconds per frame; the file test passes 1, so that times in
// seconds count frames.
tqavclip::Stream makeClip(cliptest::Format format, int secondsPerFrame)
{
    tqavclip::Options options;
    options.format = format;
    options.secondsPerFrame = secondsPerFrame;
    tqavclip::Stream clip;
    QString error;
    if (!tqavclip::makeStream(options, &clip, &error))
        qFatal("%s", qPrintable(error));
    return clip;
}

// Leaves clip.header out; that omission is what makes the input headerless. A first of count - 20
// yields the last 20 frames.
QByteArray framesFrom(const tqavclip::Stream &clip, int first)
{
    QByteArray bytes;
    for (int i = first; i < clip.frames.size(); ++i)
        bytes += clip.frames.at(i);
    return bytes;
}

// "manufactory:" is 12 bytes, so a one-digit kind makes 13 and three NULs fill it to 16. A kind of
// more than four digits would run past 16, since leftJustified does not truncate here.
QByteArray trailer(int vendorKind)
{
    return QByteArray("manufactory:" + QByteArray::number(vendorKind)).leftJustified(16, '\0');
}

struct FileCalls
{
    // Atomic, so that the test's loop can read it while onEnd is called from another thread.
    std::atomic<int> ends{0};
    static void onEvent(int, void *) {}
    static void onEnd(int, void *user) { ++static_cast<FileCalls *>(user)->ends; }
};

} // namespace

class TestHeaderlessFrames : public QObject
{
    Q_OBJECT

private:
    // Idle alone is not enough: it must belong to the latest generation and, unless the port waits
    // for no particular time, to the clock's present reading. After advanceMs(100) an idle noted
    // 100 ms earlier no longer counts.
    bool settled(korv::KorvMPlayer &player, int port)
    {
        const PortStats stats = player.portStats(port);
        return stats.idle && stats.idleGeneration == stats.generation
               && (stats.idleClockMs == PortStats::AnyTime
                   || stats.idleClockMs == lumora::clock().monotonicMs());
    }
    bool waitSettled(korv::KorvMPlayer &player, int port)
    {
        // Measures real time, so the ten-second limit still runs out while a manual clock stands.
        QElapsedTimer waited;
        waited.start();
        while (!settled(player, port)) {
            if (waited.elapsed() > 10000)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

private slots:
    void streamWithoutHeaderIsDecoded_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("h265");
        QTest::addColumn<int>("decoded");  // -1: every frame of the clip
        QTest::addColumn<int>("skipped");  // frames no key frame came before
        QTest::newRow("starts on a key frame") << "key" << false << -1 << 0;
        QTest::newRow("H.265 starts on a key frame") << "key" << true << -1 << 0;
        // Frames before the first key frame cannot be decoded; the next key frame starts it.
        QTest::newRow("starts inside a group") << "inside" << false << -1 << 20;
        QTest::newRow("starts with the tail of a cut frame") << "cut" << false << -1 << 0;
        // A header coming later is taken as ever.
        QTest::newRow("a header comes later") << "header" << false << -2 << 0;
    }
    void streamWithoutHeaderIsDecoded()
    {
        QFETCH(QString, shape);
        QFETCH(bool, h265);
        QFETCH(int, decoded);
        QFETCH(int, skipped);
        const tqavclip::Stream clip =
            makeClip(h265 ? cliptest::Format::H265 : cliptest::Format::H264, 0);
        const int count = clip.frames.size();
        // The "inside" row feeds the last 20 frames first and expects all 20 to be dropped, so the
        // clip must be longer than that and have no key frame among them.
        QVERIFY(count > 20);
        QByteArray bytes;
        if (shape == "key")
            bytes = framesFrom(clip, 0);
        else if (shape == "inside")
            bytes = framesFrom(clip, count - 20) + framesFrom(clip, 0);
        else if (shape == "cut")
            bytes = clip.frames.last().mid(clip.frames.last().size() / 3) + framesFrom(clip, 0);
        else
            bytes = framesFrom(clip, 0) + clip.header + framesFrom(clip, 0);

        korv::KorvMPlayer player;
        const int port = player.GetPort(11, 0, 0, 0);
        QVERIFY(port >= 0);
        QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2) != 0);
        QVERIFY(player.Play(port, 0, 0) != 0);
        // The empty second argument keeps randomSplits from putting a header between blocks; the
        // only header is the one the "header" row adds itself.
        for (const QByteArray &piece : tqavclip::randomSplits(bytes, QByteArray(), 11))
            QVERIFY(player.InputData(port, piece.constData(), 2, piece.size()) != 0);
        QVERIFY(waitSettled(player, port));
        const PortStats stats = player.portStats(port);
        // -2 stands for the clip decoded twice, before and after the late header.
        QCOMPARE(stats.decoded, uint64_t(decoded == -2 ? 2 * count : count));
        QCOMPARE(stats.dropped, uint64_t(skipped));
        // The tail of a cut frame counts as damaged, not as dropped, hence 0 skipped in that row.
        if (shape == "cut")
            QVERIFY(stats.damaged > 0);
        int width = 0, height = 0;
        QVERIFY(player.GetPictureSize(port, &width, &height) != 0);
        QCOMPARE(QSize(width, height), QSize(clip.width, clip.height));
        QVERIFY(player.FreePort(port) != 0);
    }

    void laterSegmentPlaysAsAFile_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("begins with a frame") << false;
        QTest::newRow("begins with the tail of a cut frame") << true;
    }
    void laterSegmentPlaysAsAFile()
    {
        QFETCH(bool, cut);
        // Made before the player, so it outlives it. Playback then moves only when the test
        // advances the clock.
        lumora::ScopedManualClock clock;
        const tqavclip::Stream clip = makeClip(cliptest::Format::H264, 1);
        const int count = clip.frames.size();
        QByteArray bytes = framesFrom(clip, 0) + trailer(3);
        // Without its first seven bytes the piece no longer starts with the frame marker. The
        // expected length and picture count stay the same as without it.
        if (cut)
            bytes.prepend(clip.frames.at(3).mid(7));
        const QString path = QDir::current().absoluteFilePath("34_0_20260101000501.dav");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();

        korv::KorvMPlayer player;
        const int port = player.GetPort(11, 0, 0, 0);
        FileCalls calls;
        QVERIFY(player.OpenFile(port, QFile::encodeName(path).constData(), &FileCalls::onEvent,
                                &calls, &FileCalls::onEnd, &calls)
                != 0);
        // Stamps are a second apart, so the length is the gap from first to last: 10 frames would
        // give 9 seconds.
        QCOMPARE(player.GetFileTotalTime(port), count - 1);
        QVERIFY(player.Play(port, 0, 0) != 0);
        // Settling before each advance lets the port finish the work due at one time before the
        // next. The 400 steps cap the run at 40 seconds of manual time, so a missing end fails the
        // check below instead of hanging.
        for (int step = 0; step < 400 && calls.ends == 0; ++step) {
            QVERIFY(waitSettled(player, port));
            clock->advanceMs(100);
        }
        QVERIFY(waitSettled(player, port));
        QCOMPARE(calls.ends.load(), 1);
        QCOMPARE(player.portStats(port).shown, uint64_t(count));
        QCOMPARE(player.GetPlayedTime(port), count - 1);
        // A seek lands on a key frame of the segment as in any recording.
        QVERIFY(player.SetPosition(port, 0.0f) != 0);
        QVERIFY(waitSettled(player, port));
        QCOMPARE(player.GetPlayedTime(port), 0);
        QVERIFY(player.CloseFile(port) != 0);
        QVERIFY(player.FreePort(port) != 0);
    }
};

// No GUI application is needed, as both tests call Play with window 0.
QTEST_GUILESS_MAIN(TestHeaderlessFrames)
#include "tst_headerless.moc"

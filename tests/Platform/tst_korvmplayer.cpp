#include "KorvMPlayer.h"
#include "PlaybackPacer.h"
#include "ThreadWakeups.h"
#include "TqavClip.h"

#include "lumora/Clock.h"
#include "nativewindow/VideoSurface.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

using korv::PortStats;

namespace {

constexpr int twoMiB = 2097152;

QString planesMd5(const nativewindow::VideoFrame &frame)
{
    QString sum;
    frame.pixels->read([&](const nativewindow::PlaneView &view) {
        sum = cliptest::pictureMd5(view.data, view.stride[0], view.stride[1], view.width,
                                   view.height);
    });
    return sum;
}

double meanGrey(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            sum += qGray(image.pixel(x, y));
    return sum / ((image.height() + 3) / 4) / ((image.width() + 3) / 4);
}

// Clips are made once per codec and options.
const tqavclip::Stream &stream(const tqavclip::Options &options)
{
    static std::map<QString, tqavclip::Stream> made;
    const QString key = QStringLiteral("%1-%2-%3-%4")
                            .arg(int(options.format))
                            .arg(options.frameRate)
                            .arg(options.secondsPerFrame)
                            .arg(options.frames);
    auto found = made.find(key);
    if (found == made.end()) {
        tqavclip::Stream made1;
        QString error;
        if (!tqavclip::makeStream(options, &made1, &error))
            qFatal("%s", qPrintable(error));
        found = made.emplace(key, made1).first;
    }
    return found->second;
}

tqavclip::Options h264Options()
{
    return tqavclip::Options();
}

// A clip one second apart per frame, as a recording of 24 seconds.
tqavclip::Options recordingOptions()
{
    tqavclip::Options options;
    options.secondsPerFrame = 1;
    return options;
}

// The 16-byte trailer the engine ends every recording with.
QByteArray davTrailer(int vendorKind)
{
    QByteArray trailer = "manufactory:" + QByteArray::number(vendorKind);
    trailer = trailer.leftJustified(16, '\0', true);
    return trailer;
}

// A recording as the engine saves it: the stream header, then the blocks as they came, the
// header again in front of some of them (also between a frame's pieces), then the trailer.
QByteArray davBytes(const tqavclip::Stream &clip, uint32_t seed)
{
    QByteArray frames;
    for (const QByteArray &frame : clip.frames)
        frames += frame;
    QByteArray bytes = clip.header;
    for (const QByteArray &block : tqavclip::randomSplits(frames, clip.header, seed))
        bytes += block;
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct CapturedAudio
{
    std::mutex mutex;
    QVector<QByteArray> frames;
    static void onFrame(const char *data, int length, void *user)
    {
        auto *captured = static_cast<CapturedAudio *>(user);
        std::lock_guard<std::mutex> lock(captured->mutex);
        captured->frames << QByteArray(data, length);
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
};

// The barrier of the microphone tests: a second microphone, opened after what they check,
// delivers its frames. SDL's capture runs in real time, so by then a microphone that was
// still open would have delivered too.
bool anotherMicrophoneDelivers()
{
    korv::KorvMPlayer player;
    CapturedAudio later;
    if (player.OpenAudioCapture(&CapturedAudio::onFrame, 16, 8000, 320, 0, &later) == 0)
        return false;
    const bool delivered = QTest::qWaitFor([&] { return later.count() >= 2; }, 10000);
    player.CloseAudioCapture();
    return delivered;
}

struct FileCalls
{
    std::atomic<int> events{0};
    std::atomic<int> ends{0};
    std::atomic<int> port{-1};
    static void onEvent(int port, void *user)
    {
        auto *calls = static_cast<FileCalls *>(user);
        calls->port = port;
        ++calls->events;
    }
    static void onEnd(int, void *user) { ++static_cast<FileCalls *>(user)->ends; }
};

int largestFrame(const tqavclip::Stream &clip)
{
    int largest = 0;
    for (const QByteArray &frame : clip.frames)
        largest = std::max(largest, int(frame.size()));
    return largest;
}

// A port's shown notices, counted on the port's worker.
struct ShownNotices
{
    std::atomic<int> count{0};
    static void onShown(int, void *user) { ++static_cast<ShownNotices *>(user)->count; }
};

} // namespace

class TestKorvMPlayer : public QObject
{
    Q_OBJECT

private:
    // The port's worker has done all it can for the calls so far and the clock's time now.
    bool settled(korv::KorvMPlayer &player, int port)
    {
        const PortStats stats = player.portStats(port);
        return stats.idle && stats.idleGeneration == stats.generation
               && (stats.idleClockMs == PortStats::AnyTime
                   || stats.idleClockMs == lumora::clock().monotonicMs());
    }
    // Polls briefly instead of QTRY's 50 ms steps: playback tests settle hundreds of times.
    bool waitSettled(korv::KorvMPlayer &player, int port)
    {
        QElapsedTimer waited;
        waited.start();
        while (!settled(player, port)) {
            if (waited.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // The header, then frames until the port refuses one, again once it took what it
    // could: how many frames it took, all but the last of the clip when the buffer is small.
    int fillUntilRefused(korv::KorvMPlayer &player, int port, const tqavclip::Stream &clip)
    {
        if (!player.InputData(port, clip.header.constData(), 1, clip.header.size()))
            return -1;
        int fed = 0;
        for (int round = 0; round < 2; ++round) {
            while (fed < clip.frames.size()
                   && player.InputData(port, clip.frames[fed].constData(), 2,
                                       clip.frames[fed].size()))
                ++fed;
            // Played back at the clip's rate, the port holds the rest back.
            if (round == 0 && !waitSettled(player, port))
                return -1;
        }
        return fed;
    }
    bool feedAll(korv::KorvMPlayer &player, int port, const QVector<QByteArray> &pieces)
    {
        for (const QByteArray &piece : pieces) {
            if (!player.InputData(port, piece.constData(), 2, piece.size()))
                return false;
        }
        return true;
    }
    // A port with a stream open and rendering into the window; -1 when any step failed.
    int openPort(korv::KorvMPlayer &player, int mode, int window, int buffer = twoMiB)
    {
        const int port = player.GetPort(11, 0, 0, 0);
        if (port < 0 || !player.OpenStream(port, mode, buffer, 2) || !player.Play(port, window, 0))
            return -1;
        return port;
    }
    // A playback port fed the whole clip and settled on its first picture; -1 when any step
    // failed.
    int playbackFed(korv::KorvMPlayer &player, const tqavclip::Stream &clip, int window)
    {
        const int port = openPort(player, KORV_STREAM_PLAYBACK, window);
        if (port < 0 || !feedAll(player, port, {clip.bytes()}) || !waitSettled(player, port))
            return -1;
        return port;
    }
    // The window holds the newest frame presented to it converted at its size, so that
    // its next paint shows that frame.
    static bool showsNewest(const nativewindow::VideoSurface &surface)
    {
        QSize size;
        const nativewindow::FramePtr converted = surface.convertedFrame(&size);
        return converted && converted == surface.currentFrame()
               && size == surface.devicePixels();
    }
    std::unique_ptr<nativewindow::VideoSurface> shownSurface(int width, int height)
    {
        auto surface = std::make_unique<nativewindow::VideoSurface>();
        surface->resize(width, height);
        surface->show();
        if (!QTest::qWaitForWindowExposed(surface.get()))
            return nullptr;
        return surface;
    }

private slots:
    void startsAndStops();
    void initialisationCanBeRefused();
    void portsRunOutAndComeBack();
    void forcedAnswers_data();
    void forcedAnswers();
    void liveStreamPaintsTheWindow_data();
    void liveStreamPaintsTheWindow();
    void liveBlockIsDecodedByTheFeederWhenTheWorkerWaits();
    void liveStreamClosesWhileAThreadFeedsIt();
    void playbackFollowsTheSpeedLevel_data();
    void playbackFollowsTheSpeedLevel();
    void pacerWaitEndsAtTheDueMillisecond_data();
    void pacerWaitEndsAtTheDueMillisecond();
    void pauseHoldsAndStepAdvances();
    void pacedWorkerSleepsUntilTheClockMoves();
    void heldFrameKeepsItsPicture_data();
    void heldFrameKeepsItsPicture();
    void captureWritesTheShownPicture();
    void colourAndRegionChangeWhatIsShown_data();
    void colourAndRegionChangeWhatIsShown();
    void drawCallbackPaintsOverTheFrame();
    void fullBufferRefusesUntilItDrains();
    void resetSourceBufferDropsWhatWaits();
    void shownNoticeTellsPicturesAndRoom();
    void badInputIsDropped_data();
    void badInputIsDropped();
    void filePlaysToItsEndAndSeeks();
    void damagedFilesPlayWhatIsValid_data();
    void damagedFilesPlayWhatIsValid();
    void talkPortPlaysBySoundAndVolume_data();
    void talkPortPlaysBySoundAndVolume();
    void microphoneDeliversFramesAtItsRate_data();
    void microphoneDeliversFramesAtItsRate();
    void microphoneRefusesWhatItCannotDeliver();
};

void TestKorvMPlayer::startsAndStops()
{
    QCOMPARE(InitKorvMPlayer(), 0);
    IKorvMPlayer *player = CreateKorvMPlayer();
    QVERIFY(player);
    // Success is non-zero.
    QVERIFY(player->Initialize() != 0);
    QVERIFY(static_cast<korv::KorvMPlayer *>(player)->initialised());
    QVERIFY(player->Shutdown() != 0);
    QVERIFY(!static_cast<korv::KorvMPlayer *>(player)->initialised());
    QCOMPARE(DestroyKorvMPlayer(player), 0);
    QCOMPARE(DestroyKorvMPlayer(nullptr), 0);
    QCOMPARE(UninitKorvMPlayer(), 0);
}

void TestKorvMPlayer::initialisationCanBeRefused()
{
    qputenv("LUMORA_KORV_FAIL_INIT", "1");
    IKorvMPlayer *player = CreateKorvMPlayer();
    QCOMPARE(player->Initialize(), 0);
    qunsetenv("LUMORA_KORV_FAIL_INIT");
    QVERIFY(player->Initialize() != 0);
    DestroyKorvMPlayer(player);
}

void TestKorvMPlayer::portsRunOutAndComeBack()
{
    korv::KorvMPlayer player;
    QVERIFY(player.Initialize() != 0);
    // Nothing on a port that was not handed out reports success.
    QCOMPARE(player.OpenStream(0, KORV_STREAM_LIVE, twoMiB, 2), 0);
    QCOMPARE(player.InputData(0, "x", 1, 1), 0);
    QCOMPARE(player.Play(0, 1, 0), 0);
    QCOMPARE(player.FreePort(0), 0);
    QCOMPARE(player.GetPosition(0), -1.0f);

    QVector<int> ports;
    for (int i = 0; i < KORV_MAX_PORTS; ++i) {
        const int port = player.GetPort(11, 0, 0, 0);
        QCOMPARE(port, i);
        ports << port;
    }
    QVERIFY(player.GetPort(11, 0, 0, 0) < 0);
    QVERIFY(player.FreePort(17) != 0);
    QCOMPARE(player.FreePort(17), 0);
    QCOMPARE(player.GetPort(25, 0, 0, 0), 17);
    QVERIFY(player.GetPort(11, 0, 0, 0) < 0);
    // Shutting down gives every port back.
    player.Shutdown();
    QCOMPARE(player.GetPort(11, 0, 0, 0), 0);
}

void TestKorvMPlayer::forcedAnswers_data()
{
    QTest::addColumn<QByteArray>("force");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("answer");
    QTest::newRow("no free port") << QByteArray("2=-1") << 2 << -1;
    QTest::newRow("stream does not open") << QByteArray("4=0") << 4 << 0;
    QTest::newRow("data not taken") << QByteArray("2=-5,9=0") << 9 << 0;
    QTest::newRow("rendering does not start") << QByteArray("11=0,4=1") << 11 << 0;
    QTest::newRow("file does not open") << QByteArray("6=0") << 6 << 0;
}

void TestKorvMPlayer::forcedAnswers()
{
    QFETCH(QByteArray, force);
    QFETCH(int, slot);
    QFETCH(int, answer);
    korv::KorvMPlayer player;
    const int port = player.GetPort(11, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2) != 0);
    qputenv("LUMORA_KORV_FORCE", force);
    int got = 1;
    switch (slot) {
    case 2: got = player.GetPort(11, 0, 0, 0); break;
    case 4: got = player.OpenStream(player.GetPort(11, 0, 0, 0) + 5, 0, twoMiB, 2); break;
    case 9: got = player.InputData(port, "abc", 2, 3); break;
    case 11: got = player.Play(port, 1, 0); break;
    case 6:
        got = player.OpenFile(player.GetPort(11, 0, 0, 0), "/nonexistent/x.dav", nullptr,
                              nullptr, nullptr, nullptr);
        break;
    }
    qunsetenv("LUMORA_KORV_FORCE");
    QCOMPARE(got, answer);
    // Without the control the same call works again.
    if (slot == 9)
        QVERIFY(player.InputData(port, "abc", 2, 3) != 0);
    if (slot == 11)
        QVERIFY(player.Play(port, 1, 0) != 0);
    if (slot == 2)
        QVERIFY(player.GetPort(11, 0, 0, 0) >= 0);
}

void TestKorvMPlayer::liveStreamPaintsTheWindow_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<uint>("seed");
    QTest::newRow("H.264") << int(cliptest::Format::H264) << 7u;
    QTest::newRow("H.265") << int(cliptest::Format::H265) << 11u;
}

void TestKorvMPlayer::liveStreamPaintsTheWindow()
{
    QFETCH(int, format);
    QFETCH(uint, seed);
    tqavclip::Options options;
    options.format = cliptest::Format(format);
    const tqavclip::Stream &clip = stream(options);
    auto surface = shownSurface(clip.width, clip.height);
    QVERIFY(surface);

    korv::KorvMPlayer player;
    const int port = openPort(player, KORV_STREAM_LIVE, surface->handle());
    QVERIFY(port >= 0);
    QVERIFY(feedAll(player, port, tqavclip::randomSplits(clip.bytes(), clip.header, seed)));
    QTRY_COMPARE(player.portStats(port).decoded, uint64_t(clip.frames.size()));
    QCOMPARE(player.portStats(port).damaged, uint64_t(0));

    // The window holds the clip's last picture, exactly as decoded.
    QTRY_VERIFY(surface->currentFrame());
    const nativewindow::FramePtr shown = surface->currentFrame();
    QCOMPARE(planesMd5(*shown), clip.clip.frameMd5.last());
    int width = 0, height = 0;
    QVERIFY(player.GetPictureSize(port, &width, &height) != 0);
    QCOMPARE(QSize(width, height), QSize(clip.width, clip.height));

    QTRY_VERIFY(showsNewest(*surface));
    const QImage grabbed = surface->grab().toImage();
    const QImage expected = nativewindow::toImage(*shown);
    const QRect region(100, 60, 120, 120);
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            QCOMPARE(grabbed.pixel(x, y), expected.pixel(x, y));
    QVERIFY(player.FreePort(port) != 0);
}

void TestKorvMPlayer::liveBlockIsDecodedByTheFeederWhenTheWorkerWaits()
{
    const tqavclip::Stream &clip = stream(h264Options());
    auto surface = shownSurface(clip.width, clip.height);
    QVERIFY(surface);
    korv::KorvMPlayer player;
    const int port = openPort(player, KORV_STREAM_LIVE, surface->handle());
    QVERIFY(port >= 0);
    QVERIFY(feedAll(player, port, {clip.header}));
    for (int i = 0; i < clip.frames.size(); ++i) {
        QVERIFY(waitSettled(player, port));
        const uint64_t before = player.portStats(port).decoded;
        // Fed from a thread of its own, as the transport feeds.
        PortStats after;
        bool fed = false;
        std::thread feeder([&] {
            fed = feedAll(player, port, {clip.frames[i]});
            after = player.portStats(port);
        });
        feeder.join();
        QVERIFY(fed);
        // Taken at once, with no hand-over: the picture is out when the call returns.
        QCOMPARE(after.decoded, before + 1);
        QCOMPARE(after.shown, uint64_t(i + 1));
    }
    QTRY_VERIFY(showsNewest(*surface));
    QCOMPARE(planesMd5(*surface->currentFrame()), clip.clip.frameMd5.last());
    // Fed from the GUI thread, the blocks go to the worker and queue there: the clip again
    // in pieces ends on the same picture.
    QVERIFY(feedAll(player, port, tqavclip::randomSplits(clip.bytes(), clip.header, 5)));
    QTRY_COMPARE(player.portStats(port).decoded, uint64_t(2 * clip.frames.size()));
    QCOMPARE(player.portStats(port).damaged, uint64_t(0));
    QTRY_COMPARE(planesMd5(*surface->currentFrame()), clip.clip.frameMd5.last());
    QVERIFY(player.FreePort(port) != 0);
}

void TestKorvMPlayer::liveStreamClosesWhileAThreadFeedsIt()
{
    const tqavclip::Stream &clip = stream(h264Options());
    auto surface = shownSurface(clip.width, clip.height);
    QVERIFY(surface);
    korv::KorvMPlayer player;
    const int port = openPort(player, KORV_STREAM_LIVE, surface->handle());
    QVERIFY(port >= 0);
    // The same port opened again each round, fed at once by the new round's thread.
    for (int round = 0; round < 5; ++round) {
        if (round > 0) {
            QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2) != 0);
            QVERIFY(player.Play(port, surface->handle(), 0) != 0);
        }
        const uint64_t shownBefore = player.portStats(port).shown;
        std::atomic<bool> open{true};
        std::atomic<int> taken{0};
        std::thread feeder([&] {
            // The clip over and over, as a camera sends, until the port refuses.
            while (open) {
                for (const QByteArray &piece : tqavclip::randomSplits(clip.bytes(), clip.header,
                                                                      uint32_t(round))) {
                    if (!player.InputData(port, piece.constData(), 2, piece.size())) {
                        open = false;
                        break;
                    }
                    ++taken;
                }
            }
        });
        QTRY_VERIFY(player.portStats(port).shown > shownBefore + uint64_t(clip.frames.size()));
        QVERIFY(player.CloseStream(port) != 0);
        // Nothing is decoded once the close has returned.
        const uint64_t decoded = player.portStats(port).decoded;
        feeder.join();
        QCOMPARE(player.portStats(port).decoded, decoded);
        QVERIFY(taken > 0);
        QVERIFY(player.Stop(port) != 0);
    }
    QVERIFY(player.FreePort(port) != 0);
}

void TestKorvMPlayer::playbackFollowsTheSpeedLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("clipRate");
    QTest::addColumn<double>("framesPerSecond");
    QTest::newRow("level 0 plays at the clip's rate") << 0 << 10 << 10.0;
    QTest::newRow("level 0 of a 25 fps clip") << 0 << 25 << 25.0;
    QTest::newRow("level -4") << -4 << 25 << 1.0;
    QTest::newRow("level -3") << -3 << 25 << 3.0;
    QTest::newRow("level -2") << -2 << 25 << 6.0;
    QTest::newRow("level -1") << -1 << 25 << 12.0;
    QTest::newRow("level 1 ignores the clip's rate") << 1 << 10 << 50.0;
    QTest::newRow("level 2") << 2 << 25 << 75.0;
    QTest::newRow("level 3") << 3 << 25 << 100.0;
    QTest::newRow("level 4") << 4 << 25 << 125.0;
}

void TestKorvMPlayer::playbackFollowsTheSpeedLevel()
{
    QFETCH(int, level);
    QFETCH(int, clipRate);
    QFETCH(double, framesPerSecond);
    lumora::ScopedManualClock clock;
    tqavclip::Options options;
    options.frameRate = clipRate;
    options.secondsPerFrame = 1;
    const tqavclip::Stream &clip = stream(options);

    korv::KorvMPlayer player;
    const int port = openPort(player, KORV_STREAM_PLAYBACK, 0);
    QVERIFY(port >= 0);
    int reached = 0;
    for (int i = 0; i < std::abs(level); ++i)
        QVERIFY((level > 0 ? player.Fast(port, &reached) : player.Slow(port, &reached)) != 0);
    QCOMPARE(reached, level);
    QVERIFY(feedAll(player, port, {clip.bytes()}));
    // The first picture goes on screen at once, the others at the level's rate.
    QVERIFY(waitSettled(player, port));
    QCOMPARE(player.portStats(port).shown, uint64_t(1));
    QCOMPARE(player.GetPlayedTimeEx(port), options.firstSeconds);

    const int intervals = 12;
    const int64_t span = std::llround((intervals + 0.5) * 1000.0 / framesPerSecond);
    for (int64_t moved = 0; moved < span;) {
        const int64_t step = std::min<int64_t>(span - moved, 200);
        clock->advanceMs(step);
        moved += step;
        QVERIFY(waitSettled(player, port));
    }
    QCOMPARE(player.portStats(port).shown, uint64_t(intervals + 1));
    // The time on screen is the stamp of the picture on screen.
    QCOMPARE(player.GetPlayedTimeEx(port), options.firstSeconds + intervals);
}

void TestKorvMPlayer::pacerWaitEndsAtTheDueMillisecond_data()
{
    QTest::addColumn<bool>("resumed");      // scheduled by a resume, else by a shown picture
    QTest::addColumn<double>("framesPerSecond");
    QTest::addColumn<qint64>("nowMs");      // when the wait starts, after scheduling at 1000
    QTest::addColumn<qint64>("waitMs");
    // The port sleeps this long on the machine's clock; a millisecond short shows the
    // picture late by a loop, one over shows it a millisecond late.
    QTest::newRow("25 fps, at once") << false << 25.0 << qint64(1000) << qint64(40);
    QTest::newRow("25 fps, halfway") << false << 25.0 << qint64(1021) << qint64(19);
    QTest::newRow("3 fps, fraction rounds up") << false << 3.0 << qint64(1000) << qint64(334);
    QTest::newRow("3 fps, last millisecond") << false << 3.0 << qint64(1333) << qint64(1);
    QTest::newRow("3 fps, due") << false << 3.0 << qint64(1334) << qint64(0);
    QTest::newRow("125 fps") << false << 125.0 << qint64(1000) << qint64(8);
    QTest::newRow("6 fps after a resume") << true << 6.0 << qint64(1100) << qint64(67);
}

void TestKorvMPlayer::pacerWaitEndsAtTheDueMillisecond()
{
    QFETCH(bool, resumed);
    QFETCH(double, framesPerSecond);
    QFETCH(qint64, nowMs);
    QFETCH(qint64, waitMs);
    korv::PlaybackPacer pacer;
    QCOMPARE(pacer.msUntilDue(nowMs), int64_t(0)); // the first picture goes at once
    if (resumed)
        pacer.resume(1000, framesPerSecond);
    else
        pacer.shown(1000, framesPerSecond);
    QCOMPARE(pacer.msUntilDue(nowMs), int64_t(waitMs));
    QVERIFY(pacer.due(nowMs + waitMs));
    if (waitMs > 0)
        QVERIFY(!pacer.due(nowMs + waitMs - 1));
}

void TestKorvMPlayer::pauseHoldsAndStepAdvances()
{
    lumora::ScopedManualClock clock;
    tqavclip::Options options;
    options.secondsPerFrame = 1;
    const tqavclip::Stream &clip = stream(options);
    auto surface = shownSurface(clip.width, clip.height);
    QVERIFY(surface);

    korv::KorvMPlayer player;
    const int port = playbackFed(player, clip, surface->handle());
    QVERIFY(port >= 0);
    QCOMPARE(player.portStats(port).shown, uint64_t(1));

    // Paused, the picture stays however much time passes.
    player.Pause(port, 1);
    clock->advanceMs(2000);
    QVERIFY(waitSettled(player, port));
    QCOMPARE(player.portStats(port).shown, uint64_t(1));
    QCOMPARE(player.GetPlayedTimeEx(port), options.firstSeconds);
    QTRY_VERIFY(surface->currentFrame());
    QCOMPARE(planesMd5(*surface->currentFrame()), clip.clip.frameMd5.at(0));

    // Each step shows exactly the next picture and holds it.
    for (int step = 1; step <= 3; ++step) {
        player.Pause(port, 0);
        player.OneByOne(port);
        QVERIFY(waitSettled(player, port));
        clock->advanceMs(1000);
        QVERIFY(waitSettled(player, port));
        QCOMPARE(player.portStats(port).shown, uint64_t(1 + step));
        QCOMPARE(player.GetPlayedTimeEx(port), options.firstSeconds + step);
        QTRY_COMPARE(planesMd5(*surface->currentFrame()), clip.clip.frameMd5.at(step));
    }

    // Playing again goes on at the normal rate, without rushing through the time held.
    player.Play(port, surface->handle(), 0);
    QVERIFY(waitSettled(player, port));
    QCOMPARE(player.portStats(port).shown, uint64_t(4));
    for (int more = 1; more <= 3; ++more) {
        clock->advanceMs(40);
        QVERIFY(waitSettled(player, port));
        QCOMPARE(player.portStats(port).shown, uint64_t(4 + more));
    }
}

void TestKorvMPlayer::pacedWorkerSleepsUntilTheClockMoves()
{
    // A worker that looked at a test's clock every millisecond, or woke for every block fed,
    // would wake far more often than this while the clock stands.
    constexpr long long kBound = 50;
    lumora::ScopedManualClock clock;
    tqavclip::Options options;
    options.secondsPerFrame = 1;
    const tqavclip::Stream &clip = stream(options);

    korv::KorvMPlayer player;
    const int port = openPort(player, KORV_STREAM_PLAYBACK, 0);
    QVERIFY(port >= 0);
    const int headFrames = 3;
    QVERIFY(feedAll(player, port,
                    QVector<QByteArray>{clip.header} + clip.frames.mid(0, headFrames)));
    QVERIFY(waitSettled(player, port));
    // The second picture is due 40 ms on, on a clock that does not move by itself. The rest
    // of the stream comes meanwhile, in more blocks than the bound, each after the port
    // settled on the one before, and wakes nobody.
    const std::map<QString, long long> before = voluntarySwitchesByThread();
    QVector<QByteArray> rest;
    for (const QByteArray &frame : clip.frames.mid(headFrames)) {
        const int quarter = frame.size() / 4;
        rest << frame.left(quarter) << frame.mid(quarter, quarter)
             << frame.mid(2 * quarter, quarter) << frame.mid(3 * quarter);
    }
    QVERIFY(rest.size() > kBound);
    for (const QByteArray &piece : rest) {
        QVERIFY(feedAll(player, port, {piece}));
        QVERIFY(waitSettled(player, port));
    }
    QThread::msleep(500);
    const long long wakeups = voluntarySwitchesByNameSince(before)[QStringLiteral("play-port")];
    qInfo("%lld wake-ups of the port's worker while the clock stood", wakeups);
    QVERIFY2(wakeups <= kBound, qPrintable(QStringLiteral("%1 wake-ups").arg(wakeups)));
    QVERIFY(settled(player, port));
    QCOMPARE(player.portStats(port).shown, uint64_t(1));

    // The move that reaches the due time ends the wait.
    clock->advanceMs(39);
    QVERIFY(waitSettled(player, port));
    QCOMPARE(player.portStats(port).shown, uint64_t(1));
    clock->advanceMs(1);
    QVERIFY(waitSettled(player, port));
    QCOMPARE(player.portStats(port).shown, uint64_t(2));
    // The blocks that came during the wait are all played.
    for (int shown = 3; shown <= clip.frames.size(); ++shown) {
        clock->advanceMs(40);
        QVERIFY(waitSettled(player, port));
        QCOMPARE(player.portStats(port).shown, uint64_t(shown));
    }
}

void TestKorvMPlayer::heldFrameKeepsItsPicture_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("H.264") << int(cliptest::Format::H264);
    QTest::newRow("H.265") << int(cliptest::Format::H265);
}

void TestKorvMPlayer::heldFrameKeepsItsPicture()
{
    // A window shows the decoder's own planes; a frame still held when the decoder takes
    // them back for later pictures keeps its picture.
    QFETCH(int, format);
    lumora::ScopedManualClock clock;
    tqavclip::Options options = recordingOptions();
    options.format = cliptest::Format(format);
    const tqavclip::Stream &clip = stream(options);
    auto surface = shownSurface(clip.width, clip.height);
    QVERIFY(surface);

    korv::KorvMPlayer player;
    const int port = playbackFed(player, clip, surface->handle());
    QVERIFY(port >= 0);
    QTRY_VERIFY(surface->currentFrame());
    const nativewindow::FramePtr first = surface->currentFrame();
    QCOMPARE(planesMd5(*first), clip.clip.frameMd5.at(0));
    const int later = 6;
    for (int shown = 2; shown <= later; ++shown) {
        clock->advanceMs(40);
        QVERIFY(waitSettled(player, port));
        QCOMPARE(player.portStats(port).shown, uint64_t(shown));
    }
    QTRY_COMPARE(planesMd5(*surface->currentFrame()), clip.clip.frameMd5.at(later - 1));
    QCOMPARE(planesMd5(*first), clip.clip.frameMd5.at(0));
}

void TestKorvMPlayer::captureWritesTheShownPicture()
{
    const tqavclip::Stream &clip = stream(h264Options());
    korv::KorvMPlayer player;
    const int port = player.GetPort(11, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2) != 0);
    // Nothing is shown yet: nothing to capture.
    QCOMPARE(player.Capture(port, "none.bmp", KORV_CAPTURE_BMP), 0);
    QVERIFY(!QFile::exists("none.bmp"));
    QVERIFY(player.Play(port, 0, 0) != 0);
    QVERIFY(feedAll(player, port, {clip.bytes()}));
    QTRY_COMPARE(player.portStats(port).shown, uint64_t(clip.frames.size()));

    QVERIFY(player.SetColor(port, 100, 64, 64, 64) != 0);
    QVERIFY(player.Capture(port, "shot.bmp", KORV_CAPTURE_BMP) != 0);
    QFile file("shot.bmp");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(2), QByteArray("BM"));
    file.close();
    QImage written("shot.bmp", "BMP");
    QCOMPARE(written.size(), QSize(clip.width, clip.height));

    // What is written is the picture as shown: the last frame with the colour applied.
    QVERIFY(player.Capture(port, "shot2.bmp", KORV_CAPTURE_BMP) != 0);
    QImage plain("shot2.bmp", "BMP");
    QCOMPARE(plain.convertToFormat(QImage::Format_RGB32),
             written.convertToFormat(QImage::Format_RGB32));
    QVERIFY(player.SetColor(port, 64, 64, 64, 64) != 0);
    QVERIFY(player.Capture(port, "neutral.bmp", KORV_CAPTURE_BMP) != 0);
    QVERIFY(meanGrey(written) > meanGrey(QImage("neutral.bmp", "BMP")) + 10);

    QCOMPARE(player.Capture(port, "shot.png", 2), 0);
    QCOMPARE(player.Capture(port, "no-such-folder/shot.bmp", KORV_CAPTURE_BMP), 0);
    QCOMPARE(player.Capture(port, nullptr, KORV_CAPTURE_BMP), 0);
}

void TestKorvMPlayer::colourAndRegionChangeWhatIsShown_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QRect>("region");   // left, top, right, bottom in window pixels
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("crop");     // the part of the picture then shown
    QTest::addColumn<int>("greyChange"); // sign of the change of the shown picture
    QTest::newRow("brighter") << 128 << QRect() << QSize(320, 240) << QRect() << 1;
    QTest::newRow("darker") << 10 << QRect() << QSize(320, 240) << QRect() << -1;
    QTest::newRow("out of scale is held at the top") << 500 << QRect() << QSize(320, 240)
                                                     << QRect() << 1;
    QTest::newRow("zoom into the top left quarter")
        << 64 << QRect(QPoint(0, 0), QPoint(159, 119)) << QSize(320, 240)
        << QRect(0, 0, 160, 120) << 0;
    QTest::newRow("region in pixels of a larger window")
        << 64 << QRect(QPoint(320, 240), QPoint(639, 479)) << QSize(640, 480)
        << QRect(160, 120, 160, 120) << 0;
}

void TestKorvMPlayer::colourAndRegionChangeWhatIsShown()
{
    QFETCH(int, brightness);
    QFETCH(QRect, region);
    QFETCH(QSize, window);
    QFETCH(QRect, crop);
    QFETCH(int, greyChange);
    const tqavclip::Stream &clip = stream(h264Options());
    auto surface = shownSurface(window.width(), window.height());
    QVERIFY(surface);
    korv::KorvMPlayer player;
    const int port = openPort(player, KORV_STREAM_LIVE, surface->handle());
    QVERIFY(port >= 0);
    QVERIFY(feedAll(player, port, {clip.bytes()}));
    QTRY_COMPARE(player.portStats(port).shown, uint64_t(clip.frames.size()));
    QTRY_VERIFY(surface->currentFrame());
    QTRY_VERIFY(showsNewest(*surface));
    const QImage before = surface->grab().toImage();

    // Applied to the picture on screen at once, with no new frame.
    QVERIFY(player.SetColor(port, brightness, 64, 64, 64) != 0);
    if (!region.isNull())
        QVERIFY(player.SetDisplayRegion(port, surface->handle(), region.left(), region.top(),
                                        region.right(), region.bottom(), 1) != 0);
    QTRY_COMPARE(surface->currentFrame()->crop, crop);
    int b = 0, c = 0, s = 0, h = 0;
    QVERIFY(player.GetColor(port, &b, &c, &s, &h) != 0);
    QCOMPARE(b, std::clamp(brightness, 0, 128));
    QCOMPARE(c, 64);
    QTRY_VERIFY(showsNewest(*surface));
    const QImage after = surface->grab().toImage();
    const double change = meanGrey(after) - meanGrey(before);
    if (greyChange != 0)
        QVERIFY2(change * greyChange > 10, qPrintable(QString::number(change)));
    else
        QVERIFY(after != before);
    if (!crop.isEmpty()) {
        // The region fills the window.
        const QImage expected = nativewindow::toImage(*surface->currentFrame());
        QCOMPARE(expected.size(), crop.size());
        const QPoint inside(window.width() / 2 + 3, window.height() / 2 + 3);
        const QPoint source(inside.x() * crop.width() / window.width(),
                            inside.y() * crop.height() / window.height());
        QVERIFY(qAbs(qGray(after.pixel(inside)) - qGray(expected.pixel(source))) < 24);
        // Switched off, the whole picture is shown again.
        QVERIFY(player.SetDisplayRegion(port, surface->handle(), 0, 0, 0, 0, 0) != 0);
        QTRY_COMPARE(surface->currentFrame()->crop, QRect());
    }
    QCOMPARE(player.SetDisplayRegion(port, 1, 10, 10, 5, 20, 1), 0);
}

void TestKorvMPlayer::drawCallbackPaintsOverTheFrame()
{
    const tqavclip::Stream &clip = stream(h264Options());
    auto surface = shownSurface(clip.width, clip.height);
    QVERIFY(surface);
    korv::KorvMPlayer player;
    player.GetPort(11, 0, 0, 0);
    const int port = openPort(player, KORV_STREAM_LIVE, surface->handle());
    QVERIFY(port >= 0);
    struct Seen
    {
        std::atomic<int> port{-1};
        std::atomic<int> calls{0};
    } seen;
    const KorvDrawCallback draw = [](int drawnPort, intptr_t context, void *user) {
        auto *record = static_cast<Seen *>(user);
        record->port = drawnPort;
        ++record->calls;
        reinterpret_cast<QPainter *>(context)->fillRect(QRect(0, 0, 10, 10), Qt::red);
    };
    QVERIFY(player.RegisterDrawCallback(port, draw, &seen) != 0);
    QVERIFY(feedAll(player, port, {clip.bytes()}));
    QTRY_VERIFY(seen.calls > 0);
    QCOMPARE(seen.port.load(), port);
    QImage shown = surface->grab().toImage();
    QCOMPARE(QColor(shown.pixel(5, 5)), QColor(Qt::red));
    QVERIFY(QColor(shown.pixel(100, 100)) != QColor(Qt::red));

    // Stopped, the window's overlay is gone with it.
    QVERIFY(player.Stop(port) != 0);
    const int calls = seen.calls;
    shown = surface->grab().toImage();
    QCOMPARE(seen.calls.load(), calls);
}

void TestKorvMPlayer::fullBufferRefusesUntilItDrains()
{
    lumora::ScopedManualClock clock;
    tqavclip::Options options;
    options.secondsPerFrame = 1;
    const tqavclip::Stream &clip = stream(options);
    const int largest = largestFrame(clip);
    const int buffer = largest * 2 + 100;

    korv::KorvMPlayer player;
    const int port = openPort(player, KORV_STREAM_PLAYBACK, 0, buffer);
    QVERIFY(port >= 0);
    // More than the whole buffer at once is never taken.
    const QByteArray all = clip.bytes();
    QCOMPARE(player.InputData(port, all.constData(), 2, buffer + 1), 0);

    int fed = fillUntilRefused(player, port, clip);
    QVERIFY2(fed >= 0 && fed < clip.frames.size(), qPrintable(QString::number(fed)));
    QCOMPARE(player.InputData(port, clip.frames[fed].constData(), 2, clip.frames[fed].size()),
             0);
    QVERIFY(player.portStats(port).refusedFeeds >= 2);

    // As pictures go on screen the buffer drains and takes the rest.
    while (fed < clip.frames.size()) {
        clock->advanceMs(40);
        QVERIFY(waitSettled(player, port));
        while (fed < clip.frames.size()
               && player.InputData(port, clip.frames[fed].constData(), 2,
                                   clip.frames[fed].size()))
            ++fed;
    }
    for (int i = 0; i < clip.frames.size(); ++i) {
        clock->advanceMs(40);
        QVERIFY(waitSettled(player, port));
    }
    QCOMPARE(player.portStats(port).shown, uint64_t(clip.frames.size()));
}

void TestKorvMPlayer::resetSourceBufferDropsWhatWaits()
{
    lumora::ScopedManualClock clock;
    tqavclip::Options options;
    options.secondsPerFrame = 1;
    const tqavclip::Stream &clip = stream(options);
    const int buffer = largestFrame(clip) * 2 + 100;

    korv::KorvMPlayer player;
    QCOMPARE(player.ResetSourceBuffer(7), 0);
    const int port = openPort(player, KORV_STREAM_PLAYBACK, 0, buffer);
    QVERIFY(port >= 0);
    const int fed = fillUntilRefused(player, port, clip);
    QVERIFY2(fed >= 0 && fed < clip.frames.size(), qPrintable(QString::number(fed)));
    QVERIFY(waitSettled(player, port));
    const uint64_t shownBefore = player.portStats(port).shown;

    // What waits is dropped, as a seek wants: the full buffer takes the next frame at once,
    // and the next picture on screen is that frame's (the clip's first again, a key frame).
    // The frames dropped never go on screen.
    QVERIFY(player.ResetSourceBuffer(port) != 0);
    QVERIFY(player.InputData(port, clip.frames[0].constData(), 2, clip.frames[0].size()) != 0);
    for (int i = 0; i < clip.frames.size(); ++i) {
        clock->advanceMs(40);
        QVERIFY(waitSettled(player, port));
    }
    QCOMPARE(player.portStats(port).shown, shownBefore + 1);
    QCOMPARE(player.GetPlayedTimeEx(port), options.firstSeconds);
}

void TestKorvMPlayer::shownNoticeTellsPicturesAndRoom()
{
    lumora::ScopedManualClock clock;
    tqavclip::Options options;
    options.secondsPerFrame = 1;
    const tqavclip::Stream &clip = stream(options);
    const int largest = largestFrame(clip);

    korv::KorvMPlayer player;
    ShownNotices notices;
    QCOMPARE(KorvMPlayer_SetShownNotice(&player, 7, &ShownNotices::onShown, &notices),
             KORV_NOTICE_NONE);
    // A buffer of two frames: the feed is refused while pictures wait for their time.
    const int port = openPort(player, KORV_STREAM_PLAYBACK, 0, largest * 2 + 100);
    QVERIFY(port >= 0);
    QCOMPARE(KorvMPlayer_SetShownNotice(&player, port, &ShownNotices::onShown, &notices),
             KORV_NOTICE_SHOWN);
    QVERIFY(player.InputData(port, clip.header.constData(), 1, clip.header.size()) != 0);
    int fed = 0;
    const auto feed = [&] {
        while (fed < clip.frames.size()
               && player.InputData(port, clip.frames[fed].constData(), 2,
                                   clip.frames[fed].size()))
            ++fed;
    };
    feed();
    QVERIFY(waitSettled(player, port));
    feed();
    QVERIFY(fed < clip.frames.size());
    QVERIFY(waitSettled(player, port));
    QCOMPARE(player.portStats(port).shown, uint64_t(1));
    // Each picture is told as it goes on screen, and the refused feed once it has room: a
    // feeder that tries again only when told takes the whole clip.
    int told = notices.count;
    while (fed < clip.frames.size()) {
        clock->advanceMs(40);
        QVERIFY(waitSettled(player, port));
        QVERIFY2(notices.count >= told + 2, qPrintable(QString::number(notices.count - told)));
        told = notices.count;
        const int before = fed;
        feed();
        QVERIFY(fed > before);
    }
    QVERIFY(notices.count >= int(player.portStats(port).shown));

    // Once stopped, the pictures still in the port are shown untold.
    const uint64_t shownBefore = player.portStats(port).shown;
    QCOMPARE(KorvMPlayer_SetShownNotice(&player, port, nullptr, nullptr), KORV_NOTICE_SHOWN);
    told = notices.count;
    for (int i = 0; i < clip.frames.size(); ++i) {
        clock->advanceMs(40);
        QVERIFY(waitSettled(player, port));
    }
    QCOMPARE(player.portStats(port).shown, uint64_t(clip.frames.size()));
    QVERIFY(player.portStats(port).shown > shownBefore);
    QCOMPARE(notices.count.load(), told);
}

void TestKorvMPlayer::badInputIsDropped_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("decoded"); // -1: every frame of the clip
    QTest::newRow("truncated frame header") << "truncated" << -1;
    QTest::newRow("frame longer than its bytes") << "length" << -1;
    QTest::newRow("bad header checksum") << "checksum" << -1;
    QTest::newRow("garbage between frames") << "garbage" << -1;
    QTest::newRow("frame longer than the buffer") << "huge" << -1;
    // Without a header the key frame names the codec.
    QTest::newRow("no stream header") << "noheader" << -1;
}

void TestKorvMPlayer::badInputIsDropped()
{
    QFETCH(QString, damage);
    QFETCH(int, decoded);
    const tqavclip::Stream &clip = stream(h264Options());
    const int count = clip.frames.size();
    // A damaged copy of a frame goes in before every third frame.
    QByteArray bytes = damage == "noheader" ? QByteArray() : clip.header;
    for (int i = 0; i < count; ++i) {
        QByteArray bad = clip.frames.at(std::max(1, i));
        if (damage == "truncated") {
            bad = bad.left(10);
        } else if (damage == "length" || damage == "huge") {
            // Claims more bytes than follow (checksum kept right, so only the length lies).
            const quint32 total = damage == "huge" ? 64u * 1024 * 1024 : quint32(bad.size() + 9);
            const quint32 old = qFromLittleEndian<quint32>(bad.constData() + 12);
            qToLittleEndian<quint32>(total, bad.data() + 12);
            unsigned sum = uint8_t(bad[23]);
            for (int b = 0; b < 4; ++b)
                sum += uint8_t(total >> (8 * b)) - uint8_t(old >> (8 * b));
            bad[23] = char(sum);
        } else if (damage == "checksum") {
            bad[23] = char(bad[23] + 1);
        } else if (damage == "garbage") {
            bad = QByteArray(333, 'T') + "TQA";
        } else {
            bad.clear();
        }
        if (i % 3 == 1)
            bytes += bad;
        bytes += clip.frames.at(i);
    }
    korv::KorvMPlayer player;
    const int port = openPort(player, KORV_STREAM_LIVE, 0);
    QVERIFY(port >= 0);
    QVERIFY(feedAll(player, port, tqavclip::randomSplits(bytes, QByteArray(), 5)));
    QVERIFY(waitSettled(player, port));
    const PortStats stats = player.portStats(port);
    QCOMPARE(stats.decoded, uint64_t(decoded < 0 ? count : decoded));
    if (damage == "noheader")
        QCOMPARE(stats.dropped, uint64_t(0));
    else
        QVERIFY(stats.damaged > 0);
}

// Plays a file port on the manual clock until its end was told or nothing more comes.
static bool playFileToEnd(korv::KorvMPlayer &player, int port, lumora::ManualClock &clock,
                          const FileCalls &calls,
                          const std::function<bool(korv::KorvMPlayer &, int)> &settle)
{
    const int endsBefore = calls.ends;
    for (int step = 0; step < 400 && calls.ends == endsBefore; ++step) {
        if (!settle(player, port))
            return false;
        clock.advanceMs(100);
    }
    return settle(player, port) && calls.ends == endsBefore + 1;
}

void TestKorvMPlayer::filePlaysToItsEndAndSeeks()
{
    lumora::ScopedManualClock clock;
    const tqavclip::Options options = recordingOptions();
    const tqavclip::Stream &clip = stream(options);
    const QString path = QDir::current().absoluteFilePath("34_0_20260101000000.dav");
    QVERIFY(writeFile(path, davBytes(clip, 3) + davTrailer(3)));

    korv::KorvMPlayer player;
    const int port = player.GetPort(11, 0, 0, 0);
    FileCalls calls;
    QVERIFY(player.OpenFile(port, QFile::encodeName(path).constData(), &FileCalls::onEvent,
                            &calls, &FileCalls::onEnd, &calls)
            != 0);
    QVERIFY(player.Play(port, 0, 0) != 0);
    const auto settle = [this](korv::KorvMPlayer &p, int n) { return waitSettled(p, n); };
    QCOMPARE(player.GetFileTotalTime(port), clip.frames.size() - 1);
    QVERIFY(settle(player, port));
    QCOMPARE(calls.events.load(), 1);
    QCOMPARE(calls.port.load(), port);
    QCOMPARE(player.GetPlayedTime(port), 0);
    QCOMPARE(player.GetPosition(port), 0.0f);

    // Paused, stepped and sped up like a playback stream.
    QCOMPARE(player.portStats(port).shown, uint64_t(1));
    QVERIFY(player.Pause(port, 1) != 0);
    clock->advanceMs(1000);
    QVERIFY(settle(player, port));
    QCOMPARE(player.portStats(port).shown, uint64_t(1));
    QVERIFY(player.OneByOne(port) != 0);
    QVERIFY(settle(player, port));
    QCOMPARE(player.portStats(port).shown, uint64_t(2));
    QCOMPARE(player.GetPlayedTime(port), 1);
    QVERIFY(player.Play(port, 0, 0) != 0);
    QVERIFY(settle(player, port));
    int level = 0;
    QVERIFY(player.Fast(port, &level) != 0);
    QCOMPARE(level, 1);
    // Going on, the next picture is due one interval of the normal rate later; after it they
    // come at 50 a second.
    clock->advanceMs(40);
    QVERIFY(settle(player, port));
    QCOMPARE(player.portStats(port).shown, uint64_t(3));
    for (int i = 0; i < 3; ++i) {
        clock->advanceMs(20);
        QVERIFY(settle(player, port));
    }
    QCOMPARE(player.portStats(port).shown, uint64_t(6));

    QVERIFY(playFileToEnd(player, port, *clock, calls, settle));
    const PortStats stats = player.portStats(port);
    QCOMPARE(stats.shown, uint64_t(clip.frames.size()));
    QCOMPARE(stats.damaged, uint64_t(0));
    QCOMPARE(player.GetPlayedTime(port), clip.frames.size() - 1);
    QCOMPARE(player.GetPosition(port), 1.0f);
    // The end is told once, however long the port stays at it.
    clock->advanceMs(2000);
    QVERIFY(settle(player, port));
    QCOMPARE(calls.ends.load(), 1);

    // Halfway is the picture stamped halfway through the recording.
    QVERIFY(player.SetPosition(port, 0.5f) != 0);
    QVERIFY(settle(player, port));
    QCOMPARE(player.GetPlayedTime(port), (clip.frames.size() - 1) / 2);
    QCOMPARE(player.GetPosition(port), 0.5f);
    QCOMPARE(player.GetPlayedTimeEx(port), options.firstSeconds + (clip.frames.size() - 1) / 2);
    QCOMPARE(player.SetPosition(port, 1.5f), 0);
    // Played on from there, it reaches the end again.
    QVERIFY(playFileToEnd(player, port, *clock, calls, settle));
    QCOMPARE(calls.ends.load(), 2);

    QCOMPARE(player.CloseStream(port), 0); // a file port has no stream to close
    QVERIFY(player.CloseFile(port) != 0);
    QCOMPARE(player.CloseFile(port), 0);
    QCOMPARE(player.GetFileTotalTime(port), -1);
    QVERIFY(player.FreePort(port) != 0);
}

void TestKorvMPlayer::damagedFilesPlayWhatIsValid_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("shown"); // -1: does not open; -2: every frame
    QTest::newRow("no trailer") << "notrailer" << -2;
    QTest::newRow("cut in the last frame") << "cut" << 24;
    QTest::newRow("trailer with garbage") << "trailergarbage" << -2;
    QTest::newRow("garbage in place of the trailer") << "garbageend" << -2;
    QTest::newRow("corrupt frames in the middle") << "corrupt" << -3;
    QTest::newRow("only the stream header and a trailer") << "headeronly" << -1;
    QTest::newRow("not a recording") << "text" << -1;
    QTest::newRow("empty") << "empty" << -1;
    QTest::newRow("missing") << "missing" << -1;
}

void TestKorvMPlayer::damagedFilesPlayWhatIsValid()
{
    QFETCH(QString, damage);
    QFETCH(int, shown);
    lumora::ScopedManualClock clock;
    const tqavclip::Stream &clip = stream(recordingOptions());
    const int count = clip.frames.size();
    QByteArray bytes = davBytes(clip, 9);
    if (damage == "cut")
        bytes.chop(clip.frames.last().size() / 2);
    else if (damage == "trailergarbage")
        bytes += QByteArray("manufactory:\xff\x01zz\x00\x07", 16).leftJustified(16, 'q');
    else if (damage == "garbageend")
        bytes += QByteArray(16, '\xee');
    else if (damage == "corrupt")
        bytes.replace(bytes.indexOf("TQAV", bytes.size() / 2), 30, QByteArray(30, '\x5a'));
    else if (damage == "headeronly")
        bytes = clip.header;
    else if (damage == "text")
        bytes = "this is a note, not a recording\n";
    else if (damage == "empty")
        bytes.clear();
    if (damage != "notrailer" && damage != "trailergarbage" && damage != "garbageend"
        && damage != "text" && damage != "empty")
        bytes += davTrailer(3);
    const QString path = QDir::current().absoluteFilePath("file.dav");
    QFile::remove(path);
    if (damage != "missing")
        QVERIFY(writeFile(path, bytes));

    korv::KorvMPlayer player;
    const int port = player.GetPort(11, 0, 0, 0);
    FileCalls calls;
    const int opened = player.OpenFile(port, QFile::encodeName(path).constData(),
                                       &FileCalls::onEvent, &calls, &FileCalls::onEnd, &calls);
    if (shown == -1) {
        QCOMPARE(opened, 0);
        QCOMPARE(player.GetFileTotalTime(port), -1);
        // The port is still free to take a stream.
        QVERIFY(player.OpenStream(port, KORV_STREAM_PLAYBACK, twoMiB, 2) != 0);
        return;
    }
    QVERIFY(opened != 0);
    QVERIFY(player.Play(port, 0, 0) != 0);
    const auto settle = [this](korv::KorvMPlayer &p, int n) { return waitSettled(p, n); };
    QVERIFY(playFileToEnd(player, port, *clock, calls, settle));
    const PortStats stats = player.portStats(port);
    if (shown == -3) {
        QVERIFY(stats.shown > 0 && stats.shown < uint64_t(count));
        QVERIFY(stats.damaged > 0);
    } else {
        QCOMPARE(stats.shown, uint64_t(shown == -2 ? count : shown));
    }
    QCOMPARE(calls.ends.load(), 1);
}

void TestKorvMPlayer::talkPortPlaysBySoundAndVolume_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<QString>("sound"); // the slots 25 and 26 called, in order
    QTest::addColumn<int>("peak");
    QTest::addColumn<bool>("played");
    QTest::newRow("full volume plays as received") << 65535 << "" << 10000 << true;
    QTest::newRow("half volume") << 32767 << "" << 4999 << true;
    QTest::newRow("volume 0 plays silence") << 0 << "" << 0 << true;
    QTest::newRow("sound off plays nothing") << 65535 << "off" << 0 << false;
    QTest::newRow("sound off and on again") << 65535 << "off,on" << 10000 << true;
}

void TestKorvMPlayer::talkPortPlaysBySoundAndVolume()
{
    QFETCH(int, volume);
    QFETCH(QString, sound);
    QFETCH(int, peak);
    QFETCH(bool, played);
    korv::KorvMPlayer player;
    // As the engine opens a talk port.
    const int port = player.GetPort(11, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_TALK, 1048576, 0) != 0);
    QVERIFY(player.Play(port, 0, 0) != 0);
    QVERIFY(player.StartTalkAudio(port) != 0);
    QCOMPARE(player.GetVolume(port), 65535);
    QVERIFY(player.SetVolume(port, volume) != 0);
    QCOMPARE(player.SetVolume(port, 65536), 0);
    QCOMPARE(player.SetVolume(port, -1), 0);
    QCOMPARE(player.GetVolume(port) & 0xffff, volume);
    for (const QString &step : sound.split(',', Qt::SkipEmptyParts))
        QVERIFY((step == "on" ? player.PlaySound(port) : player.StopSound(port)) != 0);

    // A fifth of a second of a square wave, in blocks that split samples.
    QByteArray pcm;
    for (int i = 0; i < 1600; ++i) {
        const int16_t sample = (i / 20) % 2 ? 10000 : -10000;
        pcm.append(char(sample & 0xff)).append(char((sample >> 8) & 0xff));
    }
    for (int at = 0; at < pcm.size(); at += 333)
        QVERIFY(player.InputData(port, pcm.constData() + at, 2, std::min(333, pcm.size() - at))
                != 0);
    QVERIFY(waitSettled(player, port));
    const PortStats stats = player.portStats(port);
    QCOMPARE(stats.audioBytes, uint64_t(played ? pcm.size() : 0));
    QCOMPARE(stats.audioPeak, peak);
    QCOMPARE(stats.decoded, uint64_t(0));

    QVERIFY(player.StopTalkAudio(port) != 0);
    QVERIFY(player.InputData(port, pcm.constData(), 2, 320) != 0);
    QVERIFY(waitSettled(player, port));
    QCOMPARE(player.portStats(port).audioBytes, stats.audioBytes);
    QVERIFY(player.CloseStream(port) != 0);
    QVERIFY(player.FreePort(port) != 0);
}

void TestKorvMPlayer::microphoneDeliversFramesAtItsRate_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("frameBytes");
    QTest::newRow("talk audio: 16 bits, 8000 Hz, 20 ms frames") << 16 << 8000 << 320;
    QTest::newRow("8 bits, 8000 Hz") << 8 << 8000 << 400;
    QTest::newRow("16 bits, 16000 Hz, frames of an odd sample count") << 16 << 16000 << 1202;
}

// SDL's dummy driver stands for the microphone: silence at the asked rate, in real time.
void TestKorvMPlayer::microphoneDeliversFramesAtItsRate()
{
    QFETCH(int, bits);
    QFETCH(int, rate);
    QFETCH(int, frameBytes);
    korv::KorvMPlayer player;
    CapturedAudio captured;
    QVERIFY(player.OpenAudioCapture(&CapturedAudio::onFrame, bits, rate, frameBytes, 0,
                                    &captured)
            != 0);
    QTRY_VERIFY(captured.count() > 0);
    const int first = captured.count();
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::qWait(600);
    const int last = captured.count();
    const double seconds = elapsed.elapsed() / 1000.0;
    QVERIFY(player.CloseAudioCapture() != 0);
    const int afterClose = captured.count();

    const double samplesPerSecond = double(last - first) * frameBytes / (bits / 8) / seconds;
    QVERIFY2(samplesPerSecond > rate * 0.4 && samplesPerSecond < rate * 1.6,
             qPrintable(QString::number(samplesPerSecond)));
    const char silence = bits == 8 ? char(0x80) : char(0);
    for (const QByteArray &frame : captured.frames) {
        QCOMPARE(frame.size(), frameBytes);
        QCOMPARE(frame.count(silence), frameBytes);
    }
    QVERIFY(anotherMicrophoneDelivers());
    QCOMPARE(captured.count(), afterClose);
}

void TestKorvMPlayer::microphoneRefusesWhatItCannotDeliver()
{
    korv::KorvMPlayer player;
    CapturedAudio captured;
    // Nothing asked: success, and nothing is opened.
    QVERIFY(player.OpenAudioCapture(&CapturedAudio::onFrame, 0, 0, 0, 0, &captured) != 0);
    QVERIFY(anotherMicrophoneDelivers());
    QCOMPARE(captured.count(), 0);
    QVERIFY(player.CloseAudioCapture() != 0);

    const struct { int bits, rate, frameBytes; } refused[] = {
        {12, 8000, 320}, {16, 0, 320}, {16, 8000, 0}, {16, 8000, 321}, {16, 8000, -2},
        {16, 8000, 1 << 30}, {16, 1 << 30, 320}};
    for (const auto &asked : refused)
        QCOMPARE(player.OpenAudioCapture(&CapturedAudio::onFrame, asked.bits, asked.rate,
                                         asked.frameBytes, 0, &captured),
                 0);
    QCOMPARE(player.OpenAudioCapture(nullptr, 16, 8000, 320, 0, &captured), 0);
    // One microphone: a second open is refused until the first is closed.
    QVERIFY(player.OpenAudioCapture(&CapturedAudio::onFrame, 16, 8000, 320, 0, &captured) != 0);
    QCOMPARE(player.OpenAudioCapture(&CapturedAudio::onFrame, 16, 8000, 320, 0, &captured), 0);
    QVERIFY(player.CloseAudioCapture() != 0);
    QVERIFY(player.OpenAudioCapture(&CapturedAudio::onFrame, 16, 8000, 320, 0, &captured) != 0);
    player.Shutdown();
    const int afterShutdown = captured.count();
    QVERIFY(anotherMicrophoneDelivers());
    QCOMPARE(captured.count(), afterShutdown);
}

QTEST_MAIN(TestKorvMPlayer)
#include "tst_korvmplayer.moc"

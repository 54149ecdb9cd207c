// The player plays the vendors' stream types through the play adapters beside it, and keeps
// its own pipeline for the types without one and for talk ports.

#include "KorvMPlayer.h"
#include "TqavClip.h"

#include "nativewindow/VideoSurface.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <QtTest>

#include <atomic>
#include <map>
#include <memory>

namespace {

constexpr int twoMiB = 2 * 1024 * 1024;

// These are atomics because a draw need not come on the test's own thread, while the test polls
// both values.
std::atomic<int> g_drawPort{-1};
std::atomic<int> g_draws{0};

void onDraw(int port, intptr_t, void *)
{
    // The port is stored before the count goes up, so a test that has seen g_draws above 0 reads a
    // port a draw has brought, not the -1 it set beforehand.
    g_drawPort = port;
    ++g_draws;
}

// Made once per format: making a clip takes seconds on a loaded machine.
const tqavclip::Stream *clipOf(cliptest::Format format, QString *error)
{
    // The clips live as long as the process and are handed out as bare pointers, so callers must
    // not free them. A failed attempt leaves its map slot null, and the next call for that format
    // tries again.
    static std::map<int, std::unique_ptr<tqavclip::Stream>> clips;
    auto &held = clips[int(format)];
    if (!held) {
        tqavclip::Options options;
        options.format = format;
        // Only the format and the frame count are set here, so a test can take the expected
        // picture size from a fresh Options.
        options.frames = 12;
        auto made = std::make_unique<tqavclip::Stream>();
        if (!tqavclip::makeStream(options, made.get(), error))
            return nullptr;
        held = std::move(made);
    }
    return held.get();
}

// The file callbacks of a file port, as the engine counts them.
struct FileCalls
{
    std::atomic<int> events{0};
    std::atomic<int> ends{0};
    std::atomic<int> port{-1};

    // The player takes plain function pointers, so the callbacks are static and find their
    // instance through the user pointer. The instance has to stay alive for as long as the port
    // can still call back.
    static void onEvent(int port, void *user)
    {
        auto *calls = static_cast<FileCalls *>(user);
        calls->port = port;
        ++calls->events;
    }
    static void onEnd(int port, void *user)
    {
        auto *calls = static_cast<FileCalls *>(user);
        calls->port = port;
        ++calls->ends;
    }
};

// Returns null when the window is not exposed in time, so callers check the pointer before using
// it. QVERIFY cannot be used in here: it returns without a value, which does not compile in a
// function that has a result.
std::unique_ptr<nativewindow::VideoSurface> shownSurface()
{
    auto surface = std::make_unique<nativewindow::VideoSurface>();
    surface->resize(320, 240);
    surface->show();
    if (!QTest::qWaitForWindowExposed(surface.get()))
        return nullptr;
    return surface;
}

// The numbers are the stream types that GetPort routes to an adapter. Three tests share these
// rows, so a type added here runs through all three.
void addAdapterRows()
{
    QTest::addColumn<int>("streamType");
    QTest::newRow("Hik") << 2;
    QTest::newRow("Tq") << 3;
    QTest::newRow("Dh") << 1;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase first, and calls a
// slot ending in _data to fill the rows of its namesake. Each test makes its own player, so ports
// and their counts do not carry over from row to row; the clips from clipOf do.
class TestPlayerAdapters : public QObject
{
    Q_OBJECT

private slots:
    // A search path left in the environment could bring in other adapters, such as the fakes the
    // sibling test points this variable at, so it is cleared before a test makes a player.
    void initTestCase() { qunsetenv("KORVMPLAYER_PLUGIN_PATH"); }
    void streamTypesAreRouted_data();
    void streamTypesAreRouted();
    void talkPortsStayWithThePlayer();
    void adapterPortsShowTheStream_data();
    void adapterPortsShowTheStream();
    void hikBlocksGetTheStreamHeader();
    void hikPlaysStreamsWithoutAHeader_data();
    void hikPlaysStreamsWithoutAHeader();
    void badBlocksAreRefused_data();
    void badBlocksAreRefused();
    void speedLevelsAreWrittenBack();
    void playedBackPicturesAreToldUnseen_data() { addAdapterRows(); }
    void playedBackPicturesAreToldUnseen();
    void localFilesPlayToTheirEnd_data();
    void localFilesPlayToTheirEnd();
    void picturesAndColourGoThroughTheAdapter_data();
    void picturesAndColourGoThroughTheAdapter();
    void regionIsDrawnInWindowPixels_data();
    void regionIsDrawnInWindowPixels();
    void aFreedPortTakesNoCalls();
};

void TestPlayerAdapters::streamTypesAreRouted_data()
{
    QTest::addColumn<int>("streamType");
    QTest::addColumn<QString>("route");
    QTest::newRow("dahua") << 1 << "DhPlayShim";
    QTest::newRow("hik") << 2 << "HikPlayShim";
    QTest::newRow("tq and onvif") << 3 << "TqPlayShim";
    QTest::newRow("xm") << 11 << "own";
    QTest::newRow("tvt") << 17 << "own";
    QTest::newRow("lg") << 25 << "own";
    // A type nobody knows is not refused: it still gets a port, on the player's own pipeline.
    QTest::newRow("unknown") << 99 << "own";
}

void TestPlayerAdapters::streamTypesAreRouted()
{
    QFETCH(int, streamType);
    QFETCH(QString, route);
    korv::KorvMPlayer player;
    QVERIFY(player.Initialize());
    // GetPort already settles the route, before a stream is opened: type 3 answers TqPlayShim at
    // once, and opening a live stream works on either kind of route.
    const int port = player.GetPort(streamType, 0, 0, 0);
    QVERIFY(port >= 0);
    QCOMPARE(player.portRoute(port), route);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    QVERIFY(player.FreePort(port));
    QCOMPARE(player.portRoute(port), QString());
}

void TestPlayerAdapters::talkPortsStayWithThePlayer()
{
    korv::KorvMPlayer player;
    QVERIFY(player.Initialize());
    const int port = player.GetPort(2, 0, 0, 0);
    QCOMPARE(player.portRoute(port), QStringLiteral("HikPlayShim"));
    // The route chosen by GetPort is not final. Opening the port for talk takes it from the
    // adapter and puts it on the player's own pipeline under the same port number, so a caller
    // need not know the use of a port when asking for it.
    QVERIFY(player.OpenStream(port, KORV_STREAM_TALK, 1024 * 1024, 0));
    QCOMPARE(player.portRoute(port), QStringLiteral("own"));
    QVERIFY(player.Play(port, 0, 0));
    QVERIFY(player.StartTalkAudio(port));
    const QByteArray pcm(1600, '\x10');
    QVERIFY(player.InputData(port, pcm.constData(), 2, pcm.size()));
    // Bytes counted as audio and bytes counted as dropped both show that the block reached the
    // player's own sound path, so the check does not depend on how much was heard. It is polled
    // because the block may be handled after InputData has returned.
    QTRY_VERIFY(player.portStats(port).audioBytes + player.portStats(port).audioDropped > 0);
    QVERIFY(player.StopTalkAudio(port));
    QVERIFY(player.FreePort(port));
}

void TestPlayerAdapters::adapterPortsShowTheStream_data()
{
    QTest::addColumn<int>("streamType");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("headerOnEveryBlock");
    // Three types with two formats each make six rows. The H.264 rows put the header before each
    // frame and the H.265 rows send it once, so each adapter is fed both ways.
    for (const auto &type : {std::make_pair(2, "Hik"), std::make_pair(3, "Tq"),
                             std::make_pair(1, "Dh")}) {
        QTest::addRow("%s H.264, header in front", type.second)
            << type.first << int(cliptest::Format::H264) << true;
        QTest::addRow("%s H.265, header once", type.second)
            << type.first << int(cliptest::Format::H265) << false;
    }
}

void TestPlayerAdapters::adapterPortsShowTheStream()
{
    QFETCH(int, streamType);
    QFETCH(int, format);
    QFETCH(bool, headerOnEveryBlock);
    QString error;
    const tqavclip::Stream *made = clipOf(cliptest::Format(format), &error);
    QVERIFY2(made, qPrintable(error));
    const tqavclip::Stream &clip = *made;
    // clipOf leaves the size at its default, so a default Options gives the width and height the
    // decoded picture must have.
    const tqavclip::Options options;

    nativewindow::VideoSurface surface;
    surface.resize(options.width, options.height);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));

    korv::KorvMPlayer player;
    QVERIFY(player.Initialize());
    // The second port of the type is the one under test. With a lower number held as well, a draw
    // reported under the wrong port shows up in g_drawPort instead of matching by chance.
    const int other = player.GetPort(streamType, 0, 0, 0);
    const int port = player.GetPort(streamType, 0, 0, 0);
    QVERIFY(other >= 0 && port > other);
    g_draws = 0;
    g_drawPort = -1;
    QVERIFY(player.RegisterDrawCallback(port, onDraw, nullptr));
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    QVERIFY(player.Play(port, int(surface.handle()), 0));
    QVERIFY(player.InputData(port, clip.header.constData(), 2, clip.header.size()));
    for (const QByteArray &frame : clip.frames) {
        // The header has already gone in as a block of its own, so with 12 frames the H.264 rows
        // send it 13 times and the H.265 rows once.
        const QByteArray block = headerOnEveryBlock ? clip.header + frame : frame;
        QVERIFY(player.InputData(port, block.constData(), 2, block.size()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(surface.paintedFrames() >= 1, 20000);
    const nativewindow::FramePtr shown = surface.currentFrame();
    QVERIFY(shown && shown->valid());
    QCOMPARE(shown->width, options.width);
    QCOMPARE(shown->height, options.height);
    int width = 0;
    int height = 0;
    QTRY_VERIFY(player.GetPictureSize(port, &width, &height) && width == options.width);
    QCOMPARE(height, options.height);
    // The adapter's one draw callback reaches the engine with the player's own port.
    QTRY_VERIFY_WITH_TIMEOUT(g_draws.load() > 0, 20000);
    QCOMPARE(g_drawPort.load(), port);
    // This is a lower bound, because headers that are sent again or put in front of a frame count
    // as accepted bytes too.
    QVERIFY(player.portStats(port).acceptedBytes >= uint64_t(clip.bytes().size()));
    QVERIFY(player.Stop(port));
    QVERIFY(player.CloseStream(port));
    QVERIFY(player.FreePort(port));
    QVERIFY(player.FreePort(other));
}

void TestPlayerAdapters::hikBlocksGetTheStreamHeader()
{
    QString error;
    const tqavclip::Stream *made = clipOf(cliptest::Format::H264, &error);
    QVERIFY2(made, qPrintable(error));
    const tqavclip::Stream &clip = *made;
    korv::KorvMPlayer player;
    const int port = player.GetPort(2, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    QVERIFY(player.InputData(port, clip.header.constData(), 2, clip.header.size()));
    // The total holds the header twice and the frame once. With a header of 40 bytes and a frame
    // of 1000, that is 40 + (40 + 1000) = 1080; a frame passed on bare would leave it at 1040.
    QVERIFY(player.InputData(port, clip.frames[0].constData(), 2, clip.frames[0].size()));
    // The frame went with the header put in front.
    QCOMPARE(player.portStats(port).acceptedBytes,
             uint64_t(2 * clip.header.size() + clip.frames[0].size()));
    QVERIFY(player.FreePort(port));
}

void TestPlayerAdapters::hikPlaysStreamsWithoutAHeader_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("skipped"); // frames no key frame came before
    QTest::newRow("starts on a key frame") << "key" << int(cliptest::Format::H264) << 0;
    QTest::newRow("H.265 starts on a key frame") << "key" << int(cliptest::Format::H265) << 0;
    QTest::newRow("starts inside a group") << "inside" << int(cliptest::Format::H264) << 5;
    QTest::newRow("H.265 starts inside a group") << "inside" << int(cliptest::Format::H265) << 5;
    QTest::newRow("starts with the tail of a cut frame") << "cut" << int(cliptest::Format::H264)
                                                         << 0;
    QTest::newRow("a header comes after a cut frame") << "header"
                                                      << int(cliptest::Format::H265) << 0;
}

// Stored alarm video has no stream header: the header Hik opens its stream with comes from
// the first key frame, whose codec the window must show.
void TestPlayerAdapters::hikPlaysStreamsWithoutAHeader()
{
    QFETCH(QString, shape);
    QFETCH(int, format);
    QFETCH(int, skipped);
    QString error;
    const tqavclip::Stream *made = clipOf(cliptest::Format(format), &error);
    QVERIFY2(made, qPrintable(error));
    const tqavclip::Stream &clip = *made;
    const int count = clip.frames.size();
    QByteArray frames;
    for (const QByteArray &frame : clip.frames)
        frames += frame;
    // This is the last frame without its first third, so the bytes begin in the middle of a frame,
    // as after a cut at an arbitrary place. A frame of 900 bytes leaves its last 600. The tail
    // does not count as a dropped frame, so its rows expect 0.
    const QByteArray tail = clip.frames.last().mid(clip.frames.last().size() / 3);
    QVector<QByteArray> blocks;
    if (shape == "key") {
        // The frames are joined and then divided anew by randomSplits, so the player cannot count
        // on a block being one whole frame.
        blocks = tqavclip::randomSplits(frames, QByteArray(), 7);
    } else if (shape == "inside") {
        QByteArray bytes;
        // With 12 frames and 5 to skip, frames 7 to 11 go ahead of the whole clip. No key frame
        // has come before them, so these five must be dropped and the picture has to start from
        // frame 0 behind them.
        for (int i = count - skipped; i < count; ++i)
            bytes += clip.frames[i];
        blocks = tqavclip::randomSplits(bytes + frames, QByteArray(), 7);
    } else if (shape == "cut") {
        blocks = tqavclip::randomSplits(tail + frames, QByteArray(), 7);
    } else {
        // The header comes at the end of a block that starts with a cut frame, so the player has
        // to find it inside the block and not just at its front. The frames then follow, one to a
        // block.
        blocks << tail + clip.header << clip.frames;
    }

    auto surface = shownSurface();
    QVERIFY(surface);
    korv::KorvMPlayer player;
    QVERIFY(player.Initialize());
    const int port = player.GetPort(2, 0, 0, 0);
    QCOMPARE(player.portRoute(port), QStringLiteral("HikPlayShim"));
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    QVERIFY(player.Play(port, int(surface->handle()), 0));
    for (const QByteArray &block : blocks)
        QVERIFY(player.InputData(port, block.constData(), 2, block.size()));
    QTRY_VERIFY_WITH_TIMEOUT(surface->paintedFrames() >= 1, 20000);
    const nativewindow::FramePtr shown = surface->currentFrame();
    QVERIFY(shown && shown->valid());
    QCOMPARE(QSize(shown->width, shown->height), QSize(clip.width, clip.height));
    const korv::PortStats stats = player.portStats(port);
    // Dropped frames and refused feeds are counted apart: leaving out frames that cannot be
    // decoded is expected here, a refused feed is not.
    QCOMPARE(stats.dropped, uint64_t(skipped));
    QCOMPARE(stats.refusedFeeds, uint64_t(0));
    // Every frame from the key frame on went, behind one header the player made or was given.
    QVERIFY(stats.acceptedBytes >= uint64_t(frames.size() + clip.header.size()));
    QVERIFY(player.FreePort(port));
}

void TestPlayerAdapters::badBlocksAreRefused_data()
{
    QTest::addColumn<int>("streamType");
    QTest::addColumn<bool>("headerFirst");
    QTest::addColumn<QByteArray>("block");
    // The answer is what InputData returns: 1 when the block was taken, even if it is then
    // dropped, and 0 when it was refused.
    QTest::addColumn<int>("answer");
    QString error;
    const tqavclip::Stream *clip = clipOf(cliptest::Format::H264, &error);
    QVERIFY2(clip, qPrintable(error));
    // Unplayable blocks are taken and dropped, so that the caller does not offer them again;
    // nothing reaches the adapter.
    QTest::newRow("Hik: a frame before any header and key frame")
        << 2 << false << clip->frames[1] << 1;
    // QByteArray reads the literal up to its first null byte, so the block is five bytes long: the
    // four letters and the 1.
    QTest::newRow("Hik: a header cut short") << 2 << true << QByteArray("KVSH\1\0\0\0") << 1;
    QTest::newRow("Tq: a header cut short") << 3 << true << QByteArray("KVSH\1\0\0\0") << 1;
    // An empty block is refused, not dropped, so it shows up in refusedFeeds.
    QTest::newRow("Dh: empty") << 1 << true << QByteArray() << 0;
}

void TestPlayerAdapters::badBlocksAreRefused()
{
    QFETCH(int, streamType);
    QFETCH(bool, headerFirst);
    QFETCH(QByteArray, block);
    QFETCH(int, answer);
    korv::KorvMPlayer player;
    const int port = player.GetPort(streamType, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    // Only the header may count as accepted. The bad block has to leave the total at the header's
    // size, or at 0 where no header went first.
    uint64_t accepted = 0;
    if (headerFirst) {
        const QByteArray header = tqavclip::streamHeader(tqavclip::Options());
        QVERIFY(player.InputData(port, header.constData(), 2, header.size()));
        accepted = uint64_t(header.size());
    }
    QCOMPARE(player.InputData(port, block.constData(), 2, block.size()), answer);
    const korv::PortStats stats = player.portStats(port);
    QCOMPARE(stats.acceptedBytes, accepted);
    // The block must be counted once, in one of the two counters. An answer of 1 goes with dropped
    // 1 and refusedFeeds 0, an answer of 0 with dropped 0 and refusedFeeds 1.
    QCOMPARE(stats.dropped + stats.refusedFeeds, uint64_t(1));
    QCOMPARE(stats.dropped, uint64_t(answer));
    QVERIFY(player.FreePort(port));
}

void TestPlayerAdapters::speedLevelsAreWrittenBack()
{
    korv::KorvMPlayer player;
    const int port = player.GetPort(2, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_PLAYBACK, twoMiB, 2));
    QVERIFY(player.Play(port, 0, 0));
    // The steps below cannot give 99, so a Fast that leaves the variable alone is noticed.
    int level = 99;
    QVERIFY(player.Fast(port, &level));
    QCOMPARE(level, 1);
    QVERIFY(player.Slow(port, &level));
    // From level 1 the first Slow leads to 0, the normal speed, and the second to -1.
    QVERIFY(player.Slow(port, &level));
    QCOMPARE(level, -1);
    // Playing again is the way back to normal speed.
    QVERIFY(player.Play(port, 0, 0));
    // Play has put the level back to 0, so one step gives 1. Had it stayed at -1, this step would
    // give 0.
    QVERIFY(player.Fast(port, &level));
    QCOMPARE(level, 1);
    QVERIFY(player.FreePort(port));
}

void TestPlayerAdapters::localFilesPlayToTheirEnd_data()
{
    addAdapterRows();
}

// Tq and Hik raise the file event through the vendor's file-reference callback; Dh has none,
// so the player raises it itself when the file starts playing.
// A played-back stream in a window nobody sees tells its owner of every picture all the same.
void TestPlayerAdapters::playedBackPicturesAreToldUnseen()
{
    QFETCH(int, streamType);
    QString error;
    const tqavclip::Stream *made = clipOf(cliptest::Format::H264, &error);
    QVERIFY2(made, qPrintable(error));
    const tqavclip::Stream &clip = *made;
    nativewindow::VideoSurface surface; // never shown
    korv::KorvMPlayer player;
    QVERIFY(player.Initialize());
    const int port = player.GetPort(streamType, 0, 0, 0);
    QVERIFY(port >= 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_PLAYBACK, twoMiB, 2));
    QVERIFY(player.Play(port, int(surface.handle()), 0));
    // The notice is a plain function pointer, which a lambda with captures does not convert to, so
    // the counter is static. It keeps its value from row to row and is therefore set to 0 each
    // time.
    static std::atomic<int> told{0};
    told = 0;
    QCOMPARE(KorvMPlayer_SetShownNotice(&player, port, [](int, void *) { ++told; }, nullptr),
             KORV_NOTICE_SHOWN);
    QVERIFY(player.InputData(port, clip.header.constData(), 2, clip.header.size()));
    for (const QByteArray &frame : clip.frames)
        QVERIFY(player.InputData(port, frame.constData(), 2, frame.size()));
    // The count must reach the number of frames, not just rise, while the paint count stays at 0:
    // the notices do not depend on the window painting anything.
    QTRY_VERIFY_WITH_TIMEOUT(told.load() >= clip.frames.size(), 20000);
    QCOMPARE(surface.paintedFrames(), 0);
    QVERIFY(player.Stop(port));
    QVERIFY(player.CloseStream(port));
}

void TestPlayerAdapters::localFilesPlayToTheirEnd()
{
    QFETCH(int, streamType);
    QString error;
    const tqavclip::Stream *clip = clipOf(cliptest::Format::H264, &error);
    QVERIFY2(clip, qPrintable(error));
    // The clip is followed by a 16 byte trailer naming the stream type. For type 2 that is the 13
    // characters manufactory:2 and three null bytes.
    const QByteArray bytes = clip->bytes()
                             + QByteArray("manufactory:" + QByteArray::number(streamType))
                                   .leftJustified(16, '\0');
    // The type is part of the name, so the rows do not write over each other's file.
    const QString path = QDir::current().absoluteFilePath(QString("clip%1.dav").arg(streamType));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Closing writes out what QFile still holds in its buffer. Without it the player could open a
    // file that lacks its end.
    file.close();

    auto surface = shownSurface();
    QVERIFY(surface);
    korv::KorvMPlayer player;
    QVERIFY(player.Initialize());
    const int port = player.GetPort(streamType, 0, 0, 0);
    FileCalls calls;
    QVERIFY(player.OpenFile(port, QFile::encodeName(path).constData(), &FileCalls::onEvent,
                            &calls, &FileCalls::onEnd, &calls));
    QVERIFY(player.GetFileTotalTime(port) >= 0);
    QVERIFY(player.Play(port, int(surface->handle()), 0));
    QTRY_COMPARE_WITH_TIMEOUT(calls.ends.load(), 1, 20000);
    // Once the end has been reported the file event must have come as well, so it is compared
    // without waiting.
    QCOMPARE(calls.events.load(), 1);
    QCOMPARE(calls.port.load(), port);
    QVERIFY(surface->currentFrame());
    // Seeking by position plays on from there, to the end again.
    QVERIFY(player.SetPosition(port, 0.5f));
    QVERIFY(player.Play(port, int(surface->handle()), 0));
    QTRY_COMPARE_WITH_TIMEOUT(calls.ends.load(), 2, 20000);
    // The file event belongs to opening the file, not to each run through it: playing on from the
    // middle brings a second end but no second event.
    QCOMPARE(calls.events.load(), 1);
    const float position = player.GetPosition(port);
    QVERIFY(position >= 0.0f && position <= 1.0f);
    QVERIFY(player.Stop(port));
    QVERIFY(player.CloseFile(port));
    QVERIFY(player.FreePort(port));
    // Stop, CloseFile and FreePort are not the end of the file, so the count stays at 2.
    QCOMPARE(calls.ends.load(), 2);
}

void TestPlayerAdapters::picturesAndColourGoThroughTheAdapter_data()
{
    addAdapterRows();
}

void TestPlayerAdapters::picturesAndColourGoThroughTheAdapter()
{
    QFETCH(int, streamType);
    QString error;
    const tqavclip::Stream *clip = clipOf(cliptest::Format::H264, &error);
    QVERIFY2(clip, qPrintable(error));
    auto surface = shownSurface();
    QVERIFY(surface);
    korv::KorvMPlayer player;
    const int port = player.GetPort(streamType, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    QVERIFY(player.Play(port, int(surface->handle()), 0));
    const QByteArray bytes = clip->bytes();
    QVERIFY(player.InputData(port, bytes.constData(), 2, bytes.size()));
    QTRY_VERIFY_WITH_TIMEOUT(surface->currentFrame(), 20000);
    // Let the last frame reach the window, so the capture and the window agree.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The same frame before and after 200 ms means that no new picture came in between.
            // The lambda is run again until that holds or the 20 seconds are over.
            const nativewindow::FramePtr shown = surface->currentFrame();
            QTest::qWait(200);
            return shown == surface->currentFrame();
        }(),
        20000);

    const QString bmp = QDir::current().absoluteFilePath(QString("shot%1.bmp").arg(streamType));
    QVERIFY(player.Capture(port, QFile::encodeName(bmp).constData(), KORV_CAPTURE_BMP));
    const QImage expected = nativewindow::toImage(*surface->currentFrame());
    // Images of different formats are unequal to QImage even when their pixels look the same, so
    // both sides are brought to RGB32 first.
    QCOMPARE(QImage(bmp).convertToFormat(QImage::Format_RGB32),
             expected.convertToFormat(QImage::Format_RGB32));
    // Only bitmaps are asked for.
    QCOMPARE(player.Capture(port, QFile::encodeName(bmp).constData(), 2), 0);

    // Brightness differs from the three other values, so mixing it up with contrast would fail the
    // comparisons below.
    QVERIFY(player.SetColor(port, 100, 64, 64, 64));
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    int hue = 0;
    QVERIFY(player.GetColor(port, &brightness, &contrast, &saturation, &hue));
    QCOMPARE(brightness, 100);
    QCOMPARE(contrast, 64);
    // The right and bottom edges belong to the region, so 0, 0, 159, 119 covers 160 x 120 window
    // pixels. The last argument turns the region on; the next call passes 0 there and clears it.
    QVERIFY(player.SetDisplayRegion(port, 0, 0, 0, 159, 119, 1));
    QVERIFY(player.SetDisplayRegion(port, 0, 0, 0, 0, 0, 0));
    QVERIFY(player.SetVolume(port, 32767));
    QVERIFY(player.FreePort(port));
}

void TestPlayerAdapters::regionIsDrawnInWindowPixels_data()
{
    // The crop is the region scaled by picture size over window size, on each axis separately. In
    // the 480 x 180 window x goes by 320/480 and y by 240/180: left 240 becomes 160, the width of
    // 240 becomes 160 and the height of 90 becomes 120.
    QTest::addColumn<int>("streamType");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("region"); // left, top, right, bottom in window pixels
    QTest::addColumn<QRect>("crop");   // the part of the 320 x 240 picture then shown
    // A QRect made from two points includes both of them, so 320 to 639 is 320 pixels wide, and
    // half of that is the crop's 160.
    QTest::newRow("Hik, window twice the picture, bottom right quarter")
        << 2 << QSize(640, 480) << QRect(QPoint(320, 240), QPoint(639, 479))
        << QRect(160, 120, 160, 120);
    QTest::newRow("Tq, window half the picture, top left quarter")
        << 3 << QSize(160, 120) << QRect(QPoint(0, 0), QPoint(79, 59)) << QRect(0, 0, 160, 120);
    QTest::newRow("Dh, wide window, top right quarter")
        << 1 << QSize(480, 180) << QRect(QPoint(240, 0), QPoint(479, 89))
        << QRect(160, 0, 160, 120);
    QTest::newRow("Hik, window of the picture's size, middle")
        << 2 << QSize(320, 240) << QRect(QPoint(80, 60), QPoint(239, 179))
        << QRect(80, 60, 160, 120);
}

void TestPlayerAdapters::regionIsDrawnInWindowPixels()
{
    QFETCH(int, streamType);
    QFETCH(QSize, window);
    QFETCH(QRect, region);
    QFETCH(QRect, crop);
    QString error;
    const tqavclip::Stream *clip = clipOf(cliptest::Format::H264, &error);
    QVERIFY2(clip, qPrintable(error));
    nativewindow::VideoSurface surface;
    surface.resize(window);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    korv::KorvMPlayer player;
    const int port = player.GetPort(streamType, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    QVERIFY(player.Play(port, int(surface.handle()), 0));
    // Before the first picture nothing says where the drawn area lies in it.
    QCOMPARE(player.SetDisplayRegion(port, 0, region.left(), region.top(), region.right(),
                                     region.bottom(), 1),
             0);
    const QByteArray bytes = clip->bytes();
    QVERIFY(player.InputData(port, bytes.constData(), 2, bytes.size()));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const nativewindow::FramePtr shown = surface.currentFrame();
            QTest::qWait(200);
            // Two null frames would compare equal, and nothing has waited for a first picture
            // before this point, so the frame has to exist as well.
            return shown && shown == surface.currentFrame();
        }(),
        20000);
    // This is taken while no region is set, so it is the whole picture from which the expected
    // part is cut below.
    const QImage picture = nativewindow::toImage(*surface.currentFrame());
    QCOMPARE(picture.size(), QSize(320, 240));

    QVERIFY(player.SetDisplayRegion(port, 0, region.left(), region.top(), region.right(),
                                    region.bottom(), 1));
    // The crop is carried by the frame. No new picture is fed after the region is set, so the
    // frame the window already holds has to get it.
    QTRY_COMPARE(surface.currentFrame()->crop, crop);
    // The window shows that area of the decoded picture, filling the window.
    QImage expected = picture.copy(crop).scaled(window, Qt::IgnoreAspectRatio,
                                                Qt::SmoothTransformation);
    expected = expected.convertToFormat(QImage::Format_RGB32);
    QImage shown;
    // It starts at the greatest difference two grey values can have, so the test fails if no grab
    // could be compared.
    double difference = 255;
    // The repaint may still be pending after the crop has changed, so the window is grabbed up to
    // 40 times, 25 ms apart, which gives it at least a second.
    for (int attempt = 0; attempt < 40 && difference > 12; ++attempt) {
        QTest::qWait(25);
        shown = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.size() != window)
            continue;
        double sum = 0;
        int samples = 0;
        // Every fifth pixel in both directions is compared in grey, leaving out four pixels along
        // the edges. A mean difference of up to 12 out of 255 leaves room for the window's scaling
        // to differ from QImage's.
        for (int y = 4; y < window.height() - 4; y += 5)
            for (int x = 4; x < window.width() - 4; x += 5, ++samples)
                sum += std::abs(qGray(shown.pixel(x, y)) - qGray(expected.pixel(x, y)));
        difference = samples ? sum / samples : 255;
    }
    QVERIFY2(difference <= 12, qPrintable(QString::number(difference)));
    QVERIFY(player.SetDisplayRegion(port, 0, 0, 0, 0, 0, 0));
    QTRY_COMPARE(surface.currentFrame()->crop, QRect());
    QVERIFY(player.FreePort(port));
}

void TestPlayerAdapters::aFreedPortTakesNoCalls()
{
    korv::KorvMPlayer player;
    const int port = player.GetPort(3, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    QVERIFY(player.FreePort(port));
    int level = 0;
    // The number was valid until FreePort, so the player has to check it on each call. These calls
    // fail with 0, but GetPosition fails with -1, since 0 is a valid position.
    QCOMPARE(player.Fast(port, &level), 0);
    QCOMPARE(player.Play(port, 0, 0), 0);
    QCOMPARE(player.GetPosition(port), -1.0f);
    QCOMPARE(player.Capture(port, "x.bmp", KORV_CAPTURE_BMP), 0);
}

// The class with Q_OBJECT is defined in a source file, so moc's output for it is included at the
// end, where the class is already known.
QTEST_MAIN(TestPlayerAdapters)
#include "tst_player_adapters.moc"

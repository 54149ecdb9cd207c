// The player plays the vendors' stream types through the play adapters beside it, and keeps
// its own pipeline for the types without one and for talk ports.

#include "KorvMPlayer.h"
#include "TqavClip.h"

#include "nativewindow/VideoSurface.h"

#include <QtTest>

#include <atomic>
#include <map>
#include <memory>

namespace {

constexpr int twoMiB = 2 * 1024 * 1024;

std::atomic<int> g_drawPort{-1};
std::atomic<int> g_draws{0};

void onDraw(int port, intptr_t, void *)
{
    g_drawPort = port;
    ++g_draws;
}

// Made once per format: making a clip takes seconds on a loaded machine.
const tqavclip::Stream *clipOf(cliptest::Format format, QString *error)
{
    static std::map<int, std::unique_ptr<tqavclip::Stream>> clips;
    auto &held = clips[int(format)];
    if (!held) {
        tqavclip::Options options;
        options.format = format;
        options.frames = 12;
        auto made = std::make_unique<tqavclip::Stream>();
        if (!tqavclip::makeStream(options, made.get(), error))
            return nullptr;
        held = std::move(made);
    }
    return held.get();
}

} // namespace

class TestPlayerAdapters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qunsetenv("KORVMPLAYER_PLUGIN_PATH"); }
    void streamTypesAreRouted_data();
    void streamTypesAreRouted();
    void talkPortsStayWithThePlayer();
    void adapterPortsShowTheStream_data();
    void adapterPortsShowTheStream();
    void hikBlocksGetTheStreamHeader();
    void badBlocksAreRefused_data();
    void badBlocksAreRefused();
    void speedLevelsAreWrittenBack();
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
    QTest::newRow("unknown") << 99 << "own";
}

void TestPlayerAdapters::streamTypesAreRouted()
{
    QFETCH(int, streamType);
    QFETCH(QString, route);
    korv::KorvMPlayer player;
    QVERIFY(player.Initialize());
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
    QVERIFY(player.OpenStream(port, KORV_STREAM_TALK, 1024 * 1024, 0));
    QCOMPARE(player.portRoute(port), QStringLiteral("own"));
    QVERIFY(player.Play(port, 0, 0));
    QVERIFY(player.StartTalkAudio(port));
    const QByteArray pcm(1600, '\x10');
    QVERIFY(player.InputData(port, pcm.constData(), 2, pcm.size()));
    QTRY_VERIFY(player.portStats(port).audioBytes + player.portStats(port).audioDropped > 0);
    QVERIFY(player.StopTalkAudio(port));
    QVERIFY(player.FreePort(port));
}

void TestPlayerAdapters::adapterPortsShowTheStream_data()
{
    QTest::addColumn<int>("streamType");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("headerOnEveryBlock");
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
    const tqavclip::Options options;

    nativewindow::VideoSurface surface;
    surface.resize(options.width, options.height);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));

    korv::KorvMPlayer player;
    QVERIFY(player.Initialize());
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
    QVERIFY(player.InputData(port, clip.frames[0].constData(), 2, clip.frames[0].size()));
    // The frame went with the header put in front.
    QCOMPARE(player.portStats(port).acceptedBytes,
             uint64_t(2 * clip.header.size() + clip.frames[0].size()));
    QVERIFY(player.FreePort(port));
}

void TestPlayerAdapters::badBlocksAreRefused_data()
{
    QTest::addColumn<int>("streamType");
    QTest::addColumn<bool>("headerFirst");
    QTest::addColumn<QByteArray>("block");
    QTest::newRow("Hik: a frame before any header") << 2 << false << QByteArray("TQAV-frame");
    QTest::newRow("Hik: a header cut short") << 2 << true << QByteArray("KVSH\1\0\0\0");
    QTest::newRow("Tq: a header cut short") << 3 << true << QByteArray("KVSH\1\0\0\0");
    QTest::newRow("Dh: empty") << 1 << true << QByteArray();
}

void TestPlayerAdapters::badBlocksAreRefused()
{
    QFETCH(int, streamType);
    QFETCH(bool, headerFirst);
    QFETCH(QByteArray, block);
    korv::KorvMPlayer player;
    const int port = player.GetPort(streamType, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    uint64_t accepted = 0;
    if (headerFirst) {
        const QByteArray header = tqavclip::streamHeader(tqavclip::Options());
        QVERIFY(player.InputData(port, header.constData(), 2, header.size()));
        accepted = uint64_t(header.size());
    }
    QCOMPARE(player.InputData(port, block.constData(), 2, block.size()), 0);
    QCOMPARE(player.portStats(port).acceptedBytes, accepted);
    QCOMPARE(player.portStats(port).refusedFeeds, uint64_t(1));
    QVERIFY(player.FreePort(port));
}

void TestPlayerAdapters::speedLevelsAreWrittenBack()
{
    korv::KorvMPlayer player;
    const int port = player.GetPort(2, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_PLAYBACK, twoMiB, 2));
    QVERIFY(player.Play(port, 0, 0));
    int level = 99;
    QVERIFY(player.Fast(port, &level));
    QCOMPARE(level, 1);
    QVERIFY(player.Slow(port, &level));
    QVERIFY(player.Slow(port, &level));
    QCOMPARE(level, -1);
    // Playing again is the way back to normal speed.
    QVERIFY(player.Play(port, 0, 0));
    QVERIFY(player.Fast(port, &level));
    QCOMPARE(level, 1);
    QVERIFY(player.FreePort(port));
}

void TestPlayerAdapters::aFreedPortTakesNoCalls()
{
    korv::KorvMPlayer player;
    const int port = player.GetPort(3, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    QVERIFY(player.FreePort(port));
    int level = 0;
    QCOMPARE(player.Fast(port, &level), 0);
    QCOMPARE(player.Play(port, 0, 0), 0);
    QCOMPARE(player.GetPosition(port), -1.0f);
    QCOMPARE(player.Capture(port, "x.bmp", KORV_CAPTURE_BMP), 0);
}

QTEST_MAIN(TestPlayerAdapters)
#include "tst_player_adapters.moc"

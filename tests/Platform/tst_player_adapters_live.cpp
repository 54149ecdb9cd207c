// Live video of the simulated site's cameras of each vendor, through the SDK stand-in and the
// transport into player ports of the vendor's stream type: the play adapter of that type shows
// each camera in its window (the ONVIF camera through the ONVIF plug-in).

#include "DecodedLuma.h"
#include "WindowShowsStream.h"
#include "KorvMPlayer.h"
#include "NetBridge.h"
#include "NetBridgeEvents.h"
#include "SiteFixture.h"
#include "SiteLogin.h"
#include "lumora/TextUtil.h"
#include "nativewindow/VideoSurface.h"

#include <QtTest>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

using testing::decodedLuma;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

// One row carries a camera through the whole test: initTestCase writes name and vendor into the
// site's configuration and logs in with vendorKind, startLive asks for channel, and the tests take
// a port of streamType and expect route from it. A new vendor needs a row here and an entry that
// the loop in initTestCase can write.
struct Camera
{
    const char *name;
    const char *vendor; // as the site names it
    // Goes into the login. The value 6 also makes initTestCase write the device entry in its ONVIF
    // form.
    int vendorKind;
    int streamType; // what the engine asks the player for with that vendor kind
    // What portRoute must report for a port of streamType. The value "own" leaves the camera out
    // of the rows of eachVendorShowsItsCamera, so xm is played in everyVendorAtOnce alone.
    const char *route;
    int channel;
    bool h265; // whether the camera can send H.265 (ONVIF cameras send H.264 only)
};

// The ONVIF camera is reached through the ONVIF plug-in and shares the tq stream type.
const Camera kCameras[] = {
    {"hik", "hik", 3, 2, "HikPlayShim", 1, true},
    {"tq", "tq", 1, 3, "TqPlayShim", 1, true},
    {"dahua", "dahua", 2, 1, "DhPlayShim", 1, true},
    {"xm", "xm", 4, 11, "own", 1, true},
    {"onvif", "onvif", 6, 3, "TqPlayShim", 0, false},
};

const Camera &cameraNamed(const QString &name)
{
    for (const Camera &camera : kCameras) {
        if (name == QLatin1String(camera.name))
            return camera;
    }
    // qFatal ends the process, so the return below it only gives the function a value on every
    // path.
    qFatal("no camera %s", qPrintable(name));
    return kCameras[0];
}

// Gives both the window's size and the size the received bytes are decoded at, so it has to agree
// with the streams that initTestCase configures on the site.
struct Profile
{
    int stream;
    int codec;
    int width;
    int height;
};

const Profile kMain = {0, 0, 320, 180}; // H.264
const Profile kSub = {1, 1, 256, 144};  // H.265

// A stream's bytes go to the ports that show it, as the engine feeds them; the bytes that
// come before StartRealPlay has returned its handle wait for it.
class StreamSinks
{
public:
    // Keeps the chunk and passes it on under one lock, so a port gets it once: from here, or from
    // the backlog that attach replays. With 100 bytes before attach and 50 after, attach inputs
    // 100 and feed inputs 50, while received holds all 150 in order.
    void feed(int handle, const char *data, int length)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The first chunk of an unknown handle creates its sink, with no player yet.
        Sink &sink = m_sinks[handle];
        sink.received.append(data, length);
        if (sink.player) {
            for (int port : sink.ports)
                sink.player->InputData(port, data, 2, length);
        }
    }
    // The backlog is replayed while the lock is held. Otherwise a chunk arriving on another thread
    // could reach a port ahead of the older bytes.
    void attach(int handle, korv::KorvMPlayer *player, const std::vector<int> &ports)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Sink &sink = m_sinks[handle];
        sink.player = player;
        sink.ports = ports;
        for (int port : ports)
            player->InputData(port, sink.received.constData(), 2, sink.received.size());
    }
    // Waits for a feed in progress, since feed holds the lock while it calls the player. After it
    // returns no chunk of this handle reaches the player, which may then go away; the received
    // bytes stay for the comparison.
    void detach(int handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sinks[handle].player = nullptr;
    }
    QByteArray received(int handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sinks[handle].received;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sinks.clear();
    }

private:
    struct Sink
    {
        korv::KorvMPlayer *player = nullptr;
        std::vector<int> ports;
        QByteArray received;
    };
    // Guards the map and its sinks, and is held across InputData too.
    std::mutex m_mutex;
    std::map<int, Sink> m_sinks;
};

// onEvent is a free function that ignores its last argument, so it reaches the sinks through this
// global.
StreamSinks g_sinks;

void onEvent(int kind, int, int, void *data, int64_t, void *)
{
    if (kind != DEVICE_EVENT_REAL_DATA || !data)
        return;
    StreamDataEvent event;
    // The record is copied out of the untyped buffer, but its data pointer still refers to the
    // event's own bytes. They are used before the callback returns, and feed appends a copy of
    // them.
    std::memcpy(&event, data, sizeof event);
    if (!event.data || event.dataLength <= 0)
        return;
    g_sinks.feed(event.playHandle, reinterpret_cast<const char *>(event.data),
                 event.dataLength);
}
void onAlarm(int, int, void *, int, void *) {}
void onAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, void *) {}

// Returns null when the window is not exposed within Qt's default wait, so callers have to check
// it before they use the handle.
std::unique_ptr<nativewindow::VideoSurface> shownSurface(const Profile &profile)
{
    auto surface = std::make_unique<nativewindow::VideoSurface>();
    surface->resize(profile.width, profile.height);
    surface->show();
    if (!QTest::qWaitForWindowExposed(surface.get()))
        return nullptr;
    return surface;
}

bool showsTheStream(const nativewindow::VideoSurface &surface, const QByteArray &received,
                    const Profile &profile, QString *why)
{
    // The qualified name is needed: a plain call would find this wrapper and not the helper it
    // forwards to.
    return testing::showsTheStream(surface, received, profile.codec, profile.width,
                                   profile.height, why);
}

} // namespace

// The site, the bridge and one login per camera are set up once and shared by the test functions.
// Each test function makes its own player, windows and streams, and gives the streams back by
// stopping and detaching them.
class TestPlayerAdaptersLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void eachVendorShowsItsCamera_data();
    void eachVendorShowsItsCamera();
    void everyVendorAtOnce();

private:
    int startLive(const Camera &camera, const Profile &profile)
    {
        RealPlayRecord record;
        // Fields that are not set below go to the bridge as zero and not as leftover stack
        // contents.
        std::memset(&record, 0, sizeof record);
        lumora::copyText(record.deviceId, camera.name);
        record.channel = camera.channel;
        record.stream = profile.stream;
        return m_bridge->StartRealPlay(m_logins.value(camera.name), record, nullptr);
    }

    SiteFixture m_site;
    INetBridge *m_bridge = nullptr;
    QMap<QString, int> m_logins;
};

void TestPlayerAdaptersLive::initTestCase()
{
    // A value inherited from the shell must not change where this run gets its adapters.
    qunsetenv("KORVMPLAYER_PLUGIN_PATH");
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "2000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "3000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    qputenv("OMNIDEVICESDK_SOAP_TIMEOUT_MS", "1500");
    qputenv("OMNIDEVICESDK_RTSP_TIMEOUT_MS", "2000");
    // Stream 0 has the codec and size of kMain and stream 1 those of kSub; a change to one side
    // needs the same change on the other.
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25},{\"channel\":-1,\"stream\":1,\"codec\":\"h265\","
        "\"width\":256,\"height\":144,\"fps\":25}]";
    QByteArray devices;
    for (const Camera &camera : kCameras) {
        if (!devices.isEmpty())
            devices += ',';
        // The ONVIF entry is written out in full, with stream 0 alone, which is why its row in
        // kCameras has h265 false.
        if (camera.vendorKind == 6) {
            devices += QByteArray("{\"name\":\"") + camera.name + "\",\"vendor\":\"onvif\","
                       "\"user\":\"admin\",\"password\":\"secret-pw\",\"channels\":1,"
                       "\"streams\":[{\"stream\":0,\"width\":320,\"height\":180,\"fps\":25}]}";
            continue;
        }
        // deviceJson is expected to write hik as the vendor, and the replacement puts in the
        // camera's own: for tq, "vendor":"hik" becomes "vendor":"tq". The match is on exact text,
        // so other spacing in that field would leave the vendor unchanged.
        devices += deviceJson(camera.name, "secret-pw", streams)
                       .replace("\"vendor\":\"hik\"",
                                "\"vendor\":\"" + QByteArray(camera.vendor) + '"');
    }
    QVERIFY2(m_site.start(siteJson(devices)), qPrintable(m_site.error));
    m_bridge = CreateNetBridge();
    QCOMPARE(m_bridge->Init(onEvent, onAlarm, onAlarm, onAlarmData, nullptr), 0);
    for (const Camera &camera : kCameras) {
        DeviceLoginInfo login = testing::siteLogin(camera.name, m_site.port(camera.name));
        login.vendorKind = camera.vendorKind;
        const int handle = m_bridge->AddDevice(&login, nullptr);
        QVERIFY2(handle > 0, camera.name);
        m_logins.insert(camera.name, handle);
    }
}

void TestPlayerAdaptersLive::cleanupTestCase()
{
    // Still null if initTestCase gave up because the site did not start.
    if (m_bridge) {
        m_bridge->Uninit();
        DestroyNetBridge(m_bridge);
    }
    // Cleared once the bridge is gone, since an event arriving after a clear would create a sink
    // again.
    g_sinks.clear();
}

void TestPlayerAdaptersLive::eachVendorShowsItsCamera_data()
{
    QTest::addColumn<QString>("camera");
    QTest::addColumn<bool>("h265");
    // Gives seven rows: two each for hik, tq and dahua, and one for onvif.
    for (const Camera &camera : kCameras) {
        if (QLatin1String(camera.route) == QLatin1String("own"))
            continue;
        QTest::addRow("%s H.264 main stream", camera.name) << camera.name << false;
        if (camera.h265)
            QTest::addRow("%s H.265 sub stream", camera.name) << camera.name << true;
    }
}

// Two windows of one stream, each on its own port of the vendor's adapter.
void TestPlayerAdaptersLive::eachVendorShowsItsCamera()
{
    QFETCH(QString, camera);
    QFETCH(bool, h265);
    const Camera &vendor = cameraNamed(camera);
    const Profile &profile = h265 ? kSub : kMain;
    auto first = shownSurface(profile);
    auto second = shownSurface(profile);
    QVERIFY(first && second);

    // Declared after the windows and so destroyed before them, even when a failed check returns
    // early.
    korv::KorvMPlayer player;
    QVERIFY(player.Initialize());
    std::vector<int> ports;
    for (auto *surface : {first.get(), second.get()}) {
        const int port = player.GetPort(vendor.streamType, 0, 0, 0);
        QVERIFY(port >= 0);
        // A port number alone does not show which adapter took the port, so the route is checked
        // as well.
        QCOMPARE(player.portRoute(port), QString::fromLatin1(vendor.route));
        QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, 2 * 1024 * 1024, 2));
        QVERIFY(player.Play(port, int(surface->handle()), 0));
        ports.push_back(port);
    }
    // Both ports are already playing when the stream starts. Bytes that arrive before the attach
    // below wait in g_sinks.
    const int handle = startLive(vendor, profile);
    QVERIFY(handle > 0);
    g_sinks.attach(handle, &player, ports);
    QTRY_VERIFY_WITH_TIMEOUT(first->paintedFrames() >= 10 && second->paintedFrames() >= 10,
                             20000);
    QCOMPARE(m_bridge->StopRealPlay(handle, nullptr), 0);
    g_sinks.detach(handle);
    // Read after the detach, so it holds every chunk the ports were given.
    const QByteArray received = g_sinks.received(handle);
    for (auto *surface : {first.get(), second.get()}) {
        QString why;
        QVERIFY2(showsTheStream(*surface, received, profile, &why), qPrintable(why));
    }
    for (int port : ports) {
        QVERIFY(player.portStats(port).acceptedBytes > 0);
        QVERIFY(player.FreePort(port));
    }
}

// Each window shows its own camera, while the cameras of every vendor play at once.
void TestPlayerAdaptersLive::everyVendorAtOnce()
{
    korv::KorvMPlayer player;
    QVERIFY(player.Initialize());
    struct Shown
    {
        std::unique_ptr<nativewindow::VideoSurface> surface;
        int port;
        int handle;
    };
    // Filled in the order of kCameras; the check at the end relies on windows[i] belonging to
    // kCameras[i].
    std::vector<Shown> windows;
    for (const Camera &camera : kCameras) {
        Shown shown{shownSurface(kMain), -1, -1};
        QVERIFY(shown.surface);
        shown.port = player.GetPort(camera.streamType, 0, 0, 0);
        QCOMPARE(player.portRoute(shown.port), QString::fromLatin1(camera.route));
        QVERIFY(player.OpenStream(shown.port, KORV_STREAM_LIVE, 2 * 1024 * 1024, 2));
        QVERIFY(player.Play(shown.port, int(shown.surface->handle()), 0));
        shown.handle = startLive(camera, kMain);
        QVERIFY(shown.handle > 0);
        g_sinks.attach(shown.handle, &player, {shown.port});
        // The window is owned through a pointer, so it stays where it is, and its handle stays
        // good, when the vector moves its elements.
        windows.push_back(std::move(shown));
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(windows.begin(), windows.end(),
                                         [](const Shown &shown) {
                                             return shown.surface->paintedFrames() >= 10;
                                         }),
                             30000);
    // Every stream is stopped and detached before the first comparison, so no port is still being
    // fed while the windows are checked.
    for (const Shown &shown : windows) {
        QCOMPARE(m_bridge->StopRealPlay(shown.handle, nullptr), 0);
        g_sinks.detach(shown.handle);
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        QString why;
        QVERIFY2(showsTheStream(*windows[i].surface, g_sinks.received(windows[i].handle), kMain,
                                &why),
                 qPrintable(QString::fromLatin1(kCameras[i].name) + ": " + why));
        QVERIFY(player.FreePort(windows[i].port));
    }
}

QTEST_MAIN(TestPlayerAdaptersLive)
#include "tst_player_adapters_live.moc"

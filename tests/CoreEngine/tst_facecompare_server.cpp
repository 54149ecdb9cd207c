// The face module over the real transport, against the simulated face server and a simulated
// camera registered by 401: logins and their device cache, analysis devices and the binding of
// alarm channels, identification over the libraries, the compare history and the records the
// server lists.

#include "AlarmTestSupport.h"
#include "FaceTestSupport.h"
#include "SiteFixture.h"

#include "CAlarmChannel.h"
#include "CAlarmProcessor.h"
#include "CChannel.h"
#include "CDataCenter.h"
#include "CDevice.h"
#include "CFaceServerUser.h"
#include "FacePicture.h"
#include "FaceServerRecords.h"
#include "FaceServerThread.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using engine::CChannel;
using engine::CDevice;
using engine::CFaceServerUser;
using engine::CoreEngine;
using engine::Ref;
using facesim::FaceServer;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

const char kCameraPassword[] = "secret-pw";
const char kCameraId[] = "17";
// More than the sixteen libraries an identification looks at, so that an answer from library 18
// can be shown to be left out.
constexpr int kLibraries = 20;

// Twenty libraries, two persons, two analysis devices (one of them the registered camera's
// channel 2) and three compare-log entries.
QJsonObject serverConfig(int cameraPort)
{
    QJsonArray groups;
    // Ids run from 1 to 20 and the names repeat them, so a hit's group name tells which library
    // gave it.
    for (int i = 1; i <= kLibraries; ++i)
        groups.append(QJsonObject{{"group_id", QString::number(i)},
                                  {"group_name", QStringLiteral("Library %1").arg(i)},
                                  {"threshold", 80}});
    // Alice is in library 1 and Chen in library 2, with one face each. The compare log below
    // refers to them by those face ids.
    const QJsonArray persons = {
        QJsonObject{{"person_id", "101"}, {"person_name", "Alice"}, {"groups", QJsonArray{"1"}},
                    {"faces", QJsonArray{QJsonObject{{"face_id", "1001"}, {"seed", 11}}}}},
        QJsonObject{{"person_id", "103"}, {"person_name", "Chen"}, {"groups", QJsonArray{"2"}},
                    {"faces", QJsonArray{QJsonObject{{"face_id", "1003"}, {"seed", 13}}}}}};
    // Device 3 has the simulated camera's address and port, so the engine can trace it to a
    // registered camera. Device 4 has an address no registered camera uses. In both, dev_name and
    // channel_no are separate values, and for device 3 both happen to be 2.
    const QJsonArray devices = {
        QJsonObject{{"device_id", "3"}, {"dev_name", "2"}, {"address", "127.0.0.1"},
                    {"port", cameraPort}, {"channel_no", 2}, {"stream", "1"},
                    {"username", "admin"}, {"password", "p"}, {"groups", QJsonArray{"1"}}},
        QJsonObject{{"device_id", "4"}, {"dev_name", "1"}, {"address", "10.0.0.6"},
                    {"port", 37002}, {"channel_no", 1}, {"stream", "0"}, {"username", "admin"},
                    {"password", "p"}}};
    // The times are in milliseconds and one hour apart, newest first; the engine reports them in
    // seconds, so 1767261600000 becomes 1767261600. Device 77 is not in the device list, which
    // covers an entry whose device the cache cannot resolve.
    const QJsonArray logs = {
        QJsonObject{{"face_id", "1001"}, {"device_id", "3"}, {"score", 91.5},
                    {"compare_time", 1767261600000.0}},
        QJsonObject{{"face_id", "1003"}, {"device_id", "4"}, {"score", 86.9},
                    {"compare_time", 1767258000000.0}},
        QJsonObject{{"face_id", "1001"}, {"device_id", "77"}, {"score", 82.0},
                    {"compare_time", 1767254400000.0}}};
    // The two users allow two sessions at once, 0 for guard and 1 for viewer.
    return QJsonObject{
        {"users", QJsonArray{QJsonObject{{"user_id", "7"}, {"username", "guard"},
                                         {"password", "guard-pass"}, {"nickname", "Guard"},
                                         {"role", "admin"}, {"api_key", "k7"},
                                         {"api_secret", "s7"}},
                             QJsonObject{{"user_id", "8"}, {"username", "viewer"},
                                         {"password", "view-pass"}, {"role", "user"},
                                         {"api_key", "k8"}, {"api_secret", "s8"}}}},
        {"groups", groups},
        {"persons", persons},
        {"devices", devices},
        {"resource", QJsonObject{{"total", 4}}},
        {"compare_logs", logs}};
}

// Builds the record a requester would send. device_id stays empty, because the engine writes it
// into the record when a request succeeds.
FaceServer_Device analysisDevice(const char *address, int port, int channel)
{
    FaceServer_Device device;
    // The record consists of fixed-size fields, so it is cleared first; what is not set below is
    // then zero or an empty string.
    std::memset(&device, 0, sizeof device);
    lumora::copyText(device.address, address);
    device.port = port;
    device.channel_no = channel;
    device.stream = 0;
    lumora::copyText(device.username, "admin");
    lumora::copyText(device.password, "p");
    // The binding test overwrites this value to get a protocol the server does not take.
    device.protocol = 6;
    return device;
}

} // namespace

// Every test function gets its own simulated camera, face server and engine, with the camera
// already registered and no face-server login yet. The tests post requests to the engine and then
// compare three views: the reply, the engine's own cache and objects, and the server's store and
// request log. Alarms arrive on their own and are read from the alarm log.
class TestFaceCompareServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginReadsTheServerDevicesIntoTheCache();
    void everyServerUserIsAskedForACamera();
    void addingACachedDeviceOnlyAddsItToTheGroup();
    void addingANewDeviceAsksTheServerAndCachesIt();
    void deletingWithAGroupOnlyLeavesTheGroup();
    void bindingAnAlarmChannelNeedsARegisteredCamera_data();
    void bindingAnAlarmChannelNeedsARegisteredCamera();
    void identificationLooksAtSixteenLibraries();
    void hitsStayReadableForTenSeconds();
    void historyPagesAndMapsDevicesToCameras();
    void serverRecordsPassThrough();
    void logoutForgetsTheServerUser();
    void capturePushBecomesAnAlarmOfTheCamera();
    void captureOnABoundChannelWithAHitIsIdentified();
    void channelHistoryComesFromTheFaceServer();
    void droppedPushSocketIsReported();

private:
    // Sends through the engine and log of the current test and returns the reply; the request
    // stays unchanged for reuse.
    EngineMessage post(const Korv_Proto_t &request)
    {
        return postFace(*m_engine, *m_log, request);
    }
    // The port is asked of the site each time, as no fixed number is configured for the camera.
    int cameraPort() const { return m_site->port("cam"); }
    // A 908 login; the reply.
    EngineMessage login(const char *user, const char *password)
    {
        // Returns the reply without checking it, so that the tests can also examine refused
        // logins.
        Korv_Proto_t request = makeRequest(LOT_FServer_Login, 0x908);
        request.result = m_facePort;
        lumora::copyText(request.text1, "127.0.0.1");
        lumora::copyText(request.text2, user);
        lumora::copyText(request.text3, password);
        return post(request);
    }
    // Counts the requests the server has logged since its start or the last clearRequestLog(). The
    // match is on the end of the path, so "device/add" does not count "device/add_group".
    int requestsEndingWith(const QString &path)
    {
        int n = 0;
        for (const auto &entry : m_face->call([](FaceServer &s) { return s.requestLog(); }))
            n += entry.path.endsWith(path);
        return n;
    }
    // Reads the engine's device cache of one session, not the server's list; comparing it with the
    // server's store shows whether the two agree.
    QList<FaceServer_Device> cachedDevices(int session)
    {
        std::vector<FaceServer_Device> devices(64);
        Korv_Proto_t request = makeRequest(LOT_FServer_GetDevsFromServer);
        request.result = 64;
        request.rects = devices.data();
        request.param1 = session;
        const EngineMessage reply = post(request);
        QList<FaceServer_Device> list;
        // The result is tested first because a refused request returns the capacity in count:
        // without the test, 64 unfilled records would be listed.
        for (int i = 0; reply.proto.result == 0 && i < reply.proto.count; ++i)
            list << devices[i];
        return list;
    }
    // The same seed is used wherever the same picture is needed; different seeds keep the pictures
    // of different tests apart.
    QByteArray pictureOf(int seed)
    {
        return facesim::FacePicture::encodeJpeg(facesim::FacePicture::generate(seed));
    }

    // The site with the simulated camera. It is started first, since the face server's
    // configuration needs the camera's port.
    std::unique_ptr<SiteFixture> m_site;
    std::unique_ptr<facesim::FaceServerThread> m_face;
    std::unique_ptr<QTemporaryDir> m_pictures;
    std::unique_ptr<CoreEngine> m_engine;
    // The engine gets the plain address of this log in Init, so the log must outlive the engine.
    std::unique_ptr<DeliveryLog> m_log;
    // Attached to m_log and filled from it; it collects the alarms that come without a request.
    std::unique_ptr<AlarmEventLog> m_alarms;
    int m_facePort = 0;
};

void TestFaceCompareServer::initTestCase()
{
    // Set once, before init() creates the first engine, so that every engine of this program
    // starts with the short limits.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "2000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
}

void TestFaceCompareServer::init()
{
    // The order matters: the camera's port goes into the server configuration, and the server's
    // port is known only once it has started.
    m_site = std::make_unique<SiteFixture>();
    QVERIFY2(m_site->start(siteJson(deviceJson("cam", kCameraPassword))),
             qPrintable(m_site->error));
    m_face = std::make_unique<facesim::FaceServerThread>();
    QString error;
    const QJsonObject config = serverConfig(cameraPort());
    // Loading and starting are joined by &&, so a bad configuration is not started. The server is
    // started on port 0 and the port it really got is read back below.
    QVERIFY2(m_face->call([&](FaceServer &s) {
        return s.loadConfig(config, QString(), &error) && s.start(0, &error);
    }), qPrintable(error));
    m_facePort = m_face->call([](FaceServer &s) { return int(s.port()); });
    m_pictures = std::make_unique<QTemporaryDir>();
    m_log = std::make_unique<DeliveryLog>();
    m_alarms = std::make_unique<AlarmEventLog>();
    // Attached before Init, so no alarm can pass through the log unseen.
    m_alarms->attach(*m_log);
    m_engine = std::make_unique<CoreEngine>();
    QCOMPARE(m_engine->Init(&DeliveryLog::callback, m_log.get()), 0);
    const QByteArray dir = m_pictures->path().toUtf8();
    // Pictures of alarms are written below this temporary directory, which goes away with the
    // test.
    QCOMPARE(m_engine->SetStoragePaths(dir.constData(), dir.constData(), dir.constData()), 0);
    const Korv_Proto_t camera = loginRequest(LOT_Device_Login, kCameraId, cameraPort(),
                                             "admin", kCameraPassword);
    // The reply means the camera is registered under id 17. Binding channels and mapping server
    // devices to cameras both depend on it.
    QCOMPARE(post(camera).proto.result, 0);
}

void TestFaceCompareServer::cleanup()
{
    // The engine stops first, while its callback's log, the server and the camera are still there.
    // The log goes before the alarm log attached to it, and the picture directory goes last.
    m_engine->Uninit();
    m_engine.reset();
    m_log.reset();
    m_alarms.reset();
    m_face.reset();
    m_site.reset();
    m_pictures.reset();
}

void TestFaceCompareServer::loginReadsTheServerDevicesIntoTheCache()
{
    const EngineMessage reply = login("guard", "guard-pass");
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.value, intptr_t(0x908));
    // param1 of the reply is the session number that later requests must name; the first login
    // gets 0.
    QCOMPARE(reply.proto.param1, 0);
    QCOMPARE(reply.proto.count, m_facePort);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray("127.0.0.1"));
    QCOMPARE(QByteArray(reply.proto.text2), QByteArray("guard"));
    // The push socket may open after the login reply, so its presence is polled.
    QTRY_COMPARE(m_face->call([](FaceServer &s) { return s.pushSocketCount(); }), 1);

    const QList<FaceServer_Device> devices = cachedDevices(0);
    QCOMPARE(devices.size(), 2);
    QCOMPARE(QByteArray(devices[0].device_id), QByteArray("3"));
    QCOMPARE(QByteArray(devices[0].address), QByteArray("127.0.0.1"));
    QCOMPARE(devices[0].port, cameraPort());
    QCOMPARE(devices[0].channel_no, 2);
    // The server sends the stream as the text "1"; the record holds it as a number.
    QCOMPARE(devices[0].stream, 1);
    QCOMPARE(QByteArray(devices[1].device_id), QByteArray("4"));

    // Room for one copies one; the cache is read from memory, not from the server.
    const int lists = requestsEndingWith(QStringLiteral("device/list"));
    FaceServer_Device one[1];
    Korv_Proto_t request = makeRequest(LOT_FServer_GetDevsFromServer);
    // The capacity is 1 while two devices are cached. count then returns the number copied, not
    // the number available.
    request.result = 1;
    request.rects = one;
    request.param1 = 0;
    const EngineMessage partial = post(request);
    QCOMPARE(partial.proto.result, 0);
    QCOMPARE(partial.proto.count, 1);
    QCOMPARE(partial.proto.rects, static_cast<void *>(one));
    QCOMPARE(requestsEndingWith(QStringLiteral("device/list")), lists);

    const EngineMessage refused = login("guard", "wrong");
    QCOMPARE(refused.proto.result, ENGINE_ERR_FAILED);
    QCOMPARE(refused.proto.count, m_facePort);
    // The refused login added no server user and did not disturb the existing one.
    QCOMPARE(m_engine->FaceCompare()->ServerUserCount(), 1);

    // The transport gives the same server and user their session again: one server user
    // answers for it, the newest.
    Ref<CFaceServerUser> first(m_engine->FaceCompare()->FindServerUser(0));
    QCOMPARE(login("guard", "guard-pass").proto.param1, 0);
    QCOMPARE(m_engine->FaceCompare()->ServerUserCount(), 1);
    Ref<CFaceServerUser> second(m_engine->FaceCompare()->FindServerUser(0));
    QVERIFY(second.get() != first.get());
    QCOMPARE(second->CachedDeviceCount(), 2);
}

void TestFaceCompareServer::everyServerUserIsAskedForACamera()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    // A device the server learns after the first login is only in the second user's cache.
    m_face->call([](FaceServer &s) {
        facesim::AnalysisDevice device;
        device.deviceId = QStringLiteral("9");
        device.devName = QStringLiteral("3");
        device.address = QStringLiteral("127.0.0.5");
        device.port = 8555;
        device.channelNo = 3;
        device.stream = QStringLiteral("1");
        device.protocol = QStringLiteral("onvif");
        s.store().devices.append(device);
    });
    // The second login reads the list again, so session 1 knows the devices 3, 4 and 9.
    QCOMPARE(login("viewer", "view-pass").proto.param1, 1);

    engine::IFaceCameraFinder *finder = m_engine->FaceCameraFinder();
    char address[256] = "untouched";
    int port = -1, stream = -1, channel = -1;
    // Device 9 is missing from the first user's cache, so an answer shows that the search goes on
    // to the next user.
    QCOMPARE(finder->FindCameraOfServerDevice("9", address, &port, &stream, &channel), 0);
    QCOMPARE(QByteArray(address), QByteArray("127.0.0.5"));
    QCOMPARE(port, 8555);
    QCOMPARE(stream, 1);
    QCOMPARE(channel, 3);
    QCOMPARE(finder->FindCameraOfServerDevice("3", address, &port, &stream, &channel), 0);
    QCOMPARE(port, cameraPort());
    QCOMPARE(channel, 2);

    // The outputs are set to known values again. An unknown device also returns 0 and leaves them
    // alone, so a caller has to set them beforehand and look at them afterwards; the return value
    // does not tell.
    std::strcpy(address, "untouched");
    port = -1;
    QCOMPARE(finder->FindCameraOfServerDevice("404", address, &port, &stream, &channel), 0);
    QCOMPARE(QByteArray(address), QByteArray("untouched"));
    QCOMPARE(port, -1);
    // Only a missing output is an error: the same device 3 that was found above gives -1 when
    // there is nowhere to write its address.
    QCOMPARE(finder->FindCameraOfServerDevice("3", nullptr, &port, &stream, &channel), -1);
}

void TestFaceCompareServer::addingACachedDeviceOnlyAddsItToTheGroup()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    // Same address, port and channel as device 3 in the cache. device_id is empty, so the match
    // can only rest on those.
    FaceServer_Device device = analysisDevice("127.0.0.1", cameraPort(), 2);
    Korv_Proto_t request = makeRequest(LOT_FServer_AddDevToServer, 0x914);
    // Mode 2 adds an analysis device to the server; text1 names the group it joins. count is a
    // number of the requester's that comes back unchanged.
    request.result = 2;
    request.count = 42;
    request.rects = &device;
    request.param1 = 0;
    lumora::copyText(request.text1, "5");
    const EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, 42);
    QCOMPARE(reply.proto.param2, 2);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray("5"));
    // The server's device id is returned twice, in text2 and in the caller's own record. The
    // record therefore has to stay valid until the reply is there.
    QCOMPARE(QByteArray(reply.proto.text2), QByteArray("3"));
    QCOMPARE(QByteArray(device.device_id), QByteArray("3"));
    // As the device is already known, the server gets just one request, the one that adds it to
    // the group.
    QCOMPARE(requestsEndingWith(QStringLiteral("device/check")), 0);
    QCOMPARE(requestsEndingWith(QStringLiteral("device/add")), 0);
    QCOMPARE(requestsEndingWith(QStringLiteral("device/add_group")), 1);
    QVERIFY(m_face->call([](FaceServer &s) {
        return s.store().device(QStringLiteral("3"))->groups;
    }).contains(QStringLiteral("5")));
    QCOMPARE(cachedDevices(0).size(), 2);

    // Mode 1 binds an alarm channel: a camera the registry does not know is not found.
    FaceServer_Device stranger = analysisDevice("127.0.0.1", 1, 0);
    request.result = 1;
    request.rects = &stranger;
    const EngineMessage unknown = post(request);
    QCOMPARE(unknown.proto.result, ENGINE_ERR_NOT_FOUND);
    // A refusal puts the mode in count, here 1. The success above had the requester's 42 there and
    // the mode in param2.
    QCOMPARE(unknown.proto.count, 1);
    QCOMPARE(unknown.proto.rects, static_cast<void *>(&stranger));
    QCOMPARE(QByteArray(unknown.proto.text1), QByteArray("5"));
}

void TestFaceCompareServer::addingANewDeviceAsksTheServerAndCachesIt()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    // Channel 3 of the camera is in no cached record, so this time the server has to create the
    // device.
    FaceServer_Device device = analysisDevice("127.0.0.1", cameraPort(), 3);
    Korv_Proto_t request = makeRequest(LOT_FServer_AddDevToServer);
    request.result = 2;
    request.rects = &device;
    lumora::copyText(request.text1, "1");
    const EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    // Copied out of the record, since the id is chosen by the server and has to be compared with
    // the reply and the cache.
    const QByteArray id(device.device_id);
    QVERIFY(!id.isEmpty());
    QCOMPARE(QByteArray(reply.proto.text2), id);
    // One request creates the device and a second one puts it into group 1.
    QCOMPARE(requestsEndingWith(QStringLiteral("device/add")), 1);
    QCOMPARE(requestsEndingWith(QStringLiteral("device/add_group")), 1);
    const QList<FaceServer_Device> cached = cachedDevices(0);
    QCOMPARE(cached.size(), 3);
    // The new device is appended to the cache without a new login.
    QCOMPARE(QByteArray(cached.last().device_id), id);
    QCOMPARE(cached.last().channel_no, 3);

    // Other modes than 2 are the transport's: it sends nothing and the cache stays.
    FaceServer_Device other = analysisDevice("127.0.0.1", cameraPort(), 4);
    // Mode 0 succeeds without a further add request, and the cache stays at three devices.
    request.result = 0;
    request.rects = &other;
    QCOMPARE(post(request).proto.result, 0);
    QCOMPARE(requestsEndingWith(QStringLiteral("device/add")), 1);
    QCOMPARE(cachedDevices(0).size(), 3);
}

void TestFaceCompareServer::deletingWithAGroupOnlyLeavesTheGroup()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    Korv_Proto_t request = makeRequest(LOT_FServer_DelDevToServer, 0x916);
    request.result = 0;
    request.param1 = 0;
    // text1 is the device and text2 the group. With a group given, only the membership ends:
    // device 3 stays in the store with an empty group list, and in the cache.
    lumora::copyText(request.text1, "3");
    lumora::copyText(request.text2, "1");
    EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, 0);
    QCOMPARE(QByteArray(reply.proto.text2), QByteArray("1"));
    QVERIFY(m_face->call([](FaceServer &s) {
        return s.store().device(QStringLiteral("3"))->groups;
    }).isEmpty());
    QCOMPARE(cachedDevices(0).size(), 2);

    // Without a group the same request deletes the device itself, first on the server and then
    // from the cache, which leaves device 4.
    request.text2[0] = '\0';
    reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QVERIFY(!m_face->call([](FaceServer &s) { return s.store().device(QStringLiteral("3")); }));
    const QList<FaceServer_Device> cached = cachedDevices(0);
    QCOMPARE(cached.size(), 1);
    QCOMPARE(QByteArray(cached[0].device_id), QByteArray("4"));

    // A device the server does not know: the failure is reported, the cache stays.
    lumora::copyText(request.text1, "404");
    // The cache follows only a successful delete, so it still holds one device after this failure.
    QCOMPARE(post(request).proto.result, ENGINE_ERR_FAILED);
    QCOMPARE(cachedDevices(0).size(), 1);
}

void TestFaceCompareServer::bindingAnAlarmChannelNeedsARegisteredCamera_data()
{
    // serverDevice is what the reply's text2 should name: a known id, "new" for an id the server
    // picks, or empty where the camera's own id is expected. adds is the number of "device/add"
    // requests the server should see.
    QTest::addColumn<int>("channelNo");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("session");
    QTest::addColumn<QByteArray>("serverDevice"); // "new": one the server adds now
    QTest::addColumn<int>("adds");

    // The server then analyses the camera too, and the reply names its device, whose analysis
    // the requester starts next.
    QTest::newRow("a camera channel the server has") << 2 << 6 << 0 << QByteArray("3") << 0;
    QTest::newRow("a camera channel new to the server") << 5 << 6 << 0 << QByteArray("new") << 1;
    // Where the server cannot take the camera, the binding stays the workstation's own.
    QTest::newRow("a protocol the server does not speak") << 5 << 3 << 0 << QByteArray() << 0;
    QTest::newRow("a session no server holds") << 5 << 6 << 4 << QByteArray() << 0;
}

void TestFaceCompareServer::bindingAnAlarmChannelNeedsARegisteredCamera()
{
    QFETCH(int, channelNo);
    QFETCH(int, protocol);
    QFETCH(int, session);
    QFETCH(QByteArray, serverDevice);
    QFETCH(int, adds);
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    Ref<CDevice> camera(m_engine->DataCenter()->FindDeviceById(kCameraId));
    QVERIFY(camera);
    // No alarm channel exists yet, so the one found after the request was made by the binding.
    QCOMPARE(camera->AlarmChannels().Size(), 0);
    FaceServer_Device device = analysisDevice("127.0.0.1", cameraPort(), channelNo);
    device.protocol = protocol;
    Korv_Proto_t bind = makeRequest(LOT_FServer_AddDevToServer, 0x914);
    // Mode 1 binds the camera's channel to the library in text1 for the session in param1.
    bind.result = 1;
    bind.count = 7;
    bind.rects = &device;
    bind.param1 = session;
    lumora::copyText(bind.text1, "2");
    const EngineMessage reply = post(bind);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, 7);
    QCOMPARE(reply.proto.param2, 1);
    // The record gets the camera's login number, not the server's device id. The latter is in
    // text2 of the reply.
    QCOMPARE(QByteArray(device.device_id), QByteArray::number(camera->LoginResult()));
    QCOMPARE(requestsEndingWith(QStringLiteral("device/add")), adds);
    const QByteArray named(reply.proto.text2);
    // No device on the server: the reply falls back to the registered camera id, and no group
    // request was sent. The binding itself is checked further down in the same way for every row.
    if (serverDevice.isEmpty()) {
        QCOMPARE(named, QByteArray(kCameraId));
        QCOMPARE(requestsEndingWith(QStringLiteral("device/add_group")), 0);
    } else {
        if (serverDevice != "new")
            QCOMPARE(named, serverDevice);
        const QString id = QString::fromLatin1(named);
        // The lambda returns a copy, as the pointer refers into the server's own store. An unknown
        // id gives an empty device, which then fails the comparison of the ids.
        const auto listed = m_face->call([&](FaceServer &s) {
            const facesim::AnalysisDevice *known = s.store().device(id);
            return known ? *known : facesim::AnalysisDevice();
        });
        QCOMPARE(listed.deviceId, id);
        QCOMPARE(listed.port, cameraPort());
        QCOMPARE(listed.channelNo, channelNo);
        QVERIFY(listed.groups.contains(QStringLiteral("2")));
    }
    // The binding made the channel's alarm channel, which its first alarm will find.
    QCOMPARE(camera->AlarmChannels().Size(), 1);
    Ref<CChannel> channel(
        camera->AlarmChannels().Find(engine::ChannelMatch::ByChannel(channelNo)));
    QVERIFY(channel);
    QCOMPARE(channel->Kind(), int(engine::CHANNEL_KIND_ALARM));
    char library[64] = {};
    int bound = -1;
    // Returns 1 when the channel is bound and fills in library and session. In the row with
    // session 4 the binding keeps 4 although no such login exists.
    QCOMPARE(channel->GetFaceBinding(library, &bound), 1);
    QCOMPARE(QByteArray(library), QByteArray("2"));
    QCOMPARE(bound, session);

    // Unbinding names the camera by address and port instead of by record: text1, count and param2
    // hold address, port and channel.
    Korv_Proto_t unbind = makeRequest(LOT_FServer_DelDevToServer, 0x916);
    unbind.result = 1;
    unbind.count = cameraPort();
    unbind.param2 = channelNo;
    lumora::copyText(unbind.text1, "127.0.0.1");
    EngineMessage unbound = post(unbind);
    QCOMPARE(unbound.proto.result, 0);
    // count now holds the mode 1, so the port has moved to param3.
    QCOMPARE(unbound.proto.count, 1);
    QCOMPARE(unbound.proto.param2, channelNo);
    QCOMPARE(unbound.proto.param3, int64_t(cameraPort()));
    // Unbound, the call returns 0 and clears both outputs. The 0 in bound looks like session 0, so
    // only the return value tells whether a binding exists.
    QCOMPARE(channel->GetFaceBinding(library, &bound), 0);
    QCOMPARE(QByteArray(library), QByteArray());
    QCOMPARE(bound, 0);
    // An unbound channel cannot be unbound; a channel the device does not have is not found.
    QCOMPARE(post(unbind).proto.result, ENGINE_ERR_FAILED);
    unbind.param2 = channelNo + 1;
    QCOMPARE(post(unbind).proto.result, ENGINE_ERR_NOT_FOUND);
}

void TestFaceCompareServer::identificationLooksAtSixteenLibraries()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    // Asked with threshold 80, library 3 answers 81 and library 7 answers 95, both hits. Library 5
    // answers exactly 80, which is not enough, and library 18 answers 99 but comes after the
    // sixteenth.
    m_face->call([](FaceServer &s) {
        s.setRecognitionAnswer(QStringLiteral("3"), QStringLiteral("101"), 81.0);
        s.setRecognitionAnswer(QStringLiteral("5"), QStringLiteral("103"), 80.0);
        s.setRecognitionAnswer(QStringLiteral("7"), QStringLiteral("103"), 95.0);
        s.setRecognitionAnswer(QStringLiteral("18"), QStringLiteral("101"), 99.0);
        // Cleared so that the counts below cover the identification alone, without the requests of
        // the login.
        s.clearRequestLog();
    });
    const QByteArray picture = pictureOf(5);
    Korv_Proto_t request = makeRequest(LOT_FServer_IdentifyFace, 0x906);
    request.result = 80;
    request.rects = const_cast<char *>(picture.constData());
    // Passes the address of the bytes in picture, which therefore has to live until the reply has
    // come.
    request.param1 = picture.size();
    request.param2 = 0;
    lumora::copyText(request.text1, "who is this");
    const EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, 2);
    QCOMPARE(reply.proto.param2, 0);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray("who is this"));
    QCOMPARE(requestsEndingWith(QStringLiteral("group/list")), 1);
    // One request for each library looked at: sixteen of the twenty, after a single request for
    // the list.
    QCOMPARE(requestsEndingWith(QStringLiteral("recognition/detect_identify")), 16);
    // The hits stand in the order of the libraries, not of the scores: 81 from library 3 precedes
    // 95 from library 7.
    const auto *hits = static_cast<const FaceTargetInfo *>(reply.proto.rects);
    QCOMPARE(hits[0].nRate, 81);
    QCOMPARE(QByteArray(hits[0].szName), QByteArray("Alice"));
    QCOMPARE(QByteArray(hits[0].szGroupName), QByteArray("Library 3"));
    QCOMPARE(hits[1].nRate, 95);
    QCOMPARE(QByteArray(hits[1].szName), QByteArray("Chen"));
    QCOMPARE(QByteArray(hits[1].szGroupName), QByteArray("Library 7"));
    // The entry after the last hit is zero, which also shows that the array is longer than count.
    QCOMPARE(hits[2].nRate, 0);

    // No library above the threshold: a failure with the echoes.
    m_face->call([](FaceServer &s) { s.clearRecognitionAnswers(); });
    request.result = 99;
    const EngineMessage none = post(request);
    QCOMPARE(none.proto.result, ENGINE_ERR_FAILED);
    // No hit is reported as a failure and not as an empty success, so the requester has to expect
    // this code in normal use.
    QCOMPARE(none.proto.count, 0);
    QCOMPARE(QByteArray(none.proto.text1), QByteArray("who is this"));
}

void TestFaceCompareServer::hitsStayReadableForTenSeconds()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    m_face->call([](FaceServer &s) {
        s.setRecognitionAnswer(QStringLiteral("1"), QStringLiteral("101"), 90.0);
    });
    // Created after the login, so only the identification and the life of its hits depend on the
    // manual clock.
    lumora::ScopedManualClock clock;
    const QByteArray picture = pictureOf(5);
    Korv_Proto_t request = makeRequest(LOT_FServer_IdentifyFace);
    request.result = 80;
    request.rects = const_cast<char *>(picture.constData());
    request.param1 = picture.size();
    const EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    // The hits are kept by the server user of the session, so the test asks that object whether it
    // still holds the address given in the reply.
    Ref<CFaceServerUser> user(m_engine->FaceCompare()->FindServerUser(0));
    QVERIFY(user);
    QVERIFY(user->HitBuffers().Holds(reply.proto.rects));
    // Exactly ten seconds are still within the time, and the contents can still be read. The next
    // second takes the clock past the limit and the buffer goes.
    clock->advanceMs(10000);
    QTest::qWait(30);
    QVERIFY(user->HitBuffers().Holds(reply.proto.rects));
    QCOMPARE(static_cast<const FaceTargetInfo *>(reply.proto.rects)[0].nRate, 90);
    clock->advanceMs(1000);
    QTRY_VERIFY(!user->HitBuffers().Holds(reply.proto.rects));
    QCOMPARE(user->HitBuffers().Size(), 0);
}

void TestFaceCompareServer::historyPagesAndMapsDevicesToCameras()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    Korv_Proto_t request = makeRequest(LOT_Alarm_QueryIntelCompare, 0x806);
    // Type 153 in the high half and query kind 0 in the low half; for this type the history comes
    // from the face server.
    request.result = int32_t(153u << 16);
    request.count = int32_t((2u << 16) | 1u); // page 1 of two entries
    // The range encloses the times of all three log entries.
    request.param1 = 1767225600;
    request.param2 = 1767300000;
    request.param4 = 0;
    EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, request.count);
    QCOMPARE(reply.proto.param1, request.param1);
    QCOMPARE(reply.proto.param2, request.param2);
    QCOMPARE(reply.proto.param3, int64_t(0));
    // param4 is the number of entries in the whole range, 3, though this page holds two. With the
    // page size it tells how many pages there are.
    QCOMPARE(reply.proto.param4, int64_t(3));
    auto *records = static_cast<QueryAlamrResult *>(reply.proto.rects);
    QVERIFY(records);
    // The channel has no field of its own in the record: it lies in the first bytes of reserved1
    // and is copied out with memcpy, which needs no alignment.
    int32_t channel = -1;
    // Newest first: the registered camera's channel 2, then a device no camera stands for.
    QCOMPARE(QByteArray(records[0].device_id), QByteArray(kCameraId));
    std::memcpy(&channel, records[0].reserved1, sizeof channel);
    QCOMPARE(channel, 2);
    QCOMPARE(records[0].alarm_kind, 153);
    // The server's 1767261600000 milliseconds, given in seconds.
    QCOMPARE(records[0].compare_time, int64_t(1767261600));
    QCOMPARE(QByteArray(records[0].targets[0].szName), QByteArray("Alice"));
    // Device 4 is in the cache, but its address belongs to no registered camera. The record keeps
    // the server's device id, and the channel is 0.
    QCOMPARE(QByteArray(records[1].device_id), QByteArray("4"));
    std::memcpy(&channel, records[1].reserved1, sizeof channel);
    QCOMPARE(channel, 0);

    Korv_Proto_t free = makeRequest(LOT_Alarm_FreeIntelCompare, 0x808);
    // The array belongs to the session it came from; freeing it takes its address and that session
    // in param1.
    free.rects = records;
    free.param1 = 0;
    QCOMPARE(post(free).proto.result, 0);
    // Sent back twice, the array is freed once.
    QCOMPARE(post(free).proto.result, ENGINE_ERR_INVALID_PARAM);

    // The last page holds the device that is not in the cache, kept as the server named it.
    request.count = int32_t((2u << 16) | 2u);
    reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.param4, int64_t(3));
    records = static_cast<QueryAlamrResult *>(reply.proto.rects);
    QCOMPARE(QByteArray(records[0].device_id), QByteArray("77"));
    QCOMPARE(QByteArray(records[1].device_id), QByteArray());
    free.rects = records;
    QCOMPARE(post(free).proto.result, 0);

    // A range without entries is a failure.
    request.param1 = 1000;
    request.param2 = 2000;
    reply = post(request);
    QCOMPARE(reply.proto.result, ENGINE_ERR_FAILED);
    QVERIFY(!reply.proto.rects);
    QCOMPARE(reply.proto.param3, int64_t(0));
}

void TestFaceCompareServer::serverRecordsPassThrough()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    FaceServer_User users[4] = {};
    Korv_Proto_t request = makeRequest(LOT_FServer_GetUsers);
    // The capacity again travels in result, and the records are written into the caller's array.
    request.result = 4;
    request.rects = users;
    EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QVERIFY(reply.proto.count >= 1);
    QCOMPARE(QByteArray(users[0].nickname), QByteArray("Guard"));

    std::vector<FaceServer_Groups> groups(32);
    request = makeRequest(LOT_FServer_SearchGroups);
    // Kind 3 without a key lists all groups. There is room for 32 and the server has 20, so count
    // must be 20 and the last one is at index 19.
    request.result = 3;
    request.count = 32;
    request.rects = groups.data();
    reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, kLibraries);
    QCOMPARE(reply.proto.param2, 3);
    QCOMPARE(QByteArray(groups[19].group_name), QByteArray("Library 20"));
    // A kind with a key the server cannot take is the transport's failure.
    lumora::copyText(request.text1, "1");
    reply = post(request);
    QCOMPARE(reply.proto.result, ENGINE_ERR_FAILED);
    QCOMPARE(reply.proto.count, 32);

    std::vector<FaceServer_Person> persons(4);
    request = makeRequest(LOT_FServer_SearchPersons);
    // The same layout as for the groups: kind, capacity and buffer. Without a key both configured
    // persons come back.
    request.result = 2;
    request.count = 4;
    request.rects = persons.data();
    reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, 2);
    QCOMPARE(QByteArray(persons[1].person_name), QByteArray("Chen"));

    std::vector<FaceServer_Face> faces(4);
    request = makeRequest(LOT_FServer_SearchFaces);
    request.result = 1;
    request.count = 4;
    request.rects = faces.data();
    // The search is narrowed to person 101, who has the single face 1001.
    lumora::copyText(request.text1, "101");
    reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, 1);
    QCOMPARE(QByteArray(faces[0].face_id), QByteArray("1001"));
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray("101"));

    // A copy of the cached device 3 is changed and sent back, so its id and other fields are those
    // the server knows. The store then shows the new remark.
    FaceServer_Device device = cachedDevices(0).first();
    lumora::copyText(device.remark, "lobby");
    request = makeRequest(LOT_FServer_ModDevToServer);
    request.rects = &device;
    QCOMPARE(post(request).proto.result, 0);
    QCOMPARE(m_face->call([](FaceServer &s) {
        return s.store().device(QStringLiteral("3"))->remark;
    }), QStringLiteral("lobby"));

    request = makeRequest(LOT_FServer_StartAnalyze);
    lumora::copyText(request.text1, "3");
    QCOMPARE(post(request).proto.result, 0);
    QVERIFY(m_face->call([](FaceServer &s) {
        return s.store().device(QStringLiteral("3"))->analysing;
    }));
    // Only the message id changes; text1 still names device 3, whose analysis was just started.
    request.id = LOT_FServer_StopAnalyze;
    QCOMPARE(post(request).proto.result, 0);
    QVERIFY(!m_face->call([](FaceServer &s) {
        return s.store().device(QStringLiteral("3"))->analysing;
    }));
    // The server has no device 404. The reply reports the failure and names the device again.
    lumora::copyText(request.text1, "404");
    reply = post(request);
    QCOMPARE(reply.proto.result, ENGINE_ERR_FAILED);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray("404"));

    request = makeRequest(LOT_FServer_GetResource);
    reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    // count is the configured total of 4. The other two numbers are checked by their sum only, so
    // the test does not depend on how the total is divided.
    QCOMPARE(reply.proto.count, 4);
    QCOMPARE(reply.proto.param1 + reply.proto.param2, 4);
    QCOMPARE(reply.proto.param3, int64_t(0));
}

void TestFaceCompareServer::logoutForgetsTheServerUser()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    Korv_Proto_t request = makeRequest(LOT_FServer_Logout, 0x909);
    request.param1 = 0;
    const EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.param1, 0);
    QCOMPARE(m_engine->FaceCompare()->ServerUserCount(), 0);
    // The socket may close after the logout reply, so the server is polled until it has none.
    QTRY_COMPARE(m_face->call([](FaceServer &s) { return s.pushSocketCount(); }), 0);
    FaceServer_Device devices[2];
    Korv_Proto_t list = makeRequest(LOT_FServer_GetDevsFromServer);
    list.result = 2;
    list.rects = devices;
    const EngineMessage gone = post(list);
    QCOMPARE(gone.proto.result, ENGINE_ERR_NOT_FOUND);
    // The refused list request returns its capacity, 2, in count although no device was copied.
    QCOMPARE(gone.proto.count, 2);
}

void TestFaceCompareServer::capturePushBecomesAnAlarmOfTheCamera()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    // The push needs an open socket; sent earlier it would reach nobody.
    QTRY_COMPARE(m_face->call([](FaceServer &s) { return s.pushSocketCount(); }), 1);
    const QByteArray jpeg = pictureOf(21);
    facesim::CapturePushSpec spec;
    spec.deviceId = QStringLiteral("3");
    // The alarm's channel comes from this name: param1 below is 1, although device 3 itself is
    // configured with channel 2.
    spec.devName = QStringLiteral("1"); // the camera channel, below the alarm inputs' range
    spec.jpeg = jpeg;
    // The return value 1 matches the single push socket, the one of this session.
    QCOMPARE(m_face->call([&](FaceServer &s) { return s.pushCapture(spec); }), 1);
    QTRY_COMPARE(m_alarms->count(LOT_Alarm_IntelAlarm), 1);
    const SeenAlarm seen = m_alarms->of(LOT_Alarm_IntelAlarm).first();
    // A capture that names no person is reported as 154. The identified capture in the next test
    // is 153.
    QCOMPARE(seen.proto.result, 154);
    QCOMPARE(QByteArray(seen.proto.text1), QByteArray(kCameraId));
    QCOMPARE(seen.proto.param1, 1);
    QCOMPARE(seen.proto.param3, int64_t(jpeg.size()));
    QVERIFY(seen.pictureOnDisk);
    // text3 is the path of the saved picture and param3 its size. The file must match the pushed
    // bytes exactly, so the picture is stored without being encoded again.
    QFile file(QString::fromUtf8(seen.proto.text3));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), jpeg);
}

void TestFaceCompareServer::captureOnABoundChannelWithAHitIsIdentified()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    m_face->call([](FaceServer &s) {
        // Library 1 is also the one the channel is bound to below, and 90 is the score the alarm
        // should carry.
        s.setRecognitionAnswer(QStringLiteral("1"), QStringLiteral("101"), 90.0);
    });
    FaceServer_Device device = analysisDevice("127.0.0.1", cameraPort(), 1);
    Korv_Proto_t bind = makeRequest(LOT_FServer_AddDevToServer);
    // Binds channel 1, on which the camera raises its event next. The binding has to exist before
    // the event arrives.
    bind.result = 1;
    bind.rects = &device;
    bind.param1 = 0;
    lumora::copyText(bind.text1, "1");
    QCOMPARE(post(bind).proto.result, 0);

    // The camera first reports a face event on channel 1 and then sends the picture for it; the 7
    // ties the two together and reappears in param2 of the alarm. Each answer confirms that one
    // session, the engine's, received it.
    QCOMPARE(m_site->command("intel cam face 1 201 7 faces=1 name=gate"),
             QByteArray("OK sessions=1"));
    QCOMPARE(m_site->command("picture cam 1 7"), QByteArray("OK sessions=1"));
    // Picks out the alarms of type 153, since alarms with other results can arrive under the same
    // message id. The list is built anew on each poll.
    auto identified = [&] {
        QList<SeenAlarm> found;
        for (const SeenAlarm &seen : m_alarms->of(LOT_Alarm_IntelAlarm))
            if (seen.proto.result == 153)
                found << seen;
        return found;
    };
    // Allows more than Qt Test's usual five seconds, as the event, the picture and the server's
    // answer all have to come in first.
    QTRY_COMPARE_WITH_TIMEOUT(identified().size(), 1, 15000);
    const SeenAlarm seen = identified().first();
    QCOMPARE(seen.proto.count, 1);
    QCOMPARE(seen.proto.param1, 1);
    QCOMPARE(seen.proto.param2, 7);
    QCOMPARE(QByteArray(seen.proto.text1), QByteArray(kCameraId));
    // hits is the alarm log's copy of the persons found; one entry matches the 1 in count.
    QCOMPARE(seen.hits.size(), 1);
    QCOMPARE(QByteArray(seen.hits[0].szName), QByteArray("Alice"));
    QCOMPARE(seen.hits[0].nRate, 90);
    QVERIFY(seen.proto.param3 > 0);
    QVERIFY(QFile::exists(QString::fromUtf8(seen.proto.text3)));
    // The picture the server was asked about is the alarm's picture.
    QCOMPARE(requestsEndingWith(QStringLiteral("recognition/detect_identify")), 1);
}

void TestFaceCompareServer::channelHistoryComesFromTheFaceServer()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    // This history is asked for by camera id, with no session in the request; type 153 directs it
    // to the face server all the same.
    Korv_Proto_t request = deviceRequest(LOT_Alarm_QueryAlarmHistory, kCameraId);
    request.result = int32_t(153u << 16);
    request.count = 2;
    request.param1 = 1767225600;
    request.param2 = 1767300000;
    const EngineMessage reply = post(request);
    QCOMPARE(reply.proto.result, 0);
    // count is the request's own 2 coming back, not a number of records; the three entries found
    // are counted in param4.
    QCOMPARE(reply.proto.count, 2);
    QCOMPARE(reply.proto.param3, int64_t(153));
    QCOMPARE(reply.proto.param4, int64_t(3));
    const auto *records = static_cast<const QueryAlamrResult *>(reply.proto.rects);
    QVERIFY(records);
    // All three records carry the id of the camera asked about, also those the server lists under
    // the devices 4 and 77. The history asked for by session keeps the server's ids there.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(QByteArray(records[i].device_id), QByteArray(kCameraId));
        QCOMPARE(records[i].alarm_kind, 153);
    }
    QCOMPARE(records[0].compare_time, int64_t(1767261600));
    // The third record is the oldest entry, the one logged under device 77 with Alice's face.
    QCOMPARE(QByteArray(records[2].targets[0].szName), QByteArray("Alice"));
}

void TestFaceCompareServer::droppedPushSocketIsReported()
{
    QCOMPARE(login("guard", "guard-pass").proto.result, 0);
    // There must be a socket before one can be dropped.
    QTRY_COMPARE(m_face->call([](FaceServer &s) { return s.pushSocketCount(); }), 1);
    // The server ends the connection itself, without a logout. The engine must notice and report
    // it as a device alarm that no request asked for.
    m_face->call([](FaceServer &s) { s.dropPushSockets(); });
    QTRY_COMPARE(m_alarms->count(LOT_Alarm_DeviceAlarm), 1);
    const SeenAlarm seen = m_alarms->of(LOT_Alarm_DeviceAlarm).first();
    QCOMPARE(seen.proto.result, 25);
    QCOMPARE(seen.proto.count, 1);
    QCOMPARE(seen.proto.param1, 0);
    // No camera is concerned, so text1, which holds the camera id in the capture alarms, is empty.
    // Of text2 only the length is checked, because its content differs from run to run.
    QCOMPARE(QByteArray(seen.proto.text1), QByteArray());
    QCOMPARE(QByteArray(seen.proto.text2).size(), 19);
}

// Each of the two test files has its own main() and so becomes a separate program, which keeps the
// timeouts set in initTestCase out of the other one.
QTEST_GUILESS_MAIN(TestFaceCompareServer)
#include "tst_facecompare_server.moc"

// Face-server logins through the real engine against the simulated face server and a camera of
// the simulated site: the libraries kept, and the camera's picture channel handed to the server,
// which lists the camera as an analysis device of the channel's library and analyses it, whether
// the camera logs in after the server or before it.

#include "DebugLines.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "CCommon.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/SqlVerifyServDatabase.h"
#include "FaceServerThread.h"
#include "ICoreEngine.h"
#include "Managers/CDevManager.h"
#include "Managers/FaceCompareDataManager.h"

#include "lumora/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

const char kCameraPassword[] = "Cam-secret-site";

QByteArray faceConfig()
{
    const QJsonArray groups = {
        QJsonObject{{"group_id", "10"}, {"group_name", "Closed"}, {"open", false}},
        QJsonObject{{"group_id", "11"}, {"group_name", "Open"}, {"open", true}},
        QJsonObject{{"group_id", "12"}, {"group_name", "Closed too"}, {"open", false}}};
    const QJsonObject config{
        {"users", QJsonArray{QJsonObject{{"user_id", "7"}, {"username", "guard"},
                                         {"password", "guard-pass"}, {"role", "admin"},
                                         {"api_key", "k7"}, {"api_secret", "s7"}}}},
        {"groups", groups}};
    return QJsonDocument(config).toJson();
}

} // namespace

class FaceServerLoginsSiteTest : public QObject
{
    Q_OBJECT

private slots:
    void cameraIsBoundWhicheverLogsInFirst()
    {
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
        testing::SiteFixture site;
        // A "tq" camera: the face server takes cameras of its own two protocols only.
        const QByteArray camera = testing::deviceJson("cam", kCameraPassword)
                                      .replace("\"vendor\":\"hik\"", "\"vendor\":\"tq\"");
        QVERIFY2(site.start(testing::siteJson(camera)), qPrintable(site.error));
        facesim::FaceServerThread face;
        QString error;
        QVERIFY2(face.startWith(faceConfig(), &error), qPrintable(error));

        registrytest::installRealEngine();
        CDevManager::setLogoutPauseMs(0);
        lumora::ScopedManualClock clock;
        CCommon *facade = CCommon::instance();
        QVERIFY(facade->engine());
        const auto drain = [facade] {
            for (int i = 0; i < 20; ++i)
                facade->drainRawMessage();
        };

        SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
        VerifyServerInfo server;
        server.name = QStringLiteral("faces");
        server.ip = QStringLiteral("127.0.0.1");
        server.port = face.port();
        server.user = QStringLiteral("guard");
        server.pass = QStringLiteral("guard-pass");
        QVERIFY(store->addVerifyServer(server));
        FaceLibraryRef library;
        std::strcpy(library.id, "10");
        VerifyServerChannel pictures;
        pictures.name = QStringLiteral("door");
        pictures.device = QStringLiteral("3");
        pictures.channel = 2;
        pictures.srctype = 1;
        pictures.serverid = server.id;
        pictures.libraries = {library};
        QVERIFY(store->addVerifyChannel(pictures));

        DeviceInfo cam = registrytest::device(3, QStringLiteral("Cam"), 0, 4, 0);
        cam.port = site.port("cam");
        cam.passwd = QLatin1String(kCameraPassword);
        cam.manufactory = 1;
        SqlDeviceDatabase::instance()->addDevice(cam);
        CDevManager *registry = CDevManager::instance();

        storetest::DebugLines lines;
        // The camera's channel 2 as the server lists it (channels go 0-based to the server),
        // in library "10" and analysed; empty while it does not list it.
        const auto analysed = [&face, &cam] {
            return face.call([&cam](facesim::FaceServer &s) {
                for (const facesim::AnalysisDevice &known : s.store().devices) {
                    if (known.address == cam.ip && known.port == cam.port
                        && known.channelNo == 1 && known.groups.contains(QStringLiteral("10"))
                        && known.analysing)
                        return known.deviceId;
                }
                return QString();
            });
        };

        // The server first: its closed libraries are kept.
        FaceCompareDataManager *faces = FaceCompareDataManager::instance();
        QSignalSpy libraries(faces, &FaceCompareDataManager::signalLibraryOk);
        faces->loginServer(server.ip, server.port, server.user, server.pass);
        QTRY_VERIFY_WITH_TIMEOUT((drain(), libraries.count() > 0), 20000);
        QVERIFY(faces->getServerStaus(server.ip, server.port));
        QList<FaceServer_Groups> kept;
        faces->getAvailableLibraries(server.ip, server.port, &kept);
        QStringList ids;
        for (const FaceServer_Groups &g : kept)
            ids << QString::fromLatin1(g.group_id);
        ids.sort();
        QCOMPARE(ids, (QStringList{"10", "12"}));
        QVERIFY(analysed().isEmpty());

        // Then the camera: its picture channel is added to the server and analysed there.
        registry->SlotLoginTimer();
        QTRY_VERIFY_WITH_TIMEOUT((drain(), registry->isDeviceOnline(3)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT((drain(), !analysed().isEmpty()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            (drain(), lines.contains(QStringLiteral("LOT_FServer_StartAnalyze--- 1 ")
                                     + analysed())),
            20000);
        QVERIFY(!lines.contains(QLatin1String(kCameraPassword)));

        // The camera before the server: a server that forgot the camera gets it again once
        // its login succeeds.
        faces->logoutServer(server.ip, server.port);
        drain();
        face.call([](facesim::FaceServer &s) { s.store().devices.clear(); });
        lines.clear();
        faces->loginServer(server.ip, server.port, server.user, server.pass);
        QTRY_VERIFY_WITH_TIMEOUT((drain(), !analysed().isEmpty()), 20000);
        QVERIFY(!lines.contains(QLatin1String(kCameraPassword)));

        // A later binding of the same channel (the camera's next login) reuses the server's
        // device instead of adding it again.
        const QString added = analysed();
        lines.clear();
        DeviceInfo online;
        QVERIFY(registry->getDevice(3, &online));
        faces->bindDeviceChannels(online);
        QTRY_VERIFY_WITH_TIMEOUT(
            (drain(), lines.contains(QStringLiteral("LOT_FServer_StartAnalyze--- 1 ") + added)),
            20000);
        QCOMPARE(face.call([](facesim::FaceServer &s) { return s.store().devices.size(); }), 1);
        QCOMPARE(analysed(), added);

        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
};

QTEST_MAIN(FaceServerLoginsSiteTest)
#include "tst_faceserverlogins_site.moc"

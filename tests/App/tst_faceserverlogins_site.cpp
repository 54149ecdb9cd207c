// Face-server logins through the real engine against the simulated face server and a camera of
// the simulated site: the libraries kept, and the camera's picture channel bound to the server
// (the engine's 914 of a picture source binds the camera's alarm channel to the server's
// session) whether the camera logs in after the server or before it.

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
        QVERIFY2(site.start(testing::siteJson(testing::deviceJson("cam", kCameraPassword))),
                 qPrintable(site.error));
        facesim::FaceServerThread face;
        QString error;
        QVERIFY2(face.startWith(faceConfig(), &error), qPrintable(error));

        CCommon::EngineFactory factory;
        factory.init = &InitCoreEngine;
        factory.create = &CreateCoreEngine;
        factory.destroy = &DestroyCoreEngine;
        factory.uninit = &UninitCoreEngine;
        CCommon::setEngineFactory(factory);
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
        SqlDeviceDatabase::instance()->addDevice(cam);
        CDevManager *registry = CDevManager::instance();

        storetest::DebugLines lines;
        // The engine's reply to this manager's 914: bound, camera 3, library "10".
        const QString bound =
            QStringLiteral("LOT_FServer_AddDevToServer--- 1 3 10");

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

        // Then the camera: its picture channel is added to the server.
        registry->SlotLoginTimer();
        QTRY_VERIFY_WITH_TIMEOUT((drain(), registry->isDeviceOnline(3)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT((drain(), lines.contains(bound)), 20000);
        QVERIFY(!lines.contains(QLatin1String(kCameraPassword)));

        // The camera before the server: bound once the server's login succeeds.
        faces->logoutServer(server.ip, server.port);
        drain();
        lines.clear();
        faces->loginServer(server.ip, server.port, server.user, server.pass);
        QTRY_VERIFY_WITH_TIMEOUT((drain(), lines.contains(bound)), 20000);
        QVERIFY(!lines.contains(QLatin1String(kCameraPassword)));

        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
};

QTEST_MAIN(FaceServerLoginsSiteTest)
#include "tst_faceserverlogins_site.moc"

// The compare page end to end: the real engine and transport against the simulated face
// server and a camera of the simulated site. The page lists the server, shows its capacity and
// its analysis devices, links a library on the server and removes a device from it.

#include "DebugLines.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "CCommon.h"
#include "Compare/CheckBoxItemWidget.h"
#include "Compare/CompareManageWidget.h"
#include "Compare/LinkedLibraryButton.h"
#include "Compare/RightConfigWidget.h"
#include "Compare/SourceInTypeButton.h"
#include "Compare/TabMenuPushButton.h"
#include "Compare/TabMenuWidget.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/SqlVerifyServDatabase.h"
#include "FaceServerThread.h"
#include "Managers/CDevManager.h"
#include "Managers/FaceCompareDataManager.h"
#include "MetaTypes.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"

#include "lumora/Clock.h"

#include <QCheckBox>
#include <QFile>
#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

namespace {

// The server's device entry, the simulated camera and the client's device record all take this one
// constant, so their passwords agree.
const char kCameraPassword[] = "Cam-secret-compare";

// Takes the camera's port as an argument because it is known only once the simulated site runs.
// The camera starts linked to library 11 and not analysing, so a later link to 10 or a started
// analysis must come from requests made during the test.
QByteArray faceConfig(int cameraPort)
{
    const QJsonArray groups = {
        QJsonObject{{"group_id", "10"}, {"group_name", "Staff"}, {"open", false}},
        QJsonObject{{"group_id", "11"}, {"group_name", "Visitors"}, {"open", false}}};
    const QJsonArray devices = {
        QJsonObject{{"device_id", "tq-cam"}, {"address", "127.0.0.1"}, {"port", cameraPort},
                    {"channel_no", 1}, {"protocol", "tq"}, {"username", "admin"},
                    {"password", kCameraPassword}, {"groups", QJsonArray{"11"}},
                    {"analysing", false}},
        QJsonObject{{"device_id", "far-cam"}, {"address", "10.20.30.40"}, {"port", 80},
                    {"channel_no", 0}, {"protocol", "onvif"}, {"analysing", true}}};
    const QJsonObject config{
        {"users", QJsonArray{QJsonObject{{"user_id", "7"}, {"username", "guard"},
                                         {"password", "guard-pass"}, {"role", "admin"},
                                         {"api_key", "k7"}, {"api_secret", "s7"}}}},
        {"groups", groups},
        {"devices", devices},
        {"resource", QJsonObject{{"total", 8}}}};
    return QJsonDocument(config).toJson();
}

// Short peer timeouts, the page's types and pictures, and the real engine behind the facade.
void prepareRealEngine()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
    registerMetaTypes();
    lumora::initLumoraResources();
    registrytest::installRealEngine();
}

// Hands the engine's replies on as notices.
void drain()
{
    for (int i = 0; i < 20; ++i)
        CCommon::instance()->drainRawMessage();
}

// The demo site's face server (its libraries and analysis device) on free ports.
QByteArray demoFaceConfig()
{
    QFile file(qEnvironmentVariable("LUMORA_SOURCE_DIR")
               + QStringLiteral("/Sim/facesim/demo.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
    // Port 0 lets the system pick a free port; the test reads the real one from face.port() after
    // the start.
    config[QStringLiteral("port")] = 0;
    config[QStringLiteral("control_port")] = 0;
    for (const char *key : {"cameras", "compare_logs"})
        config.remove(QLatin1String(key));
    return QJsonDocument(config).toJson();
}

} // namespace

// Both cases run in one process and share the singletons: the engine facade, the face manager and
// the server store. The first therefore removes its server from the store, and the second can
// expect exactly one button on the strip.
class CompareFacesimTest : public QObject
{
    Q_OBJECT

private slots:
    void offersTheDemoSiteLibraries();
    void bindsAndRemovesOnTheServer();
};

void CompareFacesimTest::offersTheDemoSiteLibraries()
{
    // The manager keeps only libraries that are not open: the demo's must be offered for
    // binding, and those the server links to its analysis device ticked on that device's row.
    prepareRealEngine();
    const QByteArray config = demoFaceConfig();
    QVERIFY(!config.isEmpty());
    facesim::FaceServerThread face;
    QString error;
    QVERIFY2(face.startWith(config, &error), qPrintable(error));
    // The login uses the first user of the same configuration the server was started with, so name
    // and password match whatever the demo file holds.
    const QJsonObject account = QJsonDocument::fromJson(config)
                                    .object()
                                    .value(QStringLiteral("users"))
                                    .toArray()
                                    .first()
                                    .toObject();

    lumora::ScopedManualClock clock;
    QVERIFY(CCommon::instance()->engine());
    VerifyServerInfo server;
    server.name = QStringLiteral("facesim");
    server.ip = QStringLiteral("127.0.0.1");
    server.port = face.port();
    server.user = account.value(QStringLiteral("username")).toString();
    server.pass = account.value(QStringLiteral("password")).toString();
    QVERIFY(SqlVerifyServDatabase::instance()->addVerifyServer(server));
    FaceCompareDataManager *faces = FaceCompareDataManager::instance();
    // The next case starts from an empty face-server store, whatever happens here.
    const auto forget = qScopeGuard([&] {
        faces->logoutServer(server.ip, server.port);
        drain();
        VerifyServerChannel channels;
        // The channels are looked up by their server's id and deleted before the server itself.
        channels.serverid = server.id;
        SqlVerifyServDatabase::instance()->deleteVerifyChannel(channels);
        SqlVerifyServDatabase::instance()->deleteVerifyServer(server);
    });

    // Connected before the login, so the first arrival of the libraries cannot be missed.
    QSignalSpy libraries(faces, &FaceCompareDataManager::signalLibraryOk);
    {
        // The page exists before the login so that it gets the notices that follow; the inner
        // block ends its life before the cleanup.
        CompareManageWidget page;
        faces->loginServer(server.ip, server.port, server.user, server.pass);
        // The comma expression drains first and then tests, on each poll for up to 20 seconds. Its
        // own parentheses make it one macro argument.
        QTRY_VERIFY_WITH_TIMEOUT((drain(), libraries.count() > 0), 20000);
        QList<FaceServer_Groups> offered;
        faces->getAvailableLibraries(server.ip, server.port, &offered);
        QCOMPARE(offered.size(), 2);
        RightConfigWidget *panel = page.configWidget();
        QTableWidget *table = panel->table();
        // Waits for the row and for the table to be enabled, since the cell of row 0 is fetched
        // right after.
        QTRY_VERIFY_WITH_TIMEOUT((drain(), table->rowCount() == 1 && table->isEnabled()), 20000);
        const LinkedLibraryButton *cell = panel->librariesAt(0);
        QCOMPARE(cell->boxes().size(), 2);
        QCOMPARE(cell->boxes()[0]->text(), QStringLiteral("Guests"));
        QCOMPARE(cell->boxes()[1]->text(), QStringLiteral("Blacklist"));
        // The ticks are polled for rather than compared at once, as they may come later than the
        // row and its boxes.
        QTRY_VERIFY_WITH_TIMEOUT((drain(), cell->boxes()[0]->isChecked()
                                               && cell->boxes()[1]->isChecked()),
                                 20000);
    }
}

void CompareFacesimTest::bindsAndRemovesOnTheServer()
{
    prepareRealEngine();
    testing::SiteFixture site;
    // The vendor is switched to tq to match the protocol in the face server's device entry. If the
    // text were not found, replace would leave the JSON as it is without an error.
    const QByteArray camera = testing::deviceJson("cam", kCameraPassword)
                                  .replace("\"vendor\":\"hik\"", "\"vendor\":\"tq\"");
    // The site must start before the face server, whose configuration needs the camera's real
    // port.
    QVERIFY2(site.start(testing::siteJson(camera)), qPrintable(site.error));
    facesim::FaceServerThread face;
    QString error;
    QVERIFY2(face.startWith(faceConfig(site.port("cam")), &error), qPrintable(error));

    CDevManager::setLogoutPauseMs(0);
    lumora::ScopedManualClock clock;
    QVERIFY(CCommon::instance()->engine());
    QStringList boxes;
    // Stands in for the user: notes the text of a message box and answers Yes, so the later
    // deletion goes through and the test can tell which boxes came up.
    NMessageBox::setTestHook([&boxes](const QString &text, int, const QString &, int) {
        boxes << text;
        return int(NMessageBox::Yes);
    });

    // Id 3 is what the rows are searched by below. Port and password are then set to those of the
    // simulated camera.
    DeviceInfo cam = registrytest::device(3, QStringLiteral("Cam"), 1, 4, 0);
    cam.port = site.port("cam");
    cam.passwd = QLatin1String(kCameraPassword);
    cam.manufactory = 1;
    CDevManager::instance()->addDevice(cam, true);

    VerifyServerInfo server;
    server.name = QStringLiteral("faces");
    server.ip = QStringLiteral("127.0.0.1");
    server.port = face.port();
    server.user = QStringLiteral("guard");
    server.pass = QStringLiteral("guard-pass");
    // Stored before the page is built, so the strip already has its button at construction, before
    // the login.
    QVERIFY(SqlVerifyServDatabase::instance()->addVerifyServer(server));

    FaceCompareDataManager *faces = FaceCompareDataManager::instance();
    QSignalSpy libraries(faces, &FaceCompareDataManager::signalLibraryOk);
    CompareManageWidget page;
    QCOMPARE(page.serverStrip()->count(), 1);
    QCOMPARE(page.serverStrip()->button(0)->text(), QStringLiteral("faces"));
    faces->loginServer(server.ip, server.port, server.user, server.pass);
    // The libraries' arrival shows the server again, now online.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), libraries.count() > 0), 20000);
    RightConfigWidget *panel = page.configWidget();
    QTableWidget *table = panel->table();
    // Two rows, one for each device in the server's configuration.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), table->rowCount() == 2 && table->isEnabled()), 20000);
    QTRY_COMPARE_WITH_TIMEOUT((drain(), panel->capacityText()),
                              QStringLiteral("total resource: 8 way     free: 1/7 way"), 20000);

    // The row order is not assumed: the camera's row is the one whose channel names local device
    // 3, which shows that the server's tq-cam was matched to the client's own device.
    int camRow = -1;
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(panel->methodAt(row)->method(), 2);
        if (panel->itemAt(row)->channel().device == QLatin1String("3"))
            camRow = row;
    }
    QVERIFY(camRow >= 0);
    // The server's channel_no 1 appears here as channel 2, hence the text "Cam-2".
    QCOMPARE(panel->itemAt(camRow)->channel().channel, 2);
    QCOMPARE(table->item(camRow, 1)->text(), QStringLiteral("Cam-2"));
    // The library the server links to the camera is ticked.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), panel->librariesAt(camRow)->boxes().size() == 2
                                           && panel->librariesAt(camRow)->boxes()[1]->isChecked()),
                             20000);
    // Every server device was asked to start again.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), face.call([](facesim::FaceServer &s) {
                                  for (const facesim::AnalysisDevice &d : s.store().devices)
                                      if (d.deviceId == QLatin1String("tq-cam"))
                                          return d.analysing;
                                  return false;
                              })),
                             20000);

    // Staff checked on the camera's row: linked on the server.
    const auto groupsOfCamera = [&face] {
        return face.call([](facesim::FaceServer &s) {
            for (const facesim::AnalysisDevice &d : s.store().devices)
                if (d.deviceId == QLatin1String("tq-cam"))
                    return d.groups;
            return QStringList();
        });
    };
    // Box 0 is Staff, so id 10 must turn up among the camera's groups on the server, and no
    // message box may appear on the way.
    panel->librariesAt(camRow)->boxes()[0]->click();
    QTRY_VERIFY_WITH_TIMEOUT((drain(), groupsOfCamera().contains(QStringLiteral("10"))), 20000);
    QVERIFY(boxes.isEmpty());
    // The table must be filled and enabled again before the deletion. The loop below then searches
    // for the row anew instead of relying on camRow.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), table->rowCount() == 2 && table->isEnabled()), 20000);

    // Deleting the camera's row removes the device from the server.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (panel->itemAt(row)->channel().device == QLatin1String("3"))
            panel->itemAt(row)->checkBox()->click();
    }
    panel->onSlotDelConfigFunc();
    // One question was asked and answered with Yes. The row is gone as soon as the slot returns,
    // while the removal on the server has to be waited for.
    QCOMPARE(boxes, QStringList{"to delete,realy?"});
    QCOMPARE(table->rowCount(), 1);
    // The answer is reversed here: finding tq-cam gives false and keeps the wait going, and true
    // means it has left the store.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), face.call([](facesim::FaceServer &s) {
                                  for (const facesim::AnalysisDevice &d : s.store().devices)
                                      if (d.deviceId == QLatin1String("tq-cam"))
                                          return false;
                                  return true;
                              })),
                             20000);

    // The hook refers to the local list of texts, so it is taken off before that list goes out of
    // scope.
    NMessageBox::setTestHook({});
    faces->logoutServer(server.ip, server.port);
    // Hands on what the logout produced while the facade still exists; draining goes through
    // CCommon, so it has to come before the singletons are destroyed.
    drain();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

QTEST_MAIN(CompareFacesimTest)
#include "tst_comparefacesim.moc"

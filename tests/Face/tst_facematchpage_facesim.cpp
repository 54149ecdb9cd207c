// The "Face Match" page end to end: a camera of the simulated site bound to the simulated face
// server through the real engine; a face alarm the server identifies becomes a hit, a capture
// the server pushes becomes a capture, each counted on the current marker. And the demo seed:
// the gate camera's face channel and the subscription that lets its face alarms through.

#include "FaceMatchTestSupport.h"
#include "KitTest.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "DemoSeed.h"
#include "FaceServerThread.h"
#include "NewRealtimeVerifyWidgetEx.h"
#include "NewVerifyDetailWidget.h"
#include "VerifyAlarmLabelWidget.h"
#include "VerifyRealtimeWidget.h"
#include "VerifyTimelineWidget.h"

#include "CCommon.h"
#include "Database/SqlCompareDatabase.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/FaceCompareDataManager.h"
#include "Managers/MessageCenter.h"
#include "Managers/VerifyRealtimeDataCenter.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {

// The simulated camera is started with this password and the device row carries the same one. Were
// the two to differ, the login would fail and the first wait, for the device to come online, would
// time out.
const char kCameraPassword[] = "Cam-face-site";
// One id ties the pieces together: the device row, the alarm subscription, the face channel bound
// to the server and the online check all use it.
constexpr int kCamera = 3;

// The path is joined to LUMORA_SOURCE_DIR with a slash. With the variable unset the result starts
// at the root, so the configuration files would not be found.
QString sourceFile(const char *path)
{
    return qEnvironmentVariable("LUMORA_SOURCE_DIR") + QLatin1Char('/') + QLatin1String(path);
}

// Starts from the demo's own JSON, so the libraries and persons the test relies on (library "1",
// person "101") come from there. An unreadable file gives an empty array, which goes to the
// server's start as it is.
QByteArray facesimConfig()
{
    QFile file(sourceFile("Sim/facesim/demo.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
    // Port 0 leaves the choice to the system, so a run does not collide with a server already
    // listening. The real port is read back through face.port() once the server has started.
    config[QStringLiteral("port")] = 0;
    config[QStringLiteral("control_port")] = 0;
    // Its libraries and persons without the demo's own analysis devices and logs.
    for (const char *key : {"devices", "cameras", "compare_logs"})
        config.remove(QLatin1String(key));
    return QJsonDocument(config).toJson();
}

// Whether the picture has more than one colour.
bool hasDetail(const QImage &image)
{
    // A null image has no pixel at (0, 0), so it must be turned away before the first pixel is
    // read.
    if (image.isNull())
        return false;
    // The top-left pixel is the reference and the scan stops at the first one that differs. A
    // plain fill is read to its end and gives false.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace

// Both slots work on process-wide singletons and databases, so each undoes its own set-up at its
// end. State left behind by one would show up in the row counts and markers of the other.
class FaceMatchPageFacesimTest : public QObject
{
    Q_OBJECT

private slots:
    void demoSeedsTheGateCameraForFaces()
    {
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        // The databases are opened relative to the current folder, so the switch has to come
        // before the seed. The old folder is kept in order to go back at the end.
        QDir::setCurrent(folder.path());
        DemoSeedOptions options;
        options.devsimConfig = sourceFile("Sim/devsim/demo.json");
        options.facesimConfig = sourceFile("Sim/facesim/demo.json");
        options.programFolder = QCoreApplication::applicationDirPath();
        QString error;
        QVERIFY2(seedDemo(options, &error), qPrintable(error));

        const int gate = seededDeviceId(QStringLiteral("cam-gate"));
        const int lobby = seededDeviceId(QStringLiteral("cam-lobby"));
        QVERIFY(gate > 0 && lobby > 0);
        SqlVerifyServDatabase *faces = SqlVerifyServDatabase::instance();
        VerifyServerInfo *servers = nullptr;
        int serverCount = 0;
        // A default-made filter narrows nothing down, so the count covers the whole table. The
        // store hands out an array that must go back through its own free function.
        faces->getVerifyServers(VerifyServerInfo(), &servers, &serverCount);
        QCOMPARE(serverCount, 1);
        // The id is copied out before the array is freed, because the channel row is compared with
        // it further down.
        const int serverId = servers[0].id;
        QCOMPARE(servers[0].name, QStringLiteral("facesim"));
        SqlVerifyServDatabase::freeVerifyServers(servers, serverCount);
        VerifyServerChannel *rows = nullptr;
        int count = 0;
        faces->getVerifyChannels(VerifyServerChannel(), &rows, &count);
        QCOMPARE(count, 1);
        // The row is copied whole before the array goes, so its list of libraries is still there
        // for the checks below.
        const VerifyServerChannel channel = rows[0];
        SqlVerifyServDatabase::freeVerifyChannels(rows, count);
        // The channel row keeps the device id as text, hence the conversion of the number.
        QCOMPARE(channel.device, QString::number(gate));
        QCOMPARE(channel.channel, 1);
        QCOMPARE(channel.srctype, 1);
        QCOMPARE(channel.serverid, serverId);
        QStringList libraries;
        for (const FaceLibraryRef &library : channel.libraries)
            libraries << QString::fromLatin1(library.id);
        // Sorting touches the copied names alone. The order in channel.libraries stays as stored,
        // and the next check depends on that order.
        libraries.sort();
        QCOMPARE(libraries, (QStringList{"1", "2"}));
        // Pictures are identified against the last library bound: the guests'.
        QCOMPARE(QByteArray(channel.libraries.last().id), QByteArray("1"));

        AlarmSubscribeManage::instance();
        // The times run from the first second of a Monday to the last second of the following
        // Sunday, with a night and a midday between them. A schedule with a gap at the edge of a
        // day or of the week would fail here.
        for (const char *time : {"2026-03-09 00:00:00", "2026-03-10 03:17:42",
                                 "2026-03-12 12:45:00", "2026-03-15 23:59:59"}) {
            QVERIFY2(AlarmSubscribeManage::gate(gate, 1, 153, QLatin1String(time)), time);
            // Every demo camera is armed for its alarm kinds, faces included.
            QVERIFY2(AlarmSubscribeManage::gate(lobby, 1, 153, QLatin1String(time)), time);
        }
        // The same camera lets a second alarm kind through on channel 1 but refuses kind 153 on
        // channel 2, so a subscription holds for its own channel and not for the whole device.
        QVERIFY(AlarmSubscribeManage::gate(gate, 1, 151, QStringLiteral("2026-03-10 08:00:00")));
        QVERIFY(!AlarmSubscribeManage::gate(gate, 2, 153, QStringLiteral("2026-03-10 08:00:00")));
        AlarmSubscribeManage::destroyInstance();
        SqlDeviceDatabase::release();
        // The face-server store has no release: closed, it opens again in the next folder.
        QSqlDatabase::database(QLatin1String(SqlVerifyServDatabase::kConnectionName), false)
            .close();
        // The step back comes before the temporary folder is deleted at the end of the slot, since
        // some platforms refuse to remove a folder that is still current.
        QDir::setCurrent(before);
    }

    void hitsAndCapturesFromTheFaceServer()
    {
        // Both variables are set before the engine is installed and before the first login, so
        // nothing has been started without them.
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
        testing::SiteFixture site;
        // A "tq" camera: the face server takes cameras of its own two protocols only.
        const QByteArray camera = testing::deviceJson("cam", kCameraPassword)
                                      .replace("\"vendor\":\"hik\"", "\"vendor\":\"tq\"");
        QVERIFY2(site.start(testing::siteJson(camera)), qPrintable(site.error));
        facesim::FaceServerThread face;
        QString error;
        QVERIFY2(face.startWith(facesimConfig(), &error), qPrintable(error));

        // The folder is created before the configuration that names it is written, and the path
        // ends in a slash.
        const QString storage = QDir::current().filePath(QStringLiteral("faces")) + '/';
        QDir().mkpath(storage);
        facetest::writeConfig(2, storage);
        registrytest::installRealEngine();
        CDevManager::setLogoutPauseMs(0);
        // Inside a slot: a record on a ten-minute boundary files under the slot that ended.
        lumora::ScopedManualClock clock(
            QDateTime(QDate(2026, 3, 10), QTime(9, 5, 30)).toSecsSinceEpoch());
        AlarmSubscribeManage::instance()->saveSubscribe(1, faceSubscription(kCamera, 1));
        // The facade is first asked for here, after the real engine has been installed, and the
        // check below makes sure that it did get an engine.
        CCommon *facade = CCommon::instance();
        QVERIFY(facade->engine());

        SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
        QVERIFY(store->createTables());
        VerifyServerInfo server;
        server.name = QStringLiteral("facesim");
        server.ip = QStringLiteral("127.0.0.1");
        server.port = face.port();
        server.user = QStringLiteral("admin");
        server.pass = QStringLiteral("admin123");
        // Adding the server has to come first: the channel row below takes server.id, which was
        // not set by hand.
        QVERIFY(store->addVerifyServer(server));
        VerifyServerChannel pictures;
        pictures.name = QStringLiteral("gate");
        pictures.device = QString::number(kCamera);
        pictures.channel = 1;
        pictures.srctype = 1;
        pictures.serverid = server.id;
        // Pictures are identified against the last library bound: "1" goes last.
        for (const char *id : {"2", "1"}) {
            FaceLibraryRef library;
            std::strcpy(library.id, id);
            pictures.libraries << library;
        }
        QVERIFY(store->addVerifyChannel(pictures));
        DeviceInfo cam = registrytest::device(kCamera, QStringLiteral("Gate"), 0, 4, 0);
        // The simulator picks its port at run time, so the row takes it from the running site.
        // Address and port together are also how the camera is recognised on the face server
        // later.
        cam.port = site.port("cam");
        cam.passwd = QLatin1String(kCameraPassword);
        cam.manufactory = 1;
        SqlDeviceDatabase::instance()->addDevice(cam);
        CDevManager *registry = CDevManager::instance();

        auto window = std::make_unique<VerifyRealtimeWidget>();
        // The page belongs to the window, so this pointer and the panels found through it are good
        // until window.reset().
        NewRealtimeVerifyWidgetEx *page = window->body();
        QVERIFY(page->isRegistered());
        MessageCenter *center = MessageCenter::instance();
        center->setSound(false);
        // Nothing reaches the page by itself in this test. Each call drains raw messages twenty
        // times, then dispatches once and lets the widgets settle, in that order, so a message
        // drained in a pass can be shown in the same pass.
        const auto pump = [facade, center] {
            for (int i = 0; i < 20; ++i)
                facade->drainRawMessage();
            center->dispatchTick();
            facetest::settle();
        };

        // The server's device for the camera's channel, once it analyses it.
        const auto analysed = [&face, &cam] {
            // The server gives devices ids of its own, so the camera is found by address and port.
            // It counts once analysis is running and library "1" is among its groups; until then
            // the answer is an empty string, which the waiting loop takes as not ready.
            return face.call([&cam](facesim::FaceServer &s) {
                for (const facesim::AnalysisDevice &known : s.store().devices) {
                    if (known.address == cam.ip && known.port == cam.port && known.analysing
                        && known.groups.contains(QStringLiteral("1")))
                        return known.deviceId;
                }
                return QString();
            });
        };
        FaceCompareDataManager *faces = FaceCompareDataManager::instance();
        faces->loginServer(server.ip, server.port, server.user, server.pass);
        // The login timer's slot is called by hand, so the test need not wait for the timer to
        // fire.
        registry->SlotLoginTimer();
        // The comma expression pumps before each look at the condition, since waiting alone would
        // leave the messages undelivered. The camera must be online first, then analysed by the
        // server; an alarm sent earlier could be lost.
        QTRY_VERIFY_WITH_TIMEOUT((pump(), registry->isDeviceOnline(kCamera)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT((pump(), !analysed().isEmpty()), 20000);

        // A face the server knows: Alice Martin of library "1".
        face.call([](facesim::FaceServer &s) {
            // The answer is fixed beforehand, so the outcome does not hang on the picture: 90.0
            // for person "101" must come out as "90%" next to Alice Martin.
            s.setRecognitionAnswer(QStringLiteral("1"), QStringLiteral("101"), 90.0);
        });
        // The reply tells how many sessions took the event, and one is the application's own. The
        // simulator's channel 0 arrives as channel 1, which the panel's alarm confirms below.
        QCOMPARE(site.command("intel cam face 0 201 7 faces=1 name=gate"),
                 QByteArray("OK sessions=1"));
        QCOMPARE(site.command("picture cam 0 7"), QByteArray("OK sessions=1"));
        QTRY_COMPARE_WITH_TIMEOUT((pump(), page->hitList()->count()), 1, 20000);
        auto *panel = qobject_cast<NewVerifyDetailWidget *>(
            page->hitList()->itemWidget(page->hitList()->item(0)));
        QVERIFY(panel);
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("name"))->text(),
                 QStringLiteral("Alice Martin"));
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("similarity"))->text(),
                 QStringLiteral("90%"));
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("device"))->text(),
                 QStringLiteral("Gate"));
        QCOMPARE(panel->alarmInfo().channel, 1);

        // A face nobody matches, pushed by the server for the camera.
        face.call([](facesim::FaceServer &s) { s.clearRecognitionAnswers(); });
        // The id is fetched once and kept, because the push has to name the camera by the server's
        // id and not by kCamera.
        const QString serverDevice = analysed();
        // The push connection must be up before the capture is sent, or there would be nobody to
        // receive it.
        QTRY_VERIFY_WITH_TIMEOUT(
            (pump(), face.call([](facesim::FaceServer &s) { return s.pushSocketCount(); }) > 0),
            20000);
        QCOMPARE(face.call([&serverDevice](facesim::FaceServer &s) {
                     facesim::CapturePushSpec spec;
                     spec.deviceId = serverDevice;
                     spec.seed = 31;
                     return s.pushCapture(spec);
                 }),
                 1);
        QTRY_COMPARE_WITH_TIMEOUT((pump(), page->captureList()->count()), 1, 20000);
        // A list item with a blank or plain icon would satisfy the count alone, so the picture
        // itself is checked for more than one colour.
        const QIcon icon = page->captureList()->item(0)->icon();
        QVERIFY(hasDetail(icon.pixmap(80, 92).toImage()));

        // One hit and one capture must stand side by side on the marker. A capture counted as a
        // hit as well would make the first number 2.
        VerifyAlarmLabelWidget *current = page->timeline()->marker(0);
        QCOMPARE(current->hitButton()->text(), QStringLiteral("1"));
        QCOMPARE(current->captureButton()->text(), QStringLiteral("1"));
        QCOMPARE(page->hitList()->count(), 1);

        // The window goes first because its widgets use the managers, then the managers, and the
        // facade after the device registry that works through it. The engine factory is cleared
        // last, when no facade is left that was built with it.
        window.reset();
        VerifyRealtimeDataCenter::destroyInstance();
        MessageCenter::destroyInstance();
        CDevManager::destroyInstance();
        SqlCompareDatabase::release();
        CCommon::destroyInstance();
        AlarmSubscribeManage::destroyInstance();
        CCommon::setEngineFactory({});
    }
};

KIT_TEST_MAIN(FaceMatchPageFacesimTest)
#include "tst_facematchpage_facesim.moc"

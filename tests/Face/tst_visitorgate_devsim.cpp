// The visitor gate end to end: a camera of the simulated site with one alarm output, the real
// logic engine behind the facade, the subscription gate and the alarm dispatch. A face alarm
// raised on the site's control port reaches the registration page as a capture in both
// panels; this engine offers no face feature, so nothing is compared; the manual release
// switches the camera's output on and, two seconds later on the clock, off again.

#include "KitTest.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"
#include "VisitorGateTestSupport.h"

#include "DemoSeed.h"

#include "AccessOperatorWidget.h"
#include "MatchResultWidget.h"
#include "RegisterIcon.h"
#include "VisitorCaptureWidget.h"
#include "VisitorRegisterListWidget.h"
#include "VisitorRegisterWidget.h"

#include "CCommon.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/MessageCenter.h"
#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kCamera = 4;
const int64_t kMonday0800 = 1767600000;

QImage pixelsOf(const QLabel *label)
{
    return label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage scaled(const QString &path, const QSize &size)
{
    return QPixmap(path)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

class VisitorGateDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_page.reset();
        MessageCenter::destroyInstance();
        SqlVisitorDatabase::release();
        CCommon::destroyInstance();
        AlarmSubscribeManage::destroyInstance();
        CCommon::setEngineFactory({});
        QFile::remove(ConfigKeys::fileName);
    }

    void demoSeedNamesTheGateCamera()
    {
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        QDir::setCurrent(folder.path());
        const QString sources = qEnvironmentVariable("LUMORA_SOURCE_DIR");
        DemoSeedOptions options;
        options.devsimConfig = sources + QStringLiteral("/Sim/devsim/demo.json");
        options.facesimConfig = sources + QStringLiteral("/Sim/facesim/demo.json");
        options.programFolder = QCoreApplication::applicationDirPath();
        QString error;
        const bool seeded = seedDemo(options, &error);
        const int gate = seededDeviceId(QStringLiteral("cam-gate"));
        const QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
        const QVariant stored = config.value(ConfigKeys::gateDevice);
        const int read = CCommon::instance()->GetGateDeviceId();
        CCommon::destroyInstance();
        SqlDeviceDatabase::release();
        QSqlDatabase::database(QLatin1String(SqlVerifyServDatabase::kConnectionName), false)
            .close();
        QDir::setCurrent(before);
        QVERIFY2(seeded, qPrintable(error));
        QVERIFY(gate > 0);
        QCOMPARE(stored.toInt(), gate);
        QCOMPARE(read, gate);
    }

    void faceAlarmToCaptureAndManualRelease()
    {
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
        testing::SiteFixture site;
        const QByteArray camera = testing::deviceJson("cam", "cam-pw")
                                      .replace("\"alarmOutputs\":2", "\"alarmOutputs\":1");
        QVERIFY2(site.start(testing::siteJson(camera)), qPrintable(site.error));
        QCOMPARE(site.command("io cam"), QByteArray("OK 0"));

        visitortest::writeConfig({1, 0, QString::number(kCamera)});
        registrytest::installRealEngine();
        lumora::ScopedManualClock clock(kMonday0800);
        QFile::remove(QStringLiteral("db_subscribe.db"));
        // The gate's store belongs to the thread that made it: before the engine.
        AlarmSubscribeManage::instance()->saveSubscribe(1, faceSubscription(kCamera, 1));
        CCommon *facade = CCommon::instance();
        QVERIFY(facade->engine());
        QCOMPARE(facade->GetGateDeviceId(), kCamera);
        MessageCenter *center = MessageCenter::instance();
        center->setSound(false);
        m_page = std::make_unique<VisitorRegisterWidget>();
        m_page->resize(1220, 700);
        m_page->show();
        QVERIFY(m_page->isRegistered());
        const auto pump = [center] {
            registrytest::drainNotices();
            center->dispatchTick();
        };

        DeviceInfo cam = registrytest::siteDevice(kCamera, QStringLiteral("Gate"),
                                                  site.port("cam"), QStringLiteral("cam-pw"));
        facade->LoginDevice(cam, true);
        QTRY_VERIFY_WITH_TIMEOUT((pump(), site.command("state cam").contains("sessions=1")),
                                 20000);
        // An alarm that comes before the engine holds the login is not the device's yet.
        const auto engineOnline = [facade] {
            int online = 0, live = 0, playback = 0, recording = 0, alarmVideo = 0;
            facade->GetDeviceStatus(kCamera, online, live, playback, recording, alarmVideo);
            return online == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT((pump(), engineOnline()), 20000);

        QCOMPARE(site.command("intel cam face 0 201 7 faces=1 name=gate"),
                 QByteArray("OK sessions=1"));
        QCOMPARE(site.command("picture cam 0 7"), QByteArray("OK sessions=1"));
        VisitorRegisterListWidget *list = m_page->listPanel();
        QTRY_COMPARE_WITH_TIMEOUT((pump(), list->entries().size()), 1, 20000);

        // Both panels show the alarm's own picture, not the silhouette.
        const QImage silhouette = scaled(QStringLiteral(":/vistor/match"), QSize(300, 225));
        QLabel *large = m_page->capturePanel()->pictureLabel();
        QVERIFY(pixelsOf(large) != silhouette);
        const QString captured = storedPicture();
        QVERIFY2(QFile::exists(captured), qPrintable(captured));
        QCOMPARE(pixelsOf(large), scaled(captured, QSize(300, 225)));
        QCOMPARE(pixelsOf(list->entries().first()->pictureLabel()),
                 scaled(captured, QSize(200, 150)));
        QVERIFY(m_page->capturePanel()->infoLabel()->text().startsWith(QStringLiteral("Time:")));
        QVERIFY(list->entries().first()->timeLabel()->text().startsWith(QStringLiteral("Time:")));

        // No feature on this engine: nothing compared, the match panel as it was.
        QCOMPARE(facade->FaceCompareReserved(), 0);
        QVERIFY(!m_page->compareOutstanding());
        QCOMPARE(pixelsOf(m_page->matchPanel()->pictureLabel()),
                 scaled(QStringLiteral(":/vistor/match"), QSize(200, 150)));
        QCOMPARE(m_page->matchPanel()->resultLabel()->text(), QString());

        emit m_page->operatorBar()->passSignal();
        QTRY_COMPARE_WITH_TIMEOUT((pump(), site.command("io cam")), QByteArray("OK 1"), 20000);
        QList<TickTimer *> timers = m_page->findChildren<TickTimer *>();
        QCOMPARE(timers.size(), 1);
        QVERIFY(timers.first()->isActive());
        clock->advanceMs(2000);
        timers.first()->tick();
        QTRY_COMPARE_WITH_TIMEOUT((pump(), site.command("io cam")), QByteArray("OK 0"), 20000);
    }

private:
    // The capture file the engine wrote for the alarm, as the list entry's caption names no
    // path: the one picture below the storage folder.
    QString storedPicture() const
    {
        QDirIterator it(QDir::currentPath(), {QStringLiteral("*_gate.jpg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    std::unique_ptr<VisitorRegisterWidget> m_page;
};

KIT_TEST_MAIN(VisitorGateDevsimTest)
#include "tst_visitorgate_devsim.moc"

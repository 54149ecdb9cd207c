// Device registration end to end: the real engine, transport and SDK stand-in against a
// simulated site on free 127.0.0.1 ports, seen through the managed device list and its dialog.

#include "DeviceRegistrationFixture.h"
#include "SiteFixture.h"

#include "Devices/AddDevicePage.h"
#include "Devices/HasManageDeviceWidget.h"
#include "Devices/ManageDeviceTable.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace registrytest;

namespace {

// Index of the table column whose text the cases compare. It has to follow the column layout of
// ManageDeviceTable, because statusOf() reads the cell by this number alone.
const int kStatusColumn = 7;

// Written out by hand because this device carries a lock rule: one failed attempt locks it for 600
// seconds. That is far longer than the 20-second waits, so the lock cannot run out while
// lockedDevice() is checking it.
QByteArray lockedJson()
{
    return QByteArray("{\"name\":\"locky\",\"vendor\":\"hik\",\"user\":\"admin\","
                      "\"password\":\"lock-pw\",\"channels\":2,\"alarmInputs\":1,"
                      "\"alarmOutputs\":0,\"lock\":{\"attempts\":1,\"seconds\":600}}");
}

} // namespace

class DeviceRegistrationDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Has to stay ahead of the other cases that use "cam". Qt Test runs the slots in declaration
    // order, the site is started once for all of them, and this case expects a login count of 0 at
    // its start.
    void probeShowsCountsAndClosesItsLogin();
    void savedCameraComesOnlineInItsRow();
    void wrongPassword();
    void lockedDevice();
    void droppedDeviceComesBackAfterAccept();

private:
    DeviceInfo siteCamera(const char *name, const QString &password);
    QString statusOf(int deviceId) const;
    void waitForStatus(int deviceId, const QString &text, bool loginPasses = false);

    DeviceRegistrationFixture m_fixture;
    testing::SiteFixture m_site;
    std::unique_ptr<HasManageDeviceWidget> m_list;
};

void DeviceRegistrationDevsimTest::initTestCase()
{
    // Set before installRealEngine() below. Both timeouts are a small fraction of the 20-second
    // waits, so one unanswered attempt does not use up a whole wait.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
    // The stand-in's own retries stay out of the way: the registry's login pass brings a lost
    // device back.
    qputenv("BRQNET_RELOGIN_INTERVAL_MS", "600000");
    // "cam" serves the probe, online and drop cases. "other" and "locky" each serve one case, so
    // the failed logins made there do not touch "cam".
    QVERIFY2(m_site.start(testing::siteJson(testing::deviceJson("cam", "cam-pw") + ","
                                            + testing::deviceJson("other", "other-pw") + ","
                                            + lockedJson())),
             qPrintable(m_site.error));
    m_fixture.start();
    // The facade of the fixture runs the fake engine; this test wants the real one.
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    installRealEngine();
    QVERIFY(CCommon::instance()->engine());
}

void DeviceRegistrationDevsimTest::cleanupTestCase()
{
    m_list.reset();
    m_fixture.stop();
}

// Runs before each case. The old list goes before the registry is renewed, and the new one is
// built afterwards, so each case starts with a list made against the fresh registry. The simulated
// site is not restarted, so its counters and locks carry over.
void DeviceRegistrationDevsimTest::init()
{
    m_list.reset();
    m_fixture.freshRegistry();
    m_list.reset(new HasManageDeviceWidget);
    m_list->setDeviceClass(1);
}

DeviceInfo DeviceRegistrationDevsimTest::siteCamera(const char *name, const QString &password)
{
    CDevManager *registry = CDevManager::instance();
    // The port is looked up by the site's device name, since the site listens on free ports that
    // differ from run to run.
    DeviceInfo camera = siteDevice(registry->newDeviceId(), QString::fromLatin1(name),
                                   m_site.port(name), password);
    camera.myGroup = 0;
    return camera;
}

// Finds the row by device id, so the result does not depend on row order. A missing row or an
// empty status cell yields "(no row)", which then shows up in the failure message of a comparison.
QString DeviceRegistrationDevsimTest::statusOf(int deviceId) const
{
    ManageDeviceTable *table = m_list->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->deviceIdAt(row) == deviceId && table->item(row, kStatusColumn))
            return table->item(row, kStatusColumn)->text();
    }
    return QStringLiteral("(no row)");
}

void DeviceRegistrationDevsimTest::waitForStatus(int deviceId, const QString &text,
                                                 bool loginPasses)
{
    // The whole expression is evaluated again on each poll: an optional login pass, then the
    // queued notices, then the cell. Reading before draining would show the state of the previous
    // poll. The outer parentheses keep the commas from splitting the macro's arguments, and void()
    // gives both branches of the conditional the same type.
    QTRY_COMPARE_WITH_TIMEOUT((loginPasses ? CDevManager::instance()->SlotLoginTimer() : void(),
                               drainNotices(), statusOf(deviceId)),
                              text, 20000);
}

void DeviceRegistrationDevsimTest::probeShowsCountsAndClosesItsLogin()
{
    // Taken before the dialog does anything, so that 0 here and 1 afterwards prove the probe made
    // exactly one login. The spaces around the searched field make it match whole: " logins=1 "
    // does not match "logins=10".
    const QByteArray before = m_site.command("state cam");
    AddDevicePage *dialog = m_list->dialog();
    dialog->prepare(1, 0);
    // The vendor first: choosing it puts its default port in the form.
    dialog->vendorBox()->setCurrentIndex(dialog->vendorBox()->findData(3));
    dialog->nameEdit()->setText(QStringLiteral("Probe me"));
    dialog->addressEdit()->setText(QStringLiteral("127.0.0.1"));
    dialog->portEdit()->setText(QString::number(m_site.port("cam")));
    dialog->userEdit()->setText(QStringLiteral("admin"));
    dialog->passwordEdit()->setText(QStringLiteral("cam-pw"));
    dialog->slotGetDeviceInfo();
    QTRY_COMPARE_WITH_TIMEOUT((drainNotices(), dialog->resultLine()->text()),
                              QStringLiteral("Get the device message successful!"), 20000);
    QCOMPARE(dialog->serialEdit()->text(), QStringLiteral("SERIAL-cam"));
    QCOMPARE(dialog->videoInEdit()->text(), QStringLiteral("4"));
    QCOMPARE(dialog->alarmInEdit()->text(), QStringLiteral("2"));
    QVERIFY(before.contains(" logins=0 "));
    QVERIFY(m_site.command("state cam").contains(" logins=1 "));
    // The probe's login is closed again and nothing was registered.
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), m_site.command("state cam").contains(
                                                  " sessions=0 ")),
                             10000);
    QMap<int, DeviceInfo> devices;
    CDevManager::instance()->getDeviceMap(devices);
    QVERIFY(devices.isEmpty());
    QCOMPARE(m_list->table()->rowCount(), 0);
    dialog->hide();
}

void DeviceRegistrationDevsimTest::savedCameraComesOnlineInItsRow()
{
    DeviceInfo camera = siteCamera("cam", QStringLiteral("cam-pw"));
    CDevManager::instance()->addDevice(camera, true);
    QCOMPARE(m_list->table()->rowCount(), 1);
    // No notice has been drained since addDevice(), so this checks the state the row starts with,
    // before a login result is delivered.
    QCOMPARE(statusOf(camera.deviceId), QStringLiteral("Offline"));
    waitForStatus(camera.deviceId, QStringLiteral("Online"));
    // Coming online must update the existing row, not add a second one.
    QCOMPARE(m_list->table()->rowCount(), 1);
    QCOMPARE(m_list->table()->deviceIdAt(0), camera.deviceId);
}

void DeviceRegistrationDevsimTest::wrongPassword()
{
    DeviceInfo camera = siteCamera("other", QStringLiteral("not-the-password"));
    CDevManager::instance()->addDevice(camera, true);
    waitForStatus(camera.deviceId, QStringLiteral("Offline/Wrong Passwd"));
    // A wrong password ends the login passes: the state stays.
    CDevManager::instance()->SlotLoginTimer();
    drainNotices();
    QCOMPARE(statusOf(camera.deviceId), QStringLiteral("Offline/Wrong Passwd"));
}

void DeviceRegistrationDevsimTest::lockedDevice()
{
    // One failed attempt locks this device; the right password then meets the lock.
    DeviceInfo camera = siteCamera("locky", QStringLiteral("wrong-once"));
    CDevManager::instance()->addDevice(camera, true);
    waitForStatus(camera.deviceId, QStringLiteral("Offline/Wrong Passwd"));
    // The same structure is reused, so the device id stays and the change applies to the row
    // already listed.
    camera.passwd = QStringLiteral("lock-pw");
    QVERIFY(CDevManager::instance()->modifyDevice(camera));
    waitForStatus(camera.deviceId, QStringLiteral("Offline/Device is locked"));
    QVERIFY(m_site.command("state locky").contains(" locked=1 "));
}

void DeviceRegistrationDevsimTest::droppedDeviceComesBackAfterAccept()
{
    DeviceInfo camera = siteCamera("cam", QStringLiteral("cam-pw"));
    CDevManager::instance()->addDevice(camera, true);
    waitForStatus(camera.deviceId, QStringLiteral("Online"));

    // Refusing comes before dropping. In the other order the device could be logged in again
    // between the two commands.
    QCOMPARE(m_site.command("refuse cam"), QByteArray("OK"));
    QCOMPARE(m_site.command("drop cam"), QByteArray("OK"));
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), statusOf(camera.deviceId))
                                 != QLatin1String("Online"),
                             20000);
    // While the device refuses, a login pass leaves it offline.
    CDevManager::instance()->SlotLoginTimer();
    // Waits for the site's own count, so the check below does not rest on the list alone.
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), m_site.command("state cam").contains(
                                                  " sessions=0 ")),
                             10000);
    QVERIFY(statusOf(camera.deviceId) != QLatin1String("Online"));

    QCOMPARE(m_site.command("accept cam"), QByteArray("OK"));
    waitForStatus(camera.deviceId, QStringLiteral("Online"), true);
    QCOMPARE(m_list->table()->rowCount(), 1);
}

QTEST_MAIN(DeviceRegistrationDevsimTest)
#include "tst_deviceregistration_devsim.moc"

// "Synchro Time" end to end: the basic settings page, the facade and the real engine against a
// simulated site whose two cameras keep clocks an hour and a day off.

#include "SetupTest.h"
#include "SiteFixture.h"

#include "RegistryTestSupport.h"
#include "Setup/BasicDeviceWidget.h"

#include "Database/SqlDeviceDatabase.h"
#include "Managers/CDevManager.h"
#include "lumora/Clock.h"

#include <QPushButton>
#include <QtTest>

namespace {

// The ids the two simulated cameras are registered under; the page and the engine know them by
// these numbers, the simulator by the names "gate" and "yard".
const int kFirst = 1;
const int kSecond = 2;

// The device clock devsim reports; 0 when it does not answer.
qint64 deviceClock(testing::SiteFixture &site, const char *name)
{
    // An answer has the form "OK 1700000000"; mid(3) drops "OK " and leaves the seconds. A bare
    // "OK" lacks the trailing space and gives 0.
    const QByteArray reply = site.command(QByteArray("time ") + name);
    return reply.startsWith("OK ") ? reply.mid(3).trimmed().toLongLong() : 0;
}

bool followsTheWorkstation(testing::SiteFixture &site, const char *name)
{
    // Two seconds leave room for the round trip. No answer counts as clock 0, far outside that
    // range, so silence cannot pass for a synchronised clock.
    return qAbs(deviceClock(site, name) - lumora::clock().wallSeconds()) <= 2;
}

} // namespace

class SetupPagesDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void synchroTimeSetsEveryDeviceClock()
    {
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
        setuptest::WorkFolder folder;
        testing::SiteFixture site;
        QVERIFY2(site.start(testing::siteJson(testing::deviceJson("gate", "gate-pw") + ","
                                              + testing::deviceJson("yard", "yard-pw"))),
                 qPrintable(site.error));
        registrytest::installRealEngine();
        CDevManager::setLogoutPauseMs(0);
        QVERIFY(CCommon::instance()->engine());

        // The old store is released and its file removed before the registry is first asked for,
        // so the registry starts without devices of an earlier run.
        SqlDeviceDatabase::release();
        registrytest::removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
        CDevManager *registry = CDevManager::instance();
        for (const auto &entry : {std::make_pair(kFirst, "gate"), std::make_pair(kSecond, "yard")}) {
            const QString name = QString::fromLatin1(entry.second);
            // The password is built from the name, "gate" giving "gate-pw", and has to match the
            // one in the site's JSON above or the login fails.
            DeviceInfo device = registrytest::siteDevice(entry.first, name,
                site.port(entry.second), name + QStringLiteral("-pw"));
            device.myGroup = registry->newGroupId();
            registry->addDevice(device, true);
        }
        // The comma expression delivers pending notices on each poll and then yields the online
        // check.
        QTRY_VERIFY_WITH_TIMEOUT((registrytest::drainNotices(),
                                  registry->isDeviceOnline(kFirst)
                                      && registry->isDeviceOnline(kSecond)),
                                 20000);

        // Wrong clocks first, so that following the workstation is something that happened.
        const qint64 now = lumora::clock().wallSeconds();
        // The clocks are set through the simulator itself, 3600 and 86400 seconds back, both far
        // beyond the two-second tolerance.
        QCOMPARE(site.command("time gate " + QByteArray::number(now - 3600)), QByteArray("OK"));
        QCOMPARE(site.command("time yard " + QByteArray::number(now - 86400)), QByteArray("OK"));
        QVERIFY(!followsTheWorkstation(site, "gate"));
        QVERIFY(!followsTheWorkstation(site, "yard"));

        BasicDeviceWidget page;
        page.synchroButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT((registrytest::drainNotices(),
                                  followsTheWorkstation(site, "gate")
                                      && followsTheWorkstation(site, "yard")),
                                 10000);
        QVERIFY(folder.messages.isEmpty());

        // The registry goes before the facade it works through.
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
};

QTEST_MAIN(SetupPagesDevsimTest)
#include "tst_setup_pages_devsim.moc"

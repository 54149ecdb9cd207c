// The task page end to end: the week of screen "3" saved through the real engine to a
// simulated "VDU4470" master, which keeps the plan whole; then a refused upload.

#include "TaskPlanTestSupport.h"

#include "KitTest.h"
#include "PlansTestSupport.h"
#include "WallSiteTest.h"

#include "TaskPlans/TvWallTaskTable.h"

#include <QPushButton>

using namespace taskplantest;

class TaskPlanPageDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void weekReachesTheMaster();
};

void TaskPlanPageDevsimTest::weekReachesTheMaster()
{
    testing::SiteFixture site;
    DeviceInfo camera;
    QVERIFY2(wallscreentest::startDecoderSite(site, {kCameraA, kMaster, kSiteSplit}, kSiteMatrix,
                                              &camera),
             qPrintable(site.error));
    // A second name for the same simulated camera, as plan view 5's window 4 binds it.
    DeviceInfo second = camera;
    second.deviceId = kCameraB;
    second.name = QStringLiteral("Cam 2");
    CDevManager::instance()->addDevice(second, true);
    seedWalls();
    QVERIFY(seedPlanViews());
    planstest::MessageLog messages;

    TvWallTaskPlanWidget page;
    page.refreshTvWallInfo();
    storeDays(QStringLiteral("3"), threeDays());
    chooseScreen(page, QStringLiteral("3"));
    QCOMPARE(page.taskTable()->getPlanTaskListNum(), 3);
    page.saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT((registrytest::drainNotices(), !messages.lines.isEmpty()), 20000);
    QCOMPARE(messages.lines, QStringList{"save tvwall task plans successfully!|400|"});
    QVERIFY(page.saveButton()->isEnabled());

    const QByteArray plan = site.command("decoder wall plan 3");
    const QByteArray source = "127.0.0.1:" + QByteArray::number(camera.port);
    QVERIFY2(plan.startsWith("OK state=0 records=4 record=2,220500,223200 scene=20 "
                             "window=0:0:0,0,4096,4096:" + source + "/ch1/st0/dw11/p0 "),
             plan.constData());
    QVERIFY2(plan.contains(" window=3:0:4096,4096,8192,8192:" + source + "/ch0/st0/dw14/p0"),
             plan.constData());
    QVERIFY2(plan.contains(" record=2,504000,507600 scene=20 window=0:0:0,0,4096,4096:"
                           + source + "/ch3/st0/dw11/p0 "),
             plan.constData());
    QVERIFY2(plan.contains(" record=2,21600,25200 scene=20 "), plan.constData());
    QVERIFY2(plan.contains(" record=0,0,0 "), plan.constData());
    QVERIFY(!plan.contains("wall-pw"));
    QVERIFY(!plan.contains(camera.passwd.toUtf8()));

    // The next plan write fails: the message says so and the rows are stored all the same.
    QCOMPARE(site.command("decoderfault wall 1016/1 -1"), QByteArray("OK"));
    messages.lines.clear();
    storeDays(QStringLiteral("3"), {});
    page.saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT((registrytest::drainNotices(), !messages.lines.isEmpty()), 20000);
    QCOMPARE(messages.lines, QStringList{"save tvwall task plans failed!|400|"});
    QCOMPARE(storedDays(QStringLiteral("3")).size(), 3);

    TvWallManage::destroyInstance();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

KIT_TEST_MAIN(TaskPlanPageDevsimTest)
#include "tst_taskplanpage_devsim.moc"

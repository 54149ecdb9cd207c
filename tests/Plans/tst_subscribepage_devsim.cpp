// The subscription page end to end: a simulated camera subscribed on the page to "Motion
// Detect" with every quarter hour armed lets its motion alarm through the real engine's gate
// into the facade's pending alarms; after "Undo" it is held back, after "Subscribe" it passes
// again. A second subscribed camera marks when a held-back alarm would have arrived.

#include "KitTest.h"
#include "PlansTestSupport.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "AlarmSubscribeTable.h"
#include "AlarmSubscribeUI.h"
#include "Editors/AlarmParameterList.h"
#include "Editors/AlarmSubscribeSet.h"
#include "Editors/SingleParameter.h"
#include "RadioGroup.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlDeviceDatabase.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Records/GroupInfo.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/DeviceTree.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int kCamera = 1;
constexpr int kMarker = 2;
constexpr int kGroup = 1;
// The same number serves as the alarm type chosen in the dialog and as the code expected in the
// notice, so a passed camera alarm reads "1:3".
constexpr int kMotion = 3;

// "device:code" of every alarm that passed the gate since the last call.
QStringList takePassed()
{
    // Drained on every call, so that a caller polling this function also keeps the notices moving.
    registrytest::drainNotices();
    QList<DEVICENOTICE *> pending;
    CCommon::instance()->TakePendingNotices(pending);
    QStringList out;
    for (DEVICENOTICE *notice : qAsConst(pending)) {
        out << QStringLiteral("%1:%2").arg(notice->deviceId).arg(notice->code);
        // Both numbers are already copied into the text, since the notice must not be touched once
        // it is released.
        notice->Release();
    }
    return out;
}

// Ticks the device's video channel 1 as a user would. Returns false when the tree has no such
// node, which fails the caller's QVERIFY.
bool checkNode(CSearchTree *tree, int device)
{
    for (QTreeWidgetItemIterator it(tree->tree()); *it; ++it) {
        const TreeNodeData node = DeviceTree::nodeOf(*it);
        if (node.nDevId == device && node.nWayNum == 1 && node.nType == 1) {
            (*it)->setCheckState(0, Qt::Checked);
            // setCheckState() does not raise itemClicked by itself, so the click is emitted by
            // hand for whatever listens to it.
            emit tree->tree()->itemClicked(*it, 0);
            return true;
        }
    }
    return false;
}

} // namespace

class SubscribePageDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    // One long scenario in which each phase starts from the subscription state and the alarm level
    // the previous one left behind, so the phases cannot be reordered.
    void subscriptionGatesTheCamerasAlarms()
    {
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
        testing::SiteFixture site;
        QVERIFY2(site.start(testing::siteJson(testing::deviceJson("cam", "cam-pw") + ","
                                              + testing::deviceJson("marker", "mark-pw"))),
                 qPrintable(site.error));
        registrytest::installRealEngine();
        CDevManager::setLogoutPauseMs(0);
        // A subscription left by an earlier run would change the starting state, so the file goes
        // before the store is first opened.
        QFile::remove(QStringLiteral("db_subscribe.db"));
        AlarmSubscribeManage *gate = AlarmSubscribeManage::instance(); // before the engine
        CCommon *facade = CCommon::instance();
        QVERIFY(facade->engine());
        // The database object is released before its file is removed; the next instance() call
        // then starts on an empty device list.
        SqlDeviceDatabase::release();
        registrytest::removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
        SqlDeviceDatabase::instance()->addDevice(registrytest::siteDevice(
            kCamera, QStringLiteral("Cam"), site.port("cam"), QStringLiteral("cam-pw")));
        SqlDeviceDatabase::instance()->addDevice(registrytest::siteDevice(
            kMarker, QStringLiteral("Marker"), site.port("marker"), QStringLiteral("mark-pw")));
        CDevManager *registry = CDevManager::instance();
        registry->SlotLoginTimer();
        // The comma expression drains notices on each poll and then yields the online test. Its
        // outer parentheses keep the macro from taking the comma as an argument separator.
        QTRY_VERIFY_WITH_TIMEOUT((registrytest::drainNotices(),
                                  registry->isDeviceOnline(kCamera)
                                      && registry->isDeviceOnline(kMarker)),
                                 20000);
        GroupInfo group;
        group.groupId = kGroup;
        group.name = QStringLiteral("Site");
        for (int device : {kCamera, kMarker}) {
            ChannelInfo channel;
            // The registry fills in the channel first; the group, device, number and style are
            // then set explicitly so that they match what checkNode() and the gate queries look
            // for.
            registry->getChannelName(device, 1, 1, &channel);
            channel.myGroup = kGroup;
            channel.myDevice = device;
            channel.waynum = 1;
            channel.style = 1;
            group.channels[device] << channel;
        }
        registry->addGroup(group);

        AlarmSubscribeUI page;
        page.resize(1000, 500);
        // The order of ticking fixes the table rows used below: row 0 is the camera, row 1 the
        // marker.
        QVERIFY(checkNode(page.tree(), kCamera));
        QVERIFY(checkNode(page.tree(), kMarker));
        AlarmSubscribeTable *table = page.table();
        QCOMPARE(table->rowCount(), 2);

        // The marker through the dialog for its channel, then the camera.
        for (int row : {1, 0}) {
            table->radioGroupOfRow(row)->buttons().at(0)->click();
            QPointer<AlarmSubscribeSet> dialog = table->openDialog();
            QVERIFY(dialog);
            // Just the type is changed. The row keeps its initial schedule with every quarter hour
            // armed, so the outcome does not depend on when the test runs.
            dialog->parameterList()->rows().first()->setAlarmType(kMotion);
            dialog->scopeCombo()->setCurrentIndex(AlarmSubscribeSet::ThisChannel);
            dialog->saveButton()->click();
            planstest::runDeferredDeletes();
            QVERIFY(!dialog);
        }
        QCOMPARE(gate->getSubscribeState(kGroup, kCamera, 1, 1), 1);
        QCOMPARE(table->radioGroupOfRow(0)->checkedIndex(), 0);
        // The result is dropped on purpose: it empties the pending list before the first alarm is
        // raised.
        takePassed();

        const QString camera = QStringLiteral("%1:%2").arg(kCamera).arg(kMotion);
        const QString marker = QStringLiteral("%1:%2").arg(kMarker).arg(kMotion);
        QStringList passed;
        QCOMPARE(site.command("alarm cam motion 0 on"), QByteArray("OK sessions=1"));
        // Each call empties the pending list, so the results are accumulated across polls.
        QTRY_VERIFY_WITH_TIMEOUT((passed += takePassed(), passed.contains(camera)), 20000);

        // "Undo": the camera's next alarm stays out, while the marker's passes after it.
        table->radioGroupOfRow(0)->buttons().at(1)->click();
        QCOMPARE(gate->getSubscribeState(kGroup, kCamera, 1, 1), 0);
        // Without this the "1:3" of the first phase would still be in the list and fail the
        // absence check.
        passed.clear();
        // The alarm is still on from the first phase, so it is switched off before it can be
        // raised anew.
        QCOMPARE(site.command("alarm cam motion 0 off"), QByteArray("OK sessions=1"));
        QCOMPARE(site.command("alarm cam motion 0 on"), QByteArray("OK sessions=1"));
        QCOMPARE(site.command("alarm marker motion 0 on"), QByteArray("OK sessions=1"));
        QTRY_VERIFY_WITH_TIMEOUT((passed += takePassed(), passed.contains(marker)), 20000);
        QVERIFY2(!passed.contains(camera), qPrintable(passed.join(QLatin1Char(' '))));

        // "Subscribe" again: on without the dialog, and the alarm passes.
        table->radioGroupOfRow(0)->buttons().at(0)->click();
        QVERIFY(!table->openDialog());
        QCOMPARE(gate->getSubscribeState(kGroup, kCamera, 1, 1), 1);
        passed.clear();
        QCOMPARE(site.command("alarm cam motion 0 off"), QByteArray("OK sessions=1"));
        QCOMPARE(site.command("alarm cam motion 0 on"), QByteArray("OK sessions=1"));
        QTRY_VERIFY_WITH_TIMEOUT((passed += takePassed(), passed.contains(camera)), 20000);

        // Reverse order of creation: the gate was made before the facade and its engine and goes
        // after them. The simulated site is a local and outlives all three.
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
        AlarmSubscribeManage::destroyInstance();
    }
};

KIT_TEST_MAIN(SubscribePageDevsimTest)
#include "tst_subscribepage_devsim.moc"

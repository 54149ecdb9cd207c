// The decoder node dialog end to end: the real engine against the demo site's scene decoder
// and its two LAN nodes. Both are found; the first links with the default credentials, the
// second (whose password differs) is refused; a reopened dialog follows the master's own
// list, and unlinking empties it.

#include "NodeDialogTest.h"

#include "DemoSiteTest.h"

using namespace nodetest;

namespace {

constexpr int kWallDecoder = 5;

} // namespace

class NodeDialogDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void linkRefuseUnlinkAndReconcile();
};

void NodeDialogDevsimTest::linkRefuseUnlinkAndReconcile()
{
    testing::SiteFixture site;
    QVERIFY2(wallscreentest::startDemoSite(site, LUMORA_SOURCE_DIR), qPrintable(site.error));
    WallRequesters::instance();
    using registrytest::drainNotices;
    QFile::remove(ConfigKeys::fileName);

    SqlDeviceDatabase::instance()->addDevice(wallconfigtest::demoDecoder(
        kWallDecoder, "dec-wall", site.port("dec-wall"), QStringLiteral("VDU4470"), 1));
    walltest::freshStore();
    CDevManager *registry = CDevManager::instance();
    registry->loadFromDatabase();
    registry->SlotLoginTimer();
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), registry->isDeviceOnline(kWallDecoder)), 20000);

    auto dialog = std::make_unique<NVDConfigWidget>();
    dialog->setDecoder(kWallDecoder);
    dialog->resize(700, 480);
    dialog->show();
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), dialog->reconcileTimer()->isActive()), 10000);
    dialog->reconcileTimer()->tick();
    QCOMPARE(dialog->managedTable()->rowCount(), 0);

    dialog->refreshButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), !dialog->isSearching()), 10000);
    QCOMPARE(onlineLine(*dialog), QStringLiteral("1 127.0.0.1 VDU4470-master UnManaged | "
                                                 "2 127.0.0.1 VDU4470-master UnManaged"));

    dialog->operatorOf(dialog->onlineTable(), 0)->linkButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        (drainNotices(), !dialog->operatorOf(dialog->managedTable(), 0)->nodeId().isEmpty()),
        10000);
    QCOMPARE(cellText(*dialog, 0, 5), QStringLiteral("online"));
    const QByteArray linked = site.command("decoder dec-wall nodes");
    QVERIFY2(linked.startsWith("OK nodes=1 node=") && linked.contains(":127.0.0.1:37777:admin"),
             linked.constData());

    dialog->operatorOf(dialog->onlineTable(), 0)->linkButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT((drainNotices(), cellText(*dialog, 1, 5)),
                              QStringLiteral("user or pass invalid!"), 10000);
    QVERIFY(dialog->operatorOf(dialog->managedTable(), 1)->nodeId().isEmpty());
    QVERIFY(site.command("decoder dec-wall nodes").startsWith("OK nodes=1 "));

    const QString linkedId = dialog->operatorOf(dialog->managedTable(), 0)->nodeId();
    dialog->closeButton()->click();
    dialog.reset();

    // The store loses the linked node's row: the reopened dialog learns it from the master's
    // list and drops the refused row that the master does not know.
    NvdNodeDBInfo lost;
    lost.ip = QStringLiteral("127.0.0.1");
    lost.port = 37777;
    lost.master = kWallDecoder;
    SqlDeviceDatabase::instance()->deleteNvdNode(lost);
    auto again = std::make_unique<NVDConfigWidget>();
    again->setDecoder(kWallDecoder);
    again->resize(700, 480);
    again->show();
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), again->reconcileTimer()->isActive()), 10000);
    again->reconcileTimer()->tick();
    QCOMPARE(managedLine(*again), QStringLiteral("127.0.0.1:37777 online %1").arg(linkedId));
    QCOMPARE(storedLine(kWallDecoder), QStringLiteral("127.0.0.1:37777"));
    DeviceInfo master;
    QVERIFY(registry->getDevice(kWallDecoder, &master));
    QCOMPARE(master.videoOutNum, 2);

    again->operatorOf(again->managedTable(), 0)->unlinkButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT((drainNotices(), site.command("decoder dec-wall nodes")),
                              QByteArray("OK nodes=0"), 10000);
    QCOMPARE(storedLine(kWallDecoder), QString());
    again->closeButton()->click();
    again.reset();

    TvWallManage::destroyInstance();
    NvdDataManager::release();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

WALLSCREEN_TEST_MAIN(NodeDialogDevsimTest)
#include "tst_nodedialog_devsim.moc"

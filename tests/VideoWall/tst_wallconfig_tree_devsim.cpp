// The decoder output tree end to end: the real engine against the demo site's decoders. After
// the logins the tree lists dec-wall's four outputs and dec-split's one, "node position" marks
// every listed output shown on the decoder, and an output dragged onto the editor binds a cell.

#include "WallConfigTest.h"

#include "DemoSiteTest.h"

#include <QCheckBox>

using namespace wallconfigtest;

namespace {

constexpr int kWallDecoder = 5;
constexpr int kSplit = 6;

QTreeWidgetItem *topItem(const DecodingTree &tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found = tree.findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class WallConfigTreeDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void treeListsAndLocatesTheDemoOutputs();
};

void WallConfigTreeDevsimTest::treeListsAndLocatesTheDemoOutputs()
{
    testing::SiteFixture site;
    QVERIFY2(wallscreentest::startDemoSite(site, LUMORA_SOURCE_DIR), qPrintable(site.error));
    using registrytest::drainNotices;

    SqlDeviceDatabase::instance()->addDevice(demoDecoder(
        kWallDecoder, "dec-wall", site.port("dec-wall"), QStringLiteral("VDU4470"), 4));
    SqlDeviceDatabase::instance()->addDevice(demoDecoder(
        kSplit, "dec-split", site.port("dec-split"), QStringLiteral("KV_VDU_5810"), 1));
    walltest::freshStore();
    // The cache listens for the logins, after which it asks dec-wall for its outputs.
    NvdDataManager::instance();
    CDevManager *registry = CDevManager::instance();
    registry->loadFromDatabase();
    DecodingTree tree;
    registry->SlotLoginTimer();
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), registry->isDeviceOnline(kWallDecoder)
                              && registry->isDeviceOnline(kSplit)), 20000);
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), topItem(tree, QStringLiteral("dec-wall"))
                              && topItem(tree, QStringLiteral("dec-wall"))->childCount() == 4),
                             20000);

    QCOMPARE(tree.topLevelItemCount(), 2);
    QTreeWidgetItem *wall = topItem(tree, QStringLiteral("dec-wall"));
    for (int i = 0; i < 4; ++i) {
        // Listed under the names the decoder reports, keyed by its output ids.
        QCOMPARE(keyOf(wall->child(i)), QStringLiteral("000005_OUT-%1_1").arg(i + 1));
        QCOMPARE(wall->child(i)->text(0), QStringLiteral("output %1").arg(i + 1));
        QVERIFY(!wall->child(i)->isDisabled());
    }
    QTreeWidgetItem *split = topItem(tree, QStringLiteral("dec-split"));
    QVERIFY(split);
    QCOMPARE(split->childCount(), 1);
    QCOMPARE(split->child(0)->text(0), QStringLiteral("dec-split_1"));
    QCOMPARE(keyOf(split->child(0)), QStringLiteral("000006_000001_2"));

    QVERIFY(!site.command("decoder dec-wall").contains(":shown"));
    tree.positionBox()->click();
    QTRY_VERIFY2_WITH_TIMEOUT((drainNotices(),
                               site.command("decoder dec-wall").count(":shown") == 4),
                              site.command("decoder dec-wall").constData(), 20000);

    TvWallRichScreen editor;
    editor.resize(401, 345);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.setSplit(2, 2);
    // Later replies may have rebuilt the tree: its items are taken anew.
    wall = topItem(tree, QStringLiteral("dec-wall"));
    QVERIFY(wall && wall->childCount() == 4);
    std::unique_ptr<QMimeData> drag(DecodingTree::dragData(wall->child(1)));
    QVERIFY(editor.cell(3)->dropDecodeData(drag.get()));
    QCOMPARE(editor.cell(3)->text(), QStringLiteral("output 2"));
    QCOMPARE(store::fieldText(editor.cell(3)->decoding().decodeid), QStringLiteral("OUT-2"));
    QVERIFY(wallscreentest::messages().isEmpty());

    NvdDataManager::release();
    CDevManager::destroyInstance();
    TvWallManage::destroyInstance();
    CCommon::destroyInstance();
}

WALLSCREEN_TEST_MAIN(WallConfigTreeDevsimTest)
#include "tst_wallconfig_tree_devsim.moc"

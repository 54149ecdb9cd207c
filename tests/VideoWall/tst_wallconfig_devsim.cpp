// The wall wizard end to end: the real engine against the demo site's scene decoder. A wall
// of three monitors with two of them joined is written into the decoder's matrix, its screens'
// plans are cleared, and the wall is stored; a second wall cannot take the decoder again.

#include "WallWizardTest.h"

#include "DemoSiteTest.h"

using namespace wallwizardtest;

namespace {

constexpr int kWallDecoder = 5;

// Returns whether the cell accepted the drop. The temporary mime data lives until the end of the
// full expression, so the raw pointer is valid for the whole call.
bool dropOutput(TvWallWizard *wizard, int cell, const QString &output)
{
    return editorOf(wizard)->cell(cell)->dropDecodeData(
        sceneOutput(kWallDecoder, output).get());
}

} // namespace

class WallConfigDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void wallIsWrittenClearedAndStored();
};

// The device and the empty stores have to exist before the registry loads, and the decoder must be
// online before the wizard writes to it. The singletons are destroyed at the end by hand, while
// the local `site` they talk to still exists.
void WallConfigDevsimTest::wallIsWrittenClearedAndStored()
{
    testing::SiteFixture site;
    QVERIFY2(wallscreentest::startDemoSite(site, LUMORA_SOURCE_DIR), qPrintable(site.error));
    using registrytest::drainNotices;

    SqlDeviceDatabase::instance()->addDevice(demoDecoder(
        kWallDecoder, "dec-wall", site.port("dec-wall"), QStringLiteral("VDU4470"), 4));
    walltest::freshStore();
    {
        PlanViewDatabase store;
        store.openDatabase();
        store.createTables();
    }
    NvdDataManager::instance();
    CDevManager *registry = CDevManager::instance();
    registry->loadFromDatabase();
    // The login is started directly instead of waiting for the registry's timer. The comma
    // expression below then handles the engine's notices on each poll, without which the online
    // state would not arrive.
    registry->SlotLoginTimer();
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), registry->isDeviceOnline(kWallDecoder)), 20000);

    TvWallManage::instance()->setEditMode(1);
    auto wizard = std::make_unique<TvWallWizard>();
    wizard->resize(1280, 760);
    wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(wizard.get()));
    TvWallRichScreen *editor = editorOf(wizard.get());
    editor->setSplit(1, 3);
    QApplication::processEvents();
    for (int cell = 1; cell <= 3; ++cell)
        QVERIFY(dropOutput(wizard.get(), cell, QStringLiteral("OUT-%1").arg(cell)));
    stepsOf(wizard.get())->nextButton()->click();
    QApplication::processEvents();
    // Joining works only after Next has led from the binding step to the joining step. The drag
    // runs from the centre of cell 2 to that of cell 3 and so selects both.
    dragAcross(editor, editor->cell(2)->geometry().center(), editor->cell(3)->geometry().center());
    editor->onSlotJointScreenFunc();
    wizard->nameEdit()->setText(QStringLiteral("North"));
    QVERIFY(wizard->activeBox()->isChecked());
    stepsOf(wizard.get())->finishButton()->click();
    QCOMPARE(messages(), QStringList());

    TvWallInfo wall;
    QVERIFY(findWall(QStringLiteral("North"), wall));
    QCOMPARE(wall.tvsize, 3);
    QCOMPARE(wall.row, 1);
    QCOMPARE(wall.col, 3);
    QCOMPARE(wall.active, 1);
    QCOMPARE(wall.master, kWallDecoder);
    QList<DecodingInfo> decodings;
    TvWallManage::instance()->getDecodings(wall.id, decodings);
    QCOMPARE(decodings.size(), 3);
    // The joined monitors 2 and 3 share screen "2", named after the first cell of the block, while
    // monitor 1 keeps its own screen.
    for (const DecodingInfo &d : decodings)
        QCOMPARE(store::fieldText(d.screenID), d.screen == 1 ? QStringLiteral("1")
                                                             : QStringLiteral("2"));

    // Edges are fractions of 8192, rounded down: 8192 / 3 gives 2730 and 2 * 8192 / 3 gives 5461.
    // Screen 2 therefore runs from 2730 to 8192 and its two outputs meet at 5461.
    const QByteArray expected =
        "OK name=North screens=2 screen=1:virtualscreen_1:0,0,2730,8192 output=OUT-1:0,0,2730,8192"
        " screen=2:virtualscreen_2:2730,0,8192,8192 output=OUT-2:2730,0,5461,8192"
        " output=OUT-3:5461,0,8192,8192";
    QTRY_COMPARE_WITH_TIMEOUT((drainNotices(), site.command("decoder dec-wall matrix")), expected,
                              20000);
    // The cleared plans follow the write one after another.
    QTRY_VERIFY2_WITH_TIMEOUT((drainNotices(),
                               site.command("decoder dec-wall plan 1")
                                   .startsWith("OK state=1 records=0")
                               && site.command("decoder dec-wall plan 2")
                                      .startsWith("OK state=1 records=0")),
                              site.command("decoder dec-wall plan 2").constData(), 20000);
    wizard.reset();

    // The decoder now belongs to "North".
    TvWallManage::instance()->setEditMode(1);
    wizard = std::make_unique<TvWallWizard>();
    wizard->show();
    QApplication::processEvents();
    // OUT-2 is refused although this wizard has bound nothing yet, so the check also covers the
    // bindings of stored walls.
    QVERIFY(!dropOutput(wizard.get(), 1, QStringLiteral("OUT-2")));
    QCOMPARE(messages(), QStringList{QStringLiteral("Repeat bind!")});
    wizard.reset();

    EventPlanManage::destroyInstance();
    NvdDataManager::release();
    CDevManager::destroyInstance();
    TvWallManage::destroyInstance();
    CCommon::destroyInstance();
}

WALLSCREEN_TEST_MAIN(WallConfigDevsimTest)
#include "tst_wallconfig_devsim.moc"

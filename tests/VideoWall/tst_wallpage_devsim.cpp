// The wall page end to end and the demo's walls: the seeding program stores "Main wall" and
// "Split wall", devsim's demo decoders start with the matching matrix and answer the LAN
// search under their "NVD" models; then the page over the real engine loads the scenes a
// simulated master holds, splits a screen on it, and rolls a plan view on a split-mode
// decoder and stops it.

#include "WallPageTest.h"

#include "DemoSeed.h"
#include "WallSiteTest.h"
#include "brqnet_wire_alarms.h"


#include <QDir>
#include <QTemporaryDir>

using namespace wallpagetest;

namespace {

// The device ids are shared by the simulated site and the rows of writeSiteWalls, so a decoding
// row reaches its simulator only while both use the same number.
const int kCamera = 1;
const int kWallDecoder = 2;
const int kSplit = 3;
const int kSceneWall = 5;
const int kSplitWall = 6;
const int kRollView = 71;

// Builds a path below the folder named in LUMORA_SOURCE_DIR. Without that variable the result
// starts at the root folder and the file will not be found there.
QString sourceFile(const char *path)
{
    return qEnvironmentVariable("LUMORA_SOURCE_DIR") + QLatin1Char('/') + QLatin1String(path);
}

// The wall's matrix in devsim's config: screens "1" and "2" side by side, OUT-1 and OUT-2.
const char kMatrix[] =
    ",\"matrix\":{\"name\":\"Hall\",\"screens\":["
    "{\"id\":\"1\",\"rect\":[0,0,4096,8192],\"outputs\":[\"OUT-1\"]},"
    "{\"id\":\"2\",\"rect\":[4096,0,8192,8192],\"outputs\":[\"OUT-2\"]}]}";

// Writes one wall for each kind of decoder: "Hall" has the scene decoder as its master, while
// "Split" has master 0 and reaches its decoder through the decoding row alone.
void writeSiteWalls()
{
    walltest::freshStore();
    storetest::RawFile raw(walltest::file());
    addWall(raw, kSceneWall, QStringLiteral("Hall"), 2, 1, 2, 1, kWallDecoder);
    // Cell 1 is tied to OUT-1 and screen "1", cell 2 to OUT-2 and screen "2". The same id text
    // links the decoding, the grid item and the screen.
    for (int cell = 1; cell <= 2; ++cell) {
        const QString id = QString::number(cell);
        addDecoding(raw, cell, kSceneWall, kWallDecoder, QStringLiteral("OUT-%1").arg(cell), cell, id);
        addItem(raw, cell, kSceneWall, 0, cell - 1, 1, cell - 1, id, 1);
        // Gives 0 to 4096 for cell 1 and 4096 to 8192 for cell 2, the same rectangles as in
        // kMatrix. The corner form of QRect keeps right() and bottom() at exactly the given
        // values, which a width and height would put one lower.
        addScreen(raw, cell, kSceneWall, id,
                  QRect(QPoint((cell - 1) * 4096, 0), QPoint(cell * 4096, 8192)));
    }
    addWall(raw, kSplitWall, QStringLiteral("Split"), 1, 1, 1, 1, 0);
    // Row 10 stays clear of the rows 1 and 2 written in the loop.
    addDecoding(raw, 10, kSplitWall, kSplit, QStringLiteral("OUT-1"), 1, QString());
}

} // namespace

// There are no shared init or cleanup slots, so a test that brings up the managers also destroys
// them at its end.
class WallPageDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void demoSeedStoresTheWalls();
    void demoDecodersStartWithTheirMatrixAndSearchModels();
    void pageDrivesTheSimulatedDecoders();
};

// Seeds an empty folder and flattens what the wall manager then returns into one line of text per
// wall, so a single comparison covers the walls, their screens and their outputs.
void WallPageDevsimTest::demoSeedStoresTheWalls()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString home = QDir::currentPath();
    // Seeding runs with the temporary folder as the current one. The source paths below survive
    // this change only if LUMORA_SOURCE_DIR holds an absolute path.
    QVERIFY(QDir::setCurrent(folder.path()));
    DemoSeedOptions options;
    options.devsimConfig = sourceFile("Sim/devsim/demo.json");
    options.facesimConfig = sourceFile("Sim/facesim/demo.json");
    options.programFolder = sourceFile("resources");
    QString error;
    // The result is kept first so that the error text is filled before the check reads it.
    const bool seeded = seedDemo(options, &error);
    QVERIFY2(seeded, qPrintable(error));
    // The ids are looked up by device name, so the expected text does not depend on the numbers
    // the seeding gives out.
    const int wallDecoder = seededDeviceId(QStringLiteral("dec-wall"));
    const int splitDecoder = seededDeviceId(QStringLiteral("dec-split"));
    TvWallManage *walls = TvWallManage::instance();
    QList<TvWallInfo> stored;
    walls->getTvWalls(stored);
    QStringList seen;
    for (const TvWallInfo &wall : qAsConst(stored)) {
        QList<DecodingInfo> decodings;
        walls->getDecodings(wall.id, decodings);
        QList<VirtualScreenInfo> screens;
        walls->getVirtualScreens(wall.id, screens);
        GridItemInfo *items = nullptr;
        int count = 0;
        walls->loadGridItems(wall.id, &items, &count);
        // The manager allocates the rows and takes them back through freeRows with their count.
        // Nothing but the count is used after this.
        TvWallManage::freeRows(items, count);
        QStringList parts{QString::fromUtf8(wall.name),
                          QStringLiteral("%1x%2/%3 active %4").arg(wall.row).arg(wall.col)
                              .arg(wall.tvsize).arg(wall.active),
                          wall.master == wallDecoder ? QStringLiteral("master dec-wall")
                                                     : QStringLiteral("master %1").arg(wall.master),
                          QStringLiteral("items %1").arg(count)};
        for (const VirtualScreenInfo &s : qAsConst(screens))
            parts << QStringLiteral("screen %1 %2,%3,%4,%5").arg(textOf(s.screenID)).arg(s.left)
                         .arg(s.top).arg(s.right).arg(s.bottom);
        for (const DecodingInfo &d : qAsConst(decodings))
            parts << QStringLiteral("%1 %2 ch%3 on %4")
                         .arg(d.deviceid == splitDecoder ? QStringLiteral("dec-split")
                                                         : QStringLiteral("dec-wall"))
                         .arg(textOf(d.decodeid)).arg(d.channel).arg(d.screen);
        seen << parts.join(QStringLiteral("; "));
    }
    // The first wall has a master, grid items and virtual screens. The second has none of these,
    // with master 0 and just one decoding row, which is what makes it a split-mode wall.
    QCOMPARE(seen, (QStringList{
                       QStringLiteral("Main wall; 1x2/2 active 1; master dec-wall; items 2; "
                                      "screen 1 0,0,4096,8192; screen 2 4096,0,8192,8192; "
                                      "dec-wall OUT-1 ch0 on 1; dec-wall OUT-2 ch1 on 2"),
                       QStringLiteral("Split wall; 1x1/1 active 1; master 0; items 0; "
                                      "dec-split OUT-1 ch0 on 1")}));
    TvWallManage::destroyInstance();
    SqlDeviceDatabase::release();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    // Leaves the folder before QTemporaryDir removes it on return, because some platforms refuse
    // to delete a process's current folder.
    QDir::setCurrent(home);
}

void WallPageDevsimTest::demoDecodersStartWithTheirMatrixAndSearchModels()
{
    testing::SiteFixture site;
    QVERIFY2(site.startDemo(), qPrintable(site.error));
    // The reply lists the screens with their outputs. Each output has the rectangle of its screen,
    // as one output fills one screen here.
    const QByteArray matrix = site.command("decoder dec-wall matrix");
    QVERIFY2(matrix.contains("screens=2 screen=1:1:0,0,4096,8192 output=OUT-1:0,0,4096,8192 "
                             "screen=2:2:4096,0,8192,8192 output=OUT-2:4096,0,8192,8192"),
             matrix.constData());
    // The split-mode decoder starts without screens, so its wall cannot be matched against a
    // matrix.
    QVERIFY2(site.command("decoder dec-split matrix").contains("screens=0"),
             site.command("decoder dec-split matrix").constData());
    testing::WireClient search;
    QVERIFY(search.connect(site.site.discoveryPort()));
    brqnet::wire::Frame frame;
    // Asks over the wire as a search client would, so the models are checked as they arrive in the
    // reply and not as the config states them.
    QVERIFY(search.call(brqnet::wire::Discover, brqnet::wire::encodeDiscoverRequest("tq"), frame));
    brqnet::wire::DiscoverReply reply;
    QVERIFY(brqnet::wire::decode(frame.payload, reply));
    QStringList models;
    for (const brqnet::wire::DiscoveredDevice &device : reply.devices) {
        // The replies are matched by port, which tells the simulated devices apart; devices on
        // other ports are passed over.
        if (device.port == site.port("dec-wall"))
            models << QStringLiteral("dec-wall ") + QString::fromStdString(device.model);
        if (device.port == site.port("dec-split"))
            models << QStringLiteral("dec-split ") + QString::fromStdString(device.model);
    }
    // Sorting makes the comparison independent of the order of the replies.
    models.sort();
    QCOMPARE(models, (QStringList{QStringLiteral("dec-split KV_VDU_5810_NVD"),
                                  QStringLiteral("dec-wall VDU4470-NVD")}));
}

void WallPageDevsimTest::pageDrivesTheSimulatedDecoders()
{
    testing::SiteFixture site;
    DeviceInfo cam;
    // Starts the three devices under the ids used in the wall rows, with the matrix for the scene
    // decoder, and fills cam for the sources built later.
    QVERIFY2(startDecoderSite(site, {kCamera, kWallDecoder, kSplit}, kMatrix, &cam),
             qPrintable(site.error));
    CCommon *facade = CCommon::instance();
    // Hooked before the page exists, so that the later checks for an empty message list cover the
    // whole run.
    hookTitledMessages();
    using registrytest::drainNotices;
    writeSiteWalls();
    TvWallManage::instance()->reloadCaches();
    // A plan view of 4 windows with the camera in windows 1 and 4 and a dwell time of 25. The
    // decoder later reports these as windows 0 and 3 with channels 0 and 3. The facade must load
    // the views after this write.
    writePlanView(kRollView, QStringLiteral("Roll"), 4, kCamera, {1, 4}, 25);
    facade->LoadPlanViews();
    // Plan rolling is refused in panel mode 0, so the mode is set before the page is used.
    facade->SetLivePanelMode(1);

    // Another operator left a 4-window scene on screen "2".
    auto *scene = wallsources::newBlock<DecoderScene>();
    scene->windowCount = 4;
    // Lays a 2 by 2 grid over the rectangle of screen "2". Window 3, for example, has left 4096 +
    // 2048 = 6144 and top 4096, and ends at 8192, 8192.
    for (int i = 0; i < 4; ++i) {
        SceneWindow &w = scene->windows[i];
        w.index = i;
        w.left = 4096 + (i % 2) * 2048;
        w.top = (i / 2) * 4096;
        w.right = w.left + 2048;
        w.bottom = w.top + 4096;
    }
    facade->ControlScenePlay(1, scene, QStringLiteral("2"), QString::number(kWallDecoder), 0, 0);
    // The comma expression delivers waiting engine notices on each retry and then yields the
    // condition. Without it the loop would wait for answers that nobody hands on.
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(),
                              site.command("decoder wall scene 2").contains(" windows=4 ")),
                             20000);

    TvWallViewScreen page;
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The reload's signals make the page take the first listed wall.
    page.ctrlBar()->reloadTvWalls();
    QCOMPARE(page.currentWall().id, kSceneWall);
    // The decoder cache reads the master's matrix; the page's structure check passes on it.
    NvdDataManager::instance()->refreshDecoderInfo(kWallDecoder);
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(),
                              NvdDataManager::instance()->findVirtualInfo(QString::number(kWallDecoder))),
                             20000);
    // Runs the delayed step by hand instead of waiting for the timer. It comes after the decoder
    // cache is filled, because the page compares its stored wall with that matrix.
    page.delayTimer()->tick();
    VirtualScreen *second = page.screens().at(1);
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), second->sceneWindowCount() == 4), 20000);
    // The scene belongs to screen "2" alone, so the neighbouring screen must stay empty.
    QCOMPARE(page.screens().at(0)->sceneWindowCount(), 0);
    page.onSlotRecyncSceneFunc();
    QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('/'))));

    // Screens are numbered from 1 here, so 2 is the one at index 1. Splitting it 3 by 3 must give
    // 9 windows.
    page.selectScreen(2, false);
    page.onSlotSplitWindowNumFunc(3, 3);
    QTRY_VERIFY2_WITH_TIMEOUT((drainNotices(),
                               site.command("decoder wall scene 2").contains(" windows=9 ")),
                              site.command("decoder wall scene 2").constData(), 20000);
    // The decoder's new scene is not enough: the page must also have read it back and left its
    // splitting state, in which it refuses further work.
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), second->sceneWindowCount() == 9
                              && !second->isSplitting()), 20000);

    // The split-mode decoder's wall: a 4-window layout with a camera in window 2.
    page.ctrlBar()->switchToTvwall(kSplitWall);
    QCOMPARE(page.currentWall().id, kSplitWall);
    facade->SetDecoderSplitMode(1, 4, kSplit, false);
    auto *details = wallsources::newBlock<TvWallBindDetails>();
    wallsources::cameraSource(*details, 2, cam, 2, 20, 0);
    // The decoder counts windows from 0 and the page's manager from 1, so this window 1 appears as
    // bindDetailsOf(2) below.
    details->window = 1;
    facade->DecoderPlayWindow(details, kSplit, 1, 1);
    const QByteArray before = site.command("decoder split split");
    // Waits for both the layout and the source, as the page should read a settled decoder.
    QTRY_VERIFY_WITH_TIMEOUT(site.command("decoder split split").contains(" windows=4 ")
                                 && site.command("decoder split split").contains("window=1:"),
                             20000);
    VirtualScreen *split = page.selectedScreen();
    // Sets the screen's own decoding info again, after which the cells take over the decoder's 4
    // windows and the binding in window 2.
    split->setDecodingInfo(split->decodingInfo());
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), split->manager()->shownCount() == 4
                              && split->manager()->bindDetailsOf(2)->count == 1),
                             20000);
    // Taken once the page shows the settled layout. The stop must bring the decoder back to
    // exactly this text.
    const QByteArray layout = site.command("decoder split split");
    PlanViewDBInfo view;
    facade->GetPlanView(kRollView, view);
    QCOMPARE(view.wndNum, 4);
    page.startPlanPolling(view, true);
    // The camera's address and port as the simulator reports them, followed there by channel,
    // stream and dwell time.
    const QByteArray source = "127.0.0.1:" + QByteArray::number(cam.port);
    QTRY_VERIFY2_WITH_TIMEOUT((drainNotices(),
                               site.command("decoder split split").contains(
                                   "window=3:" + source + "/ch3/st0/dw25/p0")
                                   && site.command("decoder split split").contains(
                                       "window=0:" + source + "/ch0/st0/dw25/p0")),
                              site.command("decoder split split").constData(), 20000);
    QVERIFY(page.isPlanPolling());
    // Stopping needs no plan view, as the page goes back to the layout it saved at the start.
    PlanViewDBInfo none;
    none.planviewId = -1;
    page.startPlanPolling(none, false);
    // Compares the whole report, so a window left over from the rolling or a lost source would
    // show.
    QTRY_VERIFY2_WITH_TIMEOUT((drainNotices(), site.command("decoder split split") == layout),
                              QByteArray(site.command("decoder split split") + " / " + layout).constData(),
                              20000);
    Q_UNUSED(before);
    QVERIFY(!page.isPlanPolling());
    QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('/'))));

    // The page is hidden before the managers go, and the facade goes last.
    page.hide();
    TvWallManage::destroyInstance();
    NvdDataManager::release();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

WALLSCREEN_TEST_MAIN(WallPageDevsimTest)
#include "tst_wallpage_devsim.moc"

// The window layout of a virtual screen: standard splits and grids, scenes of free windows
// only, the sources a cell holds, the decoder's full screen toggle and saving the layout as a
// plan view.

#include "WallScreenTest.h"

#include "Database/PlanViewDatabase.h"

#include <QGridLayout>
#include <QSignalSpy>

using namespace wallscreentest;

// The grid and binding tests use a bare TvwallWndManager, as they need no decoder conversation;
// the scene and save tests need a whole VirtualScreen. Cells count from 1 throughout, while scene
// windows and decoder requests count from 0, so many expectations differ by one.
class WallScreenCellsTest : public QObject, private WallScreenFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void standardSplits_data();
    void standardSplits();
    void plainGrid();
    void sceneOfFreeWindowsOnly();
    void cellHoldsEachCameraOnceAndSixteenAtMost();
    void cellsNameTheirWindowFromTheStart();
    void fullScreenToggle_data();
    void fullScreenToggle();
    void saveAsPlanView();

private:
};

void WallScreenCellsTest::initTestCase()
{
    startSite();
}

void WallScreenCellsTest::cleanupTestCase()
{
    stopSite();
}

void WallScreenCellsTest::init()
{
    beginCase();
}

void WallScreenCellsTest::cleanup()
{
    endCase();
}

// A count without a layout of its own goes up to the next one that has. With 6 cells, one of 2 x 2
// and five single ones fill 3 x 3 places; with 8, one of 3 x 3 and seven single ones fill 4 x 4.
// 64 is the upper limit.
void WallScreenCellsTest::standardSplits_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("largeSpan");
    QTest::newRow("3 raised to 4") << 3 << 4 << 2 << 1;
    QTest::newRow("5 raised to 6, large cell first") << 5 << 6 << 3 << 2;
    QTest::newRow("7 raised to 8, large cell 3 x 3 first") << 7 << 8 << 4 << 3;
    QTest::newRow("10 raised to 16") << 10 << 16 << 4 << 1;
    QTest::newRow("30 raised to 36") << 30 << 36 << 6 << 1;
    QTest::newRow("70 held at 64") << 70 << 64 << 8 << 1;
}

// Checks the shape of the split through the grid layout itself: the span of the first cell, the
// end position of the last one and the numbers in between.
void WallScreenCellsTest::standardSplits()
{
    QFETCH(int, asked);
    QFETCH(int, cells);
    QFETCH(int, side);
    QFETCH(int, largeSpan);
    TvwallWndManager manager;
    // A new manager already owns 4 cells but shows none of them until a split is set, so cellCount
    // and shownCount are different things.
    QCOMPARE(manager.cellCount(), 4);
    QCOMPARE(manager.shownCount(), 0);
    manager.setSplit(asked);
    QCOMPARE(manager.cellCount(), cells);
    QCOMPARE(manager.shownCount(), cells);
    QCOMPARE(manager.rows(), side);
    QCOMPARE(manager.cols(), side);
    auto *grid = qobject_cast<QGridLayout *>(manager.layout());
    QVERIFY(grid);
    int row = 0, col = 0, rowSpan = 0, colSpan = 0;
    // The layout is asked for the place of a widget, not of a number, so the check holds whatever
    // order the cells were added in.
    grid->getItemPosition(grid->indexOf(manager.cell(1)), &row, &col, &rowSpan, &colSpan);
    QCOMPARE(QList<int>({row, col, rowSpan, colSpan}), QList<int>({0, 0, largeSpan, largeSpan}));
    // The last cell ends the bottom row.
    grid->getItemPosition(grid->indexOf(manager.cell(cells)), &row, &col, &rowSpan, &colSpan);
    QCOMPARE(QList<int>({row, col}), QList<int>({side - 1, side - 1}));
    for (int i = 1; i <= cells; ++i)
        QCOMPARE(manager.cell(i)->number(), i);
    // Nothing for counts of 0 and less.
    manager.setSplit(0);
    QCOMPARE(manager.cellCount(), cells);
}

// Unlike setSplit, setGrid takes the exact rows and columns, without rounding and without a large
// cell. Cell 7 of 2 x 5 gives 6 / 5 = 1 and 6 % 5 = 1, so it sits in the second row and second
// column. A grid with 0 rows is ignored and the 10 cells stay.
void WallScreenCellsTest::plainGrid()
{
    TvwallWndManager manager;
    manager.setGrid(2, 5);
    QCOMPARE(manager.cellCount(), 10);
    QCOMPARE(manager.shownCount(), 10);
    auto *grid = qobject_cast<QGridLayout *>(manager.layout());
    for (int i = 1; i <= 10; ++i) {
        int row = 0, col = 0, rowSpan = 0, colSpan = 0;
        grid->getItemPosition(grid->indexOf(manager.cell(i)), &row, &col, &rowSpan, &colSpan);
        QCOMPARE(QList<int>({row, col, rowSpan, colSpan}),
                 QList<int>({(i - 1) / 5, (i - 1) % 5, 1, 1}));
    }
    manager.setGrid(0, 3);
    QCOMPARE(manager.cellCount(), 10);
}

// Window numbers above 1024 are free windows, which lie over the screen instead of taking a cell.
// A scene with nothing else leaves no cell shown, sets the label and creates one FreeOpenWidget
// for each window.
void WallScreenCellsTest::sceneOfFreeWindowsOnly()
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSceneScreen(screen, 9);
    // Selects a cell other than the first, so that the return of the selection to 1 can be seen.
    screen->manager()->select(7);
    auto scene = std::make_unique<DecoderScene>();
    scene->windowCount = 2;
    const wallblocks::WallRect first{1024, 512, 4095, 3071};
    const wallblocks::WallRect second{4096, 4096, 8000, 8000};
    scene->windows[0].index = 1025;
    scene->windows[0].left = first.left;
    scene->windows[0].top = first.top;
    scene->windows[0].right = first.right;
    scene->windows[0].bottom = first.bottom;
    scene->windows[1].index = 1031;
    scene->windows[1].left = second.left;
    scene->windows[1].top = second.top;
    scene->windows[1].right = second.right;
    scene->windows[1].bottom = second.bottom;
    screen->loadScene(scene.get());
    QCOMPARE(screen->manager()->shownCount(), 0);
    QCOMPARE(screen->manager()->selectedIndex(), 1);
    QVERIFY(screen->isLabelShown());
    QCOMPARE(screen->labelText(), QStringLiteral("No window in this scene!"));
    // The caller's records are flagged as free windows.
    QCOMPARE(scene->windows[0].free, 1);
    QCOMPARE(screen->manager()->scene()->windows[1].free, 1);
    const QList<FreeOpenWidget *> windows = screen->freeWindows();
    QCOMPARE(windows.size(), 2);
    const wallblocks::WallRect wall{kWallRect.left(), kWallRect.top(), kWallRect.right(),
                                    kWallRect.bottom()};
    QCOMPARE(windows.at(0)->decoderWindowNo(), 1025);
    QCOMPARE(windows.at(0)->geometry(), wallblocks::fromWall(first, kScreenSize, wall));
    // Fixed pixels as a second check, since the comparison before it would still pass if fromWall
    // changed: wall edges 1024, 512, 4095 and 3071 must become 50, 18, 199 and 112.
    QCOMPARE(windows.at(0)->geometry(), QRect(QPoint(50, 18), QPoint(199, 112)));
    QCOMPARE(windows.at(1)->decoderWindowNo(), 1031);
    QCOMPARE(windows.at(1)->geometry(), wallblocks::fromWall(second, kScreenSize, wall));
    QVERIFY(windows.at(1)->isVisible());
}

// A source counts as the same camera when address, port and channel agree; a different channel
// makes it a new one. The caption follows the number of sources kept.
void WallScreenCellsTest::cellHoldsEachCameraOnceAndSixteenAtMost()
{
    TvwallWndManager manager;
    manager.setSplit(4);
    auto one = std::make_unique<TvWallBindDetails>();
    std::memset(one.get(), 0, sizeof(TvWallBindDetails));
    one->window = 2;
    one->count = 1;
    std::strcpy(one->sources[0].address, "10.0.0.5");
    one->sources[0].port = 8000;
    one->sources[0].channel = 3;
    manager.appendBindDetails(one.get());
    manager.appendBindDetails(one.get()); // the same address, port and channel
    QCOMPARE(manager.bindDetailsOf(2)->count, 1);
    QCOMPARE(manager.cell(2)->caption(), QStringLiteral("binded 1 video sources"));
    // Channels 4 to 23 follow the channel 3 already there, 21 different sources in total. The
    // first 16 stay, channels 3 to 18, so the last place holds 18 and later ones are turned away
    // without pushing out earlier ones.
    for (int c = 4; c < 4 + 20; ++c) {
        one->sources[0].channel = c;
        manager.appendBindDetails(one.get());
    }
    QCOMPARE(manager.bindDetailsOf(2)->count, 16);
    QCOMPARE(manager.bindDetailsOf(2)->sources[15].channel, 18);
    QCOMPARE(manager.cell(2)->caption(), QStringLiteral("binded 16 video sources"));
    // Windows outside the cells, and empty details, change nothing.
    for (int window : {0, 5, 1024, -1}) {
        one->window = window;
        manager.appendBindDetails(one.get());
    }
    one->window = 1;
    one->count = 0;
    manager.appendBindDetails(one.get());
    manager.appendBindDetails(nullptr);
    QCOMPARE(manager.bindDetailsOf(1)->count, 0);
    // A number outside the cells gives a null pointer, so callers must check the result before
    // reading from it.
    QVERIFY(!manager.bindDetailsOf(5));
    QVERIFY(!manager.bindDetailsOf(0));
    manager.clearBindings(2);
    QCOMPARE(manager.bindDetailsOf(2)->count, 0);
    QCOMPARE(manager.cell(2)->caption(), QString());
}

// buildScene takes each window's index from its cell, so cells that never had a source must know
// their number too. Clearing may remove the sources but not that number.
void WallScreenCellsTest::cellsNameTheirWindowFromTheStart()
{
    TvwallWndManager manager;
    manager.setSplit(4);
    auto one = std::make_unique<TvWallBindDetails>();
    // Cell 3 becomes scene window 2.
    one->window = 3;
    one->count = 1;
    std::strcpy(one->sources[0].address, "10.0.0.9");
    one->sources[0].port = 8000;
    manager.appendBindDetails(one.get());
    auto scene = std::make_unique<DecoderScene>();
    manager.buildScene(scene.get());
    QCOMPARE(scene->windowCount, 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(scene->windows[i].index, i); // never -1 for a cell without sources
    QCOMPARE(scene->windows[2].sourceCount, 1);
    QCOMPARE(addressOf(scene->windows[2].sources[0]), QStringLiteral("10.0.0.9"));
    // 0 names no single cell; the call empties cell 3 as well, where a number such as 2 clears
    // just that cell.
    manager.clearBindings(0);
    manager.buildScene(scene.get());
    QCOMPARE(scene->windows[2].index, 2);
    QCOMPARE(scene->windows[2].sourceCount, 0);
}

// Only the split-mode decoder has a full screen mode to switch, so the scene decoder's row expects
// that a double click does nothing.
void WallScreenCellsTest::fullScreenToggle_data()
{
    QTest::addColumn<int>("decoder");
    QTest::addColumn<bool>("splitMode");
    QTest::newRow("split-mode decoder") << kSplitDecoder << true;
    QTest::newRow("scene decoder") << kSceneDecoder << false;
}

void WallScreenCellsTest::fullScreenToggle()
{
    QFETCH(int, decoder);
    QFETCH(bool, splitMode);
    TvwallWndManager manager;
    manager.setDecoder(decoder);
    manager.setSplit(4);
    // Needed for the visibility checks: Qt reports a child as not visible while its parent is
    // hidden.
    manager.show();
    dropPosted();
    QTest::mouseDClick(manager.cell(3), Qt::LeftButton);
    // On a scene decoder there is no request, no full-screen cell and no hidden neighbour, and the
    // rest of the test doesn't apply.
    if (!splitMode) {
        QVERIFY(engine()->posted().empty());
        QVERIFY(!manager.fullScreenCell());
        QVERIFY(manager.cell(1)->isVisible());
        return;
    }
    QCOMPARE(manager.fullScreenCell(), manager.cell(3));
    QVERIFY(!manager.cell(1)->isVisible());
    QCOMPARE(manager.selectedIndex(), 3);
    Korv_Proto_t full = lastOf(LOT_Decode_SetDECMode);
    QCOMPARE(QString::fromLatin1(full.text1), QString::number(decoder));
    // Cell 3 goes to the decoder as window 2.
    QCOMPARE(static_cast<DecoderModeBlock *>(full.rects)->window, 2);
    // Clears the first mode request, so the single one expected below belongs to the way back.
    dropPosted();
    // The full-screen cell again: the split comes back, on the decoder too.
    QTest::mouseDClick(manager.cell(3), Qt::LeftButton);
    QVERIFY(!manager.fullScreenCell());
    QVERIFY(manager.cell(1)->isVisible());
    QCOMPARE(manager.cellCount(), 4);
    const std::vector<Korv_Proto_t> modes = postedOf(LOT_Decode_SetDECMode);
    QCOMPARE(int(modes.size()), 1);
    QCOMPARE(static_cast<DecoderModeBlock *>(modes[0].rects)->mode,
             CCommon::DecoderSplitCode(4, false));
    QCOMPARE(modes[0].param1, 1);
}

// Saves the cells as a new plan view and reads it back from the database: the view itself, its row
// for the screen and one binding for each source whose device is registered.
void WallScreenCellsTest::saveAsPlanView()
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSceneScreen(screen, 4);
    CCommon *facade = CCommon::instance();
    PlanViewDBInfo existing;
    // The highest id so far is 40, so the two rounds must get 41 and 42.
    existing.planviewId = 40;
    existing.name = QStringLiteral("old");
    facade->AddPlanView(existing);
    const DeviceInfo tq = camera(kCameraTq, 1);
    const DeviceInfo dahua = camera(kCameraDahua, 2);
    auto one = std::make_unique<TvWallBindDetails>();
    // One block serves for the three calls and is wiped each time, so nothing from the previous
    // source stays in it.
    const auto put = [&](int window, const QString &address, int port, int channel) {
        std::memset(one.get(), 0, sizeof(TvWallBindDetails));
        one->window = window;
        one->count = 1;
        std::strcpy(one->sources[0].address, address.toLatin1().constData());
        one->sources[0].port = port;
        one->sources[0].channel = channel;
        one->sources[0].dwellTime = 15;
        screen->appendBindDetails(one.get());
    };
    put(1, tq.ip, tq.port, 2);
    // This address belongs to no device, so no binding can be written for it: of three sources two
    // are stored, and window 4 directly follows window 1 in the result.
    put(2, QStringLiteral("10.9.9.9"), 8000, 0); // not registered
    put(4, dahua.ip, dahua.port, 0);

    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            // Another user of the store ends the shared connection.
            PlanViewDatabase other;
            QVERIFY(other.openDatabase());
        }
        QSignalSpy announced(facade, &CCommon::addNewViewSuccessSignal);
        // Read before saving, because the save itself raises the highest id.
        const int id = facade->MaxPlanViewId() + 1;
        screen->addNewPlanViewSlot(QStringLiteral("saved %1").arg(round));
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.at(0).at(0).toInt(), id);
        QCOMPARE(id, 41 + round);

        // Read through a store opened for the check, so the values come from the database and not
        // from the facade's memory.
        PlanViewDatabase store;
        QVERIFY(store.openDatabase());
        PlanViewDBInfo view;
        store.getPlanViewById(view, id);
        QCOMPARE(view.name, QStringLiteral("saved %1").arg(round));
        QCOMPARE(view.wndNum, 4);
        QCOMPARE(view.tvSN, kWall);
        PlanViewScreenDBInfo row;
        store.getPlanViewTvScreen(row, id, kWall, 1);
        QCOMPARE(row.planViewId, id);
        QCOMPARE(QList<int>({row.wndNum, row.row, row.col, row.cuspid}),
                 QList<int>({4, 2, 2, 0}));
        QList<ChannelBindDBInfo> binds;
        store.getChannelBinds(id, binds);
        // The channel is stored as it is, 2 as waynum 2, without adding one. That fits the way a
        // wall's plan view is played, where waynum is used directly. The dwell time 15 becomes
        // playTime.
        QCOMPARE(binds.size(), 2);
        QCOMPARE(QList<int>({binds.at(0).wndIndex, binds.at(0).deviceId, binds.at(0).waynum,
                             binds.at(0).playTime, binds.at(0).tvSN, binds.at(0).screenId}),
                 QList<int>({1, kCameraTq, 2, 15, kWall, 1}));
        QCOMPARE(QList<int>({binds.at(1).wndIndex, binds.at(1).deviceId, binds.at(1).waynum}),
                 QList<int>({4, kCameraDahua, 0}));
    }
}

// As the class with Q_OBJECT lives in this .cpp, its moc output is included below, after the class
// definition it refers to.
WALLSCREEN_TEST_MAIN(WallScreenCellsTest)
#include "tst_wallscreen_cells.moc"

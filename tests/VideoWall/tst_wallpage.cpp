// The wall page: switching to walls and sub-stations, the delayed scene read, the resync with
// its structure check, splits, the replies it acts on, clearing scenes, saving a view, and the
// page as the live area shows it.
#include "WallPageTest.h"

#include "RealCtrlBar.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "TriangleSwitchButton.h"

#include "Widgets/AddViewWidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace wallpagetest;

namespace {

// The grid cell of a screen as "row,col,rowSpan,colSpan".
QString cellOf(TvWallViewScreen &page, VirtualScreen *screen)
{
    // A screen outside the layout has index -1. It comes back as an empty string, so comparing it
    // with a cell fails, where reading on would give a false position of zeros.
    const int at = page.grid()->indexOf(screen);
    if (at < 0)
        return QString();
    int row = 0, col = 0, rows = 0, cols = 0;
    page.grid()->getItemPosition(at, &row, &col, &rows, &cols);
    return QStringLiteral("%1,%2,%3,%4").arg(row).arg(col).arg(rows).arg(cols);
}

// The numbers keep the order of the list passed in, so comparisons with this result check the
// order as well as the membership.
QStringList numbersOf(const QList<VirtualScreen *> &screens)
{
    QStringList out;
    for (VirtualScreen *screen : screens)
        out << QString::number(screen->screenNumber());
    return out;
}

// Takes the posts of that id and sub-command out of the engine's list.
std::vector<Korv_Proto_t> takePosts(int id, int subCommand)
{
    // Posts that do not match are not put back, so a test that still needs them must look before
    // calling this. Matching posts keep their rects buffer, which the caller then has to deliver
    // or release. The others have it released here, but only when their id lies in the decoder
    // request range.
    std::vector<Korv_Proto_t> taken;
    for (const Korv_Proto_t &r : engine()->takePosted()) {
        if (r.id == id && r.result == subCommand)
            taken.push_back(r);
        else if (r.rects && r.id >= LOT_Decode_SetDECMode
                 && r.id <= LOT_Decode_ControlDecodePlanPlay)
            releaseNoticeData(r.rects);
    }
    return taken;
}

// The reply to a plan-state query of the page: state is the decoder's first integer.
void deliverPlanState(TvWallViewScreen &page, int state)
{
    // The reply carries the page's own request value, since the page ignores scene replies with a
    // foreign one. The 6 in count is the sub-command that the page's queries show after the slash,
    // as in 1016/6:1.
    Korv_Proto_t r = registrytest::reply(LOT_Decode_ControlDecodePlanPlay,
                                         QString::number(kMaster), 0);
    r.count = 6;
    r.param1 = state;
    r.value = page.requestValue();
    deliver(r);
}

// A scene of that many grid windows, two free windows and sources in windows 0 and 2.
void loadBusyScene(VirtualScreen *screen, int gridWindows)
{
    // Grid windows come first in the array and free windows directly after them. With gridWindows
    // 4 the slots 0 to 3 are the grid, 4 and 5 are free, and windowCount is 6. Callers need at
    // least 3 grid windows, or slot 2 would no longer be a grid window.
    auto scene = std::make_unique<DecoderScene>();
    scene->windowCount = gridWindows + 2;
    for (int i = 0; i < gridWindows; ++i)
        scene->windows[i].index = i;
    // The channel equals the window number, so a source that moved to another window can be
    // recognised.
    for (int w : {0, 2}) {
        scene->windows[w].sourceCount = 1;
        std::strcpy(scene->windows[w].sources[0].address, "10.0.0.9");
        scene->windows[w].sources[0].channel = w;
    }
    // The two free windows differ in index (1024 and 1025) and in left edge (100 and 101), so a
    // swap of the two shows up in a byte comparison.
    for (int f = 0; f < 2; ++f) {
        SceneWindow &window = scene->windows[gridWindows + f];
        window.index = 1024 + f;
        window.left = 100 + f;
        window.top = 200;
        window.right = 1000;
        window.bottom = 1500;
        window.sourceCount = 1;
        std::strcpy(window.sources[0].address, "10.0.0.8");
    }
    // The scene is freed when this function returns, so the pointer is valid only during this
    // call.
    screen->loadScene(scene.get());
}

} // namespace

// QObject has to stay the first base class, because moc requires it. Each private slot is a test,
// and a slot ending in _data supplies the rows for the test of the same name.
class WallPageTest : public QObject, public WallPageFixture
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the site is shared by all of them.
    void initTestCase() { startSite(); }
    void cleanupTestCase() { stopSite(); }
    // Qt Test runs this after each data row as well, and also after a failed check has left the
    // test early. Cleaning up belongs here and not at the end of a test body.
    void cleanup() { endCase(); }
    void constructionShowsScreenOne();
    void subStationShowsOneBoundScreen();
    void wallWithoutCellsShowsScreenOne_data();
    void wallWithoutCellsShowsScreenOne();
    void plainWallRowByRow();
    void joinedWallAndItsDelayedRead();
    void familiesByModelPrefix_data();
    void familiesByModelPrefix();
    void busyScreenKeepsTheWall();
    void selectionByPress();
    void splitOnAPlainWall_data();
    void splitOnAPlainWall();
    void resplitKeepsFreeWindowsAndSources();
    void splitOfAnUnboundScreen();
    void structureCheck_data();
    void structureCheck();
    void failedSceneWriteReadsTheSceneBack();
    void sceneReplyLoadsItsScreenOnly();
    void planStateSetsThePollingLook_data();
    void planStateSetsThePollingLook();
    void clearAllScenes();
    void clearScenesOfSplitScreens();
    void saveView_data();
    void saveView();
    void deviceChangeUnbindsItsScreens();
    void throughTheLiveArea();
};

void WallPageTest::constructionShowsScreenOne()
{
    // Without a wall the page still owns four screens but shows only the first. screens() lists
    // hidden ones too, which is why the visible ones are counted separately.
    TvWallViewScreen &page = *newPage();
    QCOMPARE(page.screens().size(), 4);
    QCOMPARE(numbersOf(visibleScreens(page)), QStringList{QStringLiteral("1")});
    QCOMPARE(page.ctrlBar()->height(), 44);
    QCOMPARE(page.grid()->spacing(), 1);
    QCOMPARE(page.selectedNumber(), 1);
    QCOMPARE(page.isActive(), 1);
}

void WallPageTest::subStationShowsOneBoundScreen()
{
    // Starting on the wall of six screens shows that the switch takes the page down to a single
    // one.
    TvWallViewScreen &page = *newPage(kPlainWall);
    page.onSlotSwitchToTvwallFunc(10003);
    const QList<VirtualScreen *> shown = visibleScreens(page);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->screenNumber(), 1);
    QCOMPARE(shown.first()->decodingInfo().deviceid, 10003);
    QCOMPARE(shown.first()->decodingInfo().screen, 1);
    // The sub-station is no decoder: nothing is asked of it.
    QCOMPARE(postedLine(), QString());
}

// Both rows must end in the same fallback: a wall whose size is 0 and an id that matches no wall.
void WallPageTest::wallWithoutCellsShowsScreenOne_data()
{
    QTest::addColumn<int>("wall");
    QTest::newRow("tvsize 0") << kZeroWall;
    QTest::newRow("no such wall") << 4711;
}

void WallPageTest::wallWithoutCellsShowsScreenOne()
{
    QFETCH(int, wall);
    // On the joined wall screen 1 spans two rows and two columns and has the screen id 1. The
    // single cell and the empty id expected below therefore prove that nothing of the former wall
    // is left on it.
    TvWallViewScreen &page = *newPage(kJoinedWall);
    page.onSlotSwitchToTvwallFunc(wall);
    QCOMPARE(numbersOf(visibleScreens(page)), QStringList{QStringLiteral("1")});
    QCOMPARE(cellOf(page, page.screens().first()), QStringLiteral("0,0,1,1"));
    QVERIFY(page.screens().first()->screenId().isEmpty());
}

void WallPageTest::plainWallRowByRow()
{
    TvWallViewScreen &page = *newPage(kPlainWall);
    const QList<VirtualScreen *> shown = visibleScreens(page);
    QCOMPARE(shown.size(), 6);
    QCOMPARE(page.screens().size(), 6);
    QStringList cells;
    // On this wall the screen number is also the decoder's screen and the number in the output
    // name, so screen 4 must be bound to OUT-4.
    for (VirtualScreen *screen : shown) {
        cells << cellOf(page, screen);
        QCOMPARE(screen->decodingInfo().screen, screen->screenNumber());
        QCOMPARE(screen->decodingInfo().deviceid, kSplitDecoder);
        QCOMPARE(QString::fromUtf8(screen->decodingInfo().decodeid),
                 QStringLiteral("OUT-%1").arg(screen->screenNumber()));
    }
    // Counted from 0, the shown screen k sits in row k / 3 and column k % 3. The fifth one has k =
    // 4 and lands in row 1, column 1.
    QCOMPARE(cells.join(QLatin1Char(' ')),
             QStringLiteral("0,0,1,1 0,1,1,1 0,2,1,1 1,0,1,1 1,1,1,1 1,2,1,1"));
    // A wall without master reads no scene.
    page.delayTimer()->tick();
    QVERIFY(postedOf(LOT_Decode_ControlScenePlay).empty());
}

void WallPageTest::joinedWallAndItsDelayedRead()
{
    // Nine cells hold four visible screens. Screen 1 also covers the cells of 2, 4 and 5, so those
    // are hidden. Hidden screens stay in screens(), which keeps screen n at index n - 1.
    TvWallViewScreen &page = *newPage(kJoinedWall);
    QCOMPARE(numbersOf(visibleScreens(page)),
             (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("7"),
                          QStringLiteral("9")}));
    QList<VirtualScreen *> all = page.screens();
    QCOMPARE(all.size(), 9);
    QCOMPARE(cellOf(page, all.at(0)), QStringLiteral("0,0,2,2"));
    QCOMPARE(cellOf(page, all.at(8)), QStringLiteral("2,2,1,1"));
    QVERIFY(all.at(1)->isHidden() && all.at(4)->isHidden());
    QCOMPARE(all.at(0)->screenId(), QStringLiteral("1"));
    QCOMPARE(all.at(0)->wallRect(), joinedRect(QStringLiteral("1")));
    QCOMPARE(all.at(6)->screenId(), QStringLiteral("7"));
    QCOMPARE(all.at(5)->screenId(), QString());
    QCOMPARE(all.at(2)->masterDecoder(), kMaster);
    // Switching only starts the timer. No scene request may go out before it fires, and calling
    // tick() fires it at once, so the test need not wait the 1000 ms.
    QVERIFY(page.delayTimer()->isActive());
    QCOMPARE(page.delayTimer()->interval(), 1000);
    QVERIFY(postedOf(LOT_Decode_ControlScenePlay).empty());
    page.delayTimer()->tick();
    // An entry reads request id, sub-command, screen: 1015/2:3 is a scene request with sub-command
    // 2, a read, for screen 3. Each visible screen is read once and the covered ones are not asked
    // for.
    QCOMPARE(postsWithScreen(LOT_Decode_ControlScenePlay),
             (QStringList{QStringLiteral("1015/2:1"), QStringLiteral("1015/2:3"),
                          QStringLiteral("1015/2:7"), QStringLiteral("1015/2:9")}));
    // The plan state is asked for the selected screen only, which is screen 1 after a switch.
    QCOMPARE(postsWithScreen(LOT_Decode_ControlDecodePlanPlay),
             QStringList{QStringLiteral("1016/6:1")});
    // text1 of a request names the decoder, while text2 names the screen.
    QCOMPARE(textOf(lastOf(LOT_Decode_ControlScenePlay).text1), QString::number(kMaster));
}

void WallPageTest::familiesByModelPrefix_data()
{
    QTest::addColumn<int>("wall");
    QTest::addColumn<int>("family");
    QTest::newRow("VDU4470-master is a scene decoder")
        << kNodeMasterWall << int(DecoderFamily::Scene);
    QTest::newRow("KV_VDU_5810_G4 is a split-mode decoder") << kG4Wall << int(DecoderFamily::Split);
}

void WallPageTest::familiesByModelPrefix()
{
    QFETCH(int, wall);
    QFETCH(int, family);
    TvWallViewScreen &page = *newPage(wall);
    VirtualScreen *screen = page.selectedScreen();
    QVERIFY(screen);
    QCOMPARE(int(screen->family()), family);
    // The same split call takes two routes. A split-mode decoder gets one mode request, while a
    // scene decoder gets a whole scene written, which is sub-command 1 of the scene request.
    if (family == int(DecoderFamily::Split)) {
        page.onSlotSplitWindowNumFunc(2, 2);
        QCOMPARE(postedOf(LOT_Decode_SetDECMode).size(), size_t(1));
    } else {
        page.onSlotSplitWindowNumFunc(2, 2);
        QCOMPARE(postsWithScreen(LOT_Decode_ControlScenePlay),
                 QStringList{QStringLiteral("1015/1:1")});
    }
}

void WallPageTest::busyScreenKeepsTheWall()
{
    TvWallViewScreen &page = *newPage(kPlainWall);
    // The flag is set by hand, without a request. One busy screen is enough to refuse the switch
    // for the whole page, and the old wall with its six screens must stay.
    page.selectedScreen()->setSplitting(true);
    page.onSlotSwitchToTvwallFunc(kJoinedWall);
    QCOMPARE(messages(), QStringList{QStringLiteral("window splitting...|3000")});
    QCOMPARE(page.currentWall().id, kPlainWall);
    QCOMPARE(visibleScreens(page).size(), 6);
}

void WallPageTest::selectionByPress()
{
    TvWallViewScreen &page = *newPage(kJoinedWall);
    // Layouts take effect through posted events. Without running them the geometry used for the
    // click position could still be the old one.
    QApplication::processEvents();
    VirtualScreen *nine = page.screens().at(8);
    const QPoint at = nine->geometry().center();
    QTest::mousePress(&page, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(page.selectedNumber(), 9);
    const QRect g = nine->geometry();
    // The frame starts one pixel above and left of the screen and ends on the same bottom right
    // pixel. A 200 x 100 screen at (100, 50) ends at (299, 149), so its frame runs from (99, 49)
    // and is 201 x 101.
    QCOMPARE(page.selectionFrame(), QRect(QPoint(g.left() - 1, g.top() - 1), g.bottomRight()));
    QCOMPARE(postsWithScreen(LOT_Decode_ControlDecodePlanPlay),
             QStringList{QStringLiteral("1016/6:9")});
    // Releasing the button asks for the plan state a second time. The list is not emptied in
    // between, so the count goes from 1 to 2 and has to stay there in the last check.
    QTest::mouseRelease(&page, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(postsWithScreen(LOT_Decode_ControlDecodePlanPlay).size(), 2);
    // A screen asking for the selection gets it without a query; the table is told.
    QSignalSpy table(&page, &TvWallViewScreen::signalSyncListTable);
    emit page.screens().at(2)->signalSelectedMe();
    QApplication::processEvents();
    QCOMPARE(page.selectedNumber(), 3);
    QCOMPARE(table.size(), 1);
    QCOMPARE(postsWithScreen(LOT_Decode_ControlDecodePlanPlay).size(), 2);
}

// An empty message marks a split that must be accepted. The limit lies between 36 and 42 windows.
// The code of the refused row is never compared, because the test returns first.
void WallPageTest::splitOnAPlainWall_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::newRow("6 x 7 is refused") << 6 << 7 << QStringLiteral("window split failed!!!") << 0;
    QTest::newRow("6 x 6 is sent") << 6 << 6 << QString() << CCommon::DecoderSplitCode(36, false);
    QTest::newRow("4 x 4 is sent") << 4 << 4 << QString() << 10;
}

void WallPageTest::splitOnAPlainWall()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(QString, message);
    QFETCH(int, code);
    TvWallViewScreen &page = *newPage(kPlainWall);
    page.onSlotSplitWindowNumFunc(rows, cols);
    // A refused split must leave the decoder alone: the user gets the message and no mode request
    // is sent.
    if (!message.isEmpty()) {
        QCOMPARE(messages(), QStringList{message});
        QVERIFY(postedOf(LOT_Decode_SetDECMode).empty());
        return;
    }
    QVERIFY(messages().isEmpty());
    // postedLine() covers the whole list in order, so this also rules out further requests.
    QCOMPARE(postedLine(), QStringLiteral("1002/0 1001/3"));
    const Korv_Proto_t split = lastOf(LOT_Decode_SetDECMode);
    // The block carries the decoder's code for the split and not the number of windows: 4 x 4 is
    // sent as 10, not 16.
    QCOMPARE(reinterpret_cast<const DecoderModeBlock *>(split.rects)->mode, code);
    QCOMPARE(textOf(split.text1), QString::number(kSplitDecoder));
    QVERIFY(page.selectedScreen()->isSplitting());
    // The decoder's answer clears the busy flag and the screens of that decoder ask again.
    Korv_Proto_t r = answer(split, true);
    // The list is emptied before the answer is delivered, so the count below holds only what the
    // answer causes. All six screens of this wall belong to the one decoder, hence six requests.
    engine()->clearPosted();
    deliver(r);
    QVERIFY(!page.selectedScreen()->isSplitting());
    QCOMPARE(postedOf(LOT_Decode_GetDECState).size(), size_t(6));
}

void WallPageTest::resplitKeepsFreeWindowsAndSources()
{
    TvWallViewScreen &page = *newPage(kJoinedWall);
    VirtualScreen *screen = page.selectedScreen();
    // The screen starts with a 2 x 2 grid plus two free windows, and the copy taken next is the
    // reference for the comparison after the split.
    loadBusyScene(screen, 4);
    DecoderScene old;
    screen->copyScene(&old);
    page.onSlotSplitWindowNumFunc(3, 3);
    const std::vector<Korv_Proto_t> writes = postedOf(LOT_Decode_ControlScenePlay);
    QCOMPARE(writes.size(), size_t(1));
    QCOMPARE(writes.front().result, 1);
    QCOMPARE(textOf(writes.front().text2), QStringLiteral("1"));
    const auto *scene = static_cast<const DecoderScene *>(writes.front().rects);
    // The new scene holds 3 x 3 = 9 grid windows and the 2 free ones that were kept.
    QCOMPARE(scene->windowCount, 11);
    const QRect r = joinedRect(QStringLiteral("1"));
    // Window 4 is the middle of the 3 x 3 grid, so it starts one window width from the left edge.
    // The width comes from right minus left, which is one less than QRect::width(): from 0 to 1000
    // it is 1000 / 3 = 333 in whole numbers.
    const int w = (r.right() - r.left()) / 3;
    QCOMPARE(scene->windows[4].left, r.left() + w);
    QCOMPARE(scene->windows[4].index, 4);
    // Sources stay with their window number: 0 and 2 keep theirs and 1 stays empty. Slot 5 held a
    // free window with a source before the split, so its count of 0 shows that the slot was really
    // made into a new grid window.
    QCOMPARE(scene->windows[0].sourceCount, 1);
    QCOMPARE(addressOf(scene->windows[2].sources[0]), QStringLiteral("10.0.0.9"));
    QCOMPARE(scene->windows[1].sourceCount, 0);
    QCOMPARE(scene->windows[5].sourceCount, 0);
    // The free windows move from slots 4 and 5 to 9 and 10, behind the larger grid, and must
    // arrive unchanged byte for byte.
    for (int f = 0; f < 2; ++f)
        QVERIFY(std::memcmp(&scene->windows[9 + f], &old.windows[4 + f], sizeof(SceneWindow))
                == 0);
    // The screen stays busy until the decoder replies.
    QVERIFY(screen->isSplitting());
}

void WallPageTest::splitOfAnUnboundScreen()
{
    TvWallViewScreen &page = *newPage(kHalfBoundWall);
    // The empty request list below covers this call too, so neither selecting the unbound screen
    // nor trying to split it may post anything.
    page.selectScreen(2, false);
    page.onSlotSplitWindowNumFunc(2, 2);
    QCOMPARE(messages(), QStringList{QStringLiteral("Unbound Decoder")});
    QCOMPARE(postedLine(), QString());
    // Inactive, the page splits nothing.
    page.selectScreen(1, false);
    // The unbound screen is no longer selected here, so the missing request comes from the page
    // being inactive.
    page.setActive(0);
    page.onSlotSplitWindowNumFunc(2, 2);
    QCOMPARE(postedLine(), QString());
}

// The third row uses the full list of screens and differs from the first only in the misplaced
// window, so it tests the geometry alone. A decoder that has reported nothing counts as a
// mismatch.
void WallPageTest::structureCheck_data()
{
    QTest::addColumn<QStringList>("matrix");
    QTest::addColumn<bool>("outside");
    QTest::addColumn<bool>("matches");
    QTest::newRow("matching") << joinedScreens() << false << true;
    QTest::newRow("a screen missing")
        << QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("7")} << false
        << false;
    QTest::newRow("a window outside its screen") << joinedScreens() << true << false;
    QTest::newRow("no matrix at all") << QStringList() << false << false;
}

void WallPageTest::structureCheck()
{
    QFETCH(QStringList, matrix);
    QFETCH(bool, outside);
    QFETCH(bool, matches);
    // The decoder information lives in a shared instance and could still be there from earlier.
    // Clearing it makes the row without a matrix really start with none.
    NvdDataManager::instance()->clearDecoderInfo(kMaster);
    if (!matrix.isEmpty())
        deliverMatrix(kMaster, matrix, outside);
    TvWallViewScreen &page = *newPage(kJoinedWall);
    // The resync does not go through the delay timer, so the reads must be there without a tick().
    page.onSlotRecyncSceneFunc();
    if (matches) {
        QVERIFY(messages().isEmpty());
        QCOMPARE(postsWithScreen(LOT_Decode_ControlScenePlay),
                 (QStringList{QStringLiteral("1015/2:1"), QStringLiteral("1015/2:3"),
                              QStringLiteral("1015/2:7"), QStringLiteral("1015/2:9")}));
    } else {
        QCOMPARE(messages(), QStringList{QStringLiteral("Unmatch TvWall structure, reconfig please!")});
        QVERIFY(postedOf(LOT_Decode_ControlScenePlay).empty());
    }
    // Hidden, the page leaves the scenes alone.
    dropPosted();
    // Requests and messages are both emptied first, so the last two checks see only what the
    // hidden page does. This runs for the matching row too, where a visible page would read the
    // scenes.
    messages().clear();
    page.hide();
    page.onSlotRecyncSceneFunc();
    QVERIFY(messages().isEmpty());
    QCOMPARE(postedLine(), QString());
}

void WallPageTest::failedSceneWriteReadsTheSceneBack()
{
    TvWallViewScreen &page = *newPage(kJoinedWall);
    loadBusyScene(page.selectedScreen(), 4);
    page.onSlotSplitWindowNumFunc(2, 2);
    // Taking the write out of the list leaves only the read that follows the failure for the check
    // below.
    std::vector<Korv_Proto_t> writes = takePosts(LOT_Decode_ControlScenePlay, 1);
    QCOMPARE(writes.size(), size_t(1));
    deliver(answer(writes.front(), false));
    QVERIFY(!page.selectedScreen()->isSplitting());
    QCOMPARE(postsWithScreen(LOT_Decode_ControlScenePlay), QStringList{QStringLiteral("1015/2:1")});
    QVERIFY(messages().isEmpty());
    // The error is not shown right away. It waits for the pop timer, so there is no message before
    // the tick and exactly one after it.
    QVERIFY(page.popTimer()->isActive());
    QCOMPARE(page.popTimer()->interval(), 200);
    page.popTimer()->tick();
    QCOMPARE(messages(), QStringList{QStringLiteral("Window split error|3000")});
}

void WallPageTest::sceneReplyLoadsItsScreenOnly()
{
    TvWallViewScreen &page = *newPage(kJoinedWall);
    // The reads exist only once the delay timer has fired. They come in the order 1, 3, 7, 9, so
    // index 1 is screen 3.
    page.delayTimer()->tick();
    std::vector<Korv_Proto_t> reads = takePosts(LOT_Decode_ControlScenePlay, 2);
    QCOMPARE(reads.size(), size_t(4));
    Korv_Proto_t three = reads.at(1);
    QCOMPARE(textOf(three.text2), QStringLiteral("3"));
    // A read request brings its scene buffer along in rects. The test fills in that buffer as the
    // decoder would, and the answer then hands it back to the page.
    auto *scene = static_cast<DecoderScene *>(three.rects);
    scene->windowCount = 4;
    for (int i = 0; i < 4; ++i)
        scene->windows[i].index = i;
    // A reply to another requester is not the page's to load.
    Korv_Proto_t foreign = answer(three, true);
    foreign.value = page.requestValue() + 1000;
    // The foreign reply gets a buffer of its own, freed by the function passed to deliver().
    // Sharing the buffer would risk losing it before the real answer below needs it.
    auto *copy = new char[sizeof(DecoderScene)];
    std::memcpy(copy, scene, sizeof(DecoderScene));
    foreign.rects = copy;
    deliver(foreign, [copy] { delete[] copy; });
    QCOMPARE(page.screens().at(2)->sceneWindowCount(), 0);
    deliver(answer(three, true));
    QCOMPARE(page.screens().at(2)->sceneWindowCount(), 4);
    QCOMPARE(page.screens().at(0)->sceneWindowCount(), 0);
    QCOMPARE(page.screens().at(6)->sceneWindowCount(), 0);
    // Screen 3 is not selected: no plan-state query follows.
    QVERIFY(postedOf(LOT_Decode_ControlDecodePlanPlay).empty());
    // The three unanswered reads still own their buffers and are released here. Index 1 is left
    // out because it went through deliver().
    for (size_t i : {size_t(0), size_t(2), size_t(3)})
        releaseNoticeData(reads.at(i).rects);
}

// The polling look needs both state 0 and a scene with windows. The last row loads no scene, so
// state 0 alone must not switch it on.
void WallPageTest::planStateSetsThePollingLook_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("polling");
    QTest::newRow("state 0 with windows: on") << 4 << 0 << true;
    QTest::newRow("state 1: off") << 4 << 1 << false;
    QTest::newRow("state 0 without windows: off") << 0 << 0 << false;
}

void WallPageTest::planStateSetsThePollingLook()
{
    QFETCH(int, windows);
    QFETCH(int, state);
    QFETCH(bool, polling);
    TvWallViewScreen &page = *newPage(kJoinedWall);
    if (windows)
        loadBusyScene(page.selectedScreen(), windows);
    // The bar starts in the opposite state and disabled, so the checks can pass only if the reply
    // was really handled.
    page.ctrlBar()->setPollingState(!polling);
    page.ctrlBar()->setEnabled(false);
    deliverPlanState(page, state);
    QCOMPARE(page.ctrlBar()->pollingState(), polling);
    QVERIFY(page.ctrlBar()->isEnabled());
}

void WallPageTest::clearAllScenes()
{
    TvWallViewScreen &page = *newPage(kJoinedWall);
    for (VirtualScreen *screen : visibleScreens(page))
        loadBusyScene(screen, 4);
    // Polling is switched on beforehand so that the checks at the end can see it being reset.
    page.markPolling(true, true);
    QSignalSpy table(&page, &TvWallViewScreen::signalSyncListTable);
    page.onSlotClearSceneDataFunc();
    // A scene is cleared by writing an empty one: each visible screen gets a write, sub-command 1,
    // with a window count of 0.
    QCOMPARE(postsWithScreen(LOT_Decode_ControlScenePlay),
             (QStringList{QStringLiteral("1015/1:1"), QStringLiteral("1015/1:3"),
                          QStringLiteral("1015/1:7"), QStringLiteral("1015/1:9")}));
    for (const Korv_Proto_t &r : postedOf(LOT_Decode_ControlScenePlay))
        QCOMPARE(static_cast<const DecoderScene *>(r.rects)->windowCount, 0);
    // Four screens are cleared, but the plan state is asked once, for the selected screen. The
    // table is likewise told once and not per screen.
    QCOMPARE(postsWithScreen(LOT_Decode_ControlDecodePlanPlay),
             QStringList{QStringLiteral("1016/6:1")});
    for (VirtualScreen *screen : visibleScreens(page)) {
        QCOMPARE(screen->sceneWindowCount(), 0);
        QVERIFY(screen->freeWindows().isEmpty());
    }
    QVERIFY(!page.isPlanPolling());
    QVERIFY(!page.ctrlBar()->pollingState());
    QCOMPARE(table.size(), 1);
}

void WallPageTest::clearScenesOfSplitScreens()
{
    TvWallViewScreen &page = *newPage(kHalfBoundWall);
    page.onSlotClearSceneDataFunc();
    // Only the bound screen has a decoder to stop and ask again.
    QCOMPARE(postedLine(), QStringLiteral("1003/7 1001/3"));
    QCOMPARE(lastOf(LOT_Decode_ControlDECPlay).param1, -1);
    QCOMPARE(lastOf(LOT_Decode_ControlDECPlay).param2, -1);
}

// One view is stored per bound screen, with the screen number added to the name, so Gate becomes
// Gate_1 and Gate_2. The third row types in a name that the first row stores. An empty list means
// that nothing may be saved.
void WallPageTest::saveView_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("views");
    QTest::addColumn<QString>("message");
    QTest::newRow("two bound screens")
        << QStringLiteral("Gate") << QStringList{QStringLiteral("Gate_1"), QStringLiteral("Gate_2")}
        << QString();
    QTest::newRow("empty name") << QString() << QStringList()
                                << QStringLiteral("The view name can't be empty,\n please input again!");
    QTest::newRow("name in use") << QStringLiteral("Gate_1") << QStringList()
                                 << QStringLiteral("The view name is repeated,\n please input again!");
}

void WallPageTest::saveView()
{
    QFETCH(QString, name);
    QFETCH(QStringList, views);
    QFETCH(QString, message);
    TvWallViewScreen &page = *newPage(kTwoBoundWall);
    // Both screens show a split so that there are windows to save.
    deliverSplitState(kSplitDecoder, 2);
    deliverSplitState(kSplitG4, 2);
    // The views are counted before and after, so those already stored do not disturb the result.
    QList<PlanViewDBInfo> before;
    CCommon::instance()->GetPlanViews(before);
    page.ctrlBar()->saveButton()->click();
    AddViewWidget *dialog = page.saveDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    // The suggested name uses the highest view id plus one, padded to five digits: after id 7 it
    // is View Plan_00008.
    QCOMPARE(dialog->findChild<QLineEdit *>()->text(),
             QString::asprintf("View Plan_%05d", CCommon::instance()->MaxPlanViewId() + 1));
    // Emitting the signal by hand bypasses the dialog's input field, so the empty and the repeated
    // name have to be caught by the receiver.
    emit dialog->addNewPlanViewSignal(name);
    QList<PlanViewDBInfo> after;
    CCommon::instance()->GetPlanViews(after);
    QCOMPARE(after.size() - before.size(), views.size());
    for (const QString &view : views) {
        PlanViewDBInfo found;
        QVERIFY2(CCommon::instance()->FindPlanViewByName(view, found), qPrintable(view));
    }
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{message});
    dialog->close();
}

void WallPageTest::deviceChangeUnbindsItsScreens()
{
    TvWallViewScreen &page = *newPage(kTwoBoundWall);
    // Only the screen bound to the changed decoder may lose its binding, which shows as device id
    // -1. Its neighbour on the other decoder must keep its own.
    emit CDevManager::instance()->signalDeviceChange(kSplitG4, 0);
    QCOMPARE(page.screens().at(1)->decodingInfo().deviceid, -1);
    QCOMPARE(page.screens().at(0)->decodingInfo().deviceid, kSplitDecoder);
}

void WallPageTest::throughTheLiveArea()
{
    // The live area gets its wall page and bind table through factories, so these are registered
    // before the area is built.
    registerVideoWallPages();
    RealTimeMonitor area;
    area.setMonitorIndex(1);
    area.resize(900, 700);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    auto *page = qobject_cast<TvWallViewScreen *>(area.tvWallPage());
    QVERIFY(page);
    QVERIFY(area.bindTable());
    area.switchArea(1);
    QVERIFY(area.isTvWallShown());
    QCOMPARE(area.stack()->currentWidget(), page);
    // The first listed wall is the plain one: its screens show the decoder's split.
    QCOMPARE(page->currentWall().id, kPlainWall);
    deliverSplitState(kSplitDecoder, 2);
    VirtualScreen *screen = page->selectedScreen();
    // The empty braces zero the fields that are not set here. Window 1 gets two sources, and the
    // same window is selected below so that the table has something to list.
    TvWallBindDetails details{};
    details.window = 1;
    details.count = 2;
    std::strcpy(details.sources[0].address, "192.168.5.20");
    details.sources[0].channel = 3;
    details.sources[0].dwellTime = 15;
    std::strcpy(details.sources[1].address, "192.168.5.21");
    details.sources[1].streamType = 1;
    screen->appendBindDetails(&details);
    screen->manager()->select(1);
    emit screen->signalSelectedMe();
    QApplication::processEvents();
    page->ctrlBar()->bindSwitch()->arrow()->click();
    auto *table = static_cast<TvWallSourceBindTable *>(area.bindTable());
    QVERIFY(table->isVisible());
    QVERIFY(table->rowCount() >= 1);
    // The table counts channels from 1 while the source counts from 0, so channel 3 is shown as 4.
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("192.168.5.20:4"));
    // A double click in the device tree plays on the selected screen.
    engine()->clearPosted();
    PLAYDATA play;
    play.deviceId = kCameraTq;
    play.channel = 2;
    emit area.play(play);
    // The window is stopped first, 1003/7, and only then is the new source played, 1003/5.
    QCOMPARE(postedLine(), QStringLiteral("1003/7 1003/5"));
    page->ctrlBar()->backButton()->click();
    QVERIFY(!area.isTvWallShown());
    QCOMPARE(area.stack()->currentWidget(), area.grid());
    QVERIFY(table->isHidden());
    // The factories are static and would outlast this test, so they are reset to empty.
    TvWallPage::setFactory({});
    TvWallBindTable::setFactory({});
}

// The test class is defined in this source file, so its moc output has to be included here, after
// the class.
WALLSCREEN_TEST_MAIN(WallPageTest)
#include "tst_wallpage.moc"

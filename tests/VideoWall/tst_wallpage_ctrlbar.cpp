// The wall's control bar: the wall list with its live signals, choosing a wall, the polling
// looks, back to live, the bind-details switch and where it sits.
#include "WallPageTest.h"

#include "TriangleSwitchButton.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace wallpagetest;

using Slaves = QList<QPair<int, QString>>;
// Lets the test tables carry the sub-station list as a column type. The alias is needed because
// the comma in QPair<int, QString> would otherwise be read as a second macro argument.
Q_DECLARE_METATYPE(Slaves)

namespace {

// The walls X (id 2, active) and Y (inactive) and the given sub-stations.
void writeBarSite(bool withWall, const QList<QPair<int, QString>> &slaves)
{
    // The rows go straight into a fresh store, behind the wall manager's back, so the manager must
    // reload before a bar is built on them.
    walltest::freshStore();
    {
        // The inner block ends the raw file object before the manager reads the store again.
        storetest::RawFile raw(walltest::file());
        addWall(raw, 1, QStringLiteral("Y"), 1, 1, 1, 0, 0);
        if (withWall)
            addWall(raw, 2, QStringLiteral("X"), 1, 1, 1, 1, 0);
        // Z holds -1 so that a list which took any non-zero state as active would show it and fail
        // the item comparison.
        addWall(raw, 3, QStringLiteral("Z"), 1, 1, 1, -1, 0);
    }
    TvWallManage::instance()->reloadCaches();
    writeSlaves(slaves);
}

// Turns an entry into "text=id", for example "X=2", so one comparison covers the order, the texts
// and the ids. An entry without a number as data reads as 0.
QStringList itemsOf(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << QStringLiteral("%1=%2").arg(box->itemText(i)).arg(box->itemData(i).toInt());
    return out;
}

// Takes the first argument of the recorded signals in the order they were sent, so it fits signals
// whose first argument is a number.
QList<int> intsOf(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &call : spy)
        out << call.at(0).toInt();
    return out;
}

// Sends press and release to the widget itself, with the position in that widget's own
// coordinates.
void click(QWidget *widget, Qt::MouseButton button, const QPoint &at)
{
    QTest::mousePress(widget, button, Qt::NoModifier, at);
    QTest::mouseRelease(widget, button, Qt::NoModifier, at);
}

} // namespace

// The tests write their site first and build the bar afterwards, because a new bar already holds
// the wall list. The engine and the facade are shared by the whole class.
class WallPageControlBarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void wallList_data();
    void wallList();
    void switchingToAnUnknownIdChangesNothing();
    void splitButtonsReportTheirGrid();
    void pollingLooks();
    void backToLiveFoldsTheSwitchFirst();
    void switchToggles_data();
    void switchToggles();
    void switchSitsOnTheBottomEdge();
};

// The fake engine is registered before the facade is asked for, so the facade finds it in place.
void WallPageControlBarTest::initTestCase()
{
    registrytest::installEngine<facadetest::FakeCoreEngine>();
    CCommon::instance();
}

// The two managers go before the facade.
void WallPageControlBarTest::cleanupTestCase()
{
    SlaveManage::destroyInstance();
    TvWallManage::destroyInstance();
    CCommon::destroyInstance();
}

// The column "refill" holds the ids that a reload reports, in order. Its last entry is also the id
// the bar must have as its current wall.
void WallPageControlBarTest::wallList_data()
{
    QTest::addColumn<bool>("withWall");
    QTest::addColumn<Slaves>("slaves");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QList<int>>("refill");
    const Slaves both{{10001, QStringLiteral("S1")},
                                          {10002, QStringLiteral("S2")}};
    // Inactive walls (Y at 0, Z below 0) are never listed.
    QTest::newRow("active wall and sub-stations")
        << true << both
        << QStringList{QStringLiteral("X=2"), QStringLiteral("Sub-station:S1=10001"),
                       QStringLiteral("Sub-station:S2=10002")}
        << QList<int>{0, 2};
    // The placeholder's id is 0, so the choice made after the refill reports 0 as well.
    QTest::newRow("nothing to show")
        << false << Slaves{} << QStringList{QStringLiteral("empty tvwall=0")}
        << QList<int>{0, 0};
    // The first entry is chosen, not the placeholder, so the reload ends with 10001.
    QTest::newRow("sub-station only: the placeholder comes last")
        << false << Slaves{{10001, QStringLiteral("S1")}}
        << QStringList{QStringLiteral("Sub-station:S1=10001"), QStringLiteral("empty tvwall=0")}
        << QList<int>{0, 10001};
}

void WallPageControlBarTest::wallList()
{
    QFETCH(bool, withWall);
    QFETCH(Slaves, slaves);
    QFETCH(QStringList, items);
    QFETCH(QList<int>, refill);
    writeBarSite(withWall, slaves);
    PoorCtrBar bar;
    // The list must be complete straight after construction, without a reload.
    QCOMPARE(itemsOf(bar.wallCombo()), items);
    QCOMPARE(bar.wallCombo()->currentIndex(), 0);
    QCOMPARE(bar.currentTvWallId(), refill.last());
    if (withWall)
        QCOMPARE(bar.wallCombo()->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("X"));
    // Entry 1 is a sub-station or the placeholder, which have no tooltip. With a one-entry list
    // the index is past the end and reads as an empty text too.
    QCOMPARE(bar.wallCombo()->itemData(1, Qt::ToolTipRole).toString(), QString());
    // The spy starts after construction, so it records the reload alone: 0 first, then the id of
    // the chosen entry, as in 0 and 2 for wall X.
    QSignalSpy changes(&bar, &PoorCtrBar::signalChangeTvwall);
    bar.reloadTvWalls();
    QCOMPARE(intsOf(changes), refill);
}

void WallPageControlBarTest::switchingToAnUnknownIdChangesNothing()
{
    writeBarSite(true, {{10001, QStringLiteral("S1")}});
    PoorCtrBar bar;
    QSignalSpy changes(&bar, &PoorCtrBar::signalChangeTvwall);
    // No entry has the id 77, so the choice stays at X and no signal goes out. The id 10001 then
    // moves the choice to entry 1 and is reported once.
    bar.switchToTvwall(77);
    QCOMPARE(bar.wallCombo()->currentIndex(), 0);
    QCOMPARE(changes.size(), 0);
    bar.switchToTvwall(10001);
    QCOMPARE(bar.wallCombo()->currentIndex(), 1);
    QCOMPARE(intsOf(changes), QList<int>{10001});
    QCOMPARE(bar.tvWallIdAt(0), 2);
}

void WallPageControlBarTest::splitButtonsReportTheirGrid()
{
    writeBarSite(true, {});
    PoorCtrBar bar;
    QSignalSpy splits(&bar, &PoorCtrBar::signalSplitNum);
    // The seven buttons are clicked in index order and report rows and columns as two numbers, so
    // the joined text checks both the order and the sizes. The last step goes from 6x6 to 8x8.
    for (int i = 0; i < 7; ++i)
        bar.splitButton(i)->click();
    QStringList got;
    for (const QList<QVariant> &call : splits)
        got << QStringLiteral("%1x%2").arg(call.at(0).toInt()).arg(call.at(1).toInt());
    QCOMPARE(got.join(QLatin1Char(' ')), QStringLiteral("1x1 2x2 3x3 4x4 5x5 6x6 8x8"));
    QVERIFY(bar.customSplitButton()->isHidden());
}

// Follows the button through its three looks. The one before the first click differs from the one
// after a stop, although the tooltip is the same in both.
void WallPageControlBarTest::pollingLooks()
{
    writeBarSite(true, {});
    PoorCtrBar bar;
    QPushButton *button = bar.pollingButton();
    QCOMPARE(button->toolTip(), QStringLiteral("Open Polling"));
    QVERIFY(button->styleSheet().contains(QStringLiteral(":/poorbar/polling_distvwall")));
    QSignalSpy polling(&bar, &PoorCtrBar::signalPolling);
    button->click();
    QCOMPARE(button->toolTip(), QStringLiteral("Stop Polling"));
    QVERIFY(button->styleSheet().contains(QStringLiteral(":/realCtrlBar/seqstop_press")));
    button->click();
    QCOMPARE(button->toolTip(), QStringLiteral("Open Polling"));
    QVERIFY(button->styleSheet().contains(QStringLiteral(":/realCtrlBar/seq_press")));
    // One signal goes out for each click and carries the new state, true for the start and false
    // for the stop.
    QCOMPARE(polling.size(), 2);
    QCOMPARE(polling.at(0).at(0).toBool(), true);
    QCOMPARE(polling.at(1).at(0).toBool(), false);
    // The page brings the button in line without a signal.
    bar.setPollingState(true);
    QVERIFY(bar.pollingState());
    QCOMPARE(button->toolTip(), QStringLiteral("Stop Polling"));
    QCOMPARE(polling.size(), 2);
}

void WallPageControlBarTest::backToLiveFoldsTheSwitchFirst()
{
    writeBarSite(true, {});
    PoorCtrBar bar;
    bar.resize(900, 44);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The switch has to be open first, otherwise going back would have nothing to fold.
    bar.bindSwitch()->arrow()->click();
    QVERIFY(bar.bindSwitch()->isExpanded());
    QVERIFY(bar.bindSwitch()->arrow()->isUp());
    // Both signals write into one list, because two separate spies could not show which came
    // first. The bool prints as a number, so false gives "detail 0".
    QStringList order;
    connect(&bar, &PoorCtrBar::signalSwitchDetail, this,
            [&order](bool show) { order << QStringLiteral("detail %1").arg(show); });
    connect(&bar, &PoorCtrBar::signalBack, this, [&order] { order << QStringLiteral("back"); });
    // The spy starts after the switch was opened. It must stay empty, since folding through the
    // back button is reported by signalSwitchDetail and not by signalExpand.
    QSignalSpy expand(bar.bindSwitch(), &WindowBindSwitch::signalExpand);
    bar.backButton()->click();
    QCOMPARE(order, (QStringList{QStringLiteral("detail 0"), QStringLiteral("back")}));
    QVERIFY(!bar.bindSwitch()->isExpanded());
    QVERIFY(!bar.bindSwitch()->arrow()->isUp());
    QCOMPARE(expand.size(), 0);
}

void WallPageControlBarTest::switchToggles_data()
{
    // The mouse button travels as an int and is cast back in the test.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("expanded");
    QTest::newRow("left press and release opens") << int(Qt::LeftButton) << true;
    QTest::newRow("right press and release does nothing") << int(Qt::RightButton) << false;
}

void WallPageControlBarTest::switchToggles()
{
    QFETCH(int, button);
    QFETCH(bool, expanded);
    writeBarSite(true, {});
    PoorCtrBar bar;
    bar.resize(900, 44);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy details(&bar, &PoorCtrBar::signalSwitchDetail);
    // The click lands on the switch itself and not on its arrow object. The arrow's direction must
    // still follow the expanded state.
    click(bar.bindSwitch(), Qt::MouseButton(button), QPoint(12, 4));
    QCOMPARE(bar.bindSwitch()->isExpanded(), expanded);
    QCOMPARE(bar.bindSwitch()->arrow()->isUp(), expanded);
    // Opening reports once; a refused click must not report at all.
    QCOMPARE(details.size(), expanded ? 1 : 0);
    QCOMPARE(bar.bindSwitch()->caption()->text(), QStringLiteral("Bind Details"));
}

void WallPageControlBarTest::switchSitsOnTheBottomEdge()
{
    writeBarSite(true, {});
    PoorCtrBar bar;
    bar.resize(900, 44);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The left edge is half the bar's width less 53, here 450 - 53 = 397. The top is the bar's
    // height less the switch's, 44 - 30 = 14.
    QCOMPARE(bar.bindSwitch()->geometry(), QRect(397, 14, 160, 30));
    // An odd width shows the rounding: 1201 / 2 is 600 in whole numbers, so x is 547.
    bar.resize(1201, 44);
    // Lets pending layout events run before the position is read.
    QApplication::processEvents();
    QCOMPARE(bar.bindSwitch()->x(), 600 - 53);
}

WALLSCREEN_TEST_MAIN(WallPageControlBarTest)
#include "tst_wallpage_ctrlbar.moc"

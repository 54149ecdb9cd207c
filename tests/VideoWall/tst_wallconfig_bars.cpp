// The wall editor's split and join bars: which signals a split button, a selector and the
// editor's setting of the selectors send, and in which order.

#include "WallConfigTest.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Every signal of the split bar as one line, in emission order.
class BarLog : public QObject
{
public:
    // Using the log as the context object ends the connections when it is destroyed. The tests
    // declare it after the bar, and usually after setSelectors(), so it records only what the
    // tested step sends.
    explicit BarLog(TvWallPoorCtrBar *bar)
    {
        connect(bar, &TvWallPoorCtrBar::signalSplitChanged, this,
                [this] { lines << QStringLiteral("changed"); });
        connect(bar, &TvWallPoorCtrBar::signalSplitWindow, this, [this](int row, int col) {
            lines << QStringLiteral("split %1x%2").arg(row).arg(col);
        });
        connect(bar, &TvWallPoorCtrBar::signalClear, this,
                [this] { lines << QStringLiteral("clear"); });
    }
    QString text() const { return lines.join(QLatin1String(", ")); }
    QStringList lines;
};

// Puts the selectors at a starting split without the bar hearing of it: the blockers silence both
// boxes until the function returns. Numbers count from 1 and item indexes from 0, so row 2 is
// index 1.
void setSelectors(TvWallPoorCtrBar &bar, int row, int col)
{
    QSignalBlocker rows(bar.rowSelector());
    QSignalBlocker cols(bar.colSelector());
    bar.rowSelector()->setCurrentIndex(row - 1);
    bar.colSelector()->setCurrentIndex(col - 1);
}

} // namespace

class WallConfigBarsTest : public QObject
{
    Q_OBJECT

private slots:
    void splitButtonSetsTheSelectors_data();
    void splitButtonSetsTheSelectors();
    void pickingASelectorItem_data();
    void pickingASelectorItem();
    void settingTheSelectorsIgnoresNumbersWithoutAnItem();
    void sevenBySevenHasNoVisibleButton();
    void clearAndJoinButtonsSignal();
};

void WallConfigBarsTest::splitButtonSetsTheSelectors_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("expected");
    // The row selector moves first, so only the column's move sees both new numbers.
    QTest::newRow("row differs only") << 2 << 5 << 5 << "changed, split 5x5";
    // From 1x1, button 3 moves the row first and reports 3x1 while the column is still 1. The
    // column's move then reports 3x3.
    QTest::newRow("both differ: two splits") << 1 << 1 << 3 << "changed, split 3x1, split 3x3";
    QTest::newRow("column differs only") << 4 << 2 << 4 << "changed, split 4x4";
    // Setting a combo box to the index it already has emits no index change, so only the button's
    // own "changed" remains.
    QTest::newRow("already shown: no split") << 4 << 4 << 4 << "changed";
}

void WallConfigBarsTest::splitButtonSetsTheSelectors()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, button);
    QFETCH(QString, expected);
    TvWallPoorCtrBar bar;
    setSelectors(bar, row, col);
    BarLog log(&bar);
    bar.splitButton(button)->click();
    QCOMPARE(log.text(), expected);
    QCOMPARE(bar.rowSelector()->currentText(), QString::number(button));
    QCOMPARE(bar.colSelector()->currentText(), QString::number(button));
}

void WallConfigBarsTest::pickingASelectorItem_data()
{
    QTest::addColumn<bool>("rowSelector");
    QTest::addColumn<int>("pick");
    QTest::addColumn<QString>("expected");
    // The test starts from 2x3, so each split carries the untouched selector's number: 6x3 here,
    // 2x8 for the column. The order is the reverse of a split button's, with the split before
    // "changed".
    QTest::newRow("row to 6") << true << 6 << "split 6x3, changed";
    QTest::newRow("column to 8") << false << 8 << "split 2x8, changed";
    // The index does not move, so no split is sent, but picking the shown item still counts as an
    // activation and gives "changed".
    QTest::newRow("row already shown") << true << 2 << "changed";
    QTest::newRow("column already shown") << false << 3 << "changed";
}

void WallConfigBarsTest::pickingASelectorItem()
{
    QFETCH(bool, rowSelector);
    QFETCH(int, pick);
    QFETCH(QString, expected);
    TvWallPoorCtrBar bar;
    setSelectors(bar, 2, 3);
    BarLog log(&bar);
    QComboBox *box = rowSelector ? bar.rowSelector() : bar.colSelector();
    // What the drop-down does when the operator picks an item.
    box->setCurrentIndex(pick - 1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the test has to emit it by hand after the index change.
    emit box->activated(pick - 1);
    QCOMPARE(log.text(), expected);
}

void WallConfigBarsTest::settingTheSelectorsIgnoresNumbersWithoutAnItem()
{
    TvWallPoorCtrBar bar;
    setSelectors(bar, 2, 2);
    BarLog log(&bar);
    // Each number is judged on its own: 3 has an item and moves the row, 11 has none and leaves
    // the column at 2. That gives one split of 3x2, and no "changed", since this is not the
    // operator's action.
    bar.onSlotChangedSplitNum(3, 11);
    QCOMPARE(bar.rowSelector()->currentText(), QStringLiteral("3"));
    QCOMPARE(bar.colSelector()->currentText(), QStringLiteral("2"));
    QCOMPARE(log.text(), QStringLiteral("split 3x2"));
    // Neither 9 nor 0 has an item, so nothing moves and the log keeps its single earlier entry.
    bar.onSlotChangedSplitNum(9, 0);
    QCOMPARE(log.text(), QStringLiteral("split 3x2"));
}

void WallConfigBarsTest::sevenBySevenHasNoVisibleButton()
{
    TvWallPoorCtrBar bar;
    // A child of a window that is not shown is never visible, so the bar must be on screen before
    // the buttons' visibility means anything.
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Button 7 must still exist, because splitButton(7) is dereferenced like the others; it is
    // only hidden.
    for (int n = 1; n <= 8; ++n)
        QCOMPARE(bar.splitButton(n)->isVisible(), n != 7);
    // 7 x 7 stays reachable through the selectors.
    BarLog log(&bar);
    // No starting split is set here, so the expected 7x1 also relies on a new bar having its
    // column at 1.
    bar.onSlotChangedSplitNum(7, 7);
    QCOMPARE(log.text(), QStringLiteral("split 7x1, split 7x7"));
}

void WallConfigBarsTest::clearAndJoinButtonsSignal()
{
    TvWallPoorCtrBar bar;
    BarLog log(&bar);
    // The log covers all three signals of the bar, so a lone "clear" also shows that no split or
    // "changed" went with it.
    bar.clearButton()->click();
    QCOMPARE(log.text(), QStringLiteral("clear"));

    TvWallCombineCtrlBar join;
    // Spy counts add up over both clicks, so the joint count staying at 1 after the second click
    // shows that the unjoint button does not send it too.
    QSignalSpy joint(&join, &TvWallCombineCtrlBar::signalJoint);
    QSignalSpy unjoint(&join, &TvWallCombineCtrlBar::signalUnjoint);
    join.jointButton()->click();
    QCOMPARE(joint.count(), 1);
    QCOMPARE(unjoint.count(), 0);
    join.unjointButton()->click();
    QCOMPARE(joint.count(), 1);
    QCOMPARE(unjoint.count(), 1);
}

WALLSCREEN_TEST_MAIN(WallConfigBarsTest)
#include "tst_wallconfig_bars.moc"

// The plan-view editor's window table: rows and interval boxes per window count, the names
// of bound channels from the device registry, the intervals that reach the facade's preview
// bindings, its reset, and clicks on rows and interval boxes.

#include "FakeCoreEngine.h"
#include "KitTest.h"
#include "RegistryTestSupport.h"

#include "CCommon.h"
#include "Editors/PlanViewTable.h"
#include "Editors/SpinBox.h"
#include "Managers/CDevManager.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace {

constexpr int kGate = 11;
constexpr int kLobby = 12;
// This id is never added to the registry; it plays a binding whose device is unknown.
constexpr int kMissing = 77;

// The default play time of 20 equals the interval a fresh row shows, so a binding that omits it
// does not alter an untouched box.
ChannelBindDBInfo bind(int window, int device, int way, int playTime = 20, int screen = 0)
{
    ChannelBindDBInfo b;
    b.wndIndex = window;
    b.deviceId = device;
    b.waynum = way;
    b.playTime = playTime;
    b.screenId = screen;
    return b;
}

QString boundText(const PlanViewTable &table, int window)
{
    const QTableWidgetItem *item = table.item(window - 1, 1);
    return item ? item->text() : QStringLiteral("<none>");
}

QString boundTip(const PlanViewTable &table, int window)
{
    const QTableWidgetItem *item = table.item(window - 1, 1);
    return item ? item->toolTip() : QStringLiteral("<none>");
}

// Returns -1 when the row has no interval box, a value outside the box's range of 5 to 99.
int shownInterval(const PlanViewTable &table, int window)
{
    auto *spin = qobject_cast<SpinBox *>(table.cellWidget(window - 1, 2));
    return spin ? spin->value() : -1;
}

QList<int> playTimes(const PlanViewTable &table)
{
    // The list starts with a stray -1 to prove that getPlayTimes() replaces the content. If it
    // appended four rows instead, the size would be 5 against a returned 4, and the result {-2}
    // would fail the caller's comparison.
    QList<int> times{-1};
    const int rows = table.getPlayTimes(times);
    if (rows != times.size())
        return {-2};
    return times;
}

// The facade's preview play time of each window that has bindings, "window:seconds".
QStringList previewTimes()
{
    QMap<int, QList<ChannelBindDBInfo>> map;
    CCommon::instance()->GetPreviewBindings(map);
    QStringList out;
    // QMap iterates in ascending window order, so the expected lists can be written sorted by
    // window. A window with several bindings gives one entry for each, in their stored order.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        for (const ChannelBindDBInfo &b : it.value())
            out << QStringLiteral("%1:%2").arg(it.key()).arg(b.playTime);
    }
    return out;
}

void runDeferredDeletes()
{
    // processEvents() alone does not carry out deleteLater() calls made outside a running event
    // loop, so the deferred deletes are sent explicitly. Without this, removed interval boxes
    // could still turn up in findChildren().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class PlanViewWindowTableTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The fake engine is installed before the first CCommon::instance() call, so the facade is
        // not created ahead of it.
        registrytest::installEngine<facadetest::FakeCoreEngine>();
        CDevManager::setLogoutPauseMs(0);
        CCommon::instance();
        DeviceInfo gate = registrytest::device(kGate, QStringLiteral("cam-gate"), 1, 4, 0);
        DeviceInfo lobby = registrytest::device(kLobby, QStringLiteral("cam-lobby"), 2, 2, 0);
        CDevManager::instance()->addDevice(gate, true);
        CDevManager::instance()->addDevice(lobby, true);
        ChannelInfo channel;
        // Checks the "<device>-<way>" form of channel names once here, since the expected texts of
        // the later tests are built on it.
        QVERIFY(CDevManager::instance()->getChannelName(kGate, 2, 1, &channel));
        QCOMPARE(channel.name, QStringLiteral("cam-gate-2"));
    }
    void cleanupTestCase()
    {
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
    // Runs before each test function and each data row. The facade is shared by all of them, so
    // bindings left from an earlier one would otherwise appear in previewTimes().
    void init() { CCommon::instance()->ResetPreview(); }

    void startsWithFourWindows()
    {
        PlanViewTable table;
        QCOMPARE(table.rowCount(), 4);
        QCOMPARE(table.columnCount(), 3);
        QCOMPARE(table.size(), QSize(200, 210));
        QStringList headers;
        for (int column = 0; column < 3; ++column)
            headers << table.horizontalHeaderItem(column)->text();
        QCOMPARE(headers, QStringList({"Window", "Bound video resources",
                                       "Switching interval(s)"}));
        QCOMPARE(table.item(0, 0)->text(), QStringLiteral("window1"));
        QCOMPARE(table.item(3, 0)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(table.item(3, 0)->font().pixelSize(), 12);
        // The current window counts from 1 while the selected row counts from 0, so both lines
        // describe the first row.
        QCOMPARE(table.currentWindow(), 1);
        QCOMPARE(table.selectionModel()->selectedRows().value(0).row(), 0);
        QVERIFY(table.verticalHeader()->isHidden());
        QCOMPARE(table.verticalHeader()->defaultSectionSize(), 30);
        QCOMPARE(table.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        auto *spin = qobject_cast<SpinBox *>(table.cellWidget(2, 2));
        QVERIFY(spin);
        // Despite its name, row() gives the window number: the box in table row 2 answers 3.
        QCOMPARE(spin->row(), 3);
        QCOMPARE(spin->spinBox()->minimum(), 5);
        QCOMPARE(spin->spinBox()->maximum(), 99);
        QCOMPARE(spin->value(), 20);
        QCOMPARE(spin->label()->text(), QStringLiteral("Time(S)"));
        QCOMPARE(spin->label()->size(), QSize(55, 16));
        QCOMPARE(spin->spinBox()->size(), QSize(60, 16));
        // The caption fits its label in the table's font.
        QVERIFY(spin->label()->fontMetrics().horizontalAdvance(spin->label()->text()) <= 55);
        QCOMPARE(playTimes(table), QList<int>({20, 20, 20, 20}));
    }

    void windowCounts_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << QList<int>{1} << 1;
        QTest::newRow("four") << QList<int>{4} << 4;
        QTest::newRow("nine") << QList<int>{9} << 9;
        QTest::newRow("sixteen") << QList<int>{16} << 16;
        // The sequences shrink and grow the same table, which would expose boxes left behind or
        // numbered wrongly after a change.
        QTest::newRow("sixteen, nine, four") << QList<int>{16, 9, 4} << 4;
        QTest::newRow("one, nine, one, sixteen") << QList<int>{1, 9, 1, 16} << 16;
        // Counts are limited to the range 0 to 64: 100 gives 64 rows and -3 gives none.
        QTest::newRow("above 64") << QList<int>{100} << 64;
        QTest::newRow("negative") << QList<int>{9, -3} << 0;
    }
    void windowCounts()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, rows);
        PlanViewTable table;
        for (int count : counts) {
            table.setWindowCount(count);
            // Deleting after each step means the count of child boxes below can only exceed the
            // row count if a box was really leaked.
            runDeferredDeletes();
        }
        QCOMPARE(table.rowCount(), rows);
        QCOMPARE(table.windowCount(), rows);
        QCOMPARE(table.spinBoxes().size(), rows);
        // spinBoxes() is the table's own list, while findChildren() searches the object tree; both
        // must agree with the number of rows.
        QCOMPARE(table.findChildren<SpinBox *>().size(), rows);
        for (int row = 0; row < rows; ++row) {
            QCOMPARE(table.item(row, 0)->text(), QStringLiteral("window%1").arg(row + 1));
            auto *spin = qobject_cast<SpinBox *>(table.cellWidget(row, 2));
            QVERIFY(spin);
            QCOMPARE(spin, table.spinBoxes().at(row));
            QCOMPARE(spin->row(), row + 1);
        }
        QCOMPARE(playTimes(table), QVector<int>(rows, 20).toList());
    }

    void intervalsOutliveTheirRows()
    {
        PlanViewTable table;
        table.setWindowCount(9);
        // Only window 9 is bound in the facade. Changing the box of window 7 below therefore adds
        // nothing to previewTimes().
        CCommon::instance()->AddPreviewBinding(9, bind(9, kGate, 1, 20));
        table.spinBoxes().at(8)->setValue(33);
        table.spinBoxes().at(6)->setValue(45);
        QCOMPARE(previewTimes(), QStringList({"9:33"}));
        table.setWindowCount(4);
        runDeferredDeletes();
        QCOMPARE(playTimes(table), QList<int>({20, 20, 20, 20}));
        // The interval is kept per window, not in the box, so window 9 still answers 33 after its
        // row is gone.
        QCOMPARE(table.interval(9), 33);
        // The facade is told nothing while rows come back.
        CCommon::instance()->SetPreviewWindowDwell(9, 50);
        // The facade now holds 50 for window 9 while the table remembers 33. Restoring the box
        // must not pass its value on, or the last check would read "9:33".
        table.setWindowCount(16);
        QCOMPARE(shownInterval(table, 9), 33);
        QCOMPARE(shownInterval(table, 7), 45);
        QCOMPARE(shownInterval(table, 10), 20);
        // Skipping six entries and taking four gives windows 7 to 10.
        QCOMPARE(playTimes(table).mid(6, 4), QList<int>({45, 20, 33, 20}));
        QCOMPARE(previewTimes(), QStringList({"9:50"}));
    }

    void resetEmptiesTheTable()
    {
        PlanViewTable table;
        table.setWindowCount(9);
        table.setBindMap({{1, {bind(1, kGate, 1, 30)}}, {2, {bind(2, kLobby, 2, 40)}}});
        table.spinBoxes().at(5)->setValue(60);
        // Window 64 has no row here, so this interval exists only in the table's memory. The loop
        // over all 64 windows below shows that the reset clears such values too.
        table.modifyPlayTime(64, 12);
        QCOMPARE(boundText(table, 1), QStringLiteral("cam-gate-1"));
        table.resetTable();
        runDeferredDeletes();
        // A reset leaves no rows at all, not the four of a new table, so setWindowCount() must be
        // called before the table can be used again.
        QCOMPARE(table.rowCount(), 0);
        QVERIFY(table.findChildren<SpinBox *>().isEmpty());
        QVERIFY(table.spinBoxes().isEmpty());
        QVERIFY(table.bindMap().isEmpty());
        for (int window = 1; window <= 64; ++window)
            QCOMPARE(table.interval(window), 20);
        // The editor sets the layout again and gets fresh rows.
        table.setWindowCount(4);
        QCOMPARE(table.spinBoxes().size(), 4);
        QCOMPARE(boundText(table, 1), QString());
        QCOMPARE(shownInterval(table, 2), 20);
        QCOMPARE(playTimes(table), QList<int>({20, 20, 20, 20}));
    }

    void bindMapShowsNamesLastFirst()
    {
        PlanViewTable table;
        table.setWindowCount(4);
        // Windows 1 and 3 are bound in the facade at 20 seconds, so the final check can tell a
        // changed interval from an unchanged one.
        CCommon::instance()->AddPreviewBinding(1, bind(1, kGate, 1, 20));
        CCommon::instance()->AddPreviewBinding(3, bind(3, kGate, 3, 20));
        table.appendBoundChannel(4, kGate, 4);
        // selectRow() takes a window number, so this makes window 3 current. The spy is created
        // afterwards and starts at zero.
        table.selectRow(3);
        QSignalSpy selected(&table, &PlanViewTable::selectCurIndex);
        // The map mixes the edge cases: several bindings in one window, an unknown device, an
        // empty list, window 6 beyond the four rows, and the invalid window 0.
        table.setBindMap({{1, {bind(1, kGate, 1, 30), bind(1, kLobby, 2, 7), bind(1, kGate, 2)}},
                          {2, {bind(2, kMissing, 1, 15), bind(2, kLobby, 1, 8)}},
                          {3, {}},
                          {6, {bind(6, kGate, 1, 50)}},
                          {0, {bind(0, kGate, 1, 9)}}});
        // Each binding's name is put in front of the earlier ones: cam-gate-1 first, then
        // cam-lobby-2 before it, then cam-gate-2 before both.
        QCOMPARE(boundText(table, 1), QStringLiteral("cam-gate-2,cam-lobby-2,cam-gate-1"));
        QCOMPARE(boundTip(table, 1), boundText(table, 1));
        // A device the registry does not hold gives an empty name.
        QCOMPARE(boundText(table, 2), QStringLiteral("cam-lobby-1,"));
        QCOMPARE(boundText(table, 3), QString());
        // Window 4 is not in the map, so the name appended earlier stays.
        QCOMPARE(boundText(table, 4), QStringLiteral("cam-gate-4"));
        // The first binding of a window sets its interval: 30 for window 1, not 7 or 20. For
        // window 2 it is the 15 of the unknown device, so a missing name does not cost the
        // interval.
        QCOMPARE(playTimes(table), QList<int>({30, 15, 20, 20}));
        QCOMPARE(shownInterval(table, 1), 30);
        // Window 6 has no row, so its 50 seconds are not taken over, yet the stored map below
        // still holds all five entries.
        QCOMPARE(table.interval(6), 20);
        QCOMPARE(table.bindMap().size(), 5);
        // Setting the map highlights the first row but leaves the current window at 3 and sends no
        // signal, so highlight and current window differ here.
        QCOMPARE(table.selectionModel()->selectedRows().value(0).row(), 0);
        QCOMPARE(table.currentWindow(), 3);
        QCOMPARE(selected.count(), 0);
        // A changed box reaches the facade's preview bindings.
        QCOMPARE(previewTimes(), QStringList({"1:30", "3:20"}));
    }

    void storedIntervalsOutsideTheRange()
    {
        PlanViewTable table;
        table.setBindMap({{1, {bind(1, kGate, 1, 0)}}, {2, {bind(2, kGate, 2, 500)}}});
        // Stored values are forced into the box's range, 0 up to 5 and 500 down to 99, and
        // getPlayTimes() returns the corrected numbers.
        QCOMPARE(shownInterval(table, 1), 5);
        QCOMPARE(shownInterval(table, 2), 99);
        QCOMPARE(playTimes(table), QList<int>({5, 99, 20, 20}));
    }

    void bindMapForScreen_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("intervals");
        // On screen 1, window 1 keeps its first and third bindings, and the first of them gives
        // 11. Window 2 has no binding there, so its text is emptied and its interval returns to
        // 20. Window 3 is not in the map and keeps "old".
        QTest::newRow("screen 1") << 1 << QStringList({"cam-gate-3,cam-gate-1", "", "old"})
                                  << QList<int>({11, 20, 20, 20});
        QTest::newRow("screen 2") << 2 << QStringList({"cam-lobby-1", "cam-gate-2", "old"})
                                  << QList<int>({12, 13, 20, 20});
        QTest::newRow("no binding on that screen") << 5 << QStringList({"", "", "old"})
                                                   << QList<int>({20, 20, 20, 20});
        // Screens below 1 are ignored, so the unfiltered names and intervals from setBindMap()
        // remain.
        QTest::newRow("screen 0 changes nothing")
            << 0 << QStringList({"cam-gate-3,cam-lobby-1,cam-gate-1", "cam-gate-2", "old"})
            << QList<int>({11, 13, 20, 20});
        QTest::newRow("negative screen changes nothing")
            << -1 << QStringList({"cam-gate-3,cam-lobby-1,cam-gate-1", "cam-gate-2", "old"})
            << QList<int>({11, 13, 20, 20});
    }
    void bindMapForScreen()
    {
        QFETCH(int, screen);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, intervals);
        PlanViewTable table;
        table.setBindMap({{1, {bind(1, kGate, 1, 11, 1), bind(1, kLobby, 1, 12, 2),
                               bind(1, kGate, 3, 14, 1)}},
                          {2, {bind(2, kGate, 2, 13, 2)}},
                          {9, {bind(9, kGate, 1, 30, 1)}}});
        table.appendBoundChannel(3, kGate, 4);
        // The hand-written text matches no channel name, so any rebuild of window 3 would show.
        table.item(2, 1)->setText(QStringLiteral("old"));
        table.setBindMapForScreen(screen);
        QCOMPARE(QStringList({boundText(table, 1), boundText(table, 2), boundText(table, 3)}),
                 texts);
        QCOMPARE(playTimes(table), intervals);
        // Filtering affects only what is shown. The map keeps its three windows, including window
        // 9 that has no row, so another screen can be chosen later.
        QCOMPARE(table.bindMap().size(), 3);
    }

    void bindMapForScreenNeedsAMap()
    {
        PlanViewTable table;
        table.appendBoundChannel(1, kGate, 1);
        // With no map set, the call returns without emptying the cells; otherwise the appended
        // name would be lost.
        table.setBindMapForScreen(1);
        QCOMPARE(boundText(table, 1), QStringLiteral("cam-gate-1"));
    }

    void appendAndClear()
    {
        PlanViewTable table;
        table.setWindowCount(9);
        table.setBindMap({{2, {bind(2, kGate, 1), bind(2, kGate, 2)}}});
        // Appending puts the name at the end, whereas setBindMap() puts later bindings in front.
        // That is why cam-lobby-1 comes last below.
        table.appendBoundChannel(2, kLobby, 1);
        QCOMPARE(boundText(table, 2), QStringLiteral("cam-gate-2,cam-gate-1,cam-lobby-1"));
        QCOMPARE(boundTip(table, 2), boundText(table, 2));
        table.appendBoundChannel(5, kLobby, 2);
        table.appendBoundChannel(9, kGate, 3);
        // All four windows lie outside the nine rows and must be ignored. Window 64 is valid for
        // intervals but has no cell to write to.
        for (int window : {0, -1, 10, 64})
            table.appendBoundChannel(window, kGate, 4);
        QCOMPARE(boundText(table, 5), QStringLiteral("cam-lobby-2"));
        QCOMPARE(boundText(table, 9), QStringLiteral("cam-gate-3"));
        table.clearBoundText(2);
        QCOMPARE(boundText(table, 2), QString());
        QCOMPARE(boundTip(table, 2), QString());
        QCOMPARE(boundText(table, 5), QStringLiteral("cam-lobby-2"));
        // Window 12 has no row, so nothing is cleared. Window 0 below is the special value that
        // clears every row.
        table.clearBoundText(12);
        QCOMPARE(boundText(table, 9), QStringLiteral("cam-gate-3"));
        table.clearBoundText(0);
        for (int window = 1; window <= 9; ++window) {
            QCOMPARE(boundText(table, window), QString());
            QCOMPARE(boundTip(table, window), QString());
        }
        // Clearing removes texts and tooltips only; the stored map keeps its entry.
        QCOMPARE(table.bindMap().size(), 1);
    }

    void playTimeReachesThePreview_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("window 1") << 1 << true;
        // The table has just four rows, so windows 30 and 64 show that the limit is the range 1 to
        // 64, not the row count.
        QTest::newRow("window 30") << 30 << true;
        QTest::newRow("window 64") << 64 << true;
        QTest::newRow("window 0") << 0 << false;
        QTest::newRow("window 65") << 65 << false;
        QTest::newRow("negative window") << -2 << false;
    }
    void playTimeReachesThePreview()
    {
        QFETCH(int, window);
        QFETCH(bool, reaches);
        PlanViewTable table;
        // The facade takes bindings for any of these window numbers, even 0 or -2. An unchanged 20
        // in the result thus means that the table held the call back.
        CCommon::instance()->AddPreviewBinding(window, bind(window, kGate, 1, 20));
        CCommon::instance()->AddPreviewBinding(window, bind(window, kGate, 2, 20));
        CCommon::instance()->AddPreviewBinding(7, bind(7, kGate, 3, 20));
        table.modifyPlayTime(window, 42);
        const QString seconds = reaches ? QStringLiteral("42") : QStringLiteral("20");
        QStringList expected{QStringLiteral("%1:%2").arg(window).arg(seconds),
                             QStringLiteral("%1:%2").arg(window).arg(seconds),
                             QStringLiteral("7:20")};
        // previewTimes() is sorted by window, so "7:20" moves to the front when the tested window
        // is above 7, as with 30.
        if (window > 7)
            expected = QStringList{expected.at(2), expected.at(0), expected.at(1)};
        QCOMPARE(previewTimes(), expected);
        // interval() answers 0 for a window outside 1 to 64, which no valid interval can be.
        QCOMPARE(table.interval(window), reaches ? 42 : 0);
        QCOMPARE(table.interval(7), 20);
    }

    void deviceChangeRebuildsTheNames()
    {
        PlanViewTable table;
        table.setBindMap({{1, {bind(1, kLobby, 2, 33)}}});
        table.appendBoundChannel(3, kGate, 4);
        // These bindings differ from the table's own map on purpose. After the signal, window 1
        // shows them and no longer cam-lobby-2, so the names are rebuilt from the facade's
        // preview. Window 8 has no row and must do no harm.
        CCommon::instance()->AddPreviewBinding(1, bind(1, kGate, 1));
        CCommon::instance()->AddPreviewBinding(1, bind(1, kMissing, 2));
        CCommon::instance()->AddPreviewBinding(1, bind(1, kLobby, 1));
        CCommon::instance()->AddPreviewBinding(2, bind(2, kGate, 2));
        CCommon::instance()->AddPreviewBinding(8, bind(8, kGate, 3));
        emit CDevManager::instance()->signalDeviceChange(kMissing, 2);
        // Last binding first again: cam-lobby-1, the empty name of the unknown device, then
        // cam-gate-1. The empty name leaves two commas in a row.
        QCOMPARE(boundText(table, 1), QStringLiteral("cam-lobby-1,,cam-gate-1"));
        QCOMPARE(boundTip(table, 1), boundText(table, 1));
        QCOMPARE(boundText(table, 2), QStringLiteral("cam-gate-2"));
        QCOMPARE(boundText(table, 3), QStringLiteral("cam-gate-4"));
        // Only the texts are rebuilt. The box keeps 33 although the facade's bindings say 20, and
        // the table's map still has its single binding.
        QCOMPARE(shownInterval(table, 1), 33);
        QCOMPARE(table.bindMap().value(1).size(), 1);
        // An empty preview map leaves the texts.
        CCommon::instance()->ResetPreview();
        emit CDevManager::instance()->signalDeviceChange(kGate, 1);
        QCOMPARE(boundText(table, 2), QStringLiteral("cam-gate-2"));
    }

    void clicksOnRows()
    {
        PlanViewTable table;
        table.resize(390, 210);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QSignalSpy selected(&table, &PlanViewTable::selectCurIndex);
        // Takes a row counted from 0 and clicks in the middle column, because the last column is
        // covered by the interval boxes. The table must be visible and laid out for visualRect()
        // to give a usable place.
        const auto click = [&table](int row) {
            QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                              table.visualRect(table.model()->index(row, 1)).center());
        };
        // Window 1 is already current, so clicking its row announces nothing.
        click(0);
        QCOMPARE(selected.count(), 0);
        click(2);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.last().at(0).toInt(), 3);
        QCOMPARE(table.currentWindow(), 3);
        click(2);
        QCOMPARE(selected.count(), 1);
        // Selecting from code moves both the highlight and the current window without a signal;
        // only the click on row 2 has been counted so far.
        table.selectRow(2);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(table.currentWindow(), 2);
        QCOMPARE(table.selectionModel()->selectedRows().value(0).row(), 1);
        // The slot always announces, also the current window.
        table.selectCurIndexSlot(2);
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.last().at(0).toInt(), 2);
    }

    void spinBoxPressSelectsWithoutStepping()
    {
        PlanViewTable table;
        table.resize(390, 210);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QSignalSpy selected(&table, &PlanViewTable::selectCurIndex);
        SpinBox *cell = table.spinBoxes().at(3);
        QSpinBox *spin = cell->spinBox();
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.subControls = QStyle::SC_SpinBoxUp;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled;
        // Asks the style where the up arrow is, so the click lands on it under different styles.
        // If the style gives no valid rectangle, a point three pixels in from the top right corner
        // is used.
        const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                       QStyle::SC_SpinBoxUp, spin);
        QTest::mouseClick(spin, Qt::LeftButton, {}, up.isValid() ? up.center()
                                                                 : QPoint(spin->width() - 3, 3));
        // The press on the arrow makes window 4 current and leaves its value at 20, so choosing a
        // row with the mouse cannot change an interval by accident.
        QCOMPARE(cell->value(), 20);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.last().at(0).toInt(), 4);
        QCOMPARE(table.currentWindow(), 4);
        QCOMPARE(table.selectionModel()->selectedRows().value(0).row(), 3);
        // Pressing the current window's box announces it again.
        QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() - 3, 3));
        QCOMPARE(selected.count(), 2);
        QCOMPARE(cell->value(), 20);
        // Keys still step the value, and each step is stored as the window's interval.
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(cell->value(), 21);
        QCOMPARE(table.interval(4), 21);
        // One hundred presses are more than either way needs: 78 steps lead from 21 to 99, and 94
        // lead from 99 back to 5.
        for (int i = 0; i < 100; ++i)
            QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(cell->value(), 99);
        for (int i = 0; i < 100; ++i)
            QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(cell->value(), 5);
        QCOMPARE(table.interval(4), 5);
        const QImage image = kittest::grab(&table);
        image.save(kittest::outputDir() + QStringLiteral("/planviewtable.png"));
    }

    void columnWidthsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("200") << 200;
        QTest::newRow("390") << 390;
        QTest::newRow("1300") << 1300;
        // A width that 13 does not divide: the columns become 40, 360 and 120, which leaves one
        // pixel over.
        QTest::newRow("521") << 521;
    }
    void columnWidthsFollowTheWidth()
    {
        QFETCH(int, width);
        PlanViewTable table;
        table.resize(width, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QCOMPARE(table.columnWidth(0), width / 13);
        // The multiplication must come before the integer division. For a width of 200 this gives
        // 1800 / 13 = 138, while 200 / 13 * 9 would give only 135.
        QCOMPARE(table.columnWidth(1), width * 9 / 13);
        QCOMPARE(table.columnWidth(2), width * 3 / 13);
    }
};

KIT_TEST_MAIN(PlanViewWindowTableTest)
#include "tst_planviewwindowtable.moc"

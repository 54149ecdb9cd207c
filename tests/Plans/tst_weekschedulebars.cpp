// The weekly schedule value and the arming bars that paint it.

#include "PlansTestSupport.h"

#include "Editors/DisarmSetBar.h"
#include "Editors/DisarmSetBarBack.h"
#include "Editors/DisarmSetWidget.h"
#include "KitTest.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/EventPlanManage.h"
#include "Records/EventPlanInfo.h"

#include "lumora/Clock.h"

#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeEdit>

#include <cstring>

#include <type_traits>

using namespace planstest;

// The stores write the schedule as it lies in memory.
static_assert(sizeof(WeekSchedule) == 672, "a week schedule is 672 bytes");
// With the size check, this makes a raw copy of 672 bytes a complete copy of a schedule. Giving
// the struct a member with its own copy logic, such as a QByteArray, stops the build here.
static_assert(std::is_trivially_copyable<WeekSchedule>::value, "copied as bytes");

namespace {

// Expected paint colours: kBand for empty cells, kGreen for armed ones, kLine for the ticks and
// the base line.
const QColor kBand(213, 233, 245);
const QColor kGreen(0, 255, 0);
const QColor kLine(157, 170, 181);

// Reads the cells back as a vector, because QCOMPARE can compare and print vectors but not plain
// arrays. getStates gets a bare pointer, so the array must hold all 96 cells.
QVector<int> cellsOf(DisarmSetBarBack *bar)
{
    int states[96];
    bar->getStates(states);
    return QVector<int>(states, states + 96);
}

// Both ends of a run are inclusive: {32, 47} sets 16 cells, which is 08:00 to 12:00 at four cells
// an hour. Indexes must stay within 0 to 95, as nothing here checks them.
QVector<int> cellsOfRuns(std::initializer_list<std::pair<int, int>> runs)
{
    QVector<int> cells(96, 0);
    for (const auto &run : runs) {
        for (int i = run.first; i <= run.second; ++i)
            cells[i] = 1;
    }
    return cells;
}

// Turns a stored day into expected cells; the day must hold at least 96 bytes. The cast matters
// where char is signed: there the byte 0xAF reads as -81 and would not equal 0xAF.
QVector<int> cellsOf(const QByteArray &day)
{
    QVector<int> cells(96, 0);
    for (int i = 0; i < 96; ++i)
        cells[i] = static_cast<unsigned char>(day.at(i)) == 0xAF ? 1 : 0;
    return cells;
}

// Reads the cells held by the row itself, while cellsOf(row->barArea()) reads those of the bar
// inside it. Tests compare both, so that a change reaching only one of them shows up.
QVector<int> rowCells(DisarmSetWidget *widget, int day)
{
    int cells[96];
    widget->row(day)->getCells(cells);
    return QVector<int>(cells, cells + 96);
}

// The bar receives only a pointer, so the vector has to hold all 96 cells.
void setStates(DisarmSetBarBack *bar, const QVector<int> &cells)
{
    bar->setStates(cells.constData());
}

} // namespace

class WeekScheduleBarsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row as well as each plain test. EventPlanManage is a
    // singleton, so without the reset a schedule or edit mode set by one row would carry over into
    // the next.
    void init()
    {
        EventPlanManage::instance()->resetCurrentPlan();
        EventPlanManage::instance()->setEditMode(0);
    }
    // Pickers opened by a row have no parent widget, so destroying the DisarmSetWidget does not
    // remove them. One left open would also be counted by openPickers() in the next test.
    void cleanup() { closeAllPickers(); }
    void cleanupTestCase()
    {
        AlarmSubscribeManage::destroyInstance();
        EventPlanManage::destroyInstance();
    }

    // Days run from 1 for Monday to 7 for Sunday, and a quarter is hour * 4 + minute / 15, so
    // 12:15 gives 48 + 1 = 49. The rows 1 ms before a boundary catch rounding up: 12:14:59.999
    // must still be quarter 48.
    void momentsReadTheirQuarter_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("quarter");
        // 2026-01-05 is a Monday; the tests run with TZ=UTC.
        const QDate monday(2026, 1, 5);
        QTest::newRow("Monday 00:00") << QDateTime(monday, QTime(0, 0)) << 1 << 0;
        QTest::newRow("Sunday 23:59:59.999")
            << QDateTime(monday.addDays(6), QTime(23, 59, 59, 999)) << 7 << 95;
        QTest::newRow("Wednesday 08:00") << QDateTime(monday.addDays(2), QTime(8, 0)) << 3 << 32;
        QTest::newRow("1 ms before Wednesday 08:00")
            << QDateTime(monday.addDays(2), QTime(7, 59, 59, 999)) << 3 << 31;
        QTest::newRow("Friday 12:15") << QDateTime(monday.addDays(4), QTime(12, 15)) << 5 << 49;
        QTest::newRow("1 ms before Friday 12:15")
            << QDateTime(monday.addDays(4), QTime(12, 14, 59, 999)) << 5 << 48;
        QTest::newRow("Saturday 23:45") << QDateTime(monday.addDays(5), QTime(23, 45)) << 6 << 95;
        QTest::newRow("Tuesday 00:14:59") << QDateTime(monday.addDays(1), QTime(0, 14, 59)) << 2
                                          << 0;
    }
    // Uses two opposite schedules, one with a single armed byte and one with a single unarmed
    // byte. Reading a neighbouring quarter or the wrong day gives the wrong answer for both, and a
    // constant answer fails for one of them.
    void momentsReadTheirQuarter()
    {
        QFETCH(QDateTime, moment);
        QFETCH(int, day);
        QFETCH(int, quarter);
        const int index = WeekSchedule::index(day, quarter);
        WeekSchedule only;
        only.bytes[index] = WeekSchedule::kArmed;
        WeekSchedule allBut = WeekSchedule::allArmed();
        allBut.bytes[index] = 0;
        QVERIFY(only.isArmedAt(moment));
        QVERIFY(!allBut.isArmedAt(moment));
        QCOMPARE(static_cast<unsigned char>(only.dayBlock(day).at(quarter)), WeekSchedule::kArmed);
        QCOMPARE(only.runCount(day), 1);

        // The alarm gate and the plan check read the same byte of the same moment.
        lumora::ScopedManualClock clock(moment.toSecsSinceEpoch());
        const QString timeText = moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // Integer division drops the seconds and milliseconds: 12:14:59.999 is 44099999 ms, which
        // gives minute 734, still in quarter 48. isPlanArmed gets only this minute, so the weekday
        // has to come from the clock set above.
        const int minuteOfDay = moment.time().msecsSinceStartOfDay() / 60000;
        EventPlanManage *plans = EventPlanManage::instance();
        QCOMPARE(plans->openDatabase(), 0);
        AlarmSubscribeManage *gate = AlarmSubscribeManage::instance();
        // The second pass saves under the same ids as the first while the expected answer flips
        // from armed to unarmed. The gate therefore passes only if the later save takes the place
        // of the earlier one.
        for (const WeekSchedule &schedule : {only, allBut}) {
            AlarmSubscribeInfo entry;
            entry.deviceId = 3;
            entry.wayNum = 1;
            entry.nodeKind = 1;
            entry.state = 1;
            AlarmParameterInfo parameter;
            parameter.alarmType = 3;
            parameter.schedule = schedule.toByteArray();
            entry.schedules.insert(3, parameter);
            gate->saveSubscribe(1, entry);
            QCOMPARE(gate->isAlarmWanted(3, 1, 3, timeText), schedule.isArmedAt(moment));

            // The reset comes first so that the schedule goes into a fresh current plan. The id is
            // read before the save and then names the same plan in the check and in the delete,
            // which keeps plans from piling up across passes and rows.
            plans->resetCurrentPlan();
            const int id = plans->currentPlanId();
            plans->setCurrentSchedule(schedule.bytes);
            plans->saveNewPlan();
            QCOMPARE(plans->isPlanArmed(id, minuteOfDay), schedule.isArmedAt(moment));
            plans->deletePlan(id);
        }
    }

    // The near misses rule out looser checks. A test for non-zero would accept 0x01, and a mask
    // test against 0xAF would accept 0xFF, which has all of its bits set. 0xAE differs from the
    // armed value in the lowest bit only.
    void onlyTheArmedByteArms_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<bool>("armed");
        QTest::newRow("0xAF") << 0xAF << true;
        QTest::newRow("0x00") << 0x00 << false;
        QTest::newRow("0x01") << 0x01 << false;
        QTest::newRow("0xAE") << 0xAE << false;
        QTest::newRow("0xFF") << 0xFF << false;
    }
    // Day 4 and quarter 40 are the same slot as the moment used below: 2026-01-08 is a Thursday,
    // and 10:00 is 10 * 4 = 40.
    void onlyTheArmedByteArms()
    {
        QFETCH(int, byte);
        QFETCH(bool, armed);
        WeekSchedule schedule;
        std::memset(schedule.bytes, byte, sizeof schedule.bytes);
        QCOMPARE(schedule.isArmed(4, 40), armed);
        QCOMPARE(schedule.isArmedAt(QDateTime(QDate(2026, 1, 8), QTime(10, 0))), armed);
        const QByteArray block = schedule.dayBlock(4);
        // dayBlock normalises what it reads, so a day filled with 0xFF or 0x01 comes back as 96
        // zero bytes instead of the stored values.
        QCOMPARE(block, QByteArray(96, armed ? char(0xAF) : '\0'));
        int cells[96];
        schedule.dayCells(4, cells);
        QCOMPARE(cells[40], armed ? 1 : 0);
        // A day written back from its block holds only 0xAF and 0x00.
        WeekSchedule copy;
        std::memset(copy.bytes, 0x55, sizeof copy.bytes);
        copy.setDayBlock(4, QByteArray(96, char(byte)).constData());
        QCOMPARE(copy.dayBlock(4), block);
        // Looks at the raw byte, because dayBlock would also report a leftover 0x55 as 0x00 and
        // hide it. The 0x55 fill thus proves that setDayBlock writes the unarmed slots too, not
        // just the armed ones.
        QCOMPARE(int(copy.bytes[WeekSchedule::index(4, 0)]), armed ? 0xAF : 0);
    }

    // A run is an unbroken stretch of armed slots, with both ends given inclusively. The midnight
    // row expects 2, as slots 95 and 0 of one day are not joined into a single run.
    void runCount_data()
    {
        QTest::addColumn<QByteArray>("day");
        QTest::addColumn<int>("runs");
        QTest::newRow("none") << dayPattern({}) << 0;
        QTest::newRow("one") << dayPattern({{32, 47}}) << 1;
        QTest::newRow("all day") << dayPattern({{0, 95}}) << 1;
        QTest::newRow("four") << dayPattern({{0, 3}, {10, 12}, {40, 41}, {90, 95}}) << 4;
        QTest::newRow("five") << dayPattern({{0, 3}, {10, 12}, {40, 41}, {60, 60}, {90, 95}})
                              << 5;
        QTest::newRow("runs of one slot") << dayPattern({{1, 1}, {3, 3}, {5, 5}}) << 3;
        QTest::newRow("touching midnight both ends") << dayPattern({{0, 2}, {93, 95}}) << 2;
    }
    // Only day 3 is written, so the zero for day 2 shows that the count stays within its day and
    // that a new schedule starts unarmed. The bar's limit is four runs: four pass and five exceed
    // it.
    void runCount()
    {
        QFETCH(QByteArray, day);
        QFETCH(int, runs);
        WeekSchedule schedule;
        schedule.setDayBlock(3, day.constData());
        QCOMPARE(schedule.runCount(3), runs);
        QCOMPARE(schedule.runCount(2), 0);
        QCOMPARE(DisarmSetBarBack::exceedsRunLimit(cellsOf(day).constData()), runs > 4);
    }

    // Monday's last quarter and Tuesday's first follow each other in time, yet each day counts its
    // own run. A count that ran on over the day boundary would not give 1 for both.
    void runsNeverCrossMidnight()
    {
        WeekSchedule schedule;
        schedule.setArmed(1, 95, true);
        schedule.setArmed(2, 0, true);
        QCOMPARE(schedule.runCount(1), 1);
        QCOMPARE(schedule.runCount(2), 1);
    }

    void fromByteArrayTakesOnlyAWholeWeek_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("671") << 671 << false;
        QTest::newRow("672") << 672 << true;
        QTest::newRow("673") << 673 << false;
        QTest::newRow("one day") << 96 << false;
    }
    // The target starts with Sunday's last quarter armed, so a refused input has something to
    // destroy. With an empty target, a call that cleared it before returning false would go
    // unnoticed.
    void fromByteArrayTakesOnlyAWholeWeek()
    {
        QFETCH(int, length);
        QFETCH(bool, taken);
        WeekSchedule out;
        out.setArmed(7, 95, true);
        const WeekSchedule before = out;
        QCOMPARE(WeekSchedule::fromByteArray(QByteArray(length, char(0xAF)), &out), taken);
        const QByteArray expected =
            taken ? QByteArray(672, char(0xAF)) : before.toByteArray();
        QCOMPARE(out.toByteArray(), expected);
    }

    // Days 0 and 8 lie just outside the range 1 to 7. Writes to them are dropped, reads give an
    // empty array instead of 96 bytes, and an invalid QDateTime counts as not armed.
    void outOfRangeDaysAreRefused()
    {
        WeekSchedule schedule;
        const QByteArray day(96, char(0xAF));
        schedule.setDayBlock(0, day.constData());
        schedule.setDayBlock(8, day.constData());
        QCOMPARE(schedule.toByteArray(), QByteArray(672, '\0'));
        QVERIFY(schedule.dayBlock(0).isEmpty());
        QVERIFY(schedule.dayBlock(8).isEmpty());
        QVERIFY(!schedule.isArmedAt(QDateTime()));
    }

    void weekMaskClearsOrKeepsOtherDays_data()
    {
        QTest::addColumn<bool>("clearOthers");
        QTest::newRow("picker of a subscription row") << true;
        QTest::newRow("arming bars") << false;
    }
    // Mask byte 0 stands for Monday and byte 6 for Sunday. The 1 in the last place is not 0xAF, so
    // Sunday counts as not chosen. Starting from a fully armed week makes cleared days differ from
    // kept ones.
    void weekMaskClearsOrKeepsOtherDays()
    {
        QFETCH(bool, clearOthers);
        WeekSchedule schedule = WeekSchedule::allArmed();
        const char week[7] = {char(0xAF), 0, char(0xAF), 0, 0, 0, 1};
        const QByteArray day = dayPattern({{32, 47}});
        schedule.applyWeekMask(week, day.constData(), clearOthers);
        QCOMPARE(schedule.dayBlock(1), day);
        QCOMPARE(schedule.dayBlock(3), day);
        for (int d : {2, 4, 5, 6, 7})
            QCOMPARE(schedule.dayBlock(d), clearOthers ? dayPattern({}) : dayPattern({{0, 95}}));
    }

    // The cell width is the given width / 96 rounded down, and the bar then takes 96 cells plus 2
    // pixels: 1001 gives 10 and 962. The result can exceed the given width, as 96 becomes 98, and
    // below 96 the cells have no width.
    void barAreaKeepsWholeCells_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("cellWidth");
        QTest::addColumn<int>("width");
        QTest::newRow("95") << 95 << 0 << 2;
        QTest::newRow("96") << 96 << 1 << 98;
        QTest::newRow("97") << 97 << 1 << 98;
        QTest::newRow("1000") << 1000 << 10 << 962;
        QTest::newRow("1001") << 1001 << 10 << 962;
    }
    void barAreaKeepsWholeCells()
    {
        QFETCH(int, given);
        QFETCH(int, cellWidth);
        QFETCH(int, width);
        DisarmSetBarBack bar;
        bar.resize(given, 25);
        bar.show();
        QCoreApplication::processEvents();
        QCOMPARE(bar.cellWidth(), cellWidth);
        QCOMPARE(bar.width(), width);
        QCOMPARE(bar.height(), 25);
    }

    // The white window colour gives unpainted pixels a known value, which the region above the
    // band and the search for the hour digits both depend on.
    void barPaintsCellsTicksAndHours()
    {
        DisarmSetBarBack bar;
        bar.setAutoFillBackground(true);
        QPalette palette = bar.palette();
        palette.setColor(QPalette::Window, Qt::white);
        bar.setPalette(palette);
        bar.resize(1000, 30);
        bar.show();
        QCoreApplication::processEvents();
        QCOMPARE(bar.cellWidth(), 10);
        const QVector<int> cells = cellsOfRuns({{0, 0}, {5, 7}, {50, 50}, {95, 95}});
        setStates(&bar, cells);
        const QImage image = kittest::grab(&bar);
        QCOMPARE(image.width(), 962);
        const int top = 30 / 3 + 5; // band top
        QVector<kittest::Region> regions;
        for (int i = 0; i < 96; ++i) {
            // The last cell's last column carries the closing tick.
            const QRect inside(i * 10 + 1, top, i == 95 ? 8 : 9, 30 - 1 - top);
            // Each cell is 10 pixels wide and its first column belongs to the tick: cell 5 covers
            // x 51 to 59. The fill covers rows 15 to 28, because row 29 is the base line.
            regions.append({cells[i] ? "armed cell" : "empty cell", inside,
                            cells[i] ? kGreen : kBand});
            // Every fourth cell starts an hour, and its tick begins at row 12. The other ticks
            // begin with the band at row 15.
            const int tickTop = i % 4 == 0 ? 30 / 3 + 2 : top;
            regions.append({i % 4 == 0 ? "hour tick" : "quarter tick",
                            QRect(i * 10, tickTop, 1, 30 - tickTop), kLine});
        }
        regions.append({"closing tick", QRect(959, 12, 1, 18), kLine});
        regions.append({"base line", QRect(1, 29, 960, 1), kLine});
        regions.append({"above the band", QRect(1, 12, 8, 2), Qt::white});
        KIT_COMPARE_REGIONS(image, regions, 0, QStringLiteral("bar-cells"));

        // Hour numbers: their ink is centred on their tick, within the glyphs' bearings.
        const QFontMetrics metrics(bar.font());
        for (int hour = 1; hour <= 23; ++hour) {
            // An hour is four cells of 10 pixels, so hour 10 has its tick at x 400.
            const int tick = hour * 40;
            const int advance = metrics.horizontalAdvance(QString::number(hour));
            int left = INT_MAX;
            int right = -1;
            // Searching 19 pixels to either side keeps the windows of neighbouring hours apart, as
            // their ticks are 40 pixels apart. Rows 0 to 11 end just above the hour ticks, so a
            // tick is not taken for ink.
            for (int x = tick - 19; x <= tick + 19; ++x) {
                for (int y = 0; y < 12; ++y) {
                    if (!kittest::near(image.pixel(x, y), Qt::white, 40)) {
                        left = qMin(left, x);
                        right = qMax(right, x);
                    }
                }
            }
            QVERIFY2(right >= 0, qPrintable(QStringLiteral("hour %1 not drawn").arg(hour)));
            const int drawnLeft = tick - advance / 2;
            QVERIFY2(left >= drawnLeft - 1 && right <= drawnLeft + advance,
                     qPrintable(QStringLiteral("hour %1 ink %2..%3, text %4..%5")
                                    .arg(hour).arg(left).arg(right).arg(drawnLeft)
                                    .arg(drawnLeft + advance)));
            // The + 1 accounts for right being the last inked column: ink from 395 to 404 has its
            // centre at 400.0. Two pixels are allowed, since the blank margins at a glyph's sides
            // shift its ink within the text width.
            QVERIFY2(qAbs((left + right + 1) / 2.0 - tick) <= 2.0,
                     qPrintable(QStringLiteral("hour %1 centred at %2, tick %3")
                                    .arg(hour).arg((left + right + 1) / 2.0).arg(tick)));
        }
    }

    // Actions are small scripts: p, m and r press, move and release at the middle of a cell, x
    // presses at a raw pixel, and "out" moves to the left of the bar. A move number above 95 is a
    // pixel too.
    void pressAndDrag_data()
    {
        QTest::addColumn<int>("areaWidth");
        QTest::addColumn<QVector<int>>("start");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QVector<int>>("expected");
        QTest::addColumn<int>("messages");
        const QVector<int> all(96, 1);
        const QVector<int> none(96, 0);
        const QVector<int> four = cellsOfRuns({{0, 1}, {10, 12}, {20, 21}, {30, 31}});
        // Takes the cells by value, so all, none and four stay unchanged for the rows that follow.
        auto with = [](QVector<int> cells, int from, int to, int value) {
            for (int i = from; i <= to; ++i)
                cells[i] = value;
            return cells;
        };
        const QStringList none0;
        QTest::newRow("press disarms an armed cell")
            << 1000 << all << QStringList{"p10", "r10"} << with(all, 10, 10, 0) << 0;
        QTest::newRow("press arms an empty cell")
            << 1000 << none << QStringList{"p10", "r10"} << with(none, 10, 10, 1) << 0;
        // The press sets cell 10, and the move to 15 paints up to 14. The cell under the pointer
        // is left out.
        QTest::newRow("drag right paints strictly between")
            << 1000 << none << QStringList{"p10", "m12", "m15", "r15"} << with(none, 10, 14, 1)
            << 0;
        QTest::newRow("drag right disarms")
            << 1000 << all << QStringList{"p10", "m15", "r15"} << with(all, 10, 14, 0) << 0;
        QTest::newRow("drag left paints nothing")
            << 1000 << none << QStringList{"p10", "m5", "r5"} << with(none, 10, 10, 1) << 0;
        QTest::newRow("moving back keeps what was painted")
            << 1000 << none << QStringList{"p10", "m15", "m11", "r11"} << with(none, 10, 14, 1)
            << 0;
        QTest::newRow("leaving the area ends the drag")
            << 1000 << none << QStringList{"p10", "m12", "out", "m20", "r20"}
            << with(none, 10, 11, 1) << 0;
        QTest::newRow("fifth run refused once, next move paints nothing")
            << 1000 << four << QStringList{"p50", "m55", "m60", "r60"} << four << 1;
        // Clearing cell 11 would cut the run 10 to 12 into two single cells and make five runs.
        // Clearing cell 10 or 12, as in the next rows, only shortens the run and keeps the count
        // at four.
        QTest::newRow("split of one of four runs refused")
            << 1000 << four << QStringList{"p11", "m14", "r14"} << four << 1;
        QTest::newRow("first cell of a run accepted")
            << 1000 << four << QStringList{"p10", "r10"} << with(four, 10, 10, 0) << 0;
        QTest::newRow("last cell of a run accepted")
            << 1000 << four << QStringList{"p12", "r12"} << with(four, 12, 12, 0) << 0;
        QTest::newRow("growing a run of four accepted")
            << 1000 << four << QStringList{"p13", "r13"} << with(four, 13, 13, 1) << 0;
        QTest::newRow("cells of width 0 take no press")
            << 95 << none << QStringList{"x0", "x1", "m1", "r1"} << none << 0;
        // The bar is 962 pixels wide but its cells end at pixel 959. Dividing 960 or 961 by the
        // cell width gives 96, one past the last cell, so these pixels must be turned away.
        QTest::newRow("the two pixels right of the last cell take no press")
            << 1000 << none << QStringList{"x960", "m961", "x961", "r961"} << none << 0;
        QTest::newRow("a drag onto the pixels right of the last cell paints nothing")
            << 1000 << none << QStringList{"p90", "m961", "r961"} << with(none, 90, 90, 1) << 0;
    }
    void pressAndDrag()
    {
        QFETCH(int, areaWidth);
        QFETCH(QVector<int>, start);
        QFETCH(QStringList, actions);
        QFETCH(QVector<int>, expected);
        QFETCH(int, messages);
        MessageLog log;
        DisarmSetBarBack bar;
        bar.resize(areaWidth, 25);
        bar.show();
        QCoreApplication::processEvents();
        setStates(&bar, start);
        QSignalSpy released(&bar, &DisarmSetBarBack::signalMouseRealse);
        const int c = bar.cellWidth();
        for (const QString &action : actions) {
            // For "out" the conversion fails and gives 0, which does no harm because that branch
            // uses a fixed point.
            const int n = action.mid(1).toInt();
            const QPoint cellPoint(n * c + c / 2, 20);
            const QPoint pixel(n, 20);
            if (action == QLatin1String("out"))
                move(&bar, QPoint(-3, 20));
            else if (action.startsWith(QLatin1Char('p')))
                press(&bar, cellPoint);
            else if (action.startsWith(QLatin1Char('x')))
                press(&bar, pixel);
            else if (action.startsWith(QLatin1Char('m')))
                move(&bar, n > 95 ? pixel : cellPoint);
            else if (action.startsWith(QLatin1Char('r')))
                release(&bar, cellPoint);
        }
        QCOMPARE(cellsOf(&bar), expected);
        QCOMPARE(log.lines.size(), messages);
        for (const QString &line : log.lines)
            QCOMPARE(line, QStringLiteral("It has reached the threshold!|400|"));
        QVERIFY(!bar.isPressed());
        // Holds for every row, including those whose press was ignored or refused, so the release
        // signal does not depend on a drag having started.
        QVERIFY(released.count() >= 1);
    }

    // Pixel 505 lies in cell 50, which would be a fifth run. The moves then cross cells 51 to 69
    // with no release in between. If the refused press left the drag active, further moves could
    // paint or add more messages than the one expected.
    void refusedPressEndsTheDrag()
    {
        MessageLog log;
        DisarmSetBarBack bar;
        bar.resize(1000, 25);
        bar.show();
        const QVector<int> four = cellsOfRuns({{0, 1}, {10, 12}, {20, 21}, {30, 31}});
        setStates(&bar, four);
        press(&bar, QPoint(505, 20));
        QVERIFY(!bar.isPressed());
        for (int x = 515; x < 700; x += 10)
            move(&bar, QPoint(x, 20));
        QCOMPARE(log.lines.size(), 1);
        QCOMPARE(cellsOf(&bar), four);
    }

    // Row numbers are weekdays, so the loop walks from 7 down to 1 while y must grow. The widget
    // is shown and its events processed first, because the rows get their positions from the
    // layout.
    void rowsRunFromSundayToMonday()
    {
        DisarmSetWidget widget;
        widget.resize(1100, 400);
        widget.show();
        QCoreApplication::processEvents();
        const QStringList names = {"Sun.", "Sat.", "Fri.", "Thur.", "Wed.", "Tues.", "Mon."};
        int lastY = -1;
        for (int i = 0; i < 7; ++i) {
            DisarmSetBar *bar = widget.row(7 - i);
            QVERIFY(bar);
            QCOMPARE(bar->dayName(), names.at(i));
            QVERIFY2(bar->y() > lastY, qPrintable(names.at(i)));
            lastY = bar->y();
        }
        // A new plan starts all armed and is confirmed as 672 x 0xAF.
        widget.saveSchedule();
        unsigned char stored[672];
        EventPlanManage::instance()->getCurrentSchedule(stored);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(stored), 672), QByteArray(672, char(0xAF)));
    }

    void editModeShowsTheStoredPlan_data()
    {
        QTest::addColumn<int>("editMode");
        QTest::newRow("modify") << 2;
        QTest::newRow("new plan") << 1;
        QTest::newRow("never set") << 0;
    }
    // The schedule and the edit mode have to be set before the widget is built, as the rows are
    // read straight after construction. Only mode 2 shows the stored plan; the other modes show a
    // fully armed week.
    void editModeShowsTheStoredPlan()
    {
        QFETCH(int, editMode);
        WeekSchedule stored;
        stored.setDayBlock(2, dayPattern({{24, 29}}).constData()); // Tuesday 06:00-07:30
        stored.setDayBlock(5, dayPattern({{77, 79}}).constData()); // Friday 19:15-20:00
        stored.setDayBlock(7, dayPattern({{0, 95}}).constData());  // Sunday all day
        stored.bytes[WeekSchedule::index(1, 10)] = 0x01;           // not armed
        EventPlanManage::instance()->setCurrentSchedule(stored.bytes);
        EventPlanManage::instance()->setEditMode(editMode);
        DisarmSetWidget widget;
        for (int day = 1; day <= 7; ++day) {
            const QVector<int> expected =
                editMode == 2 ? cellsOf(stored.dayBlock(day)) : QVector<int>(96, 1);
            QCOMPARE(rowCells(&widget, day), expected);
            QCOMPARE(cellsOf(widget.row(day)->barArea()), expected);
        }
        widget.saveSchedule();
        unsigned char saved[672];
        EventPlanManage::instance()->getCurrentSchedule(saved);
        // In mode 2 the stray 0x01 comes back as 0x00, since saving writes what the cells show. In
        // the other modes the save replaces the stored plan with a fully armed week.
        const WeekSchedule expected = editMode == 2 ? [&] {
            WeekSchedule clean = stored;
            clean.bytes[WeekSchedule::index(1, 10)] = 0;
            return clean;
        }() : WeekSchedule::allArmed();
        QCOMPARE(QByteArray(reinterpret_cast<char *>(saved), 672), expected.toByteArray());
    }

    // The cells start armed, so each press clears. Monday loses only cell 10, and the drag on
    // Wednesday from 20 to 30 clears 20 to 29 and leaves 30 armed.
    void saveHandsOverWhatTheCellsShow()
    {
        DisarmSetWidget widget;
        widget.resize(1100, 400);
        widget.show();
        QCoreApplication::processEvents();
        DisarmSetBarBack *monday = widget.row(1)->barArea();
        DisarmSetBarBack *wednesday = widget.row(3)->barArea();
        const int c = monday->cellWidth();
        QVERIFY(c > 0);
        // Aims at the middle of a cell and 3 pixels above the lower edge. The cell width is taken
        // from Monday's bar and used for Wednesday's as well, so the rows must be equally wide.
        auto at = [c, monday](int cell) { return QPoint(cell * c + c / 2, monday->height() - 3); };
        press(monday, at(10));
        release(monday, at(10));
        press(wednesday, at(20));
        move(wednesday, at(22));
        move(wednesday, at(30));
        release(wednesday, at(30));
        widget.saveSchedule();
        unsigned char saved[672];
        EventPlanManage::instance()->getCurrentSchedule(saved);
        WeekSchedule expected = WeekSchedule::allArmed();
        expected.setArmed(1, 10, false);
        for (int q = 20; q <= 29; ++q)
            expected.setArmed(3, q, false);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(saved), 672), expected.toByteArray());
        for (int day = 1; day <= 7; ++day)
            QCOMPARE(rowCells(&widget, day), cellsOf(widget.row(day)->barArea()));
    }

    // The picker's end time is the start of the first unarmed quarter: slots 24 to 29 show as
    // 06:00 to 07:30, because 30 / 4 is 7.5 hours.
    void settingButtonOpensThePickerOnThatDay()
    {
        WeekSchedule stored;
        stored.setDayBlock(2, dayPattern({{24, 29}}).constData());
        stored.setDayBlock(7, dayPattern({{0, 95}}).constData());
        EventPlanManage::instance()->setCurrentSchedule(stored.bytes);
        EventPlanManage::instance()->setEditMode(2);
        DisarmSetWidget widget;
        widget.row(2)->settingButton()->click();
        QList<SelectTimeWidget *> pickers = openPickers();
        QCOMPARE(pickers.size(), 1);
        SelectTimeWidget *picker = pickers.first();
        QVERIFY(!picker->parentWidget());
        QCOMPARE(picker->currentDay(), 2);
        for (int day = 1; day <= 7; ++day)
            QCOMPARE(picker->dayBox(day)->isChecked(), day == 2);
        QCOMPARE(picker->startEdit(0)->time(), QTime(6, 0));
        QCOMPARE(picker->endEdit(0)->time(), QTime(7, 30));
        QCOMPARE(picker->startEdit(1)->time(), QTime(0, 0));
        QVERIFY(!picker->allDayBox()->isChecked());
        picker->close();
        // The closed picker is deleted later, not inside close(). Running the pending deletes now
        // removes it before the second picker is counted, and the old pointer must not be used
        // after this.
        runDeferredDeletes();

        widget.row(7)->settingButton()->click();
        pickers = openPickers();
        QCOMPARE(pickers.size(), 1);
        QVERIFY(pickers.first()->allDayBox()->isChecked());
        QVERIFY(pickers.first()->dayBox(7)->isChecked());
    }

    void pickerResultChangesTheChosenDaysOnly()
    {
        DisarmSetWidget widget;
        widget.row(1)->settingButton()->click();
        QCOMPARE(openPickers().size(), 1);
        SelectTimeWidget *picker = openPickers().first();
        picker->dayBox(3)->setChecked(true);
        // The row starts fully armed, so the picker opens in all-day mode. That mode has to be
        // left before the typed periods count.
        picker->onAllDayClicked(false);
        picker->startEdit(0)->setTime(QTime(8, 0));
        picker->endEdit(0)->setTime(QTime(12, 0));
        QCOMPARE(picker->onOkClicked(), 0);
        const QVector<int> chosen = cellsOfRuns({{32, 47}});
        for (int day = 1; day <= 7; ++day) {
            const QVector<int> expected = day == 1 || day == 3 ? chosen : QVector<int>(96, 1);
            QCOMPARE(rowCells(&widget, day), expected);
            QCOMPARE(cellsOf(widget.row(day)->barArea()), expected);
        }
        runDeferredDeletes();
        QVERIFY(openPickers().isEmpty());
    }
};

KIT_TEST_MAIN(WeekScheduleBarsTest)
#include "tst_weekschedulebars.moc"

// The ruler: time and x, the zoom table with its width memory, the hovered time kept under the
// pointer, ticks and labels as painted, dragging, the wheel and the reset on resize.
#include "TimeLineTest.h"

#include "TimeLine/PlayTimeAxisWidget.h"
#include "TimeLine/TimeAxisWidget.h"
#include "TimeLine/ZoomScale.h"

#include <QLabel>
#include <QWheelEvent>

using namespace timelinetest;

namespace {

// The growth factors and division counts the operator's zoom runs through, level by level.
QVector<int> expectedWidths(int start)
{
    // The list is indexed by level: entry 0 holds the start width, so widths[level] needs no
    // offset in the tests.
    QVector<int> widths{start};
    for (int level = 1; level <= 80; ++level) {
        double factor = 1.02;
        if (level < 20)
            factor = 1.05;
        else if (level == 20)
            factor = 1.9;
        else if (level == 40 || level == 60)
            factor = 1.8;
        // The cast drops the fraction at each level and the next level grows from the shortened
        // value: 903 gives 948 (from 948.15), then 995 (from 995.4). Raising the factor to a power
        // and rounding once would drift away from these widths.
        widths << int(widths.last() * factor);
    }
    return widths;
}

// A ruler row whose scroll area is areaWidth wide, shown.
std::unique_ptr<PlayTimeAxisWidget> shownRuler(int areaWidth)
{
    auto ruler = std::make_unique<PlayTimeAxisWidget>();
    // The 93 px title cell and 2 more pixels come on top of the scroll area, so an area of 903
    // needs a row of 998.
    ruler->resize(areaWidth + 93 + 2, 30);
    ruler->show();
    // The layout has to settle before a test zooms, because a resize arriving later would put the
    // ruler back to level 0.
    QCoreApplication::processEvents();
    return ruler;
}

void zoomTo(PlayTimeAxisWidget *ruler, int level)
{
    // This only zooms in: a level at or below the current one leaves the ruler alone. The level
    // must not exceed 80, since zoom() stops there and the loop would never end.
    while (ruler->zoomLevel() < level)
        ruler->zoom(1);
}

void hoverAt(TimeAxisWidget *axis, int x)
{
    const QPoint pos(x, 10);
    // The event goes straight to the axis with no button held, so the result does not depend on
    // where the real pointer stands.
    QMouseEvent move(QEvent::MouseMove, pos, axis->mapToGlobal(pos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(axis, &move);
}


bool isInk(QRgb pixel)
{
    // The limit lies between the tick grey of 103 and the white ground, so faint smoothing at the
    // edge of a letter does not count as ink.
    return qGray(pixel) < 200;
}

} // namespace

// Tests that need a ruler build their own through shownRuler(), so no zoom level, remembered width
// or hover time passes from one test to the next.
class TimeLineAxisTest : public QObject
{
    Q_OBJECT

private slots:
    void timeAndX_data();
    void timeAndX();
    void xAndTime_data();
    void xAndTime();
    void zoomTable_data();
    void zoomTable();
    void zoomEndsChangeNothing();
    void zoomOutRestoresTheRememberedWidth();
    void resizeReturnsToLevelZero();
    void hoveredTimeStaysUnderThePointer();
    void zoomBeforeAnyHoverGoesToTheLeftEnd();
    void ticksAndLabelsAsPainted_data();
    void ticksAndLabelsAsPainted();
    void labelTexts_data();
    void labelTexts();
    void draggingScrollsTwoPixelsAMove();
    void wheelStep_data();
    void wheelStep();
    void titleCellAndBottomLine();
};

void TimeLineAxisTest::timeAndX_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<double>("x");
    // x = h·p·3600 + m·p·60 + s·p with p = W / 86400.
    const double p = 1000.0 / 86400;
    // At 86400 px the x is simply the second of the day: 12 * 3600 = 43200.
    QTest::newRow("one pixel a second, noon") << 86400.0 << at(12, 0) << 43200.0;
    QTest::newRow("one pixel a second, last second") << 86400.0 << at(23, 59, 59) << 86399.0;
    QTest::newRow("1000 wide, 06:00") << 1000.0 << at(6, 0) << 250.0;
    // The three parts add up to 48461 seconds, which at 1000 px lies near x 560.89.
    QTest::newRow("1000 wide, 13:27:41")
        << 1000.0 << at(13, 27, 41) << 13 * p * 3600 + 27 * p * 60 + 41 * p;
    QTest::newRow("milliseconds play no part")
        << 1000.0 << QDateTime(today(), QTime(6, 0, 0, 999)) << 250.0;
    QTest::newRow("the date plays no part") << 1000.0 << at(6, 0, 0, -400) << 250.0;
    QTest::newRow("midnight") << 1000.0 << at(0, 0) << 0.0;
    QTest::newRow("no width, noon") << 0.0 << at(12, 0) << 0.0;
    QTest::newRow("no width, null time") << 0.0 << QDateTime() << 0.0;
    // A null time counts as -1 h -1 min -1 s: left of the day.
    QTest::newRow("null time") << 86400.0 << QDateTime() << -3661.0;
}

void TimeLineAxisTest::timeAndX()
{
    QFETCH(double, width);
    QFETCH(QDateTime, time);
    QFETCH(double, x);
    // QCOMPARE compares doubles relative to their size, which leaves no tolerance around 0. Adding
    // 1 to both sides gives the midnight and zero width rows a usable one.
    QCOMPARE(timeline::timeToX(time, width) + 1.0, x + 1.0);
}

void TimeLineAxisTest::xAndTime_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("x");
    QTest::addColumn<QTime>("time");
    QTest::newRow("one pixel a second, fraction floors") << 86400.0 << 43200.7 << QTime(12, 0);
    QTest::newRow("1000 wide, middle") << 1000.0 << 500.0 << QTime(12, 0);
    // One pixel covers 86.4 s at this width, so half a pixel is 43.2 s and floors to 43.
    QTest::newRow("1000 wide, half a pixel") << 1000.0 << 0.5 << QTime(0, 0, 43);
    QTest::newRow("1000 wide, last pixel") << 1000.0 << 999.999 << QTime(23, 59, 59);
    // Here x stands for -8.64 s. The answer must be a null time and not midnight, so positions
    // outside the day stay recognisable.
    QTest::newRow("left of the day") << 1000.0 << -0.1 << QTime();
    // x 1000 is second 86400, or 24:00, which QTime cannot hold. The day therefore includes its
    // left end and excludes its right end.
    QTest::newRow("right end is the next day") << 1000.0 << 1000.0 << QTime();
    // The seconds for this x are far beyond the range of an int, and the result must still be a
    // null time.
    QTest::newRow("far right") << 1000.0 << 1e300 << QTime();
    QTest::newRow("no width") << 0.0 << 123.0 << QTime(0, 0);
    QTest::newRow("no width, negative x") << 0.0 << -5.0 << QTime(0, 0);
}

void TimeLineAxisTest::xAndTime()
{
    QFETCH(double, width);
    QFETCH(double, x);
    QFETCH(QTime, time);
    QCOMPARE(timeline::timeAtX(x, width), time);
    const QDateTime picked = timeline::dateTimeAtX(x, width);
    // QDateTime turns a valid date with an invalid time into midnight, so simply joining today
    // with a null time would look valid. This check rules that out.
    QCOMPARE(picked.isValid(), time.isValid());
    if (time.isValid()) {
        QCOMPARE(picked.date(), today());
        QCOMPARE(picked.time(), time);
    }
}

void TimeLineAxisTest::zoomTable_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("divisions");
    QTest::newRow("1 to 19: hours, 1.05") << 1 << 19 << 24;
    QTest::newRow("20: half hours, 1.9") << 20 << 20 << 48;
    QTest::newRow("21 to 39: half hours, 1.02") << 21 << 39 << 48;
    QTest::newRow("40: five minutes, 1.8") << 40 << 40 << 288;
    QTest::newRow("41 to 59: five minutes, 1.02") << 41 << 59 << 288;
    QTest::newRow("60: minutes, 1.8") << 60 << 60 << 1440;
    QTest::newRow("61 to 80: minutes, 1.02") << 61 << 80 << 1440;
}

void TimeLineAxisTest::zoomTable()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, divisions);
    const QVector<int> widths = expectedWidths(903);
    // The plain table and the ruler that runs it must agree level by level.
    ZoomScale scale;
    // The bare scale keeps no current width for the caller: the test feeds each result back in as
    // the second argument, while the third stays at the level 0 width of 903.
    int width = 903;
    auto ruler = shownRuler(903);
    for (int level = 1; level <= last; ++level) {
        const ZoomScale::Step step = scale.step(1, width, 903);
        width = step.width;
        ruler->zoom(1);
        // Lower levels are still stepped through, because a width depends on the whole way up;
        // only their checks are skipped. The last row thus takes 60 steps before its first
        // comparison.
        if (level < first)
            continue;
        QVERIFY(step.changed);
        QCOMPARE(scale.level(), level);
        QCOMPARE(step.width, widths[level]);
        QCOMPARE(step.divisions, divisions);
        QCOMPARE(ruler->zoomLevel(), level);
        QCOMPARE(ruler->axis()->width(), widths[level]);
        QCOMPARE(ruler->axis()->divisionCount(), divisions);
    }
}

void TimeLineAxisTest::zoomEndsChangeNothing()
{
    auto ruler = shownRuler(903);
    ruler->zoom(-1);
    QCOMPARE(ruler->zoomLevel(), 0);
    QCOMPARE(ruler->axis()->width(), 903);
    zoomTo(ruler.get(), 80);
    const int widest = ruler->axis()->width();
    QCOMPARE(widest, expectedWidths(903)[80]);
    // A step past the last level must leave level, width and division count alone, not just the
    // level.
    ruler->zoom(1);
    QCOMPARE(ruler->zoomLevel(), 80);
    QCOMPARE(ruler->axis()->width(), widest);
    QCOMPARE(ruler->axis()->divisionCount(), 1440);

    ZoomScale scale;
    // The changed flag is how a caller learns that the step hit an end of the table.
    QVERIFY(!scale.step(-1, 500, 500).changed);
    QCOMPARE(scale.level(), 0);
}

void TimeLineAxisTest::zoomOutRestoresTheRememberedWidth()
{
    auto ruler = shownRuler(903);
    zoomTo(ruler.get(), 19);
    const int at19 = ruler->axis()->width();
    QCOMPARE(ruler->axis()->divisionCount(), 24);
    ruler->zoom(1);
    QCOMPARE(ruler->axis()->divisionCount(), 48);
    QCOMPARE(ruler->axis()->width(), int(at19 * 1.9));
    ruler->zoom(-1);
    QCOMPARE(ruler->zoomLevel(), 19);
    // The width must be the stored one. Dividing back would lose pixels: 903 grows to 948, but 948
    // / 1.05 is 902.86, which truncates to 902.
    QCOMPARE(ruler->axis()->width(), at19);
    QCOMPARE(ruler->axis()->divisionCount(), 24);
    zoomTo(ruler.get(), 0);
    while (ruler->zoomLevel() > 0)
        ruler->zoom(-1);
    QCOMPARE(ruler->axis()->width(), 903);
}

void TimeLineAxisTest::resizeReturnsToLevelZero()
{
    auto ruler = shownRuler(903);
    zoomTo(ruler.get(), 30);
    QCOMPARE(ruler->axis()->divisionCount(), 48);
    // The title cell keeps its size, so the 100 extra pixels all go to the scroll area, which
    // grows from 903 to 1003.
    ruler->resize(ruler->width() + 100, ruler->height());
    QCoreApplication::processEvents();
    QCOMPARE(ruler->zoomLevel(), 0);
    QCOMPARE(ruler->axis()->divisionCount(), 24);
    QCOMPARE(ruler->axis()->width(), 1003);
    // Zooming out at level 0 must not bring back a width remembered from before the resize.
    ruler->zoom(-1);
    QCOMPARE(ruler->zoomLevel(), 0);
    QCOMPARE(ruler->axis()->width(), 1003);
    // The memory was emptied: the way in is measured again from the new width.
    ruler->zoom(1);
    // This gives 1053, from 1053.15. A width left over from the old size would show up as 948.
    QCOMPARE(ruler->axis()->width(), int(1003 * 1.05));
    ruler->resetZoom();
    QCOMPARE(ruler->zoomLevel(), 0);
    QCOMPARE(ruler->axis()->width(), 1003);
}

void TimeLineAxisTest::hoveredTimeStaysUnderThePointer()
{
    // 1200 px: 06:00 lies at x 300 at level 0.
    auto ruler = shownRuler(1200);
    hoverAt(ruler->axis(), 300);
    QCOMPARE(ruler->axis()->hoverTime(), at(6, 0));
    // The pointer is not moved again, so the ruler has to work from the stored hover time. After
    // the first step the axis is 1260 wide, 06:00 lies at 315 and the scroll value must be 15. The
    // steps also cross the large jump at level 20.
    for (int step = 1; step <= 25; ++step) {
        ruler->zoom(1);
        const double x = timeline::timeToX(at(6, 0), ruler->axis()->width());
        QCOMPARE(ruler->hScrollValue(), int(x - 300));
    }
    // On the way out as well, within the scroll range.
    for (int step = 1; step <= 10; ++step) {
        // Ten steps out from level 25 end at level 15, where the axis is still wide enough for the
        // scroll value needed.
        ruler->zoom(-1);
        const double x = timeline::timeToX(at(6, 0), ruler->axis()->width());
        QCOMPARE(ruler->hScrollValue(), int(x - 300));
    }
}

void TimeLineAxisTest::zoomBeforeAnyHoverGoesToTheLeftEnd()
{
    auto ruler = shownRuler(903);
    zoomTo(ruler.get(), 5);
    // At level 5 the axis is 1150 px wide over a 903 px area, so 120 is a reachable value, and one
    // that differs from the expected 0.
    ruler->onSlotSetHScrollValue(120);
    QCOMPARE(ruler->hScrollValue(), 120);
    QVERIFY(ruler->axis()->hoverTime().isNull());
    ruler->zoom(1);
    // With a null hover time there is nothing to hold under the pointer, and the scroll value
    // falls back to 0 instead of staying at 120.
    QCOMPARE(ruler->hScrollValue(), 0);
}

void TimeLineAxisTest::ticksAndLabelsAsPainted_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("divisions");
    // The levels chosen are the first ones at which each division count applies, where the ticks
    // stand closest together.
    QTest::newRow("level 0: hours") << 0 << 24;
    QTest::newRow("level 20: half hours") << 20 << 48;
    QTest::newRow("level 40: five minutes") << 40 << 288;
    QTest::newRow("level 60: minutes") << 60 << 1440;
}

void TimeLineAxisTest::ticksAndLabelsAsPainted()
{
    QFETCH(int, level);
    QFETCH(int, divisions);
    auto ruler = shownRuler(903);
    zoomTo(ruler.get(), level);
    TimeAxisWidget *axis = ruler->axis();
    QCOMPARE(axis->divisionCount(), divisions);
    const QImage image = kittest::grab(axis);
    QCOMPARE(image.width(), axis->width());
    QCOMPARE(image.height(), 28);

    // The step stays fractional and only the product is truncated: at 903 px and 24 divisions it
    // is 37.625, so tick 2 lies at 75. Truncating the step first would put it at 74 and the error
    // would grow to the right.
    const double step = double(axis->width()) / divisions;
    QSet<int> longTicks;
    QSet<int> allTicks;
    // Counting from 1 to divisions - 1 leaves out 00:00 and 24:00, so both edges stay bare.
    for (int i = 1; i < divisions; ++i) {
        // With 24 or 48 divisions each tick is long. With 288 it is every second one, or 10
        // minutes, and with 1440 every fifth, or 5 minutes.
        const bool isLong = divisions <= 48 || (divisions == 288 ? i % 2 == 0 : i % 5 == 0);
        allTicks.insert(int(i * step));
        if (isLong)
            longTicks.insert(int(i * step));
    }
    // Line 24 holds only the long ticks, line 27 every tick; nothing at either edge.
    for (int x = 0; x < image.width(); ++x) {
        const QRgb longLine = image.pixel(x, 24);
        const QRgb bottomLine = image.pixel(x, 27);
        // Comparing for equality works both ways: a missing tick fails, and so does ink in a
        // column without one.
        QVERIFY2(isInk(longLine) == longTicks.contains(x),
                 qPrintable(QStringLiteral("long tick line at x %1").arg(x)));
        QVERIFY2(isInk(bottomLine) == allTicks.contains(x),
                 qPrintable(QStringLiteral("tick line at x %1").arg(x)));
        if (isInk(longLine))
            QCOMPARE(QColor(longLine), QColor(103, 103, 103));
    }
    // Every label leaves ink in its box above the ticks, and none runs off either edge.
    QFont font = axis->font();
    // The size has to match the painted labels, or the boxes searched below would be measured
    // wrongly.
    font.setPixelSize(10);
    const QFontMetrics metrics(font);
    const QVector<timeline::Tick> ticks = timeline::ticks(divisions, axis->width());
    int labels = 0;
    for (const timeline::Tick &tick : ticks) {
        if (tick.label.isEmpty())
            continue;
        ++labels;
        const int width = metrics.horizontalAdvance(tick.label);
        // The half width is an integer division and the result is truncated again: a label 11 px
        // wide centred on 37.6 starts at 32.
        const int left = int(tick.centre - width / 2);
        QVERIFY(left > 0);
        QVERIFY(left + width < image.width());
        bool ink = false;
        for (int y = 18 - metrics.ascent(); y < 18 && !ink; ++y) {
            for (int x = left; x < left + width && !ink; ++x)
                ink = isInk(image.pixel(x, y));
        }
        QVERIFY2(ink, qPrintable(tick.label + QStringLiteral(" left no ink")));
    }
    // The counts leave out both ends of the day: 1440 / 10 - 1 = 143 labels for 288 divisions and
    // 1440 / 5 - 1 = 287 for 1440.
    QCOMPARE(labels, divisions == 24 ? 23 : divisions == 48 ? 47 : divisions == 288 ? 143 : 287);
    for (int y = 0; y < image.height(); ++y) {
        QVERIFY(!isInk(image.pixel(0, y)));
        QVERIFY(!isInk(image.pixel(image.width() - 1, y)));
    }
}

void TimeLineAxisTest::labelTexts_data()
{
    QTest::addColumn<int>("divisions");
    QTest::addColumn<QStringList>("labels");
    QStringList hours;
    for (int hour = 1; hour <= 23; ++hour)
        hours << QString::number(hour);
    QTest::newRow("24: hour numbers") << 24 << hours;
    QStringList halves;
    // The loop runs from 00:30 to 23:30; neither midnight gets a label.
    for (int minutes = 30; minutes < 1440; minutes += 30)
        halves << QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("hh:mm:ss"));
    QTest::newRow("48: every half hour") << 48 << halves;
    QStringList tens;
    for (int minutes = 10; minutes < 1440; minutes += 10)
        tens << QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("hh:mm:ss"));
    QTest::newRow("288: every 10 minutes") << 288 << tens;
    QStringList fives;
    for (int minutes = 5; minutes < 1440; minutes += 5)
        fives << QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("hh:mm:ss"));
    QTest::newRow("1440: every 5 minutes") << 1440 << fives;
}

void TimeLineAxisTest::labelTexts()
{
    QFETCH(int, divisions);
    QFETCH(QStringList, labels);
    QStringList seen;
    // Ticks without a text are skipped, and comparing lists checks the order of the labels as well
    // as their texts.
    for (const timeline::Tick &tick : timeline::ticks(divisions, 5000))
        if (!tick.label.isEmpty())
            seen << tick.label;
    QCOMPARE(seen, labels);
    QVERIFY(timeline::ticks(divisions, 0).isEmpty());
}

void TimeLineAxisTest::draggingScrollsTwoPixelsAMove()
{
    auto ruler = shownRuler(903);
    // At level 0 the axis just fills its area and cannot scroll. Level 10 makes it 1465 px wide,
    // which leaves room around the value 100.
    zoomTo(ruler.get(), 10);
    ruler->onSlotSetHScrollValue(100);
    TimeAxisWidget *axis = ruler->axis();
    auto send = [axis](QEvent::Type type, int x, Qt::MouseButtons held) {
        const QPoint pos(x, 10);
        // Qt reports a move with no causing button and names the held ones separately, so a drag
        // is recognised by the held buttons.
        QMouseEvent event(type, pos, axis->mapToGlobal(pos),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(axis, &event);
    };
    send(QEvent::MouseButtonPress, 400, Qt::LeftButton);
    send(QEvent::MouseMove, 450, Qt::LeftButton);
    // The pointer moved 50 px but the value drops by 2. Only the direction counts, as the 1 px
    // move that follows shows.
    QCOMPARE(ruler->hScrollValue(), 98);
    send(QEvent::MouseMove, 451, Qt::LeftButton);
    QCOMPARE(ruler->hScrollValue(), 96);
    send(QEvent::MouseMove, 300, Qt::LeftButton);
    QCOMPARE(ruler->hScrollValue(), 98);
    // Without the button the pointer only hovers.
    send(QEvent::MouseMove, 200, Qt::NoButton);
    QCOMPARE(ruler->hScrollValue(), 98);
    send(QEvent::MouseButtonRelease, 200, Qt::NoButton);
    // At the left end the value stays in range.
    ruler->onSlotSetHScrollValue(1);
    send(QEvent::MouseButtonPress, 400, Qt::LeftButton);
    send(QEvent::MouseMove, 500, Qt::LeftButton);
    // One step would lead from 1 to -1, and the value stops at 0.
    QCOMPARE(ruler->hScrollValue(), 0);
    send(QEvent::MouseButtonRelease, 500, Qt::NoButton);
}

void TimeLineAxisTest::wheelStep_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<double>("step");
    QTest::newRow("one notch in") << 120 << 1.0;
    // A notch is 120, and the step is angle / 120 rounded to the nearest whole number with halves
    // going up: 0.5 becomes 1, while -0.5 becomes 0.
    QTest::newRow("half a notch goes up") << 60 << 1.0;
    QTest::newRow("angle 50 is no step") << 50 << 0.0;
    QTest::newRow("minus half a notch is no step") << -60 << 0.0;
    QTest::newRow("just over minus half") << -61 << -1.0;
    QTest::newRow("two notches out") << -240 << -2.0;
    // This is 17895696 * 120, just below the largest int.
    QTest::newRow("huge angle") << 2147483520 << 17895696.0;
}

void TimeLineAxisTest::wheelStep()
{
    QFETCH(int, angle);
    QFETCH(double, step);
    auto ruler = shownRuler(903);
    QSignalSpy spy(ruler.get(), &PlayTimeAxisWidget::wheelAxis);
    sendWheel(ruler->axis(), angle);
    // The signal is sent once for each wheel event, even when the step rounds to 0.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), step);
}

void TimeLineAxisTest::titleCellAndBottomLine()
{
    auto ruler = shownRuler(903);
    const QImage image = kittest::grab(ruler.get());
    const QColor line(QStringLiteral("#c7caca"));
    const QVector<kittest::Region> regions{
        {"bottom line", QRect(0, image.height() - 1, image.width(), 1), line},
    };
    KIT_COMPARE_REGIONS(image, regions, 0, QStringLiteral("ruler-row"));
    // The title text fits its 93 x 28 cell.
    auto *label = ruler->findChild<QLabel *>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("channel"));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) + 2 < 93);
    // This confirms the sum in shownRuler(): 998 px of row leave exactly 903 for the scroll area.
    QCOMPARE(ruler->scrollArea()->width(), 903);
}

TIMELINE_TEST_MAIN(TimeLineAxisTest)
#include "tst_timelineaxis.moc"

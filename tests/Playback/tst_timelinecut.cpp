// Cut selection and marks on the record rows: switching cut mode, dragging the lines, the
// release timer, right clicks, the mark menu and the marks as painted.
#include "TimeLineTest.h"

#include "TimeLine/LeftWindowWidget.h"
#include "Widgets/TickTimer.h"

#include <QLabel>
#include <QMenu>

using namespace timelinetest;

namespace {

// Painted pixels are compared with this exact colour, so a mark has to be drawn opaque and without
// smoothing.
const QColor kMark(QStringLiteral("#BC1717"));
const QColor kRecord(QStringLiteral("#5fbb0d"));
const QColor kPending(QStringLiteral("#0782ec"));

} // namespace

// The tests act through the time line's signals and methods or through mouse events on the rows,
// then read the state back from the rows widget. Row numbers passed in count from 1.
class TimeLineCutTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void switchedOnBeforeAnyPlayTime();
    void switchedOffOverABarEmitsTheRange();
    void switchedOffElsewhereSaysNoRecords();
    void rightClickDropsTheSelection();
    void silentSwitchParksTheLines();
    void stopLineCannotPassTheStartLine();
    void linesKeepTheirTimesThroughZoom_data();
    void linesKeepTheirTimesThroughZoom();
    void releaseTimerPicksTheTime();
    void cutLinesAsPainted();
    void addMarkOffABar();
    void markRowIsTheRowUnderThePoint();
    void marksAsPainted();
    void resetKeepsOrDropsMarks();
    void markMenuTexts();
    void badMarks();

private:
    // The time line owns the rows, so m_rows is valid only between init() and cleanup().
    std::unique_ptr<KVTimeLineWidget> m_timeLine;
    ChannelWindowWidget *m_rows = nullptr;
    // This collects the texts of the messages shown, so a test can tell a refused action from a
    // silent one.
    std::unique_ptr<Messages> m_messages;
    // The width is read at each call, so a position worked out after a zoom fits the new width.
    // Keep the time, not the x, across a zoom.
    double x(const QDateTime &time) const { return timeline::timeToX(time, m_rows->width()); }
    void setRow(int window, Records &records)
    {
        m_timeLine->refreshTimeLineRecord(window, records.list());
    }
    void click(int window, double atX, Qt::MouseButton button = Qt::LeftButton)
    {
        // Press and release fall on the same point, so this is a click and not a drag.
        mouseOnRows(m_rows, QEvent::MouseButtonPress, inRow(window, atX), button);
        mouseOnRows(m_rows, QEvent::MouseButtonRelease, inRow(window, atX), button);
    }
    void rightClick(int window, double atX)
    {
        // The right click opens the mark menu, which has to be closed again or it would stay open
        // over the steps that follow.
        click(window, atX, Qt::RightButton);
        m_rows->markMenu()->hide();
    }
};

void TimeLineCutTest::init()
{
    // The collector is there before the time line and goes after it, so it covers the whole life
    // of the widget.
    m_messages = std::make_unique<Messages>();
    m_timeLine = shownTimeLine(1000);
    m_rows = rowsOf(m_timeLine.get());
}

void TimeLineCutTest::cleanup()
{
    // The time line goes first, while the collector still exists; m_rows is cleared because it
    // would otherwise point at a destroyed widget.
    m_timeLine.reset();
    m_messages.reset();
    m_rows = nullptr;
}

void TimeLineCutTest::switchedOnBeforeAnyPlayTime()
{
    emit m_timeLine->signalEnableCutTimeLine(true);
    QVERIFY(m_rows->cutMode());
    QVERIFY(m_rows->cutLinesShown());
    // Without a play time the position is 0, and the lines are placed from it: the start on it and
    // the stop 25 px to its right.
    QCOMPARE(m_rows->cutStart().x(), 0.0);
    QCOMPARE(m_rows->cutStop().x(), 25.0);
    QCOMPARE(m_rows->playPosition(), QPointF(0, 0));
    // The bitmap shape means that a pixmap cursor, the scissors, has been set.
    QCOMPARE(m_rows->cursor().shape(), Qt::BitmapCursor);
}

void TimeLineCutTest::switchedOffOverABarEmitsTheRange()
{
    Records first;
    first.add(at(0, 0), at(1, 0));
    setRow(1, first);
    // The click selects row 1, whose records decide whether the range is accepted. At 1000 px, x
    // 100 is 02:24 and lies beside the bar, so the play position stays at 0.
    click(1, 100);
    QSignalSpy cut(m_timeLine.get(), &KVTimeLineWidget::signalCutTimeLine);
    emit m_timeLine->signalEnableCutTimeLine(true);
    // The range is judged when the mode is switched off: it ends in either the cut signal or a
    // message.
    emit m_timeLine->signalEnableCutTimeLine(false);
    QVERIFY(m_messages->texts.isEmpty());
    QCOMPARE(cut.count(), 1);
    QCOMPARE(cut.at(0).at(0).toDateTime(), at(0, 0));
    // At 1000 px the stop line at 25 stands for 2160 s, or 00:36:00, inside the bar that ends at
    // 01:00.
    QCOMPARE(cut.at(0).at(1).toDateTime(), timeline::dateTimeAtX(25, m_rows->width()));
    QVERIFY(!m_rows->cutMode());
    QCOMPARE(m_rows->cursor().shape(), Qt::ArrowCursor);
    // Off again: nothing more.
    emit m_timeLine->signalEnableCutTimeLine(false);
    QCOMPARE(cut.count(), 1);
}

void TimeLineCutTest::switchedOffElsewhereSaysNoRecords()
{
    Records first;
    first.add(at(10, 0), at(11, 0));
    setRow(1, first);
    QSignalSpy cut(m_timeLine.get(), &KVTimeLineWidget::signalCutTimeLine);
    emit m_timeLine->signalEnableCutTimeLine(true);
    emit m_timeLine->signalEnableCutTimeLine(false);
    // The lines stand near midnight while the bar begins at 10:00, so the message replaces the
    // signal. The mode ends all the same.
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("No records here!")});
    QCOMPARE(cut.count(), 0);
    QVERIFY(!m_rows->cutMode());
}

void TimeLineCutTest::rightClickDropsTheSelection()
{
    Records first;
    first.add(at(0, 0), at(1, 0));
    setRow(1, first);
    click(1, 10);
    QSignalSpy cut(m_timeLine.get(), &KVTimeLineWidget::signalCutTimeLine);
    emit m_timeLine->signalEnableCutTimeLine(true);
    // Once the right click has hidden the lines there is no selection left to judge, so switching
    // off sends neither a range nor a message.
    rightClick(1, 10);
    QVERIFY(!m_rows->cutLinesShown());
    QVERIFY(!m_rows->timeTip()->isVisible());
    emit m_timeLine->signalEnableCutTimeLine(false);
    QVERIFY(m_messages->texts.isEmpty());
    QCOMPARE(cut.count(), 0);
}

void TimeLineCutTest::silentSwitchParksTheLines()
{
    Records first;
    first.add(at(0, 0), at(1, 0));
    setRow(1, first);
    QSignalSpy cut(m_timeLine.get(), &KVTimeLineWidget::signalCutTimeLine);
    m_timeLine->setCutMode(true);
    QVERIFY(m_rows->cutMode());
    // Unlike the signal, setCutMode() puts both lines left of the visible area, with the start
    // still left of the stop. Switching off again is silent although row 1 has records.
    QCOMPARE(m_rows->cutStart().x(), -5.0);
    QCOMPARE(m_rows->cutStop().x(), -1.0);
    QVERIFY(m_rows->timeTip()->isVisible());
    m_timeLine->setCutMode(false);
    QVERIFY(!m_rows->cutMode());
    QVERIFY(!m_rows->timeTip()->isVisible());
    QCOMPARE(cut.count(), 0);
    QVERIFY(m_messages->texts.isEmpty());
}

void TimeLineCutTest::stopLineCannotPassTheStartLine()
{
    Records first;
    first.add(at(0, 0), at(12, 0));
    setRow(1, first);
    emit m_timeLine->signalEnableCutTimeLine(true);
    // A double click places the start at 200 and the stop 50 px to its right.
    mouseOnRows(m_rows, QEvent::MouseButtonDblClick, inRow(1, 200));
    QCOMPARE(m_rows->cutStart().x(), 200.0);
    QCOMPARE(m_rows->cutStop().x(), 250.0);
    // A press need not hit a line exactly: 252 is 2 px beside the stop line and still takes hold
    // of it.
    mouseOnRows(m_rows, QEvent::MouseButtonPress, inRow(1, 252));
    mouseOnRows(m_rows, QEvent::MouseMove, inRow(1, 230));
    QCOMPARE(m_rows->cutStop().x(), 230.0);
    QVERIFY(m_rows->timeTip()->isVisible());
    QLabel *tip = m_rows->timeTip();
    QCOMPARE(tip->text(),
             timeline::timeAtX(230, m_rows->width()).toString(QStringLiteral("hh:mm:ss")));
    // The time fits its tip, which stands at the pointer.
    QVERIFY(tip->fontMetrics().horizontalAdvance(tip->text()) <= tip->contentsRect().width());
    QCOMPARE(tip->pos(), inRow(1, 230).toPoint());
    // One pixel to the right of the start is the closest the stop line may come.
    mouseOnRows(m_rows, QEvent::MouseMove, inRow(1, 201));
    QCOMPARE(m_rows->cutStop().x(), 201.0);
    mouseOnRows(m_rows, QEvent::MouseMove, inRow(1, 190));
    QCOMPARE(m_rows->cutStop().x(), 201.0);
    mouseOnRows(m_rows, QEvent::MouseMove, inRow(1, 200));
    // Equality is refused too: a stop at 200 would make an empty range.
    QCOMPARE(m_rows->cutStop().x(), 201.0);
    // The release carries a position of its own, which must not move the line past the start
    // either.
    mouseOnRows(m_rows, QEvent::MouseButtonRelease, inRow(1, 150));
    QCOMPARE(m_rows->cutStop().x(), 201.0);
    QCOMPARE(m_rows->cutStart().x(), 200.0);
    // The start line moves only to the right.
    mouseOnRows(m_rows, QEvent::MouseButtonPress, inRow(1, 199));
    // The press at 199 was 1 px from the start line and 2 px from the stop line at 201, so the
    // start line is the one held here.
    mouseOnRows(m_rows, QEvent::MouseMove, inRow(1, 150));
    QCOMPARE(m_rows->cutStart().x(), 200.0);
    mouseOnRows(m_rows, QEvent::MouseMove, inRow(1, 210));
    QCOMPARE(m_rows->cutStart().x(), 210.0);
    mouseOnRows(m_rows, QEvent::MouseButtonRelease, inRow(1, 210));
    // Moves without a press on the rows, or outside them, do nothing.
    mouseOnRows(m_rows, QEvent::MouseMove, inRow(1, 300));
    QCOMPARE(m_rows->cutStart().x(), 210.0);
}

void TimeLineCutTest::linesKeepTheirTimesThroughZoom_data()
{
    QTest::addColumn<bool>("placedByDoubleClick");
    QTest::newRow("from the play position") << false;
    QTest::newRow("placed by a double click") << true;
}

void TimeLineCutTest::linesKeepTheirTimesThroughZoom()
{
    QFETCH(bool, placedByDoubleClick);
    Records first;
    first.add(at(8, 0), at(12, 0));
    setRow(1, first);
    // Row 1 is selected beside its bar: at 1000 px, x 5 is about 00:07.
    click(1, 5);
    // The play time gives the lines a place to start from, at 10:00 and 25 px further right.
    m_timeLine->updatePlayTime(1, at(10, 0));
    emit m_timeLine->signalEnableCutTimeLine(true);
    if (placedByDoubleClick)
        mouseOnRows(m_rows, QEvent::MouseButtonDblClick, inRow(1, x(at(9, 0))));
    // The times are read once, before any zoom. Reading them again after each step would hide an
    // error that builds up slowly.
    const QTime start = timeline::timeAtX(m_rows->cutStart().x(), m_rows->width());
    const QTime stop = timeline::timeAtX(m_rows->cutStop().x(), m_rows->width());
    QVERIFY(start < stop);
    for (int step = 0; step < 30; ++step) {
        m_timeLine->zoom_in();
        // Whole pixels are compared because the times were floored to seconds, so the exact
        // positions may differ by a fraction.
        QCOMPARE(int(m_rows->cutStart().x()), int(timeline::timeToX(start, m_rows->width())));
        QCOMPARE(int(m_rows->cutStop().x()), int(timeline::timeToX(stop, m_rows->width())));
    }
    m_timeLine->resetZoom();
    QCOMPARE(int(m_rows->cutStart().x()), int(timeline::timeToX(start, m_rows->width())));
}

void TimeLineCutTest::releaseTimerPicksTheTime()
{
    Records first;
    first.add(at(0, 0), at(12, 0)).add(at(20, 0), at(21, 0));
    setRow(1, first);
    click(1, 5);
    QSignalSpy picked(m_timeLine.get(), &KVTimeLineWidget::timeSelected);
    emit m_timeLine->signalEnableCutTimeLine(true);
    TickTimer *timer = m_rows->releaseTimer();
    // The test never waits these 600 ms: it calls tick() to let the time run out.
    QCOMPARE(timer->interval(), 600);
    QVERIFY(!timer->isActive());
    // The stop line is the dragged one after switching on; each drag ends on a bar.
    auto dragStop = [this](double from, double to) {
        // The press has to fall on the line's present place, so each drag starts where the one
        // before ended.
        mouseOnRows(m_rows, QEvent::MouseButtonPress, inRow(1, from));
        mouseOnRows(m_rows, QEvent::MouseMove, inRow(1, to));
        mouseOnRows(m_rows, QEvent::MouseButtonRelease, inRow(1, to));
    };
    // The first release only starts the timer and picks nothing, although it ends on a bar.
    dragStop(25, 60);
    QVERIFY(timer->isActive());
    QCOMPARE(picked.count(), 0);
    // Too soon after the last release: still nothing.
    dragStop(60, 70);
    QCOMPARE(picked.count(), 0);
    // The right click hides the lines while the timer is still running, which sets up the pick
    // below.
    rightClick(1, 70);
    QVERIFY(!m_rows->cutLinesShown());
    // One tick ends the wait, and the timer stops itself instead of repeating.
    timer->tick();
    QVERIFY(!timer->isActive());
    dragStop(70, 90);
    QCOMPARE(picked.count(), 1);
    // At 1000 px, x 90 is 02:09:36, inside the first bar.
    QCOMPARE(picked.at(0).at(0).toDateTime(), timeline::dateTimeAtX(90, m_rows->width()));
    QVERIFY(m_rows->cutLinesShown());
    QVERIFY(timer->isActive());
    QDateTime tm;
    // The same time can be fetched afterwards through the reference argument, without listening to
    // the signal.
    m_timeLine->onSlotGetTimeSelected(tm);
    QCOMPARE(tm, timeline::dateTimeAtX(90, m_rows->width()));
    // Off the bar a later release shows nothing and picks nothing.
    timer->tick();
    // 13:00 lies in the gap between the two bars. The timer has run out by now, so only the
    // missing record can stop the pick.
    dragStop(90, x(at(13, 0)));
    QCOMPARE(picked.count(), 1);
}

void TimeLineCutTest::cutLinesAsPainted()
{
    Records first;
    first.add(at(0, 0), at(12, 0));
    setRow(1, first);
    click(1, 5);
    emit m_timeLine->signalEnableCutTimeLine(true);
    mouseOnRows(m_rows, QEvent::MouseButtonDblClick, inRow(1, 300));
    const QImage image = kittest::grab(m_rows);
    // The lines begin at y 31, below the first row, and run 1093 px to the bottom of the 1124 px
    // high rows. The white strip lies in row 2, where no bar can cover it.
    const QVector<kittest::Region> regions{
        {"start line", QRect(300, 31, 1, 1093), QColor(0, 255, 0)},
        {"stop line", QRect(350, 31, 1, 1093), QColor(255, 0, 0)},
        {"beside the start line", QRect(302, 32, 1, 28), Qt::white},
    };
    KIT_COMPARE_REGIONS(image, regions, 0, QStringLiteral("cut-lines"));
    // No play line meanwhile.
    m_timeLine->updatePlayTime(1, at(3, 0));
    const QImage again = kittest::grab(m_rows);
    const int column = int(x(at(3, 0)));
    // The whole column at 03:00 is searched, because a play line could otherwise hide behind the
    // bar in row 1 and still show below it.
    for (int y = 0; y < 1124; ++y)
        QVERIFY(QColor(again.pixel(column, y)) != QColor(QStringLiteral("#ff5555")));
}

void TimeLineCutTest::addMarkOffABar()
{
    Records first;
    first.add(at(10, 0), at(12, 0));
    setRow(1, first);
    click(1, 5);
    QSignalSpy marks(m_timeLine.get(), &KVTimeLineWidget::signalMarkTimeMake);
    m_timeLine->setMarkMode(true);
    // Beside every record the menu opens, but there is no mark point yet.
    rightClick(1, x(at(15, 0)));
    // A negative x means that no mark point is set; (-10, 0) is that resting value.
    QCOMPARE(m_rows->markPoint(), QPointF(-10, 0));
    // Without a mark point both menu actions end silently, so not even the message about missing
    // records appears.
    m_rows->onSlotMenuNewFlag();
    m_rows->onSlotMenuDeleteFlag();
    QCOMPARE(marks.count(), 0);
    QVERIFY(m_messages->texts.isEmpty());

    // A mark point on row 1's bar; then row 2, without a bar there, is selected.
    const double onBar = int(x(at(11, 0)));
    // The x was cut to a whole pixel, so it can be compared with the stored point directly.
    rightClick(1, onBar);
    QCOMPARE(m_rows->markPoint().x(), onBar);
    QTest::mouseClick(m_timeLine->rows()->windowColumn(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(40, 31 + 15));
    // selectedRow() counts from 0, so the second row is 1 here, while setRow() and the mark signal
    // count from 1.
    QCOMPARE(m_rows->selectedRow(), 1);
    // Adding asks for a record in the selected row. Row 2 has none, so the valid point on row 1
    // does not help.
    m_rows->onSlotMenuNewFlag();
    QCOMPARE(m_messages->texts, QStringList{QStringLiteral("No records here!")});
    QCOMPARE(marks.count(), 0);
    // Deleting does not ask for a record and goes through with the same selection.
    m_rows->onSlotMenuDeleteFlag();
    QCOMPARE(marks.count(), 1);
    // The row sent is that of the mark point, row 1, although row 2 is selected.
    QCOMPARE(marks.at(0).at(0).toInt(), 1);
    QCOMPARE(marks.at(0).at(1).toDateTime(),
             timeline::dateTimeAtX(int(onBar), m_rows->width()));
    // The last argument tells the two actions apart: false deletes a mark, true adds one.
    QCOMPARE(marks.at(0).at(2).toBool(), false);

    // Mark mode off: the actions do nothing.
    m_timeLine->mark_flag();
    QVERIFY(!m_timeLine->markMode());
    m_rows->onSlotMenuDeleteFlag();
    QCOMPARE(marks.count(), 1);
}

void TimeLineCutTest::markRowIsTheRowUnderThePoint()
{
    Records first;
    first.add(at(10, 0), at(12, 0));
    setRow(1, first);
    click(1, 5);
    m_timeLine->mark_flag();
    QVERIFY(m_timeLine->markMode());
    QSignalSpy marks(m_timeLine.get(), &KVTimeLineWidget::signalMarkTimeMake);
    // The record test reads the selected row; the row sent is the one under the point.
    const double onBar = x(at(11, 0));
    // Row 5 has no records of its own. The point is accepted because the selected row 1 has a bar
    // at 11:00.
    rightClick(5, onBar);
    QVERIFY(m_rows->markPoint().x() >= 0);
    m_rows->onSlotMenuNewFlag();
    QCOMPARE(marks.count(), 1);
    QCOMPARE(marks.at(0).at(0).toInt(), 5);
    QCOMPARE(marks.at(0).at(2).toBool(), true);
    QVERIFY(m_messages->texts.isEmpty());
    // New marks from the page clear the point.
    emit m_timeLine->signalRefreshMarkInfo(5, {at(11, 0)});
    QCOMPARE(m_rows->markPoint(), QPointF(-10, 0));
    // With the point cleared, the same action no longer sends anything and the count stays at 1.
    m_rows->onSlotMenuNewFlag();
    QCOMPARE(marks.count(), 1);
}

void TimeLineCutTest::marksAsPainted()
{
    Records first;
    first.add(at(1, 0), at(2, 0));
    setRow(1, first);
    // The marks go to row 2, which has no records; the segment in row 1 is enough for them to be
    // drawn.
    emit m_timeLine->signalRefreshMarkInfo(2, {at(10, 0), at(14, 30)});
    QCOMPARE(m_rows->marks(2).size(), 2);
    const QImage image = kittest::grab(m_rows);
    // Row 2's marks start at the integer part of H / 36.
    const int top = int(1124.0 / 36);
    for (const QDateTime &mark : {at(10, 0), at(14, 30)}) {
        // A mark is 3 px wide with its time in the middle column: at 1000 px, 10:00 falls in
        // column 416 and the mark covers 415 to 417.
        const int left = int(x(mark)) - 1;
        const QVector<kittest::Region> regions{
            {"mark", QRect(left, top, 3, 29), kMark},
            {"left of the mark", QRect(left - 1, top, 1, 29), Qt::white},
            {"right of the mark", QRect(left + 3, top, 1, 29), Qt::white},
        };
        KIT_COMPARE_REGIONS(image, regions, 0, QStringLiteral("marks"));
    }
    // Without any segment no mark is drawn.
    emit m_timeLine->resetSearchLogInfo(1);
    const QImage empty = kittest::grab(m_rows);
    // Only row 1 was reset, so row 2 still holds its marks. They vanish from the picture because
    // the last segment is gone.
    QVERIFY(QColor(empty.pixel(int(x(at(10, 0))), top + 5)) != kMark);
}

void TimeLineCutTest::resetKeepsOrDropsMarks()
{
    Records first;
    first.add(at(1, 0), at(2, 0));
    setRow(3, first);
    emit m_timeLine->signalRefreshMarkInfo(3, {at(1, 30)});
    // A reset with a row number empties that row's records but keeps its marks; it also parks the
    // cut lines.
    emit m_timeLine->resetSearchLogInfo(3);
    QCOMPARE(m_rows->marks(3), QList<QDateTime>{at(1, 30)});
    QVERIFY(m_rows->records(3).isEmpty());
    QCOMPARE(m_rows->cutStart().x(), -5.0);
    QCOMPARE(m_rows->cutStop().x(), -1.0);
    // The records are filled in again, or the check after the next reset would pass without it
    // doing anything.
    setRow(3, first);
    // Row number 0 stands for a full reset, which drops the marks along with the records.
    emit m_timeLine->resetSearchLogInfo(0);
    QVERIFY(m_rows->marks(3).isEmpty());
    QVERIFY(m_rows->records(3).isEmpty());
}

void TimeLineCutTest::markMenuTexts()
{
    QMenu *menu = m_rows->markMenu();
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, (QStringList{QStringLiteral("Add mark"), QStringLiteral("-"),
                                 QStringLiteral("Delete mark")}));
    // The scissors are the project's own 32 x 32 pictures, hot spot in the middle.
    const QPixmap open(QStringLiteral(":/common/cut-open"));
    const QPixmap closed(QStringLiteral(":/common/cut-down"));
    // A picture missing from the resources would load as a null pixmap of size 0 x 0 and fail
    // here.
    QCOMPARE(open.size(), QSize(32, 32));
    QCOMPARE(closed.size(), QSize(32, 32));
    emit m_timeLine->signalEnableCutTimeLine(true);
    QCOMPARE(m_rows->cursor().hotSpot(), QPoint(16, 16));
    QVERIFY(!m_rows->cursor().pixmap().isNull());
}

void TimeLineCutTest::badMarks()
{
    Records first;
    first.add(at(1, 0), at(2, 0));
    setRow(1, first);
    // There are 36 rows counted from 1, so 37, 0 and -1 lie outside on both sides and must be
    // ignored.
    emit m_timeLine->signalRefreshMarkInfo(37, {at(1, 30)});
    emit m_timeLine->signalRefreshMarkInfo(0, {at(1, 30)});
    emit m_timeLine->signalRefreshMarkInfo(-1, {at(1, 30)});
    // Asking for a row out of range has to give an empty list as well.
    QVERIFY(m_rows->marks(37).isEmpty());
    QVERIFY(m_rows->marks(0).isEmpty());
    emit m_timeLine->signalRefreshMarkInfo(4, {QDateTime(), at(1, 30), QDateTime()});
    // Invalid times stay in the list and are passed over only when painting, so the size is 3
    // although one mark shows.
    QCOMPARE(m_rows->marks(4).size(), 3);
    const QImage image = kittest::grab(m_rows);
    // Row 4 begins at int(3 * 1124 / 36) = 93, and 5 px further down is well inside the 29 px high
    // mark.
    QCOMPARE(QColor(image.pixel(int(x(at(1, 30))), int(3 * 1124.0 / 36) + 5)), kMark);
    // The left end shows no mark of an invalid time.
    QVERIFY(QColor(image.pixel(0, int(3 * 1124.0 / 36) + 5)) != kMark);
}

TIMELINE_TEST_MAIN(TimeLineCutTest)
#include "tst_timelinecut.moc"

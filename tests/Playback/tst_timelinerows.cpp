// The record rows: bars, separators, the selection and the play line as painted; the
// questions the page asks, answered from those pixels; the window column; vertical paging.
#include "TimeLineTest.h"

#include "TimeLine/LeftWindowWidget.h"
#include "TimeLine/PlayTimeAxisWidget.h"
#include "TimeLine/TimeAxisWidget.h"

#include <QLabel>

using namespace timelinetest;

namespace {

// Drives a shown time line with records, presses, zooming and scrolling, then checks both what it
// paints and what it answers. Expected values come from pixel arithmetic done here or from a grab
// of the widget, so a drawing change and a wrong answer show up separately. Window numbers count
// from 1 in calls such as setRow and in the rowSelected signal, while selectedRow() counts from 0,
// with -1 for none. Positions come from x(), which depends on the current width of the rows, so
// they have to be taken after zooming.
const QColor kRecord(QStringLiteral("#5fbb0d"));
const QColor kWhite(Qt::white);
const QColor kSeparator(199, 202, 202);
const QColor kSelection(QStringLiteral("#0782ec"));
const QColor kPlayLine(QStringLiteral("#ff5555"));

// The 12-px bar band of a window row, two pixels in from both ends of a span.
QRect barBand(int window, double x1, double x2)
{
    const int top = int((window - 1) * timeline::kRowHeight) + 11;
    return QRect(int(x1) + 2, top, int(x2) - int(x1) - 3, 9);
}

// Scans one column from top up to but not including bottom. The caller must keep x and the range
// inside the image. QColor built from a pixel value drops its alpha, so only red, green and blue
// decide.
bool columnHasColour(const QImage &image, int x, int top, int bottom, const QColor &colour)
{
    for (int y = top; y < bottom; ++y) {
        if (QColor(image.pixel(x, y)) == colour)
            return true;
    }
    return false;
}

// An independent scan of a grab: a green pixel in the row's band over the columns from the
// integer part of left while left + width lies beyond them.
bool grabHasRecord(const QImage &image, int window, double left, int width)
{
    const int top = int((window - 1) * timeline::kRowHeight);
    // The fraction of left counts at the far end too: left = 10.7 with width 3 visits columns 10
    // to 13, four in all, because 13.7 still lies beyond 13. Columns left of the image are skipped
    // by the max.
    for (int x = std::max(0, int(left)); x < image.width() && left + width > x; ++x) {
        if (columnHasColour(image, x, top, top + 31, kRecord))
            return true;
    }
    return false;
}

} // namespace

// Qt Test runs the private slots as tests, feeds each one from the slot of the same name ending in
// _data if there is one, and calls init() and cleanup() around each data row as well. No test
// therefore sees records, zoom or selection left by another.
class TimeLineRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowGeometry_data();
    void rowGeometry();
    void pixelScan_data();
    void pixelScan();
    void barsAndSeparatorsAsPainted();
    void selectedRowOutlined();
    void playLineOnTheSelectedRowOnly();
    void playLineAcrossAllRows();
    void questions_data();
    void questions();
    void recordFromOfTheSelectedWindow();
    void pointBandFollowsThePicture();
    void onlyTheVisiblePartCounts();
    void firstRecordTime_data();
    void firstRecordTime();
    void timeSelected();
    void doubleClickOnABarEmitsTheTime();
    void rowsZoomWithTheirOwnMemory();
    void scrollToRowPagesByFour_data();
    void scrollToRowPagesByFour();
    void columnPressSelectsWithoutThePage();
    void channelTipWithoutAPage();
    void windowColumnAsPainted();
    void badInput();

private:
    std::unique_ptr<KVTimeLineWidget> m_timeLine;
    // Borrowed from m_timeLine and valid only between init() and cleanup().
    ChannelWindowWidget *m_rows = nullptr;
    // Uses the width at the moment of the call. A value kept from before a zoom or a resize points
    // at another time afterwards.
    double x(const QDateTime &time) const { return timeline::timeToX(time, m_rows->width()); }
    void setRow(int window, Records &records) { m_timeLine->refreshTimeLineRecord(window, records.list()); }
    // Selects a window the way a user does, with press and release at the same point. Afterwards
    // selectedRow() is window - 1. The default of 5 px from the left lies in the first minutes of
    // the day, away from the bars used here.
    void pressRow(int window, double atX = 5)
    {
        mouseOnRows(m_rows, QEvent::MouseButtonPress, inRow(window, atX));
        mouseOnRows(m_rows, QEvent::MouseButtonRelease, inRow(window, atX));
    }
};

void TimeLineRowsTest::init()
{
    m_timeLine = shownTimeLine(1000);
    m_rows = rowsOf(m_timeLine.get());
}

void TimeLineRowsTest::cleanup()
{
    m_timeLine.reset();
    // The rows go with the time line, so the pointer is cleared to keep it from dangling until the
    // next init().
    m_rows = nullptr;
}

void TimeLineRowsTest::rowGeometry_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("row");
    QTest::newRow("top") << 0.0 << 0;
    QTest::newRow("first separator is still row 0") << 30.0 << 0;
    // H / 36 is about 31.22: the lower rows' hit bands lie below their drawn bands.
    QTest::newRow("drawn row 2 starts at 31, its band at 31.22") << 31.0 << 0;
    QTest::newRow("row 2") << 31.3 << 1;
    // 1090 / 31.22 is 34.9, which gives row 34, although drawing in steps of 31 puts the same line
    // into row 35 (1090 / 31 = 35.2). The gap grows down the widget because 36 drawn rows fill
    // 1116 of its 1124 lines.
    QTest::newRow("drawn row 36, hit band 34") << 1090.0 << 34;
    QTest::newRow("last pixel") << 1123.0 << 35;
    // The result is not clamped: one past the last row comes back as 36, so callers have to check
    // the range themselves.
    QTest::newRow("below") << 1124.0 << 36;
    // -0.5 must round down to -1. Plain truncation towards zero would report the first row for a
    // point above the widget.
    QTest::newRow("above") << -0.5 << -1;
}

void TimeLineRowsTest::rowGeometry()
{
    QFETCH(double, y);
    QFETCH(int, row);
    QCOMPARE(timeline::rowAt(y, timeline::kRowsHeight), row);
}

void TimeLineRowsTest::pixelScan_data()
{
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<bool>("found");
    // A 10 x 10 image with one record pixel at (5, 5).
    QTest::newRow("covers the pixel") << QRectF(4, 4, 3, 3) << true;
    QTest::newRow("fraction of a left edge keeps its column") << QRectF(5.9, 5, 1, 1) << true;
    QTest::newRow("ends just before it") << QRectF(3, 3, 2, 2) << false;
    // The width 1.9 counts as 1, so the area ends at 4.5 and covers columns 3 and 4. With the full
    // width it would end at 5.4 and take in the pixel in column 5.
    QTest::newRow("width truncated") << QRectF(3.5, 5, 1.9, 1) << false;
    QTest::newRow("outside the image") << QRectF(20, 20, 5, 5) << false;
    // The part left of the image is cut off, not shifted: -3 + 9 ends at 6, so columns 0 to 5 are
    // searched and the last of them holds the pixel.
    QTest::newRow("negative left") << QRectF(-3, 5, 9, 1) << true;
    QTest::newRow("negative width") << QRectF(6, 5, -3, 1) << false;
}

void TimeLineRowsTest::pixelScan()
{
    QFETCH(QRectF, area);
    QFETCH(bool, found);
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixel(5, 5, timeline::kRecordColour);
    QCOMPARE(timeline::containsColour(image, area, timeline::kRecordColour), found);
    QCOMPARE(timeline::firstColumnOfColour(image, 0, 10, timeline::kRecordColour), 5);
    QCOMPARE(timeline::firstColumnOfColour(image, 6, 10, timeline::kRecordColour), -1);
    QVERIFY(!timeline::containsColour(QImage(), area, timeline::kRecordColour));
}

void TimeLineRowsTest::barsAndSeparatorsAsPainted()
{
    Records first;
    first.add(at(1, 0), at(2, 0)).add(at(10, 0), at(12, 30));
    setRow(1, first);
    Records midnight;
    // The fourth argument of at() is a day offset, so this record stops at 00:10 tomorrow. Only
    // its part up to midnight belongs to the picture, and the bar has to run to the right end.
    midnight.add(at(23, 50), at(0, 10, 0, 1));
    setRow(2, midnight);
    Records last;
    last.add(at(6, 0), at(7, 0));
    setRow(36, last);
    const QImage image = kittest::grab(m_rows);
    QCOMPARE(image.width(), m_rows->width());
    QCOMPARE(image.height(), 1124);
    const int right = m_rows->width();
    const QVector<kittest::Region> regions{
        {"row 1, 01:00 to 02:00", barBand(1, x(at(1, 0)), x(at(2, 0))), kRecord},
        {"row 1, 10:00 to 12:30", barBand(1, x(at(10, 0)), x(at(12, 30))), kRecord},
        {"row 1, between", barBand(1, x(at(2, 0)) + 2, x(at(10, 0)) - 2), kWhite},
        {"row 1 above its bar", QRect(0, 0, right, 9), kWhite},
        {"row 1 below its bar", QRect(0, 23, right, 7), kWhite},
        {"row 2 across midnight, to the right end",
         QRect(int(x(at(23, 50))) + 2, 31 + 11, right - int(x(at(23, 50))) - 2, 9), kRecord},
        {"row 2 before", QRect(0, 31 + 11, int(x(at(23, 50))) - 1, 9), kWhite},
        {"row 3 empty", QRect(0, 62, right, 29), kWhite},
        {"row 36", barBand(36, x(at(6, 0)), x(at(7, 0))), kRecord},
        {"separator 1", QRect(0, 30, right, 1), kSeparator},
        {"separator 2", QRect(0, 61, right, 1), kSeparator},
        {"separator 36", QRect(0, 1115, right, 1), kSeparator},
        {"below the rows", QRect(0, 1116, right, 8), kWhite},
    };
    KIT_COMPARE_REGIONS(image, regions, 0, QStringLiteral("rows-bars"));
    // The bar's band is 12 px high, centred in its row.
    const int column = int(x(at(11, 0)));
    for (int y = 0; y < 31; ++y) {
        const bool inBar = y >= 10 && y < 22;
        QVERIFY2((QColor(image.pixel(column, y)) == kRecord) == inBar,
                 qPrintable(QStringLiteral("y %1").arg(y)));
    }
}

void TimeLineRowsTest::selectedRowOutlined()
{
    pressRow(3);
    QCOMPARE(m_rows->selectedRow(), 2);
    const QImage image = kittest::grab(m_rows);
    const int right = m_rows->width();
    const QVector<kittest::Region> regions{
        {"top", QRect(0, 62, right - 1, 1), kSelection},
        {"bottom", QRect(0, 91, right - 1, 1), kSelection},
        {"right", QRect(right - 1, 62, 1, 30), kSelection},
        {"inside", QRect(0, 63, right - 1, 28), kWhite},
        {"separator below", QRect(0, 92, right, 1), kSeparator},
        {"row 2 untouched", QRect(0, 31, right, 30), kWhite},
    };
    KIT_COMPARE_REGIONS(image, regions, 0, QStringLiteral("rows-selection"));
}

void TimeLineRowsTest::playLineOnTheSelectedRowOnly()
{
    Records third;
    third.add(at(10, 0), at(12, 30));
    setRow(3, third);
    Records first;
    // Row 1 gets a bar at the same hours, so the play line's absence there can only come from the
    // selection and not from a missing record.
    first.add(at(10, 0), at(12, 30));
    setRow(1, first);
    pressRow(3);
    m_timeLine->updatePlayTime(3, at(11, 0));
    const int column = int(x(at(11, 0)));
    QImage image = kittest::grab(m_rows);
    QVERIFY(columnHasColour(image, column, 63, 91, kPlayLine));
    for (int y = 63; y < 91; ++y)
        QCOMPARE(QColor(image.pixel(column, y)), kPlayLine);
    QVERIFY(!columnHasColour(image, column, 0, 62, kPlayLine));
    QVERIFY(!columnHasColour(image, column, 92, 1124, kPlayLine));

    // Outside the selected row's records, or hidden, there is no play line.
    m_timeLine->updatePlayTime(3, at(15, 0));
    image = kittest::grab(m_rows);
    QVERIFY(!columnHasColour(image, int(x(at(15, 0))), 0, 1124, kPlayLine));
    // The time goes back into the record before the line is hidden. At 15:00 it would be missing
    // anyway and the check would prove nothing about setPlayLineVisible.
    m_timeLine->updatePlayTime(3, at(11, 0));
    m_timeLine->setPlayLineVisible(false);
    image = kittest::grab(m_rows);
    QVERIFY(!columnHasColour(image, column, 0, 1124, kPlayLine));
    m_timeLine->setPlayLineVisible(true);
    image = kittest::grab(m_rows);
    QVERIFY(columnHasColour(image, column, 63, 91, kPlayLine));
}

void TimeLineRowsTest::playLineAcrossAllRows()
{
    Records first;
    first.add(at(10, 0), at(12, 30));
    setRow(1, first);
    pressRow(3);
    m_timeLine->setPlayLineAllRows(true);
    // Window 5 is not the selected one and has no record at 16:00. In this mode neither matters,
    // and the line still has to appear.
    m_timeLine->updatePlayTime(5, at(16, 0));
    const int column = int(x(at(16, 0)));
    const QImage image = kittest::grab(m_rows);
    // The loop covers separators and the 8 lines below the last row as well, so the play line must
    // be drawn over the full 1124 lines without gaps.
    for (int y = 0; y < 1124; ++y) {
        if (y >= 62 && y <= 91)
            continue; // the selection's outline crosses it
        QCOMPARE(QColor(image.pixel(column, y)), kPlayLine);
    }
    // A double click puts it back on the selected row alone.
    mouseOnRows(m_rows, QEvent::MouseButtonDblClick, inRow(3, 100));
    QVERIFY(!m_rows->playLineAllRows());
}

void TimeLineRowsTest::questions_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<bool>("answer");
    // Row 1 records 01:00-02:00 and 10:00-12:30, row 2 23:00 to midnight.
    QTest::newRow("point inside a bar") << 1 << at(1, 30) << at(1, 30) << true;
    QTest::newRow("point between bars") << 1 << at(5, 0) << at(5, 0) << false;
    QTest::newRow("range over a bar") << 1 << at(3, 0) << at(11, 0) << true;
    QTest::newRow("range between bars") << 1 << at(3, 0) << at(9, 0) << false;
    QTest::newRow("other row's bar does not count") << 3 << at(1, 30) << at(1, 30) << false;
    QTest::newRow("invalid from") << 1 << QDateTime() << at(1, 30) << false;
    QTest::newRow("no to: a record from then on") << 1 << at(11, 0) << QDateTime() << true;
    QTest::newRow("no to: after the last record's stop") << 1 << at(13, 0) << QDateTime() << false;
    // Without an end the whole date and time counts, not just the time of day: 13:00 yesterday
    // lies before today's 12:30 stop, so there is a record to come.
    QTest::newRow("no to: a day earlier") << 1 << at(13, 0, 0, -1) << QDateTime() << true;
    QTest::newRow("no to: a day later") << 1 << at(1, 0, 0, 1) << QDateTime() << false;
    // A record that runs to midnight last counts for 23:59:58. An ordinary stop such as 12:30
    // still counts at that very second, as the test of the selected window shows, so midnight is a
    // case of its own.
    QTest::newRow("23:59:59 with a record to midnight") << 2 << at(23, 59, 59) << QDateTime()
                                                        << false;
    QTest::newRow("23:59:58 with a record to midnight") << 2 << at(23, 59, 58) << QDateTime()
                                                        << true;
    QTest::newRow("row 0") << 0 << at(1, 30) << at(1, 30) << false;
    QTest::newRow("row -1") << -1 << at(1, 30) << at(1, 30) << false;
    QTest::newRow("row 37") << 37 << at(1, 30) << at(1, 30) << false;
    QTest::newRow("row 37 without to") << 37 << at(1, 30) << QDateTime() << false;
    QTest::newRow("row 0 without to") << 0 << at(1, 30) << QDateTime() << false;
}

void TimeLineRowsTest::questions()
{
    QFETCH(int, row);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(bool, answer);
    Records first;
    // The later record is added first. Asking from 11:00 without an end must still find it, so the
    // answer may not rest on the entry added last, which stops at 02:00.
    first.add(at(10, 0), at(12, 30)).add(at(1, 0), at(2, 0));
    setRow(1, first);
    Records second;
    // Midnight at the end of the day has to be written as 00:00 with a day offset of 1. Without
    // the offset the stop would lie before the start.
    second.add(at(23, 0), at(0, 0, 0, 1));
    setRow(2, second);
    QCOMPARE(m_timeLine->hasRecord(row, from, to), answer);
}

void TimeLineRowsTest::recordFromOfTheSelectedWindow()
{
    Records first;
    first.add(at(10, 0), at(12, 30));
    setRow(2, first);
    // Row 0 asks about the selected window.
    QVERIFY(!m_rows->hasRecordFrom(0, at(9, 0)));
    pressRow(2);
    QVERIFY(m_rows->hasRecordFrom(0, at(9, 0)));
    // A negative row means the selected window just as 0 does. The stop itself still counts, so
    // 12:30 is answered with yes and 12:31 with no.
    QVERIFY(m_rows->hasRecordFrom(-3, at(12, 30)));
    QVERIFY(!m_rows->hasRecordFrom(0, at(12, 31)));
    QVERIFY(!m_rows->hasRecordFrom(0, QDateTime()));
}

void TimeLineRowsTest::pointBandFollowsThePicture()
{
    // With from equal to to, the answer is whatever a 3-px band round x(from) shows.
    Records first;
    first.add(at(1, 0), at(2, 0));
    setRow(1, first);
    const QImage image = kittest::grab(m_rows);
    int yes = 0;
    int no = 0;
    // Steps of 20 seconds are finer than a pixel: at a width of 900 px one pixel is 96 seconds.
    // The walk from 00:50 to 02:10 therefore meets the columns at both ends of the bar, where
    // rounding differences would show.
    for (QDateTime t = at(0, 50); t <= at(2, 10); t = t.addSecs(20)) {
        const bool shown = grabHasRecord(image, 1, x(t) - 1, 3);
        QCOMPARE(m_timeLine->hasRecord(1, t, t), shown);
        shown ? ++yes : ++no;
    }
    // Guards the loop itself: if the grab showed green everywhere or nowhere, the comparisons
    // could agree without testing an edge.
    QVERIFY(yes > 0 && no > 0);
}

void TimeLineRowsTest::onlyTheVisiblePartCounts()
{
    Records first;
    first.add(at(1, 0), at(2, 0)).add(at(8, 0), at(9, 0));
    setRow(1, first);
    for (int level = 0; level < 20; ++level)
        m_timeLine->zoom_in();
    // Scroll so that the view starts at 05:00: the 01:00 bar lies out of view.
    m_timeLine->scrollBarToValue(at(5, 0));
    QScrollArea *area = m_timeLine->rows()->rightArea();
    // The ruler places the time; the rows take over its scroll value.
    QCOMPARE(m_timeLine->ruler()->hScrollValue(), int(x(at(5, 0))));
    QCOMPARE(area->horizontalScrollBar()->value(), int(x(at(5, 0))));
    // The range contains the whole 01:00 bar, but only 05:00 to 05:30 of it is in view, and that
    // part is white.
    QVERIFY(!m_timeLine->hasRecord(1, at(0, 30), at(5, 30)));
    QVERIFY(!m_timeLine->hasRecord(1, at(1, 30), at(1, 30)));
    // A range reaching into the view finds the bar there.
    const QDateTime visibleEnd = timeline::dateTimeAtX(
        area->horizontalScrollBar()->value() + area->viewport()->width() - 5, m_rows->width());
    // A precondition for the two checks below: if 08:30 were not yet in view, they would fail
    // because of the scroll position and not because of the answer.
    QVERIFY(visibleEnd > at(8, 30));
    QVERIFY(m_timeLine->hasRecord(1, at(0, 30), at(8, 30)));
    QVERIFY(m_timeLine->hasRecord(1, at(8, 30), at(8, 30)));
}

void TimeLineRowsTest::firstRecordTime_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("level 0") << 0;
    QTest::newRow("level 40, start out of view") << 40;
    QTest::newRow("level 80") << 80;
}

void TimeLineRowsTest::firstRecordTime()
{
    QFETCH(int, level);
    Records first;
    // Added out of order, so the expected 10:00 is the leftmost bar and not the first one added.
    first.add(at(13, 0), at(14, 0)).add(at(10, 0), at(10, 30));
    setRow(4, first);
    for (int step = 0; step < level; ++step)
        m_timeLine->zoom_in();
    QCOMPARE(m_timeLine->rows()->zoomLevel(), level);
    QDateTime tm;
    m_timeLine->onSlotGetFirstTimeSelected(tm, 4);
    QVERIFY(tm.isValid());
    QCOMPARE(tm.date(), today());
    // The leftmost green pixel: within one pixel of 10:00.
    const double secondsPerPixel = 86400.0 / m_rows->width();
    QVERIFY2(qAbs(at(10, 0).secsTo(tm)) <= secondsPerPixel + 1, qPrintable(tm.toString()));
    if (level == 0) {
        // Drawing only the row's band answers as a grab of the whole rows does.
        const QImage image = kittest::grab(m_rows);
        const int column = timeline::firstColumnOfColour(image, 3 * 31, 4 * 31,
                                                         timeline::kRecordColour);
        QVERIFY(column > 0);
        // Turns the column back into a time by cutting to whole seconds. With a width of 1000 and
        // column 417 that is 36028.8, so 36028 seconds or 10:00:28.
        QCOMPARE(tm.time(), QTime(0, 0).addSecs(int(column / (m_rows->width() / 86400.0))));
    }

    // A row without bars gives midnight today; rows out of range leave tm as it was.
    m_timeLine->onSlotGetFirstTimeSelected(tm, 5);
    QCOMPARE(tm, at(0, 0));
    QDateTime untouched = at(7, 7);
    m_timeLine->onSlotGetFirstTimeSelected(untouched, 37);
    QCOMPARE(untouched, at(7, 7));
    m_timeLine->onSlotGetFirstTimeSelected(untouched, 0);
    QCOMPARE(untouched, at(7, 7));
}

void TimeLineRowsTest::timeSelected()
{
    Records first;
    first.add(at(1, 0), at(2, 0)).add(at(10, 0), at(12, 30));
    setRow(1, first);
    // Before any double click the point is left of the day.
    QDateTime tm;
    m_timeLine->onSlotGetTimeSelected(tm);
    QVERIFY(!tm.isValid());

    // Inside an earlier record: the time at the point, on the label's date.
    m_timeLine->setDateText(QStringLiteral("2025-12-24"));
    const double inFirst = x(at(1, 30));
    mouseOnRows(m_rows, QEvent::MouseButtonDblClick, inRow(1, inFirst));
    m_timeLine->onSlotGetTimeSelected(tm);
    QCOMPARE(tm.date(), QDate(2025, 12, 24));
    // Compared through the same conversion as the click point and not with 01:30 itself, since a
    // pixel stands for many seconds.
    QCOMPARE(tm.time(), timeline::timeAtX(inFirst, m_rows->width()));

    // An empty or malformed label keeps the rows' date.
    m_timeLine->setDateText(QString());
    m_timeLine->onSlotGetTimeSelected(tm);
    QCOMPARE(tm.date(), today());
    m_timeLine->setDateText(QStringLiteral("2025-13-45"));
    m_timeLine->onSlotGetTimeSelected(tm);
    QCOMPARE(tm.date(), today());
    QCOMPARE(m_timeLine->selectedDate(), QDate());

    // Past the start of the row's last record: untouched, as the page expects.
    mouseOnRows(m_rows, QEvent::MouseButtonDblClick, inRow(1, x(at(11, 0))));
    // A recognisable time is put in first, so that an unchanged value can be told from one that
    // was written.
    QDateTime kept = at(3, 3, 3);
    m_timeLine->onSlotGetTimeSelected(kept);
    QCOMPARE(kept, at(3, 3, 3));
}

void TimeLineRowsTest::doubleClickOnABarEmitsTheTime()
{
    Records first;
    first.add(at(10, 0), at(12, 30));
    setRow(2, first);
    QSignalSpy picked(m_timeLine.get(), &KVTimeLineWidget::timeSelected);
    QSignalSpy selected(m_timeLine.get(), &KVTimeLineWidget::rowSelected);
    const QPointF onBar = inRow(2, x(at(11, 0)));
    mouseOnRows(m_rows, QEvent::MouseButtonPress, onBar);
    mouseOnRows(m_rows, QEvent::MouseButtonRelease, onBar);
    // A plain click reports the window number, 2, and picks no time; that takes the double click
    // below.
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 2);
    mouseOnRows(m_rows, QEvent::MouseButtonDblClick, onBar);
    QCOMPARE(picked.count(), 1);
    const QDateTime time = picked.at(0).at(0).toDateTime();
    QCOMPARE(time.date(), today());
    QCOMPARE(time.time(), timeline::timeAtX(onBar.x(), m_rows->width()));
    // Off the bar nothing is picked, and the right button picks nothing.
    mouseOnRows(m_rows, QEvent::MouseButtonDblClick, inRow(2, x(at(15, 0))));
    mouseOnRows(m_rows, QEvent::MouseButtonDblClick, onBar, Qt::RightButton);
    // Still the one signal from the double click on the bar: neither of the last two added
    // another.
    QCOMPARE(picked.count(), 1);
}

void TimeLineRowsTest::rowsZoomWithTheirOwnMemory()
{
    WindowLogInfoWidget *rows = m_timeLine->rows();
    const int level0 = m_rows->width();
    QCOMPARE(level0, rows->rightArea()->viewport()->width());
    QVector<int> widths{level0};
    for (int level = 1; level <= 25; ++level) {
        // Zooms the rows alone, without the ruler. The loops go up 25 levels and down again, so
        // both stand at level 0 when zoom_in() moves them together further down.
        rows->zoom(1);
        widths << m_rows->width();
        QCOMPARE(m_rows->divisionCount(), level < 20 ? 24 : 48);
    }
    // Entering level 20 also doubles the divisions. The width is cut to whole pixels: 5001 * 1.9
    // is 9501.9 and gives 9501.
    QCOMPARE(widths[20], int(widths[19] * 1.9));
    // Zooming out must return the exact earlier widths. Dividing would not do, because the cut
    // fraction is lost: 9501 / 1.9 is 5000.5, which gives 5000 and not 5001.
    for (int level = 24; level >= 0; --level) {
        rows->zoom(-1);
        QCOMPARE(m_rows->width(), widths[level]);
    }
    // The rows follow the ruler's scroll value and back.
    for (int level = 0; level < 10; ++level)
        m_timeLine->zoom_in();
    m_timeLine->ruler()->onSlotSetHScrollValue(200);
    QCOMPARE(rows->rightArea()->horizontalScrollBar()->value(), 200);
    rows->onSlotSetHScrollValue(150);
    QCOMPARE(m_timeLine->ruler()->hScrollValue(), 150);
    m_timeLine->resize(1100, m_timeLine->height());
    // Lets pending resize and layout events arrive before the checks. A new width drops the zoom
    // and fits the rows to the viewport again.
    QCoreApplication::processEvents();
    QCOMPARE(rows->zoomLevel(), 0);
    QCOMPARE(m_rows->width(), rows->rightArea()->viewport()->width());
}

void TimeLineRowsTest::scrollToRowPagesByFour_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("toEnd");
    QTest::newRow("row 1") << 1 << 0 << false;
    QTest::newRow("row 4") << 4 << 0 << false;
    // The page is (row - 1) / 4 in whole numbers: rows 1 to 4 give 0, row 5 gives 1 and row 33
    // gives 8. From row 34 on the view goes to the end instead.
    QTest::newRow("row 5") << 5 << 1 << false;
    QTest::newRow("row 33") << 33 << 8 << false;
    QTest::newRow("row 34") << 34 << 0 << true;
    QTest::newRow("row 35") << 35 << 0 << true;
    QTest::newRow("row 36") << 36 << 0 << true;
}

void TimeLineRowsTest::scrollToRowPagesByFour()
{
    QFETCH(int, row);
    QFETCH(int, pages);
    QFETCH(bool, toEnd);
    QScrollBar *left = m_timeLine->rows()->leftArea()->verticalScrollBar();
    QScrollBar *right = m_timeLine->rows()->rightArea()->verticalScrollBar();
    // The visible height is 119 px, a little less than four rows of 31, and it is also the page
    // step that the scroll area sets.
    QCOMPARE(left->maximum(), 1124 - 119);
    QSignalSpy pageSelection(m_timeLine.get(), &KVTimeLineWidget::rowSelected);
    m_timeLine->scrollToRow(row);
    // The row number is added to the pages in pixels. Row 5 gives 5 + 119 = 124, exactly the drawn
    // top of window 5, while row 33 gives 33 + 8 * 119 = 985, within the maximum of 1005.
    const int expected = toEnd ? left->maximum() : std::min(left->maximum(), row + left->pageStep() * pages);
    QCOMPARE(left->value(), expected);
    QCOMPARE(right->value(), expected);
    QCOMPARE(m_rows->selectedRow(), row - 1);
    QCOMPARE(m_timeLine->rows()->windowColumn()->selectedRow(), row - 1);
    // Scrolling by call selects the row in both halves but stays silent, so a page that calls it
    // gets no rowSelected back.
    QCOMPARE(pageSelection.count(), 0);
}

void TimeLineRowsTest::columnPressSelectsWithoutThePage()
{
    LeftWindowWidget *column = m_timeLine->rows()->windowColumn();
    QSignalSpy pageSelection(m_timeLine.get(), &KVTimeLineWidget::rowSelected);
    // 31 * 2 + 12 lies in the third row, index 2.
    QTest::mousePress(column, Qt::LeftButton, Qt::NoModifier, QPoint(40, 31 * 2 + 12));
    QTest::mouseRelease(column, Qt::LeftButton, Qt::NoModifier, QPoint(40, 31 * 2 + 12));
    QCOMPARE(column->selectedRow(), 2);
    QCOMPARE(m_rows->selectedRow(), 2);
    QCOMPARE(pageSelection.count(), 0);
    // A press on the record rows reaches the page and the column.
    pressRow(5);
    QCOMPARE(pageSelection.count(), 1);
    QCOMPARE(pageSelection.at(0).at(0).toInt(), 5);
    QCOMPARE(column->selectedRow(), 4);
}

void TimeLineRowsTest::channelTipWithoutAPage()
{
    LeftWindowWidget *column = m_timeLine->rows()->windowColumn();
    QLabel *tip = column->channelTip();
    QVERIFY(tip->isWindow());
    QVERIFY(!tip->isVisible());
    const QPoint pos(40, 31 * 3 + 10);
    QTest::mousePress(column, Qt::LeftButton, Qt::NoModifier, pos);
    // Built by hand so that the event carries the held left button together with the move, which
    // is what brings up the tip.
    QMouseEvent move(QEvent::MouseMove, pos + QPoint(2, 0), column->mapToGlobal(pos + QPoint(2, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(column, &move);
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("channel not exists!"));
    QCOMPARE(column->selectedRow(), 3);
    QTest::mouseRelease(column, Qt::LeftButton, Qt::NoModifier, pos);
    QVERIFY(!tip->isVisible());

    // With the page answering, the window's own channel is asked for.
    QList<int> asked;
    LeftWindowWidget::setWindowChannelSource([&asked](int window, int *device, int *channel) {
        asked << window;
        *device = 0;
        *channel = 0;
    });
    QTest::mousePress(column, Qt::LeftButton, Qt::NoModifier, pos);
    QApplication::sendEvent(column, &move);
    // The source is shared by the whole class and its lambda refers to the local list. It is taken
    // out before the comparison, because a failing QCOMPARE returns at once and would leave it
    // behind with a dead reference.
    LeftWindowWidget::setWindowChannelSource(nullptr);
    // Asked exactly once, and with the window number 4 for the row with index 3.
    QCOMPARE(asked, QList<int>{4});
    QTest::mouseRelease(column, Qt::LeftButton, Qt::NoModifier, pos);
}

void TimeLineRowsTest::windowColumnAsPainted()
{
    LeftWindowWidget *column = m_timeLine->rows()->windowColumn();
    QCOMPARE(column->size(), QSize(93, 1124));
    column->setSelectedRow(2);
    const QImage image = kittest::grab(column);
    const QVector<kittest::Region> regions{
        {"separator below window 3", QRect(0, 92, 93, 1), kSeparator},
        {"selection top", QRect(1, 31, 91, 1), QColor(7, 130, 236)},
        {"selection left", QRect(0, 31, 1, 30), QColor(7, 130, 236)},
    };
    KIT_COMPARE_REGIONS(image, regions, 0, QStringLiteral("window-column"));
    // The longest name fits beside its row with room to spare.
    QFont font = column->font();
    font.setFamily(QString::fromUtf8("微软雅黑"));
    font.setPixelSize(12);
    QVERIFY(5 + QFontMetrics(font).horizontalAdvance(QStringLiteral("window36")) < 93);
    bool ink = false;
    for (int x = 5; x < 60 && !ink; ++x)
        ink = qGray(image.pixel(x, int(31 * 0.7 + 35 * 31 - 3))) < 128;
    QVERIFY(ink);
}

void TimeLineRowsTest::badInput()
{
    Records wrong;
    wrong.add(at(12, 0), at(11, 0));   // stop before start
    wrong.add(at(14, 0), at(15, 0, 0, -1)); // stop a day before start
    setRow(1, wrong);
    Records elsewhere;
    elsewhere.add(at(1, 0), at(23, 0));
    // Window numbers outside 1 to 36 must be dropped. If one were mapped to some row, its bar of
    // 22 hours would fill most of that row and the scan below would meet it.
    for (int row : {0, -1, 37, 1000})
        setRow(row, elsewhere);
    QList<RecordAttribute *> nulls{nullptr};
    m_timeLine->refreshTimeLineRecord(3, nulls);
    const QImage image = kittest::grab(m_rows);
    for (int y = 0; y < image.height(); ++y) {
        // Every seventh column is enough: the narrowest bar that could appear here by mistake
        // lasts an hour, about 37 px at a width of 900.
        for (int x = 0; x < image.width(); x += 7)
            QVERIFY(QColor(image.pixel(x, y)) != kRecord);
    }
    QVERIFY(!m_timeLine->hasRecord(1, at(11, 30), at(11, 30)));
    m_timeLine->updatePlayTime(1, QDateTime());
    m_timeLine->updatePlayTime(37, at(1, 0));
    m_timeLine->updatePlayTime(-1, at(1, 0));
    m_timeLine->scrollToRow(0);
    m_timeLine->scrollToRow(37);
    m_timeLine->rows()->windowColumn()->setSelectedRow(99);
    // None of the calls above with a row out of range may select anything, so the state is still
    // that of a fresh widget.
    QCOMPARE(m_rows->selectedRow(), -1);
    m_timeLine->scrollBarToValue(QDateTime());
    QCOMPARE(m_timeLine->ruler()->hScrollValue(), 0);
    QVERIFY(!m_timeLine->hasRecord(1, QDateTime(), QDateTime()));
    // An area reaching past the right or the lower edge is refused as a whole, not cut to the
    // widget.
    QVERIFY(!m_rows->hitTest(QRectF(0, 0, m_rows->width() + 1, 10)));
    QVERIFY(!m_rows->hitTest(QRectF(0, 0, 10, 2000)));
    // Created without a time line or scroll area around it, so the questions have to cope without
    // a visible part to look at.
    ChannelWindowWidget orphan;
    QVERIFY(!orphan.hitTest(QRectF(0, 0, 1, 1)));
    QDateTime tm;
    orphan.onSlotGetTheFirstRecordTime(tm, 1);
    QCOMPARE(tm.time(), QTime(0, 0));
}

TIMELINE_TEST_MAIN(TimeLineRowsTest)
#include "tst_timelinerows.moc"

// The time line as the page sees it: its tool bar, the signals it relays, the slots and
// methods the page calls, and the mark list travelling through queued connections.
#include "TimeLineTest.h"

#include "TimeLine/OperatorToolwidget.h"
#include "TimeLine/PlayTimeAxisWidget.h"
#include "TimeLine/TimeAxisWidget.h"
#include "Widgets/PushButton.h"

#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>

#include <cmath>

using namespace timelinetest;

namespace {

// Sends the mark list through a queued connection, as the page's own signal does.
class MarkSender : public QObject
{
    Q_OBJECT

signals:
    // A queued connection copies its arguments into an event, so Qt must know QList<QDateTime> as
    // a meta type before this signal can be connected that way.
    void marks(int row, QList<QDateTime> list);
};


} // namespace

// QtTest runs init() and cleanup() around each case and each data row, so zoom, marks, records and
// the label text set by one run never reach the next.
class TimeLineWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toolBarItems();
    void dayButtonsOnlyEmit_data();
    void dayButtonsOnlyEmit();
    void pictureButtons_data();
    void pictureButtons();
    void wheelZoomsRulerAndRows_data();
    void wheelZoomsRulerAndRows();
    void wheelThenButtonMeetAgain();
    void markListTravelsQueued();
    void relaysTheRowsSignals();
    void dateOfTheLabel_data();
    void dateOfTheLabel();
    void frameAndLayout();

private:
    // Owns the widget under test. The tool bar, ruler and rows pointers that the cases take from
    // it are valid only until cleanup().
    std::unique_ptr<KVTimeLineWidget> m_timeLine;
};

void TimeLineWidgetTest::init()
{
    m_timeLine = shownTimeLine(1000);
}

void TimeLineWidgetTest::cleanup()
{
    m_timeLine.reset();
}

void TimeLineWidgetTest::toolBarItems()
{
    OperatorToolwidget *bar = m_timeLine->toolBar();
    QCOMPARE(bar->prevDayButton()->text(), QStringLiteral("prev day"));
    QCOMPARE(bar->nextDayButton()->text(), QStringLiteral("next day"));
    QCOMPARE(bar->prevDayButton()->size(), QSize(57, 22));
    QCOMPARE(bar->nextDayButton()->size(), QSize(57, 22));
    // Compared with a literal, so the widget has to start on this fixed day and not on the clock's
    // date.
    QCOMPARE(bar->dateLabel()->text(), QStringLiteral("2026-01-01"));
    QCOMPARE(m_timeLine->selectedDate(), today());
    // Left to right: the day buttons, the date in the middle, then the five pictures.
    QList<QWidget *> order{bar->prevDayButton(), bar->nextDayButton(), bar->dateLabel(),
                           bar->leftButton(), bar->rightButton(), bar->zoomInButton(),
                           bar->zoomOutButton(), bar->markButton()};
    // QRect::right() is the last pixel inside, so neighbours may touch but not overlap: a button
    // at x 10 that is 57 wide ends at 66, and the next may start at 67.
    for (int i = 1; i < order.size(); ++i)
        QVERIFY(order[i - 1]->geometry().right() < order[i]->geometry().left());
    QVERIFY(bar->markButton()->geometry().right() < bar->width());
    const QImage image = kittest::grab(bar);
    QCOMPARE(QColor(image.pixel(bar->width() / 4, 2)), QColor(Qt::white));
    // The day texts fit their buttons.
    QVERIFY(bar->prevDayButton()->fontMetrics().horizontalAdvance(
                bar->prevDayButton()->text()) < 55);
    // The text width above is measured in this font; a larger one could pass the limit of 55 out
    // of the button's 57 pixels.
    QCOMPARE(bar->prevDayButton()->font().pixelSize(), 12);
}

void TimeLineWidgetTest::dayButtonsOnlyEmit_data()
{
    QTest::addColumn<bool>("next");
    QTest::newRow("prev day") << false;
    QTest::newRow("next day") << true;
}

// A click has to raise the matching signal and do nothing else. Both signals are watched, so
// raising the wrong one or both fails, and the label and the stored record are read afterwards to
// show that the widget does not change the day by itself.
void TimeLineWidgetTest::dayButtonsOnlyEmit()
{
    QFETCH(bool, next);
    Records records;
    records.add(at(1, 0), at(2, 0));
    m_timeLine->refreshTimeLineRecord(1, records.list());
    // A day other than the starting one: a click that moved the date or fell back to today would
    // show in the label.
    m_timeLine->setDateText(QStringLiteral("2025-12-31"));
    QSignalSpy prev(m_timeLine.get(), &KVTimeLineWidget::signalSelectPrevDay);
    QSignalSpy following(m_timeLine.get(), &KVTimeLineWidget::signalSelectNextDay);
    OperatorToolwidget *bar = m_timeLine->toolBar();
    QTest::mouseClick(next ? bar->nextDayButton() : bar->prevDayButton(), Qt::LeftButton);
    QCOMPARE(prev.count(), next ? 0 : 1);
    QCOMPARE(following.count(), next ? 1 : 0);
    QCOMPARE(bar->dateLabel()->text(), QStringLiteral("2025-12-31"));
    QCOMPARE(rowsOf(m_timeLine.get())->records(1).size(), 1);
}

void TimeLineWidgetTest::pictureButtons_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("tip");
    QTest::newRow("shift left") << "left" << ":/iconButton/axis-left" << "ShiftLeft";
    QTest::newRow("shift right") << "right" << ":/iconButton/axis-right" << "ShiftRight";
    QTest::newRow("zoom in") << "in" << ":/iconButton/axis-expand" << "ZoomIn";
    QTest::newRow("zoom out") << "out" << ":/iconButton/axis-collapse" << "ZoomOut";
    QTest::newRow("mark") << "mark" << ":/iconButton/topmost" << "Mark";
}

// Checks each button's picture, tip and size, then clicks it and looks for the effect on the ruler
// and the rows together. An unknown name in the "which" column would fall through to the mark
// button.
void TimeLineWidgetTest::pictureButtons()
{
    QFETCH(QString, which);
    QFETCH(QString, picture);
    QFETCH(QString, tip);
    OperatorToolwidget *bar = m_timeLine->toolBar();
    PushButton *button = which == "left"    ? bar->leftButton()
                         : which == "right" ? bar->rightButton()
                         : which == "in"    ? bar->zoomInButton()
                         : which == "out"   ? bar->zoomOutButton()
                                            : bar->markButton();
    QCOMPARE(button->picName(), picture);
    QCOMPARE(button->toolTip(), tip);
    const QPixmap normal(picture);
    // QPixmap gives a null picture for a missing resource instead of failing, so all three states
    // are tested explicitly.
    QVERIFY(!normal.isNull());
    QVERIFY(!QPixmap(picture + QStringLiteral("_hover")).isNull());
    QVERIFY(!QPixmap(picture + QStringLiteral("_pressed")).isNull());
    QCOMPARE(button->size(), normal.size());

    PlayTimeAxisWidget *ruler = m_timeLine->ruler();
    WindowLogInfoWidget *rows = m_timeLine->rows();
    // Start from level 5 scrolled to 100, so every step shows.
    for (int step = 0; step < 5; ++step)
        m_timeLine->zoom_in();
    // At level 0 the axis is just as wide as its scroll area and cannot scroll. Five steps of 1.05
    // turn a width of 900 into 1147, which leaves about 247 pixels of range, enough to move either
    // way from 100.
    ruler->onSlotSetHScrollValue(100);
    const int single = ruler->scrollArea()->horizontalScrollBar()->singleStep();
    QTest::mouseClick(button, Qt::LeftButton);
    if (which == "left") {
        QCOMPARE(ruler->hScrollValue(), 100 - single);
        QCOMPARE(rows->rightArea()->horizontalScrollBar()->value(), 100 - single);
    } else if (which == "right") {
        QCOMPARE(ruler->hScrollValue(), 100 + single);
        QCOMPARE(rows->rightArea()->horizontalScrollBar()->value(), 100 + single);
    } else if (which == "in" || which == "out") {
        // One click is one level from the 5 reached above, up to 6 or down to 4, and the ruler and
        // the rows must agree on it.
        const int level = which == "in" ? 6 : 4;
        QCOMPARE(ruler->zoomLevel(), level);
        QCOMPARE(rows->zoomLevel(), level);
    } else {
        QVERIFY(m_timeLine->markMode());
        QVERIFY(rowsOf(m_timeLine.get())->markMode());
        // The mark button is a toggle: the first click switched the mode on in the time line and
        // in the rows, the second has to take it away again.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!rowsOf(m_timeLine.get())->markMode());
    }
}

void TimeLineWidgetTest::wheelZoomsRulerAndRows_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("level");
    // From level 2.
    QTest::newRow("one notch in") << 120 << 3;
    // Only the direction of the wheel counts, not its distance: 360 is three notches of 120, yet
    // level 2 goes to 3 and not to 5.
    QTest::newRow("three notches are still one step") << 360 << 3;
    // 50 is less than one notch of 120, so it makes no whole step, and zero falls on the zoom-out
    // side: level 2 goes to 1, as it does for -120.
    QTest::newRow("angle 50: a zero step zooms out") << 50 << 1;
    QTest::newRow("one notch out") << -120 << 1;
}

void TimeLineWidgetTest::wheelZoomsRulerAndRows()
{
    QFETCH(int, angle);
    QFETCH(int, level);
    // Two steps up first, because at level 0 a zoom out could not be told from no change.
    m_timeLine->zoom_in();
    m_timeLine->zoom_in();
    // The event goes to the ruler's axis alone; the rows can follow only if the time line passes
    // the step on.
    sendWheel(m_timeLine->ruler()->axis(), angle);
    QCOMPARE(m_timeLine->ruler()->zoomLevel(), level);
    QCOMPARE(m_timeLine->rows()->zoomLevel(), level);
    // Steps past either end and deltas no int holds change nothing harmful.
    for (double delta : {1e300, -1e300, std::nan(""), 0.999})
        m_timeLine->onSlotWheelAxis(delta);
    // The four deltas lower the level by two in all, and 0 is the floor: 3 ends at 1, while 1 ends
    // at 0 and not at -1. They are handed straight to the slot because a wheel event carries its
    // angle as integers.
    QCOMPARE(m_timeLine->ruler()->zoomLevel(), level - 2 >= 0 ? level - 2 : 0);
}

// Zooms by wheel and by button in turn and checks that the ruler and the rows keep equal levels
// and widths on the way up, down, after a resize and after a reset. Equal widths are what make one
// x mean the same time in both.
void TimeLineWidgetTest::wheelThenButtonMeetAgain()
{
    PlayTimeAxisWidget *ruler = m_timeLine->ruler();
    ChannelWindowWidget *rows = rowsOf(m_timeLine.get());
    const int rulerWidth = ruler->axis()->width();
    const int rowsWidth = rows->width();
    QCOMPARE(rulerWidth, ruler->scrollArea()->width());
    QCOMPARE(rowsWidth, m_timeLine->rows()->rightArea()->viewport()->width());
    // One pixel scale for both: a time lies at the same x on the ruler and on the rows.
    QCOMPARE(rulerWidth, rowsWidth);
    sendWheel(ruler->axis(), 120);
    QCOMPARE(ruler->axis()->width(), int(rulerWidth * 1.05));
    QCOMPARE(rows->width(), int(rowsWidth * 1.05));
    m_timeLine->zoom_in();
    // The width is cut to whole pixels after each step, not once at the end: 919 becomes 964 and
    // then 1012, while 919 * 1.05 * 1.05 in one go would give 1013.
    QCOMPARE(ruler->axis()->width(), int(int(rulerWidth * 1.05) * 1.05));
    QCOMPARE(rows->width(), int(int(rowsWidth * 1.05) * 1.05));
    m_timeLine->zoom_out();
    m_timeLine->zoom_out();
    QCOMPARE(ruler->zoomLevel(), 0);
    QCOMPARE(m_timeLine->rows()->zoomLevel(), 0);
    // The starting width has to come back exactly. Dividing the cut widths would miss it: 1012 /
    // 1.05 gives 963, and 963 / 1.05 gives 917 instead of 919.
    QCOMPARE(ruler->axis()->width(), rulerWidth);
    QCOMPARE(rows->width(), rowsWidth);
    // resetZoom takes both back at once.
    for (int step = 0; step < 80; ++step) {
        m_timeLine->zoom_in();
        // Compared after every step, so a rounding difference at one level cannot be hidden by a
        // later one.
        QCOMPARE(ruler->axis()->width(), rows->width());
    }
    // The paired scroll values meet at the same times as well.
    m_timeLine->scrollBarToValue(at(15, 0));
    QCOMPARE(m_timeLine->rows()->rightArea()->horizontalScrollBar()->value(),
             ruler->hScrollValue());
    for (int step = 0; step < 30; ++step) {
        m_timeLine->zoom_out();
        QCOMPARE(ruler->axis()->width(), rows->width());
    }
    // A new size of the window keeps them together.
    m_timeLine->resize(1234, m_timeLine->height());
    // The layout may hand the new size to the children only through posted events, so these have
    // to run before the widths are read.
    QCoreApplication::processEvents();
    QCOMPARE(ruler->axis()->width(), rows->width());
    // The resize alone has already brought the level back to 0; resetZoom() below must then leave
    // everything as it is.
    QCOMPARE(ruler->zoomLevel(), 0);
    m_timeLine->resetZoom();
    QCOMPARE(ruler->zoomLevel(), 0);
    QCOMPARE(m_timeLine->rows()->zoomLevel(), 0);
    QCOMPARE(ruler->axis()->width(), rows->width());
    QCOMPARE(rows->divisionCount(), 24);
}

void TimeLineWidgetTest::markListTravelsQueued()
{
    // Without the registration Qt cannot store the list in an event, and the queued connection
    // below would not deliver it.
    QVERIFY(QMetaType::type("QList<QDateTime>") != QMetaType::UnknownType);
    Records records;
    records.add(at(1, 0), at(2, 0));
    m_timeLine->refreshTimeLineRecord(2, records.list());
    MarkSender sender;
    // The receiver is itself a signal: the page connects to it, and the time line uses it as an
    // input that leads to the rows.
    connect(&sender, &MarkSender::marks, m_timeLine.get(),
            &KVTimeLineWidget::signalRefreshMarkInfo, Qt::QueuedConnection);
    const QList<QDateTime> marks{at(1, 10), at(1, 20)};
    emit sender.marks(2, marks);
    // Still empty, because the event loop has not run since the emit; a direct connection would
    // fail here. The next check runs the loop until the marks arrive or the wait times out.
    QVERIFY(rowsOf(m_timeLine.get())->marks(2).isEmpty());
    QTRY_COMPARE(rowsOf(m_timeLine.get())->marks(2), marks);
}

// The signals are emitted on the rows directly, without mouse input, so this covers only the
// forwarding and the order of the arguments.
void TimeLineWidgetTest::relaysTheRowsSignals()
{
    ChannelWindowWidget *rows = rowsOf(m_timeLine.get());
    QSignalSpy cut(m_timeLine.get(), &KVTimeLineWidget::signalCutTimeLine);
    QSignalSpy marks(m_timeLine.get(), &KVTimeLineWidget::signalMarkTimeMake);
    QSignalSpy picked(m_timeLine.get(), &KVTimeLineWidget::timeSelected);
    QSignalSpy selected(m_timeLine.get(), &KVTimeLineWidget::rowSelected);
    emit rows->signalCutTimeLine(at(1, 0), at(2, 0));
    emit rows->signalSelectedMarkTime(7, at(3, 0), true);
    emit rows->timeSelected(at(4, 0));
    emit rows->rowSelected(9);
    QCOMPARE(cut.count(), 1);
    QCOMPARE(cut.at(0).at(1).toDateTime(), at(2, 0));
    QCOMPARE(marks.count(), 1);
    QCOMPARE(marks.at(0).at(0).toInt(), 7);
    QCOMPARE(marks.at(0).at(2).toBool(), true);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 9);
    // The three inputs reach the rows.
    emit m_timeLine->signalEnableCutTimeLine(true);
    QVERIFY(rows->cutMode());
    m_timeLine->setCutMode(false);
    QVERIFY(!rows->cutMode());
    // Switching the cut mode on and off must not report a cut, so the count is still the one from
    // the emit above.
    QCOMPARE(cut.count(), 1);
    Records records;
    records.add(at(1, 0), at(2, 0));
    m_timeLine->refreshTimeLineRecord(4, records.list());
    // Start and end are the same instant, inside the record from 1:00 to 2:00; the same question
    // must be answered with no once row 4 is reset.
    QVERIFY(m_timeLine->hasRecord(4, at(1, 30), at(1, 30)));
    emit m_timeLine->resetSearchLogInfo(4);
    QVERIFY(!m_timeLine->hasRecord(4, at(1, 30), at(1, 30)));
}

void TimeLineWidgetTest::dateOfTheLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QDate>("date");
    QTest::newRow("the page's day") << "2025-12-24" << QDate(2025, 12, 24);
    QTest::newRow("empty label keeps today") << "" << today();
    QTest::newRow("malformed label keeps today") << "24.12.2025" << today();
    // This label has the right pattern, so a check of its shape alone would let it through; only a
    // real calendar check rejects it.
    QTest::newRow("impossible date keeps today") << "2025-02-30" << today();
}

// The answer is put together from two sources: the day comes from the label, or stays today if the
// label is no date, and the time of day comes from the row's first record.
void TimeLineWidgetTest::dateOfTheLabel()
{
    QFETCH(QString, label);
    QFETCH(QDate, date);
    ChannelWindowWidget *rows = rowsOf(m_timeLine.get());
    Records records;
    records.add(at(9, 0), at(10, 0));
    m_timeLine->refreshTimeLineRecord(1, records.list());
    m_timeLine->setDateText(label);
    QDateTime first;
    m_timeLine->onSlotGetFirstTimeSelected(first, 1);
    QCOMPARE(first.date(), date);
    // A time read back from a pixel is only as fine as that pixel. At a width of 900 one pixel is
    // 96 seconds, and the extra second covers the integer division.
    QVERIFY(qAbs(first.time().secsTo(QTime(9, 0))) <= 86400 / rows->width() + 1);
    // Without an answer from the rows nothing is dated.
    QDateTime none;
    // Setting a date on an empty QDateTime would make it valid at midnight, so the day must not be
    // applied when nothing is selected, nor below for row 40, which has no record.
    m_timeLine->onSlotGetTimeSelected(none);
    QVERIFY(!none.isValid());
    m_timeLine->onSlotGetFirstTimeSelected(none, 40);
    QVERIFY(!none.isValid());
}

void TimeLineWidgetTest::frameAndLayout()
{
    const QImage image = kittest::grab(m_timeLine.get());
    const QColor frame(QStringLiteral("#c7caca"));
    const int w = image.width();
    const int h = image.height();
    const QVector<kittest::Region> regions{
        {"top", QRect(0, 0, w, 1), frame},
        {"bottom", QRect(0, h - 1, w, 1), frame},
        {"left", QRect(0, 0, 1, h), frame},
        {"right", QRect(w - 1, 0, 1, h), frame},
    };
    KIT_COMPARE_REGIONS(image, regions, 0, QStringLiteral("time-line-frame"));
    // Top to bottom: tool bar, ruler, rows; the rows show four windows at a time.
    QVERIFY(m_timeLine->toolBar()->geometry().bottom() < m_timeLine->ruler()->geometry().top());
    QVERIFY(m_timeLine->ruler()->geometry().bottom() < m_timeLine->rows()->geometry().top());
    QCOMPARE(m_timeLine->ruler()->height(), 30);
    QCOMPARE(m_timeLine->rows()->height(), 119);
    // The page step of a scroll area is its viewport's height. Being equal to the full height, it
    // shows that no frame or horizontal scroll bar takes room from the rows.
    QCOMPARE(m_timeLine->rows()->rightArea()->verticalScrollBar()->pageStep(), 119);
}

// The Q_OBJECT classes above are declared in a .cpp file, so their moc output has to be included
// here or the program does not link.
TIMELINE_TEST_MAIN(TimeLineWidgetTest)
#include "tst_timelinewidget.moc"

// The week time picker: loading a day, typed periods, the day boxes and the result.

#include "PlansTestSupport.h"

#include "Editors/SelectTimeWidget.h"
#include "KitTest.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeEdit>

using namespace planstest;

namespace {

// Holds what one picker handed over. Both arrays stay empty until the signal arrives, and the
// counter tells a single emission from none or several.
struct Result
{
    int emitted = 0;
    QByteArray week;
    QByteArray day;
};

// Copies the bytes while the signal is emitted, as the hosts do.
void record(SelectTimeWidget *picker, Result *result)
{
    QObject::connect(picker, &SelectTimeWidget::signalSelectWeekTime, picker,
                     [result](const char *week, const char *day) {
                         ++result->emitted;
                         // The lengths are given explicitly because zero bytes are data here.
                         // Without them QByteArray would stop at the first zero, and a week
                         // without Monday would come out empty.
                         result->week = QByteArray(week, 7);
                         result->day = QByteArray(day, 96);
                     },
                     Qt::DirectConnection);
}

// Builds the expected week mask, with day 1 at byte 0. Days must lie within 1 to 7, since the
// index is not checked.
QByteArray weekOf(std::initializer_list<int> days)
{
    QByteArray week(7, '\0');
    for (int day : days)
        week[day - 1] = char(0xAF);
    return week;
}

// Joins all four periods into one string, so that a single QCOMPARE covers the eight times and a
// failure prints them together.
QString periodsShown(SelectTimeWidget *picker)
{
    QStringList periods;
    for (int n = 0; n < 4; ++n) {
        const QString format = QStringLiteral("HH:mm");
        periods << picker->startEdit(n)->time().toString(format) + QLatin1Char('-')
                       + picker->endEdit(n)->time().toString(format);
    }
    return periods.join(QLatin1Char(' '));
}

} // namespace

class WeekTimePickerTest : public QObject
{
    Q_OBJECT

private slots:
    // The accept tests create their pickers on the heap, and a failed check returns from the test
    // at once. Closing them here keeps such a picker from staying open during the next test.
    void cleanup() { closeAllPickers(); }

    // Slot n starts at n * 15 minutes, and a period ends where the slot after its last one starts:
    // {32, 47} gives 480 and 720 minutes, so 08:00 to 12:00. A QTime cannot hold 24:00, so a run
    // up to slot 95 is shown as ending at 23:59.
    void loadAndAccept_data()
    {
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QByteArray>("returned");
        const QString empty = QStringLiteral("00:00-00:00 00:00-00:00 00:00-00:00 00:00-00:00");
        QTest::newRow("nothing armed") << dayPattern({}) << empty
                                       << false << dayPattern({});
        QTest::newRow("two periods")
            << dayPattern({{32, 47}, {56, 71}})
            << QStringLiteral("08:00-12:00 14:00-18:00 00:00-00:00 00:00-00:00") << false
            << dayPattern({{32, 47}, {56, 71}});
        QTest::newRow("a run ending at midnight")
            << dayPattern({{88, 95}})
            << QStringLiteral("22:00-23:59 00:00-00:00 00:00-00:00 00:00-00:00")
            << false << dayPattern({{88, 95}});
        QTest::newRow("the last quarter alone")
            << dayPattern({{95, 95}})
            << QStringLiteral("23:45-23:59 00:00-00:00 00:00-00:00 00:00-00:00")
            << false << dayPattern({{95, 95}});
        QTest::newRow("from midnight")
            << dayPattern({{0, 3}, {94, 95}})
            << QStringLiteral("00:00-01:00 23:30-23:59 00:00-00:00 00:00-00:00") << false
            << dayPattern({{0, 3}, {94, 95}});
        QTest::newRow("four runs of one slot")
            << dayPattern({{1, 1}, {3, 3}, {5, 5}, {7, 7}})
            << QStringLiteral("00:15-00:30 00:45-01:00 01:15-01:30 01:45-02:00") << false
            << dayPattern({{1, 1}, {3, 3}, {5, 5}, {7, 7}});
        // Only the first four runs fit the four periods. Accepting without any edit therefore
        // returns a day that has lost the runs at 40 and 90.
        QTest::newRow("fifth and sixth runs dropped")
            << dayPattern({{0, 1}, {10, 11}, {20, 21}, {30, 31}, {40, 41}, {90, 95}})
            << QStringLiteral("00:00-00:30 02:30-03:00 05:00-05:30 07:30-08:00") << false
            << dayPattern({{0, 1}, {10, 11}, {20, 21}, {30, 31}});
        // A full day is shown by the ticked box alone. The periods stay at 00:00, yet the result
        // still has all 96 slots armed.
        QTest::newRow("all day") << dayPattern({{0, 95}}) << empty
                                 << true << dayPattern({{0, 95}});
    }
    // The picker is on the heap because accepting closes it and leads to its deletion, which would
    // be invalid for an object on the stack. The QPointer turns null once the deferred delete has
    // run.
    void loadAndAccept()
    {
        QFETCH(QByteArray, loaded);
        QFETCH(QString, shown);
        QFETCH(bool, allDay);
        QFETCH(QByteArray, returned);
        auto *picker = new SelectTimeWidget;
        QPointer<SelectTimeWidget> alive(picker);
        Result result;
        record(picker, &result);
        picker->setCurrentDay(3);
        picker->setDayTimes(loaded.constData());
        picker->show();
        QCOMPARE(periodsShown(picker), shown);
        QCOMPARE(picker->allDayBox()->isChecked(), allDay);
        for (int n = 0; n < 4; ++n)
            QCOMPARE(picker->startEdit(n)->isEnabled(), !allDay);
        QCOMPARE(picker->onOkClicked(), 0);
        QCOMPARE(result.emitted, 1);
        QCOMPARE(result.day, returned);
        QCOMPARE(result.week, weekOf({3}));
        runDeferredDeletes();
        QVERIFY(alive.isNull());
    }

    // Start and end are both rounded down to their quarter, and the end quarter is left out: 10:07
    // to 10:20 becomes 40 to 41 and arms slot 40. An end from 23:45 on arms through slot 95,
    // whereas 23:44 falls in quarter 94 and stops at 93.
    void typedPeriods_data()
    {
        QTest::addColumn<QStringList>("periods");
        QTest::addColumn<QByteArray>("armedSlots");
        QTest::newRow("inside one quarter")
            << QStringList{"10:07-10:20"} << dayPattern({{40, 40}});
        QTest::newRow("start and end in one quarter")
            << QStringList{"10:02-10:12"} << dayPattern({});
        QTest::newRow("less than a quarter from midnight")
            << QStringList{"00:00-00:10"} << dayPattern({});
        QTest::newRow("end 23:45 arms to midnight")
            << QStringList{"12:00-23:45"} << dayPattern({{48, 95}});
        QTest::newRow("end 23:59") << QStringList{"23:50-23:59"} << dayPattern({{95, 95}});
        QTest::newRow("end 23:44 stops before the last quarters")
            << QStringList{"23:00-23:44"} << dayPattern({{92, 93}});
        QTest::newRow("overlapping periods give their union")
            << QStringList{"08:00-10:00", "09:00-11:00"} << dayPattern({{32, 43}});
        QTest::newRow("touching periods give their union")
            << QStringList{"08:00-09:00", "09:00-10:00"} << dayPattern({{32, 39}});
        QTest::newRow("equal times arm nothing") << QStringList{"09:00-09:00"} << dayPattern({});
        QTest::newRow("four periods")
            << QStringList{"00:00-01:00", "02:00-03:00", "04:00-05:00", "06:00-07:00"}
            << dayPattern({{0, 3}, {8, 11}, {16, 19}, {24, 27}});
    }
    // Periods that a row does not type keep equal start and end times and so arm nothing. Friday
    // is ticked by hand, because setCurrentDay is not called here.
    void typedPeriods()
    {
        QFETCH(QStringList, periods);
        QFETCH(QByteArray, armedSlots);
        auto *picker = new SelectTimeWidget;
        Result result;
        record(picker, &result);
        for (int n = 0; n < periods.size(); ++n) {
            const QStringList ends = periods.at(n).split(QLatin1Char('-'));
            picker->startEdit(n)->setTime(QTime::fromString(ends.at(0), QStringLiteral("HH:mm")));
            picker->endEdit(n)->setTime(QTime::fromString(ends.at(1), QStringLiteral("HH:mm")));
        }
        picker->dayBox(5)->setChecked(true);
        QCOMPARE(picker->onOkClicked(), 0);
        QCOMPARE(result.day, armedSlots);
        QCOMPARE(result.week, weekOf({5}));
    }

    // Periods are numbered from 1, as in the message. The last row lists 4 before 2, so the answer
    // has to follow the period number and not the order of typing.
    void wrongPeriodRefused_data()
    {
        QTest::addColumn<QList<int>>("wrong");
        QTest::addColumn<int>("reported");
        QTest::newRow("period 3") << QList<int>{3} << 3;
        QTest::newRow("period 1") << QList<int>{1} << 1;
        QTest::newRow("periods 2 and 4: the lowest") << QList<int>{4, 2} << 2;
    }
    // The first two periods are valid unless a row overwrites them, which leaves only the listed
    // ones wrong. A start after the end is refused, while equal times are accepted, as
    // typedPeriods shows.
    void wrongPeriodRefused()
    {
        QFETCH(QList<int>, wrong);
        QFETCH(int, reported);
        MessageLog log;
        auto *picker = new SelectTimeWidget;
        QPointer<SelectTimeWidget> alive(picker);
        Result result;
        record(picker, &result);
        picker->show();
        picker->startEdit(0)->setTime(QTime(8, 0));
        picker->endEdit(0)->setTime(QTime(9, 0));
        picker->startEdit(1)->setTime(QTime(10, 0));
        picker->endEdit(1)->setTime(QTime(11, 0));
        for (int period : wrong) {
            picker->startEdit(period - 1)->setTime(QTime(12, 0));
            picker->endEdit(period - 1)->setTime(QTime(9, 0));
        }
        picker->okButton()->click();
        QCOMPARE(log.lines,
                 QStringList{QStringLiteral("Period %1,Begin time must less than end time!|400|")
                                 .arg(reported)});
        QCOMPARE(result.emitted, 0);
        // The refusal is repeated through the slot itself to check its return value. This comes
        // after the log comparison, which expects the single message from the button click.
        QCOMPARE(picker->onOkClicked(), -1);
        runDeferredDeletes();
        // A refused picker must stay open with the typed times in place, so that the operator can
        // correct them.
        QVERIFY(!alive.isNull());
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->startEdit(wrong.first() - 1)->time(), QTime(12, 0));
    }

    void allWeekAndDayBoxes()
    {
        SelectTimeWidget picker;
        Result result;
        record(&picker, &result);
        picker.setAllWeek(true);
        for (int day = 1; day <= 7; ++day) {
            QVERIFY(picker.dayBox(day)->isChecked());
            QVERIFY(!picker.dayBox(day)->isEnabled());
        }
        QVERIFY(picker.allWeekBox()->isChecked());
        // Switching the whole week off clears the seven day boxes and does not bring back an
        // earlier choice.
        picker.setAllWeek(false);
        for (int day = 1; day <= 7; ++day) {
            QVERIFY(!picker.dayBox(day)->isChecked());
            QVERIFY(picker.dayBox(day)->isEnabled());
        }
        // Through the box itself, as the operator clicks it.
        picker.allWeekBox()->click();
        QVERIFY(picker.dayBox(4)->isChecked());
        QVERIFY(!picker.dayBox(4)->isEnabled());
        // This picker lives on the stack, so the attribute has to be off before accepting.
        // Otherwise the close would lead to deleting an object that was not created with new.
        picker.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(picker.onOkClicked(), 0);
        QCOMPARE(result.week, QByteArray(7, char(0xAF)));
    }

    // Seven valid days tick the whole-week box by themselves, while six do not. Days 0, 8 and -1
    // are skipped without affecting the valid 6 in the same list.
    void setWeekDays_data()
    {
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<bool>("allWeek");
        QTest::addColumn<QByteArray>("week");
        QTest::newRow("none") << QList<int>{} << false << weekOf({});
        QTest::newRow("Monday and Tuesday") << QList<int>{1, 2} << false << weekOf({1, 2});
        QTest::newRow("six days") << QList<int>{1, 2, 3, 4, 5, 6} << false
                                  << weekOf({1, 2, 3, 4, 5, 6});
        QTest::newRow("seven days") << QList<int>{1, 2, 3, 4, 5, 6, 7} << true
                                    << QByteArray(7, char(0xAF));
        QTest::newRow("days out of range ignored") << QList<int>{0, 8, -1, 6} << false
                                                   << weekOf({6});
    }
    void setWeekDays()
    {
        QFETCH(QList<int>, days);
        QFETCH(bool, allWeek);
        QFETCH(QByteArray, week);
        auto *picker = new SelectTimeWidget;
        Result result;
        record(picker, &result);
        picker->setWeekDays(days);
        QCOMPARE(picker->allWeekBox()->isChecked(), allWeek);
        QCOMPARE(picker->dayBox(1)->isEnabled(), !allWeek);
        QCOMPARE(picker->onOkClicked(), 0);
        QCOMPARE(result.week, week);
    }

    // The day is stored as given, without clamping, but no box matches it. Accepting still
    // succeeds and hands over a week mask of seven zero bytes.
    void setCurrentDayOutOfRangeTicksNothing()
    {
        auto *picker = new SelectTimeWidget;
        Result result;
        record(picker, &result);
        picker->setCurrentDay(9);
        QCOMPARE(picker->currentDay(), 9);
        QCOMPARE(picker->onOkClicked(), 0);
        QCOMPARE(result.week, weekOf({}));
    }

    // Loads 08:00 to 12:00 first, so there is something to lose. Going into all-day mode and out
    // again leaves every period at 00:00 instead of restoring it, and the accepted day is empty.
    void untickingAllDayClearsThePeriods()
    {
        auto *picker = new SelectTimeWidget;
        Result result;
        record(picker, &result);
        picker->setDayTimes(dayPattern({{32, 47}}).constData());
        picker->allDayBox()->click();
        QVERIFY(picker->allDayBox()->isChecked());
        QVERIFY(!picker->endEdit(0)->isEnabled());
        picker->allDayBox()->click();
        QVERIFY(!picker->allDayBox()->isChecked());
        QCOMPARE(periodsShown(picker),
                 QStringLiteral("00:00-00:00 00:00-00:00 00:00-00:00 00:00-00:00"));
        QVERIFY(picker->endEdit(0)->isEnabled());
        QCOMPARE(picker->onOkClicked(), 0);
        QCOMPARE(result.day, dayPattern({}));
    }

    // The loaded day is fully armed, so the picker holds a result that it could have sent.
    // Cancelling drops it, and the window is deleted just as after accepting.
    void cancelEmitsNothing()
    {
        auto *picker = new SelectTimeWidget;
        QPointer<SelectTimeWidget> alive(picker);
        Result result;
        record(picker, &result);
        picker->setDayTimes(dayPattern({{0, 95}}).constData());
        picker->show();
        picker->cancelButton()->click();
        QCOMPARE(result.emitted, 0);
        runDeferredDeletes();
        QVERIFY(alive.isNull());
    }

    void windowIsModalFramelessAndFixed()
    {
        SelectTimeWidget picker;
        QCOMPARE(picker.size(), QSize(500, 320));
        QCOMPARE(picker.windowModality(), Qt::ApplicationModal);
        QVERIFY(picker.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(picker.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(picker.startEdit(2)->objectName(), QStringLiteral("start_time2"));
        QCOMPARE(picker.endEdit(3)->objectName(), QStringLiteral("end_time3"));
        QCOMPARE(picker.startEdit(0)->displayFormat(), QStringLiteral("HH:mm"));
    }

    void dragMovesTheWindow()
    {
        SelectTimeWidget picker;
        picker.move(100, 100);
        picker.show();
        QCoreApplication::processEvents();
        // The position is read back once the window is shown, since the window system may place it
        // elsewhere than asked.
        const QPoint start = picker.pos();
        // The free area left of the "all day:" box.
        const QPoint free(12, 160);
        // The point must belong to the picker itself, because a child widget there could take the
        // press and no drag would start.
        QVERIFY(picker.childAt(free) == nullptr);
        kittest::sendMouse(&picker, QEvent::MouseButtonPress, picker.mapToGlobal(free),
                           Qt::LeftButton);
        kittest::sendMouse(&picker, QEvent::MouseMove, picker.mapToGlobal(free) + QPoint(30, 20),
                           Qt::LeftButton);
        QCOMPARE(picker.pos(), start + QPoint(30, 20));
        kittest::sendMouse(&picker, QEvent::MouseButtonRelease,
                           picker.mapToGlobal(free), Qt::LeftButton);
        // This move is sent with the left button as well, so it is the earlier release that must
        // have ended the drag. The window has to stay where the first move left it.
        kittest::sendMouse(&picker, QEvent::MouseMove, picker.mapToGlobal(free) + QPoint(50, 50),
                           Qt::LeftButton);
        QCOMPARE(picker.pos(), start + QPoint(30, 20));
    }

    void panelAndTopLines()
    {
        SelectTimeWidget picker;
        picker.show();
        QCoreApplication::processEvents();
        const QImage image = kittest::grab(&picker);
        const QColor blue(7, 130, 237);
        const QVector<kittest::Region> regions = {
            {"top line y 3", QRect(5, 3, 491, 1), blue},
            {"top line y 4", QRect(5, 4, 491, 1), blue},
            {"panel left of the controls", QRect(6, 6, 8, 300), QColor(250, 250, 250)},
            {"panel under the buttons", QRect(6, 305, 488, 6), QColor(250, 250, 250)},
        };
        KIT_COMPARE_REGIONS(image, regions, 0, QStringLiteral("picker-panel"));
        // A soft shadow round the panel: see-through at the outer edge, darker inwards.
        for (const QPoint &outer : {QPoint(0, 150), QPoint(499, 150), QPoint(250, 319)}) {
            // The three points lie on the left, right and bottom edges of the 500 x 320 window.
            // The pixel must be less than half opaque and dark, so a plain transparent or light
            // border is not enough.
            const QRgb pixel = image.pixel(outer);
            QVERIFY2(qAlpha(pixel) < 128 && qRed(pixel) < 80,
                     qPrintable(QStringLiteral("(%1, %2) is %3 alpha %4")
                                    .arg(outer.x()).arg(outer.y())
                                    .arg(QColor(pixel).name()).arg(qAlpha(pixel))));
        }
        // Three pixels further in, the shadow must be denser, which a border of one even tone
        // would fail.
        QVERIFY(qAlpha(image.pixel(3, 150)) > qAlpha(image.pixel(0, 150)));
        // Keeps the picture for viewing by eye. The return value is not checked, so a failed save
        // does not fail the test.
        image.save(kittest::outputDir() + QStringLiteral("/picker.png"));
    }
};

KIT_TEST_MAIN(WeekTimePickerTest)
#include "tst_weektimepicker.moc"

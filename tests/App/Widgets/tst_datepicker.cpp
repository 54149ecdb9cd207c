// The date and time picker on a manual clock: presets, clicked days, page turns (also onto a
// month without today's day), Cancel, and leaving the picker.
#include "KitTest.h"

#include "Widgets/HCalendarWidget.h"

#include "lumora/Clock.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// Ten o'clock UTC falls on the same calendar day in local time from UTC-10 to UTC+13, so "today"
// does not depend on where the test runs.
int64_t secondsAt(const QDate &day)
{
    return QDateTime(day, QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
}

// The result is in local time; text that does not fit the format gives an invalid QDateTime.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

class DatePickerTest : public QObject
{
    Q_OBJECT

private slots:
    void use_data();
    void use();
    void leavingHidesWithoutSignal();
    void leavingOntoTheMonthButtonKeepsItOpen();
    void popupPlacesTheRightEdge();
    void painting();
    void monthArrowsAreTheProgramsPictures_data();
    void monthArrowsAreTheProgramsPictures();
};

void DatePickerTest::use_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDateTime>("preset");
    // A step is a word, in some cases followed by a space and an argument: click, time and preset
    // take one, next does not. Any other word is the object name of a button to press, here "ok"
    // or "cancel".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QDateTime>("emitted"); // invalid: nothing emitted

    const QDate the31st(2026, 3, 31);
    const QDateTime march10 = at("2026-03-10 08:30:00");
    QTest::newRow("preset then Ok emits the preset")
        << the31st << march10 << QStringList{"ok"} << march10;
    QTest::newRow("clicked day with a new time")
        << the31st << march10 << QStringList{"click 2026-03-12", "time 23:59:59", "ok"}
        << at("2026-03-12 23:59:59");
    // The day comes from the clock: today is the 15th and the 10th is selected, so April gives the
    // 15th. The time of the preset stays.
    QTest::newRow("next month takes today's day, not the selected one")
        << QDate(2026, 3, 15) << march10 << QStringList{"next", "ok"}
        << at("2026-04-15 08:30:00");
    QTest::newRow("next month without today's day takes its last day")
        << the31st << march10 << QStringList{"next", "ok"} << at("2026-04-30 08:30:00");
    QTest::newRow("February in a common year ends on the 28th")
        << QDate(2026, 1, 30) << at("2026-01-05 07:00:00") << QStringList{"next", "ok"}
        << at("2026-02-28 07:00:00");
    // Were this taken for a page turn, today's 31st would become 30 June; the preset's own 2 June
    // has to survive.
    QTest::newRow("a preset that turns the page is no page change")
        << the31st << march10 << QStringList{"preset 2026-06-02 06:15:00", "ok"}
        << at("2026-06-02 06:15:00");
    QTest::newRow("cancel after a click emits nothing")
        << the31st << march10 << QStringList{"click 2026-03-12", "cancel"} << QDateTime();
    // Cancel has to forget the clicked 12 March, or it would override the preset that follows.
    QTest::newRow("after cancel a new preset wins over the day clicked before")
        << the31st << march10
        << QStringList{"click 2026-03-12", "cancel", "preset 2026-03-20 09:00:00", "ok"}
        << at("2026-03-20 09:00:00");
    QTest::newRow("a click after a page turn wins")
        << the31st << march10 << QStringList{"next", "click 2026-04-03", "ok"}
        << at("2026-04-03 08:30:00");
}

void DatePickerTest::use()
{
    QFETCH(QDate, today);
    QFETCH(QDateTime, preset);
    QFETCH(QStringList, steps);
    QFETCH(QDateTime, emitted);

    // Declared before the picker, so the clock is already set when the picker is built and is
    // still there when it is destroyed.
    lumora::ScopedManualClock clock(secondsAt(today));
    HCalendarWidget picker;
    auto *calendar = picker.findChild<QCalendarWidget *>();
    auto *time = picker.findChild<QTimeEdit *>();
    // Noon is the time shown before a preset is given.
    QCOMPARE(time->time(), QTime(12, 0, 0));
    QCOMPARE(time->displayFormat(), QStringLiteral("hh:mm:ss"));
    picker.setDateTime(preset);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QSignalSpy chosen(&picker, &HCalendarWidget::clicked);

    for (const QString &step : qAsConst(steps)) {
        // Takes everything after the first space, so "preset 2026-06-02 06:15:00" keeps both date
        // and time, and "ok" gives an empty argument.
        const QString argument = step.section(QLatin1Char(' '), 1);
        if (step.startsWith(QLatin1String("click "))) {
            // As a click on a day: it selects the day and reports it.
            const QDate day = QDate::fromString(argument, Qt::ISODate);
            // The selection comes first, so that a handler of the signal finds the new day already
            // selected. Invoking the signal by name avoids having to locate the day's cell on
            // screen.
            calendar->setSelectedDate(day);
            QMetaObject::invokeMethod(calendar, "clicked", Q_ARG(QDate, day));
        } else if (step.startsWith(QLatin1String("time "))) {
            time->setTime(QTime::fromString(argument, QStringLiteral("hh:mm:ss")));
        } else if (step == QLatin1String("next")) {
            // Presses the calendar's own arrow, found by the object name Qt gives it, so the page
            // turns as it does for a user.
            QTest::mouseClick(calendar->findChild<QToolButton *>(
                                  QStringLiteral("qt_calendar_nextmonth")),
                              Qt::LeftButton);
        } else if (step.startsWith(QLatin1String("preset "))) {
            picker.setDateTime(at(qPrintable(argument)));
            // A use that was cancelled has hidden the picker, so it is shown again for the next
            // one.
            picker.show();
        } else {
            QTest::mouseClick(picker.findChild<QPushButton *>(step), Qt::LeftButton);
        }
    }
    // All rows end in Ok or Cancel, and both close the picker.
    QVERIFY(!picker.isVisible());
    if (!emitted.isValid()) {
        QCOMPARE(chosen.count(), 0);
        return;
    }
    QCOMPARE(chosen.count(), 1);
    const QDateTime got = chosen.first().first().toDateTime();
    QVERIFY2(got.isValid(), "an invalid moment was emitted");
    // Date and time are compared separately, so the time zone setting of the two values plays no
    // part.
    QCOMPARE(got.date(), emitted.date());
    QCOMPARE(got.time(), emitted.time());
}

void DatePickerTest::leavingHidesWithoutSignal()
{
    HCalendarWidget picker;
    picker.setDateTime(at("2026-03-10 08:30:00"));
    picker.move(300, 300);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QSignalSpy chosen(&picker, &HCalendarWidget::clicked);
    // The picker covers (300, 300) to about (587, 519). The real cursor is moved because the Leave
    // event carries no position; this test and the next send the same event and differ in where
    // the cursor is.
    QCursor::setPos(40, 40); // far outside
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&picker, &leave);
    QVERIFY(!picker.isVisible());
    QCOMPARE(chosen.count(), 0);
    // The ended use cleared the picked date: the next Ok takes the calendar's selection.
    picker.show();
    QTest::mouseClick(picker.findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toDateTime().date(), QDate(2026, 3, 10));
}

void DatePickerTest::leavingOntoTheMonthButtonKeepsItOpen()
{
    HCalendarWidget picker;
    picker.move(300, 300);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    auto *monthButton = picker.findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(monthButton);
    QCursor::setPos(monthButton->mapToGlobal(monthButton->rect().center()));
    // A precondition: unless the platform finds the month button under the cursor, the check below
    // would say nothing about it.
    QCOMPARE(QApplication::widgetAt(QCursor::pos()), monthButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&picker, &leave);
    // The calendar's inner buttons can cause a Leave while the user is still inside, and the
    // picker must not vanish under the cursor.
    QVERIFY(picker.isVisible());
}

void DatePickerTest::popupPlacesTheRightEdge()
{
    HCalendarWidget picker;
    QCOMPARE(picker.size(), QSize(288, 220));
    picker.popupAt(QPoint(700, 120));
    // The point marks the right side, with a gap of 20: 700 - 288 - 20 = 392. The y value is used
    // unchanged as the top.
    QCOMPARE(picker.pos(), QPoint(700 - 288 - 20, 120));
    // QRect::right() is the last column inside, 392 + 287 = 679, hence 21 and not 20.
    QCOMPARE(picker.geometry().right() + 21, 700);
}

void DatePickerTest::painting()
{
    HCalendarWidget picker;
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    const QImage shot = kittest::grab(&picker);
    const QColor border(QStringLiteral("#c8c9cd"));
    // The border is one pixel wide, so in a 288 x 220 picker the far edges are column 287 and row
    // 219.
    const QVector<kittest::Region> regions = {
        {"left border", QRect(0, 0, 1, 220), border},
        {"top border", QRect(0, 0, 288, 1), border},
        {"right border", QRect(287, 0, 1, 220), border},
        {"bottom border", QRect(0, 219, 288, 1), border},
    };
    KIT_COMPARE_REGIONS(shot, regions, 2, QStringLiteral("calendar"));
}

void DatePickerTest::monthArrowsAreTheProgramsPictures_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("picture");
    QTest::newRow("previous month") << "qt_calendar_prevmonth" << ":/calendar/prevmonth";
    QTest::newRow("next month") << "qt_calendar_nextmonth" << ":/calendar/nextmonth";
}

void DatePickerTest::monthArrowsAreTheProgramsPictures()
{
    QFETCH(QString, button);
    QFETCH(QString, picture);
    HCalendarWidget picker;
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    auto *arrow = picker.findChild<QToolButton *>(button);
    QVERIFY(arrow);
    // Drawn at the button's icon size, the picture comes out pixel for pixel; the style's own
    // arrow would not.
    const QImage normal(picture);
    const QImage hover(picture + QStringLiteral("_hover"));
    // Two null images would compare as equal, so missing pictures have to be ruled out first.
    QVERIFY(!normal.isNull() && !hover.isNull());
    // Equal sizes mean the icon is not scaled, which the exact comparison below needs.
    QCOMPARE(arrow->iconSize(), normal.size());
    // Active is the mode used for the hovered arrow. Both sides are converted to premultiplied
    // pixels, because converting translucent colours back and forth can round them differently.
    auto shown = [&](QIcon::Mode mode) {
        return arrow->icon().pixmap(arrow->iconSize(), mode).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
    };
    QCOMPARE(shown(QIcon::Normal), normal.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(shown(QIcon::Active), hover.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

KIT_TEST_MAIN(DatePickerTest)
#include "tst_datepicker.moc"

// The level badge of the alarm table: dot and "level#n" in the level's colour, the flag of a
// marked event and the click on it that takes the mark off in the store.

#include "EventTableTest.h"

#include <QMouseEvent>

using namespace eventtabletest;

namespace {

// Paints the widget as it stands now and drops the alpha channel, so a pixel read back is opaque
// and can equal a plain QColor.
QImage shot(EventGradeWidget &badge)
{
    return badge.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of the colour (within a small tolerance) inside the area.
int pixelsOf(const QImage &image, const QRect &area, const QColor &color)
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, so "<="
    // covers its exact size. An empty area counts 0. The tolerance is strict: a red of 52 accepts
    // 45 to 59, which leaves out edge pixels blended far into the background.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) < 8 && qAbs(c.green() - color.green()) < 8
                && qAbs(c.blue() - color.blue()) < 8)
                ++count;
        }
    }
    return count;
}

void mouse(QWidget *widget, QEvent::Type type, const QPoint &at)
{
    // sendEvent delivers the event at once, so a test can pair a press and a release at different
    // points or send a release alone. As Qt does, a release reports the left button as the cause
    // but no longer as held down.
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Drives one badge at a time. The look tests paint it at 200 x 36 and count pixels in computed
// areas. The click tests compare the badge's event, its flag and the row in the store after a
// press and release.
class EventTableBadgeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void levelLook_data();
    void levelLook();
    void flagOfMarkedEvent();
    void setMarkedFalseHidesTheFlag();
    void flagClick_data();
    void flagClick();
    void refusedStoreKeepsTheMark();
};

void EventTableBadgeTest::initTestCase()
{
    eventtabletest::freshTableSite();
}

// The site stays; every test starts on an empty event store.
void EventTableBadgeTest::init()
{
    // Qt also calls init before each data row, so each row of flagClick stores and changes an
    // event of its own.
    eventtest::freshEventStore();
}

void EventTableBadgeTest::cleanupTestCase()
{
    releaseTableSite();
}

void EventTableBadgeTest::levelLook_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("color");
    QTest::newRow("level 1") << 1 << 5 << "notice#5" << "#34B133";
    // Levels outside 1 to 4 fall back to the look of level 1; 0 and 7 stand for both sides of the
    // range.
    QTest::newRow("level 0") << 0 << 5 << "notice#5" << "#34B133";
    QTest::newRow("level 7") << 7 << 5 << "notice#5" << "#34B133";
    QTest::newRow("level 2") << 2 << 1 << "normal#1" << "#FAAC0C";
    QTest::newRow("row 12 of a level-3 event") << 3 << 12 << "important#12" << "#FF6E00";
    QTest::newRow("level 4") << 4 << 50 << "alarm#50" << "#FE0000";
}

void EventTableBadgeTest::levelLook()
{
    QFETCH(int, level);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QString, color);
    EventGradeWidget badge;
    // The expected positions below rest on this size: row centre at y 18, text centre at x 100.
    badge.resize(200, 36);
    badge.show();
    // A white ground keeps the background from being counted as the level's colour.
    badge.setStyleSheet(QStringLiteral("background:#ffffff;"));
    badge.setLevel(level);
    badge.setNumber(number);
    QCOMPARE(badge.levelText(), text);
    const QImage image = shot(badge);
    // The dot: a 16 px circle 5 px from the left edge, centred on the row.
    QCOMPARE(image.pixelColor(12, 18), QColor(color));
    // A full circle of 16 px covers about 201 pixels; 150 leaves room for its softened rim.
    QVERIFY(pixelsOf(image, QRect(5, 10, 16, 16), QColor(color)) > 150);
    QCOMPARE(pixelsOf(image, QRect(0, 0, 4, 36), QColor(color)), 0);
    // The text in the middle, in the same colour.
    const int textWidth = badge.fontMetrics().horizontalAdvance(text);
    // The text is centred, so a 60 px wide text starts at x 70. The check asks for just over 10
    // pixels, as the glyph shapes depend on the font.
    const QRect textArea(100 - textWidth / 2, 10, textWidth, badge.fontMetrics().height());
    QVERIFY(pixelsOf(image, textArea, QColor(color)) > 10);
    // The gap between dot and text stays clear: with the text at x 70 this looks at columns 30 to
    // 68.
    QCOMPARE(pixelsOf(image, QRect(30, 0, textArea.left() - 31, 36), QColor(color)), 0);
}

void EventTableBadgeTest::flagOfMarkedEvent()
{
    EventDBInfo event = alarmEvent(1, kNvr, 1, QStringLiteral("2026-01-05 08:00:00"));
    event.marked = 1;
    EventGradeWidget badge;
    badge.resize(200, 36);
    badge.show();
    badge.setEvent(&event);
    QVERIFY(badge.isFlagShown());
    const QPixmap flag(QStringLiteral(":/common/gflag"));
    // The flag keeps its distance from the right edge and is centred on y 18; a picture 16 px wide
    // would start at x 178.
    QCOMPARE(badge.flagRect(), QRect(200 - 1 - flag.width() - 5, 18 - flag.height() / 2,
                                     flag.width(), flag.height()));
    const QImage image = shot(badge);
    QVERIFY(pixelsOf(image, badge.flagRect(), QColor(QStringLiteral("#E5484D"))) > 10);
    event.marked = 0;
    badge.setEvent(&event);
    QVERIFY(!badge.isFlagShown());
    QCOMPARE(pixelsOf(shot(badge), badge.flagRect(), QColor(QStringLiteral("#E5484D"))), 0);
}

void EventTableBadgeTest::setMarkedFalseHidesTheFlag()
{
    EventDBInfo event = alarmEvent(1, kNvr, 1, QStringLiteral("2026-01-05 08:00:00"));
    event.marked = 1;
    EventGradeWidget badge;
    badge.setEvent(&event);
    // setMarked changes just the look: the flag goes, while the badge's event keeps its mark.
    badge.setMarked(false);
    QVERIFY(!badge.isFlagShown());
    QCOMPARE(badge.eventInfo()->marked, 1);
}

void EventTableBadgeTest::flagClick_data()
{
    QTest::addColumn<bool>("pressInside");
    QTest::addColumn<bool>("releaseInside");
    QTest::addColumn<int>("marked");
    QTest::newRow("press inside, release outside") << true << false << 1;
    // The release decides: on the flag it takes the mark off, even after a press elsewhere.
    QTest::newRow("press outside, release inside") << false << true << 0;
    QTest::newRow("press and release inside") << true << true << 0;
    QTest::newRow("press and release outside") << false << false << 1;
}

void EventTableBadgeTest::flagClick()
{
    QFETCH(bool, pressInside);
    QFETCH(bool, releaseInside);
    QFETCH(int, marked);
    // The helper's name is qualified because the fetched local variable marked hides it here.
    const EventDBInfo stored = storeEvents(1, eventtabletest::marked()).at(0);
    EventGradeWidget badge;
    badge.resize(200, 36);
    badge.show();
    badge.setEvent(&stored);
    const QPoint inside = badge.flagRect().center();
    const QPoint outside(40, 18);
    mouse(&badge, QEvent::MouseButtonPress, pressInside ? inside : outside);
    mouse(&badge, QEvent::MouseButtonRelease, releaseInside ? inside : outside);
    QCOMPARE(badge.eventInfo()->marked, marked);
    QCOMPARE(badge.isFlagShown(), marked == 1);
    QCOMPARE(storedValue(QStringLiteral("marked"), stored.id).toInt(), marked);
    // A release without a press does nothing.
    EventGradeWidget fresh;
    fresh.resize(200, 36);
    fresh.show();
    // The event in memory still carries its mark, even when the first badge has cleared the stored
    // one, so this badge starts with the flag shown.
    fresh.setEvent(&stored);
    mouse(&fresh, QEvent::MouseButtonRelease, fresh.flagRect().center());
    QCOMPARE(fresh.eventInfo()->marked, 1);
}

void EventTableBadgeTest::refusedStoreKeepsTheMark()
{
    const EventDBInfo stored = storeEvents(1, marked()).at(0);
    // Set up after the event is stored and before the click, so it is the click's own update that
    // the store turns down. The badge must then keep flag and mark in step with the stored value.
    refuseEventUpdates();
    EventGradeWidget badge;
    badge.resize(200, 36);
    badge.show();
    badge.setEvent(&stored);
    mouse(&badge, QEvent::MouseButtonPress, badge.flagRect().center());
    mouse(&badge, QEvent::MouseButtonRelease, badge.flagRect().center());
    QVERIFY(badge.isFlagShown());
    QCOMPARE(badge.eventInfo()->marked, 1);
    QCOMPARE(storedValue(QStringLiteral("marked"), stored.id).toInt(), 1);
}

KIT_TEST_MAIN(EventTableBadgeTest)
#include "tst_eventtable_badge.moc"

// The alarm intake: which notices become events, under which family, level and pictures, and
// how a second of alarms reaches the event store in one batch and the cards after it.

#include "EventCenterTest.h"
#include "KitTest.h"

#include "EventCardModule/PreviewEventWidget.h"
#include "EventCardModule/RLCarouselWidget.h"
#include "EventCardModule/rlcarousel_p.h"
#include "EventCenterWidget.h"
#include "EventIntake.h"
#include "EventListWidget.h"
#include "EventViewWidget.h"

#include "Managers/CDevManager.h"
#include "Managers/MessageCenter.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QPushButton>

using namespace eventtest;

namespace {

// Monday 5 January 2026, 09:00 (UTC, as the tests run).
const int64_t kMonday0900 = 1767603600;

// The list is a snapshot, so the tests call this again after every tick or signal instead of
// keeping an old result. The tab is one of the EventViewWidget page constants.
QVector<PreviewEventWidget *> cardsOf(EventCenterWidget &window, int tab)
{
    return window.view()->page(tab)->carousel()->surface()->cards();
}

// Flattens the first itemCount boxes to left, top, right, bottom, so two boxes give eight numbers.
// An event without items gives an empty list, which equals the "none" of the data rows.
QList<int> rectValues(const EventDBInfo &event)
{
    QList<int> values;
    for (int i = 0; i < event.itemCount; ++i)
        values << event.items[i].left << event.items[i].top << event.items[i].right
               << event.items[i].bottom;
    return values;
}

} // namespace

// The class is declared in the .cpp itself, so its Q_OBJECT needs the .moc include at the end of
// the file.
class EventIntakeTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so row counts
    // start from zero and a plan set by one row can't raise the level in the next.
    void init();
    // Runs once after the last test. Every window is a local or already deleted by then, so none
    // outlives the singletons released here.
    void cleanupTestCase();
    void routingAndFamilies_data();
    void routingAndFamilies();
    void previewPath_data();
    void previewPath();
    void levelFromThePlans_data();
    void levelFromThePlans();
    void badInputIsStoredSafely_data();
    void badInputIsStoredSafely();
    void aSecondOfAlarmsIsOneBatch();
    void aBurstKeepsTheNewestCardsOfEachTab();
    void pausedAlarmsAreStoredWithoutCards();
    void destructionStoresTheQueue();
    void withoutTheTimerAnAlarmIsStoredAtOnce();
    void servedWhetherOrNotPopupsAreOn();
    void deviceDeletionReachesEveryTab();
};

void EventIntakeTest::init()
{
    freshEventStore();
    freshPlans();
    MessageCenter::instance()->setSound(false);
}

void EventIntakeTest::cleanupTestCase()
{
    EventPlanManage::destroyInstance();
    MessageCenter::destroyInstance();
    SqlEventDatabase::release();
}

// A subtype inside a family is stored under the family's base: 52 gives 50 and 52, 80 gives 75 and
// 80. A dropped row ends the test early, so its type and rect columns are only fillers.
void EventIntakeTest::routingAndFamilies_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("items");    // 0 none, 1 both arrays, 2 a count without arrays
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<int>("alarmType");
    QTest::addColumn<int>("subType");
    QTest::addColumn<QList<int>>("rects");

    const QList<int> none;
    // Two boxes one after the other, in the order rectValues() lists them. The two sets of numbers
    // differ so that a row shows which of the attached arrays the rects were taken from.
    const QList<int> boxes = {1, 2, 3, 4, 2, 3, 4, 5};
    const QList<int> faces = {100, 200, 300, 400, 101, 201, 301, 401};
    QTest::newRow("motion plain") << 3 << false << 1 << 0 << false << 3 << 3 << none;
    QTest::newRow("49 plain") << 49 << false << 1 << 1 << false << 49 << 49 << none;
    QTest::newRow("0 without picture dropped") << 0 << false << 1 << 0 << true << 0 << 0 << none;
    QTest::newRow("0 with picture kept as 0") << 0 << true << 1 << 0 << false << 0 << 0 << none;
    QTest::newRow("50 without picture dropped") << 50 << false << 1 << 0 << true << 0 << 0
                                                << none;
    QTest::newRow("205 without picture dropped") << 205 << false << 1 << 0 << true << 0 << 0
                                                 << none;
    // Same type as the first row but with a picture: the type stays 3 and the attached items are
    // ignored, yet the parameter is now carried over.
    QTest::newRow("3 with picture intelligent") << 3 << true << 1 << 1 << false << 3 << 3 << none;
    QTest::newRow("51 rect items") << 51 << false << 1 << 1 << false << 50 << 51 << boxes;
    QTest::newRow("52 face boxes") << 52 << true << 1 << 1 << false << 50 << 52 << faces;
    QTest::newRow("53 no rects") << 53 << true << 1 << 1 << false << 50 << 53 << none;
    QTest::newRow("56 rect items") << 56 << true << 1 << 1 << false << 50 << 56 << boxes;
    QTest::newRow("59 rect items") << 59 << true << 1 << 1 << false << 50 << 59 << boxes;
    QTest::newRow("60 no rects") << 60 << true << 1 << 1 << false << 50 << 60 << none;
    // The edge of a family: the base number itself is no subtype, so 75 falls to 0 and 0, while 80
    // below is kept under 75. The rows for 150 and 200 check the same edge.
    QTest::newRow("75 family base") << 75 << true << 1 << 0 << false << 0 << 0 << none;
    QTest::newRow("80 never rects") << 80 << true << 1 << 1 << false << 75 << 80 << none;
    QTest::newRow("101 rect items") << 101 << false << 1 << 1 << false << 100 << 101 << boxes;
    QTest::newRow("149 rect items") << 149 << true << 1 << 1 << false << 100 << 149 << boxes;
    QTest::newRow("150 becomes 0") << 150 << true << 1 << 1 << false << 0 << 0 << none;
    // In this family the notice's state decides too: the same type 151 is kept with state 1 and
    // dropped with state 3.
    QTest::newRow("151 state 1 kept") << 151 << true << 1 << 1 << false << 150 << 151 << faces;
    QTest::newRow("151 state 3 dropped") << 151 << true << 3 << 1 << true << 0 << 0 << none;
    QTest::newRow("153 state 3 dropped") << 153 << true << 3 << 1 << true << 0 << 0 << none;
    QTest::newRow("153 state 1 no rects") << 153 << true << 1 << 1 << false << 150 << 153
                                          << none;
    QTest::newRow("179 face boxes") << 179 << true << 1 << 1 << false << 150 << 179 << faces;
    QTest::newRow("181 rect items") << 181 << true << 1 << 1 << false << 180 << 181 << boxes;
    QTest::newRow("199 rect items") << 199 << true << 1 << 1 << false << 180 << 199 << boxes;
    QTest::newRow("200 becomes 0") << 200 << true << 1 << 1 << false << 0 << 0 << none;
    QTest::newRow("201 rect items") << 201 << true << 1 << 1 << false << 200 << 201 << boxes;
    QTest::newRow("204 rect items") << 204 << false << 1 << 1 << false << 200 << 204 << boxes;
    // 204 above is the highest subtype tested in the 200 family. 205 lies past it and is kept as 0
    // only because it has a picture; without one it is dropped.
    QTest::newRow("205 with picture becomes 0") << 205 << true << 1 << 1 << false << 0 << 0
                                                << none;
    // The notice claims two items but has no arrays behind the count. The event must come out with
    // no boxes, so the count alone must not lead to a read.
    QTest::newRow("count without arrays") << 101 << true << 1 << 2 << false << 100 << 101
                                          << none;
}

void EventIntakeTest::routingAndFamilies()
{
    QFETCH(int, type);
    QFETCH(bool, picture);
    QFETCH(int, state);
    QFETCH(int, items);
    QFETCH(bool, dropped);
    QFETCH(int, alarmType);
    QFETCH(int, subType);
    QFETCH(QList<int>, rects);

    const QString path = picture ? QStringLiteral("/data/capture/101530_a.jpg") : QString();
    auto notice = alarm(type, QStringLiteral("12"), 2, path, state);
    // A value other than 0, so that the check of alarmParam below can tell a copied parameter from
    // one left at its default.
    notice->value3 = 77;
    if (items == 1)
        attachItems(*notice);
    else if (items == 2)
        attachItems(*notice, 2, false, false);
    EventDBInfo event;
    // buildEvent() returns true for an event to keep, hence the negation against "dropped".
    QCOMPARE(!eventintake::buildEvent(*notice, event), dropped);
    if (dropped)
        return;
    QCOMPARE(event.alarmType, alarmType);
    QCOMPARE(event.alarmSubType, subType);
    QCOMPARE(rectValues(event), rects);
    QCOMPARE(event.devId, 12);
    QCOMPARE(event.chanId, 2);
    QCOMPARE(QString::fromUtf8(event.alarmTime), QStringLiteral("2026-01-05 10:15:30"));
    // Types 1 to 49 without a picture take the plain path, which leaves alarmParam at 0. All
    // others carry value3: type 3 gives 0 without a picture and 77 with one.
    const bool plain = type > 0 && type < 50 && !picture;
    QCOMPARE(QString::fromUtf8(event.picture), path);
    QCOMPARE(QString::fromUtf8(event.hisPicture),
             picture ? QStringLiteral("/data/capture/pre_101530_a.jpg") : QString());
    QCOMPARE(event.alarmParam, plain ? 0 : 77);
    // Building the event sets neither level nor row id. Both come later on the window's path, as
    // levelFromThePlans() checks.
    QCOMPARE(event.alarmLevel, 0);
    QCOMPARE(event.id, 0);
    QCOMPARE(event.dealResult + event.dealState + event.marked + event.favorite, 0);
}

void EventIntakeTest::previewPath_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("preview");
    QTest::newRow("beside the picture") << "/run/capture/101530_a.jpg"
                                        << "/run/capture/pre_101530_a.jpg";
    // The base name ends at the first dot but the extension is what follows the last one, so
    // "a.b.jpg" loses its "b" and gives "pre_a.jpg".
    QTest::newRow("name up to its first dot") << "/run/capture/a.b.jpg"
                                              << "/run/capture/pre_a.jpg";
    QTest::newRow("no dot, no trailing dot") << "/run/capture/101530" << "/run/capture/pre_101530";
    // An alarm without a picture must not get a preview path made of the bare prefix.
    QTest::newRow("empty") << "" << "";
}

void EventIntakeTest::previewPath()
{
    QFETCH(QString, picture);
    QFETCH(QString, preview);
    QCOMPARE(eventintake::previewPicturePath(picture), preview);
}

// The scales run in opposite directions: the event level is 4 minus the plan level, so 0 gives 4
// and 3 gives 1. Without a plan the lowest level, 1, applies.
void EventIntakeTest::levelFromThePlans_data()
{
    QTest::addColumn<int>("planLevel"); // -1: no plan
    QTest::addColumn<int>("level");
    QTest::newRow("plan level 0 is Alarm") << 0 << 4;
    QTest::newRow("plan level 1 is Important") << 1 << 3;
    QTest::newRow("plan level 2 is Normal") << 2 << 2;
    QTest::newRow("plan level 3 is Notice") << 3 << 1;
    QTest::newRow("no plan is Notice") << -1 << 1;
}

void EventIntakeTest::levelFromThePlans()
{
    QFETCH(int, planLevel);
    QFETCH(int, level);
    if (planLevel >= 0)
        coverWithPlan(12, 2, 3, planLevel);
    // A plan of another channel changes nothing.
    coverWithPlan(12, 3, 3, 0);
    EventCenterWidget window;
    // The dispatch only queues the event; the tick that follows writes the row and adds the card,
    // so nothing can be checked between them.
    window.dispatch(alarm(3, QStringLiteral("12"), 2).get());
    window.queueTimer()->tick();
    const QVector<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].type, 3);
    QCOMPARE(rows[0].subType, 3);
    QCOMPARE(rows[0].level, level);
    QCOMPARE(rows[0].dev, 12);
    QCOMPARE(rows[0].chan, 1); // stored one lower
    QCOMPARE(rows[0].picture, QString());
    QCOMPARE(rows[0].preview, QString());
    const QVector<PreviewEventWidget *> total = cardsOf(window, EventViewWidget::Total);
    QCOMPARE(total.size(), 1);
    QCOMPARE(total[0]->eventRecord().alarmLevel, level);
    // The card must hold the id the store gave the row, not the 0 the event was built with.
    QCOMPARE(total[0]->eventRecord().id, rows[0].id);
}

void EventIntakeTest::badInputIsStoredSafely_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("dev");
    QTest::addColumn<QString>("storedTime");
    QTest::addColumn<int>("pictureBytes");

    const QString longName = QString(300, QChar(0x00e9)) + QStringLiteral(".jpg"); // 604 bytes
    QTest::newRow("device id no number") << "cam-a" << "2026-01-05 10:15:30" << "" << 0
                                         << "2026-01-05 10:15:30" << 0;
    QTest::newRow("time over 19 bytes") << "7" << "2026-01-05 10:15:30.123456" << "" << 7
                                        << "2026-01-05 10:15:30" << 0;
    // The text takes 20 bytes in UTF-8, and the 19-byte limit falls inside its last character.
    // What remains is no complete time, so the row expects the time of the manual clock, 09:00:00.
    QTest::newRow("malformed time") << "7" << QString::fromUtf8("2026-01-05 10:15:3\xc3\xa9")
                                    << "" << 7 << "2026-01-05 09:00:00" << 0;
    // The path has 608 bytes. Of the 511 allowed, "/pq/" takes 4, and the 507 left hold 253
    // two-byte characters, or 506 bytes. That makes 510, since the last byte would split a
    // character.
    QTest::newRow("path over 511 bytes") << "7" << "2026-01-05 10:15:30"
                                         << QStringLiteral("/pq/") + longName << 7
                                         << "2026-01-05 10:15:30" << 510;
}

void EventIntakeTest::badInputIsStoredSafely()
{
    QFETCH(QString, device);
    QFETCH(QString, time);
    QFETCH(QString, picture);
    QFETCH(int, dev);
    QFETCH(QString, storedTime);
    QFETCH(int, pictureBytes);

    // Pins the present, so the time that replaces a malformed one is a known value.
    lumora::ScopedManualClock clock(kMonday0900);
    EventCenterWidget window;
    // A null notice must be ignored: the row count below allows only for the two real alarms.
    window.dispatch(nullptr);
    // A row with a picture uses type 101 and the others type 3, so both the picture path and the
    // plain path meet bad input.
    window.dispatch(alarm(picture.isEmpty() ? 3 : 101, device, 1, picture, 1, time).get());
    // A sound alarm in the same second is stored beside it.
    window.dispatch(alarm(4, QStringLiteral("8"), 1).get());
    window.queueTimer()->tick();
    QVector<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), 2);
    // Takes the row of the second alarm off the end, which leaves the row under test as rows[0].
    QCOMPARE(rows.takeLast().dev, 8);
    QCOMPARE(rows[0].dev, dev);
    QCOMPARE(rows[0].time, storedTime);
    QCOMPARE(rows[0].picture.toUtf8().size(), pictureBytes);
    // Cut on a character boundary: the text is valid UTF-8 and a prefix of the path.
    QVERIFY(picture.startsWith(rows[0].picture));
    // The "pre_" prefix makes this path longer than the picture's, so it needs a bound of its own.
    QVERIFY(rows[0].preview.toUtf8().size() <= 511);
    QCOMPARE(cardsOf(window, EventViewWidget::Total).size(), 2);
}

void EventIntakeTest::aSecondOfAlarmsIsOneBatch()
{
    EventCenterWidget window;
    // The timer runs from construction on. The tests call tick() themselves, so they need not wait
    // for a real second.
    QVERIFY(window.queueTimer()->isActive());
    QCOMPARE(window.queueTimer()->interval(), 1000);
    for (int i = 0; i < 10; ++i)
        window.dispatch(alarm(3, QStringLiteral("12"), i + 1).get());
    // Nothing is written until the second is over.
    QCOMPARE(window.queuedEvents(), 10);
    QCOMPARE(storedRows().size(), 0);
    QCOMPARE(cardsOf(window, EventViewWidget::Total).size(), 0);

    window.queueTimer()->tick();
    QCOMPARE(window.queuedEvents(), 0);
    const QVector<StoredRow> rows = storedRows();
    QCOMPARE(rows.size(), 10);
    // Each alarm row has one row in the media table, also when the batch writes them together.
    QCOMPARE(storetest::RawFile(QString::fromLatin1(SqlEventDatabase::kFileName))
                 .count(QStringLiteral("table_alarm_media")),
             10);
    const QVector<PreviewEventWidget *> cards = cardsOf(window, EventViewWidget::Total);
    QCOMPARE(cards.size(), 10);
    // Newest first: the last alarm of the second is the first card, with its row's id.
    for (int i = 0; i < 10; ++i) {
        // Cards keep the 1-based channel of the notice, unlike the stored rows. The last alarm had
        // channel 10, so cards[0] shows 10 and matches rows[9].
        QCOMPARE(cards[i]->eventRecord().chanId, 10 - i);
        QCOMPARE(cards[i]->eventRecord().id, rows[9 - i].id);
    }
    // No plan covers these alarms, so all ten are of the Notice level and the Alarm tab stays
    // empty.
    QCOMPARE(cardsOf(window, EventViewWidget::Notice).size(), 10);
    QCOMPARE(cardsOf(window, EventViewWidget::Alarm).size(), 0);

    // An empty second writes nothing.
    window.queueTimer()->tick();
    QCOMPARE(storedRows().size(), 10);
}

void EventIntakeTest::aBurstKeepsTheNewestCardsOfEachTab()
{
    // Channel 1 alarms are of the Alarm level, channel 2 ones Notice.
    coverWithPlan(12, 1, 3, 0);
    EventCenterWidget window;
    // Stored a tick before the burst, so the burst meets a tab that already has a card. This one
    // must leave the Total tab but stay in the Alarm tab.
    window.dispatch(alarm(3, QStringLiteral("12"), 1).get());
    window.queueTimer()->tick();
    // The first 30 alternate between channels 1 and 2, 15 each, and the last 10 are all of channel
    // 2. With the earlier alarm that makes 16 of the Alarm level and 25 of Notice.
    for (int i = 0; i < 40; ++i)
        window.dispatch(alarm(3, QStringLiteral("12"), i < 30 ? 1 + i % 2 : 2).get());
    window.queueTimer()->tick();
    const QVector<StoredRow> rows = storedRows();
    // Repeated alarms of the same channel each get a row here; the batch does not thin them out.
    QCOMPARE(rows.size(), 41);
    auto shown = [&](int tab) {
        QList<int> ids;
        for (PreviewEventWidget *card : cardsOf(window, tab))
            ids << card->eventRecord().id;
        return ids;
    };
    // As if added one by one: the 24 newest of each tab, newest first.
    QList<int> total, alarms, notices;
    for (int i = rows.size() - 1; i >= 0; --i) {
        // Stored channels are one lower, so 0 is channel 1, whose plan level 0 gives event level
        // 4. Channel 2 has no plan and gets 1.
        const int level = rows[i].chan == 0 ? 4 : 1;
        if (total.size() < 24)
            total << rows[i].id;
        QList<int> &own = level == 4 ? alarms : notices;
        if (own.size() < 24)
            own << rows[i].id;
    }
    QCOMPARE(shown(EventViewWidget::Total), total);
    QCOMPARE(shown(EventViewWidget::Alarm), alarms);
    QCOMPARE(shown(EventViewWidget::Notice), notices);
    // The Alarm tab keeps all 16, although the Total tab has dropped the older ones: each tab
    // counts its own 24. Of the 25 Notice alarms the oldest is gone.
    QCOMPARE(alarms.size(), 16);
    QCOMPARE(notices.size(), 24);
}

void EventIntakeTest::pausedAlarmsAreStoredWithoutCards()
{
    EventCenterWidget window;
    QPushButton *pause = window.statusBar()->pauseButton();
    // The button starts hidden and disabled, and a click on a disabled button does nothing in Qt,
    // so the test emits the status bar's signal instead.
    QVERIFY(pause->isHidden());
    QVERIFY(!pause->isEnabled());
    emit window.statusBar()->onClickedPauseRefresh();
    QVERIFY(window.isPaused());
    for (int i = 0; i < 10; ++i)
        window.dispatch(alarm(3, QStringLiteral("12"), i + 1).get());
    window.queueTimer()->tick();
    QCOMPARE(storedRows().size(), 10);
    QCOMPARE(cardsOf(window, EventViewWidget::Total).size(), 0);
    QVERIFY(pause->styleSheet().contains(QLatin1String("#cccccc")));

    // Events of the pause are not shown later; new ones are.
    emit window.statusBar()->onClickedPauseRefresh();
    // The same signal toggles, so a second one ends the pause.
    QVERIFY(!window.isPaused());
    window.dispatch(alarm(3, QStringLiteral("12"), 1).get());
    window.queueTimer()->tick();
    QCOMPARE(storedRows().size(), 11);
    // One card against eleven rows: the ten alarms of the pause reached the store only.
    QCOMPARE(cardsOf(window, EventViewWidget::Total).size(), 1);
}

void EventIntakeTest::destructionStoresTheQueue()
{
    // On the heap, so that the test chooses the moment of destruction. No tick comes before it, so
    // the destructor itself must write the three queued events.
    auto *window = new EventCenterWidget;
    for (int i = 0; i < 3; ++i)
        window->dispatch(alarm(3, QStringLiteral("12"), i + 1).get());
    QCOMPARE(storedRows().size(), 0);
    delete window;
    QCOMPARE(storedRows().size(), 3);
    QCOMPARE(storetest::RawFile(QString::fromLatin1(SqlEventDatabase::kFileName))
                 .count(QStringLiteral("table_alarm_media")),
             3);

    // The destroyed window left the dispatch: an alarm now reaches no one and stores nothing.
    MessageCenter::instance()->dispatch(alarm(3).get());
    QCOMPARE(storedRows().size(), 3);
}

void EventIntakeTest::withoutTheTimerAnAlarmIsStoredAtOnce()
{
    EventCenterWidget window;
    // With the timer stopped no tick would ever empty the queue, so dispatch() has to store the
    // event and show its card itself.
    window.queueTimer()->stop();
    window.dispatch(alarm(3, QStringLiteral("12"), 2).get());
    QCOMPARE(storedRows().size(), 1);
    QCOMPARE(cardsOf(window, EventViewWidget::Total).size(), 1);
    // The same alarm again is a duplicate the single insert refuses.
    window.dispatch(alarm(3, QStringLiteral("12"), 2).get());
    QCOMPARE(storedRows().size(), 1);
}

void EventIntakeTest::servedWhetherOrNotPopupsAreOn()
{
    EventCenterWidget window;
    QCOMPARE(window.kind, 2);
    MessageCenter *center = MessageCenter::instance();
    center->setPopupAll(false);
    // Goes through the message center, not the window's own dispatch(), so it also checks that the
    // window signed itself up on construction.
    center->dispatch(alarm(3).get());
    center->setPopupAll(true);
    center->dispatch(alarm(4).get());
    window.queueTimer()->tick();
    QCOMPARE(storedRows().size(), 2);
}

void EventIntakeTest::deviceDeletionReachesEveryTab()
{
    // Only channel 1 of device 12 has a plan, so its alarm appears in the Total and Alarm tabs,
    // while that of device 13 goes to Total and Notice.
    coverWithPlan(12, 1, 3, 0);
    EventCenterWidget window;
    window.dispatch(alarm(3, QStringLiteral("12"), 1).get());
    window.dispatch(alarm(3, QStringLiteral("13"), 1).get());
    window.queueTimer()->tick();
    QCOMPARE(cardsOf(window, EventViewWidget::Total).size(), 2);
    QCOMPARE(cardsOf(window, EventViewWidget::Alarm).size(), 1);
    // Emitted directly, with no device in the registry: the window must react to the signal alone.
    emit CDevManager::instance()->signalDeleteAlarm(12, true);
    QCOMPARE(cardsOf(window, EventViewWidget::Total).size(), 1);
    QCOMPARE(cardsOf(window, EventViewWidget::Total)[0]->eventRecord().devId, 13);
    QCOMPARE(cardsOf(window, EventViewWidget::Alarm).size(), 0);
    // Only the cards go; the stored events of the deleted device stay.
    QCOMPARE(storedRows().size(), 2);
}

KIT_TEST_MAIN(EventIntakeTest)
#include "tst_eventintake.moc"

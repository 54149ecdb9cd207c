// The event cards and their carousel: where the cards stand, how the 25th event recycles the
// oldest card, what each card button does to the event through the store, and how a card
// looks.

#include "EventCenterTest.h"
#include "KitTest.h"
#include "RegistryTestSupport.h"

#include "EventCardModule/CardGrid.h"
#include "EventCardModule/LayoutLabel.h"
#include "EventCardModule/PreviewEventWidget.h"
#include "EventCardModule/RLCarouselWidget.h"
#include "EventCardModule/rlcarousel_p.h"

#include "CCommon.h"
#include "MainWindowPointer.h"
#include "MetaTypes.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace eventtest;

namespace {

// Fills an event without storing it. The second of the alarm time is id % 60 in two digits, so id
// 1 gives 10:15:01, the text cardPicture() compares, and ids 60 apart share a time. Type and
// subtype get the same value.
EventDBInfo anEvent(int id, int level = 2, int type = 3, int dev = 12)
{
    EventDBInfo e;
    e.id = id;
    e.alarmType = type;
    e.alarmSubType = type;
    e.alarmLevel = level;
    e.devId = dev;
    e.chanId = 1;
    storetest::setText(e.alarmTime, QStringLiteral("2026-01-05 10:15:%1").arg(id % 60, 2, 10,
                                                                              QLatin1Char('0')));
    return e;
}

// Stores the event so the store's update finds its row; returns it with its id.
EventDBInfo storedEvent(int level = 2, int channel = 1, int marked = 0)
{
    // The id starts at 0 and is filled in by addEvent() below, so callers must use the returned
    // event and not assume an id.
    EventDBInfo e = anEvent(0, level);
    e.chanId = channel;
    e.marked = marked;
    // No id exists yet, so the minute comes from the channel: channels 1 and 2 give 10:01:00 and
    // 10:02:00, which keeps two stored events apart.
    storetest::setText(e.alarmTime, QStringLiteral("2026-01-05 10:%1:00").arg(channel, 2, 10,
                                                                             QLatin1Char('0')));
    SqlEventDatabase::instance()->addEvent(e);
    return e;
}

// A 64 x 48 picture of a single colour, encoded in memory. JPEG is lossy, so callers compare the
// decoded colour with a tolerance.
QByteArray jpegOf(const QColor &colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The carousel's card surface at a width, as the scroll area gives it.
struct Surface
{
    RLCarouselWidget carousel;
    // Must stay declared after carousel: members are initialised in declaration order, and
    // surface() needs a constructed carousel.
    RLCarouselPrivate *d = carousel.surface();
    // The carousel is never shown in these tests, so the surface is sized by hand rather than left
    // to the scroll area. The carousel gets 40 pixels more than the surface.
    explicit Surface(int width = 1000)
    {
        carousel.resize(width + 40, 600);
        d->resize(width, 600);
    }
    QVector<PreviewEventWidget *> cards() const { return d->cards(); }
};

} // namespace

// Stands in for the main window's handling slot.
class HandlingWindow : public QWidget
{
    Q_OBJECT

public:
    // Grows in step with popups: entry i of both lists comes from the same call.
    QList<int> handled;
    QList<bool> popups;

public slots:
    // Only records the call. The tests read the two lists afterwards to see whether, and with
    // what, the window was reached.
    void onSlotGotoHandleEvent(EventDBInfo &info, bool bShowPop)
    {
        handled << info.id;
        popups << bShowPop;
    }
};

// Qt Test runs the private slots in declaration order. init() runs before each test and, where
// there is a _data() function, before each of its rows.
class EventIntakeCardsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void grid_data();
    void grid();
    void carouselPlacesItsCards_data();
    void carouselPlacesItsCards();
    void emptyCarouselLaysNothingOut();
    void theTwentyFifthEventReusesTheOldestCard();
    void updateAndRemoveByIdFirstCardOnly();
    void selectionLeavesOneCardSelected();
    void ignoreChangesTheEventInOneUpdate();
    void markTogglesThroughTheStore_data();
    void markTogglesThroughTheStore();
    void failedMarkLeavesTheCard();
    void updateRaisesUntilAlarm();
    void handleReachesTheMainWindowQueued();
    void deviceRemoval();
    void cardNamesAndFlag_data();
    void cardNamesAndFlag();
    void cardPicture_data();
    void cardPicture();
    void recycledCardDropsItsPicture();
    void pictureSizeFollowsTheCard();
    void longSourceIsCut();
    void grabShowsCardSelectionAndTexts();

private:
    // Shared by all tests and not reset by init(). ignoreChangesTheEventInOneUpdate() expects the
    // handled list to be empty, so it has to run before handleReachesTheMainWindowQueued(), which
    // clears the lists and then fills them.
    HandlingWindow m_window;
};

void EventIntakeCardsTest::initTestCase()
{
    registerMetaTypes();
    // The fake engine is installed before the calls on CDevManager and CCommon that follow.
    registrytest::installEngine<facadetest::FakeCoreEngine>();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    setMainWindow(&m_window);
}

// Rebuilds the store for each row. failedMarkLeavesTheCard() drops the event table, and the next
// test stores an event again, which works only because of this.
void EventIntakeCardsTest::init()
{
    freshEventStore();
    freshPlans();
}

void EventIntakeCardsTest::cleanupTestCase()
{
    setMainWindow(nullptr);
    EventPlanManage::destroyInstance();
    SqlEventDatabase::release();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

// The numbers fit a margin of 10, a gap of 5 and a card height of 0.85 times the whole-pixel
// width. At 1000: (1000 - 20 - 10) / 3 gives 323, and 323 * 0.85 = 274.55 shows as 274.
void EventIntakeCardsTest::grid_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("card");
    // Only the first rows are listed; grid() checks as many as there are, and needs at least two.
    QTest::addColumn<QList<int>>("rowTops");
    QTest::addColumn<int>("minimumHeight"); // of 24 cards

    // The row tops show that the fraction of the height is carried along: the step is 279.55, so
    // the tops are 10, 289.55, 569.1 and 848.65, cut to whole pixels. Stepping by 274 + 5 would
    // put the third row at 568. Eight rows make 8 * 274.55 + 7 * 5 + 20 = 2251.4, hence 2251.
    QTest::newRow("1000") << 1000 << 3 << QSize(323, 274) << QList<int>{10, 289, 569, 848}
                          << 2251;
    QTest::newRow("1024 still 3") << 1024 << 3 << QSize(331, 281) << QList<int>{10, 296}
                                  << 2305;
    // One pixel more than the row above adds a column, so the cards shrink from 331 to 247 wide
    // and 24 cards need six rows instead of eight.
    QTest::newRow("1025 gives 4") << 1025 << 4 << QSize(247, 209) << QList<int>{10, 224}
                                  << 1304;
    QTest::newRow("1300") << 1300 << 4 << QSize(316, 268) << QList<int>{10, 283} << 1656;
}

void EventIntakeCardsTest::grid()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(QSize, card);
    QFETCH(QList<int>, rowTops);
    QFETCH(int, minimumHeight);

    QCOMPARE(CardGrid::columns(width), columns);
    const QVector<QRect> places = CardGrid::place(width, 24);
    QCOMPARE(places.size(), 24);
    for (int i = 0; i < rowTops.size(); ++i) {
        // Places run row by row, so row i begins at index i * columns.
        const QRect &first = places.at(i * columns);
        QCOMPARE(first.topLeft(), QPoint(10, rowTops.at(i)));
        QCOMPARE(first.size(), card);
    }
    // The second card stands one card width and one gap to the right: 10 + 323 + 5 = 338 at width
    // 1000.
    QCOMPARE(places.at(1).x(), 10 + card.width() + 5);
    QCOMPARE(places.at(columns).y(), rowTops.at(1));
    QCOMPARE(CardGrid::minimumHeight(width, 24), minimumHeight);
    QVERIFY(CardGrid::place(width, 0).isEmpty());
}

void EventIntakeCardsTest::carouselPlacesItsCards_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("cards");
    // 24 is as many cards as the carousel holds, and they fill eight rows of three. The other row,
    // seven cards in four columns, leaves the last line incomplete.
    QTest::newRow("1000, 24 cards") << 1000 << 24;
    QTest::newRow("1300, 7 cards") << 1300 << 7;
}

void EventIntakeCardsTest::carouselPlacesItsCards()
{
    QFETCH(int, width);
    QFETCH(int, cards);
    Surface surface(width);
    for (int i = 1; i <= cards; ++i)
        surface.carousel.addWidgetInfo(anEvent(i));
    // The expected places depend on the width, so it is set once more after the cards have gone
    // in.
    surface.d->resize(width, 600);
    // The carousel must agree with CardGrid, whose own numbers are checked in grid(), so no
    // coordinates are repeated here.
    const QVector<QRect> places = CardGrid::place(width, cards);
    const QVector<PreviewEventWidget *> shown = surface.cards();
    QCOMPARE(shown.size(), cards);
    for (int i = 0; i < cards; ++i)
        QCOMPARE(shown[i]->geometry(), places[i]);
    QCOMPARE(surface.d->minimumHeight(), CardGrid::minimumHeight(width, cards));
    // The newest is first, top left.
    QCOMPARE(shown[0]->eventRecord().id, cards);
}

void EventIntakeCardsTest::emptyCarouselLaysNothingOut()
{
    Surface surface;
    // 77 is a marker: if relayoutCards() did any work without cards, it would overwrite it.
    surface.d->setMinimumHeight(77);
    surface.d->relayoutCards();
    QCOMPARE(surface.d->minimumHeight(), 77);
    surface.carousel.addWidgetInfo(anEvent(1));
    surface.carousel.removeWidgetInfo(anEvent(1));
    QVERIFY(surface.cards().isEmpty());
    // Removing the last card leaves the height that was set for one card, by the same rule.
    QCOMPARE(surface.d->minimumHeight(), CardGrid::minimumHeight(1000, 1));
}

void EventIntakeCardsTest::theTwentyFifthEventReusesTheOldestCard()
{
    Surface surface;
    for (int i = 1; i <= 24; ++i)
        surface.carousel.addWidgetInfo(anEvent(i));
    // New cards go to the front, so the last one holds event 1. The pointer is kept to prove that
    // the same widget comes back.
    PreviewEventWidget *oldest = surface.cards().last();
    QCOMPARE(oldest->eventRecord().id, 1);
    // Counted before the 25th event and compared afterwards: a widget created in addition, or left
    // behind undeleted, would change the number.
    const int children = surface.d->findChildren<PreviewEventWidget *>().size();
    surface.carousel.addWidgetInfo(anEvent(25));
    QCOMPARE(surface.cards().size(), 24);
    QCOMPARE(surface.cards().first(), oldest);
    QCOMPARE(oldest->eventRecord().id, 25);
    QCOMPARE(oldest->geometry().topLeft(), QPoint(10, 10));
    QCOMPARE(surface.cards().last()->eventRecord().id, 2);
    QCOMPARE(surface.d->findChildren<PreviewEventWidget *>().size(), children);
    QVERIFY(!surface.carousel.hasWidgetInfo(anEvent(1)));

    // The reused card answers its buttons once, not twice.
    QSignalSpy select(&surface.carousel, &RLCarouselWidget::signalEventSelect);
    // If reuse connected the card's signals a second time, one click would be published twice.
    oldest->updateButton()->click();
    QTRY_COMPARE(select.count(), 1);
    // QTRY_COMPARE returns at the first signal, so a duplicate needs this extra time to show up.
    QTest::qWait(20);
    QCOMPARE(select.count(), 1);
}

void EventIntakeCardsTest::updateAndRemoveByIdFirstCardOnly()
{
    Surface surface;
    // Ends up last, because each later card is put in front. The order is then id 5 at level 2, id
    // 5 at level 1, id 0 at level 1.
    surface.carousel.addWidgetInfo(anEvent(0, 1));
    surface.carousel.addWidgetInfo(anEvent(5, 1));
    surface.carousel.addWidgetInfo(anEvent(5, 2));
    QCOMPARE(surface.cards().size(), 3);

    // Id 0 matches no card, even though a card with id 0 is there: neither the new level nor the
    // removal takes effect.
    EventDBInfo zero = anEvent(0, 4);
    surface.carousel.updateWidgetInfo(zero);
    surface.carousel.removeWidgetInfo(zero);
    QCOMPARE(surface.cards().size(), 3);
    QCOMPARE(surface.cards()[2]->eventRecord().alarmLevel, 1);

    // With two cards of the same id, only the first one found changes. The second keeps level 1,
    // which tells the two apart in the checks that follow.
    EventDBInfo changed = anEvent(5, 3);
    surface.carousel.updateWidgetInfo(changed);
    QCOMPARE(surface.cards()[0]->eventRecord().alarmLevel, 3);
    QCOMPARE(surface.cards()[1]->eventRecord().alarmLevel, 1);
    // Removal also takes just the first match. The remaining card with id 5 moves to the front,
    // and hasWidgetInfo() still finds that id.
    surface.carousel.removeWidgetInfo(changed);
    QCOMPARE(surface.cards().size(), 2);
    QCOMPARE(surface.cards()[0]->eventRecord().id, 5);
    QCOMPARE(surface.cards()[0]->eventRecord().alarmLevel, 1);
    QVERIFY(surface.carousel.hasWidgetInfo(changed));
}

void EventIntakeCardsTest::selectionLeavesOneCardSelected()
{
    Surface first;
    Surface other;
    for (int i = 1; i <= 3; ++i)
        first.carousel.addWidgetInfo(anEvent(i));
    other.carousel.addWidgetInfo(anEvent(9));
    // A selected card in a second carousel, to show that selection is exclusive within one
    // carousel and not across all of them.
    PreviewEventWidget *elsewhere = other.cards()[0];
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    QVERIFY(elsewhere->isSelected());

    QSignalSpy select(&first.carousel, &RLCarouselWidget::signalEventSelect);
    QTest::mouseClick(first.cards()[0], Qt::LeftButton);
    QTRY_COMPARE(select.count(), 1);
    // A button click selects its card as a click on the body does. Index 2 is the oldest card,
    // hence id 1 in the signal.
    first.cards()[2]->markButton()->click();
    QTRY_COMPARE(select.count(), 2);
    QCOMPARE(select.last().first().value<EventDBInfo>().id, 1);
    QVERIFY(!first.cards()[0]->isSelected());
    QVERIFY(!first.cards()[1]->isSelected());
    QVERIFY(first.cards()[2]->isSelected());
    QVERIFY(elsewhere->isSelected());
    // The right button selects nothing.
    QTest::mouseClick(first.cards()[1], Qt::RightButton);
    QVERIFY(!first.cards()[1]->isSelected());
}

void EventIntakeCardsTest::ignoreChangesTheEventInOneUpdate()
{
    Surface surface;
    // Stored first, so it becomes card 1; b is added later and is card 0.
    const EventDBInfo a = storedEvent(2, 1, 1);
    const EventDBInfo b = storedEvent(2, 2);
    surface.carousel.addWidgetInfo(a);
    surface.carousel.addWidgetInfo(b);
    QSignalSpy select(&surface.carousel, &RLCarouselWidget::signalEventSelect);
    // Selects the card that is not going to be ignored, so that a lost selection would be noticed.
    QTest::mouseClick(surface.cards()[1], Qt::LeftButton);
    QTRY_COMPARE(select.count(), 1);
    QVERIFY(surface.cards()[1]->isSelected());

    QSignalSpy changed(CCommon::instance(), &CCommon::signalEventChanged);
    QSignalSpy statistic(CCommon::instance(), &CCommon::signalUpdateLevelStatistic);
    PreviewEventWidget *card = surface.cards()[0];
    card->ignoreButton()->click();
    QTRY_COMPARE(changed.count(), 1);
    const EventDBInfo ignored = changed.first().first().value<EventDBInfo>();
    QCOMPARE(ignored.id, b.id);
    QCOMPARE(ignored.dealResult, 1002);
    QCOMPARE(ignored.dealState, 100);
    QCOMPARE(ignored.marked, 0);
    // Ignoring sends a single statistic change: level 2, one event fewer.
    QCOMPARE(statistic.count(), 1);
    QCOMPARE(statistic.first().at(0).toInt(), 2);
    QCOMPARE(statistic.first().at(1).toInt(), -1);
    // Reads the database file directly, so the check does not rest on what the store reports about
    // itself.
    storetest::RawFile file(QString::fromLatin1(SqlEventDatabase::kFileName));
    QCOMPARE(file.value(QStringLiteral("select dealresult from table_alarm where id=?"), {b.id})
                 .toInt(),
             1002);
    // No click: the other card keeps its selection and nothing is published.
    QTest::qWait(20);
    QCOMPARE(select.count(), 1);
    QVERIFY(surface.cards()[1]->isSelected());
    // Both cards are now selected: ignoring marks its own card, but without a published click the
    // carousel has no cause to clear the other.
    QVERIFY(card->isSelected());

    // Handling an ignored event does nothing.
    EventDBInfo shown = ignored;
    // Hands the changed event to the card by hand, so that the handle button sees the ignored
    // state.
    surface.carousel.updateWidgetInfo(shown);
    card->handleButton()->click();
    QTest::qWait(20);
    QVERIFY(m_window.handled.isEmpty());
}

void EventIntakeCardsTest::markTogglesThroughTheStore_data()
{
    QTest::addColumn<int>("marked");
    QTest::addColumn<int>("first");
    QTest::newRow("unmarked") << 0 << 1;
    // The click gives 1 rather than 0, so toggling is not a plain test for zero. The second click
    // then gives 0.
    QTest::newRow("-1 counts as unmarked") << -1 << 1;
    QTest::newRow("marked") << 1 << 0;
}

void EventIntakeCardsTest::markTogglesThroughTheStore()
{
    QFETCH(int, marked);
    QFETCH(int, first);
    Surface surface;
    const EventDBInfo e = storedEvent(2, 1, marked);
    surface.carousel.addWidgetInfo(e);
    PreviewEventWidget *card = surface.cards()[0];
    // isVisibleTo() answers for the label relative to its card. The card is never shown here, so
    // isVisible() would be false in each row.
    QCOMPARE(card->flagLabel()->isVisibleTo(card), marked == 1);
    QSignalSpy changed(CCommon::instance(), &CCommon::signalEventChanged);
    storetest::RawFile file(QString::fromLatin1(SqlEventDatabase::kFileName));

    card->markButton()->click();
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(card->eventRecord().marked, first);
    QCOMPARE(card->flagLabel()->isVisibleTo(card), first == 1);
    QCOMPARE(file.value(QStringLiteral("select marked from table_alarm where id=?"), {e.id})
                 .toInt(),
             first);
    card->markButton()->click();
    QTRY_COMPARE(changed.count(), 2);
    // The second click has to go back the other way: 0 after 1, and 1 after 0.
    QCOMPARE(card->eventRecord().marked, first == 1 ? 0 : 1);
    QCOMPARE(card->flagLabel()->isVisibleTo(card), first != 1);
}

void EventIntakeCardsTest::failedMarkLeavesTheCard()
{
    Surface surface;
    surface.carousel.addWidgetInfo(storedEvent());
    PreviewEventWidget *card = surface.cards()[0];
    {
        // The table goes behind the store's back: the update fails.
        storetest::RawFile file(QString::fromLatin1(SqlEventDatabase::kFileName));
        // The raw file lives only in this block, so it is closed again before the click.
        QVERIFY(file.exec(QStringLiteral("drop table table_alarm")));
    }
    QSignalSpy changed(CCommon::instance(), &CCommon::signalEventChanged);
    card->markButton()->click();
    // A signal that must not come cannot be waited for, so the test gives it a fixed time to
    // appear.
    QTest::qWait(30);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(card->eventRecord().marked, 0);
    QVERIFY(!card->flagLabel()->isVisibleTo(card));
}

void EventIntakeCardsTest::updateRaisesUntilAlarm()
{
    Surface surface;
    const EventDBInfo e = storedEvent(3);
    surface.carousel.addWidgetInfo(e);
    PreviewEventWidget *card = surface.cards()[0];
    QSignalSpy changed(CCommon::instance(), &CCommon::signalEventChanged);
    QSignalSpy statistic(CCommon::instance(), &CCommon::signalUpdateLevelStatistic);
    card->updateButton()->click();
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().value<EventDBInfo>().alarmLevel, 4);
    // Two statistic changes, where ignoring an event sends one.
    QCOMPARE(statistic.count(), 2);
    // The card itself waits for the announcement, which the level tabs route.
    QCOMPARE(card->eventRecord().alarmLevel, 3);
    // Plays the part of the level tabs and delivers the announced event, which brings the card to
    // level 4. The next click then raises nothing and announces nothing.
    surface.carousel.updateWidgetInfo(changed.first().first().value<EventDBInfo>());
    card->updateButton()->click();
    QTest::qWait(30);
    QCOMPARE(changed.count(), 1);
}

void EventIntakeCardsTest::handleReachesTheMainWindowQueued()
{
    m_window.handled.clear();
    m_window.popups.clear();
    Surface surface;
    surface.carousel.addWidgetInfo(anEvent(41));
    surface.cards()[0]->handleButton()->click();
    // click() returns after its direct slots have run, so an empty list here proves that the
    // window is called later, from the event loop.
    QVERIFY(m_window.handled.isEmpty());
    QTRY_COMPARE(m_window.handled, QList<int>{41});
    QCOMPARE(m_window.popups, QList<bool>{true});
}

void EventIntakeCardsTest::deviceRemoval()
{
    Surface surface;
    surface.carousel.addWidgetInfo(anEvent(1, 2, 3, 12));
    surface.carousel.addWidgetInfo(anEvent(2, 2, 3, 13));
    surface.carousel.addWidgetInfo(anEvent(3, 2, 3, 12));
    // Event 2, the one card of device 13.
    PreviewEventWidget *kept = surface.cards()[1];
    // Device 0 matches nothing, so no card goes even though deletion is asked for.
    surface.carousel.removeDeviceWidgets(0, true);
    QCOMPARE(surface.cards().size(), 3);

    // Without delete the cards stay and show the device's current names.
    DeviceInfo d = registrytest::device(12, QStringLiteral("Loading bay"), 5);
    // The cards were made before this device was added, so they can show its channel name only if
    // removeDeviceWidgets() refreshes them.
    CDevManager::instance()->addDevice(d, true);
    ChannelInfo channel;
    QVERIFY(CDevManager::instance()->getChannelName(12, 1, 1, &channel));
    surface.carousel.removeDeviceWidgets(12, false);
    QCOMPARE(surface.cards().size(), 3);
    QCOMPARE(surface.cards()[0]->picture()->sourceText(), channel.name);

    surface.carousel.removeDeviceWidgets(12, true);
    QCOMPARE(surface.cards().size(), 1);
    QCOMPARE(surface.cards()[0], kept);
    // The cards left over are laid out again: this one moves from the second place to the first.
    QCOMPARE(kept->geometry().topLeft(), QPoint(10, 10));
}

void EventIntakeCardsTest::cardNamesAndFlag_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("marked");
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<bool>("flag");
    // The suffix appears in one row only, type 3 with a picture; types 101 and 50 have a picture
    // and go without it. The flag is hidden for 0 and -1 and shown for 1 and 2.
    QTest::newRow("general alarm") << 3 << "" << 0 << false << false;
    QTest::newRow("general alarm with picture") << 3 << "/x/a.jpg" << 1 << true << true;
    QTest::newRow("intelligent with picture") << 101 << "/x/a.jpg" << -1 << false << false;
    QTest::newRow("family 50 with picture") << 50 << "/x/a.jpg" << 2 << false << true;
}

void EventIntakeCardsTest::cardNamesAndFlag()
{
    QFETCH(int, type);
    QFETCH(QString, picture);
    QFETCH(int, marked);
    QFETCH(bool, newProtocol);
    QFETCH(bool, flag);
    PreviewEventWidget card;
    EventDBInfo e = anEvent(1, 3, type);
    e.marked = marked;
    storetest::setText(e.picture, picture);
    card.setEventInfo(e);
    const QString name = EventPlanManage::instance()->alarmTypeName(type);
    QCOMPARE(card.nameLabel()->text(),
             newProtocol ? name + QStringLiteral("(New Protocol)") : name);
    QCOMPARE(card.flagLabel()->isVisibleTo(&card), flag);
    QCOMPARE(card.iconPath(), EventPlanManage::alarmTypeIcon(type, 3));
    // A non-null pixmap shows that the icon was really loaded, and not merely that its path was
    // chosen.
    QVERIFY(!card.iconLabel()->pixmap(Qt::ReturnByValue).isNull());
}

void EventIntakeCardsTest::cardPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QColor>("centre");

    // Only the path is built here. cardPicture() writes the file itself, before it fills the card.
    const QString redFile = QDir::current().absoluteFilePath(QStringLiteral("red.jpg"));
    QTest::newRow("no picture: placeholder") << "" << QByteArray() << ":/event/alarm-test"
                                             << QColor(QStringLiteral("#2b3440"));
    QTest::newRow("picture file") << redFile << QByteArray() << redFile << QColor(Qt::red);
    // Valid bytes win over the path: the blue picture is shown while picturePath() still names the
    // placeholder.
    QTest::newRow("picture bytes") << "" << jpegOf(Qt::blue) << ":/event/alarm-test"
                                   << QColor(Qt::blue);
    // Bytes that cannot be decoded do not leave the card empty; the picture is loaded from the
    // path.
    QTest::newRow("bytes not JPEG: the path") << redFile << QByteArray("not a picture")
                                              << redFile << QColor(Qt::red);
}

void EventIntakeCardsTest::cardPicture()
{
    QFETCH(QString, picture);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, path);
    QFETCH(QColor, centre);
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(QStringLiteral("red.jpg"), "JPEG"));

    PreviewEventWidget card;
    EventDBInfo e = anEvent(1, 3, 101);
    storetest::setText(e.picture, picture);
    // For rows without bytes this passes a size of 0, which has to count as no picture.
    e.setPicture(bytes.constData(), bytes.size());
    card.setEventInfo(e);
    card.setCardSize(323, 274);
    LayoutLabel *label = card.picture();
    QCOMPARE(label->picturePath(), path);
    QVERIFY(label->hasPicture());
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    // The source is 64 x 48, so equal sizes mean that the picture was scaled to fill the label.
    QCOMPARE(shown.size(), label->size());
    // Taken an eighth in from the top left corner, despite the column's name. The test pictures
    // have one colour throughout, so any point would do for them.
    const QColor at = shown.pixelColor(shown.width() / 8, shown.height() / 8);
    QVERIFY2(kittest::near(at.rgb(), centre, 40), qPrintable(at.name()));
    QCOMPARE(label->typeText(), EventPlanManage::instance()->alarmTypeName(101));
    QCOMPARE(label->timeText(), QStringLiteral("2026-01-05 10:15:01"));
}

void EventIntakeCardsTest::recycledCardDropsItsPicture()
{
    PreviewEventWidget card;
    card.resize(323, 274);
    EventDBInfo withPicture = anEvent(1);
    const QByteArray blue = jpegOf(Qt::blue);
    // The first event has its picture as bytes, the second only a path to a file that does not
    // exist, so nothing replaces the blue unless the card drops it.
    withPicture.setPicture(blue.constData(), blue.size());
    card.setEventInfo(withPicture);
    card.setCardSize(323, 274);
    QVERIFY(card.picture()->hasPicture());

    EventDBInfo missing = anEvent(2);
    storetest::setText(missing.picture, QStringLiteral("/no/such/folder/101530_a.jpg"));
    card.setEventInfo(missing);
    QVERIFY(!card.picture()->hasPicture());
    // The pixel checked below lies a third of the way down, above the type text that runs across
    // the middle.
    const QImage grab = kittest::grab(card.picture());
    // Black where no file exists, never the blue of the previous event.
    const QRgb middle = grab.pixel(grab.width() / 2, grab.height() / 3);
    QVERIFY2(kittest::near(middle, Qt::black, 10), qPrintable(QColor(middle).name()));
}

void EventIntakeCardsTest::pictureSizeFollowsTheCard()
{
    PreviewEventWidget card;
    card.setEventInfo(anEvent(1));
    // Fixed heights make the result independent of font and style: 274 - 24 - 30 - 20 leaves 200
    // for the picture, and 323 - 20 leaves 303 for its width.
    card.iconLabel()->setFixedHeight(24);
    card.updateButton()->setFixedHeight(30);
    card.setCardSize(323, 274);
    QCOMPARE(card.picture()->size(), QSize(303, 200));
    // A picture height of 0 or less keeps the size it had.
    card.setCardSize(323, 74);
    QCOMPARE(card.picture()->size(), QSize(303, 200));
}

void EventIntakeCardsTest::longSourceIsCut()
{
    const QString longName = QStringLiteral("Warehouse north loading bay recorder number 2");
    // No other test uses device 31, so its name cannot come from elsewhere.
    DeviceInfo d = registrytest::device(31, longName, 0);
    CDevManager::instance()->addDevice(d, true);
    PreviewEventWidget card;
    card.setEventInfo(anEvent(1, 2, 20, 31));
    LayoutLabel *label = card.picture();
    QCOMPARE(label->sourceText(), longName);
    QCOMPARE(label->toolTip(), longName);
    const QFontMetrics metrics = label->fontMetrics();
    const QString shown = label->shownSource();
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // The limit is a width of 20 average characters, not 20 letters, and it includes the ellipsis.
    QVERIFY(metrics.horizontalAdvance(shown) <= 20 * metrics.averageCharWidth());
    // Without the ellipsis the text must be a beginning of the name, so the cut is at the end and
    // not in the middle.
    QVERIFY(longName.startsWith(shown.chopped(1)));
}

void EventIntakeCardsTest::grabShowsCardSelectionAndTexts()
{
    QWidget page;
    // A grey page, so that the cut-off corner of the card can be told from its white body.
    page.setStyleSheet(QStringLiteral("background:#efefef;"));
    page.resize(343, 294);
    auto *card = new PreviewEventWidget(&page);
    card->setEventInfo(anEvent(1, 4, 3));
    card->setGeometry(10, 10, 323, 274);
    card->setCardSize(323, 274);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    QVERIFY(card->isSelected());

    const QImage image = kittest::grab(card);
    // The white body, rounded: the very corner shows the page behind.
    KIT_COMPARE_REGIONS(image, (QVector<kittest::Region>{{"body", QRect(3, 60, 4, 40), Qt::white}}),
                        8, QStringLiteral("card-body"));
    QVERIFY(!kittest::near(image.pixel(0, 0), Qt::white, 8));
    // The blue outline inside the border, halfway down the left edge.
    bool blue = false;
    // The outline may lie in any of the first four columns, and its edge may be blended, so one
    // clearly blue pixel is enough.
    for (int x = 0; x < 4; ++x) {
        const QColor c = image.pixelColor(x, image.height() / 2);
        blue = blue || (c.blue() > 180 && c.red() < 120 && c.green() < 120);
    }
    QVERIFY(blue);

    // Time in white at the bottom left, source in #ff88ff at the bottom right, the type in
    // white across the middle of the picture.
    const QRect picture = card->picture()->geometry();
    // Counts the pixels close to a colour. The image is a grab of the card, so the picture's
    // geometry can be used in it directly. QRect's bottom() and right() still belong to the area,
    // hence the <=.
    auto count = [&](const QRect &area, const QColor &colour) {
        int hits = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                hits += kittest::near(image.pixel(x, y), colour, 40) ? 1 : 0;
        return hits;
    };
    // One line of text and four pixels to spare.
    const int band = card->picture()->fontMetrics().height() + 4;
    // The left third for the time and the right half for the source do not overlap, so neither
    // text can count for the other.
    const QRect bottomLeft(picture.left(), picture.bottom() - band, picture.width() / 3, band);
    const QRect bottomRight(picture.right() - picture.width() / 2, picture.bottom() - band,
                            picture.width() / 2, band);
    const QRect middle(picture.left(), picture.center().y() - 12, picture.width(), 24);
    // The thresholds are low because smoothed letters leave few pixels in the full colour.
    QVERIFY(count(bottomLeft, Qt::white) > 10);
    QVERIFY(count(bottomRight, QColor(QStringLiteral("#ff88ff"))) > 10);
    QVERIFY(count(middle, Qt::white) > 20);
    // Kept for looking at; no check reads it.
    image.save(QDir(kittest::outputDir()).filePath(QStringLiteral("card.png")));
}

// The moc file has to be included below because the Q_OBJECT classes are declared in this .cpp and
// not in a header.
KIT_TEST_MAIN(EventIntakeCardsTest)
#include "tst_eventintake_cards.moc"

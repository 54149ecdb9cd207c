// The status bar's clicks reach the main window's slots of the same names, by name and
// queued, for exactly the clicks a page lists.

#include "UserRolesTest.h"

#include "Widgets/BottomWidget.h"
#include "Widgets/StatusBarLinks.h"

using namespace userroles;
using StatusBarLinks::Click;

// Stands in for the main window: the seven slots, each noting its name.
class SevenSlots : public QObject
{
    Q_OBJECT

public:
    // Names in order of arrival, so comparing the list checks order and repeats as well as
    // presence.
    QStringList reached;

public slots:
    void onSlotClickedTotal() { reached << QStringLiteral("Total"); }
    void onSlotClickedAlarm() { reached << QStringLiteral("Alarm"); }
    void onSlotClickedImportant() { reached << QStringLiteral("Important"); }
    void onSlotClickedNormal() { reached << QStringLiteral("Normal"); }
    void onSlotClickedNotice() { reached << QStringLiteral("Notice"); }
    void onSlotClickedShutSound() { reached << QStringLiteral("ShutSound"); }
    void onSlotClickedShutPopup() { reached << QStringLiteral("ShutPopup"); }
};

// A receiver with only some of the slots.
class TwoSlots : public QObject
{
    Q_OBJECT

public:
    QStringList reached;

public slots:
    void onSlotClickedTotal() { reached << QStringLiteral("Total"); }
    void onSlotClickedNotice() { reached << QStringLiteral("Notice"); }
};

// Test data columns hold their values by metatype, so addColumn and QFETCH need the list type
// declared.
Q_DECLARE_METATYPE(QList<Click>)

class UserRolesStatusBarTest : public QObject
{
    Q_OBJECT

private slots:
    void linksExactlyTheListedClicks_data();
    void linksExactlyTheListedClicks();
    void missingSlotsAreSkipped();
};

namespace {

// All seven signals go out whatever was linked, so a click missing from the receiver's list shows
// that it was not connected. The order here is the order the expected lists use.
void clickAll(BottomWidget &bar)
{
    emit bar.onClickedTotal();
    emit bar.onClickedAlarm();
    emit bar.onClickedImportant();
    emit bar.onClickedNormal();
    emit bar.onClickedNotice();
    emit bar.onClickedShutSound();
    emit bar.onClickedShutPopup();
}

} // namespace

void UserRolesStatusBarTest::linksExactlyTheListedClicks_data()
{
    QTest::addColumn<QList<Click>>("clicks");
    QTest::addColumn<QStringList>("reached");
    QTest::newRow("all seven") << StatusBarLinks::allClicks()
                               << QStringList{"Total", "Alarm", "Important", "Normal", "Notice",
                                              "ShutSound", "ShutPopup"};
    // ShutSound is left out of the links but is still emitted by clickAll, so this row fails if
    // link() connects more than it was given.
    QTest::newRow("the live view's six")
        << QList<Click>{StatusBarLinks::Total, StatusBarLinks::Alarm, StatusBarLinks::Important,
                        StatusBarLinks::Normal, StatusBarLinks::Notice,
                        StatusBarLinks::ShutPopup}
        << QStringList{"Total", "Alarm", "Important", "Normal", "Notice", "ShutPopup"};
    QTest::newRow("one") << QList<Click>{StatusBarLinks::ShutSound}
                         << QStringList{"ShutSound"};
    QTest::newRow("none") << QList<Click>{} << QStringList{};
}

// link() returns how many connections it made, which has to equal the number of expected names: 7,
// 6, 1 and 0 for the four rows.
void UserRolesStatusBarTest::linksExactlyTheListedClicks()
{
    QFETCH(QList<Click>, clicks);
    QFETCH(QStringList, reached);
    StoreFolder folder;
    BottomWidget bar;
    SevenSlots window;
    QCOMPARE(StatusBarLinks::link(&bar, &window, clicks), reached.size());
    clickAll(bar);
    // Queued: nothing is served before the event loop turns.
    QVERIFY(window.reached.isEmpty());
    // One turn of the event loop delivers the queued calls in the order they were emitted.
    QCoreApplication::processEvents();
    QCOMPARE(window.reached, reached);
}

// Of the seven clicks only Total and Notice find a slot, so link() counts 2; a null receiver
// counts 0. The second call must also leave the first links alone, since both names still arrive
// exactly once.
void UserRolesStatusBarTest::missingSlotsAreSkipped()
{
    StoreFolder folder;
    BottomWidget bar;
    TwoSlots window;
    QCOMPARE(StatusBarLinks::link(&bar, &window, StatusBarLinks::allClicks()), 2);
    QCOMPARE(StatusBarLinks::link(&bar, nullptr, StatusBarLinks::allClicks()), 0);
    clickAll(bar);
    QCoreApplication::processEvents();
    QCOMPARE(window.reached, (QStringList{"Total", "Notice"}));
}

// The moc include below is needed because the classes with Q_OBJECT are defined in this source
// file and not in a header.
KIT_TEST_MAIN(UserRolesStatusBarTest)
#include "tst_userroles_statusbar.moc"

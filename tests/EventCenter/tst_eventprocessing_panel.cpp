// The search panel of the "Event Processing" window: the time checks, the event search by
// ticked channels or a remembered search, the history rows it writes, the log search, the tab
// change, the combos, the history pick and menu, device deletion, the calendar and the key
// filter.
#include "EventProcessingTest.h"

#include "HistoryWidget.h"
#include "RightEventTypeWidget.h"
#include "SearchConditions.h"

#include "ConfigKeys.h"
#include "Managers/CDevManager.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/HCalendarWidget.h"
#include "Widgets/LayoutPushButton.h"
#include "Widgets/SearchButton.h"
#include "Widgets/TabWidget.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

using namespace eventprocessingtest;

// The macro specialises a Qt template, so it has to stay at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(SearchEventInfo)

namespace {

constexpr int kGate = 5;          // a camera named in Chinese, for the pinyin key
constexpr int kSharedGroup = 900; // holds a channel of nvr-main a second time

// Times are written and parsed as text in this one layout. The panel's conditions are compared
// against strings of the same form.
const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Text that does not fit the layout, such as an empty string or month 13, gives an invalid
// QDateTime rather than an error. historyPick() relies on that to tell good stored times from bad
// ones.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, kFormat);
}

// The conditions the panel sent, copied at once (the signal passes a reference).
struct Sent
{
    QList<SearchEventInfo> conditions;
    // The lambda captures this and the connection has no context object, so a Sent must stay where
    // it was built and must outlive the last search of its panel. Declare it after the panel and
    // before the first click.
    explicit Sent(RightEventTypeWidget &panel)
    {
        QObject::connect(&panel, &RightEventTypeWidget::goSearchLog,
                         [this](SearchEventInfo &c) { conditions << c; });
    }
};

// Message boxes answered Yes or No, as told.
struct Answers
{
    QStringList messages;
    // Read anew for each box, because the hook captures the object and not the value. A test may
    // therefore change it after construction, as deleteItem() does.
    int answer = NMessageBox::Yes;
    Answers()
    {
        NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
            messages << text;
            return answer;
        });
    }
    // The hook holds a pointer to this object, so it has to be cleared before the object goes; a
    // later message box would otherwise call into a dead one.
    ~Answers() { NMessageBox::setTestHook(nullptr); }
};

// Writes the switch to the settings file. The sync puts it on disk at once, so that a panel built
// afterwards reads the new value; call this before constructing the panel.
void setSmart(int value)
{
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    config.setValue(ConfigKeys::enableSmart, value);
    config.sync();
}

// Gives null when the index is out of range, so callers add their history rows before they build
// the panel.
QTreeWidgetItem *historyItem(HistoryWidget *history, int index)
{
    return history->topLevelItem(index);
}

// Counts by each item's own hidden flag, not by what is on screen, so it also works for a panel
// that was never shown.
int visibleItems(const HistoryWidget *history)
{
    int visible = 0;
    for (int i = 0; i < history->topLevelItemCount(); ++i)
        visible += history->topLevelItem(i)->isHidden() ? 0 : 1;
    return visible;
}

} // namespace

// The devices and groups are built once and shared by all tests, while the history store and the
// smart switch are set back before each test function and each data row. A test must therefore
// leave the device site as it found it, but may write history freely.
class EventProcessingPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void timeChecks_data();
    void timeChecks();
    void noTickedChannel();
    void oneChannelUnderTwoGroups();
    void searchFromHistory();
    void searchFromHistoryWithoutItem();
    void logSearch();
    void tabChange();
    void outAlarmSwitchesTheTree();
    void smartFamilies_data();
    void smartFamilies();
    void historyPick_data();
    void historyPick();
    void deviceDeletion();
    void deleteItem_data();
    void deleteItem();
    void deleteAllItems_data();
    void deleteAllItems();
    void calendar();
    void emptyKey();
    void treeKey();
    void historyKey_data();
    void historyKey();
};

// Adds two things to the base site: a camera with a Chinese name for historyKey(), and a second
// group holding channel 2 of kNvr for oneChannelUnderTwoGroups(). The base site has to exist
// first, since the channel is looked up from it.
void EventProcessingPanelTest::initTestCase()
{
    freshTableSite();
    DeviceInfo gate = registrytest::device(kGate, QString::fromUtf8("张国门"), 105, 2, 0);
    CDevManager::instance()->addDevice(gate, true);
    GroupInfo shared;
    shared.groupId = kSharedGroup;
    shared.name = QStringLiteral("Shared");
    ChannelInfo channel;
    // The lookup fills the whole record, so the fields below are set after it. In particular
    // myGroup must end up as the shared group and not as whatever the lookup left there.
    CDevManager::instance()->getChannelName(kNvr, 2, 1, &channel);
    channel.myDevice = kNvr;
    channel.waynum = 2;
    channel.style = 1;
    channel.myGroup = kSharedGroup;
    shared.channels[kNvr] << channel;
    CDevManager::instance()->addGroup(shared);
}

// Qt Test runs this before every data row too, so rows written by one case never count in the
// next, and a switch turned on by smartFamilies() does not leak.
void EventProcessingPanelTest::init()
{
    freshLogStore();
    setSmart(0);
}

void EventProcessingPanelTest::cleanupTestCase()
{
    SqlLogDatabase::release();
    releaseTableSite();
}

// The begin time is fixed at 08:00:00 in the test, so an end of 08:00:00 is the lowest one that
// passes and 07:59:59 is the first that fails.
void EventProcessingPanelTest::timeChecks_data()
{
    QTest::addColumn<bool>("beginValid");
    QTest::addColumn<bool>("endValid");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focused"); // 0 begin edit, 1 end edit, -1 a search is sent
    QTest::newRow("begin equal to end passes") << true << true << "2026-01-05 08:00:00" << ""
                                               << -1;
    QTest::newRow("end one second before the begin")
        << true << true << "2026-01-05 07:59:59"
        << "End time must be greater than or equal to start time!" << 1;
    QTest::newRow("invalid begin") << false << true << "2026-01-05 09:00:00"
                                   << "Time is not a valid time!" << 0;
    QTest::newRow("invalid end") << true << false << "2026-01-05 09:00:00"
                                 << "Time is not a valid time!" << 1;
    // With both edits bad there is still a single message, and the focus goes to the end edit, not
    // to the first bad one.
    QTest::newRow("both invalid: the end edit") << false << false << "2026-01-05 09:00:00"
                                                << "Time is not a valid time!" << 1;
}

// Runs on the log tab, where a search needs no ticked channel, so that the time checks alone
// decide whether it is sent.
void EventProcessingPanelTest::timeChecks()
{
    QFETCH(bool, beginValid);
    QFETCH(bool, endValid);
    QFETCH(QString, end);
    QFETCH(QString, message);
    QFETCH(int, focused);
    Answers boxes;
    RightEventTypeWidget panel;
    panel.show();
    panel.tabs()->setCurrentIndex(1);
    panel.changeTabIndex(1);
    Sent sent(panel);
    // The times are set after the tab change because changeTabIndex() puts both edits back to
    // today, which would wipe them.
    panel.beginEdit()->setDateTime(at(QStringLiteral("2026-01-05 08:00:00")));
    panel.endEdit()->setDateTime(at(end));
    // A display that reads back as no time.
    if (!beginValid)
        panel.beginEdit()->setDisplayFormat(QStringLiteral("yyyy"));
    // With this format the edit shows just "2026" while its stored dateTime() stays valid. The
    // case thus fails only if the panel's check reads the displayed text, so the format has to
    // change after the time is set.
    if (!endValid)
        panel.endEdit()->setDisplayFormat(QStringLiteral("yyyy"));
    panel.searchButton()->click();
    if (focused < 0) {
        QVERIFY(boxes.messages.isEmpty());
        QCOMPARE(sent.conditions.size(), 1);
        QCOMPARE(sent.conditions.first().beginTime, QStringLiteral("2026-01-05 08:00:00"));
        QCOMPARE(sent.conditions.first().endTime, QStringLiteral("2026-01-05 08:00:00"));
        return;
    }
    // Comparing the whole list also proves that one failed check raises one box, not one for each
    // edit.
    QCOMPARE(boxes.messages, QStringList{message});
    QVERIFY(sent.conditions.isEmpty());
    QWidget *expected = focused == 0 ? panel.beginEdit() : panel.endEdit();
    // The window's own focus widget is asked for, not the application's, because the latter is
    // null while the window is not active.
    QCOMPARE(panel.window()->focusWidget(), expected);
}

// A new panel starts on the event tab with the device tree as its source and nothing ticked. The
// refused search must leave no history row either.
void EventProcessingPanelTest::noTickedChannel()
{
    Answers boxes;
    RightEventTypeWidget panel;
    Sent sent(panel);
    panel.searchButton()->click();
    QCOMPARE(boxes.messages, QStringList{QStringLiteral("Select channel,please!")});
    QVERIFY(sent.conditions.isEmpty());
    QCOMPARE(historyRows(), 0);
}

// Channel 2 of kNvr sits under its own group and under the shared one. Ticking it must still give
// one channel pair in the conditions and one history row.
void EventProcessingPanelTest::oneChannelUnderTwoGroups()
{
    Answers boxes;
    RightEventTypeWidget panel;
    Sent sent(panel);
    panel.deviceTree()->setChannelChecked(kNvr, 2, 1, true);
    // The conditions carry the item data, not the row. Event type row 3 of 0, 4, 2, 3 holds 3, and
    // dispose row 2 of -1, 0, 100 holds 100.
    panel.eventTypeCombo()->setCurrentIndex(3);
    panel.disposeCombo()->setCurrentIndex(2);
    panel.searchButton()->click();
    QVERIFY(boxes.messages.isEmpty());
    QCOMPARE(sent.conditions.size(), 1);
    const SearchEventInfo &c = sent.conditions.first();
    QCOMPARE(c.kind, 0);
    QCOMPARE(c.channels, (QList<QPair<int, int>>{qMakePair(kNvr, 2)}));
    QCOMPARE(c.alarmType, 3);
    QCOMPARE(c.dealResult, 100);
    QCOMPARE(historyRows(), 1);
    QCOMPARE(panel.history()->topLevelItemCount(), 1);
    // The same search again is remembered once.
    panel.searchButton()->click();
    // The second search is still sent; only the remembering is skipped, both in the store and in
    // the list.
    QCOMPARE(sent.conditions.size(), 2);
    QCOMPARE(historyRows(), 1);
    QCOMPARE(panel.history()->topLevelItemCount(), 1);
}

// A search taken from a remembered row sends that row's channel and must not be remembered again,
// so the store and the list both stay at one row.
void EventProcessingPanelTest::searchFromHistory()
{
    Answers boxes;
    // The row is stored before the panel is built, because the history list loads its rows on
    // construction.
    addHistory(kYard, 3, QStringLiteral("2026-01-02 00:00:00"),
               QStringLiteral("2026-01-03 00:00:00"), 3, -1);
    RightEventTypeWidget panel;
    Sent sent(panel);
    panel.historyRadio()->click();
    QCOMPARE(panel.sourceLists()->currentIndex(), 1);
    panel.history()->setCurrentItem(historyItem(panel.history(), 0));
    panel.searchButton()->click();
    QCOMPARE(sent.conditions.size(), 1);
    QCOMPARE(sent.conditions.first().channels,
             (QList<QPair<int, int>>{qMakePair(kYard, 3)}));
    QCOMPARE(historyRows(), 1);
    QCOMPARE(panel.history()->topLevelItemCount(), 1);
    panel.deviceRadio()->click();
    QCOMPARE(panel.sourceLists()->currentIndex(), 0);
}

// With the history list as source, the missing choice is a list item and not a channel, so the
// message differs from the one in noTickedChannel().
void EventProcessingPanelTest::searchFromHistoryWithoutItem()
{
    Answers boxes;
    RightEventTypeWidget panel;
    Sent sent(panel);
    panel.historyRadio()->click();
    panel.searchButton()->click();
    QCOMPARE(boxes.messages, QStringList{QStringLiteral("Select an item, please!")});
    QVERIFY(sent.conditions.isEmpty());
}

// A log search has kind 1, carries no channels and writes no history row. Its type is not the row
// number: row 5 is sent as 1005.
void EventProcessingPanelTest::logSearch()
{
    Answers boxes;
    RightEventTypeWidget panel;
    Sent sent(panel);
    panel.tabs()->setCurrentIndex(1);
    panel.changeTabIndex(1);
    panel.logTypeCombo()->setCurrentIndex(5);
    panel.searchButton()->click();
    QCOMPARE(sent.conditions.size(), 1);
    QCOMPARE(sent.conditions.first().kind, 1);
    QCOMPARE(sent.conditions.first().logType, 1005);
    QVERIFY(sent.conditions.first().channels.isEmpty());
    QCOMPARE(historyRows(), 0);
}

// The time panel and the search button are single widgets that move to the page of the chosen tab.
// Each change also sets the times to the whole of today, from 00:00:00 to 23:59:59.
void EventProcessingPanelTest::tabChange()
{
    RightEventTypeWidget panel;
    QSignalSpy changed(&panel, &RightEventTypeWidget::currentChanged);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(panel.timePanel()->parentWidget(), panel.eventPage());
    // The order 1, 0, 1 covers both directions and a return to the log tab. Old times and log type
    // row 4 are set in each round, so a reset that did not happen would show.
    for (int index : {1, 0, 1}) {
        panel.beginEdit()->setDateTime(at(QStringLiteral("2020-02-02 02:02:02")));
        panel.endEdit()->setDateTime(at(QStringLiteral("2020-02-03 02:02:02")));
        panel.logTypeCombo()->setCurrentIndex(4);
        panel.tabs()->setCurrentIndex(index);
        panel.changeTabIndex(index);
        // Takes the newest signal, so it does not matter whether setting the tab index had already
        // sent one before the direct call.
        QCOMPARE(changed.takeLast().first().toInt(), index);
        QCOMPARE(panel.beginEdit()->dateTime(), at(today + QStringLiteral(" 00:00:00")));
        QCOMPARE(panel.endEdit()->dateTime(), at(today + QStringLiteral(" 23:59:59")));
        QWidget *page = index == 0 ? panel.eventPage() : panel.logPage();
        QCOMPARE(panel.timePanel()->parentWidget(), page);
        QCOMPARE(panel.searchButton()->parentWidget(), page);
        // The log type goes back to row 0 only on entering the log tab; entering the event tab
        // leaves row 4 alone.
        QCOMPARE(panel.logTypeCombo()->currentIndex(), index == 1 ? 0 : 4);
    }
}

// Row 4 holds type 5, the only type tried here that puts the tree in mode 4. Moving on to row 5,
// which holds type 20, must bring mode 3 back.
void EventProcessingPanelTest::outAlarmSwitchesTheTree()
{
    RightEventTypeWidget panel;
    QCOMPARE(panel.deviceTree()->treeMode(), 3);
    panel.eventTypeCombo()->setCurrentIndex(4);
    QCOMPARE(panel.eventTypeCombo()->currentData().toInt(), 5);
    QCOMPARE(panel.deviceTree()->treeMode(), 4);
    panel.eventTypeCombo()->setCurrentIndex(5);
    QCOMPARE(panel.deviceTree()->treeMode(), 3);
}

// The order of these types is the row order of the combo, and other tests use the row numbers. The
// switch only appends six types after the first eight, so those rows keep their places.
void EventProcessingPanelTest::smartFamilies_data()
{
    QTest::addColumn<int>("smart");
    QTest::addColumn<QList<int>>("types");
    QTest::newRow("off") << 0 << QList<int>{0, 4, 2, 3, 5, 20, 21, 22};
    QTest::newRow("on") << 1 << QList<int>{0, 4, 2, 3, 5, 20, 21, 22, 50, 75, 100, 150, 180, 200};
}

void EventProcessingPanelTest::smartFamilies()
{
    QFETCH(int, smart);
    QFETCH(QList<int>, types);
    setSmart(smart);
    RightEventTypeWidget panel;
    QList<int> offered;
    for (int i = 0; i < panel.eventTypeCombo()->count(); ++i)
        offered << panel.eventTypeCombo()->itemData(i).toInt();
    QCOMPARE(offered, types);
    QList<int> dispose;
    for (int i = 0; i < panel.disposeCombo()->count(); ++i)
        dispose << panel.disposeCombo()->itemData(i).toInt();
    // The dispose results do not depend on the switch. Their order matters as well, since other
    // tests pick and expect them by row.
    QCOMPARE(dispose, (QList<int>{-1, 0, 100, 1001, 1002}));
    QCOMPARE(panel.disposeCombo()->itemText(1), QStringLiteral("Not Receipt"));
}

// The expected rows follow from the combo orders in smartFamilies(). Type 21 is at row 6 of 0, 4,
// 2, 3, 5, 20, 21 and result 1002 at row 4 of -1, 0, 100, 1001, 1002. A value that is in neither
// list falls back to row 0.
void EventProcessingPanelTest::historyPick_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("deal");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<int>("typeRow");
    QTest::addColumn<int>("dealRow");
    QTest::newRow("Out Alarm, Not Receipt") << 5 << 0 << "2026-01-02 03:04:05" << 4 << 1;
    QTest::newRow("Disk Error, Ignored") << 21 << 1002 << "2026-01-02 03:04:05" << 6 << 4;
    QTest::newRow("unknown type and result") << 77 << 55 << "2026-01-02 03:04:05" << 0 << 0;
    QTest::newRow("an empty time leaves the edits") << 4 << 100 << "" << 1 << 2;
    QTest::newRow("a malformed time leaves the edits") << 2 << 1001 << "2026-13-45 99" << 2 << 3;
}

void EventProcessingPanelTest::historyPick()
{
    QFETCH(int, type);
    QFETCH(int, deal);
    QFETCH(QString, begin);
    QFETCH(int, typeRow);
    QFETCH(int, dealRow);
    // The test parses the stored text itself to know which outcome to expect. For a bad begin the
    // same bad text is stored as the end.
    const bool timed = at(begin).isValid();
    addHistory(kNvr, 1, begin, timed ? QStringLiteral("2026-01-02 05:00:00") : begin, type, deal);
    RightEventTypeWidget panel;
    const QDateTime before = panel.beginEdit()->dateTime();
    QTreeWidgetItem *item = historyItem(panel.history(), 0);
    const int id = item->data(0, Qt::UserRole).toInt();
    // Id 0 belongs to no row, as the check of id below confirms, so this call must leave the
    // combos untouched.
    panel.onSlotUpdateHistory(0);
    QCOMPARE(panel.eventTypeCombo()->currentIndex(), 0);
    panel.history()->setCurrentItem(item);
    // The slot is called directly in place of a real mouse press; the item is made current first,
    // as a press would do.
    panel.history()->itemPressedSlot(item, 0);
    QVERIFY(id > 0);
    QCOMPARE(panel.eventTypeCombo()->currentIndex(), typeRow);
    QCOMPARE(panel.disposeCombo()->currentIndex(), dealRow);
    if (timed) {
        QCOMPARE(panel.beginEdit()->dateTime(), at(begin));
        QCOMPARE(panel.endEdit()->dateTime(), at(QStringLiteral("2026-01-02 05:00:00")));
    } else {
        QCOMPARE(panel.beginEdit()->dateTime(), before);
    }
    // Picking a row of type 5 must also switch the tree, just as choosing that type by hand does.
    if (type == 5)
        QCOMPARE(panel.deviceTree()->treeMode(), 4);
}

// Rows go only when the device id matches and the change code is 2. Code 1 for kNvr and code 2 for
// device 0 leave all three; code 2 for kNvr removes its two rows and leaves the one of kYard.
void EventProcessingPanelTest::deviceDeletion()
{
    addHistory(kNvr, 1, QStringLiteral("2026-01-02 00:00:00"),
               QStringLiteral("2026-01-03 00:00:00"), 3, -1);
    addHistory(kNvr, 2, QStringLiteral("2026-01-02 00:00:00"),
               QStringLiteral("2026-01-03 00:00:00"), 3, -1);
    addHistory(kYard, 1, QStringLiteral("2026-01-02 00:00:00"),
               QStringLiteral("2026-01-03 00:00:00"), 3, -1);
    HistoryWidget history;
    QCOMPARE(history.topLevelItemCount(), 3);
    history.onSlotDeleteDevice(kNvr, 1);
    history.onSlotDeleteDevice(0, 2);
    QCOMPARE(history.topLevelItemCount(), 3);
    // Sent through the manager to prove that the widget is connected to it. Only the signal is
    // emitted and no removal is asked for, so the shared devices remain for the later tests.
    emit CDevManager::instance()->signalDeviceChange(kNvr, 2);
    QCOMPARE(history.topLevelItemCount(), 1);
    QCOMPARE(historyRows(), 1);
}

// The column left is checked against both the list and the store, so the two have to change
// together.
void EventProcessingPanelTest::deleteItem_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("left");
    QTest::newRow("Yes") << true << int(NMessageBox::Yes) << "Delete it, really?" << 1;
    QTest::newRow("No") << true << int(NMessageBox::No) << "Delete it, really?" << 2;
    QTest::newRow("no current item") << false << int(NMessageBox::Yes)
                                     << "Select an item, please!" << 2;
}

void EventProcessingPanelTest::deleteItem()
{
    QFETCH(bool, current);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(int, left);
    Answers boxes;
    boxes.answer = answer;
    addHistory(kNvr, 1, QStringLiteral("2026-01-02 00:00:00"),
               QStringLiteral("2026-01-03 00:00:00"), 3, -1);
    addHistory(kYard, 1, QStringLiteral("2026-01-02 00:00:00"),
               QStringLiteral("2026-01-03 00:00:00"), 3, -1);
    HistoryWidget history;
    if (current)
        history.setCurrentItem(history.topLevelItem(1));
    // One message is expected in each case: with a current item it is the question, without one it
    // is the notice and nothing is deleted whatever the answer would be.
    history.deleteCurrentItem();
    QCOMPARE(boxes.messages, QStringList{message});
    QCOMPARE(history.topLevelItemCount(), left);
    QCOMPARE(historyRows(), left);
}

// An empty list gives a notice in place of the question, so the prepared Yes has nothing to
// confirm.
void EventProcessingPanelTest::deleteAllItems_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("left");
    QTest::newRow("Yes") << 2 << int(NMessageBox::Yes) << "Clear all histories, really?" << 0;
    QTest::newRow("No") << 2 << int(NMessageBox::No) << "Clear all histories, really?" << 2;
    QTest::newRow("an empty list") << 0 << int(NMessageBox::Yes) << "no item, retry later!" << 0;
}

void EventProcessingPanelTest::deleteAllItems()
{
    QFETCH(int, rows);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(int, left);
    Answers boxes;
    boxes.answer = answer;
    // Each row gets its own channel number, 1 and then 2, so that no two remembered searches are
    // alike.
    for (int i = 0; i < rows; ++i)
        addHistory(kNvr, i + 1, QStringLiteral("2026-01-02 00:00:00"),
                   QStringLiteral("2026-01-03 00:00:00"), 3, -1);
    HistoryWidget history;
    history.deleteAllItems();
    QCOMPARE(boxes.messages, QStringList{message});
    QCOMPARE(history.topLevelItemCount(), left);
    QCOMPARE(historyRows(), left);
}

// One picker serves both edits. Its owner is the button that opened it and decides which edit
// receives the chosen time; after a choice the picker hides and the owner is cleared.
void EventProcessingPanelTest::calendar()
{
    QWidget window;
    window.resize(600, 700);
    // The panel belongs to the window, which deletes it, so it must not be deleted here.
    auto *panel = new RightEventTypeWidget(&window);
    panel->resize(200, 700);
    window.show();
    HCalendarWidget *picker = panel->picker();
    panel->endCalendarButton()->click();
    QVERIFY(picker->isVisible());
    // The cast gives both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(picker->owner(), static_cast<QWidget *>(panel->endCalendarButton()));
    const QDateTime chosen = at(QStringLiteral("2026-03-04 05:06:07"));
    const QDateTime begin = panel->beginEdit()->dateTime();
    emit picker->clicked(chosen);
    QCOMPARE(panel->endEdit()->dateTime(), chosen);
    QCOMPARE(panel->beginEdit()->dateTime(), begin);
    QVERIFY(!picker->isVisible());
    QCOMPARE(picker->owner(), nullptr);
    panel->beginCalendarButton()->click();
    QVERIFY(picker->isVisible());
    // The point lies inside the 200 by 700 panel, near its bottom edge. A press on the panel
    // itself must close the picker without a choice.
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(100, 650));
    QVERIFY(!picker->isVisible());
}

// A refused key must leave the button in its search state. If it stayed toggled, the next click
// would be taken as the return and would clear the filter instead of searching.
void EventProcessingPanelTest::emptyKey()
{
    Answers boxes;
    RightEventTypeWidget panel;
    panel.keyButton()->clickedslot();
    QCOMPARE(boxes.messages, QStringList{QStringLiteral("The key can't be NULL!")});
    QCOMPARE(panel.keyButton()->toggleState(), false);
    // The next click searches again rather than returning.
    panel.keyEdit()->setText(QStringLiteral("yard"));
    panel.keyButton()->clickedslot();
    QCOMPARE(panel.keyButton()->toggleState(), true);
}

// The key button alternates: the first click filters and the second clears the key and shows
// everything again. A channel may stay visible through its own text or through that of its group,
// and case does not count.
void EventProcessingPanelTest::treeKey()
{
    Answers boxes;
    RightEventTypeWidget panel;
    DeviceTree *tree = panel.deviceTree();
    panel.keyEdit()->setText(QStringLiteral("YARD"));
    panel.keyButton()->clickedslot();
    QVERIFY(boxes.messages.isEmpty());
    int shown = 0;
    int hidden = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = tree->topLevelItem(i);
        for (int c = 0; c < group->childCount(); ++c) {
            QTreeWidgetItem *channel = group->child(c);
            if (channel->isHidden()) {
                ++hidden;
            } else {
                ++shown;
                QVERIFY(channel->text(0).contains(QStringLiteral("yard"), Qt::CaseInsensitive)
                        || group->text(0).contains(QStringLiteral("yard"), Qt::CaseInsensitive));
            }
        }
    }
    // Both counts must be above zero. Without shown channels the check in the loop would never
    // run, and without hidden ones an idle filter would pass.
    QVERIFY(shown > 0);
    QVERIFY(hidden > 0);
    panel.keyButton()->clickedslot();
    QVERIFY(panel.keyEdit()->text().isEmpty());
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
            QVERIFY(!tree->topLevelItem(i)->child(c)->isHidden());
}

// The initials of the Chinese name are z, g, m, in that order. So "zg" finds it in either case and
// "gz" does not, while "CAM" can only match the other row.
void EventProcessingPanelTest::historyKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("visible");
    QTest::newRow("zg") << "zg" << 1;
    QTest::newRow("ZG") << "ZG" << 1;
    QTest::newRow("gz matches nothing") << "gz" << 0;
    QTest::newRow("a pattern character is plain text") << "z.g" << 0;
    QTest::newRow("latin of a latin name") << "CAM" << 1;
}

void EventProcessingPanelTest::historyKey()
{
    QFETCH(QString, key);
    QFETCH(int, visible);
    Answers boxes;
    // Disk-full rows are named after the device.
    addHistory(kGate, 1, QStringLiteral("2026-01-02 00:00:00"),
               QStringLiteral("2026-01-03 00:00:00"), 20, -1);
    addHistory(kYard, 1, QStringLiteral("2026-01-02 00:00:00"),
               QStringLiteral("2026-01-03 00:00:00"), 20, -1);
    RightEventTypeWidget panel;
    // Confirms that item 0 is the row of the camera with the Chinese name, so the keys are really
    // tried against that name.
    QCOMPARE(historyItem(panel.history(), 0)->text(0), QString::fromUtf8("张国门"));
    panel.historyRadio()->click();
    panel.keyEdit()->setText(key);
    panel.keyButton()->clickedslot();
    QCOMPARE(visibleItems(panel.history()), visible);
    panel.keyButton()->clickedslot();
    // The second click ends the filter and brings both rows back, even when the key had matched
    // none.
    QCOMPARE(visibleItems(panel.history()), 2);
    // The key may start in the middle of the initials: "Gm" is the second and third of z, g, m,
    // again without regard to case.
    QVERIFY(searchpanel::historyMatches(QString::fromUtf8("张国门"), QStringLiteral("Gm")));
}

// Supplies main() with an application object, which the widgets need. The moc output is included
// after it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(EventProcessingPanelTest)
#include "tst_eventprocessing_panel.moc"

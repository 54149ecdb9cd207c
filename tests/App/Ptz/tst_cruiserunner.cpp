// The cruise runner on the manual clock: preset steps with each stop's dwell time, round and
// round; stopping and starting again; one path a channel, several channels at once; a stopped
// live stream ending its channel's cruise; the boxes for a path without stops.
#include "PtzTestSupport.h"

#include "Widgets/KitTest.h"

#include "Ptz/AddCruisePointWidget.h"
#include "Ptz/CruiseRouteTable.h"
#include "Ptz/CruiseTimer.h"
#include "Ptz/ModifyCruisePoint.h"
#include "Ptz/PointPatroWidget.h"

#include "DEVICENOTICE.h"
#include "NodeKey.h"
#include "lumora/Clock.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

using namespace ptztest;

namespace {

// Runs cruises through the patrol panel on a clock that moves only when told to, and compares the
// preset steps posted to the engine with an exact timetable. Paths are written straight to the
// store, the panel is started as the operator would start it, and Drive then advances time and
// ticks the timers one second at a time. Each recorded step carries its second, device, channel,
// preset and name, so a step that is late, missing or sent to the wrong channel breaks the
// comparison.
constexpr int kDevice = 12;
constexpr int kChannel = 3;
constexpr int kOtherDevice = 14;
const int kKey = nodeKey(kDevice, kChannel, 1);
const int kOtherKey = nodeKey(kOtherDevice, 1, 1);

// Numbers for the rows that storePath writes. They go back to 1 in init() together with the fresh
// store, so a test can tell which number its stops get.
int g_nextBind = 1;
int g_nextPath = 1;

struct Stop
{
    int preset;
    const char *name;
    int time;
};

// A stored path with its stops, in visiting order.
void storePath(int device, int channel, int path, const QList<Stop> &stops)
{
    withPresetStore([&](SqlPresetDatabase &store) {
        CruisePathDBInfo row;
        // A path that is already there is reused, so a second call adds its stops after the
        // earlier ones instead of replacing them.
        if (!store.getCruisePath(row, QString::number(path), device, channel)) {
            // The row's id is separate from the path's number. When paths 1 and 2 of one channel
            // and path 2 of another are stored in turn, their ids are 1, 2 and 3; the number
            // itself is kept as the name.
            row.pathId = g_nextPath++;
            row.name = QString::number(path);
            row.myDevice = device;
            row.waynum = channel;
            row.channelId = nodeKey(device, channel, 1);
            store.addCruisePath(row);
        }
        for (const Stop &s : stops) {
            PRESETPOINTBIND bind;
            // Stops are numbered upwards in visiting order.
            bind.presetPointId = g_nextBind++;
            bind.name = QLatin1String(s.name);
            bind.myDevice = device;
            bind.waynum = channel;
            // Stops refer to the path by its row id, not by the number the operator sees.
            bind.myPath = row.pathId;
            bind.myTime = s.time;
            bind.mySpeed = 40;
            bind.myPresetPointId = s.preset;
            store.addPresetPointBind(bind);
        }
    });
}

// One preset step the camera was sent: when (seconds since the start), where and which.
struct Step
{
    int second;
    QByteArray device;
    int channel;
    int preset;
    QByteArray name;
    bool operator==(const Step &o) const
    {
        return second == o.second && device == o.device && channel == o.channel
               && preset == o.preset && name == o.name;
    }
};

// QtTest prints steps through this overload when a comparison fails, for example as (11s 12/3
// preset 5 B). It frees the text with delete[], so the result must come from qstrdup.
char *toString(const Step &s)
{
    return qstrdup(QByteArray("(" + QByteArray::number(s.second) + "s " + s.device + "/"
                              + QByteArray::number(s.channel) + " preset "
                              + QByteArray::number(s.preset) + " " + s.name + ")")
                       .constData());
}

// Moves the manual clock on second by second, ticking the channels' timers each second as
// their QTimer would, and gathers the preset steps posted on the way.
class Drive
{
public:
    Drive(lumora::ManualClock &clock, PointPatroWidget &patrol)
        : m_clock(clock), m_patrol(patrol)
    {
        // Drops anything posted before the drive began, so the list holds only what happens from
        // second 1 on.
        engine()->clearPosted();
    }
    // The slot is called every second whatever the timer's interval is, so it must itself tell
    // from the clock whether the dwell time is over. Within one second the channels are ticked in
    // the order of keys, which is also the order of their steps in the list.
    void seconds(int count, const QList<int> &keys)
    {
        for (int i = 0; i < count; ++i) {
            m_clock.advanceMs(1000);
            ++m_second;
            for (int key : keys) {
                // A channel that has never been started has no timer.
                if (CruiseTimer *timer = m_patrol.cruiseTimer(key))
                    timer->timeoutSlot();
            }
            for (const Korv_Proto_t &r : posted(LOT_PTZ_Preset)) {
                // QCOMPARE returns from the function on a mismatch and so needs a void one, which
                // is why the steps are gathered in a member and not returned.
                QCOMPARE(r.result, 21);
                // The request counts channels from zero, so channel 3 arrives as 2 and is raised
                // by one to match the tests' numbering.
                steps.append({m_second, QByteArray(r.text1), r.count + 1, r.param1,
                              QByteArray(r.text2)});
            }
            // Emptied every second, so that a step is recorded once, at the second it was posted.
            engine()->clearPosted();
        }
    }
    QList<Step> steps;

private:
    lumora::ManualClock &m_clock;
    PointPatroWidget &m_patrol;
    int m_second = 0;
};

// Leaves out device and channel for the first test channel, which keeps the expected timetables
// short.
Step at(int second, int preset, const char *name, int device = kDevice, int channel = kChannel)
{
    return {second, QByteArray::number(device), channel, preset, QByteArray(name)};
}

void liveStopped(int device, int channel)
{
    auto *notice = new DEVICENOTICE;
    // The notice is reference counted. This function holds its own reference while the signal is
    // handled and gives it back afterwards.
    notice->AddRef();
    notice->type = 203;
    notice->deviceId = QString::number(device);
    // The channel goes out counted from one here, unlike in the preset requests.
    notice->channel = channel;
    emit CCommon::instance()->signalDeviceNotice(notice);
    notice->Release();
}

} // namespace

class CruiseRunnerTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        freshFacade();
        g_nextBind = 1;
        g_nextPath = 1;
    }
    void cleanup() { dropFacade(); }

    void stepsFollowTheDwellTimes();
    void stopAndStartAgainReadsTheStore();
    void onePathPerChannelManyChannels();
    void stoppedLiveStreamEndsOnlyItsCruise();
    void storedDwellKeptInRange();
    void blankPathBoxes_data();
    void blankPathBoxes();
    void modifyChangesTheShownTime();
    void noChannelStartsNothing();
};

void CruiseRunnerTest::stepsFollowTheDwellTimes()
{
    // Set up before the panel, so that the cruise measures its dwell times on this clock from the
    // start.
    lumora::ScopedManualClock clock;
    storePath(kDevice, kChannel, 1, {{4, "A", 10}, {5, "B", 20}, {6, "C", 7}});
    PointPatroWidget patrol;
    patrol.setChannel(kDevice, kChannel, kKey);
    Drive drive(*clock, patrol);
    patrol.startPatroClickedSlot();
    QCOMPARE(patrol.startButton()->toolTip(), QStringLiteral("Stop cruising"));
    QCOMPARE(patrol.runningPath(kKey), 1);
    QVERIFY(patrol.routeTable()->cruiseState(kKey, 1) == 1);
    drive.seconds(50, {kKey});
    // The first step comes one second after the start, and each later one after the dwell time of
    // the stop before it: 1 + 10 = 11, 11 + 20 = 31, 31 + 7 = 38. Then the round begins again with
    // A, and B follows at 48. The next step would be due at 68, after the 50 seconds driven.
    const QList<Step> expected = {at(1, 4, "A"), at(11, 5, "B"), at(31, 6, "C"),
                                  at(38, 4, "A"), at(48, 5, "B")};
    QCOMPARE(drive.steps, expected);
}

void CruiseRunnerTest::stopAndStartAgainReadsTheStore()
{
    lumora::ScopedManualClock clock;
    storePath(kDevice, kChannel, 1, {{4, "A", 10}, {5, "B", 20}});
    PointPatroWidget patrol;
    patrol.setChannel(kDevice, kChannel, kKey);
    Drive drive(*clock, patrol);
    patrol.startPatroClickedSlot();
    drive.seconds(5, {kKey});
    CruiseTimer *timer = patrol.cruiseTimer(kKey);
    QVERIFY(timer);
    // The same slot starts and stops: pressed while the shown path is cruising, it ends the
    // cruise.
    patrol.startPatroClickedSlot();
    QVERIFY(!timer->isActive());
    QCOMPARE(patrol.startButton()->toolTip(), QStringLiteral("Start cruising"));
    QCOMPARE(patrol.runningPath(kKey), 0);
    // The slot is still ticked for 30 seconds, so this also shows that a stopped cruise ignores
    // late ticks.
    drive.seconds(30, {kKey});
    QCOMPARE(drive.steps, QList<Step>{at(1, 4, "A")});
    // A stop added while stopped is visited after the next start.
    storePath(kDevice, kChannel, 1, {{6, "C", 5}});
    // Clears the steps but not the second counter, which stands at 35.
    drive.steps.clear();
    patrol.startPatroClickedSlot();
    // Starting again reuses the channel's timer, and its interval is back to one second so that
    // the first step does not wait for an old dwell time.
    QCOMPARE(patrol.cruiseTimer(kKey), timer);
    QCOMPARE(timer->interval(), 1000);
    drive.seconds(40, {kKey});
    // The restart begins with the first stop at 35 + 1 = 36 and not where the cruise broke off.
    // The added stop C comes after B at 66 and, with its 5 seconds, leads back to A at 71.
    const QList<Step> expected = {at(36, 4, "A"), at(46, 5, "B"), at(66, 6, "C"),
                                  at(71, 4, "A")};
    QCOMPARE(drive.steps, expected);
}

void CruiseRunnerTest::onePathPerChannelManyChannels()
{
    lumora::ScopedManualClock clock;
    Messages messages;
    storePath(kDevice, kChannel, 1, {{4, "A", 10}});
    storePath(kDevice, kChannel, 2, {{5, "B", 10}});
    storePath(kOtherDevice, 1, 2, {{7, "D", 6}});
    PointPatroWidget patrol;
    patrol.setChannel(kDevice, kChannel, kKey);
    Drive drive(*clock, patrol);
    patrol.startPatroClickedSlot();
    // Index 1 is path 2. The button follows the path being shown, so it offers a start although
    // path 1 of the same channel is cruising.
    patrol.pathList()->setCurrentIndex(1);
    QCOMPARE(patrol.startButton()->toolTip(), QStringLiteral("Start cruising"));
    patrol.startPatroClickedSlot();
    // The message names the path that is running, not the one that was refused.
    QCOMPARE(messages.texts, QStringList{QStringLiteral("The path 1 is cruising!")});
    QCOMPARE(patrol.runningPath(kKey), 1);
    QCOMPARE(patrol.startButton()->toolTip(), QStringLiteral("Start cruising"));
    // Path 2 of another channel starts while the first channel goes on.
    patrol.setChannel(kOtherDevice, 1, kOtherKey);
    patrol.startPatroClickedSlot();
    QCOMPARE(messages.texts.size(), 1);
    QCOMPARE(patrol.runningPath(kOtherKey), 2);
    drive.seconds(11, {kKey, kOtherKey});
    // Both channels step at second 1, in the order their keys were passed. After that each keeps
    // its own rhythm: D returns after 6 seconds at 7, A after 10 seconds at 11.
    const QList<Step> expected = {at(1, 4, "A"), at(1, 7, "D", kOtherDevice, 1),
                                  at(7, 7, "D", kOtherDevice, 1), at(11, 4, "A")};
    QCOMPARE(drive.steps, expected);
    // Back on the first channel, its cruising path shows the stop look.
    patrol.setChannel(kDevice, kChannel, kKey);
    patrol.pathList()->setCurrentIndex(0);
    QCOMPARE(patrol.startButton()->toolTip(), QStringLiteral("Stop cruising"));
}

void CruiseRunnerTest::stoppedLiveStreamEndsOnlyItsCruise()
{
    lumora::ScopedManualClock clock;
    storePath(kDevice, kChannel, 1, {{4, "A", 10}});
    storePath(kOtherDevice, 1, 1, {{7, "D", 10}});
    PointPatroWidget patrol;
    patrol.setChannel(kOtherDevice, 1, kOtherKey);
    patrol.startPatroClickedSlot();
    patrol.setChannel(kDevice, kChannel, kKey);
    patrol.startPatroClickedSlot();
    QCOMPARE(patrol.startButton()->toolTip(), QStringLiteral("Stop cruising"));
    // Made after both starts, so second 1 is the first tick for the channel that goes on.
    Drive drive(*clock, patrol);
    liveStopped(kDevice, kChannel);
    // The timer object stays with the channel and is merely inactive.
    QVERIFY(!patrol.cruiseTimer(kKey)->isActive());
    QCOMPARE(patrol.runningPath(kKey), 0);
    QCOMPARE(patrol.routeTable()->cruiseState(kKey, 1), 0);
    QCOMPARE(patrol.startButton()->toolTip(), QStringLiteral("Start cruising"));
    QVERIFY(patrol.cruiseTimer(kOtherKey)->isActive());
    // Both channels are ticked, yet only the other device may post steps.
    drive.seconds(11, {kKey, kOtherKey});
    const QList<Step> expected = {at(1, 7, "D", kOtherDevice, 1),
                                  at(11, 7, "D", kOtherDevice, 1)};
    QCOMPARE(drive.steps, expected);
    // The path is free to edit again: adding a stop opens the dialog.
    patrol.routeTable()->add_buttonSlot();
    QVERIFY(patrol.routeTable()->addDialog()->isVisible());
    patrol.routeTable()->addDialog()->hide();
}

void CruiseRunnerTest::storedDwellKeptInRange()
{
    lumora::ScopedManualClock clock;
    // Written behind the editor's back: no dwell at all and one far too long.
    storePath(kDevice, kChannel, 1, {{4, "A", 0}, {5, "B", 500}});
    PointPatroWidget patrol;
    patrol.setChannel(kDevice, kChannel, kKey);
    Drive drive(*clock, patrol);
    patrol.startPatroClickedSlot();
    drive.seconds(1, {kKey});
    QCOMPARE(patrol.cruiseTimer(kKey)->interval(), 5000);
    drive.seconds(5, {kKey});
    QCOMPARE(patrol.cruiseTimer(kKey)->interval(), 99000);
    QCOMPARE(drive.steps, QList<Step>({at(1, 4, "A"), at(6, 5, "B")}));
}

void CruiseRunnerTest::blankPathBoxes_data()
{
    QTest::addColumn<bool>("withStops");
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("text");
    QTest::newRow("start without stops")
        << false << false << QStringLiteral("This path does not add any preset points!");
    QTest::newRow("modify without stops")
        << false << true << QStringLiteral("This path does not add any preset points!");
    // With stops but no selected row, only modifying is refused; starting needs no selection.
    QTest::newRow("modify without a selected stop")
        << true << true << QStringLiteral("Please select a Preset point first!");
}

void CruiseRunnerTest::blankPathBoxes()
{
    QFETCH(bool, withStops);
    QFETCH(bool, modify);
    QFETCH(QString, text);
    Messages messages;
    if (withStops)
        storePath(kDevice, kChannel, 1, {{4, "A", 10}});
    PointPatroWidget patrol;
    patrol.setChannel(kDevice, kChannel, kKey);
    // Setting the channel may post requests of its own, so the count is cleared to cover the
    // tested slot alone.
    engine()->clearPosted();
    modify ? patrol.modifyPatroTimeSlot() : patrol.startPatroClickedSlot();
    QCOMPARE(messages.texts, QStringList{text});
    QCOMPARE(messages.titles, QStringList{QStringLiteral("Preset point blank")});
    // The refusal must come before a timer is made or anything is sent to the camera.
    QVERIFY(!patrol.cruiseTimer(kKey));
    QVERIFY(!patrol.modifyDialog()->isVisible());
    QCOMPARE(patrol.startButton()->toolTip(), QStringLiteral("Start cruising"));
    QCOMPARE(postedCount(), 0);
}

void CruiseRunnerTest::modifyChangesTheShownTime()
{
    Messages messages;
    storePath(kDevice, kChannel, 1, {{4, "A", 10}, {5, "B", 20}});
    PointPatroWidget patrol;
    patrol.setChannel(kDevice, kChannel, kKey);
    CruiseRouteTable *table = patrol.routeTable();
    // Press and click are passed on in the order a mouse would bring them; together they select
    // the second stop.
    table->itemPressedSlot(table->item(1, 1));
    table->cellClickedSlot(1, 1);
    QVERIFY(patrol.modifyButton()->isEnabled());
    patrol.startPatroClickedSlot();
    patrol.modifyPatroTimeSlot();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("The path 1 is cruising!")});
    QVERIFY(!patrol.modifyDialog()->isVisible());
    // Ends the cruise again, after which the same request opens the dialog for stop 2 with its
    // stored 20 seconds.
    patrol.startPatroClickedSlot();
    patrol.modifyPatroTimeSlot();
    QVERIFY(patrol.modifyDialog()->isVisible());
    QCOMPARE(patrol.modifyDialog()->getBindId(), 2);
    QCOMPARE(patrol.modifyDialog()->timeValue(), 20);
    patrol.modifyDialog()->timeBox()->setValue(33);
    patrol.modifyDialog()->saveSlot();
    // Here the panel itself carries the saved time into the table, and only into the row of the
    // modified stop.
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("33"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("10"));
}

void CruiseRunnerTest::noChannelStartsNothing()
{
    Messages messages;
    PointPatroWidget patrol;
    // Without a channel the start is ignored silently, unlike a path without stops, which brings
    // up a message.
    patrol.startPatroClickedSlot();
    QCOMPARE(messages.texts, QStringList());
    QVERIFY(!patrol.cruiseTimer(0));
    QCOMPARE(patrol.startButton()->toolTip(), QStringLiteral("Start cruising"));
    QVERIFY(!patrol.modifyButton()->isEnabled());
    // The ten paths are listed even without a channel, and index 9 is path 10.
    QCOMPARE(patrol.pathList()->count(), 10);
    QCOMPARE(patrol.pathList()->itemText(9), QStringLiteral("path10"));
}

KIT_TEST_MAIN(CruiseRunnerTest)
#include "tst_cruiserunner.moc"

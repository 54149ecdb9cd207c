// The device registry over the fake engine behind the real facade, with the real stores in
// the test's working folder.

#include "DebugLines.h"
#include "RegistryTestSupport.h"
#include "StoreTestSupport.h"
#include "TvWallTestSupport.h"

#include "Database/PlanViewDatabase.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/SqlEventDatabase.h"
#include "Database/SqlPresetDatabase.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "Managers/MessageDispatcher.h"
#include "Managers/SlaveManage.h"
#include "Managers/TvWallManage.h"
#include "ConfigKeys.h"
#include "DEVICENOTICE.h"
#include "NodeKey.h"

#include "SiteFixture.h"

#include "ICoreEngine.h"
#include "lumora/Clock.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace registrytest;

// Lets the tests put a registered device into a login state without a reply from the engine, and
// read the timer itself. It works on the registry's private members, so a change to those members
// must be carried over here.
struct DevManagerTestAccess
{
    // Writes both fields directly, so no signal is sent and nothing is stored. Call it for a
    // registered id: a map's subscript inserts a default record for a missing key, and that record
    // would then count as a device.
    static void setLogin(int id, int state, int pending)
    {
        CDevManager *registry = CDevManager::instance();
        // The write lock is held to the end of the function, so a thread that copies devices under
        // the same lock sees both fields changed or neither.
        RecursiveReadWriteLock::Writer lock(registry->deviceLock);
        registry->m_devices[id].loginState = state;
        registry->m_devices[id].loginPending = pending;
    }
    // Asks the timer rather than loginInterval(), so a test can show that a new interval was
    // really handed to the timer and not just remembered by the registry.
    static int timerInterval() { return CDevManager::instance()->loginTimer->interval(); }
};

namespace {

// Flattens a device's entries, in list order, to name:style:waynum joined by blanks, so one
// comparison covers content and order: "Cam-1:1:1 Cam-alarm1:2:1". A device without entries gives
// an empty string. Callers that cut the text at blanks need names without blanks.
QString channelNames(const GroupInfo &group, int deviceId)
{
    QStringList names;
    for (const ChannelInfo &c : group.channels.value(deviceId))
        names << QStringLiteral("%1:%2:%3").arg(c.name).arg(c.style).arg(c.waynum);
    return names.join(QLatin1Char(' '));
}

// Loads from the store and not from the registry, so it shows what was really written. An id that
// isn't stored yields a default record, which the tests recognise by deviceId 0.
DeviceInfo stored(int id)
{
    QMap<int, DeviceInfo> devices;
    SqlDeviceDatabase::instance()->loadDevices(devices);
    return devices.value(id);
}

// The same check for groups: groupId 0 in the result means the store has no such group.
GroupInfo storedGroup(int id)
{
    QMap<int, GroupInfo> groups;
    SqlDeviceDatabase::instance()->loadGroups(groups);
    return groups.value(id);
}

// Records which notices the message centre lets through. It copies just the id text and takes no
// reference, so the notice may go away as soon as dispatch() returns.
class Collector : public MessageDispatcher
{
public:
    Collector() { kind = 1; }
    void dispatch(DEVICENOTICE *notice) override { ids << notice->deviceId; }
    QStringList ids;
};

} // namespace

// QtTest runs the slots in the order they are declared, with init() before and cleanup() after
// each test or data row. Every test therefore begins with an empty device store and a new
// registry. The facade, its fake engine and the other stores live on between tests, so a test that
// fills those has to start from a known state or tidy up itself.
class DevManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void addingRenamesPastEqualNames();
    void addingAnExistingIdDoesNothing();
    void addingWithoutSavingOnlyProbes();
    void addingAGroupRenamesAndStores();
    void loginPassPicksDevicesInIdOrder();
    void loginIntervalFollowsTheLogins_data();
    void loginIntervalFollowsTheLogins();
    void notices_data();
    void notices();
    void changedCountsRebuildAndTrimGroups();
    void loginBindsTheFacePictureChannels();
    void deletingAnEncoderRemovesWhatRefersToIt();
    void deletingADecoderTakesItsNodesAndWalls();
    void deletingAGroupFreesItsDevice();
    void alarmDataGoesByPrefixAndFolder();
    void channelLookupStaysInTheOwnGroup();
    void newIds_data();
    void newIds();
    void renameReachesGroupsAndEntries();
    void modifyWithNewAddressLogsInAgain();
    void badInputChangesNothing();
    void workersCopyWhileTheGuiThreadChanges();
    void destroyLogsEveryDeviceOut();
    // Last: it puts the real engine behind a new facade.
    void storedCameraFollowsTheSite();

private:
    void freshRegistry();
    void prepareTwoGroups();

    // Borrowed from the singleton. It dangles after destroyInstance() and must be fetched again
    // with instance().
    CDevManager *registry = nullptr;
    // Owned here and built on one particular registry, so it is deleted before that registry is
    // replaced. The underscore keeps the name apart from Qt's signals macro.
    SignalLog *signals_ = nullptr;
    // Owned, and lives from init() to cleanup() so that the password check covers one test's
    // output at a time.
    storetest::DebugLines *lines = nullptr;
};

// The fake factory has to be in place before the facade is first created, because the facade gets
// its engine through the factory.
void DevManagerTest::initTestCase()
{
    facadetest::installFakeFactory();
    // Tests destroy a registry again and again, and each destruction logs the remaining devices
    // out; a pause at that point would be paid every time.
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
}

// The registry goes first because its destruction posts logouts to the engine, which belongs to
// the facade. The facade must therefore be the last to go.
void DevManagerTest::cleanupTestCase()
{
    CDevManager::destroyInstance();
    SlaveManage::destroyInstance();
    CCommon::destroyInstance();
}

// Replaces the registry and its store in a fixed order: signal log, registry, open store, file,
// and then the new registry. A registry loads the device store when it is created, so the old file
// must be gone by then or the previous test's devices would come back.
void DevManagerTest::freshRegistry()
{
    // Deleted while its registry still exists, so the teardown isn't recorded. In the first test
    // the pointer is null and the delete does nothing.
    delete signals_;
    signals_ = nullptr;
    CDevManager::destroyInstance();
    // Drops the open store before its file is removed, so the next access opens a new file.
    SqlDeviceDatabase::release();
    removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
    registry = CDevManager::instance();
    signals_ = new SignalLog(registry);
    // The engine is shared by the tests, and the old registry has just posted a logout for each
    // device it still held. Without this the next test would count those requests as its own.
    engine()->clearPosted();
}

// The line collector comes first so that the old registry's teardown and the new one's start are
// also covered by the password check in cleanup().
void DevManagerTest::init()
{
    lines = new storetest::DebugLines;
    freshRegistry();
}

// Runs after every test and data row. The test devices have passwords such as "Dev-secret-5", so
// looking for the common prefix catches whichever device leaked. The registry stays alive here;
// the next init() replaces it.
void DevManagerTest::cleanup()
{
    delete signals_;
    signals_ = nullptr;
    // No device password reaches a log line.
    for (const QString &line : storetest::DebugLines::lines())
        QVERIFY2(!line.contains(QLatin1String("Dev-secret")), qPrintable(line));
    delete lines;
    lines = nullptr;
}

// Device 5 "Cam" (4 video, 2 alarm) with its own group 1, and group 2 "Other" holding all
// of device 5's entries.
void DevManagerTest::prepareTwoGroups()
{
    // The helper's arguments are id, name and own group; the video and alarm counts are left at
    // their defaults. Adding the device also creates group 1 with its entries.
    DeviceInfo cam = device(5, QStringLiteral("Cam"), 1);
    registry->addDevice(cam, true);
    GroupInfo own;
    registry->getGroup(1, &own);
    GroupInfo other;
    other.groupId = 2;
    // Contains the device's name without being equal to it. renameReachesGroupsAndEntries() relies
    // on this to show that a rename leaves such a group's name alone.
    other.name = QStringLiteral("Other Cam");
    // Takes the entries the registry built for group 1, so both groups start with identical lists.
    other.channels.insert(5, own.channels.value(5));
    registry->addGroup(other);
    // The setup has itself sent signals and a login request. Clearing both lets a test compare
    // complete lists and see just what it caused.
    signals_->lines.clear();
    engine()->clearPosted();
}

// A name already in use gets the first free number. Here "Cam" is taken by device 1 and "Cam(1)"
// by device 2, so the third "Cam" becomes "Cam(2)".
void DevManagerTest::addingRenamesPastEqualNames()
{
    DeviceInfo first = device(1, QStringLiteral("Cam"), 1);
    DeviceInfo second = device(2, QStringLiteral("Cam(1)"), 2);
    registry->addDevice(first, true);
    registry->addDevice(second, true);
    signals_->lines.clear();
    engine()->clearPosted();

    // Id 3 with its own group 3, two video channels and one alarm input; the small counts keep the
    // expected entry list short.
    DeviceInfo third = device(3, QStringLiteral("Cam"), 3, 2, 1);
    registry->addDevice(third, true);
    // addDevice() changes the caller's record, so a dialog or other caller can go on with the name
    // that was really registered.
    QCOMPARE(third.name, QStringLiteral("Cam(2)"));
    DeviceInfo registered;
    QVERIFY(registry->getDevice(3, &registered));
    QCOMPARE(registered.name, QStringLiteral("Cam(2)"));
    QCOMPARE(stored(3).name, QStringLiteral("Cam(2)"));
    GroupInfo group;
    QVERIFY(registry->getGroup(3, &group));
    QCOMPARE(group.name, QStringLiteral("Cam(2)"));
    // Numbering starts again at 1 for each style: video entries have style 1 and waynum 1 and 2,
    // the alarm entry has style 2 and waynum 1. The entry names are built from the changed device
    // name.
    QCOMPARE(channelNames(group, 3), QStringLiteral("Cam(2)-1:1:1 Cam(2)-2:1:2 Cam(2)-alarm1:2:1"));
    QCOMPARE(storedGroup(3).name, QStringLiteral("Cam(2)"));
    QCOMPARE(channelNames(storedGroup(3), 3),
             QStringLiteral("Cam(2)-1:1:1 Cam(2)-2:1:2 Cam(2)-alarm1:2:1"));
    // The group is announced before the device that points to it. The last number of a change
    // signal is 0 for added, 1 for changed and 2 for deleted.
    QCOMPARE(signals_->lines, QStringList({"groupChange 3 0", "groupRefresh", "deviceChange 3 0",
                                           "deviceRefresh"}));
    const std::vector<Korv_Proto_t> sent = engine()->posted();
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(sent[0].id, int(LOT_Device_Login));
    // A login carries the device id as text in text3, whereas a logout carries it in text2. param3
    // is 1 for a device that is being saved and 0 for a mere probe.
    QCOMPARE(QByteArray(sent[0].text3), QByteArray("3"));
    QCOMPARE(sent[0].param3, int64_t(1));
    // Not pending: the login timer may ask again.
    QVERIFY(registry->getDevice(3, &registered));
    QCOMPARE(registered.loginPending, 0);
}

// The second record has the same id but another name and another group. It must leave no trace at
// all: no signal, no login, no stored change and no group 4.
void DevManagerTest::addingAnExistingIdDoesNothing()
{
    DeviceInfo first = device(1, QStringLiteral("Cam"), 0);
    registry->addDevice(first, true);
    signals_->lines.clear();
    engine()->clearPosted();
    DeviceInfo again = device(1, QStringLiteral("Gate"), 4);
    registry->addDevice(again, true);
    QVERIFY(signals_->lines.isEmpty());
    QVERIFY(engine()->posted().empty());
    QCOMPARE(stored(1).name, QStringLiteral("Cam"));
    // A null output pointer just asks whether the entry exists.
    QVERIFY(!registry->getGroup(4, nullptr));
    DeviceInfo registered;
    registry->getDevice(1, &registered);
    QCOMPARE(registered.name, QStringLiteral("Cam"));
}

// With saving off, addDevice() posts one login and keeps nothing: neither a device nor its group
// 3, and no signal is sent. Replies for id 9999 are ignored by the registry, see the probe row in
// notices_data().
void DevManagerTest::addingWithoutSavingOnlyProbes()
{
    DeviceInfo probe = device(9999, QStringLiteral("Probe"), 3);
    registry->addDevice(probe, false);
    QVERIFY(!registry->getDevice(9999, nullptr));
    QVERIFY(!registry->getGroup(3, nullptr));
    QVERIFY(signals_->lines.isEmpty());
    QCOMPARE(stored(9999).deviceId, 0);
    const std::vector<Korv_Proto_t> sent = engine()->posted();
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(sent[0].id, int(LOT_Device_Login));
    // The difference from a login of a saved device, where param3 is 1.
    QCOMPARE(sent[0].param3, int64_t(0));
}

// Groups follow the same rules as devices: an equal name gets a number, an existing id is left
// untouched, and unknown ids are ignored without a signal.
void DevManagerTest::addingAGroupRenamesAndStores()
{
    GroupInfo a;
    a.groupId = 4;
    a.name = QStringLiteral("Hall");
    registry->addGroup(a);
    GroupInfo b;
    b.groupId = 6;
    b.name = QStringLiteral("Hall");
    b.myGroup = 4;
    registry->addGroup(b);
    // The renamed record comes back to the caller here too. The store holds the same name and
    // keeps the parent, group 4.
    QCOMPARE(b.name, QStringLiteral("Hall(1)"));
    QCOMPARE(storedGroup(6).name, QStringLiteral("Hall(1)"));
    QCOMPARE(storedGroup(6).myGroup, 4);
    // Same id as "Hall" but another name, so a replacement would show up in the store.
    GroupInfo again;
    again.groupId = 4;
    again.name = QStringLiteral("Else");
    signals_->lines.clear();
    registry->addGroup(again);
    QVERIFY(signals_->lines.isEmpty());
    QCOMPARE(storedGroup(4).name, QStringLiteral("Hall"));

    b.name = QStringLiteral("Yard");
    registry->modifyGroup(b);
    QCOMPARE(storedGroup(6).name, QStringLiteral("Yard"));
    QCOMPARE(signals_->lines, QStringList({"groupChange 6 1", "groupRefresh"}));
    GroupInfo unknown;
    unknown.groupId = 77;
    signals_->lines.clear();
    registry->modifyGroup(unknown);
    registry->deleteGroup(77);
    QVERIFY(signals_->lines.isEmpty());
}

// Of the seven devices, the pass asks for 1, 7 and 9. It skips 2 because it is online, 4 because a
// login is already pending, and 5 and 3 because their states -9998 and -9996 aren't retried.
// States 0, -9997 and -9994 are.
void DevManagerTest::loginPassPicksDevicesInIdOrder()
{
    struct Row { int id; int state; int pending; };
    // The ids are deliberately not in ascending order, so the expected 1, 7, 9 can't come from the
    // order of adding.
    const Row rows[] = {{7, 0, 0}, {2, 1, 0}, {5, -9998, 0}, {3, -9996, 0},
                        {9, -9997, 0}, {4, 0, 1}, {1, -9994, 0}};
    for (const Row &row : rows) {
        DeviceInfo d = device(row.id, QStringLiteral("D%1").arg(row.id), 0);
        registry->addDevice(d, true);
        // Set after addDevice(), since the device has to exist before its login fields can be
        // written.
        DevManagerTestAccess::setLogin(row.id, row.state, row.pending);
    }
    // Adding each device has already posted a login; these must not be mixed with those of the
    // pass.
    engine()->clearPosted();
    registry->SlotLoginTimer();
    QStringList ids;
    for (const Korv_Proto_t &r : engine()->posted()) {
        QCOMPARE(r.id, int(LOT_Device_Login));
        QCOMPARE(r.param3, int64_t(1));
        ids << QString::fromLatin1(r.text3);
    }
    // Device 4 is in a state that is due but pending, and it stays out, so pending wins over the
    // state.
    QCOMPARE(ids, QStringList({"1", "7", "9"}));
    DeviceInfo d;
    registry->getDevice(7, &d);
    QCOMPARE(d.loginPending, 1);

    // Pending until the reply: a second pass issues nothing.
    engine()->clearPosted();
    registry->SlotLoginTimer();
    QVERIFY(engine()->posted().empty());

    // Even a failed reply ends the pending login. Since -9997 is a state that is retried, device 7
    // is due again in the next pass.
    Korv_Proto_t answer = reply(LOT_Device_Login, QStringLiteral("7"), -9997);
    deliver(answer);
    registry->getDevice(7, &d);
    QCOMPARE(d.loginPending, 0);
    QCOMPARE(d.loginState, -9997);
    registry->SlotLoginTimer();
    // Devices 1 and 9 had no reply and are still pending, which leaves 7 as the single request.
    QCOMPARE(postedIds(), QList<int>({LOT_Device_Login}));
    QCOMPARE(QByteArray(engine()->posted()[0].text3), QByteArray("7"));
}

// The interval depends on how many logins one pass issues: up to 10 give 5000 ms, 11 to 30 give
// 10000 and more than 30 give 15000. The rows sit on both sides of each limit.
void DevManagerTest::loginIntervalFollowsTheLogins_data()
{
    QTest::addColumn<QList<int>>("passes");
    QTest::addColumn<QList<int>>("intervals");
    QTest::newRow("none") << QList<int>{0} << QList<int>{5000};
    QTest::newRow("ten") << QList<int>{10} << QList<int>{5000};
    QTest::newRow("eleven") << QList<int>{11} << QList<int>{10000};
    QTest::newRow("thirty") << QList<int>{30} << QList<int>{10000};
    QTest::newRow("thirty-one") << QList<int>{31} << QList<int>{15000};
    // The interval also falls again: a pass without logins returns from 15000 to 5000.
    QTest::newRow("35 then none") << QList<int>{35, 0} << QList<int>{15000, 5000};
    // The count is per pass and not a running total: 20 + 15 = 35 would give 15000, but the second
    // pass counts 15 and stays at 10000.
    QTest::newRow("20 then 15") << QList<int>{20, 15} << QList<int>{10000, 10000};
}

// Each round adds the given number of devices, makes the earlier ones online, runs one pass by
// hand and compares the interval that follows.
void DevManagerTest::loginIntervalFollowsTheLogins()
{
    QFETCH(QList<int>, passes);
    QFETCH(QList<int>, intervals);
    QCOMPARE(registry->loginInterval(), 5000);
    QVERIFY(registry->isLoginTimerActive());
    // Runs on across the rounds so that ids and names never repeat; an id used twice would be
    // ignored by addDevice().
    int next = 1;
    for (int i = 0; i < passes.size(); ++i) {
        for (int n = 0; n < passes[i]; ++n, ++next) {
            DeviceInfo d = device(next, QStringLiteral("D%1").arg(next), 0);
            registry->addDevice(d, true);
        }
        // Only the devices added for this pass are due.
        QMap<int, DeviceInfo> all;
        registry->getDeviceMap(all);
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // After the second round of "20 then 15", next is 36, and 36 - 15 = 21, so devices 1
            // to 20 are set online and 21 to 35 remain due.
            if (it.key() < next - passes[i])
                DevManagerTestAccess::setLogin(it.key(), 1, 0);
        }
        // Drops the logins that addDevice() itself posted, so the count below is that of the pass.
        engine()->clearPosted();
        registry->SlotLoginTimer();
        QCOMPARE(int(engine()->posted().size()), passes[i]);
        QCOMPARE(registry->loginInterval(), intervals[i]);
        // Both values are compared because the registry's number alone wouldn't prove that the
        // timer was changed.
        QCOMPARE(DevManagerTestAccess::timerInterval(), intervals[i]);
    }
}

// Each row is one notice for the setup of prepareTwoGroups(), where device 5 has 4 video channels,
// 2 alarm inputs and serial S5. The expected signals and requests are complete lists, so an empty
// list means the notice must have no visible effect.
void DevManagerTest::notices_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("deviceText");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("count");   // replies: channel; 801: state
    QTest::addColumn<int>("param1");  // 401/402: video channels
    QTest::addColumn<int>("param2");  // 401/402: alarm inputs
    QTest::addColumn<QString>("serial");
    // The login state before the notice. The device is also marked as pending in every row, which
    // lets notices() check who clears that mark.
    QTest::addColumn<int>("startState");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("endState");
    QTest::addColumn<QList<int>>("posted");
    QTest::addColumn<int>("endVideo");

    const QString id = QStringLiteral("5");
    // In channelState the numbers are device, channel and state. Channel -1 is used when the
    // device as a whole goes online or offline.
    const QStringList online = {"channelState 5 -1 1", "deviceChange 5 1", "deviceRefresh"};
    // A change of login state that doesn't cross between online and offline is announced without
    // channelState.
    const QStringList changed = {"deviceChange 5 1", "deviceRefresh"};
    QTest::newRow("login, same counts") << int(LOT_Device_Login) << id << 0 << 0 << 4 << 2
                                        << "S5" << 0 << online << 1 << QList<int>() << 4;
    // A video count of 0 means the reply has no usable details, so the alarm count 7 and the
    // serial "NEW" next to it are dropped as well. The login itself still counts.
    QTest::newRow("login, count 0 keeps counts and serial")
        << int(LOT_Device_Login) << id << 0 << 0 << 0 << 7 << "NEW" << 0 << online << 1
        << QList<int>() << 4;
    // The reply to a modify request is handled like a login reply, here starting from a failed
    // state.
    QTest::newRow("modify reply, same counts") << int(LOT_Device_Modify) << id << 0 << 0 << 4
                                               << 2 << "S5" << -9997 << online << 1
                                               << QList<int>() << 4;
    // Refusing the count doesn't refuse the login: the device goes online with its old 4 channels.
    // Taking the number would mean building five million entries.
    QTest::newRow("login, absurd count refused")
        << int(LOT_Device_Login) << id << 0 << 0 << 5000000 << 2 << "S5" << 0 << online << 1
        << QList<int>() << 4;
    // The counts are taken together or not at all: the plausible 8 video channels are dropped too
    // because of the -3 next to them.
    QTest::newRow("login, negative alarm count refused")
        << int(LOT_Device_Login) << id << 0 << 0 << 8 << -3 << "S5" << 0 << online << 1
        << QList<int>() << 4;
    QTest::newRow("login failed") << int(LOT_Device_Login) << id << -9998 << 0 << 0 << 0 << ""
                                  << 0 << changed << -9998 << QList<int>() << 4;
    // The state doesn't change, so no signal is sent, but the reply still ends the pending login.
    QTest::newRow("login failed, same state") << int(LOT_Device_Login) << id << -9997 << 0 << 0
                                              << 0 << "" << -9997 << QStringList() << -9997
                                              << QList<int>() << 4;
    QTest::newRow("probe id ignored") << int(LOT_Device_Login) << "9999" << 0 << 0 << 4 << 2
                                      << "" << 0 << QStringList() << 0 << QList<int>() << 4;
    QTest::newRow("sub-station id ignored") << int(LOT_Device_Login) << "10001" << 0 << 0 << 4
                                            << 2 << "" << 0 << QStringList() << 0
                                            << QList<int>() << 4;
    QTest::newRow("unknown device") << int(LOT_Device_Login) << "6" << 0 << 0 << 4 << 2 << ""
                                    << 0 << QStringList() << 0 << QList<int>() << 4;
    // The whole text must be a number. A parser that stops at the first bad character would read 5
    // and put the wrong device online.
    QTest::newRow("non-numeric id") << int(LOT_Device_Login) << "5x" << 0 << 0 << 4 << 2 << ""
                                    << 0 << QStringList() << 0 << QList<int>() << 4;
    // The combination of result 22 and count 1 takes the device offline. A logout is posted as
    // well, so the engine gives up its side of the session.
    QTest::newRow("device offline alarm")
        << int(LOT_Alarm_DeviceAlarm) << id << 22 << 1 << 0 << 0 << "" << 1
        << QStringList({"channelState 5 -1 0", "deviceChange 5 1", "deviceRefresh"}) << 0
        << QList<int>({LOT_Device_Logout}) << 4;
    QTest::newRow("offline alarm, unknown device")
        << int(LOT_Alarm_DeviceAlarm) << "6" << 22 << 1 << 0 << 0 << "" << 1 << QStringList()
        << 1 << QList<int>() << 4;
    QTest::newRow("other alarm") << int(LOT_Alarm_DeviceAlarm) << id << 3 << 1 << 0 << 0 << ""
                                 << 1 << QStringList() << 1 << QList<int>() << 4;
    // Replies number channels from 0 and signals from 1, so count 1 becomes channel 2. A
    // successful start reports state 3 for live, 4 for recording and 2 for talk.
    QTest::newRow("live started") << int(LOT_Real_StartPlay) << id << 0 << 1 << 0 << 0 << ""
                                  << 1 << QStringList({"channelState 5 2 3"}) << 1
                                  << QList<int>() << 4;
    QTest::newRow("live start failed") << int(LOT_Real_StartPlay) << id << 5 << 1 << 0 << 0
                                       << "" << 1 << QStringList() << 1 << QList<int>() << 4;
    QTest::newRow("recording started") << int(LOT_Real_StartRecord) << id << 0 << 0 << 0 << 0
                                       << "" << 1 << QStringList({"channelState 5 1 4"}) << 1
                                       << QList<int>() << 4;
    QTest::newRow("talk started") << int(LOT_Talk_Start) << id << 0 << 3 << 0 << 0 << "" << 1
                                  << QStringList({"channelState 5 4 2"}) << 1 << QList<int>()
                                  << 4;
    QTest::newRow("start of unknown device") << int(LOT_Real_StartPlay) << "6" << 0 << 1 << 0
                                             << 0 << "" << 1 << QStringList() << 1
                                             << QList<int>() << 4;
    // While the device is online, each kind of stop sets the channel to state 3.
    QTest::newRow("live stopped, online") << int(LOT_Real_StopPlay) << id << 0 << 1 << 0 << 0
                                          << "" << 1 << QStringList({"channelState 5 2 3"})
                                          << 1 << QList<int>() << 4;
    // The result of a stop isn't looked at: with 9 the channel still goes from recording back to
    // state 3.
    QTest::newRow("recording stopped, failed, online")
        << int(LOT_Real_StopRecord) << id << 9 << 0 << 0 << 0 << "" << 1
        << QStringList({"channelState 5 1 3"}) << 1 << QList<int>() << 4;
    QTest::newRow("talk stopped, online") << int(LOT_Talk_Stop) << id << 0 << 0 << 0 << 0 << ""
                                          << 1 << QStringList({"channelState 5 1 3"}) << 1
                                          << QList<int>() << 4;
    // A late stop reply must not show a channel as usable on a device that has gone offline, so
    // nothing is sent.
    QTest::newRow("live stopped, offline") << int(LOT_Real_StopPlay) << id << 0 << 1 << 0 << 0
                                           << "" << 0 << QStringList() << 0 << QList<int>()
                                           << 4;
    // A negative state counts as not online, just like 0.
    QTest::newRow("talk stopped, failed login") << int(LOT_Talk_Stop) << id << 0 << 1 << 0 << 0
                                                << "" << -9998 << QStringList() << -9998
                                                << QList<int>() << 4;
}

// Delivers the row's notice and checks signals, requests, the registry's record and the store. The
// serial and the alarm count are compared with fixed values, because no row may change them.
void DevManagerTest::notices()
{
    QFETCH(int, type);
    QFETCH(QString, deviceText);
    QFETCH(int, result);
    QFETCH(int, count);
    QFETCH(int, param1);
    QFETCH(int, param2);
    QFETCH(QString, serial);
    QFETCH(int, startState);
    QFETCH(QStringList, expected);
    QFETCH(int, endState);
    QFETCH(QList<int>, posted);
    QFETCH(int, endVideo);

    prepareTwoGroups();
    // Pending is set so that the last check can tell notices that end a login from those that must
    // leave it running.
    DevManagerTestAccess::setLogin(5, startState, 1);
    Korv_Proto_t r = reply(type, deviceText, result);
    r.count = count;
    r.param1 = param1;
    r.param2 = param2;
    std::strncpy(r.text2, serial.toUtf8().constData(), sizeof r.text2 - 1);
    deliver(r);

    QCOMPARE(signals_->lines, expected);
    QCOMPARE(postedIds(), posted);
    if (!posted.isEmpty()) {
        // A logout carries the device id in text2 and the device's class in result.
        QCOMPARE(QByteArray(engine()->posted()[0].text2), QByteArray("5"));
        QCOMPARE(engine()->posted()[0].result, 1); // the device's class
    }
    DeviceInfo d;
    QVERIFY(registry->getDevice(5, &d));
    QCOMPARE(d.loginState, endState);
    QCOMPARE(d.videoInNum, endVideo);
    QCOMPARE(d.alarmInNum, 2);
    QCOMPARE(d.seqNum, QStringLiteral("S5"));
    QCOMPARE(stored(5).videoInNum, endVideo);
    // Any login or modify reply for device 5 ends the pending login, whether it succeeded or not.
    // Replies for other ids must leave the mark of device 5 alone.
    const bool replyOfDevice = (type == LOT_Device_Login || type == LOT_Device_Modify)
        && deviceText == QLatin1String("5");
    // The offline alarm frees the device for the next login pass even while a login of it is
    // on its way, or the pass would never try it again.
    const bool offlineOfDevice = type == LOT_Alarm_DeviceAlarm && result == 22 && count == 1
        && deviceText == QLatin1String("5");
    QCOMPARE(d.loginPending, replyOfDevice || offlineOfDevice ? 0 : 1);
}

// A login that reports other counts adjusts the device's entries in every group that has them, not
// just in its own. Going from 4 video and 2 alarm to 2 and 1 leaves three of the six entries.
void DevManagerTest::changedCountsRebuildAndTrimGroups()
{
    prepareTwoGroups();
    GroupInfo other;
    registry->getGroup(2, &other);
    // An entry of style 3 is covered by neither count. It has to survive the trimming, even though
    // its number 9 is above both.
    ChannelInfo output;
    output.myDevice = 5;
    output.waynum = 9;
    output.style = 3;
    output.name = QStringLiteral("Cam-out9");
    other.channels[5].append(output);
    // Puts the extra entry into the registry and the store; the signals of this step are cleared
    // right after.
    registry->modifyGroup(other);
    signals_->lines.clear();
    DevManagerTestAccess::setLogin(5, 0, 1);

    Korv_Proto_t r = reply(LOT_Device_Login, QStringLiteral("5"), 0);
    r.param1 = 2;
    r.param2 = 1;
    std::strcpy(r.text2, "SERIAL-NEW");
    deliver(r);

    // Both groups are announced one by one, followed by a single refresh for the two. Unlike a
    // login with the same counts, this one sends no channelState.
    QCOMPARE(signals_->lines, QStringList({"groupChange 1 1", "groupChange 2 1", "groupRefresh",
                                           "deviceChange 5 1", "deviceRefresh"}));
    DeviceInfo d;
    registry->getDevice(5, &d);
    QCOMPARE(d.videoInNum, 2);
    QCOMPARE(d.alarmInNum, 1);
    QCOMPARE(d.seqNum, QStringLiteral("SERIAL-NEW"));
    QCOMPARE(d.loginState, 1);
    QCOMPARE(stored(5).seqNum, QStringLiteral("SERIAL-NEW"));
    QCOMPARE(stored(5).alarmInNum, 1);
    const QString own = QStringLiteral("Cam-1:1:1 Cam-2:1:2 Cam-alarm1:2:1");
    GroupInfo group;
    registry->getGroup(1, &group);
    QCOMPARE(channelNames(group, 5), own);
    // Entries keep pointing to the group that holds them; a rebuilt entry without this would have
    // lost its owner.
    QCOMPARE(group.channels.value(5).first().myGroup, 1);
    QCOMPARE(channelNames(storedGroup(1), 5), own);
    registry->getGroup(2, &group);
    // The kept entry stays behind the video and alarm entries.
    QCOMPARE(channelNames(group, 5), own + QStringLiteral(" Cam-out9:3:9"));
    QCOMPARE(channelNames(storedGroup(2), 5), own + QStringLiteral(" Cam-out9:3:9"));
}

// When a device logs in, its picture channels are bound to the face server, with one request per
// library. The test needs a stored server, stored channels and a server login before the device
// login, in this order.
void DevManagerTest::loginBindsTheFacePictureChannels()
{
    prepareTwoGroups();
    SqlVerifyServDatabase *faces = SqlVerifyServDatabase::instance();
    VerifyServerInfo server;
    server.name = QStringLiteral("faces");
    server.ip = QStringLiteral("127.0.0.1");
    server.port = 18080;
    server.user = QStringLiteral("u");
    server.pass = QStringLiteral("p");
    QVERIFY2(faces->addVerifyServer(server), qPrintable(lines->all()));
    FaceLibraryRef first;
    std::strcpy(first.id, "lib-1");
    FaceLibraryRef second;
    std::strcpy(second.id, "lib-2");
    VerifyServerChannel pictures;
    pictures.name = QStringLiteral("door");
    pictures.device = QStringLiteral("5");
    pictures.channel = 3;
    pictures.srctype = 1;
    // Read after addVerifyServer(), which fills in the id.
    pictures.serverid = server.id;
    pictures.libraries = {first, second};
    QVERIFY(faces->addVerifyChannel(pictures));
    // Differs in name, channel and srctype. With srctype 2 it must cause no binding, so any
    // request for channel 4 would break the count below.
    VerifyServerChannel video = pictures;
    video.name = QStringLiteral("hall");
    video.channel = 4;
    video.srctype = 2;
    QVERIFY(faces->addVerifyChannel(video));
    DevManagerTestAccess::setLogin(5, 0, 1);
    // Bindings go only to a server that is logged in.
    Korv_Proto_t login = facadetest::record(LOT_FServer_Login);
    // The server's login reply is matched by address and port, with the port in count. The 7 in
    // param1 is the login handle, which comes back in param1 of each binding.
    login.param1 = 7;
    login.count = 18080;
    std::strcpy(login.text1, "127.0.0.1");
    deliver(login);
    // The server login may make the facade ask for the server's groups. Those requests own a
    // character buffer, and the fake engine just keeps the records, so the buffer is freed here
    // before clearPosted() drops the pointer.
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == LOT_FServer_SearchGroups)
            delete[] static_cast<char *>(r.rects);
    }
    engine()->clearPosted();

    deliver(reply(LOT_Device_Login, QStringLiteral("5"), 0));
    const std::vector<Korv_Proto_t> sent = engine()->posted();
    // One channel with srctype 1 times two libraries; the srctype 2 channel adds nothing.
    QCOMPARE(int(sent.size()), 2);
    QStringList libraries;
    for (const Korv_Proto_t &r : sent) {
        QCOMPARE(r.id, int(LOT_FServer_AddDevToServer));
        QCOMPARE(r.result, 1);
        QCOMPARE(r.param1, 7);
        libraries << QString::fromLatin1(r.text1);
        // Each request carries its own FaceServer_Device. The test stands in for the receiver and
        // so has to delete it.
        const FaceServer_Device *source = static_cast<const FaceServer_Device *>(r.rects);
        QCOMPARE(QByteArray(source->address), QByteArray("127.0.0.1"));
        // The test devices share one address and differ in port, 37000 plus the id, so 37005
        // belongs to device 5.
        QCOMPARE(source->port, 37005);
        QCOMPARE(source->channel_no, 2); // sent 0-based
        QCOMPARE(QByteArray(source->password), QByteArray("Dev-secret-5"));
        delete source;
    }
    QCOMPARE(libraries, QStringList({"lib-1", "lib-2"}));
    // freshRegistry() doesn't renew the face store, so rows left behind would take part in the
    // device logins of later tests.
    faces->deleteVerifyChannel(VerifyServerChannel());
}

// Deleting an encoder has to clean up every place that holds its id. The test puts one reference
// into each, checks that some are really there, deletes the device and then looks at them one by
// one. Device 8 shows that other devices' data stays.
void DevManagerTest::deletingAnEncoderRemovesWhatRefersToIt()
{
    prepareTwoGroups();
    DeviceInfo keep = device(8, QStringLiteral("Keep"), 0);
    registry->addDevice(keep, true);
    // Everything else that refers to device 5, one row in each store or manager.
    SlaveManage *slaves = SlaveManage::instance();
    SlaveStationInfo slave;
    // One above the highest id in use, so the station can't collide with an existing one.
    slave.id = slaves->maxSlaveId() + 1;
    slaves->setEditMode(1);
    slaves->setEditSlave(slave);
    // nodeKey() takes device, channel number and style. Two links belong to device 5, and the
    // third, of device 8, must be the one that remains.
    slaves->setLinkChannels({nodeKey(5, 1, 1), nodeKey(5, 4, 1), nodeKey(8, 1, 1)});
    slaves->pushConfigToSlave();
    TvWallManage *walls = walltest::freshStore();
    {
        // The raw connection is closed at the end of this block, before the wall manager reads the
        // file.
        storetest::RawFile raw(walltest::file());
        walltest::addWall(raw, 3, QStringLiteral("Wall"), 5);
    }
    // The wall was written past the manager, whose cache doesn't know it yet. Without the reload
    // the final check for no walls could pass without anything having been deleted.
    walls->reloadCaches();
    EventPlanManage *plans = EventPlanManage::instance();
    EPChannelInfo source;
    source.id = plans->newSourceId();
    source.parentSN = 1;
    source.channelId = nodeKey(5, 1, 1);
    source.deviceId = 5;
    source.num = 1;
    source.alarmType = 3;
    plans->insertSourceRows({source});
    // Loads the row just inserted; the check after it makes sure that its later absence means
    // something.
    plans->loadAll();
    QVERIFY(plans->hasSource(nodeKey(5, 1, 1), 3));
    AlarmSubscribeInfo subscription;
    subscription.deviceId = 5;
    subscription.wayNum = 1;
    subscription.nodeKind = 1;
    subscription.state = 1;
    // The first argument is the group. The subscription is filed under group 2, which outlives the
    // deletion, so it must go because of its device.
    AlarmSubscribeManage::instance()->saveSubscribe(2, subscription);
    QCOMPARE(AlarmSubscribeManage::instance()->getSubscribeState(2, 5, 1, 1), 1);
    ChannelBindDBInfo bind;
    bind.deviceId = 5;
    bind.planViewId = 1;
    bind.waynum = 1;
    {
        PlanViewDatabase planViews;
        planViews.openDatabase();
        planViews.createTables();
        planViews.addChannelBind(bind);
    }
    {
        SqlPresetDatabase presets;
        presets.openDatabase();
        presets.createTables();
        PresetPointDBInfo preset;
        preset.myDevice = 5;
        preset.waynum = 1;
        preset.presetPointId = 2;
        preset.name = QStringLiteral("door");
        presets.addPresetPoint(preset);
    }
    // Plan view 1 runs on live page 1 and binds the device.
    CCommon::instance()->PlayPlanView(bind.planViewId, 0);
    // IsPageBindingEmpty() counts pages from 1, while PlayPlanView() and PageBindings() count from
    // 0: it is the same page.
    QVERIFY(!CCommon::instance()->IsPageBindingEmpty(1));
    signals_->lines.clear();
    engine()->clearPosted();

    // The second argument says whether the alarm data is to be deleted as well; it comes back as
    // the last number of the deleteAlarm signal.
    registry->deleteDevice(5, false);

    // The device's own group is deleted, the other group merely loses the entries, and each of the
    // two gets its own refresh. The device follows, and deleteAlarm comes last.
    QCOMPARE(signals_->lines, QStringList({"groupChange 1 2", "groupRefresh", "groupChange 2 1",
                                           "groupRefresh", "deviceChange 5 2", "deviceRefresh",
                                           "deleteAlarm 5 0"}));
    QVERIFY(!registry->getDevice(5, nullptr));
    QVERIFY(!registry->getGroup(1, nullptr));
    GroupInfo other;
    QVERIFY(registry->getGroup(2, &other));
    QVERIFY(!other.channels.contains(5));
    QVERIFY(!storedGroup(2).channels.contains(5));
    QCOMPARE(storedGroup(1).groupId, 0);
    QCOMPARE(stored(5).deviceId, 0);
    QCOMPARE(postedIds(), QList<int>({LOT_Device_Logout}));
    QCOMPARE(QByteArray(engine()->posted()[0].text2), QByteArray("5"));
    // Collects what remains, so that a wrongly deleted link of device 8 fails the test just like a
    // leftover of device 5.
    QList<int> linkKeys;
    for (const SlaveLinkChannelData &link : slaves->links())
        linkKeys << link.ChannelId;
    QCOMPARE(linkKeys, QList<int>({nodeKey(8, 1, 1)}));
    QList<TvWallInfo> left;
    walls->getTvWalls(left);
    QVERIFY(left.isEmpty());
    QVERIFY(!plans->hasSource(nodeKey(5, 1, 1), 3));
    // Compared with a device that never had a subscription, so the test doesn't depend on which
    // value stands for none.
    QCOMPARE(AlarmSubscribeManage::instance()->getSubscribeState(2, 5, 1, 1),
             AlarmSubscribeManage::instance()->getSubscribeState(2, 77, 1, 1));
    {
        PlanViewDatabase planViews;
        planViews.openDatabase();
        QList<ChannelBindDBInfo> binds;
        // Plan view id 0 asks for the bindings of every plan view.
        planViews.getChannelBinds(0, binds);
        QVERIFY(binds.isEmpty());
    }
    {
        SqlPresetDatabase presets;
        presets.openDatabase();
        QList<PresetPointDBInfo> points;
        presets.getPresetPoints(points, 5, -1);
        QVERIFY(points.isEmpty());
    }
    // The running page held the binding in memory too; clearing just the database would leave it
    // showing a deleted device.
    for (const QList<ChannelBindDBInfo> &window : CCommon::instance()->PageBindings(0))
        QVERIFY(window.isEmpty());
    QVERIFY(registry->getDevice(8, nullptr));
}

// A decoder, class 2, has its nodes and walls removed. Plan view bindings and alarm subscriptions
// are cleaned up for encoders and stay here, although rows with the decoder's id exist.
void DevManagerTest::deletingADecoderTakesItsNodesAndWalls()
{
    DeviceInfo decoder = device(6, QStringLiteral("Decoder"), 0);
    decoder.devclass = 2;
    registry->addDevice(decoder, true);
    NvdNodeDBInfo node;
    node.name = QStringLiteral("node");
    node.master = 6;
    SqlDeviceDatabase::instance()->addNvdNode(node);
    TvWallManage *walls = walltest::freshStore();
    {
        storetest::RawFile raw(walltest::file());
        walltest::addWall(raw, 3, QStringLiteral("Wall"), 6);
        // This wall belongs to device 9 and must still be there at the end.
        walltest::addWall(raw, 4, QStringLiteral("Other wall"), 9);
    }
    walls->reloadCaches();
    ChannelBindDBInfo bind;
    bind.deviceId = 6;
    bind.planViewId = 1;
    {
        PlanViewDatabase planViews;
        planViews.openDatabase();
        planViews.createTables();
        planViews.addChannelBind(bind);
    }
    AlarmSubscribeInfo subscription;
    subscription.deviceId = 6;
    subscription.wayNum = 1;
    subscription.nodeKind = 1;
    subscription.state = 1;
    AlarmSubscribeManage::instance()->saveSubscribe(3, subscription);
    signals_->lines.clear();
    engine()->clearPosted();

    registry->deleteDevice(6, true);

    // The decoder has no own group, so no group signal is sent. deleteAlarm is missing too, even
    // though the call asked for the alarm data to go.
    QCOMPARE(signals_->lines, QStringList({"deviceChange 6 2", "deviceRefresh"}));
    QCOMPARE(postedIds(), QList<int>({LOT_Device_Logout}));
    QCOMPARE(engine()->posted()[0].result, 2);
    NvdNodeDBInfo filter;
    filter.master = 6;
    NvdNodeDBInfo *rows = nullptr;
    // Starts at -1, so the 0 expected below must have come from the query.
    int count = -1;
    SqlDeviceDatabase::instance()->getNvdNodes(filter, &rows, &count);
    SqlDeviceDatabase::freeNvdNodes(rows, count);
    QCOMPARE(count, 0);
    QList<TvWallInfo> left;
    walls->getTvWalls(left);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().id, 4);
    // What only encoders have stays.
    PlanViewDatabase planViews;
    planViews.openDatabase();
    QList<ChannelBindDBInfo> binds;
    planViews.getChannelBinds(0, binds);
    QCOMPARE(binds.size(), 1);
    QCOMPARE(AlarmSubscribeManage::instance()->getSubscribeState(3, 6, 1, 1), 1);
}

// Deleting a group doesn't delete what is in it: the device stays and falls back to group 0, in
// memory and in the store. The change is announced for the group alone, without a deviceChange.
void DevManagerTest::deletingAGroupFreesItsDevice()
{
    DeviceInfo cam = device(3, QStringLiteral("Cam"), 4);
    registry->addDevice(cam, true);
    GroupInfo child;
    child.groupId = 7;
    child.name = QStringLiteral("Child");
    child.myGroup = 4;
    registry->addGroup(child);
    AlarmSubscribeInfo subscription;
    subscription.deviceId = 3;
    subscription.wayNum = 2;
    subscription.nodeKind = 1;
    subscription.state = 1;
    AlarmSubscribeManage::instance()->saveSubscribe(4, subscription);
    signals_->lines.clear();

    registry->deleteGroup(4);
    QCOMPARE(signals_->lines, QStringList({"groupChange 4 2", "groupRefresh"}));
    DeviceInfo d;
    registry->getDevice(3, &d);
    QCOMPARE(d.myGroup, 0);
    QCOMPARE(stored(3).myGroup, 0);
    QCOMPARE(storedGroup(4).groupId, 0);
    GroupInfo kept;
    QVERIFY(registry->getGroup(7, &kept));
    // Deletion doesn't reach into child groups either: the child remains and still names group 4
    // as its parent.
    QCOMPARE(kept.myGroup, 4);
    QList<AlarmSubscribeInfo> left;
    // Zeros leave the remaining filters open, so this asks for whatever is still filed under group
    // 4.
    AlarmSubscribeManage::instance()->getSubscribes(left, 4, 0, 0, 0);
    QVERIFY(left.isEmpty());
}

// A file belongs to device 12 if it lies directly in a configured folder, its name begins with
// "12_" and its extension fits that folder. Rows in the event store go by the exact device number.
void DevManagerTest::alarmDataGoesByPrefixAndFolder()
{
    const QString root = QDir::currentPath() + QStringLiteral("/media");
    for (const char *folder : {"cap", "vid", "down", "cap/sub"})
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder)));
    {
        // QSettings writes its file at the latest when it is destroyed, so the block ends before
        // the registry needs the folders.
        QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
        settings.setValue(ConfigKeys::captureFile, QString(root + QStringLiteral("/cap")));
        settings.setValue(ConfigKeys::videoFile, QString(root + QStringLiteral("/vid")));
        settings.setValue(ConfigKeys::downFile, QString(root + QStringLiteral("/down")));
    }
    // Pictures in the capture folder and recordings in the video and download folders. Two names
    // have upper-case extensions, so case must not matter.
    const QStringList gone = {"cap/12_1.jpg", "cap/12_2.PNG", "cap/12_3.bmp", "vid/12_4.dav",
                              "down/12_5.DAV"};
    // Each name breaks one rule: another id that starts with 12, a recording among the captures, a
    // picture among the recordings, a subfolder, "12_" in the middle of the name, a letter in
    // front of it, and a place outside the folders.
    const QStringList kept = {"cap/120_1.jpg", "cap/12_6.dav", "vid/12_7.jpg", "cap/sub/12_8.jpg",
                              "down/7_12_9.dav", "cap/x12_1.jpg", "elsewhere_12_1.jpg"};
    for (const QString &file : gone + kept) {
        QFile out(root + QLatin1Char('/') + file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    // The link's name fits the rule, but it points outside the folder. Neither the link nor its
    // target may be deleted.
    QVERIFY(QFile::link(root + QStringLiteral("/elsewhere_12_1.jpg"),
                        root + QStringLiteral("/cap/12_link.jpg")));

    SqlEventDatabase *events = SqlEventDatabase::instance();
    // 120 begins with the same digits as 12, so a comparison by prefix would delete too much.
    for (int dev : {12, 120}) {
        EventDBInfo event;
        event.clear();
        event.devId = dev;
        event.chanId = 1;
        event.alarmType = 3;
        std::strcpy(event.alarmTime, "2024-01-02 03:04:05");
        QVERIFY(events->addEvent(event));
    }
    DeviceInfo cam = device(12, QStringLiteral("Cam"), 0);
    registry->addDevice(cam, true);
    signals_->lines.clear();

    registry->deleteDevice(12, true);
    QCOMPARE(signals_->lines.last(), QStringLiteral("deleteAlarm 12 1"));
    for (const QString &file : gone)
        QVERIFY2(!QFile::exists(root + QLatin1Char('/') + file), qPrintable(file));
    for (const QString &file : kept)
        QVERIFY2(QFile::exists(root + QLatin1Char('/') + file), qPrintable(file));
    // exists() follows a link and would speak for the target, so the link itself is checked this
    // way.
    QVERIFY(QFileInfo(root + QStringLiteral("/cap/12_link.jpg")).isSymLink());
    {
        storetest::RawFile raw(QString::fromLatin1(SqlEventDatabase::kFileName));
        QCOMPARE(raw.value(QStringLiteral("select count(*) from table_alarm where dev=12")).toInt(),
                 0);
        QCOMPARE(raw.value(QStringLiteral("select count(*) from table_alarm where dev=120"))
                     .toInt(),
                 1);
    }
    // The device's alarms are no longer dispatched; another device's are.
    Collector collector;
    MessageCenter::instance()->addDispatcher(&collector);
    for (const char *id : {"12", "120"}) {
        DEVICENOTICE *notice = new DEVICENOTICE;
        // The test holds its own reference during dispatch() and gives it up afterwards, so a
        // dispatcher that releases its own can't free the notice too early.
        notice->AddRef();
        notice->deviceId = QLatin1String(id);
        notice->type = LOT_Alarm_DeviceAlarm;
        MessageCenter::instance()->dispatch(notice);
        notice->Release();
    }
    // The collector is on the stack and must be taken out before the function ends.
    MessageCenter::instance()->removeDispatcher(&collector);
    QCOMPARE(collector.ids, QStringList({"120"}));
    // The message centre outlives this test and would go on holding back notices of device 12.
    MessageCenter::instance()->setExcludedDevice(0);
}

// A device with its own group is looked up in that group alone; a device without one is looked up
// in all groups. A failed lookup leaves the output untouched.
void DevManagerTest::channelLookupStaysInTheOwnGroup()
{
    prepareTwoGroups();
    ChannelInfo found;
    QVERIFY(registry->getChannelName(5, 2, 1, &found));
    QCOMPARE(found.name, QStringLiteral("Cam-2"));
    QVERIFY(registry->getNodeName(nodeKey(5, 1, 2), &found));
    QCOMPARE(found.name, QStringLiteral("Cam-alarm1"));
    QCOMPARE(found.myDevice, 5);

    // The own group lacks channel 3, the other group still has it: nothing is found.
    GroupInfo own;
    registry->getGroup(1, &own);
    // Index 2 is channel 3, since the list starts with channel 1.
    own.channels[5].removeAt(2);
    registry->modifyGroup(own);
    ChannelInfo untouched;
    untouched.name = QStringLiteral("untouched");
    QVERIFY(!registry->getChannelName(5, 3, 1, &untouched));
    QCOMPARE(untouched.name, QStringLiteral("untouched"));

    // Without an own group every group is searched.
    DeviceInfo loose = device(9, QStringLiteral("Loose"), 0);
    registry->addDevice(loose, true);
    GroupInfo holder;
    holder.groupId = 11;
    holder.name = QStringLiteral("Holder");
    ChannelInfo entry;
    entry.myDevice = 9;
    entry.waynum = 1;
    entry.style = 1;
    entry.name = QStringLiteral("Loose-1");
    holder.channels[9] << entry;
    registry->addGroup(holder);
    QVERIFY(registry->getChannelName(9, 1, 1, &found));
    QCOMPARE(found.name, QStringLiteral("Loose-1"));
    QVERIFY(!registry->getChannelName(9, 2, 1, &found));
    QVERIFY(!registry->getChannelName(77, 1, 1, &found));

    GroupInfo collected;
    registry->getGroup(2, &collected);
    QList<ChannelInfo> list;
    collected.collectChannels(5, 2, list);
    // Device and style act as filters, and the list is replaced rather than extended: first the 2
    // alarm entries, then 6 in total with both filters at 0, not 8.
    QCOMPARE(list.size(), 2);
    collected.collectChannels(0, 0, list);
    QCOMPARE(list.size(), 6);
    collected.collectChannels(7, 0, list);
    QVERIFY(list.isEmpty());
}

// The next id is one above the highest: 1, 2, 4 gives 5, and 2, 3 gives 4. Gaps aren't filled, and
// an empty registry starts at 1.
void DevManagerTest::newIds_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("next");
    QTest::newRow("1 2 3") << QList<int>{1, 2, 3} << 4;
    QTest::newRow("1 2 4") << QList<int>{1, 2, 4} << 5;
    QTest::newRow("empty") << QList<int>{} << 1;
    QTest::newRow("2 3") << QList<int>{2, 3} << 4;
}

void DevManagerTest::newIds()
{
    QFETCH(QList<int>, ids);
    QFETCH(int, next);
    for (int id : ids) {
        DeviceInfo d = device(id, QStringLiteral("D%1").arg(id), 0);
        registry->addDevice(d, true);
        GroupInfo g;
        g.groupId = id;
        g.name = QStringLiteral("G%1").arg(id);
        registry->addGroup(g);
    }
    // Asked twice because the call must not reserve anything: the answer stays the same until a
    // device with that id is added.
    QCOMPARE(registry->newDeviceId(), next);
    QCOMPARE(registry->newDeviceId(), next);
    QCOMPARE(registry->newGroupId(), next);
    QCOMPARE(registry->newGroupId(), next);
    DeviceInfo used = device(next, QStringLiteral("Used"), 0);
    registry->addDevice(used, true);
    QCOMPARE(registry->newDeviceId(), next + 1);
}

// A new device name is carried into its own group, the entry names in all groups that hold the
// device, and the store. This needs no new login, so modifyDevice() returns false and nothing is
// posted.
void DevManagerTest::renameReachesGroupsAndEntries()
{
    prepareTwoGroups();
    DevManagerTestAccess::setLogin(5, 1, 0);
    DeviceInfo d;
    registry->getDevice(5, &d);
    d.name = QStringLiteral("Gate");
    QVERIFY(!registry->modifyDevice(d));
    QCOMPARE(signals_->lines, QStringList({"groupChange 1 1", "groupChange 2 1", "groupRefresh",
                                           "deviceChange 5 1", "deviceRefresh"}));
    GroupInfo group;
    registry->getGroup(1, &group);
    QCOMPARE(group.name, QStringLiteral("Gate"));
    QCOMPARE(channelNames(group, 5).section(QLatin1Char(' '), 0, 0), QStringLiteral("Gate-1:1:1"));
    registry->getGroup(2, &group);
    QCOMPARE(group.name, QStringLiteral("Other Cam"));
    // Section 5 is the sixth entry, the second alarm input after four video channels, so the
    // rename is checked up to the end of the list.
    QCOMPARE(channelNames(group, 5).section(QLatin1Char(' '), 5, 5),
             QStringLiteral("Gate-alarm2:2:2"));
    QCOMPARE(storedGroup(1).name, QStringLiteral("Gate"));
    QCOMPARE(stored(5).name, QStringLiteral("Gate"));
    QCOMPARE(postedIds(), QList<int>());
    // The login state is the registry's own and stays.
    registry->getDevice(5, &d);
    QCOMPARE(d.loginState, 1);
}

// modifyDevice() returns true when it has posted a modify request, either because the address
// changed or because the device wasn't online.
void DevManagerTest::modifyWithNewAddressLogsInAgain()
{
    prepareTwoGroups();
    DevManagerTestAccess::setLogin(5, 1, 0);
    DeviceInfo d;
    registry->getDevice(5, &d);
    d.ip = QStringLiteral("127.0.0.2");
    d.saveAlarmVideo = 1;
    QVERIFY(registry->modifyDevice(d));
    // The device was online under the old address, so after the change it is reported as offline
    // until the new login succeeds.
    QCOMPARE(signals_->lines, QStringList({"deviceChange 5 1", "deviceRefresh",
                                           "channelState 5 -1 0"}));
    QCOMPARE(postedIds(), QList<int>({LOT_Device_Modify}));
    QCOMPARE(QByteArray(engine()->posted()[0].text1), QByteArray("127.0.0.2"));
    QCOMPARE(stored(5).ip, QStringLiteral("127.0.0.2"));

    // Saved unchanged while offline: a new login; a failed state stays until the reply.
    DevManagerTestAccess::setLogin(5, -9998, 0);
    engine()->clearPosted();
    QVERIFY(registry->modifyDevice(d));
    QCOMPARE(postedIds(), QList<int>({LOT_Device_Modify}));
    registry->getDevice(5, &d);
    QCOMPARE(d.loginState, -9998);
    DeviceInfo unknown = device(44, QStringLiteral("None"), 0);
    signals_->lines.clear();
    QVERIFY(!registry->modifyDevice(unknown));
    QVERIFY(signals_->lines.isEmpty());
}

// Unknown ids, unknown addresses and a null notice must pass without signals or requests. The
// second half starts the registry on a broken store.
void DevManagerTest::badInputChangesNothing()
{
    prepareTwoGroups();
    // Quotes and multi-byte names go through the store as they are.
    DeviceInfo odd = device(7, QStringLiteral("Door 'A' \"east\" 東門"), 0);
    registry->addDevice(odd, true);
    QCOMPARE(stored(7).name, odd.name);
    signals_->lines.clear();
    engine()->clearPosted();
    registry->deleteDevice(77, true);
    registry->deleteGroup(77);
    QVERIFY(!registry->isDeviceOnline(77));
    QVERIFY(!registry->getDevice(77, nullptr));
    QVERIFY(!registry->getGroup(77, nullptr));
    QVERIFY(!registry->getNodeName(nodeKey(77, 1, 1), nullptr));
    QVERIFY(!registry->findDeviceByAddress(QStringLiteral("10.0.0.1"), 1, nullptr));
    DeviceInfo found;
    // Devices 5 and 7 have the same address, so the port decides which one is found.
    QVERIFY(registry->findDeviceByAddress(QStringLiteral("127.0.0.1"), 37007, &found));
    QCOMPARE(found.deviceId, 7);
    registry->SlotDeviceNotify(nullptr);
    QVERIFY(signals_->lines.isEmpty());
    QVERIFY(engine()->posted().empty());

    // A device store that is not a database leaves the registry empty.
    CDevManager::destroyInstance();
    // The store is released before its file is overwritten, so that the new registry has to open
    // the damaged one.
    SqlDeviceDatabase::release();
    storetest::writeGarbage(QString::fromLatin1(SqlDeviceDatabase::kFileName));
    registry = CDevManager::instance();
    QMap<int, DeviceInfo> devices;
    registry->getDeviceMap(devices);
    QVERIFY(devices.isEmpty());
    DeviceInfo late = device(3, QStringLiteral("Late"), 0);
    // The registry still works in memory when the store can't be used.
    registry->addDevice(late, true);
    QVERIFY(registry->getDevice(3, nullptr));
    delete signals_;
    signals_ = nullptr;
}

// Three threads keep copying devices, groups and channels while this thread adds, changes and
// deletes them. The workers check nothing themselves; the test is that no copy crashes or hangs
// and that the registry is empty at the end.
void DevManagerTest::workersCopyWhileTheGuiThreadChanges()
{
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        // w is captured by value because the loop variable changes and ends before the thread
        // does.
        workers.emplace_back([&, w] {
            while (!stop.load()) {
                QMap<int, DeviceInfo> devices;
                // existing() returns the current registry and never creates one, which a worker
                // thread must not do.
                CDevManager::existing()->getDeviceMap(devices);
                QMap<int, GroupInfo> groups;
                CDevManager::existing()->getGroupMap(groups);
                DeviceInfo d;
                CDevManager::existing()->getDevice(w + 1, &d);
                ChannelInfo c;
                CDevManager::existing()->getChannelName(w + 1, 1, 1, &c);
                ++copies;
            }
        });
    }
    for (int round = 0; round < 6; ++round) {
        for (int id = 1; id <= 5; ++id) {
            DeviceInfo d = device(id, QStringLiteral("D%1").arg(id), id);
            registry->addDevice(d, true);
        }
        for (int id = 1; id <= 5; ++id) {
            DeviceInfo d;
            registry->getDevice(id, &d);
            // Goes through 1, 2 and 3, so the channel lists are rebuilt while the workers read
            // them.
            d.videoInNum = 1 + round % 3;
            registry->modifyDevice(d);
        }
        registry->SlotLoginTimer();
        for (int id = 1; id <= 5; ++id)
            registry->deleteDevice(id, false);
    }
    // Makes sure the workers really ran next to the changes.
    QTRY_VERIFY(copies.load() > 10);
    stop = true;
    for (std::thread &worker : workers)
        worker.join();
    QMap<int, DeviceInfo> devices;
    registry->getDeviceMap(devices);
    QVERIFY(devices.isEmpty());
}

// Destruction posts a logout for each device in id order, although 4 was added before 2. The
// different classes show that each logout carries the class of its own device.
void DevManagerTest::destroyLogsEveryDeviceOut()
{
    for (int id : {4, 2}) {
        DeviceInfo d = device(id, QStringLiteral("D%1").arg(id), 0);
        d.devclass = id == 4 ? 2 : 1;
        registry->addDevice(d, true);
    }
    engine()->clearPosted();
    delete signals_;
    signals_ = nullptr;
    CDevManager::destroyInstance();
    // existing() is used because instance() would create a new registry and hide the result.
    QVERIFY(!CDevManager::existing());
    const std::vector<Korv_Proto_t> sent = engine()->posted();
    QCOMPARE(int(sent.size()), 2);
    QCOMPARE(QByteArray(sent[0].text2), QByteArray("2"));
    QCOMPARE(sent[0].result, 1);
    QCOMPARE(QByteArray(sent[1].text2), QByteArray("4"));
    QCOMPARE(sent[1].result, 2);
    // The store closed with the registry; the next one loads what was written.
    registry = CDevManager::instance();
    QVERIFY(registry->getDevice(4, nullptr));
    DeviceInfo d;
    registry->getDevice(2, &d);
    QCOMPARE(d.loginState, 0);
}

// Takes one camera through login, loss of the connection and recovery, with the real engine
// against a simulated site. The fake engine is put back at the end.
void DevManagerTest::storedCameraFollowsTheSite()
{
    const char password[] = "Dev-secret-site";
    // Short limits, set before the engine is created, keep the refused and dropped connections
    // from using up the waiting times below.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
    testing::SiteFixture site;
    QVERIFY2(site.start(testing::siteJson(testing::deviceJson("cam", password))),
             qPrintable(site.error));
    delete signals_;
    signals_ = nullptr;
    // The old engine came from the fake factory, so it is torn down before the factory is
    // exchanged.
    CDevManager::destroyInstance();
    SlaveManage::destroyInstance();
    CCommon::destroyInstance();
    CCommon::EngineFactory factory;
    factory.init = &InitCoreEngine;
    factory.create = &CreateCoreEngine;
    factory.destroy = &DestroyCoreEngine;
    factory.uninit = &UninitCoreEngine;
    CCommon::setEngineFactory(factory);
    // Time on this clock stands still until the test advances it, so the engine's timed work can
    // be driven step by step.
    lumora::ScopedManualClock clock;
    CCommon *facade = CCommon::instance();
    QVERIFY(facade->engine());

    // A camera stored before the registry starts.
    SqlDeviceDatabase::release();
    removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
    // Stored with 1 video channel and no alarm input. The 4 and 2 expected later can therefore
    // have come from the login alone.
    DeviceInfo cam = device(3, QStringLiteral("Cam"), 0, 1, 0);
    cam.port = site.port("cam");
    cam.passwd = QLatin1String(password);
    // Written straight to the store, so the registry created next finds the camera as it would
    // after a program start.
    SqlDeviceDatabase::instance()->addDevice(cam);
    registry = CDevManager::instance();
    SignalLog log(registry);
    // Fetches waiting engine messages, which then reach the registry in this thread, and returns
    // the login state. The number of calls is bounded, so a steady stream of messages can't hold
    // the test here.
    const auto stateAfterDrain = [&] {
        for (int i = 0; i < 20; ++i)
            facade->drainRawMessage();
        DeviceInfo d;
        registry->getDevice(3, &d);
        return d.loginState;
    };

    // Started by hand instead of waiting for the first 5000 ms interval.
    registry->SlotLoginTimer();
    // QTRY evaluates the expression anew on each poll, so every attempt also drains messages.
    QTRY_COMPARE_WITH_TIMEOUT(stateAfterDrain(), 1, 20000);
    DeviceInfo d;
    registry->getDevice(3, &d);
    QCOMPARE(d.videoInNum, 4);
    QCOMPARE(d.alarmInNum, 2);
    QCOMPARE(d.seqNum, QStringLiteral("SERIAL-cam"));
    QVERIFY(log.lines.contains(QStringLiteral("deviceChange 3 1")));

    log.lines.clear();
    // Refusing comes before dropping; the other way round the camera could be back before the loss
    // was seen.
    QCOMPARE(site.command("refuse cam"), QByteArray("OK"));
    QCOMPARE(site.command("drop cam"), QByteArray("OK"));
    QTRY_VERIFY_WITH_TIMEOUT(stateAfterDrain() != 1, 20000);
    QVERIFY(log.lines.contains(QStringLiteral("deviceChange 3 1")));

    QCOMPARE(site.command("accept cam"), QByteArray("OK"));
    // Passes of the shared clock and of the registry's login timer bring it back.
    QTRY_VERIFY_WITH_TIMEOUT((clock->advanceMs(1000), registry->SlotLoginTimer(),
                              stateAfterDrain() == 1),
                             30000);

    // The real engine is taken down through its own factory before the fake one returns.
    // cleanupTestCase() then meets the same setup as after any other test.
    CDevManager::destroyInstance();
    SlaveManage::destroyInstance();
    CCommon::destroyInstance();
    facadetest::installFakeFactory();
    CCommon::instance();
    registry = nullptr;
}

QTEST_MAIN(DevManagerTest)
#include "tst_devmanager.moc"

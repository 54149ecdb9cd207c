// The sub-station registry over the fake engine behind the real facade, with its store in the
// test's working folder.

#include "DebugLines.h"
#include "FileMode.h"
#include "RegistryTestSupport.h"
#include "StoreTestSupport.h"
#include "SubStationEngine.h"

#include "Managers/SlaveManage.h"
#include "NodeKey.h"

#include "DecoderBlocks.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>

using namespace registrytest;
using namespace substationtest;

namespace {

const char kSlavePassword[] = "Slave-pw-77";
const char kUserPassword[] = "User-pw-31";

SlaveStationInfo station(int id, const QString &name)
{
    SlaveStationInfo s;
    s.id = id;
    storetest::setText(s.name, name);
    storetest::setText(s.ip, QStringLiteral("127.0.0.9"));
    s.port = 9100 + id % 100;
    storetest::setText(s.user, QStringLiteral("admin"));
    storetest::setText(s.password, QLatin1String(kSlavePassword));
    storetest::setText(s.remark, QStringLiteral("remark"));
    return s;
}

SlaveUserData user(int id, const QString &name)
{
    SlaveUserData u;
    u.ID = id;
    storetest::setText(u.Name, name);
    storetest::setText(u.PassWd, QLatin1String(kUserPassword));
    storetest::setText(u.Remark, QStringLiteral("r"));
    // Two bytes far apart; Right[31] is read back after a restart to show that the array is stored
    // beyond its first bytes.
    u.Right[0] = 0x11;
    u.Right[31] = 0x22;
    return u;
}

} // namespace

// Runs the registry of sub-stations against an engine that records what is sent, so tests can
// compare posted logins, user calls and the configuration block. Replies are handed in with
// deliver() and timer ticks by calling onLoginTimer(), which keeps the order fixed. Each test
// starts with an empty store and a new registry.
class SubStationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void emptyStoreStartsAt10001();
    void storeIsOwnerOnlyAndTextsAreCut();
    void pushSendsTheFirst32Links();
    void pushWithoutLinksSendsAZeroBlock();
    void modifyDeletesTheOldUsersBeforeCreating();
    void deletingEmptiesAllThreeTables();
    void workingCopyEditing();
    void failedLoginWaitsForTheNextSave();
    void roundRobinVisitsOnePerTick();
    void offlineAlarmAndUnknownNotices();
    void deletedDeviceTakesItsLinks();
    void garbageStoreLeavesTheRegistryEmpty();

private:
    SlaveManage *add(const SlaveStationInfo &s, const QList<int> &links,
                     const QList<SlaveUserData> &users);

    // Points to the shared instance and must be fetched again after each destroyInstance(). Not
    // owned here.
    SlaveManage *slaves = nullptr;
    storetest::DebugLines *lines = nullptr;
};

void SubStationsTest::initTestCase()
{
    installEngine<SubStationEngine>();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
}

void SubStationsTest::cleanupTestCase()
{
    SlaveManage::destroyInstance();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

void SubStationsTest::init()
{
    // Created first so that lines written while the old registry closes and the new one opens are
    // checked in cleanup() too.
    lines = new storetest::DebugLines;
    SlaveManage::destroyInstance();
    QFile::remove(QLatin1String(SlaveManage::kFileName));
    slaves = SlaveManage::instance();
    subEngine()->configs.clear();
    subEngine()->userCalls.clear();
    subEngine()->clearPosted();
}

void SubStationsTest::cleanup()
{
    // No password of a device, a sub-station or a user reaches a log line.
    for (const QString &line : storetest::DebugLines::lines()) {
        QVERIFY2(!line.contains(QLatin1String(kSlavePassword)), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String(kUserPassword)), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("Dev-secret")), qPrintable(line));
    }
    delete lines;
    lines = nullptr;
}

SlaveManage *SubStationsTest::add(const SlaveStationInfo &s, const QList<int> &links,
                                  const QList<SlaveUserData> &users)
{
    // Mode 1 adds a new station, mode 2 replaces the one loaded with loadEditSlave(). The calls up
    // to the push fill just the working copy; pushConfigToSlave() stores it, sends it and clears
    // it, so they have to come first.
    slaves->setEditMode(1);
    slaves->setEditSlave(s);
    slaves->setLinkChannels(links);
    for (const SlaveUserData &u : users)
        slaves->addPendingUser(u);
    slaves->pushConfigToSlave();
    return slaves;
}

void SubStationsTest::emptyStoreStartsAt10001()
{
    // An empty store reports 10000 as its highest id, so the usual highest plus one makes 10001
    // the first.
    QCOMPARE(slaves->maxSlaveId(), 10000);
    QCOMPARE(slaves->maxPendingUserId(), 10000);
    add(station(slaves->maxSlaveId() + 1, QStringLiteral("North")), {nodeKey(3, 1, 1)},
        {user(10001, QStringLiteral("op"))});
    QList<SlaveStationInfo> all;
    slaves->getSlaves(all);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0].id, 10001);
    // -1 marks a station whose login has not been answered yet. Later tests see 1 signalled for
    // success, 0 for an offline alarm and the error code for a failed login.
    QCOMPARE(all[0].loginState, -1);
    QCOMPARE(slaves->slaveName(10001), QStringLiteral("North"));
    QCOMPARE(slaves->slaveName(10002), QString());
    QCOMPARE(slaves->links().size(), 1);
    QCOMPARE(slaves->links()[0].ID, 10001);
    // PID is the id of the station that owns the link; ID is the link's own number, counted
    // separately and also starting at 10001.
    QCOMPARE(slaves->links()[0].PID, 10001);
    QCOMPARE(slaves->users()[0].ID, 10001);
    QCOMPARE(slaves->users()[0].PID, 10001);
    QCOMPARE(subEngine()->userCalls, QStringList({"create 10001 op", "config 10001"}));
    // The working copy is cleared.
    SlaveStationInfo edited;
    slaves->getEditSlave(edited);
    QCOMPARE(edited.id, 10000);
    QCOMPARE(edited.port, -1);
    QList<SlaveUserData> pending;
    slaves->getPendingUsers(pending);
    QVERIFY(pending.isEmpty());

    // What was stored comes back after a restart.
    SlaveManage::destroyInstance();
    slaves = SlaveManage::instance();
    SlaveStationInfo loaded;
    QVERIFY(slaves->getSlave(10001, loaded));
    QCOMPARE(QByteArray(loaded.password), QByteArray(kSlavePassword));
    QCOMPARE(loaded.loginState, -1);
    // The passwords sent to the sub-station again never stand in its file.
    {
        QFile raw(QLatin1String(SlaveManage::kFileName));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QVERIFY2(!bytes.contains(kSlavePassword), "the file holds the sub-station's password");
        QVERIFY2(!bytes.contains(kUserPassword), "the file holds the user's password");
    }
    QCOMPARE(slaves->users().size(), 1);
    QCOMPARE(int(slaves->users()[0].Right[31]), 0x22);
    QCOMPARE(QByteArray(slaves->users()[0].PassWd), QByteArray(kUserPassword));
    QCOMPARE(slaves->links()[0].ChannelId, nodeKey(3, 1, 1));
}

void SubStationsTest::storeIsOwnerOnlyAndTextsAreCut()
{
    QCOMPARE(storetest::fileMode(QLatin1String(SlaveManage::kFileName)), 0600);
    SlaveManage::destroyInstance();
    // Widens the rights while the store is closed, as a file copied from elsewhere might have
    // them; opening it must narrow them to 0600 again.
    QFile::setPermissions(QLatin1String(SlaveManage::kFileName),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                              | QFile::ReadOther);
    slaves = SlaveManage::instance();
    QCOMPARE(storetest::fileMode(QLatin1String(SlaveManage::kFileName)), 0600);

    // A name of 300 three-byte characters is cut on a character boundary below 255 bytes.
    const QString wide = QString(300, QChar(0x6771));
    const QString quoted = QStringLiteral("it's \"the\" gate");
    SlaveStationInfo s = station(10001, quoted);
    {
        storetest::RawFile raw(QLatin1String(SlaveManage::kFileName));
        // Writes past the registry, whose fixed-size fields would already have cut the name, so
        // the long text is met on loading.
        QVERIFY(raw.exec(QStringLiteral("insert into SlaveInfo values (10005, ?, '1.2.3.4', 1, "
                                        "'u', 'p', ?)"),
                         {wide, quoted}));
    }
    add(s, {}, {});
    SlaveManage::destroyInstance();
    slaves = SlaveManage::instance();
    SlaveStationInfo loaded;
    QVERIFY(slaves->getSlave(10005, loaded));
    // 84 * 3 = 252 bytes fit; the 85th character would reach 255, and cutting at a bare byte limit
    // could leave part of a character behind.
    QCOMPARE(QByteArray(loaded.name).size(), 252);
    QCOMPARE(QString::fromUtf8(loaded.name), QString(84, QChar(0x6771)));
    QCOMPARE(QString::fromUtf8(loaded.remark), quoted);
    QVERIFY(slaves->getSlave(10001, loaded));
    QCOMPARE(QString::fromUtf8(loaded.name), quoted);
    QCOMPARE(slaves->maxSlaveId(), 10005);
}

void SubStationsTest::pushSendsTheFirst32Links()
{
    CDevManager *registry = CDevManager::instance();
    for (int id = 1; id <= 3; ++id) {
        DeviceInfo d = device(id, QStringLiteral("D%1").arg(id), 0, 16, 0);
        if (id == 2) {
            // 70 bytes of two-byte characters: cut to 62 bytes, below the 64-byte field.
            d.user = QString(35, QChar(0x00e9));
            d.ip = QStringLiteral("cam-\u00e9.local");
        }
        registry->addDevice(d, true);
    }
    QList<int> keys;
    for (int id = 1; id <= 3; ++id) {
        // 3 * 13 = 39 links, and the unknown device put in front makes 40, eight more than the
        // block has room for.
        for (int ch = 1; ch <= 13; ++ch)
            keys << nodeKey(id, ch, 1);
    }
    // In front it becomes entry 0 and shifts the rest by one: entries 1 to 13 are device 1, 14 to
    // 26 device 2 and 27 to 31 the first five channels of device 3.
    keys.prepend(nodeKey(44, 2, 1)); // a device the registry does not hold
    add(station(10001, QStringLiteral("S")), keys, {});
    QCOMPARE(subEngine()->configs.size(), 1);
    const QByteArray block = subEngine()->configs[0];
    QCOMPARE(block.size(), 14080);
    // The unknown device: empty texts and port 0, the channel still counted from 0.
    QCOMPARE(textAt(block, 0, 4), QByteArray());
    QCOMPARE(intAt(block, 0, 260), 0);
    QCOMPARE(intAt(block, 0, 392), 1);
    for (int entry = 1; entry < 32; ++entry) {
        int deviceId = 0, channel = 0, kind = 0;
        splitNodeKey(keys[entry], deviceId, channel, kind);
        DeviceInfo d;
        QVERIFY(registry->getDevice(deviceId, &d));
        QCOMPARE(intAt(block, entry, 0), 0);
        QCOMPARE(textAt(block, entry, 4), d.ip.toUtf8());
        QCOMPARE(intAt(block, entry, 260), d.port);
        // 31 characters of two bytes make 62; a 32nd would fill the 64 bytes and leave no room for
        // the closing zero.
        if (deviceId == 2)
            QCOMPARE(textAt(block, entry, 264), QString(31, QChar(0x00e9)).toUtf8());
        else
            QCOMPARE(textAt(block, entry, 264), d.user.toUtf8());
        QCOMPARE(textAt(block, entry, 328), d.passwd.toUtf8());
        QCOMPARE(intAt(block, entry, 392), channel - 1);
        QCOMPARE(intAt(block, entry, 396), 1);
        QCOMPARE(intAt(block, entry, 400), 0);
        QCOMPARE(intAt(block, entry, 404), 1);
        // Offset 408 plus 32 bytes ends the entry at 440; this tail must go out zeroed, not with
        // leftover memory.
        QCOMPARE(QByteArray(block.constData() + entry * 440 + 408, 32), QByteArray(32, '\0'));
    }
    // Every link is stored, only 32 are sent.
    QCOMPARE(slaves->links().size(), keys.size());
    CDevManager::destroyInstance();
}

void SubStationsTest::pushWithoutLinksSendsAZeroBlock()
{
    add(station(10001, QStringLiteral("S")), {}, {});
    QCOMPARE(subEngine()->configs.size(), 1);
    QCOMPARE(subEngine()->configs[0], QByteArray(14080, '\0'));
}

void SubStationsTest::modifyDeletesTheOldUsersBeforeCreating()
{
    add(station(10001, QStringLiteral("S")), {nodeKey(1, 1, 1)},
        {user(10001, QStringLiteral("alice")), user(10002, QStringLiteral("bob"))});
    // Pending ids start at 10001 for each station, so tom's equals alice's in the working copy;
    // saving gives him the next free stored id, 10003.
    add(station(10002, QStringLiteral("T")), {}, {user(10001, QStringLiteral("tom"))});
    subEngine()->userCalls.clear();

    slaves->setEditMode(2);
    // Fills the working copy with the stored station, its links and its users. The link survives
    // the push because it was loaded here, while bob, taken out below, is gone afterwards.
    slaves->loadEditSlave(10001);
    QList<SlaveUserData> pending;
    slaves->getPendingUsers(pending);
    QCOMPARE(pending.size(), 2);
    slaves->removePendingUser(10002);
    SlaveUserData carol = user(slaves->maxPendingUserId() + 1, QStringLiteral("carol"));
    slaves->addPendingUser(carol);
    slaves->pushConfigToSlave();

    // Deletion goes by the stored users, which still include bob, and creation by the working
    // copy. That is why alice appears in both.
    QCOMPARE(subEngine()->userCalls,
             QStringList({"delete 10001 alice", "delete 10001 bob", "create 10001 alice",
                          "create 10001 carol", "config 10001"}));
    QStringList names;
    for (const SlaveUserData &u : slaves->users())
        names << QStringLiteral("%1:%2:%3").arg(u.ID).arg(u.PID).arg(QString::fromUtf8(u.Name));
    // alice and carol are stored as new rows: tom holds 10003, so they get 10004 and 10005, and
    // alice does not go back to her old 10001.
    QCOMPARE(names, QStringList({"10003:10002:tom", "10004:10001:alice", "10005:10001:carol"}));
    QList<SlaveStationInfo> all;
    slaves->getSlaves(all);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.last().id, 10001);
    QCOMPARE(slaves->links().size(), 1);
    QCOMPARE(slaves->links()[0].PID, 10001);
}

void SubStationsTest::deletingEmptiesAllThreeTables()
{
    add(station(10001, QStringLiteral("S")), {nodeKey(1, 1, 1), nodeKey(1, 2, 1)},
        {user(10001, QStringLiteral("a"))});
    add(station(10002, QStringLiteral("T")), {nodeKey(1, 3, 1)}, {user(10001, QStringLiteral("b"))});
    slaves->deleteSlave(10001);
    SlaveStationInfo gone;
    QVERIFY(!slaves->getSlave(10001, gone));
    QCOMPARE(slaves->links().size(), 1);
    QCOMPARE(slaves->users().size(), 1);
    // Counts in the file itself, as the lists in memory could be right while rows are left behind.
    // The totals of 1 then show that station 10002 kept its own link and user.
    storetest::RawFile raw(QLatin1String(SlaveManage::kFileName));
    QCOMPARE(raw.value(QStringLiteral("select count(*) from SlaveInfo where ID=10001")).toInt(), 0);
    QCOMPARE(raw.value(QStringLiteral("select count(*) from SlaveLinkChannel where PID=10001"))
                 .toInt(),
             0);
    QCOMPARE(raw.value(QStringLiteral("select count(*) from SlaveUser where PID=10001")).toInt(), 0);
    QCOMPARE(raw.count(QStringLiteral("SlaveInfo")), 1);
    QCOMPARE(raw.count(QStringLiteral("SlaveLinkChannel")), 1);
    QCOMPARE(raw.count(QStringLiteral("SlaveUser")), 1);
}

void SubStationsTest::workingCopyEditing()
{
    slaves->addPendingUser(user(10001, QStringLiteral("a")));
    slaves->addPendingUser(user(10002, QStringLiteral("b")));
    SlaveUserData changed = user(10002, QStringLiteral("b2"));
    slaves->modifyPendingUser(changed);
    SlaveUserData out;
    QVERIFY(slaves->getPendingUser(out, 10002));
    QCOMPARE(QByteArray(out.Name), QByteArray("b2"));
    QVERIFY(!slaves->getPendingUser(out, 10009));
    QCOMPARE(slaves->maxPendingUserId(), 10002);
    slaves->setLinkChannels({11, 21});
    QList<SlaveLinkChannelData> links;
    slaves->getLinkChannels(links);
    QCOMPARE(links.size(), 2);
    QCOMPARE(links[1].ChannelId, 21);
    // Links in the working copy have no number and no owner yet; both are given on saving.
    QCOMPARE(links[1].ID, -1);
    QCOMPARE(links[1].PID, -1);
    slaves->clearEdit();
    slaves->getLinkChannels(links);
    QVERIFY(links.isEmpty());
    QVERIFY(!slaves->getPendingUser(out, 10001));
}

void SubStationsTest::failedLoginWaitsForTheNextSave()
{
    add(station(10001, QStringLiteral("S")), {}, {});
    QSignalSpy info(slaves, &SlaveManage::signalSlaveInfo);
    slaves->onLoginTimer();
    std::vector<Korv_Proto_t> sent = engine()->posted();
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(sent[0].id, int(LOT_Device_Login));
    // The station's id travels as text in text3, and the reply is matched to the station by it.
    QCOMPARE(QByteArray(sent[0].text3), QByteArray("10001"));
    QCOMPARE(QByteArray(sent[0].text1), QByteArray("127.0.0.9"));
    QCOMPARE(sent[0].param1, 1); // vendor kind
    QCOMPARE(sent[0].param2, 2); // device class
    QCOMPARE(sent[0].result, 1); // adding mode

    // The failure code is passed on unchanged to both the signal and the login state.
    deliver(reply(LOT_Device_Login, QStringLiteral("10001"), -9998));
    QCOMPARE(info.size(), 1);
    QCOMPARE(info[0][0].toInt(), 10001);
    QCOMPARE(info[0][1].toInt(), -9998);
    SlaveStationInfo s;
    slaves->getSlave(10001, s);
    QCOMPARE(s.loginState, -9998);
    engine()->clearPosted();
    // A station whose login failed is skipped until it is saved again, so repeated ticks send
    // nothing.
    for (int tick = 0; tick < 3; ++tick)
        slaves->onLoginTimer();
    QVERIFY(engine()->posted().empty());

    // Saving the station again, even unchanged, clears the failed state and lets the next tick try
    // once more.
    slaves->setEditMode(2);
    slaves->loadEditSlave(10001);
    slaves->pushConfigToSlave();
    slaves->onLoginTimer();
    QCOMPARE(postedIds(), QList<int>({LOT_Device_Login}));
    // Result 0 means success, and the signal reports it as 1. After that the tick has no station
    // left to log in.
    deliver(reply(LOT_Device_Login, QStringLiteral("10001"), 0));
    QCOMPARE(info.size(), 2);
    QCOMPARE(info[1][1].toInt(), 1);
    engine()->clearPosted();
    slaves->onLoginTimer();
    QVERIFY(engine()->posted().empty());
}

void SubStationsTest::roundRobinVisitsOnePerTick()
{
    // The ids are out of order, so the visits show that stations take turns in the order they were
    // added, not by number.
    for (int id : {10003, 10001, 10002})
        add(station(id, QStringLiteral("S%1").arg(id)), {}, {});
    QVERIFY(!slaves->isLoginTimerActive());
    slaves->startLoginTimer();
    QVERIFY(slaves->isLoginTimerActive());
    engine()->clearPosted();
    QStringList visited;
    // No reply is delivered, so the stations stay waiting and the fourth tick comes back to the
    // first. posted() is not cleared and grows by one per tick. No event loop runs in between, so
    // the started timer adds nothing.
    for (int tick = 0; tick < 4; ++tick) {
        slaves->onLoginTimer();
        const std::vector<Korv_Proto_t> sent = engine()->posted();
        QCOMPARE(int(sent.size()), tick + 1);
        visited << QString::fromLatin1(sent.back().text3);
    }
    QCOMPARE(visited, QStringList({"10003", "10001", "10002", "10003"}));
}

void SubStationsTest::offlineAlarmAndUnknownNotices()
{
    add(station(10001, QStringLiteral("S")), {}, {});
    QSignalSpy info(slaves, &SlaveManage::signalSlaveInfo);
    deliver(reply(LOT_Device_Login, QStringLiteral("10001"), 0));
    // A device alarm addressed to the station itself sets it from logged in back to 0 and raises
    // the second signal.
    Korv_Proto_t alarm = reply(LOT_Alarm_DeviceAlarm, QStringLiteral("10001"), 22);
    alarm.count = 1;
    deliver(alarm);
    QCOMPARE(info.size(), 2);
    QCOMPARE(info[1][1].toInt(), 0);
    SlaveStationInfo s;
    slaves->getSlave(10001, s);
    QCOMPARE(s.loginState, 0);
    // Three messages that must be ignored: an id that is not registered, a text that is not a
    // number, and another kind of message for a known station. The signal count stays at 2.
    deliver(reply(LOT_Device_Login, QStringLiteral("10009"), 0));
    deliver(reply(LOT_Device_Login, QStringLiteral("x10001"), 0));
    deliver(reply(LOT_Real_StartPlay, QStringLiteral("10001"), 0));
    QCOMPARE(info.size(), 2);
    slaves->getSlave(10001, s);
    QCOMPARE(s.loginState, 0);
}

void SubStationsTest::deletedDeviceTakesItsLinks()
{
    QList<int> keys;
    for (int ch = 1; ch <= 16; ++ch)
        keys << nodeKey(7, ch, 1);
    // Near misses: channel 17 lies past the 16 to be removed, 70 begins with the same digit as 7,
    // and 8 is a neighbour.
    keys << nodeKey(7, 17, 1) << nodeKey(70, 1, 1) << nodeKey(8, 1, 1);
    add(station(10001, QStringLiteral("S")), keys, {});
    // The second argument is the number of channels: links of device 7 with channels 1 to 16 go,
    // both in memory and in the file.
    slaves->removeDeviceLinks(7, 16);
    QList<int> left;
    for (const SlaveLinkChannelData &link : slaves->links())
        left << link.ChannelId;
    QCOMPARE(left, QList<int>({nodeKey(7, 17, 1), nodeKey(70, 1, 1), nodeKey(8, 1, 1)}));
    storetest::RawFile raw(QLatin1String(SlaveManage::kFileName));
    QCOMPARE(raw.count(QStringLiteral("SlaveLinkChannel")), 3);
}

void SubStationsTest::garbageStoreLeavesTheRegistryEmpty()
{
    SlaveManage::destroyInstance();
    const QByteArray garbage = storetest::writeGarbage(QLatin1String(SlaveManage::kFileName));
    slaves = SlaveManage::instance();
    QList<SlaveStationInfo> all;
    slaves->getSlaves(all);
    QVERIFY(all.isEmpty());
    slaves->onLoginTimer();
    QVERIFY(engine()->posted().empty());
    // The bytes are unchanged, so neither opening the registry nor the tick tried to repair or
    // recreate the file.
    QCOMPARE(storetest::fileBytes(QLatin1String(SlaveManage::kFileName)), garbage);
}

QTEST_MAIN(SubStationsTest)
#include "tst_substations.moc"

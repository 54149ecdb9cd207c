/*
 * Checks the event plan store from both sides: what the manager answers from its caches and what
 * the file really holds. The insert calls write rows to the file and leave the caches alone, so a
 * typical test inserts, reopens the manager to load the rows, and then asks it. RawFile reads or
 * changes the file over a connection of its own, which lets a test plant odd blobs, long texts or
 * a trigger. The manager is a single shared instance, so pointers to it must be fetched again
 * after each reopening.
 */
#include "DebugLines.h"
#include "StoreTestSupport.h"

#include "Managers/EventPlanManage.h"
#include "lumora/Clock.h"

#include <QFile>
#include <QtTest>

#include <climits>
#include <cstring>

using storetest::RawFile;

namespace {

const QString kFile = QStringLiteral("db_eventplan.db");

// The instance goes before its file does, so the new one creates its tables in an empty file and
// starts with empty caches.
EventPlanManage *freshManager()
{
    EventPlanManage::destroyInstance();
    QFile::remove(kFile);
    return EventPlanManage::instance();
}

// Reopens the manager on what the file holds now.
EventPlanManage *reopened()
{
    // Any pointer taken earlier is dead after this line, so callers assign the result back to
    // theirs.
    EventPlanManage::destroyInstance();
    return EventPlanManage::instance();
}

EventPlanInfo plan(int id, int level = 1, const QString &name = QStringLiteral("plan"))
{
    EventPlanInfo p;
    p.id = id;
    p.level = level;
    p.alarmType = 2;
    p.active = 1;
    storetest::setText(p.name, name);
    return p;
}

// Row ids are the caller's choice here, as insertSourceRows() stores the id it is given.
EPChannelInfo source(int id, int planId, int deviceId, int num, int alarmType)
{
    EPChannelInfo s;
    s.id = id;
    s.parentSN = planId;
    s.deviceId = deviceId;
    s.num = num;
    // Device, number and a final 1 make the key: device 5 with number 7 gives 50071. Three digits
    // are left for the number, so 1000 and above would run into the next device.
    s.channelId = deviceId * 10000 + num * 10 + 1;
    s.alarmType = alarmType;
    return s;
}

EPLinkChannelInfo linkChannel(int id, int planId, int deviceId, int num)
{
    EPLinkChannelInfo l;
    l.id = id;
    l.parentSN = planId;
    l.deviceId = deviceId;
    l.num = num;
    l.channelId = deviceId * 10000 + num * 10 + 1;
    l.link = EPLinkChannelInfo::Live;
    return l;
}

EPLinkSlaveInfo slaveLink(int id, int planId, int channelKey, std::initializer_list<int> targets)
{
    EPLinkSlaveInfo l;
    l.id = id;
    l.pid = planId;
    l.channelId = channelKey;
    // Dividing the key by 10000 gives the device back: 10011 / 10000 is 1.
    l.deviceId = channelKey / 10000;
    // Targets fill the slots from 0 upwards without a bound, so a caller may pass at most kSlots
    // of them.
    int i = 0;
    for (int t : targets)
        l.slaveId[i++] = t;
    return l;
}

EPLinkTvInfo tvLink(int id, int planId, int channelKey, int decoder)
{
    EPLinkTvInfo l;
    l.id = id;
    l.pid = planId;
    l.channelId = channelKey;
    l.deviceId = channelKey / 10000;
    // Decoder and time of one target share a slot index, here slot 0.
    l.tvId[0] = decoder;
    l.time[0] = 30;
    return l;
}

QString cacheState(EventPlanManage *m)
{
    // One part per cached plan, as id:sources/links/slaves/walls. A plan 2 with one row of each
    // kind reads "2:1/1/1/1". These are counts only, so tests that care about contents look at the
    // rows themselves.
    QList<EventPlanInfo> plans;
    m->getAllPlans(plans);
    QStringList parts;
    for (const EventPlanInfo &p : plans) {
        QList<EPChannelInfo> sources;
        QList<EPLinkChannelInfo> links;
        QList<EPLinkSlaveInfo> slaves;
        QList<EPLinkTvInfo> tvs;
        m->getPlanSources(p.id, sources);
        m->getPlanLinkChannels(p.id, links);
        m->getPlanSlaveLinks(p.id, slaves);
        m->getPlanTvLinks(p.id, tvs);
        parts << QStringLiteral("%1:%2/%3/%4/%5")
                     .arg(p.id)
                     .arg(sources.size())
                     .arg(links.size())
                     .arg(slaves.size())
                     .arg(tvs.size());
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestEventPlanStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this after each test, also after a failed one, so no test leaves its manager and
    // open file to the next.
    void cleanup() { EventPlanManage::destroyInstance(); }

    void createsTheFiveTablesAsWritten();
    void idRules_data();
    void idRules();
    void linkIdsStartAbove50000();
    void rowsReadBackWithTheirBlobs_data();
    void rowsReadBackWithTheirBlobs();
    void textsAreCutOnACharacterBoundary();
    void alarmLevel_data();
    void alarmLevel();
    void linkChannelLookups();
    void slaveTargetsAndPlanLookups();
    void deleteDeviceKeepsThePlan();
    void deleteDeviceWithAbsurdChannelCount_data();
    void deleteDeviceWithAbsurdChannelCount();
    void deletePlanRemovesEverythingOfThePlan();
    void failedDeletePlanLeavesFileAndCaches();
    void loadPlanAndUpdate();
    void badFileGivesNoPlans();
    void insertFailureWritesTheColouredLine();
};

void TestEventPlanStore::createsTheFiveTablesAsWritten()
{
    EventPlanManage *m = freshManager();
    QCOMPARE(m->openDatabase(), 0);
    RawFile raw(kFile);
    // The statements are compared as SQLite keeps them, character by character, so a renamed,
    // added or reordered column fails here. Column order matters to the raw inserts in this
    // program too, because they give values by position.
    const QMap<QString, QString> expected = {
        {"EventPlan", "CREATE TABLE EventPlan(ID INTEGER PRIMARY KEY NOT NULL,Name "
                      "VARCHAR(255),AlarmType INTEGER,Level INTEGER,Time BLOB,Active "
                      "INTEGER,Description VARCHAR(255))"},
        {"EPChannel", "CREATE TABLE EPChannel(ID INTEGER PRIMARY KEY NOT NULL,parentSN INTEGER "
                      "NOT NULL,ChannelId INTEGER,DeviceId INTEGER,Num INTEGER,AlarmType "
                      "INTEGER,LinkOut BLOB,Times BLOB)"},
        {"EPLinkChannel", "CREATE TABLE EPLinkChannel(ID INTEGER PRIMARY KEY NOT NULL,parentSN "
                          "INTEGER NOT NULL,ChannelId INTEGER,DeviceId INTEGER,Num INTEGER,Link "
                          "INTEGER)"},
        {"EPLinkSlave", "CREATE TABLE EPLinkSlave(ID INTEGER PRIMARY KEY NOT NULL,PID INTEGER "
                        "NOT NULL,ChannelId INTEGER,DeviceId INTEGER,SlaveId BLOB)"},
        {"EPLinkTv", "CREATE TABLE EPLinkTv(ID INTEGER PRIMARY KEY NOT NULL,PID INTEGER NOT "
                     "NULL,ChannelId INTEGER,DeviceId INTEGER,TvId BLOB,Time BLOB)"},
    };
    QCOMPARE(raw.storeSchema(), expected);
    // The manager, not SQLite, gives the ids.
    QCOMPARE(m->insertPlanRow(plan(77)), 0);
    // The raw connection sees 77 at once, so the insert is committed by the time it returns.
    QCOMPARE(raw.value(QStringLiteral("select ID from EventPlan")).toInt(), 77);
}

void TestEventPlanStore::idRules_data()
{
    QTest::addColumn<QList<int>>("planIds");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");

    QTest::newRow("empty cache gives 50000") << QList<int>{} << 50000 << 50000;
    // The next id is the largest cached one plus one, so the gap between 50000 and 50007 is not
    // filled and 50008 follows.
    QTest::newRow("largest plus one") << QList<int>{50000, 50007} << 50008 << 50008;
    QTest::newRow("small ids count up from theirs") << QList<int>{3, 9} << 10 << 10;
    // The search for the largest id starts from 0, so -5 does not count and the next id is 1.
    QTest::newRow("negative ids count as 0") << QList<int>{-5} << 1 << 1;
    // 99999 + 1 is still allowed; only a largest id of 100000 or more ends the counting.
    QTest::newRow("up to 100000 still counts on") << QList<int>{99999} << 100000 << 100000;
    // Ids 1 to 3 are taken, so a free one lies between 4 and 49999. Any value in that range
    // passes, which is why the rows give a low and a high bound.
    QTest::newRow("at 100000 a free random id below 50000")
        << QList<int>{100000, 1, 2, 3} << 4 << 49999;
}

void TestEventPlanStore::idRules()
{
    QFETCH(QList<int>, planIds);
    QFETCH(int, low);
    QFETCH(int, high);
    lumora::ScopedManualClock clock;
    EventPlanManage *m = freshManager();
    for (int id : planIds)
        QCOMPARE(m->insertPlanRow(plan(id)), 0);
    QList<EPChannelInfo> sources;
    QList<EPLinkChannelInfo> links;
    // The same ids go into all three tables, so one expected range holds for plans, sources and
    // linked channels.
    for (int id : planIds) {
        sources << source(id, 1, 1, 1, 2);
        links << linkChannel(id, 1, 1, 1);
    }
    QCOMPARE(m->insertSourceRows(sources), 0);
    QCOMPARE(m->insertLinkChannelRows(links), 0);
    // New ids are worked out from the caches, and the inserts above reached only the file, so the
    // rows have to be loaded first.
    m = reopened();
    // The same rule over each of the three caches.
    for (int id : {m->newPlanId(), m->newSourceId(), m->newLinkChannelId()}) {
        QVERIFY2(id >= low && id <= high, qPrintable(QString::number(id)));
        // Needed for the random case, where lying in the range does not yet prove that the id is
        // free.
        QVERIFY(!planIds.contains(id));
    }
}

void TestEventPlanStore::linkIdsStartAbove50000()
{
    EventPlanManage *m = freshManager();
    QCOMPARE(m->insertPlanRow(plan(5)), 0);
    // With no links cached the maximum is reported as 50000, so the first link gets 50001. The
    // small plan id 5 has no influence, and slave and wall links are counted apart, as the
    // different maxima after the reopening show.
    QCOMPARE(m->maxSlaveLinkId() + 1, 50001);
    QCOMPARE(m->maxTvLinkId() + 1, 50001);
    QCOMPARE(m->insertSlaveLinkRow(slaveLink(50001, 5, 10011, {7})), 0);
    QCOMPARE(m->insertTvLinkRow(tvLink(50003, 5, 10011, 9)), 0);
    m = reopened();
    QCOMPARE(m->maxSlaveLinkId(), 50001);
    QCOMPARE(m->maxTvLinkId(), 50003);
}

void TestEventPlanStore::rowsReadBackWithTheirBlobs_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QList<int>>("expected");

    // Four bytes make one slot with the lowest byte first, so 8 bytes fill two slots.
    QTest::newRow("8 bytes: two targets, the rest zero")
        << QByteArray("\x07\0\0\0\x09\0\0\0", 8) << QList<int>{7, 9};
    QByteArray longer(200, '\0');
    longer[0] = 1;
    // Offset 124 is slot 31, the last one (124 / 4). Offset 128 would be slot 32, which the field
    // does not have.
    longer[124] = 32;
    longer[128] = 99; // beyond the field: cut
    QTest::newRow("longer one is cut") << longer << QList<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 32};
    QTest::newRow("empty blob") << QByteArray() << QList<int>{};
    // Three bytes do not fill a slot. They are still copied, the missing fourth byte counts as 0,
    // and slot 0 reads 5.
    QTest::newRow("odd length") << QByteArray("\x05\0\0", 3) << QList<int>{5};
}

void TestEventPlanStore::rowsReadBackWithTheirBlobs()
{
    QFETCH(QByteArray, stored);
    QFETCH(QList<int>, expected);
    // Called for its effect only: it creates the file and the tables which the raw inserts below
    // need.
    freshManager();
    {
        RawFile raw(kFile);
        QVERIFY(raw.exec(QStringLiteral("insert into EPLinkSlave values (50001, 3, 10011, 1, ?)"),
            {stored}));
        QVERIFY(raw.exec(QStringLiteral("insert into EPLinkTv values (50001, 3, 10011, 1, ?, ?)"),
            {stored, stored}));
        // The same bytes also serve as the week schedule, which has a different size, so one data
        // row tests the fill and the cut of both fields.
        QVERIFY(raw.exec(QStringLiteral("insert into EventPlan values (3, 'p', 2, 1, ?, 1, '')"),
            {stored}));
    }
    EventPlanManage *m = reopened();
    QList<EPLinkSlaveInfo> slaves;
    QList<EPLinkTvInfo> tvs;
    m->getPlanSlaveLinks(3, slaves);
    m->getPlanTvLinks(3, tvs);
    QCOMPARE(slaves.size(), 1);
    QCOMPARE(tvs.size(), 1);
    for (int i = 0; i < EPLinkSlaveInfo::kSlots; ++i) {
        // Slots beyond the expected list must read 0, so a short blob may not leave old or random
        // values behind it.
        const int want = i < expected.size() ? expected.at(i) : 0;
        QCOMPARE(slaves.at(0).slaveId[i], want);
        QCOMPARE(tvs.at(0).tvId[i], want);
        QCOMPARE(tvs.at(0).time[i], want);
    }
    EventPlanInfo p;
    p.id = 3;
    QCOMPARE(m->getPlan(p), 0);
    const QByteArray schedule(reinterpret_cast<const char *>(p.time.bytes), WeekSchedule::kSize);
    // The stored bytes must lead the schedule unchanged and the rest must be zero: a blob of 200
    // bytes leaves kSize - 200 zeros, an empty one leaves kSize.
    QCOMPARE(schedule.left(stored.size()), stored.left(WeekSchedule::kSize));
    QCOMPARE(schedule.mid(stored.size()).count('\0'), qMax(0, WeekSchedule::kSize - stored.size()));
}

void TestEventPlanStore::textsAreCutOnACharacterBoundary()
{
    freshManager();
    // SQLite does not enforce the 255 of the VARCHAR column, so the whole text gets into the file
    // and the cut has to happen on reading.
    const QString longName = QString(200, QChar(0x00e9)); // 400 bytes of UTF-8
    const QString quoted = QStringLiteral("it's \"quoted\"; drop table EventPlan;--");
    {
        RawFile raw(kFile);
        QVERIFY(raw.exec(QStringLiteral("insert into EventPlan values (1, ?, 2, 1, x'', 1, ?)"),
            {longName, quoted}));
    }
    EventPlanManage *m = reopened();
    EventPlanInfo p;
    p.id = 1;
    QCOMPARE(m->getPlan(p), 0);
    // Each character takes two bytes, so 127 of them make 254. A 255th byte would be the first
    // half of the next character and would no longer decode.
    QCOMPARE(std::strlen(p.name), size_t(254));
    QCOMPARE(QString::fromUtf8(p.name), longName.left(127));
    QCOMPARE(QString::fromUtf8(p.description), quoted);
    // Written back through the bound update, the quotes stay text.
    QCOMPARE(m->updatePlan(p), 0);
    RawFile raw(kFile);
    QCOMPARE(raw.count(QStringLiteral("EventPlan")), 1);
    QCOMPARE(raw.value(QStringLiteral("select Description from EventPlan")).toString(), quoted);
}

void TestEventPlanStore::alarmLevel_data()
{
    QTest::addColumn<int>("alarmType");
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("level");

    // Plan 1 (level 0): device-offline source on channel 1 of device 5.
    // Plan 2 (level 2): video-loss source, num 7 of device 5.
    // Plan 3 (level 3): type 24 on device 6; plan 4 not cached: motion on device 8.
    QTest::newRow("offline is device-wide") << 22 << 5 << 7 << 0;
    QTest::newRow("type 24 is device-wide") << 24 << 6 << 99 << 3;
    QTest::newRow("video loss by num") << 2 << 5 << 7 << 2;
    QTest::newRow("video loss other num") << 2 << 5 << 6 << -1;
    QTest::newRow("other device") << 22 << 9 << 1 << -1;
    QTest::newRow("source of a plan not cached") << 3 << 8 << 1 << -1;
    QTest::newRow("negative everything") << -1 << -1 << -1 << -1;
}

void TestEventPlanStore::alarmLevel()
{
    QFETCH(int, alarmType);
    QFETCH(int, deviceId);
    QFETCH(int, channel);
    QFETCH(int, level);
    EventPlanManage *m = freshManager();
    QCOMPARE(m->insertPlanRow(plan(1, 0)), 0);
    QCOMPARE(m->insertPlanRow(plan(2, 2)), 0);
    QCOMPARE(m->insertPlanRow(plan(3, 3)), 0);
    // Source 4 names plan 4, for which no plan row is inserted. It matches type 3 on device 8, but
    // there is no plan to take a level from, so the result is -1.
    QCOMPARE(m->insertSourceRows({source(1, 1, 5, 1, 22), source(2, 2, 5, 7, 2),
                 source(3, 3, 6, 1, 24), source(4, 4, 8, 1, 3)}),
        0);
    m = reopened();
    QCOMPARE(m->alarmLevel(alarmType, deviceId, channel), level);
}

void TestEventPlanStore::linkChannelLookups()
{
    EventPlanManage *m = freshManager();
    QCOMPARE(m->insertPlanRow(plan(1)), 0);
    QCOMPARE(m->insertPlanRow(plan(2)), 0);
    m = reopened();
    QList<EPLinkChannelInfo> links;
    // An empty link cache gives -1, while a cache with links of other plans only gives 0. A caller
    // that tests for "no links" has to accept both.
    QCOMPARE(m->getPlanLinkChannels(1, links), -1);
    QCOMPARE(m->insertLinkChannelRows({linkChannel(1, 2, 5, 1), linkChannel(2, 2, 5, 2)}), 0);
    m = reopened();
    QCOMPARE(m->getPlanLinkChannels(1, links), 0);
    QVERIFY(links.isEmpty());
    QCOMPARE(m->getPlanLinkChannels(2, links), 2);
    QCOMPARE(links.at(1).num, 2);
}

void TestEventPlanStore::slaveTargetsAndPlanLookups()
{
    EventPlanManage *m = freshManager();
    QList<EventPlanInfo> none;
    // An empty plan cache gives -1, not a count of 0.
    QCOMPARE(m->getAllPlans(none), -1);
    QCOMPARE(m->planLevel(1), -1);
    QCOMPARE(m->insertPlanRow(plan(1, 2, QStringLiteral("a"))), 0);
    QCOMPARE(m->insertPlanRow(plan(2, 1, QStringLiteral("b"))), 0);
    QCOMPARE(m->insertSlaveLinkRow(slaveLink(50001, 1, 10011, {4, 7, 4})), 0);
    QCOMPARE(m->insertSlaveLinkRow(slaveLink(50002, 2, 10021, {7})), 0);
    QCOMPARE(m->insertSourceRows({source(1, 1, 1, 1, 2)}), 0);
    m = reopened();
    QList<int> channels;
    QCOMPARE(m->slaveLinkChannelsOfTarget(4, channels), 0);
    // The lookup adds the channel once for each matching slot. The first link names target 4
    // twice, so 10011 appears twice; callers that need distinct channels must remove the repeats.
    QCOMPARE(channels, (QList<int>{10011, 10011}));
    channels.clear();
    m->slaveLinkChannelsOfTarget(7, channels);
    QCOMPARE(channels, (QList<int>{10011, 10021}));
    QVERIFY(m->hasSource(10011, 2));
    QVERIFY(!m->hasSource(10011, 3));
    QList<EventPlanInfo> plans;
    QCOMPARE(m->getAllPlans(plans), 2);
    QCOMPARE(m->planLevel(2), 1);

    // Cached and file copies move apart only as the operations say.
    EventPlanInfo changed = plans.at(0);
    changed.level = 3;
    // Replaces only a plan that is already cached, found by its id. Plan 42 is not, so it gets -1
    // and is not added.
    QCOMPARE(m->replaceCachedPlan(changed), 0);
    QCOMPARE(m->planLevel(1), 3);
    QCOMPARE(m->replaceCachedPlan(plan(42)), -1);
    m->setPlanActive(1, false);
    RawFile raw(kFile);
    QCOMPARE(raw.value(QStringLiteral("select Active from EventPlan where ID=1")).toInt(), 0);
    // After both calls the file holds the level 3 given through replaceCachedPlan() beside the new
    // Active value, and the row of plan 2 is as it was.
    QCOMPARE(raw.value(QStringLiteral("select Level from EventPlan where ID=1")).toInt(), 3);
    QCOMPARE(raw.value(QStringLiteral("select Active from EventPlan where ID=2")).toInt(), 1);
}

void TestEventPlanStore::deleteDeviceKeepsThePlan()
{
    EventPlanManage *m = freshManager();
    const int device = 12;
    auto key = [](int dev, int ch) { return dev * 10000 + ch * 10 + 1; };
    QCOMPARE(m->insertPlanRow(plan(1)), 0);
    QCOMPARE(m->insertSourceRows({source(1, 1, device, 3, 2), source(2, 1, 13, 1, 2)}), 0);
    QCOMPARE(m->insertLinkChannelRows({linkChannel(1, 1, device, 2), linkChannel(2, 1, 13, 1)}),
        0);
    // One link more than the four channels named in the deletion below, so the end of the range is
    // tested as well.
    for (int ch = 1; ch <= 5; ++ch) {
        QCOMPARE(m->insertSlaveLinkRow(slaveLink(50000 + ch, 1, key(device, ch), {3})), 0);
        QCOMPARE(m->insertTvLinkRow(tvLink(50000 + ch, 1, key(device, ch), 9)), 0);
    }
    QCOMPARE(m->insertTvLinkRow(tvLink(50010, 1, key(13, 1), 9)), 0);
    m = reopened();
    // Sources and linked channels go by their device id, slave and wall links by the keys of
    // channels 1 to 4. The links of channel 5 also bear device id 12, yet their key 120051 is out
    // of range and they stay.
    m->deleteDevice(device, 4);

    QList<EPChannelInfo> sources;
    QList<EPLinkChannelInfo> links;
    QList<EPLinkSlaveInfo> slaves;
    QList<EPLinkTvInfo> tvs;
    m->getPlanSources(1, sources);
    m->getPlanLinkChannels(1, links);
    m->getPlanSlaveLinks(1, slaves);
    m->getPlanTvLinks(1, tvs);
    QCOMPARE(sources.size(), 1);
    QCOMPARE(sources.at(0).deviceId, 13);
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.at(0).deviceId, 13);
    // Channel 5 lies beyond the device's 4 video inputs.
    QCOMPARE(slaves.size(), 1);
    QCOMPARE(slaves.at(0).channelId, key(device, 5));
    // Left are channel 5 of device 12 and the link of device 13.
    QCOMPARE(tvs.size(), 2);
    const QString before = cacheState(m);
    // Reading the file again must give the same counts, or the deletion reached only the caches.
    m = reopened();
    QCOMPARE(cacheState(m), before);
    QCOMPARE(m->planLevel(1), 1);

    // A plan whose only source was on the device stays without sources.
    m->deleteDevice(13, 1);
    sources.clear();
    m->getPlanSources(1, sources);
    QVERIFY(sources.isEmpty());
    EventPlanInfo p;
    p.id = 1;
    QCOMPARE(m->getPlan(p), 0);
}

void TestEventPlanStore::deleteDeviceWithAbsurdChannelCount_data()
{
    QTest::addColumn<int>("channelCount");

    // Channel 1001 of device 12 would spell the key of channel 1 of device 13.
    QTest::newRow("5000 inputs") << 5000;
    QTest::newRow("largest count") << INT_MAX;
    QTest::newRow("negative count") << -4;
}

void TestEventPlanStore::deleteDeviceWithAbsurdChannelCount()
{
    QFETCH(int, channelCount);
    EventPlanManage *m = freshManager();
    QCOMPARE(m->insertPlanRow(plan(1)), 0);
    QCOMPARE(m->insertTvLinkRow(tvLink(50001, 1, 130011, 9)), 0);
    QCOMPARE(m->insertSlaveLinkRow(slaveLink(50001, 1, 130011, {3})), 0);
    // 129991 is channel 999 of device 12, the last key that belongs to the device. It must go with
    // a huge count, while 130011 must stay.
    QCOMPARE(m->insertTvLinkRow(tvLink(50002, 1, 129991, 9)), 0);
    m = reopened();
    m->deleteDevice(12, channelCount);
    QList<EPLinkTvInfo> tvs;
    QList<EPLinkSlaveInfo> slaves;
    m->getPlanTvLinks(1, tvs);
    m->getPlanSlaveLinks(1, slaves);
    // A positive count removes only 129991. A negative count names no channel and removes nothing,
    // so both links are left. In either case 130011 comes first in the list.
    QCOMPARE(tvs.size(), channelCount > 0 ? 1 : 2);
    QCOMPARE(tvs.at(0).channelId, 130011);
    QCOMPARE(slaves.size(), 1);
    RawFile raw(kFile);
    QCOMPARE(raw.count(QStringLiteral("EPLinkTv")), channelCount > 0 ? 1 : 2);
}

void TestEventPlanStore::deletePlanRemovesEverythingOfThePlan()
{
    EventPlanManage *m = freshManager();
    QCOMPARE(m->insertPlanRow(plan(1)), 0);
    QCOMPARE(m->insertPlanRow(plan(2)), 0);
    for (int id : {1, 2}) {
        QCOMPARE(m->insertSourceRows({source(id, id, 5, id, 2)}), 0);
        QCOMPARE(m->insertLinkChannelRows({linkChannel(id, id, 5, id)}), 0);
        // Both plans link the same channel key 50011, so a deletion that went by channel instead
        // of by plan would take the rows of plan 2 too.
        QCOMPARE(m->insertSlaveLinkRow(slaveLink(50000 + id, id, 50011, {1})), 0);
        QCOMPARE(m->insertTvLinkRow(tvLink(50000 + id, id, 50011, 1)), 0);
    }
    m = reopened();
    QCOMPARE(m->deletePlan(1), 0);
    QCOMPARE(cacheState(m), QStringLiteral("2:1/1/1/1"));
    // The same text after reopening shows that the file lost exactly what the caches lost.
    m = reopened();
    QCOMPARE(cacheState(m), QStringLiteral("2:1/1/1/1"));
    RawFile raw(kFile);
    for (const char *table : {"EventPlan", "EPChannel", "EPLinkChannel", "EPLinkSlave", "EPLinkTv"})
        QCOMPARE(raw.count(QLatin1String(table)), 1);
}

void TestEventPlanStore::failedDeletePlanLeavesFileAndCaches()
{
    EventPlanManage *m = freshManager();
    QCOMPARE(m->insertPlanRow(plan(1)), 0);
    QCOMPARE(m->insertSourceRows({source(1, 1, 5, 1, 2)}), 0);
    QCOMPARE(m->insertLinkChannelRows({linkChannel(1, 1, 5, 1)}), 0);
    QCOMPARE(m->insertSlaveLinkRow(slaveLink(50001, 1, 50011, {1})), 0);
    QCOMPARE(m->insertTvLinkRow(tvLink(50001, 1, 50011, 1)), 0);
    {
        RawFile raw(kFile);
        // The trigger makes only the delete on EventPlan fail; deletes in the other four tables
        // still work. An abort in SQLite undoes the failing statement but keeps the transaction
        // open, so the manager has to roll back itself, or rows already deleted would stay lost.
        QVERIFY(raw.exec(QStringLiteral("create trigger keepPlans before delete on EventPlan "
                                        "begin select raise(abort, 'kept'); end")));
    }
    m = reopened();
    const QString before = cacheState(m);
    QCOMPARE(before, QStringLiteral("1:1/1/1/1"));
    QCOMPARE(m->deletePlan(1), -1);
    // The caches may change only once the file has, so a failed deletion leaves them as they were.
    QCOMPARE(cacheState(m), before);
    {
        RawFile raw(kFile);
        for (const char *table :
            {"EventPlan", "EPChannel", "EPLinkChannel", "EPLinkSlave", "EPLinkTv"})
            QCOMPARE(raw.count(QLatin1String(table)), 1);
    }
    // No transaction is left open: the next write lands in the file.
    QCOMPARE(m->insertPlanRow(plan(2)), 0);
    m = reopened();
    // Plan 2 is there after reopening, with no rows of its own. The trigger is still in the file
    // but does not concern inserts.
    QCOMPARE(cacheState(m), QStringLiteral("1:1/1/1/1 2:0/0/0/0"));
}

void TestEventPlanStore::loadPlanAndUpdate()
{
    EventPlanManage *m = freshManager();
    EventPlanInfo stored = plan(4, 2, QStringLiteral("night"));
    stored.time.setArmed(1, 0, true);
    stored.time.setArmed(7, 95, true);
    QCOMPARE(m->insertPlanRow(stored), 0);

    EventPlanInfo p = plan(0, 3, QStringLiteral("untouched"));
    // Id 0 is refused with -1, and the caller's struct keeps what it held.
    QCOMPARE(m->loadPlan(p), -1);
    QCOMPARE(QString::fromUtf8(p.name), QStringLiteral("untouched"));

    EventPlanInfo missing = plan(99, 3, QStringLiteral("untouched"));
    // An id without a row still gives 0 and leaves the struct alone. The result says that the
    // query ran, not that a plan was found, so a caller must compare the contents to know.
    QCOMPARE(m->loadPlan(missing), 0);
    QCOMPARE(QString::fromUtf8(missing.name), QStringLiteral("untouched"));

    EventPlanInfo read;
    read.id = 4;
    QCOMPARE(m->loadPlan(read), 0);
    QCOMPARE(QString::fromUtf8(read.name), QStringLiteral("night"));
    QVERIFY(read.time.isArmed(1, 0));
    QVERIFY(read.time.isArmed(7, 95));
    QVERIFY(!read.time.isArmed(1, 1));
    // Days count from 1 and slots from 0 with 96 to a day, so day 7, slot 95 is byte 6 * 96 + 95 =
    // 671. An armed slot holds 0xAF.
    QCOMPARE(int(read.time.bytes[671]), 0xAF);
    // The file, not the cache: the manager was built before the row existed.
    EventPlanInfo cached;
    cached.id = 4;
    // The insert did not touch the cache, so getPlan() fails on the very row that loadPlan() has
    // just read.
    QCOMPARE(m->getPlan(cached), -1);
}

void TestEventPlanStore::badFileGivesNoPlans()
{
    EventPlanManage::destroyInstance();
    const QByteArray garbage = storetest::writeGarbage(kFile);
    EventPlanManage *m = EventPlanManage::instance();
    // SQLite looks into a file only when it is first used, so opening garbage succeeds and the
    // errors come with the first statements.
    QCOMPARE(m->openDatabase(), 0); // open already, though its tables failed
    QList<EventPlanInfo> plans;
    QCOMPARE(m->getAllPlans(plans), -1);
    QCOMPARE(m->alarmLevel(22, 1, 1), -1);
    QCOMPARE(m->deletePlan(1), -1);
    m->deleteDevice(1, 4);
    // The cache is empty because nothing could be read, so the id is the one for an empty store.
    QCOMPARE(m->newPlanId(), 50000);
    // The manager lets go of the file before its bytes are compared. They must be unchanged after
    // the failed reads and deletions: a file the store cannot read is neither repaired nor
    // overwritten.
    EventPlanManage::destroyInstance();
    QCOMPARE(storetest::fileBytes(kFile), garbage);
    QFile::remove(kFile);
}

void TestEventPlanStore::insertFailureWritesTheColouredLine()
{
    EventPlanManage *m = freshManager();
    QCOMPARE(m->insertPlanRow(plan(1)), 0);
    // Starts collecting after the first insert, so the lines come from the failing one.
    storetest::DebugLines lines;
    // Id 1 is taken and ID is the primary key, so SQLite rejects the second row and the manager
    // returns -1.
    QCOMPARE(m->insertPlanRow(plan(1)), -1);
    QVERIFY2(lines.contains(QStringLiteral("\x1b[35mEventPlan_DB_error:")), qPrintable(lines.all()));
    // The output must end with the colour reset, or whatever the terminal prints next would stay
    // coloured.
    QVERIFY(lines.all().endsWith(QStringLiteral("\x1b[0m")));
}

QTEST_MAIN(TestEventPlanStore)
#include "tst_eventplanstore.moc"

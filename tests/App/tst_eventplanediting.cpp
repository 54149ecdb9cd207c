// The wizard's plan being edited and its two saves, over the real store file.

#include "StoreTestSupport.h"

#include "Managers/EventPlanManage.h"
#include "NodeKey.h"
#include "Widgets/KitResources.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>

namespace {

// The name is relative, so the store lies in the working directory of the test run. The manager's
// file, the raw reads and the removal in freshManager() have to mean the same one.
const QString kFile = QStringLiteral("db_eventplan.db");

// Drops the old instance before its file is removed, so the next one starts on an empty store and
// with no plan in the wizard. Manager pointers a test got earlier are dead after this call.
EventPlanManage *freshManager()
{
    EventPlanManage::destroyInstance();
    QFile::remove(kFile);
    EventPlanManage *m = EventPlanManage::instance();
    m->resetCurrentPlan();
    return m;
}

// Every cache as text, plan by plan.
QString snapshot(EventPlanManage *m)
{
    // Rows are reached through their plans, so a row whose plan is not cached leaves no line. Of
    // the slave and wall links only the first slot is written, and the week schedule not at all,
    // so equal texts say nothing about those.
    QStringList lines;
    QList<EventPlanInfo> plans;
    m->getAllPlans(plans);
    for (const EventPlanInfo &p : qAsConst(plans)) {
        lines << QStringLiteral("plan %1 %2 %3 %4 %5").arg(p.id).arg(QString::fromUtf8(p.name))
                     .arg(p.alarmType).arg(p.level).arg(p.active);
        QList<EPChannelInfo> sources;
        m->getPlanSources(p.id, sources);
        for (const EPChannelInfo &s : qAsConst(sources))
            lines << QStringLiteral(" source %1 %2 %3").arg(s.id).arg(s.channelId).arg(s.num);
        QList<EPLinkChannelInfo> links;
        m->getPlanLinkChannels(p.id, links);
        for (const EPLinkChannelInfo &l : qAsConst(links))
            lines << QStringLiteral(" link %1 %2 %3").arg(l.id).arg(l.channelId).arg(l.link);
        QList<EPLinkSlaveInfo> slaves;
        m->getPlanSlaveLinks(p.id, slaves);
        for (const EPLinkSlaveInfo &s : qAsConst(slaves))
            lines << QStringLiteral(" slave %1 %2 %3 %4").arg(s.id).arg(s.channelId)
                         .arg(s.deviceId).arg(s.slaveId[0]);
        QList<EPLinkTvInfo> tvs;
        m->getPlanTvLinks(p.id, tvs);
        for (const EPLinkTvInfo &t : qAsConst(tvs))
            lines << QStringLiteral(" tv %1 %2 %3 %4 %5").arg(t.id).arg(t.channelId)
                         .arg(t.deviceId).arg(t.tvId[0]).arg(t.time[0]);
    }
    return lines.join(QLatin1Char('\n'));
}

// What the caches hold equals what a manager built again reads from the file.
void checkCachesEqualFile()
{
    // The text has to be taken before the instance goes, because it is all that remains of the old
    // caches. The caller's manager pointer is dead afterwards, which is why the tests make this
    // their last step.
    const QString cached = snapshot(EventPlanManage::instance());
    EventPlanManage::destroyInstance();
    QCOMPARE(snapshot(EventPlanManage::instance()), cached);
}

EPChannelInfo source(int planId, int device, int channel)
{
    // The row id is left unset here because the save gives it: on an empty store two sources
    // become 50000 and 50001.
    EPChannelInfo s;
    s.parentSN = planId;
    s.deviceId = device;
    s.num = channel;
    // The key packs device and channel into one number. Slave and wall links name their channel by
    // the same key, so fillPlan() can attach them to source(id, 3, 1) through nodeKey(3, 1, 1).
    s.channelId = nodeKey(device, channel, 1);
    s.alarmType = 2;
    return s;
}

EPLinkChannelInfo link(int planId, int device, int channel, int bits)
{
    EPLinkChannelInfo l;
    l.parentSN = planId;
    l.deviceId = device;
    l.num = channel;
    l.channelId = nodeKey(device, channel, 1);
    l.link = bits;
    return l;
}

// A plan with two sources, a linked channel, a slave link and a wall link.
int fillPlan(EventPlanManage *m, const QString &name)
{
    // Taken first, because this call allocates the id when the wizard has none. The copy fetched
    // below then carries it, and the sources and the linked channel are stamped with it.
    const int id = m->currentPlanId();
    EventPlanInfo plan;
    m->getCurrentPlan(plan);
    storetest::setText(plan.name, name);
    // The whole plan goes back before the single fields are set. The copy was read before those
    // setters ran, so putting it back after them would carry the older type, level and active
    // flag.
    m->setCurrentPlan(plan);
    m->setCurrentAlarmType(2);
    m->setCurrentLevel(1);
    m->setCurrentActive(true);
    m->setCurrentSources({source(id, 3, 1), source(id, 3, 2)});
    m->setCurrentLinkChannels({link(id, 3, 1, 3)});
    // Neither link call names a plan or a device; pid and deviceId are filled in by the save.
    m->setSlaveTargets(nodeKey(3, 1, 1), {10001});
    m->setTvTargets(nodeKey(3, 1, 1), {8}, {40});
    return id;
}

// Counts the transactions the store's own connection commits while it lives.
class CommitCounter
{
public:
    CommitCounter()
    {
        // The false keeps database() from opening the connection itself. The manager must already
        // have it open, so a counter is created only after freshManager().
        const QVariant handle = QSqlDatabase::database(
            QLatin1String(EventPlanManage::kConnectionName), false).driver()->handle();
        // The variant holds a sqlite3 pointer, so its data() is the address of that pointer and
        // one dereference gives the connection. With any other type name the cast would be wrong;
        // m_db then stays null and attached() reports it.
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.data());
        if (m_db)
            sqlite3_commit_hook(m_db, &CommitCounter::onCommit, this);
    }
    ~CommitCounter()
    {
        // SQLite keeps the address of this object with the hook, so the hook must go before the
        // object does, or a later commit would count into dead memory. A connection has just one
        // commit hook, so two counters cannot run side by side.
        if (m_db)
            sqlite3_commit_hook(m_db, nullptr, nullptr);
    }
    bool attached() const { return m_db != nullptr; }
    int commits = 0;

private:
    // SQLite calls this as a commit is about to happen, with the pointer given at registration. A
    // non-zero result would turn the commit into a rollback, and the test would change what it
    // measures.
    static int onCommit(void *self)
    {
        ++static_cast<CommitCounter *>(self)->commits;
        return 0; // let it commit
    }
    sqlite3 *m_db = nullptr;
};

} // namespace

class EventPlanEditingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lumora::initLumoraResources(); }
    // Each test leaves its last instance alive for the next freshManager() to drop; this drops the
    // one after the last test.
    void cleanupTestCase() { EventPlanManage::destroyInstance(); }
    void currentPlanIdIsAllocatedOnce();
    void emptyPlanStoresOnlyItsRow();
    void newPlanStoresEveryRow();
    void newPlanIsOneTransaction();
    void slaveTargetsKeep32();
    void tvTargetsPairUpToTheShorterList();
    void modifiedPlanKeepsItsIdWithNewRowIds();
    void modifiedPlanWithoutSourcesClearsItsRows();
    void planNames_data();
    void planNames();
    void editModes();
};

// The raw getter shows the id without allocating, so -1 means none was asked for yet. The first
// currentPlanId() allocates 50000 on the empty store and the second must return the same, or the
// rows of one plan would be stamped with different ids. A reset forgets it again.
void EventPlanEditingTest::currentPlanIdIsAllocatedOnce()
{
    EventPlanManage *m = freshManager();
    QCOMPARE(m->currentPlanIdRaw(), -1);
    QCOMPARE(m->currentPlanId(), 50000);
    QCOMPARE(m->currentPlanId(), 50000);
    EventPlanInfo plan;
    m->getCurrentPlan(plan);
    QCOMPARE(plan.id, 50000);
    m->resetCurrentPlan();
    QCOMPARE(m->currentPlanIdRaw(), -1);
    QCOMPARE(m->currentPlanLevel(), -1);
    QCOMPARE(m->currentPlanAlarmType(), -1);
    QCOMPARE(m->currentPlanActive(), 0);
}

void EventPlanEditingTest::emptyPlanStoresOnlyItsRow()
{
    EventPlanManage *m = freshManager();
    // The id is kept in a local because saveNewPlan() clears the wizard, after which the raw id is
    // -1 again.
    const int id = m->currentPlanId();
    m->saveNewPlan();
    {
        storetest::RawFile raw(kFile);
        QCOMPARE(raw.count(QStringLiteral("EventPlan")), 1);
        for (const char *table : {"EPChannel", "EPLinkChannel", "EPLinkSlave", "EPLinkTv"})
            QCOMPARE(raw.count(QLatin1String(table)), 0);
    }
    EventPlanInfo stored;
    stored.id = id;
    QCOMPARE(m->getPlan(stored), 0);
    QCOMPARE(m->currentPlanIdRaw(), -1);
    checkCachesEqualFile();
}

void EventPlanEditingTest::newPlanStoresEveryRow()
{
    // Source ids start at 50000 but slave link ids at 50001, because the two follow different
    // numbering rules. The pid and deviceId checks show what the save fills in: the wizard was
    // given only the channel key of device 3.
    EventPlanManage *m = freshManager();
    const int id = fillPlan(m, QStringLiteral("North gate"));
    m->saveNewPlan();
    {
        storetest::RawFile raw(kFile);
        QCOMPARE(raw.count(QStringLiteral("EventPlan")), 1);
        QCOMPARE(raw.count(QStringLiteral("EPChannel")), 2);
        QCOMPARE(raw.count(QStringLiteral("EPLinkChannel")), 1);
        QCOMPARE(raw.count(QStringLiteral("EPLinkSlave")), 1);
        QCOMPARE(raw.count(QStringLiteral("EPLinkTv")), 1);
    }
    QList<EPChannelInfo> sources;
    m->getPlanSources(id, sources);
    QCOMPARE(sources.size(), 2);
    QCOMPARE(sources.at(0).id, 50000);
    QCOMPARE(sources.at(1).id, 50001);
    QList<EPLinkSlaveInfo> slaves;
    m->getPlanSlaveLinks(id, slaves);
    QCOMPARE(slaves.size(), 1);
    QCOMPARE(slaves.at(0).id, 50001);
    QCOMPARE(slaves.at(0).pid, id);
    QCOMPARE(slaves.at(0).deviceId, 3);
    QList<EPLinkTvInfo> tvs;
    m->getPlanTvLinks(id, tvs);
    QCOMPARE(tvs.size(), 1);
    QCOMPARE(tvs.at(0).tvId[0], 8);
    QCOMPARE(tvs.at(0).time[0], 40);
    checkCachesEqualFile();
}

void EventPlanEditingTest::newPlanIsOneTransaction()
{
    EventPlanManage *m = freshManager();
    fillPlan(m, QStringLiteral("South gate"));
    // Created after fillPlan(), so only commits made by the save are counted.
    CommitCounter counter;
    // Without this check a counter that never attached would show 0 commits, and the failure would
    // look like one of the save.
    QVERIFY(counter.attached());
    m->saveNewPlan();
    // Six rows of five tables, committed together.
    QCOMPARE(counter.commits, 1);
    storetest::RawFile raw(kFile);
    QCOMPARE(raw.count(QStringLiteral("EventPlan")), 1);
    QCOMPARE(raw.count(QStringLiteral("EPChannel")), 2);
    QCOMPARE(raw.count(QStringLiteral("EPLinkTv")), 1);
}

void EventPlanEditingTest::slaveTargetsKeep32()
{
    EventPlanManage *m = freshManager();
    const int key = nodeKey(3, 1, 1);
    // Forty targets are given for 32 slots: the first 32 are kept in order, so slot 31 holds 32,
    // and targets 33 to 40 are dropped.
    QList<int> forty;
    for (int i = 1; i <= 40; ++i)
        forty << i;
    m->setSlaveTargets(key, forty);
    EPLinkSlaveInfo l;
    QVERIFY(m->getSlaveLink(key, l));
    // Until the plan is saved, a link in the wizard has no row id, plan or device; all three are
    // -1.
    QCOMPARE(l.id, -1);
    QCOMPARE(l.pid, -1);
    QCOMPARE(l.deviceId, -1);
    QCOMPARE(l.slaveId[0], 1);
    QCOMPARE(l.slaveId[31], 32);
    // A second call replaces the whole list. Slots 2 to 31 held 3 to 32 before and must be 0 now,
    // or old targets would live on behind the new ones.
    m->setSlaveTargets(key, {7, 9});
    QVERIFY(m->getSlaveLink(key, l));
    QCOMPARE(l.slaveId[0], 7);
    QCOMPARE(l.slaveId[1], 9);
    for (int i = 2; i < 32; ++i)
        QCOMPARE(l.slaveId[i], 0);
    m->removeSlaveLink(key);
    QVERIFY(!m->getSlaveLink(key, l));
}

void EventPlanEditingTest::tvTargetsPairUpToTheShorterList()
{
    EventPlanManage *m = freshManager();
    const int key = nodeKey(3, 2, 1);
    // Decoder and time share a slot, so three decoders with two times give two pairs, (5, 10) and
    // (6, 20). Decoder 7 has no time and is dropped; slot 2 stays 0 in both arrays.
    m->setTvTargets(key, {5, 6, 7}, {10, 20});
    EPLinkTvInfo l;
    QVERIFY(m->getTvLink(key, l));
    QCOMPARE(l.tvId[0], 5);
    QCOMPARE(l.tvId[1], 6);
    QCOMPARE(l.tvId[2], 0);
    QCOMPARE(l.time[1], 20);
    QCOMPARE(l.time[2], 0);
    QList<int> many;
    for (int i = 1; i <= 40; ++i)
        many << i;
    m->setTvTargets(key, many, many);
    QVERIFY(m->getTvLink(key, l));
    QCOMPARE(l.tvId[31], 32);
    QCOMPARE(l.time[31], 32);
    m->removeTvLink(key);
    QVERIFY(!m->getTvLink(key, l));
}

void EventPlanEditingTest::modifiedPlanKeepsItsIdWithNewRowIds()
{
    EventPlanManage *m = freshManager();
    const int id = fillPlan(m, QStringLiteral("North gate"));
    m->saveNewPlan();
    // This second plan holds the largest ids when the first is saved again. The rewritten rows
    // therefore have to be numbered after its rows, and ids that clash or are reused would show.
    fillPlan(m, QStringLiteral("South gate")); // sources 50002 and 50003
    m->saveNewPlan();
    const QString before = snapshot(m);

    // Loads the stored plan with its sources and links into the wizard and sets mode 2. The id
    // stays that of the stored plan, while the save below replaces its rows.
    m->beginModify(id);
    QCOMPARE(m->editMode(), 2);
    QCOMPARE(m->currentPlanIdRaw(), id);
    QList<EPChannelInfo> sources;
    m->getCurrentSources(sources);
    QCOMPARE(sources.size(), 2);
    EPLinkSlaveInfo slave;
    QVERIFY(m->getSlaveLink(nodeKey(3, 1, 1), slave));
    m->setCurrentLevel(0);
    m->saveModifiedPlan();

    EventPlanInfo plan;
    plan.id = id;
    QCOMPARE(m->getPlan(plan), 0);
    QCOMPARE(plan.level, 0);
    QList<EventPlanInfo> plans;
    QCOMPARE(m->getAllPlans(plans), 2);
    // The modified plan also keeps its place in the list, ahead of the plan saved after it.
    QCOMPARE(plans.at(0).id, id);
    QList<EPChannelInfo> stored;
    m->getPlanSources(id, stored);
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).id, 50004);
    QCOMPARE(stored.at(1).id, 50005);
    QList<EPLinkChannelInfo> links;
    m->getPlanLinkChannels(id, links);
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.at(0).id, 50002);
    QList<EPLinkSlaveInfo> slaves;
    m->getPlanSlaveLinks(id, slaves);
    QCOMPARE(slaves.size(), 1);
    QCOMPARE(slaves.at(0).id, 50003); // after the other plan's 50002
    QList<EPLinkTvInfo> tvs;
    m->getPlanTvLinks(id, tvs);
    QCOMPARE(tvs.size(), 1);
    QCOMPARE(tvs.at(0).id, 50003);
    QVERIFY(snapshot(m) != before);
    QCOMPARE(m->editMode(), 1);
    QCOMPARE(m->currentPlanIdRaw(), -1);
    checkCachesEqualFile();
}

void EventPlanEditingTest::modifiedPlanWithoutSourcesClearsItsRows()
{
    EventPlanManage *m = freshManager();
    const int id = fillPlan(m, QStringLiteral("North gate"));
    m->saveNewPlan();
    m->beginModify(id);
    // Takes channels 1 to 4 of device 3 out of the caches while the wizard is open, so the save
    // finds its old rows already gone and must still succeed.
    m->deleteDevice(3, 4); // the wizard's copies stay, the caches lose them
    m->setCurrentSources({});
    m->saveModifiedPlan();
    {
        storetest::RawFile raw(kFile);
        QCOMPARE(raw.count(QStringLiteral("EPChannel")), 0);
        QCOMPARE(raw.count(QStringLiteral("EventPlan")), 1);
    }
    QList<EPChannelInfo> sources;
    m->getPlanSources(id, sources);
    QVERIFY(sources.isEmpty());
    checkCachesEqualFile();
}

void EventPlanEditingTest::planNames_data()
{
    QTest::addColumn<bool>("twin");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("exceptId");
    QTest::addColumn<bool>("used");
    // The first plan saved gets id 50000 and a twin 50001. Excepting 50000 frees the name only if
    // no twin bears it; 0 and -1 match no plan and so except nothing. The comparison is case
    // sensitive, so "gate" is free beside "Gate".
    QTest::newRow("own name excepted") << false << "Gate" << 50000 << false;
    QTest::newRow("another plan bears it") << true << "Gate" << 50000 << true;
    QTest::newRow("new plan, no exception") << false << "Gate" << 0 << true;
    QTest::newRow("new plan id -1") << false << "Gate" << -1 << true;
    QTest::newRow("case differs") << true << "gate" << 0 << false;
    QTest::newRow("unused") << true << "Hall" << 0 << false;
}

void EventPlanEditingTest::planNames()
{
    QFETCH(bool, twin);
    QFETCH(QString, name);
    QFETCH(int, exceptId);
    QFETCH(bool, used);
    EventPlanManage *m = freshManager();
    for (int i = 0; i < (twin ? 2 : 1); ++i) {
        EventPlanInfo plan;
        // The id is not asked for beforehand; saveNewPlan() gives it, and the rows that except
        // 50000 rely on that.
        m->getCurrentPlan(plan);
        storetest::setText(plan.name, QStringLiteral("Gate"));
        m->setCurrentPlan(plan);
        m->saveNewPlan();
    }
    QCOMPARE(m->isPlanNameUsed(name, exceptId), used);
}

void EventPlanEditingTest::editModes()
{
    EventPlanManage *m = freshManager();
    QCOMPARE(m->editMode(), 0);
    m->currentPlanId();
    m->saveNewPlan();
    QCOMPARE(m->editMode(), 0); // a new plan leaves the mode as it was
    m->setEditMode(1);
    m->currentPlanId();
    m->saveNewPlan();
    QCOMPARE(m->editMode(), 1);
    // 50000 is the first plan saved above. Modifying sets mode 2 and its save ends in mode 1,
    // whatever the mode was before, unlike saveNewPlan().
    m->beginModify(50000);
    QCOMPARE(m->editMode(), 2);
    m->saveModifiedPlan();
    QCOMPARE(m->editMode(), 1);
}

QTEST_MAIN(EventPlanEditingTest)
#include "tst_eventplanediting.moc"

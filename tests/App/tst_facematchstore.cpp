// The real-time face-match store: 10-minute slots on the shared clock, look-ups that leave the
// caller's values alone, and the minute purge of slots an hour old.

#include "Managers/VerifyRealtimeDataCenter.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

// Checks a singleton that files face-match records in ten-minute slots and finds them again by
// slot key and alarm type. Each test runs on a manual clock, installed by init() before the store
// is first asked for and removed by cleanup() after the store is destroyed. setNow() decides which
// slot the next addRecord() fills, and tick() fires the purge timer by hand, so no test waits for
// real time.
Q_DECLARE_METATYPE(QDateTime)

namespace {

QDateTime local(int year, int month, int day, int hour, int minute, int second)
{
    // Clock settings and expected keys are both built as local time, so they agree without a fixed
    // UTC offset.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

// The capture path names the record in the checks.
VerifyAlarmInfo record(int type, const QString &name)
{
    VerifyAlarmInfo info;
    info.alarmType = type;
    info.picturePath = name;
    return info;
}

} // namespace

class TestFaceMatchStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // cleanup() has already emptied m_clock. Calling reset() on a filled pointer would build
        // the new clock before destroying the old one.
        m_clock.reset(new lumora::ScopedManualClock);
        // Nine o'clock lies exactly on a boundary, so a record added without moving the clock is
        // filed under 9:00 itself. Several tests rely on this.
        setNow(local(2026, 3, 10, 9, 0, 0));
    }
    void cleanup()
    {
        VerifyRealtimeDataCenter::destroyInstance();
        m_clock.reset();
    }

    // A key is the end of its slot: the filing time rounded up to the next multiple of ten
    // minutes, or the time itself when it is one already. So 12:34:56 gives 12:40:00, while
    // 10:00:00 stays 10:00:00.
    void slotKeys_data()
    {
        QTest::addColumn<QDateTime>("filed");
        QTest::addColumn<QDateTime>("key");
        QTest::newRow("on a boundary stays in its own slot")
            << local(2026, 3, 10, 10, 0, 0) << local(2026, 3, 10, 10, 0, 0);
        QTest::newRow("one second past a boundary goes to the next")
            << local(2026, 3, 10, 10, 0, 1) << local(2026, 3, 10, 10, 10, 0);
        QTest::newRow("ten seconds past a boundary")
            << local(2026, 3, 10, 10, 0, 10) << local(2026, 3, 10, 10, 10, 0);
        QTest::newRow("inside a slot") << local(2026, 3, 10, 12, 34, 56)
                                       << local(2026, 3, 10, 12, 40, 0);
        // Minute 30 is a multiple of ten, but the five seconds push the record on to 12:40.
        // Rounding by the minute alone would give 12:30.
        QTest::newRow("boundary minute with seconds")
            << local(2026, 3, 10, 12, 30, 5) << local(2026, 3, 10, 12, 40, 0);
        QTest::newRow("last slot of a day ends at midnight")
            << local(2026, 3, 10, 23, 55, 0) << local(2026, 3, 11, 0, 0, 0);
        QTest::newRow("across a month's end")
            << local(2026, 4, 30, 23, 59, 59) << local(2026, 5, 1, 0, 0, 0);
        QTest::newRow("across a year's end")
            << local(2026, 12, 31, 23, 50, 30) << local(2027, 1, 1, 0, 0, 0);
    }
    // Checks the key twice: as slotKey() computes it, and as the slot in which a record added at
    // that time is found.
    void slotKeys()
    {
        QFETCH(QDateTime, filed);
        QFETCH(QDateTime, key);
        QCOMPARE(VerifyRealtimeDataCenter::slotKey(filed), key);
        setNow(filed);
        VerifyRealtimeDataCenter *store = VerifyRealtimeDataCenter::instance();
        // The record carries no valid time of its own, so its slot has to come from the clock.
        store->addRecord(record(151, QStringLiteral("7")));
        QList<VerifyAlarmInfo> out;
        // Starting from -1 shows that getRecords() really wrote the count.
        int count = -1;
        QCOMPARE(store->getRecords(key, 151, out, count), 1);
        QCOMPARE(count, 1);
        QCOMPARE(out.first().picturePath, QStringLiteral("7"));
    }

    void defaultRecordIsEmpty()
    {
        // Plain integers have no value of their own accord, so the zeros below hold only if the
        // type initialises its fields.
        const VerifyAlarmInfo record;
        QCOMPARE(record.alarmType, 0);
        QCOMPARE(record.deviceId, 0);
        QCOMPARE(record.channel, 0);
        QVERIFY(!record.time.isValid());
        QVERIFY(record.picturePath.isEmpty());
        QVERIFY(record.persons.isEmpty());
        const VerifyAlarmInfo::VerifyPersonInfo person;
        QCOMPARE(person.similarity, 0);
        QVERIFY(person.targetId.isEmpty() && person.name.isEmpty() && person.address.isEmpty()
                && person.picturePath.isEmpty());
    }

    void recordsOfOneType()
    {
        VerifyRealtimeDataCenter *store = VerifyRealtimeDataCenter::instance();
        // 9:03 rounds up to the 9:10 slot, which receives two types in mixed order.
        setNow(local(2026, 3, 10, 9, 3, 0));
        store->addRecord(record(151, QStringLiteral("a")));
        store->addRecord(record(153, QStringLiteral("b")));
        store->addRecord(record(151, QStringLiteral("c")));
        const QDateTime key = local(2026, 3, 10, 9, 10, 0);

        // The stale entry and the count of 9 must be replaced, not added to: two records come
        // back, not three.
        QList<VerifyAlarmInfo> out{record(1, QStringLiteral("old"))};
        int count = 9;
        QCOMPARE(store->getRecords(key, 151, out, count), 2);
        QCOMPARE(count, 2);
        QCOMPARE(out.size(), 2);
        QCOMPARE(out.at(0).picturePath, QStringLiteral("a"));
        QCOMPARE(out.at(1).picturePath, QStringLiteral("c"));

        // A slot without a record of the type empties the list.
        QCOMPARE(store->getRecords(key, 999, out, count), 0);
        QCOMPARE(count, 0);
        QVERIFY(out.isEmpty());

        VerifyAlarmInfo last;
        QVERIFY(store->findLastRecord(key, 151, last));
        QCOMPARE(last.picturePath, QStringLiteral("c"));
        // The last record is sought within the type. "c" was filed after "b", yet type 153 still
        // yields "b".
        QVERIFY(store->findLastRecord(key, 153, last));
        QCOMPARE(last.picturePath, QStringLiteral("b"));

        // The count-only look-up agrees with the copying one.
        QCOMPARE(store->countRecords(key, 151), 2);
        QCOMPARE(store->countRecords(key, 153), 1);
        QCOMPARE(store->countRecords(key, 999), 0);
        QCOMPARE(store->countRecords(local(2026, 3, 10, 15, 0, 0), 151), 0);
    }

    void missingSlotLeavesCallerValues()
    {
        VerifyRealtimeDataCenter *store = VerifyRealtimeDataCenter::instance();
        store->addRecord(record(151, QStringLiteral("a")));
        const QDateTime missing = local(2026, 3, 10, 15, 0, 0);
        QList<VerifyAlarmInfo> out{record(5, QStringLiteral("kept"))};
        int count = 42;
        // The return value is 0 for a missing slot and for a slot without the type. The untouched
        // count tells them apart: it stays 42 here, where a slot without the type would set it to
        // 0.
        QCOMPARE(store->getRecords(missing, 151, out, count), 0);
        QCOMPARE(count, 42);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.first().picturePath, QStringLiteral("kept"));

        VerifyAlarmInfo kept = record(5, QStringLiteral("kept"));
        QVERIFY(!store->findLastRecord(missing, 151, kept));
        // A slot without the type also leaves it alone.
        QVERIFY(!store->findLastRecord(local(2026, 3, 10, 9, 0, 0), 153, kept));
        QCOMPARE(kept.picturePath, QStringLiteral("kept"));
        QCOMPARE(kept.alarmType, 5);
    }

    // Each tick takes an hour off the clock and cuts the result down to a ten-minute boundary.
    // That key is announced, and slots up to it are removed.
    void purgeOfSlotsAnHourOld()
    {
        VerifyRealtimeDataCenter *store = VerifyRealtimeDataCenter::instance();
        QCOMPARE(store->purgeTimer()->interval(), 60000);
        QVERIFY(store->purgeTimer()->isActive());
        // These two times file one record under 10:00 and one under 10:10.
        setNow(local(2026, 3, 10, 9, 55, 0));
        store->addRecord(record(151, QStringLiteral("at 10:00")));
        setNow(local(2026, 3, 10, 10, 5, 0));
        store->addRecord(record(151, QStringLiteral("at 10:10")));
        QSignalSpy announced(store, &VerifyRealtimeDataCenter::signalDeleteLabelRecord);

        // An hour earlier is 9:59:30, cut down to 9:50. That key is announced although no record
        // was filed there, and the 10:00 slot, 59 and a half minutes old, stays.
        setNow(local(2026, 3, 10, 10, 59, 30));
        tick(store);
        QCOMPARE(announced.count(), 1);
        // takeFirst() also empties the spy, so the next count of 1 belongs to the next tick alone.
        QCOMPARE(announced.takeFirst().at(0).toDateTime(), local(2026, 3, 10, 9, 50, 0));
        QVERIFY(hasSlot(local(2026, 3, 10, 10, 0, 0)));

        // An hour earlier is now 10:05:30, cut down to 10:00, so that slot goes and 10:10 stays.
        setNow(local(2026, 3, 10, 11, 5, 30));
        tick(store);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.takeFirst().at(0).toDateTime(), local(2026, 3, 10, 10, 0, 0));
        QVERIFY(!hasSlot(local(2026, 3, 10, 10, 0, 0)));
        QVERIFY(hasSlot(local(2026, 3, 10, 10, 10, 0)));

        // The same key is announced again on the next tick, whether or not it still exists.
        tick(store);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.takeFirst().at(0).toDateTime(), local(2026, 3, 10, 10, 0, 0));
    }

    void purgeAfterMissedMinutes()
    {
        VerifyRealtimeDataCenter *store = VerifyRealtimeDataCenter::instance();
        setNow(local(2026, 3, 10, 9, 55, 0));
        store->addRecord(record(151, QStringLiteral("10:00")));
        setNow(local(2026, 3, 10, 10, 15, 0));
        store->addRecord(record(151, QStringLiteral("10:20")));
        setNow(local(2026, 3, 10, 10, 35, 0));
        store->addRecord(record(151, QStringLiteral("10:40")));
        QSignalSpy announced(store, &VerifyRealtimeDataCenter::signalDeleteLabelRecord);

        // The machine slept past the purge minutes of 10:00 and 10:20.
        setNow(local(2026, 3, 10, 11, 33, 0));
        // 11:33 less an hour is 10:33, cut down to 10:30. The slots of 10:00 and 10:20 lie before
        // it and go, and 10:40 stays. The signals come in time order: the two removed slots first,
        // then 10:30 itself, which held no record.
        tick(store);
        QVERIFY(!hasSlot(local(2026, 3, 10, 10, 0, 0)));
        QVERIFY(!hasSlot(local(2026, 3, 10, 10, 20, 0)));
        QVERIFY(hasSlot(local(2026, 3, 10, 10, 40, 0)));
        QCOMPARE(announced.count(), 3);
        QCOMPARE(announced.at(0).at(0).toDateTime(), local(2026, 3, 10, 10, 0, 0));
        QCOMPARE(announced.at(1).at(0).toDateTime(), local(2026, 3, 10, 10, 20, 0));
        QCOMPARE(announced.at(2).at(0).toDateTime(), local(2026, 3, 10, 10, 30, 0));
    }

    void removeSlotAndNothingOnDisk()
    {
        // The listing is compared after the store is destroyed, so a file written during its
        // destruction would show up too.
        const QStringList before = QDir::current().entryList(QDir::Files);
        VerifyRealtimeDataCenter *store = VerifyRealtimeDataCenter::instance();
        store->addRecord(record(151, QStringLiteral("a")));
        store->removeSlot(local(2026, 3, 10, 9, 0, 0));
        QVERIFY(!hasSlot(local(2026, 3, 10, 9, 0, 0)));
        // Removing a slot that is already gone must do no harm.
        store->removeSlot(local(2026, 3, 10, 9, 0, 0));
        VerifyRealtimeDataCenter::destroyInstance();
        QCOMPARE(QDir::current().entryList(QDir::Files), before);
    }

private:
    // One tick of the purge timer, as its timeout reaches the store.
    static void tick(VerifyRealtimeDataCenter *store)
    {
        // timeout is a private signal of QTimer and cannot be emitted from here, so it is invoked
        // by name.
        QVERIFY(QMetaObject::invokeMethod(store->purgeTimer(), "timeout"));
    }
    // The clock is set in whole seconds, the finest step these tests use.
    void setNow(const QDateTime &time) { (*m_clock)->setWallSeconds(time.toSecsSinceEpoch()); }
    bool hasSlot(const QDateTime &key)
    {
        VerifyAlarmInfo last;
        // Every test record is of type 151.
        return VerifyRealtimeDataCenter::instance()->findLastRecord(key, 151, last);
    }

    std::unique_ptr<lumora::ScopedManualClock> m_clock;
};

QTEST_GUILESS_MAIN(TestFaceMatchStore)
#include "tst_facematchstore.moc"

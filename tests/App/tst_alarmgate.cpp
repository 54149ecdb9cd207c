// The alarm subscription store and the gate every alarm passes.

#include "Managers/AlarmSubscribeManage.h"
#include "Managers/EventPlanManage.h"
#include "NodeKey.h"

#include "lumora/Clock.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// 2026-01-01 is a Thursday (day 4).
constexpr int64_t kThursdayMidnight = 1767225600;
// Days count from Monday as 1, so the schedule offset of a day is (day - 1) * 96.
constexpr int kThursday = 4;

// One byte per quarter-hour, 96 per day, with both end quarters included. Thursday 40 to 43 sets
// bytes 3 * 96 + 40 = 328 to 331. The last index must stay below kWeekScheduleBytes.
QByteArray scheduleArmedAt(int day, int firstQuarter, int lastQuarter)
{
    QByteArray schedule(kWeekScheduleBytes, '\0');
    for (int q = firstQuarter; q <= lastQuarter; ++q)
        schedule[(day - 1) * 96 + q] = char(kScheduleArmed);
    return schedule;
}

// The map goes from alarm type to week schedule; an empty map gives a subscription without
// schedules.
AlarmSubscribeInfo subscription(int device, int way, int kind, int state,
                                QMap<int, QByteArray> schedules)
{
    AlarmSubscribeInfo entry;
    entry.deviceId = device;
    entry.wayNum = way;
    entry.nodeKind = kind;
    entry.state = state;
    for (auto it = schedules.cbegin(); it != schedules.cend(); ++it) {
        AlarmParameterInfo parameter;
        parameter.alarmType = it.key();
        parameter.schedule = it.value();
        entry.schedules.insert(it.key(), parameter);
    }
    return entry;
}

// Gives -1 when the table can't be read, which keeps a failed query apart from an empty table. The
// store must have been opened first, because it sets up the "ASS" connection.
int rowCount(const QString &table)
{
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("ASS")));
    query.exec(QStringLiteral("select count(*) from ") + table);
    return query.next() ? query.value(0).toInt() : -1;
}

// Quarters 40 to 43 (10:00 to 10:59) of Thursday armed.
const QByteArray kThursdayTen = scheduleArmedAt(kThursday, 40, 43);

} // namespace

class AlarmGateTest : public QObject
{
    Q_OBJECT

private:
    AlarmSubscribeManage *gate() { return AlarmSubscribeManage::instance(); }
    // Stands for a program restart: what the new instance knows can only come from the database.
    void reopen()
    {
        AlarmSubscribeManage::destroyInstance();
        AlarmSubscribeManage::instance();
    }

private slots:
    void init()
    {
        // The store is closed before its file is removed, so each test and each data row starts
        // with an empty database.
        AlarmSubscribeManage::destroyInstance();
        QFile::remove(QStringLiteral("db_subscribe.db"));
    }
    void cleanup() { AlarmSubscribeManage::destroyInstance(); }

    void alarmCategory_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("family");
        // The rows sit at the range edges. A family's base code such as 50 or 150 itself answers
        // 0, the codes above it answer the base (60 gives 50, 179 gives 150), and 205 and -1 lie
        // outside.
        const int table[][2] = {{1, 0}, {2, 1}, {49, 1}, {50, 0}, {60, 50}, {75, 0}, {80, 75},
                                {100, 0}, {110, 100}, {150, 0}, {151, 150}, {179, 150},
                                {180, 0}, {189, 180}, {200, 0}, {204, 200}, {205, 0}, {-1, 0}};
        for (const auto &row : table)
            QTest::newRow(qPrintable(QString::number(row[0]))) << row[0] << row[1];
    }
    void alarmCategory()
    {
        QFETCH(int, type);
        QFETCH(int, family);
        QCOMPARE(EventPlanManage::alarmCategory(type), family);
    }

    void gateAnswers_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("alarmType");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int64_t>("now");
        QTest::addColumn<bool>("wanted");
        // The clock says one in the morning while the armed hour is ten, so a row can pass only if
        // the quarter comes from the alarm's time. 10:30 is quarter 10 * 4 + 2 = 42, inside 40 to
        // 43; 11:00 is 44 and 09:59:59 is 39, both outside.
        const int64_t thursday = kThursdayMidnight + 3600;
        QTest::newRow("channel inside its schedule") << 1 << 3 << "2026-01-01 10:30:00"
                                                     << thursday << true;
        QTest::newRow("channel outside its schedule") << 1 << 3 << "2026-01-01 11:00:00"
                                                      << thursday << false;
        QTest::newRow("day comes from the clock, not the text")
            << 1 << 3 << "2026-01-02 10:30:00" << thursday + 86400 << false;
        QTest::newRow("alarm input inside its schedule") << 3 << 5 << "2026-01-01 10:15:00"
                                                         << thursday << true;
        QTest::newRow("alarm input outside its schedule") << 3 << 5 << "2026-01-01 09:59:59"
                                                          << thursday << false;
        // Way 1 has no schedule for type 5; only way 3, saved with node kind 2, has one.
        QTest::newRow("type 5 never matches a video channel") << 1 << 5 << "2026-01-01 10:30:00"
                                                              << thursday << false;
        // Type 160 has no schedule of its own, but its family is 150, and way 1 is armed for that.
        QTest::newRow("family schedule arms its types") << 1 << 160 << "2026-01-01 10:30:00"
                                                        << thursday << true;
        // The family of 150 is 0, so this passes through the schedule stored under 150 itself.
        QTest::newRow("family code counts its own schedule") << 1 << 150
                                                             << "2026-01-01 10:30:00"
                                                             << thursday << true;
        // Also a base code, but way 1 has no schedule stored under 180, so nothing can arm it.
        QTest::newRow("family code has no family") << 1 << 180 << "2026-01-01 10:30:00"
                                                   << thursday << false;
        QTest::newRow("paused subscription drops") << 2 << 3 << "2026-01-01 10:30:00"
                                                   << thursday << false;
        // Way 4 is armed on Thursday for quarter 0 only, so the row passes only if the text falls
        // back to that quarter and the day is taken from the clock.
        QTest::newRow("unreadable time is quarter 0") << 4 << 3 << "garbage" << thursday
                                                      << true;
        QTest::newRow("no subscription drops") << 9 << 3 << "2026-01-01 10:30:00" << thursday
                                               << false;
        // Way 9 has no subscription, so these types get through without one.
        for (int type = 20; type <= 25; ++type)
            QTest::newRow(qPrintable(QStringLiteral("type %1 always passes").arg(type)))
                << 9 << type << "" << thursday << true;
    }
    void gateAnswers()
    {
        QFETCH(int, way);
        QFETCH(int, alarmType);
        QFETCH(QString, time);
        QFETCH(int64_t, now);
        QFETCH(bool, wanted);
        lumora::ScopedManualClock clock(now);
        // Every row asks the same store: way 1 active with types 3 and 150, way 2 paused, way 3 an
        // alarm input, and way 4 in group 2.
        gate()->saveSubscribe(1, subscription(7, 1, 1, 1, {{3, kThursdayTen}, {150, kThursdayTen}}));
        gate()->saveSubscribe(1, subscription(7, 2, 1, 0, {{3, kThursdayTen}}));
        gate()->saveSubscribe(1, subscription(7, 3, 2, 1, {{5, kThursdayTen}}));
        gate()->saveSubscribe(2, subscription(7, 4, 1, 1, {{3, scheduleArmedAt(kThursday, 0, 0)}}));
        QCOMPARE(gate()->isAlarmWanted(7, way, alarmType, time), wanted);
        // The store holds the same answer after a restart.
        reopen();
        // Asks through the static entry this time, after the subscriptions were loaded again from
        // disk.
        QCOMPARE(AlarmSubscribeManage::gate(7, way, alarmType, time), wanted);
    }

    // One active group is enough: group 1 is paused from the start, so the answer turns to no when
    // group 2 is paused too. 10:00 is quarter 40, the first armed one.
    void twoGroupsEitherPasses()
    {
        lumora::ScopedManualClock clock(kThursdayMidnight + 3600);
        gate()->saveSubscribe(1, subscription(7, 1, 1, 0, {{3, kThursdayTen}}));
        gate()->saveSubscribe(2, subscription(7, 1, 1, 1, {{3, kThursdayTen}}));
        QVERIFY(gate()->isAlarmWanted(7, 1, 3, QStringLiteral("2026-01-01 10:00:00")));
        gate()->setSubscribeState(2, 7, 1, 1, 0);
        QVERIFY(!gate()->isAlarmWanted(7, 1, 3, QStringLiteral("2026-01-01 10:00:00")));
        reopen();
        // A state change made without a full save must also reach the database.
        QCOMPARE(gate()->getSubscribeState(2, 7, 1, 1), 0);
    }

    // A second save replaces the first. One subscription with types 3 and 4 makes one
    // AlarmSubscribe row and two AlarmParameter rows, not twice that.
    void savingTwiceKeepsOneRowSet()
    {
        const AlarmSubscribeInfo entry = subscription(7, 1, 1, 1, {{3, kThursdayTen}, {4, kThursdayTen}});
        gate()->saveSubscribe(1, entry);
        gate()->saveSubscribe(1, entry);
        QCOMPARE(rowCount(QStringLiteral("AlarmSubscribe")), 1);
        QCOMPARE(rowCount(QStringLiteral("AlarmParameter")), 2);
        QSqlQuery key(QSqlDatabase::database(QStringLiteral("ASS")));
        key.exec(QStringLiteral("select ChanID, length(Times) from AlarmParameter"));
        QVERIFY(key.next());
        QCOMPARE(key.value(0).toInt(), nodeKey(7, 1, 1));
        QCOMPARE(key.value(1).toInt(), kWeekScheduleBytes);
    }

    // Starts with four subscriptions and three schedules, since the one for way 2 has none, and
    // checks both tables as they shrink.
    void removals()
    {
        gate()->saveSubscribe(0, subscription(7, 1, 1, 1, {{3, kThursdayTen}}));
        gate()->saveSubscribe(1, subscription(7, 1, 1, 1, {{3, kThursdayTen}}));
        gate()->saveSubscribe(1, subscription(8, 1, 1, 1, {{3, kThursdayTen}}));
        gate()->saveSubscribe(2, subscription(7, 2, 1, 1, {}));
        // Group 0 is removed by its exact group: group 1's rows of the device stay.
        gate()->removeSubscribe(0, 7, 1, 1);
        QCOMPARE(rowCount(QStringLiteral("AlarmSubscribe")), 3);
        QCOMPARE(rowCount(QStringLiteral("AlarmParameter")), 2);
        // A group with nothing in memory deletes no rows.
        gate()->removeSubscribe(9, 0, 0, 0);
        QCOMPARE(rowCount(QStringLiteral("AlarmSubscribe")), 3);
        // Takes the device out of both remaining groups; only device 8 is left.
        gate()->removeDeviceSubscribes(7);
        QCOMPARE(rowCount(QStringLiteral("AlarmSubscribe")), 1);
        QCOMPARE(gate()->getSubscribeState(1, 8, 1, 1), 1);
        // -1 means no such subscription, as opposed to 0 for a paused one.
        QCOMPARE(gate()->getSubscribeState(2, 7, 2, 1), -1);
        // With zeros for device, way and kind, the whole group goes, including its schedules.
        gate()->removeSubscribe(1, 0, 0, 0);
        QCOMPARE(rowCount(QStringLiteral("AlarmSubscribe")), 0);
        QCOMPARE(rowCount(QStringLiteral("AlarmParameter")), 0);
        reopen();
        QCOMPARE(gate()->getSubscribeState(1, 8, 1, 1), -1);
    }

    void shortAndLongBlobsAreFitted()
    {
        {
            QSqlQuery query(QSqlDatabase::database(QStringLiteral("ASS")));
            // Opens the store and with it the connection. The query is then made anew, because one
            // made before the connection was open can't be used.
            gate();
            query = QSqlQuery(QSqlDatabase::database(QStringLiteral("ASS")));
            query.exec(QStringLiteral("insert into AlarmSubscribe VALUES(1, 7, 1, 1, 1)"));
            query.prepare(QStringLiteral("insert into AlarmParameter VALUES(1, 7, :key, 3, :t)"));
            query.bindValue(QStringLiteral(":key"), nodeKey(7, 1, 1));
            // Cuts the schedule to 100 bytes, written past the store so that only loading can
            // correct the length.
            query.bindValue(QStringLiteral(":t"), kThursdayTen.left(100));
            query.exec();
        }
        // The block above has ended, so its query no longer holds the connection when the store
        // closes.
        reopen();
        QList<AlarmSubscribeInfo> found;
        // Group 0 finds the row of group 1 here, whereas removeSubscribe() takes group 0
        // literally.
        gate()->getSubscribes(found, 0, 7, 1, 1);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.front().schedules.value(3).schedule.size(), kWeekScheduleBytes);
    }

    // Run under the thread sanitizer: the engine's thread asks while the GUI thread saves.
    void gateRacesWithSaves()
    {
        lumora::ScopedManualClock clock(kThursdayMidnight + 3600);
        gate()->saveSubscribe(1, subscription(7, 1, 1, 1, {{3, kThursdayTen}}));
        std::atomic<bool> done{false};
        std::atomic<int> passed{0};
        // Asks for ways 1 and 2 in turn, 50,000 times each. The lambda works on locals by
        // reference, so the thread must be joined before they go out of scope.
        std::thread engine([&] {
            const QString time = QStringLiteral("2026-01-01 10:30:00");
            for (int i = 0; i < 100000; ++i) {
                if (AlarmSubscribeManage::gate(7, 1 + (i % 2), 3, time))
                    passed.fetch_add(1);
            }
            done = true;
        });
        int saves = 0;
        while (!done.load()) {
            gate()->saveSubscribe(1, subscription(7, 2, 1, 1, {{3, kThursdayTen}}));
            // Only way 2 is switched on and off, so its share of passes varies and the total lies
            // between 50,000 and 100,000.
            gate()->setSubscribeState(1, 7, 2, 1, saves % 2);
            ++saves;
        }
        engine.join();
        // Makes sure that at least one save ran while the engine thread was still asking.
        QVERIFY(saves > 0);
        // Channel 1 never changed: every one of its 50,000 alarms passed.
        QVERIFY(passed.load() >= 50000);
    }
};

QTEST_GUILESS_MAIN(AlarmGateTest)
#include "tst_alarmgate.moc"

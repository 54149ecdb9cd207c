/*
 * Checks how an event record owns its arrays, what a copy of it carries, and how the facade turns
 * a record into Qt signals. A helper fills a record with picture bytes, items and device/channel
 * pairs, and the tests then copy, assign or send it and compare counts, pointers and bytes.
 * Compile-time checks pin the field offsets, so a moved field stops the build before a test runs.
 * The tests share nothing but the CCommon singleton, which is destroyed after each run.
 */
#include "CCommon.h"
#include "Records/EventDBInfo.h"
#include "Records/PRESETPOINTBIND.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstddef>
#include <cstring>

// The record's 64-bit layout: pointers take 8 bytes and move what follows.
static_assert(offsetof(EventDBInfo, id) == 8, "event id");
static_assert(offsetof(EventDBInfo, alarmTime) == 44, "alarm time");
static_assert(offsetof(EventDBInfo, favorite) == 2472, "favourite flag");
static_assert(offsetof(EventDBInfo, items) == 2488, "items");
static_assert(offsetof(EventDBInfo, pictureData) == 2504, "picture bytes");
static_assert(offsetof(EventDBInfo, devList) == 2792, "device list");
static_assert(offsetof(EventDBInfo, pairCount) == 2808, "pair count");

namespace {

// The source buffers are locals that die on return, so the setters must take their own copies.
// Item i gets left = i + 1: with 3 items the values are 1, 2 and 3, which is why copyIsDeep
// expects items[2].left to be 3.
EventDBInfo withArrays(int pictureBytes, int items, int pairs)
{
    EventDBInfo event;
    QByteArray picture(pictureBytes, 'p');
    event.setPicture(picture.constData(), pictureBytes);
    QVector<EventDBInfo::RectItem> rects(items);
    for (int i = 0; i < items; ++i)
        rects[i].left = i + 1;
    event.setItems(rects.constData(), items);
    QVector<int> devices(pairs, 7);
    QVector<int> channels(pairs, 2);
    event.setPairs(devices.constData(), channels.constData(), pairs);
    return event;
}

} // namespace

class TestEventRecord : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, so the next one starts with a
    // new facade and none of the old connections.
    void cleanup() { CCommon::destroyInstance(); }

    void defaultRecordIsEmpty();
    void copyIsDeep();
    void arraysAlwaysAgreeWithTheirCounts_data();
    void arraysAlwaysAgreeWithTheirCounts();
    void copyCutsTextsToTheirWidth();
    void copyLeavesTheItemTagAndSurvivesSelfAssignment();
    void queuedSignalDeliversADeepCopy();
    void presetBindCopiesByValue();

    void noticeMovesTheLevelCounters_data();
    void noticeMovesTheLevelCounters();
};

void TestEventRecord::defaultRecordIsEmpty()
{
    EventDBInfo event;
    // The raw memory is compared, padding included, so zeroing the members one by one would not be
    // enough to pass.
    const QByteArray bytes(reinterpret_cast<const char *>(&event), int(sizeof(event)));
    QCOMPARE(bytes, QByteArray(int(sizeof(event)), '\0'));
}

void TestEventRecord::copyIsDeep()
{
    // The source lives on the heap so it can be deleted before the copy is read. A copy that
    // shared a pointer would then read freed memory.
    auto *source = new EventDBInfo(withArrays(20000, 3, 2));
    source->id = 12;
    EventDBInfo copy(*source);
    QVERIFY(copy.pictureData != source->pictureData);
    QVERIFY(copy.items != source->items);
    delete source;
    QCOMPARE(copy.id, 12);
    QCOMPARE(copy.pictureSize, 20000);
    QCOMPARE(QByteArray(copy.pictureData, copy.pictureSize), QByteArray(20000, 'p'));
    QCOMPARE(copy.itemCount, 3);
    QCOMPARE(copy.items[2].left, 3);
    QCOMPARE(copy.pairCount, 2);
    QCOMPARE(copy.devList[1], 7);
    QCOMPARE(copy.chanList[1], 2);
}

void TestEventRecord::arraysAlwaysAgreeWithTheirCounts_data()
{
    QTest::addColumn<int>("pictureBytes");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("pairs");
    QTest::addColumn<bool>("dropPointers");

    // The target held bigger arrays; an old array must never stand beside a new count.
    QTest::newRow("source without arrays drops the old ones") << 0 << 0 << 0 << false;
    QTest::newRow("smaller arrays replace bigger ones") << 10 << 1 << 1 << false;
    QTest::newRow("counts without arrays copy as empty") << 10 << 1 << 1 << true;
}

void TestEventRecord::arraysAlwaysAgreeWithTheirCounts()
{
    QFETCH(int, pictureBytes);
    QFETCH(int, items);
    QFETCH(int, pairs);
    QFETCH(bool, dropPointers);

    EventDBInfo source = withArrays(pictureBytes, items, pairs);
    if (dropPointers) {
        // A record whose counts were set by hand without arrays.
        source.reset();
        source.pictureSize = pictureBytes;
        source.itemCount = items;
        source.pairCount = pairs;
    }
    // The target starts with 5000 picture bytes, 8 items and 6 pairs, more than a source row
    // holds, so a leftover pointer or count shows up after the assignment.
    EventDBInfo target = withArrays(5000, 8, 6);
    target = source;
    // With the pointers dropped, the source claims 10 bytes, 1 item and 1 pair but has no arrays.
    // The copy must bring these counts down to 0 and not take them over.
    const bool kept = !dropPointers;
    QCOMPARE(target.pictureSize, kept ? pictureBytes : 0);
    QCOMPARE(bool(target.pictureData), target.pictureSize > 0);
    QCOMPARE(target.itemCount, kept ? items : 0);
    QCOMPARE(bool(target.items), target.itemCount > 0);
    QCOMPARE(target.pairCount, kept ? pairs : 0);
    QCOMPARE(bool(target.devList), target.pairCount > 0);
    QCOMPARE(bool(target.chanList), target.pairCount > 0);
}

void TestEventRecord::copyCutsTextsToTheirWidth()
{
    EventDBInfo source;
    // A full field without its NUL: the copy takes the width less one.
    std::memset(source.alarmTime, '9', sizeof(source.alarmTime));
    std::memset(source.dealMan, 'm', sizeof(source.dealMan));
    EventDBInfo copy(source);
    // The fields are 20 and 32 bytes wide, so 19 and 31 characters remain. QByteArray reads up to
    // the first NUL, so the copy must have written one.
    QCOMPARE(QByteArray(copy.alarmTime), QByteArray(19, '9'));
    QCOMPARE(QByteArray(copy.dealMan), QByteArray(31, 'm'));
}

void TestEventRecord::copyLeavesTheItemTagAndSurvivesSelfAssignment()
{
    EventDBInfo source = withArrays(4, 2, 1);
    source.itemTag = 5;
    EventDBInfo copy;
    copy = source;
    // The source holds 5 here: assignment leaves the target's own tag alone.
    QCOMPARE(copy.itemTag, 0);
    const char *picture = source.pictureData;
    // Both sides of the assignment are one object. Freeing the old arrays before copying would
    // lose the picture, and the unchanged pointer shows it was not even reallocated.
    EventDBInfo &self = source;
    source = self;
    QCOMPARE(static_cast<const void *>(source.pictureData), static_cast<const void *>(picture));
    QCOMPARE(source.pictureSize, 4);
}

void TestEventRecord::queuedSignalDeliversADeepCopy()
{
    CCommon *common = CCommon::instance();
    EventDBInfo received;
    QObject receiver;
    // The receiver is declared after received and so is destroyed first. That ends the connection
    // before the record captured by reference goes away.
    connect(common, &CCommon::signalEventChanged, &receiver,
        [&received](EventDBInfo info) { received = info; }, Qt::QueuedConnection);
    {
        // The event dies at the end of this block, before the event loop runs, so the slot can see
        // only the copy held by the queued call.
        EventDBInfo event = withArrays(64, 2, 0);
        event.id = 41;
        common->NotifyEventChanged(&event, false);
    }
    QTRY_COMPARE(received.id, 41);
    QCOMPARE(QByteArray(received.pictureData, received.pictureSize), QByteArray(64, 'p'));
    QCOMPARE(received.itemCount, 2);
}

void TestEventRecord::presetBindCopiesByValue()
{
    PRESETPOINTBIND bind;
    QCOMPARE(bind.myTime, 0);
    QVERIFY(bind.name.isEmpty());
    bind.name = QStringLiteral("gate");
    // The variant holds its own value, so the rename that follows must not reach it.
    const QVariant carried = QVariant::fromValue(bind);
    bind.name = QStringLiteral("changed");
    QCOMPARE(carried.value<PRESETPOINTBIND>().name, QStringLiteral("gate"));
}

void TestEventRecord::noticeMovesTheLevelCounters_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("dealResult");
    QTest::addColumn<bool>("raised");
    // Each point is a pair of signal arguments: the level, then the change to its count.
    QTest::addColumn<QList<QPoint>>("statistics");

    QTest::newRow("disposed event leaves its level") << 2 << 1001 << false
                                                     << QList<QPoint>{{2, -1}};
    // The raised flag is set here and still only the -1 is sent, so the deal result decides before
    // the flag does.
    QTest::newRow("ignored event leaves its level") << 4 << 1002 << true
                                                    << QList<QPoint>{{4, -1}};
    // The record already carries its new level 4, so the event is taken off level 3 and added to
    // level 4, in that order.
    QTest::newRow("raised event moves up one level") << 4 << 100 << true
                                                     << QList<QPoint>{{3, -1}, {4, 1}};
    QTest::newRow("handled event keeps the counters") << 1 << 100 << false << QList<QPoint>{};
}

void TestEventRecord::noticeMovesTheLevelCounters()
{
    QFETCH(int, level);
    QFETCH(int, dealResult);
    QFETCH(bool, raised);
    QFETCH(QList<QPoint>, statistics);

    CCommon *common = CCommon::instance();
    QSignalSpy levels(common, &CCommon::signalUpdateLevelStatistic);
    QSignalSpy changes(common, &CCommon::signalEventChanged);
    EventDBInfo event;
    event.alarmLevel = level;
    event.dealResult = dealResult;
    common->NotifyEventChanged(&event, raised);
    QList<QPoint> seen;
    for (const QList<QVariant> &signal : levels)
        seen.append(QPoint(signal.at(0).toInt(), signal.at(1).toInt()));
    // The lists are compared in order, so the level left must be reported before the level
    // entered.
    QCOMPARE(seen, statistics);
    QCOMPARE(changes.count(), 1);
    // A null record is accepted and sends no change signal, so the count stays at 1.
    common->NotifyEventChanged(nullptr, raised);
    QCOMPARE(changes.count(), 1);
}

// This main gives the test an event loop without a GUI, which the queued signal needs.
QTEST_GUILESS_MAIN(TestEventRecord)
#include "tst_eventrecord.moc"

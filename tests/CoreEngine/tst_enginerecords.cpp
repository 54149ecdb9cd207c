/*
 * Checks the record definitions by themselves, without creating an engine: the byte layout of the
 * structures, the mapping from message id to module, the numeric form of the error codes, and the
 * forced ending of texts. The first two are table-driven, with the data slot listing values and
 * the test slot making one comparison per row. The layout rows hold for 64-bit builds only.
 */
#include "CoreEngine.h"
#include "EngineProto.h"
#include "EngineRecords.h"

#include <QtTest>

#include <cstddef>
#include <cstring>

class TestEngineRecords : public QObject
{
    Q_OBJECT

private slots:
    void protoLayout_data();
    void protoLayout();
    void targetOfId_data();
    void targetOfId();
    void resultCodesAreNegativeAsSignedInts();
    void textsAreForcedTerminated();
};

void TestEngineRecords::protoLayout_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("expected");
    // The 64-bit layout: pointers and the caller's value widen, the rest keeps its order.
    QTest::newRow("id") << int(offsetof(Korv_Proto_t, id)) << 0;
    // The id ends at byte 4, but an 8-byte value has to start at a multiple of 8, so bytes 4 to 7
    // are padding.
    QTest::newRow("value is pointer-sized after padding") << int(offsetof(Korv_Proto_t, value)) << 8;
    QTest::newRow("result") << int(offsetof(Korv_Proto_t, result)) << 16;
    QTest::newRow("count") << int(offsetof(Korv_Proto_t, count)) << 20;
    QTest::newRow("rects") << int(offsetof(Korv_Proto_t, rects)) << 24;
    QTest::newRow("faces") << int(offsetof(Korv_Proto_t, faces)) << 32;
    QTest::newRow("hits") << int(offsetof(Korv_Proto_t, hits)) << 40;
    QTest::newRow("param1") << int(offsetof(Korv_Proto_t, param1)) << 48;
    QTest::newRow("param2") << int(offsetof(Korv_Proto_t, param2)) << 52;
    QTest::newRow("param3") << int(offsetof(Korv_Proto_t, param3)) << 56;
    QTest::newRow("param4") << int(offsetof(Korv_Proto_t, param4)) << 64;
    QTest::newRow("text1") << int(offsetof(Korv_Proto_t, text1)) << 72;
    QTest::newRow("text2") << int(offsetof(Korv_Proto_t, text2)) << 328;
    QTest::newRow("text3") << int(offsetof(Korv_Proto_t, text3)) << 584;
    // The last text starts at 584 and takes 768 bytes, which gives 1352. The engine's trailer
    // begins right there, and its four 4-byte fields bring the message to 1368. A field added to
    // the request moves all the trailer offsets.
    QTest::newRow("proto size") << int(sizeof(Korv_Proto_t)) << 1352;
    QTest::newRow("trailer source") << int(offsetof(EngineMessage, source)) << 1352;
    QTest::newRow("trailer target") << int(offsetof(EngineMessage, target)) << 1356;
    QTest::newRow("trailer direction") << int(offsetof(EngineMessage, direction)) << 1360;
    QTest::newRow("trailer sync") << int(offsetof(EngineMessage, sync)) << 1364;
    QTest::newRow("message size") << int(sizeof(EngineMessage)) << 1368;
    QTest::newRow("RecordAttribute size") << int(sizeof(RecordAttribute)) << 616;
    QTest::newRow("RecordQueryCond size") << int(sizeof(RecordQueryCond)) << 160;
    QTest::newRow("RealPlayRecord size") << int(sizeof(RealPlayRecord)) << 144;
}

void TestEngineRecords::protoLayout()
{
    QFETCH(int, offset);
    QFETCH(int, expected);
    QCOMPARE(offset, expected);
}

void TestEngineRecords::targetOfId_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("target");
    // Module 4 owns two ranges, 101 to 103 and 401 to 416, so a module number does not lead back
    // to a single range.
    const struct
    {
        int first;
        int last;
        int module;
    } ranges[] = {{101, 103, 4}, {201, 220, 3}, {401, 416, 4}, {501, 518, 5}, {601, 610, 6},
                  {701, 704, 7}, {801, 810, 9}, {901, 920, 10}, {1001, 1016, 11}};
    // Every bound of every range, and the id on each side of it.
    for (const auto &range : ranges) {
        // Expecting 0 on both sides works because no two ranges touch: 220 is followed by 221,
        // which is free, and the next range starts at 401. A new range directly beside another
        // would need different expectations here.
        QTest::addRow("%d below", range.first - 1) << range.first - 1 << 0;
        QTest::addRow("%d first", range.first) << range.first << range.module;
        QTest::addRow("%d last", range.last) << range.last << range.module;
        QTest::addRow("%d above", range.last + 1) << range.last + 1 << 0;
    }
    QTest::newRow("300 in no range") << 300 << 0;
    QTest::newRow("999 in no range") << 999 << 0;
    QTest::newRow("806 lies in the alarm range") << 806 << 9;
    QTest::newRow("negative") << -1 << 0;
}

void TestEngineRecords::targetOfId()
{
    QFETCH(int, id);
    QFETCH(int, target);
    QCOMPARE(EngineTargetOfId(id), target);
}

void TestEngineRecords::resultCodesAreNegativeAsSignedInts()
{
    // As unsigned this code is 0x81000006. The top bit is set, so as a 32-bit signed int it is
    // 0x81000006 minus 2 to the 32nd, or -2130706426, and a test for a negative result catches it.
    QCOMPARE(ENGINE_ERR_NOT_FOUND, -2130706426);
    QCOMPARE(uint32_t(ENGINE_ERR_FAILED), 0x81000001u);
    QCOMPARE(uint32_t(ENGINE_ERR_NOT_ACTIVE), 0x8100000au);
}

void TestEngineRecords::textsAreForcedTerminated()
{
    Korv_Proto_t proto;
    // Overwrites the whole record, pointers included, so it holds no zero byte and its pointers
    // must not be followed. Without a forced terminator the length of text1 would run on into
    // text2.
    std::memset(&proto, 'x', sizeof proto);
    engine::ForceTextsTerminated(proto);
    // The terminator goes into the last byte of each buffer and no earlier, so a full text loses
    // one character: 256 bytes leave 255.
    QCOMPARE(std::strlen(proto.text1), size_t(255));
    QCOMPARE(std::strlen(proto.text2), size_t(255));
    QCOMPARE(std::strlen(proto.text3), size_t(767));
}

// No application object is created, as nothing here uses threads, timers or an event loop.
QTEST_APPLESS_MAIN(TestEngineRecords)
#include "tst_enginerecords.moc"

// The three drag texts of the wall and plan pages: what each reader takes from a well-formed
// text, and that anything else reads as no data before a field is looked at.

#include "VideoWallBlocks/DragTexts.h"
#include "Widgets/DeviceTree.h"

#include <QtTest>

// Checks the readers of three drag texts, and the builders of two of them, with tables of sample
// strings. Qt Test runs each slot ending in _data first and then calls the slot of the same name
// once per row, so the column names and types declared in one must match what the other fetches.
// Accepted and refused texts have separate tables, except for the plan view text, whose reader
// answers with a plain int. Texts from the builders are fed back into the readers, which ties both
// sides to one format.
class WallBlocksDragTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void readsDecodeText_data();
    void readsDecodeText();
    void refusesDecodeText_data();
    void refusesDecodeText();
    void buildsDecodeText_data();
    void buildsDecodeText();
    void readsDragText_data();
    void readsDragText();
    void refusesDragText_data();
    void refusesDragText();
    void readsPlanViewText_data();
    void readsPlanViewText();
};

void WallBlocksDragTextsTest::readsDecodeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("output");

    // An output id holding "_" stays whole between the first and the last separator.
    QTest::newRow("scene output id with a separator") << "000015_A_7_1" << 15 << "A_7" << 1 << -1;
    // The output number comes out of the middle for kind 2, so "000004" gives 4; the rows with
    // kind 0 or 1 expect -1 even where the middle has digits. The id may be longer than its usual
    // six digits.
    QTest::newRow("split-mode output, seven-digit id")
        << "1234567_000004_2" << 1234567 << "000004" << 2 << 4;
    QTest::newRow("decoder item") << "000012_Hall decoder_0" << 12 << "Hall decoder" << 0 << -1;
    QTest::newRow("empty middle") << "000003__1" << 3 << "" << 1 << -1;
    QTest::newRow("utf-8 name") << QString::fromUtf8("000009_Sal\xc3\xb3n_0") << 9
                                << QString::fromUtf8("Sal\xc3\xb3n") << 0 << -1;
}

void WallBlocksDragTextsTest::readsDecodeText()
{
    QFETCH(QString, text);
    const auto key = DecodeKey::readDecodeText(text);
    // QVERIFY leaves the slot on failure, so key is dereferenced below only when it holds a value.
    QVERIFY(key.has_value());
    QTEST(key->deviceId, "deviceId");
    QTEST(key->middle, "middle");
    QTEST(key->kind, "kind");
    QTEST(key->outputNumber(), "output");
}

void WallBlocksDragTextsTest::refusesDecodeText_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("no separator") << "0000151";
    // The first and the last separator are the same one here, so there is no middle; an empty
    // middle needs two separators, as in "000003__1".
    QTest::newRow("one separator") << "000015_1";
    QTest::newRow("empty") << "";
    QTest::newRow("id not decimal") << "00x015_3_1";
    QTest::newRow("empty id") << "_3_1";
    QTest::newRow("negative id") << "-00015_3_1";
    // 99999999999 exceeds 2147483647, the largest int, and must be refused rather than wrapped.
    QTest::newRow("id beyond int") << "99999999999_3_1";
    QTest::newRow("kind not a digit") << "000015_3_x";
    QTest::newRow("kind missing") << "000015_3_";
    QTest::newRow("two kind digits") << "000015_3_12";
    // The two bytes are U+0661, an Arabic-Indic digit one, which Unicode-aware digit tests accept;
    // only 0 to 9 may count as a kind.
    QTest::newRow("non-ASCII kind digit") << QString::fromUtf8("000015_3_\xd9\xa1");
    // Well formed apart from its length: 7 + 291 + 2 = 300 characters, above the limit of 255
    // bytes.
    QTest::newRow("300 characters")
        << QStringLiteral("000015_") + QString(291, QLatin1Char('a')) + QStringLiteral("_1");
}

void WallBlocksDragTextsTest::refusesDecodeText()
{
    QFETCH(QString, text);
    QVERIFY(!DecodeKey::readDecodeText(text).has_value());
}

void WallBlocksDragTextsTest::buildsDecodeText_data()
{
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("scene output") << 12 << "3" << 1 << "000012_3_1";
    QTest::newRow("split-mode output") << 7 << "000002" << 2 << "000007_000002_2";
    // Six digits are a minimum width for the id, so padding must not cut a longer one.
    QTest::newRow("seven-digit id written in full") << 1234567 << "x" << 0 << "1234567_x_0";
    // 255 bytes in all: six for the id, two separators and the kind leave 246 for the middle.
    QTest::newRow("long middle cut, kind kept")
        << 5 << QString(300, QLatin1Char('n')) << 1
        << QStringLiteral("000005_") + QString(246, QLatin1Char('n')) + QStringLiteral("_1");
    // A two-byte character straddling the limit goes whole.
    QTest::newRow("cut on a character boundary")
        << 5 << QString(245, QLatin1Char('n')) + QString::fromUtf8("\xc3\xa9\xc3\xa9") << 1
        << QStringLiteral("000005_") + QString(245, QLatin1Char('n')) + QStringLiteral("_1");
}

void WallBlocksDragTextsTest::buildsDecodeText()
{
    QFETCH(int, deviceId);
    QFETCH(QString, middle);
    QFETCH(int, kind);
    QFETCH(QString, text);
    const QString built = DecodeKey::decodeText(deviceId, middle, kind);
    QCOMPARE(built, text);
    // The limit is in UTF-8 bytes, not QString characters. In the boundary row 7 + 245 + 2 gives
    // 254 bytes; keeping one more two-byte character would make 256.
    QVERIFY(built.toUtf8().size() <= DecodeKey::kMaxLength);
    // The middle is left out of this round trip because long ones come back shortened; the
    // comparison with text above already fixes it.
    const auto key = DecodeKey::readDecodeText(built);
    QVERIFY(key.has_value());
    QCOMPARE(key->deviceId, deviceId);
    QCOMPARE(key->kind, kind);
}

void WallBlocksDragTextsTest::readsDragText_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("kind");

    QTest::newRow("channel") << 3 << 42 << 5 << 1;
    QTest::newRow("group") << 7 << 0 << 0 << 0;
    // Three fields of six digits and one kind digit make 19 characters, and 999999 is the largest
    // number a field can hold.
    QTest::newRow("six-digit fields") << 999999 << 123456 << 654321 << 4;
}

void WallBlocksDragTextsTest::readsDragText()
{
    QFETCH(int, group);
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(int, kind);
    TreeNodeData node;
    node.nGroupId = group;
    node.nDevId = device;
    node.nWayNum = channel;
    node.nType = kind;
    // The tree's own builder, so the reader and the drag source cannot drift apart.
    const auto read = DragChannel::readDragText(DeviceTree::dragText(node));
    QVERIFY(read.has_value());
    QCOMPARE(read->group, group);
    QCOMPARE(read->device, device);
    QCOMPARE(read->channel, channel);
    QCOMPARE(read->kind, kind);
}

void WallBlocksDragTextsTest::refusesDragText_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("18 characters") << "000003000042000005";
    QTest::newRow("20 characters") << "00000300004200000511";
    QTest::newRow("letters") << "00000300004A0000051";
    // Still 19 characters long, so the length alone does not refuse it; the first field would be
    // "-00003", which a plain number conversion reads as -3.
    QTest::newRow("sign") << "-000030000420000051";
    QTest::newRow("space") << "000003 000420000051";
    // The literal is split before the last digit because a hex escape takes in every hex digit
    // after it, and "\xa11" would no longer be one byte. The text has 19 characters once decoded.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("00000300004200000\xd9\xa1" "1");
    // A group of 1000000 needs seven digits, which pushes the text to 20 characters and would
    // shift the later fields.
    QTest::newRow("seven-digit field widens the text") << "1000000000042000005" "1";
    QTest::newRow("empty") << "";
}

void WallBlocksDragTextsTest::refusesDragText()
{
    QFETCH(QString, text);
    QVERIFY(!DragChannel::readDragText(text).has_value());
}

void WallBlocksDragTextsTest::readsPlanViewText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");

    QTest::newRow("plan view") << "planview-12" << 12;
    QTest::newRow("largest int") << "planview-2147483647" << 2147483647;
    QTest::newRow("leading zeros") << "planview-007" << 7;
    // Zero doubles as the answer for unreadable text, so a caller cannot tell this row from the
    // refused ones below.
    QTest::newRow("zero") << "planview-0" << 0;
    QTest::newRow("letter") << "planview-x1" << 0;
    QTest::newRow("beyond int") << "planview-99999999999" << 0;
    // One above the largest int has to give 0, not a wrapped negative number.
    QTest::newRow("just past int") << "planview-2147483648" << 0;
    QTest::newRow("negative") << "planview--3" << 0;
    // Number conversions usually accept a leading plus, so the reader has to insist on digits
    // right after the prefix.
    QTest::newRow("plus sign") << "planview-+3" << 0;
    QTest::newRow("trailing space") << "planview-3 " << 0;
    QTest::newRow("no number") << "planview-" << 0;
    QTest::newRow("other prefix") << "PlanView-3" << 0;
    QTest::newRow("plan-view code without prefix") << "0000123" << 0;
}

void WallBlocksDragTextsTest::readsPlanViewText()
{
    QFETCH(QString, text);
    QTEST(readPlanViewText(text), "id");
}

// Runs the slots without creating an application object, which these string functions do not need.
QTEST_APPLESS_MAIN(WallBlocksDragTextsTest)
#include "tst_wallblocks_dragtexts.moc"

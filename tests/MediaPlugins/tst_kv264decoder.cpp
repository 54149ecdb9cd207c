/*
 * Tests an H.264 decoder driven through a C interface of create, decode and delete calls, and the
 * scanner that splits an Annex B byte stream into units. One clip with the MD5 of each of its
 * pictures is made before the tests and shared by them unchanged; tests that need B-frames or
 * another size make their own. Coded access units go in one per call, the returned planes are
 * hashed, and the list of sums has to equal the clip's list in order. The scanner is held against
 * hand-written answers and against a slow second scan kept here. Each test creates and deletes its
 * own handles, so no decoder state passes between tests.
 */
#include "ClipFixture.h"
#include "H264Decoder.h"
#include "KV264Decoder.h"
#include "kvdecode/AnnexB.h"

#include <QLibrary>
#include <QtTest>

#include <cstring>

#include <random>
#include <thread>

namespace {

const uint8_t *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const uint8_t *>(data.constData());
}

// Passes the width itself and half of it, rounded up, as line strides, so the sum is right only
// for planes whose lines are packed without padding. A width of 200 gives strides of 200 and 100.
QString md5Of(const KV264_OutArgs &out)
{
    const uint8_t *const planes[3] = {out.pY, out.pU, out.pV};
    return cliptest::pictureMd5(planes, int(out.uiWidth), int(out.uiWidth + 1) / 2,
                                int(out.uiWidth), int(out.uiHeight));
}

// The units of an Annex B stream as a byte-by-byte reading of its definition finds them,
// each as its bytes in hex.
QStringList plainUnitsOf(const QByteArray &data)
{
    QList<int> codes; // where each start code begins
    // Stops where three bytes no longer fit, so streams shorter than a start code give an empty
    // list.
    for (int i = 0; i + 3 <= data.size(); ++i) {
        // The three-byte pattern also finds four-byte start codes, one byte in; their leading zero
        // then looks like a zero at the end of the unit before and is trimmed below.
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            codes << i;
    }
    QStringList units;
    for (int k = 0; k < codes.size(); ++k) {
        const int begin = codes[k] + 3;
        if (begin == data.size())
            continue; // a start code with nothing behind it starts no unit
        const bool last = k + 1 == codes.size();
        // A unit runs to the next start code or to the end of the data. In 00000001 6788 00000001
        // 6889 the codes are found at 1 and 7; the first unit begins at 4, ends at 7, and drops
        // the zero at 6 to leave 6788.
        int end = last ? data.size() : codes[k + 1];
        // Trims only units that another start code follows; the last one keeps its zeros. The
        // check against begin stops the trim inside the unit, so two start codes in a row give an
        // empty unit, which is still listed.
        while (!last && end > begin && data[end - 1] == 0)
            --end;
        units << data.mid(begin, end - begin).toHex();
    }
    return units;
}

// Gives the decoder's own scan in the same hex form as plainUnitsOf, so that the two lists compare
// directly and a failure prints readable bytes.
QStringList foundUnitsOf(const QByteArray &data)
{
    QStringList units;
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    for (const kvdecode::NalUnit &unit : kvdecode::findNalUnits(bytes, size_t(data.size())))
        units << QByteArray(reinterpret_cast<const char *>(unit.data), int(unit.size)).toHex();
    return units;
}

// 22 by 18 macroblocks are 352x288 pixels, enough for every clip decoded through this helper, the
// largest being 320x240. The caller owns the handle and has to delete it.
KV264_HANDLE createDecoder()
{
    KV264_CreateParams params = {};
    params.uiMaxWidthMbs = 22;
    params.uiMaxHeightMbs = 18;
    return KV264_Create(&params);
}

} // namespace

// Qt Test runs the private slots in the order declared here, initTestCase first, and calls a slot
// once for each row of the _data slot of the same name. If initTestCase fails, none of the tests
// run.
class TestKV264Decoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsTheUnitsBehindEveryStartCode_data();
    void findsTheUnitsBehindEveryStartCode();
    void findsTheUnitsOfAnyBytesAsThePlainScan();
    void createLimits_data();
    void createLimits();
    void createRefusesNullParameters();
    void decodesOnePicturePerAccessUnit();
    void picturesStayWholeThroughTheNextCall_data();
    void picturesStayWholeThroughTheNextCall();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void refusesPicturesAboveTheLimits();
    void endOfStreamDrainsHeldPictures();
    void streamsOfOtherSizesFollowOnOneHandle();
    void deleteIgnoresNullAndForeignHandles();
    void twoHandlesDecodeOnTwoThreads();
    void sharedLibraryExportsTheThreeFunctions();

private:
    // The checksums of the pictures a fresh decoder gives, one access unit per call; counts
    // the calls that gave none.
    static QStringList decodeAll(const cliptest::Clip &clip, int *callsWithoutPicture);
    // Works on a handle the caller keeps, so a test can go on with the same decoder state after
    // the clip. Calls without a picture add nothing to the list, so its length plus the count is
    // the number of access units.
    static QStringList decodeWith(KV264_HANDLE handle, const cliptest::Clip &clip,
                                  int *callsWithoutPicture);

    // Filled by initTestCase and only read afterwards, which is what lets two threads decode it at
    // once without a lock.
    cliptest::Clip clip_;
};

void TestKV264Decoder::initTestCase()
{
    QString error;
    QVERIFY2(cliptest::makeClip(cliptest::Format::H264, 176, 144, 12, &clip_, &error),
             qPrintable(error));
    // Equal counts let the tests pair access unit i with checksum i.
    QCOMPARE(clip_.accessUnits.size(), 12);
    QCOMPARE(clip_.frameMd5.size(), 12);
}

void TestKV264Decoder::findsTheUnitsBehindEveryStartCode_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("units");
    QTest::newRow("empty") << QByteArray() << QStringList();
    // A start code with nothing behind it starts no unit.
    QTest::newRow("start code alone") << QByteArray::fromHex("000001") << QStringList();
    QTest::newRow("too short for a start code") << QByteArray::fromHex("0001") << QStringList();
    QTest::newRow("ones without zeros") << QByteArray::fromHex("0101010001") << QStringList();
    // The start code sits at offset 4, so the unit begins at 7. The 0001 at the end has one zero
    // too few for a start code and stays payload.
    QTest::newRow("bytes before the first start code")
        << QByteArray::fromHex("0100ff01000001650001") << QStringList{"650001"};
    QTest::newRow("four-byte start codes, leading zero not payload")
        << QByteArray::fromHex("00000001678800000001688900000165")
        << QStringList{"6788", "6889", "65"};
    // The second code is found at offset 7; the zeros at 4 to 6 before it are trimmed, which
    // leaves the single byte 67.
    QTest::newRow("zeros before the next start code go")
        << QByteArray::fromHex("0000016700000000000168") << QStringList{"67", "68"};
    QTest::newRow("zeros at the end stay")
        << QByteArray::fromHex("000001650000") << QStringList{"650000"};
    // The second code fills offsets 5 to 7 of 8 bytes, so it ends the first unit but starts none
    // itself.
    QTest::newRow("start code at the very end")
        << QByteArray::fromHex("00000165aa000001") << QStringList{"65aa"};
    QTest::newRow("one right after a start code")
        << QByteArray::fromHex("000001010000010100") << QStringList{"01", "0100"};
}

void TestKV264Decoder::findsTheUnitsBehindEveryStartCode()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, units);
    // Both scans have to meet the written answer, so the plain scan is itself checked before the
    // next test relies on it as the reference.
    QCOMPARE(foundUnitsOf(stream), units);
    QCOMPARE(plainUnitsOf(stream), units);
}

void TestKV264Decoder::findsTheUnitsOfAnyBytesAsThePlainScan()
{
    // Bytes that are mostly zeros and ones make start codes, near misses and runs of zeros in
    // every place, at every length, as the clip's coded pictures do rarely.
    std::mt19937 random(20261219);
    // The fixed seed and the plain remainders give the same streams on every run, so a failing
    // round can be repeated. Lengths run from 0 to 63 bytes.
    for (int round = 0; round < 4000; ++round) {
        QByteArray stream(int(random() % 64), '\0');
        for (char &byte : stream) {
            const unsigned pick = random() % 8;
            // Of eight picks, four give a zero, three a one, and the last any byte value.
            byte = char(pick < 4 ? 0 : pick < 7 ? 1 : int(random() % 256));
        }
        QCOMPARE(foundUnitsOf(stream), plainUnitsOf(stream));
    }
    // And the coded clip itself, whole.
    QByteArray whole;
    for (const QByteArray &unit : clip_.accessUnits)
        whole += unit;
    // Without this, two scans that both found nothing would compare equal and pass.
    QVERIFY(!plainUnitsOf(whole).isEmpty());
    QCOMPARE(foundUnitsOf(whole), plainUnitsOf(whole));
}

// The rows expect a width outside 2 to 352 to become 120 and a height outside 6 to 256 to become
// 68, while reference frames go from 0 to 4 and are cut to 16 above that.
void TestKV264Decoder::createLimits_data()
{
    QTest::addColumn<uint>("widthMbs");
    QTest::addColumn<uint>("heightMbs");
    QTest::addColumn<uint>("refFrames");
    QTest::addColumn<uint>("expectedWidth");
    QTest::addColumn<uint>("expectedHeight");
    QTest::addColumn<uint>("expectedRefs");
    QTest::newRow("zero width is 1920 pixels") << 0u << 68u << 0u << 120u << 68u << 4u;
    QTest::newRow("smallest kept") << 2u << 6u << 1u << 2u << 6u << 1u;
    QTest::newRow("largest kept") << 352u << 256u << 16u << 352u << 256u << 16u;
    QTest::newRow("one below smallest") << 1u << 5u << 0u << 120u << 68u << 4u;
    QTest::newRow("one above largest") << 353u << 257u << 17u << 120u << 68u << 16u;
    // Multiplied by 16 in 32 bits these values would wrap, and read as signed they would be -1 and
    // pass an upper bound.
    QTest::newRow("huge values do not wrap")
        << 0xFFFFFFFFu << 0xFFFFFFFFu << 0xFFFFFFFFu << 120u << 68u << 16u;
}

void TestKV264Decoder::createLimits()
{
    QFETCH(uint, widthMbs);
    QFETCH(uint, heightMbs);
    QFETCH(uint, refFrames);
    QFETCH(uint, expectedWidth);
    QFETCH(uint, expectedHeight);
    QFETCH(uint, expectedRefs);
    KV264_CreateParams params = {};
    params.uiMaxWidthMbs = widthMbs;
    params.uiMaxHeightMbs = heightMbs;
    params.uiMaxRefFrames = refFrames;
    KV264_HANDLE handle = KV264_Create(&params);
    QVERIFY(handle);
    kv264::H264Decoder::Limits limits = {};
    QVERIFY(kv264::H264Decoder::limitsOf(handle, &limits));
    // Deleted before the comparisons, because a failing QCOMPARE leaves the function at once and
    // would skip a later delete. The limits were already copied to the local variable.
    KV264_Delete(handle);
    QCOMPARE(uint(limits.widthMbs), expectedWidth);
    QCOMPARE(uint(limits.heightMbs), expectedHeight);
    QCOMPARE(uint(limits.refFrames), expectedRefs);
    // The lookup has to refuse the handle once it is deleted.
    QVERIFY(!kv264::H264Decoder::limitsOf(handle, &limits));
}

void TestKV264Decoder::createRefusesNullParameters()
{
    QVERIFY(!KV264_Create(nullptr));
}

QStringList TestKV264Decoder::decodeWith(KV264_HANDLE handle, const cliptest::Clip &clip,
                                         int *callsWithoutPicture)
{
    QStringList sums;
    *callsWithoutPicture = 0;
    for (const QByteArray &unit : clip.accessUnits) {
        KV264_OutArgs out = {};
        // Each picture is hashed before the next call, while its planes still hold it. Any result
        // other than KV264_OK counts as a missing picture, refused arguments included.
        if (KV264_DecodeAU(handle, bytesOf(unit), uint32_t(unit.size()), 0, 0, &out, 0)
            == KV264_OK)
            sums << md5Of(out);
        else
            ++*callsWithoutPicture;
    }
    return sums;
}

QStringList TestKV264Decoder::decodeAll(const cliptest::Clip &clip, int *callsWithoutPicture)
{
    KV264_HANDLE handle = createDecoder();
    // Returns without touching the counter, so a caller that starts it at 0 sees the failure only
    // in the empty list of checksums.
    if (!handle)
        return {};
    const QStringList sums = decodeWith(handle, clip, callsWithoutPicture);
    KV264_Delete(handle);
    return sums;
}

void TestKV264Decoder::decodesOnePicturePerAccessUnit()
{
    KV264_HANDLE handle = createDecoder();
    QVERIFY(handle);
    QStringList sums;
    for (int i = 0; i < clip_.accessUnits.size(); ++i) {
        const QByteArray &unit = clip_.accessUnits.at(i);
        KV264_OutArgs out = {};
        // The top bit is set to show up a value that loses its sign bit on the way, and both
        // values differ for each picture and from each other, so a swapped or stale pair fails.
        const uint32_t value1 = 0x80000000u + uint32_t(i);
        const uint32_t value2 = uint32_t(1000 + i);
        QCOMPARE(KV264_DecodeAU(handle, bytesOf(unit), uint32_t(unit.size()), value1, value2,
                                &out, 0),
                 int(KV264_OK));
        QCOMPARE(out.uiWidth, 176u);
        QCOMPARE(out.uiHeight, 144u);
        // The values kept with an access unit come back with its picture.
        QCOMPARE(out.uiValue1, value1);
        QCOMPARE(out.uiValue2, value2);
        // Only the first picture of the clip may be reported as a key frame.
        QCOMPARE(out.uiKeyFrame, i == 0 ? 1u : 0u);
        sums << md5Of(out);
    }
    KV264_Delete(handle);
    QCOMPARE(sums, clip_.frameMd5);
}

void TestKV264Decoder::picturesStayWholeThroughTheNextCall_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // libavcodec pads lines to its alignment: a width of a multiple of 128 comes out packed
    // and is handed out where it was decoded, any other is packed by a copy.
    QTest::newRow("lines already packed, handed out in place") << 256 << 144;
    QTest::newRow("padded lines, packed by a copy") << 176 << 144;
    // 200x120 is 12.5 by 7.5 macroblocks, so it is coded as 208x128 and the surplus has to be
    // cropped away.
    QTest::newRow("cropped width off the macroblock grid") << 200 << 120;
}

// Keeps the output of one call across the next one and hashes it again, which fails if the decoder
// reuses that memory too early.
void TestKV264Decoder::picturesStayWholeThroughTheNextCall()
{
    QFETCH(int, width);
    QFETCH(int, height);
    cliptest::Clip clip;
    QString error;
    // B-frames are no references, so nothing but the decoder's own hold keeps them whole.
    QVERIFY2(cliptest::makeClip(cliptest::Format::H264, width, height, 12, &clip, &error,
                                {"-bf", "2", "-x264-params", "b-pyramid=none"}),
             qPrintable(error));
    KV264_HANDLE handle = createDecoder();
    QVERIFY(handle);
    const QByteArray endOfStream = QByteArray::fromHex("000000010b");
    QStringList sums;
    int spoiled = 0;
    KV264_OutArgs held = {};
    // Four calls past the clip feed end-of-stream units to bring out pictures held back for
    // reordering; surplus calls simply give none.
    for (int call = 0; call < clip.accessUnits.size() + 4; ++call) {
        const QByteArray &unit =
            call < clip.accessUnits.size() ? clip.accessUnits.at(call) : endOfStream;
        KV264_OutArgs out = {};
        const bool picture =
            KV264_DecodeAU(handle, bytesOf(unit), uint32_t(unit.size()), 0, 0, &out, 0)
            == KV264_OK;
        // The picture of the call before is still whole once this one has returned.
        if (held.pY && md5Of(held) != sums.last())
            ++spoiled;
        // The hold lasts for one further call only, so the old planes are dropped here before a
        // new picture takes their place.
        held = {};
        if (picture) {
            QCOMPARE(int(out.uiWidth), width);
            sums << md5Of(out);
            // Copies the plane pointers, not the pixels, so the next check reads the decoder's
            // memory. The picture's sum was appended just above, which makes it sums.last() then.
            held = out;
        }
    }
    KV264_Delete(handle);
    // Also proves that every picture came out, in display order, so the count of spoiled ones
    // covers the whole clip.
    QCOMPARE(sums, clip.frameMd5);
    QCOMPARE(spoiled, 0);
}

void TestKV264Decoder::refusesBadArguments_data()
{
    QTest::addColumn<int>("handleKind"); // 0 live, 1 null, 2 foreign
    QTest::addColumn<bool>("withOutput");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("nullData");
    QTest::addColumn<int>("expected");
    // Has a proper start code, so the first three rows are refused for their handle or output and
    // not for the data.
    const QByteArray unit = QByteArray::fromHex("0000000109f0");
    QTest::newRow("null handle") << 1 << true << unit << false << int(KV264_BAD_ARGUMENT);
    QTest::newRow("foreign handle") << 2 << true << unit << false << int(KV264_BAD_ARGUMENT);
    QTest::newRow("null output") << 0 << false << unit << false << int(KV264_BAD_ARGUMENT);
    // The pointer is null while the length stays 6, so a check of the length alone would not catch
    // it.
    QTest::newRow("null data") << 0 << true << unit << true << int(KV264_NO_PICTURE);
    QTest::newRow("length 0") << 0 << true << QByteArray() << false << int(KV264_NO_PICTURE);
    QTest::newRow("no start code")
        << 0 << true << QByteArray("plain bytes, no start code") << false
        << int(KV264_NO_PICTURE);
    QTest::newRow("random bytes behind a start code")
        << 0 << true << QByteArray::fromHex("00000001658811223344556677889900aabbccddeeff")
        << false << int(KV264_NO_PICTURE);
    // Data slots run after initTestCase, so the clip is filled by now. The first 40 bytes are a
    // true beginning of the stream that has to end without a picture.
    QTest::newRow("sequence header only")
        << 0 << true << clip_.accessUnits.first().left(40) << false << int(KV264_NO_PICTURE);
}

void TestKV264Decoder::refusesBadArguments()
{
    QFETCH(int, handleKind);
    QFETCH(bool, withOutput);
    QFETCH(QByteArray, data);
    QFETCH(bool, nullData);
    QFETCH(int, expected);
    KV264_HANDLE live = createDecoder();
    QVERIFY(live);
    int foreign = 0;
    // The foreign handle is the address of a local int: readable memory that no create call
    // returned.
    KV264_HANDLE handle = handleKind == 0 ? live : handleKind == 1 ? nullptr : &foreign;
    KV264_OutArgs out;
    // Filled with a non-zero pattern, so null planes after the call prove that the decoder cleared
    // them, even when it refused the handle.
    std::memset(&out, 0xAB, sizeof out);
    QCOMPARE(KV264_DecodeAU(handle, nullData ? nullptr : bytesOf(data), uint32_t(data.size()),
                            1, 2, withOutput ? &out : nullptr, 0),
             expected);
    if (withOutput) {
        QVERIFY(!out.pY);
        QVERIFY(!out.pU);
        QVERIFY(!out.pV);
    }
    // The decoder must not write through a handle it does not know.
    QCOMPARE(foreign, 0);
    // The handle still decodes a whole access unit after the refusal.
    const QByteArray &first = clip_.accessUnits.first();
    QCOMPARE(KV264_DecodeAU(live, bytesOf(first), uint32_t(first.size()), 0, 0, &out, 0),
             int(KV264_OK));
    KV264_Delete(live);
}

void TestKV264Decoder::refusesPicturesAboveTheLimits()
{
    KV264_CreateParams params = {};
    params.uiMaxWidthMbs = 10; // 160 pixels, narrower than the clip
    params.uiMaxHeightMbs = 18;
    KV264_HANDLE handle = KV264_Create(&params);
    QVERIFY(handle);
    // Height is within the limit (144 of 288 pixels), so the width of 176 alone causes the
    // refusal, and it has to hold for every access unit, not just the first.
    for (const QByteArray &unit : clip_.accessUnits) {
        KV264_OutArgs out = {};
        QCOMPARE(KV264_DecodeAU(handle, bytesOf(unit), uint32_t(unit.size()), 0, 0, &out, 0),
                 int(KV264_NO_PICTURE));
        QVERIFY(!out.pY);
    }
    KV264_Delete(handle);
}

void TestKV264Decoder::endOfStreamDrainsHeldPictures()
{
    // With B-frames the decoder holds pictures back for reordering; end-of-stream units give
    // them out, one per call, in display order.
    cliptest::Clip clip;
    QString error;
    QVERIFY2(cliptest::makeClip(cliptest::Format::H264, 176, 144, 12, &clip, &error,
                                {"-bf", "2"}),
             qPrintable(error));
    KV264_HANDLE handle = createDecoder();
    QVERIFY(handle);
    const QByteArray endOfStream = QByteArray::fromHex("000000010b");
    // The second pass shows that after a drain the same handle starts the stream anew.
    for (int pass = 0; pass < 2; ++pass) {
        int held = 0;
        QStringList sums = decodeWith(handle, clip, &held);
        // Makes sure the clip really causes reordering; with nothing held back the drain below
        // would test nothing.
        QVERIFY(held > 0);
        for (int call = 0; call < held; ++call) {
            KV264_OutArgs out = {};
            QCOMPARE(KV264_DecodeAU(handle, bytesOf(endOfStream), uint32_t(endOfStream.size()),
                                    0, 0, &out, 0),
                     int(KV264_OK));
            sums << md5Of(out);
        }
        KV264_OutArgs out = {};
        // Exactly as many pictures come out as were held. With 2 held, the clip gives 10, two
        // drain calls give the rest, and this third one finds nothing.
        QCOMPARE(KV264_DecodeAU(handle, bytesOf(endOfStream), uint32_t(endOfStream.size()), 0,
                                0, &out, 0),
                 int(KV264_NO_PICTURE));
        QCOMPARE(sums, clip.frameMd5);
    }
    KV264_Delete(handle);
}

void TestKV264Decoder::streamsOfOtherSizesFollowOnOneHandle()
{
    // A camera's stream changes size: the larger access units after the small ones, and the
    // small ones again after them, decode as their own clip decodes on a fresh handle.
    cliptest::Clip large;
    QString error;
    QVERIFY2(cliptest::makeClip(cliptest::Format::H264, 320, 240, 6, &large, &error),
             qPrintable(error));
    KV264_HANDLE handle = createDecoder();
    QVERIFY(handle);
    const QByteArray endOfStream = QByteArray::fromHex("000000010b");
    // Goes up and back down in size, so both changes are covered. 320x240 is 20 by 15 macroblocks
    // and fits the limits of createDecoder.
    for (const cliptest::Clip *clip : {&clip_, &large, &clip_}) {
        int withoutPicture = 0;
        QCOMPARE(decodeWith(handle, *clip, &withoutPicture), clip->frameMd5);
        QCOMPARE(withoutPicture, 0);
        KV264_OutArgs out = {};
        // Ends the stream before the size changes. Each access unit already gave its picture, so
        // nothing may be left to come out.
        QCOMPARE(KV264_DecodeAU(handle, bytesOf(endOfStream), uint32_t(endOfStream.size()), 0,
                                0, &out, 0),
                 int(KV264_NO_PICTURE));
    }
    KV264_Delete(handle);
}

void TestKV264Decoder::deleteIgnoresNullAndForeignHandles()
{
    int foreign = 7;
    QCOMPARE(KV264_Delete(nullptr), 0);
    QCOMPARE(KV264_Delete(&foreign), 0);
    // The 7 has to survive, as proof that delete wrote nothing through the foreign pointer.
    QCOMPARE(foreign, 7);
    KV264_HANDLE handle = createDecoder();
    QVERIFY(handle);
    KV264_Delete(handle);
    // A deleted handle is foreign from then on.
    KV264_OutArgs out = {};
    const QByteArray &first = clip_.accessUnits.first();
    // No decoder may be created between the delete and this call, since a new one could get the
    // same address and make the old handle valid again.
    QCOMPARE(KV264_DecodeAU(handle, bytesOf(first), uint32_t(first.size()), 0, 0, &out, 0),
             int(KV264_BAD_ARGUMENT));
    KV264_Delete(handle);
}

void TestKV264Decoder::twoHandlesDecodeOnTwoThreads()
{
    QStringList sums[2];
    int missing[2] = {0, 0};
    // Each thread has its own handle and its own array elements, and shares only the clip, which
    // it reads.
    std::thread first([&] { sums[0] = decodeAll(clip_, &missing[0]); });
    std::thread second([&] { sums[1] = decodeAll(clip_, &missing[1]); });
    // Both joins come before the first check, since a failing QCOMPARE returns and would destroy
    // threads that are still running, which ends the program.
    first.join();
    second.join();
    QCOMPARE(missing[0], 0);
    QCOMPARE(missing[1], 0);
    QCOMPARE(sums[0], clip_.frameMd5);
    QCOMPARE(sums[1], clip_.frameMd5);
}

void TestKV264Decoder::sharedLibraryExportsTheThreeFunctions()
{
    // Needs LUMORA_BUILD_DIR in the environment; without it the path starts at /bin and the load
    // fails.
    QLibrary library(qEnvironmentVariable("LUMORA_BUILD_DIR") + "/bin/libKV264Decoder.so");
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    // Taking the types from the declarations keeps these pointers in step with the header, as
    // resolve gives only an untyped address.
    auto create = reinterpret_cast<decltype(&KV264_Create)>(library.resolve("KV264_Create"));
    auto decode =
        reinterpret_cast<decltype(&KV264_DecodeAU)>(library.resolve("KV264_DecodeAU"));
    auto destroy = reinterpret_cast<decltype(&KV264_Delete)>(library.resolve("KV264_Delete"));
    QVERIFY(create && decode && destroy);
    // All limits are zero, so the decoder falls back on its own, which have to admit the 176x144
    // clip.
    KV264_CreateParams params = {};
    KV264_HANDLE handle = create(&params);
    QVERIFY(handle);
    const QByteArray &first = clip_.accessUnits.first();
    KV264_OutArgs out = {};
    QCOMPARE(decode(handle, bytesOf(first), uint32_t(first.size()), 0, 0, &out, 0),
             int(KV264_OK));
    QCOMPARE(md5Of(out), clip_.frameMd5.first());
    // Has to come before the unload, after which the code behind these pointers may no longer be
    // mapped.
    destroy(handle);
    library.unload();
}

// Runs the tests on a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestKV264Decoder)
#include "tst_kv264decoder.moc"

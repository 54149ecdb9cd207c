// The stream parser against the fake ONVIF device SDK: access units rebuilt from any split of a
// clip into TQAV frames of three pieces, the picture size from the sequence parameter set, the
// synthetic clock, and bad input dropped without a read past a buffer.

#include "BaseTool.h"
#include "CamStdPlug.h"
#include "FakeOmniDeviceSdk.h"
#include "PlugTestSupport.h"
#include "VideoHeaders.h"

#include "tqstream2/stream_build.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using fakeod::Fake;
using plugtest::AccessUnit;
using plugtest::BuiltFrame;
using plugtest::LogCapture;
using plugtest::PieceCollector;

// Drives the stream parser through the plug-in's own play call: a test opens a play, the fake
// device SDK delivers byte chunks to that handle, and PieceCollector keeps the pieces the callback
// receives. FramesOf joins the pieces into frames, which CheckFrames compares with the access
// units cut from the same clip. Other tests call the videoheaders readers directly on parameter
// sets and slice headers that BitWriter builds bit by bit. The fake, the collector and the log
// capture are shared by all tests, so init resets them before each row. The metatype lets chunk
// lists travel in a QFETCH column.
Q_DECLARE_METATYPE(std::vector<std::vector<uint8_t>>)

namespace {

// The two caller values differ, so a callback that swaps the id and the user value fails the
// comparison.
constexpr int CallerId = 77;
constexpr intptr_t CallerUser = 5;

// Reads little-endian, starting from the highest byte: 01 02 00 00 gives 0x201, or 513. The
// uint8_t cast keeps a byte of 0x80 or more from being sign-extended into the bits above it. The
// caller must make sure that offset + 3 lies inside the array.
uint32_t U32(const QByteArray &bytes, int offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[offset + i]);
    return value;
}

uint16_t U16(const QByteArray &bytes, int offset)
{
    return uint16_t(uint8_t(bytes[offset]) | (uint8_t(bytes[offset + 1]) << 8));
}

// Bits of an RBSP, for sequence parameter sets made field by field.
class BitWriter
{
public:
    // Writes the low count bits of value, highest first, as H.264 orders them. A count of 0 writes
    // nothing, which Ue(0) relies on for its empty zero prefix.
    void Bits(uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            Bit(int((value >> i) & 1));
    }
    void Bit(int bit)
    {
        // m_used counts the bits taken in the last byte, and 0 means there is no partly filled
        // byte. A new byte is therefore appended only when a bit is about to go into it.
        if (m_used == 0)
            m_bytes.append('\0');
        if (bit)
            m_bytes[m_bytes.size() - 1] = char(m_bytes[m_bytes.size() - 1] | (0x80 >> m_used));
        m_used = (m_used + 1) % 8;
    }
    // Unsigned Exp-Golomb: as many zero bits as value + 1 has bits after its leading 1, then value
    // + 1 itself. For 5, value + 1 is 110 in binary, so bits ends at 2 and 00110 is written. For 0
    // the code is a single 1.
    void Ue(uint64_t value)
    {
        int bits = 0;
        while ((value + 1) >> (bits + 1))
            ++bits;
        Bits(0, bits);
        Bits(value + 1, bits + 1);
    }
    // Maps signed values to the unsigned code by turns: 1 becomes 1, -1 becomes 2, 2 becomes 3 and
    // -3 becomes 6.
    void Se(int64_t value) { Ue(value > 0 ? uint64_t(2 * value - 1) : uint64_t(-2 * value)); }
    QByteArray Finish()
    {
        // The stop bit is written even when the fields end on a byte boundary, and then adds a
        // whole byte of 0x80. The result ends on a full byte, so callers can append further bytes
        // directly.
        Bit(1); // rbsp_stop_one_bit
        while (m_used != 0)
            Bit(0);
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    int m_used = 0;
};

// Inserts the emulation-prevention bytes an encoder would.
QByteArray Escape(const QByteArray &rbsp)
{
    QByteArray out;
    int zeros = 0;
    for (char c : rbsp) {
        const uint8_t byte = uint8_t(c);
        // After two zero bytes, a byte of 0 to 3 could be taken for a start code or an escape, so
        // a 3 goes in before it: 00 00 01 becomes 00 00 03 01. The count restarts at the inserted
        // byte, so four zeros become 00 00 03 00 00.
        if (zeros >= 2 && byte <= 3) {
            out.append('\3');
            zeros = 0;
        }
        out.append(c);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

// Values that SpsRbsp writes into a parameter set. The defaults describe a baseline picture of (39
// + 1) * 16 = 640 by (29 + 1) * 16 = 480, and a test changes just the fields it is about.
// log2Minus4 = 0 means a frame_num of 4 bits, the length the slices built in this file for whole
// streams use.
struct SpsFields
{
    int profile = 66;
    int chromaFormat = 1;
    bool scalingMatrix = false;
    int log2Minus4 = 0;
    int pocType = 2;
    uint64_t refFrames = 1;
    uint64_t widthMbsMinus1 = 39;
    uint64_t heightMapUnitsMinus1 = 29;
    bool frameMbsOnly = true;
    // Crops count in units of two pixels for 4:2:0 frame coding, so a cropRight of 1 takes 2
    // pixels off the width.
    int cropRight = 0;
    int cropBottom = 0;
};

// Writes the fields in the order of the H.264 syntax, without the NAL header byte and without
// escaping. Callers pass the result through Escape before it goes into a stream. The order
// matters, because a field left out or added shifts everything a reader takes after it.
QByteArray SpsRbsp(const SpsFields &f)
{
    BitWriter w;
    w.Bits(uint64_t(f.profile), 8);
    w.Bits(0, 16);
    w.Ue(0);
    // These profiles carry the chroma format, bit depths and scaling lists before
    // log2_max_frame_num. The other profiles go straight on, so a reader that takes the wrong
    // branch misreads the size.
    if (f.profile == 100 || f.profile == 244 || f.profile == 118 || f.profile == 128) {
        w.Ue(uint64_t(f.chromaFormat));
        // The separate colour plane flag exists only for chroma format 3, which is 4:4:4.
        if (f.chromaFormat == 3)
            w.Bit(0);
        w.Ue(0);
        w.Ue(0);
        w.Bit(0);
        w.Bit(f.scalingMatrix);
        if (f.scalingMatrix) {
            // The first six lists have 16 coefficients and the later ones 64, so 4:4:4 has six
            // large lists where the other formats have two.
            const int lists = f.chromaFormat == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                w.Bit(1);
                for (int j = 0; j < (i < 6 ? 16 : 64); ++j)
                    w.Se(j == 0 ? 8 : 1); // nonzero deltas: every coefficient is read
            }
        }
    }
    w.Ue(uint64_t(f.log2Minus4));
    w.Ue(uint64_t(f.pocType));
    if (f.pocType == 0) {
        w.Ue(2);
    } else if (f.pocType == 1) {
        w.Bit(0);
        w.Se(-3);
        w.Se(2);
        // The count of offsets in the cycle, which must match the three Se calls that follow it.
        w.Ue(3);
        w.Se(1);
        w.Se(-1);
        w.Se(4);
    }
    w.Ue(f.refFrames);
    w.Bit(0);
    w.Ue(f.widthMbsMinus1);
    w.Ue(f.heightMapUnitsMinus1);
    w.Bit(f.frameMbsOnly);
    // The macroblock-adaptive flag is in the stream only when frame_mbs_only is 0.
    if (!f.frameMbsOnly)
        w.Bit(0);
    w.Bit(1);
    const bool crop = f.cropRight || f.cropBottom;
    w.Bit(crop);
    if (crop) {
        w.Ue(3); // left, ignored
        w.Ue(uint64_t(f.cropRight));
        w.Ue(5); // top, ignored
        w.Ue(uint64_t(f.cropBottom));
    }
    w.Bit(0); // no VUI
    return w.Finish();
}

// A stream of a parameter set and slices with the given frame_num values.
QByteArray SliceStream(const QByteArray &spsPayload, const QList<int> &frameNums, int sliceBytes)
{
    // The lengths are given because the literals contain zero bytes, at which a plain C string
    // would end.
    QByteArray stream("\0\0\0\1\x67", 5);
    stream += spsPayload;
    stream += QByteArray("\0\0\0\1\x68\xCE\x38\x80", 8);
    for (int frameNum : frameNums) {
        BitWriter w;
        // Three zero codes stand for the first macroblock, the slice type and the parameter set
        // id, so frame_num follows them directly. Its 4 bits fit a parameter set with log2Minus4 =
        // 0 and hold values from 0 to 15.
        w.Ue(0);
        w.Ue(0);
        w.Ue(0);
        w.Bits(uint64_t(frameNum), 4);
        QByteArray slice = w.Finish();
        // Filler of 0xFF can't contain a start code, so the slice stays one NAL unit at any
        // length.
        slice += QByteArray(sliceBytes, '\xFF');
        stream += QByteArray("\0\0\0\1\x41", 5) + slice;
    }
    return stream;
}

// Cuts the bytes into equal parts with a shorter last one: 10 bytes at size 4 give 4, 4 and 2.
// Empty input gives no chunks. The size must be above 0 for input that isn't empty, or the offset
// never advances.
std::vector<std::vector<uint8_t>> Chunks(const QByteArray &bytes, int size)
{
    std::vector<std::vector<uint8_t>> chunks;
    for (int offset = 0; offset < bytes.size(); offset += size) {
        const QByteArray part = bytes.mid(offset, size);
        chunks.emplace_back(part.begin(), part.end());
    }
    return chunks;
}

} // namespace

// QtTest runs initTestCase once, then init and cleanup around each data row. The long clip is
// therefore shared and only read, while the SDK and the fake start afresh for each row.
class CamStdPlugParser : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    // Made once in initTestCase, which runs before the _data functions that read it. The tests
    // rely on picture 0 and picture 5 being key frames.
    QByteArray m_clip1080;

    // Makes a clip in the temporary folder. Callers test the result for being empty, which is how
    // a failed run shows.
    QByteArray Clip(int width, int height, int frames, const QString &format = "yuv420p",
                    const QString &profile = QString())
    {
        const QByteArray clip = plugtest::MakeClip(m_folder.path(), width, height, frames, format,
                                                   profile);
        return clip;
    }

    // Opens a play whose callback is the collector and returns its handle. Feed needs that handle
    // to reach the right stream, and the tests take a value above 0 as success.
    int OpenPlay()
    {
        return SDK_RealPlay_V30(1, CallerId, 0, &PieceCollector::Callback, CallerUser, 0, 0, 0,
                                0);
    }

    // Hands the chunks to the play as the device SDK would. The reserved value goes along with
    // them and can carry OD_DATA_UNIT_END, which marks the bytes as ending an access unit.
    static void Feed(int handle, const std::vector<std::vector<uint8_t>> &chunks,
                     int reserved = 0)
    {
        Fake::Instance().DeliverChunks(handle, chunks, reserved);
    }

    // Every frame is the expected access unit with a sound header and trailer.
    static void CheckFrames(const std::vector<BuiltFrame> &frames,
                            const std::vector<AccessUnit> &expected, uint32_t firstSequence,
                            int width, int height)
    {
        // The sizes are compared first, so that expected[i] below stays in range. A failed
        // QCOMPARE returns from this helper only: the test is marked as failed, but its caller
        // runs on.
        QCOMPARE(frames.size(), expected.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            const BuiltFrame &frame = frames[i];
            const bool key = expected[i].key;
            QCOMPARE(frame.payload, expected[i].bytes);
            // The short form stores width / 8 and height / 8 in one byte each. 1920x1080 fits as
            // 240 and 135, while 2048 / 8 = 256 would not, and a side that isn't a multiple of 8
            // would lose its remainder.
            const bool small = width < 2048 && height < 2048 && width % 8 == 0
                               && height % 8 == 0;
            // The fixed header takes 24 bytes. A key frame adds 8 for the short size form or 12
            // for the long one, and byte 22 of the header holds that extra length.
            const int headerLength = key ? (small ? 32 : 36) : 24;
            QCOMPARE(frame.header.size(), headerLength);
            QCOMPARE(frame.header.left(4), QByteArray("TQAV"));
            QCOMPARE(uint8_t(frame.header[4]), uint8_t(key ? 0xFD : 0xFC));
            QCOMPARE(int(frame.header[6]), 0);
            const uint32_t sequence = firstSequence + uint32_t(i);
            QCOMPARE(U32(frame.header, 8), sequence);
            // The total counts the header, the payload and the 8 trailer bytes, and the trailer
            // repeats it after its tag.
            const uint32_t total = uint32_t(headerLength + frame.payload.size() + 8);
            QCOMPARE(U32(frame.header, 12), total);
            // The clock moves 40000 a frame and only its low 16 bits are stored here: sequence 2
            // gives 80000 - 65536 = 14464.
            QCOMPARE(U16(frame.header, 20), uint16_t(uint64_t(sequence) * 40000));
            QCOMPARE(int(uint8_t(frame.header[22])), headerLength - 24);
            // Byte 23 is the sum of the 23 bytes before it, modulo 256. It doesn't cover the
            // key-frame extension that starts at byte 24.
            uint8_t sum = 0;
            for (int b = 0; b < 23; ++b)
                sum = uint8_t(sum + uint8_t(frame.header[b]));
            QCOMPARE(uint8_t(frame.header[23]), sum);
            if (key && small) {
                QCOMPARE(frame.header.mid(24),
                         QByteArray::fromRawData("\x80\x00", 2)
                             + char(width / 8) + char(height / 8) + "\x81\xFF\x02\x19");
            } else if (key) {
                QCOMPARE(frame.header.mid(24, 4), QByteArray("\x82\0\0\0", 4));
                QCOMPARE(int(U16(frame.header, 28)), width);
                QCOMPARE(int(U16(frame.header, 30)), height);
                QCOMPARE(frame.header.mid(32), QByteArray("\x81\xFF\x02\x19"));
            }
            QCOMPARE(frame.trailer.left(4), QByteArray("tqav"));
            QCOMPARE(U32(frame.trailer, 4), total);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        LogCapture::Install();
        m_clip1080 = Clip(1920, 1080, 12);
        QVERIFY2(!m_clip1080.isEmpty(), "ffmpeg made no clip");
    }

    // Runs before each row. The fake is reset before SDK_Init, so no queued results or handles of
    // an earlier row reach the new session, and the log is cleared last, so lines written during
    // the start don't count.
    void init()
    {
        Fake::Instance().Reset();
        QCOMPARE(SDK_Init(nullptr, 0, 0), 0);
        PieceCollector::Clear();
        LogCapture::Clear();
    }

    // QtTest calls this after a failed row too, so an early return from a test doesn't leave the
    // SDK initialised for the next one.
    void cleanup() { SDK_CleanUp(); }

    // The rows change just the way the bytes are cut and the length of the start codes. The test
    // compares all of them with the access units of the unchanged clip.
    void everySplitGivesTheSameFrames_data()
    {
        QTest::addColumn<std::vector<std::vector<uint8_t>>>("chunks");
        const QByteArray clip = m_clip1080;
        const QByteArray shortCodes = plugtest::WithShortStartCodes(clip);
        QTest::newRow("per NAL unit") << plugtest::PerNal(clip);
        QTest::newRow("per access unit") << plugtest::PerAccessUnit(clip);
        QTest::newRow("whole clip at once") << Chunks(clip, clip.size());
        QTest::newRow("random chunks, seed 1") << plugtest::RandomChunks(clip, 1);
        QTest::newRow("random chunks, seed 2") << plugtest::RandomChunks(clip, 2);
        QTest::newRow("one byte at a time") << Chunks(clip, 1);
        QTest::newRow("3-byte start codes per NAL unit") << plugtest::PerNal(shortCodes);
        QTest::newRow("3-byte start codes, random chunks")
            << plugtest::RandomChunks(shortCodes, 3);
    }
    void everySplitGivesTheSameFrames()
    {
        QFETCH(std::vector<std::vector<uint8_t>>, chunks);
        const int play = OpenPlay();
        QVERIFY(play > 0);
        Feed(play, chunks);
        const auto pieces = PieceCollector::Pieces();
        for (const auto &piece : pieces) {
            QCOMPARE(piece.kind, int(SDK_DATA_REAL));
            QCOMPARE(piece.id, CallerId);
            QCOMPARE(piece.user, CallerUser);
            QCOMPARE(piece.flag, 0);
            QCOMPARE(piece.dataType, 2);
        }
        // The callback gets a frame as three pieces: header, payload and trailer. A remainder
        // would mean that a frame was left half delivered.
        QCOMPARE(pieces.size() % 3, size_t(0));
        // A frame leaves when the next begins: the clip's last picture stays collected.
        auto expected = plugtest::AccessUnits(m_clip1080);
        expected.pop_back();
        CheckFrames(plugtest::FramesOf(pieces), expected, 0, 1920, 1080);
        for (const BuiltFrame &frame : plugtest::FramesOf(pieces)) {
            QVERIFY(!frame.payload.contains(QByteArray("\xFF\0\0\1", 4)));
            // The rows with 3-byte start codes must come out with 4-byte ones as well, since the
            // parser writes one form whatever it was given.
            for (const auto &nal : plugtest::CutNals(frame.payload))
                QCOMPARE(nal.startCode, size_t(4));
        }
    }

    // A key frame's parameter sets and SEI travel with its first slice, however long the SEI
    // (here too long to be merged with the NAL units after it): a frame of parameter sets
    // alone would make the stream one frame a group longer than it is.
    void parameterSetsTravelWithTheKeyFrame_data()
    {
        QTest::addColumn<int>("split");
        QTest::newRow("per access unit") << 0;
        QTest::newRow("whole stream at once") << 1;
        QTest::newRow("one byte at a time") << 2;
        // As the ONVIF stand-in delivers: each access unit marked as ending there.
        QTest::newRow("per access unit, each marked as its end") << 3;
    }
    // Feeds seven access units, three of them key pictures, and expects each payload to equal its
    // unit byte for byte. With splits 0 and 3 the frames are also counted after each chunk, which
    // shows when a frame leaves and not just that it does.
    void parameterSetsTravelWithTheKeyFrame()
    {
        QFETCH(int, split);
        SpsFields high;
        high.profile = 100;
        const QByteArray sps = QByteArray("\0\0\0\1\x67", 5) + Escape(SpsRbsp(high));
        const QByteArray pps("\0\0\0\1\x68\xCE\x38\x80", 8);
        const QByteArray sei = QByteArray("\0\0\0\1\x06", 5) + QByteArray(400, '\x55');
        const auto slice = [](char header, int frameNum) -> QByteArray {
            BitWriter w;
            w.Ue(0);
            w.Ue(header == '\x61' ? 7 : 5);
            w.Ue(0);
            // The mask keeps frame_num within its 4 bits, since first + 2 can pass 15 and then
            // wraps to 0 or above.
            w.Bits(uint64_t(frameNum & 15), 4);
            return QByteArray("\0\0\0\1", 4) + header + w.Finish()
                   + QByteArray(300, '\xFF');
        };
        // The key picture's frame_num differs from what the parameter set's bytes give when
        // they are read as a slice header.
        const QByteArray spsPayload = sps.mid(5);
        const int first = 1 + videoheaders::ReadFrameNum(
                                  reinterpret_cast<const uint8_t *>(spsPayload.constData()),
                                  size_t(spsPayload.size()), 4);
        const QByteArray key = sps + pps + sei + slice('\x61', first);
        // Without SEI the parameter sets are short enough to be merged with the slice.
        const QByteArray shortKey = sps + pps + slice('\x61', first);
        const QList<QByteArray> units = {key, slice('\x41', first + 1), slice('\x41', first + 2),
                                         shortKey, slice('\x41', first + 1), key,
                                         slice('\x41', first + 1)};
        std::vector<std::vector<uint8_t>> chunks;
        QByteArray stream;
        for (const QByteArray &unit : units) {
            stream += unit;
            if (split == 0 || split == 3)
                chunks.emplace_back(unit.begin(), unit.end());
        }
        if (split == 1)
            chunks = Chunks(stream, stream.size());
        else if (split == 2)
            chunks = Chunks(stream, 1);
        const int play = OpenPlay();
        QVERIFY(play > 0);
        const bool marked = split == 3;
        if (split == 0 || marked) {
            // A frame leaves as soon as the first bytes of the next access unit came, or with
            // its own last bytes when they are marked as its end.
            for (size_t i = 0; i < chunks.size(); ++i) {
                // After chunk i an unmarked stream has given i frames, because unit i is still
                // being collected. A marked one has given i + 1.
                Feed(play, {chunks[i]}, marked ? OD_DATA_UNIT_END : 0);
                QCOMPARE(plugtest::FramesOf(PieceCollector::Pieces()).size(),
                         marked ? i + 1 : i);
            }
        } else {
            Feed(play, chunks);
        }
        const std::vector<BuiltFrame> frames = plugtest::FramesOf(PieceCollector::Pieces());
        // Unmarked, the last unit stays collected until the next begins.
        QCOMPARE(frames.size(), size_t(marked ? units.size() : units.size() - 1));
        for (size_t i = 0; i < frames.size(); ++i) {
            QCOMPARE(frames[i].payload, units[int(i)]);
            // Both kinds of key unit, with and without SEI, begin with the parameter set, while
            // the P slices do not.
            const bool isKey = units[int(i)].startsWith(sps);
            QCOMPARE(uint8_t(frames[i].header[4]), uint8_t(isKey ? 0xFD : 0xFC));
        }
    }

    // The sizes pick both header forms for different reasons. 1366 leaves a remainder of 6 when
    // divided by 8, and 636 leaves 4. 2560 divides evenly, but 2560 / 8 = 320 is too large for one
    // byte. 352x288 fits the short form as 44 and 36.
    void keyFrameHeaderFollowsThePictureSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("profile");
        QTest::newRow("1366x768: width not a multiple of 8, 0x82")
            << 1366 << 768 << "yuv420p" << QString();
        QTest::newRow("2560x1440: above 2047, 0x82") << 2560 << 1440 << "yuv420p" << QString();
        QTest::newRow("High 4:4:4 352x288, 0x80") << 352 << 288 << "yuv444p" << "high444";
        QTest::newRow("636x360: odd macroblock crop") << 636 << 360 << "yuv420p" << QString();
    }
    void keyFrameHeaderFollowsThePictureSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, format);
        QFETCH(QString, profile);
        const QByteArray clip = Clip(width, height, 6, format, profile);
        QVERIFY(!clip.isEmpty());
        const int play = OpenPlay();
        Feed(play, plugtest::PerNal(clip));
        auto expected = plugtest::AccessUnits(clip);
        expected.pop_back();
        CheckFrames(plugtest::FramesOf(PieceCollector::Pieces()), expected, 0, width, height);
    }

    void firstFrameIsAtTheEpoch()
    {
        const int play = OpenPlay();
        Feed(play, plugtest::PerAccessUnit(m_clip1080));
        const auto frames = plugtest::FramesOf(PieceCollector::Pieces());
        // Guards the reads of frames[0] to frames[2] below.
        QVERIFY(frames.size() > 2);
        // 1970-01-01 00:00:00: day 1, month 1, year bits (70 + 28) mod 64 = 34.
        QCOMPARE(U32(frames[0].header, 16), (34u << 26) | (1u << 22) | (1u << 17));
        QCOMPARE(U16(frames[1].header, 20), uint16_t(40000));
        QCOMPARE(U16(frames[2].header, 20), uint16_t(80000 & 0xFFFF));
    }

    // With unit 0 gone, the P pictures 1 to 4 have no key frame to start from and are dropped.
    // Output begins at unit 5 with sequence 0, so dropped pictures use up no sequence numbers and
    // no clock time.
    void nothingBeforeTheFirstKeyFrame()
    {
        auto units = plugtest::PerAccessUnit(m_clip1080);
        const auto expectedAll = plugtest::AccessUnits(m_clip1080);
        // States what the test needs of the clip: if the key frames lay elsewhere, the index 5
        // below would be wrong.
        QVERIFY(!expectedAll[1].key && expectedAll[5].key);
        units.erase(units.begin()); // the stream starts with P frames
        const int play = OpenPlay();
        Feed(play, units);
        std::vector<AccessUnit> expected(expectedAll.begin() + 5, expectedAll.end() - 1);
        CheckFrames(plugtest::FramesOf(PieceCollector::Pieces()), expected, 0, 1920, 1080);
    }

    // Both opens get handle 100 from the fake. Units 0 to 3 go in before the second open, when
    // unit 3 is still being collected, and the rest after it. The frames must read as one run from
    // sequence 0, with unit 3 neither lost nor cut.
    void reusedHandleKeepsSequenceAndClock()
    {
        Fake::Instance().Queue("OD_SDK_RealPlay", 100);
        Fake::Instance().Queue("OD_SDK_RealPlay", 100);
        const auto units = plugtest::PerAccessUnit(m_clip1080);
        const int play = OpenPlay();
        QCOMPARE(play, 100);
        Feed(play, {units.begin(), units.begin() + 4});
        QCOMPARE(OpenPlay(), 100);
        Feed(play, {units.begin() + 4, units.end()});
        auto expected = plugtest::AccessUnits(m_clip1080);
        expected.pop_back();
        CheckFrames(plugtest::FramesOf(PieceCollector::Pieces()), expected, 0, 1920, 1080);
    }

    void sixPiecesAreAnEncodeError()
    {
        // Static because the sink is a plain function pointer and its lambda can't capture a
        // local. It is cleared since a static would keep lines from an earlier run.
        static std::vector<std::string> logged;
        logged.clear();
        bt::set_log_sink([](const char *text) { logged.emplace_back(text); });
        struct Listener : tqstream2::build_listener
        {
            int frames = 0;
            int OnVideoFrame(const tqstream2::FrameInfo &, intptr_t) override { return ++frames; }
            int OnAudioFrame(const tqstream2::FrameInfo &, intptr_t) override { return 0; }
        } listener;
        tqstream2::stream_build builder(0, &listener);
        tqstream2::FrameInfo frame;
        const uint8_t byte = 0;
        frame.pieceCount = 6;
        for (int i = 0; i < 6; ++i) {
            frame.pieces[i] = &byte;
            frame.lengths[i] = 1;
        }
        // Six pieces are refused with a log line and the listener isn't called. Five pieces from
        // the same builder then pass, so the error leaves it usable.
        builder.Build(frame);
        frame.pieceCount = 5;
        builder.Build(frame);
        // The sink is taken out before the comparisons, because a failing QCOMPARE returns at once
        // and would leave it installed.
        bt::set_log_sink(nullptr);
        QCOMPARE(listener.frames, 1);
        QCOMPARE(logged, std::vector<std::string>{"video encode data error\n"});
    }

    void sequenceParameterSetSizes_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        SpsFields base;
        QTest::newRow("baseline 640x480") << Escape(SpsRbsp(base)) << true << 640 << 480;
        SpsFields cropped = base;
        // (119 + 1) * 16 = 1920 less 1 * 2 gives 1918, and (67 + 1) * 16 = 1088 less 4 * 2 gives
        // 1080. SpsRbsp also writes a left crop of 3 and a top crop of 5; if they counted, the
        // size would be 1912x1070.
        cropped.widthMbsMinus1 = 119;
        cropped.heightMapUnitsMinus1 = 67;
        cropped.cropBottom = 4;
        cropped.cropRight = 1;
        QTest::newRow("right and bottom crop in units of 2, left and top ignored")
            << Escape(SpsRbsp(cropped)) << true << 1918 << 1080;
        SpsFields field = base;
        // Without frame_mbs_only a map unit covers two macroblock rows: (17 + 1) * 16 * 2 = 576,
        // and (44 + 1) * 16 = 720.
        field.frameMbsOnly = false;
        field.widthMbsMinus1 = 44;
        field.heightMapUnitsMinus1 = 17;
        QTest::newRow("field coding doubles the height")
            << Escape(SpsRbsp(field)) << true << 720 << 576;
        SpsFields pocOne = base;
        pocOne.pocType = 1;
        QTest::newRow("pic_order_cnt_type 1 skipped") << Escape(SpsRbsp(pocOne)) << true << 640
                                                      << 480;
        SpsFields pocZero = base;
        pocZero.pocType = 0;
        QTest::newRow("pic_order_cnt_type 0 skipped") << Escape(SpsRbsp(pocZero)) << true << 640
                                                      << 480;
        SpsFields escaped = base;
        escaped.refFrames = uint64_t(1) << 26; // a long run of zero bits
        const QByteArray escapedPayload = Escape(SpsRbsp(escaped));
        // Makes sure the row tests what its name says. The code for 2^26 starts with 26 zero bits,
        // which cover at least two whole bytes however they are aligned, so Escape has to insert a
        // 3.
        QVERIFY(escapedPayload.contains(QByteArray("\0\0\3", 3)));
        QTest::newRow("emulation-prevention bytes removed first")
            << escapedPayload << true << 640 << 480;
        SpsFields high444 = base;
        high444.profile = 244;
        high444.chromaFormat = 3;
        high444.scalingMatrix = true;
        QTest::newRow("High 4:4:4 with 12 scaling lists")
            << Escape(SpsRbsp(high444)) << true << 640 << 480;
        SpsFields high = base;
        high.profile = 100;
        high.scalingMatrix = true;
        QTest::newRow("High with 8 scaling lists") << Escape(SpsRbsp(high)) << true << 640 << 480;
        SpsFields multiview = base;
        multiview.profile = 118;
        QTest::newRow("profile 118 takes the chroma branch")
            << Escape(SpsRbsp(multiview)) << true << 640 << 480;
        SpsFields wide = base;
        // (5000 + 1) * 16 = 80016, which is above the 65535 that 16 bits hold.
        wide.widthMbsMinus1 = 5000;
        QTest::newRow("width past 16 bits fails") << Escape(SpsRbsp(wide)) << false << 0 << 0;
        SpsFields bigLog2 = base;
        bigLog2.log2Minus4 = 13;
        QTest::newRow("log2_max_frame_num_minus4 above 12 fails")
            << Escape(SpsRbsp(bigLog2)) << false << 0 << 0;
        SpsFields zero = base;
        // One macroblock of 16 pixels less a crop of 8 * 2 leaves a width of 0.
        zero.widthMbsMinus1 = 0;
        zero.cropRight = 8;
        QTest::newRow("zero width after the crop fails") << Escape(SpsRbsp(zero)) << false << 0
                                                         << 0;
        // The first three bytes are profile, flags and level, and the next two end 7 bits into the
        // 11-bit code of the width.
        QTest::newRow("cut mid-field fails") << Escape(SpsRbsp(base)).left(5) << false << 0 << 0;
        // After the three fixed bytes come 16 zero bits and no 1, so the zero prefix never ends
        // within the data.
        QTest::newRow("Exp-Golomb running off the end fails")
            << QByteArray("\x42\x00\x1E\x00\x00", 5) << false << 0 << 0;
        QTest::newRow("empty") << QByteArray() << false << 0 << 0;
    }
    void sequenceParameterSetSizes()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, read);
        QFETCH(int, width);
        QFETCH(int, height);
        uint32_t w = 0;
        uint32_t h = 0;
        const auto *bytes = reinterpret_cast<const uint8_t *>(payload.constData());
        QCOMPARE(videoheaders::ReadSpsPictureSize(bytes, size_t(payload.size()), &w, &h), read);
        // The size is compared only for a successful read. For the failing rows the return value
        // alone counts.
        if (read) {
            QCOMPARE(int(w), width);
            QCOMPARE(int(h), height);
        }
    }

    void frameNumReads_data()
    {
        QTest::addColumn<int>("log2");
        QTest::addColumn<int>("frameNum");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("expected");
        QTest::newRow("4 bits") << 4 << 9 << 8 << 9;
        QTest::newRow("16 bits") << 16 << 40000 << 8 << 40000;
        QTest::newRow("no parameter set: 0") << 0 << 9 << 8 << 0;
        // The three codes before frame_num take 1, 5 and 1 bits, so the field covers bits 7 to 22.
        // Two bytes hold just 9 of its 16 bits, and the read gives 0 and not a partial value.
        QTest::newRow("cut before the field: 0") << 16 << 40000 << 2 << 0;
    }
    void frameNumReads()
    {
        QFETCH(int, log2);
        QFETCH(int, frameNum);
        QFETCH(int, bytes);
        QFETCH(int, expected);
        BitWriter w;
        w.Ue(0);
        w.Ue(5);
        w.Ue(0);
        // With log2 = 0 the slice still holds a 4-bit 9, so the expected 0 shows that the reader
        // doesn't guess a length.
        w.Bits(uint64_t(frameNum), log2 > 0 ? log2 : 4);
        QByteArray slice = w.Finish() + QByteArray(8, '\xAA');
        slice = slice.left(bytes);
        QCOMPARE(videoheaders::ReadFrameNum(reinterpret_cast<const uint8_t *>(slice.constData()),
                                            size_t(slice.size()), log2),
                 expected);
    }

    void mpeg4VisualSize()
    {
        const QString name = m_folder.filePath("clip.m4v");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc2=size=352x288:rate=25", "-frames:v", "1", "-c:v",
                                "mpeg4", "-f", "m4v", name});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray clip = file.readAll();
        uint32_t width = 0;
        uint32_t height = 0;
        QVERIFY(videoheaders::FindPictureSize(reinterpret_cast<const uint8_t *>(clip.constData()),
                                              size_t(clip.size()), &width, &height));
        QCOMPARE(int(width), 352);
        QCOMPARE(int(height), 288);
        // Cut inside the layer header: no size.
        const int layer = clip.indexOf(QByteArray("\0\0\1\x20", 4));
        // The third argument below is a length from the start of the clip: it keeps the 4-byte
        // start code of the layer and 2 bytes of its header, too few to reach the width. The check
        // comes first because indexOf gives -1 when nothing is found.
        QVERIFY(layer > 0);
        QVERIFY(!videoheaders::ReadMpeg4PictureSize(
            reinterpret_cast<const uint8_t *>(clip.constData()), size_t(layer + 6), &width,
            &height));
    }

    // Each row gives a bad stream, the log line it must cause, or an empty string for no check,
    // and whether frames come from the sound clip fed afterwards.
    void badInputIsDropped_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("framesAfter");
        const QByteArray clip = m_clip1080;
        QTest::newRow("no start code at all") << QByteArray(100000, '\x5A') << QString() << true;
        QByteArray garbage;
        for (const auto &unit : plugtest::PerAccessUnit(clip))
            garbage += QByteArray(37, '\x7E') + QByteArray(reinterpret_cast<const char *>(
                                                               unit.data()), int(unit.size()));
        QTest::newRow("garbage between units") << garbage << QString() << true;
        QByteArray truncated;
        // Keeps just over half of each unit, so 100 bytes become 51. Long units keep their start
        // code and header, and the next start code comes before their data is complete.
        for (const auto &nal : plugtest::PerNal(clip))
            truncated += QByteArray(reinterpret_cast<const char *>(nal.data()),
                                    int(nal.size() / 2 + 1));
        QTest::newRow("every NAL unit truncated") << truncated << QString() << true;
        SpsFields wide;
        wide.widthMbsMinus1 = 5000;
        QTest::newRow("size past 16 bits: no frames")
            << SliceStream(Escape(SpsRbsp(wide)), {0, 1, 2, 3}, 400) << QString() << true;
        QTest::newRow("SPS cut mid-field")
            << SliceStream(Escape(SpsRbsp(SpsFields())).left(3), {0, 1, 2}, 400) << QString()
            << true;
        QList<int> endless;
        // All 140 slices have frame_num 0, so nothing marks the start of a new picture. At 65536
        // filler bytes a slice, the 8388608-byte limit is passed after about 128 slices, and 140
        // go well beyond it.
        for (int i = 0; i < 140; ++i)
            endless << 0;
        QTest::newRow("endless access unit")
            << SliceStream(Escape(SpsRbsp(SpsFields())), endless, 64 * 1024)
            << "stream 100: an access unit passes 8388608 bytes and is dropped" << true;
        QTest::newRow("one NAL unit past the input bound")
            << QByteArray("\0\0\0\1\x41", 5) + QByteArray(9 * 1024 * 1024, '\xFF')
            << "stream 100: a NAL unit passes the input bound, 8388608 bytes dropped" << true;
    }
    void badInputIsDropped()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QString, logged);
        QFETCH(bool, framesAfter);
        // Fixes the handle at 100, the number that the expected log lines name.
        Fake::Instance().Queue("OD_SDK_RealPlay", 100);
        const int play = OpenPlay();
        Feed(play, Chunks(stream, 4096));
        if (!logged.isEmpty())
            QVERIFY2(LogCapture::Has(logged.toStdString()), qPrintable(logged));
        // The stream goes on: a sound clip afterwards gives key frames of its size.
        PieceCollector::Clear();
        Feed(play, plugtest::PerAccessUnit(m_clip1080));
        // The last picture of a pass stays collected until another begins, so the second pass
        // pushes out the end of the first and brings further key frames. Leftovers of the bad
        // stream may spoil the start of the first pass without failing the test.
        Feed(play, plugtest::PerAccessUnit(m_clip1080));
        const auto frames = plugtest::FramesOf(PieceCollector::Pieces());
        QCOMPARE(!frames.empty(), framesAfter);
        int keys = 0;
        for (const BuiltFrame &frame : frames) {
            if (uint8_t(frame.header[4]) == 0xFD) {
                ++keys;
                // Bytes 26 and 27 hold width / 8 and height / 8: 1920 / 8 = 240 and 1080 / 8 =
                // 135. A size kept from the bad stream, such as 640x480, would show here as 80 and
                // 60.
                QCOMPARE(uint8_t(frame.header[26]), uint8_t(240));
                QCOMPARE(uint8_t(frame.header[27]), uint8_t(135));
            }
        }
        QVERIFY(keys >= 2);
    }
};

QTEST_GUILESS_MAIN(CamStdPlugParser)
#include "tst_camstdplug_parser.moc"

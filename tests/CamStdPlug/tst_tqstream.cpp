/*
 * Checks the frame builder and the frame reader of tqstream2, first against fixed bytes and then
 * against each other. A helper fills a frame description, the builder hands the finished pieces to
 * a listener, and the listener joins them into one byte string. The layout tests inspect that
 * string directly, while the reader tests join several of them, with stream headers or damage
 * between, and feed the result to a reader that is asked for items until it has none left.
 */
#include "tqstream2/frame_reader.h"
#include "tqstream2/stream_build.h"
#include "tqstream2/stream_header.h"

#include <QtTest>

#include <QRandomGenerator>

#include <cstring>
#include <vector>

using namespace tqstream2;

namespace {

// Collects every built frame as one contiguous byte string.
class Collector : public build_listener
{
public:
    int OnVideoFrame(const FrameInfo &frame, intptr_t context) override
    {
        contexts.push_back(context);
        pieceCounts.push_back(frame.pieceCount);
        QByteArray bytes;
        // Copies the pieces in order, since the pointers belong to the frame's sender and the
        // tests look at the bytes after Build has returned.
        for (uint32_t i = 0; i < frame.pieceCount; ++i)
            bytes.append(reinterpret_cast<const char *>(frame.pieces[i]), int(frame.lengths[i]));
        frames.push_back(bytes);
        return 1;
    }
    int OnAudioFrame(const FrameInfo &, intptr_t) override { return 0; }

    std::vector<QByteArray> frames;
    std::vector<uint32_t> pieceCounts;
    std::vector<intptr_t> contexts;
};

// Returns the bytes of the one frame built, or an empty array if the listener got none, as happens
// when Build refuses the frame.
QByteArray build(const FrameInfo &frame)
{
    Collector collector;
    stream_build builder(0, &collector);
    builder.Build(frame);
    return collector.frames.empty() ? QByteArray() : collector.frames.front();
}

// The frame holds only a pointer to the payload, so the payload must live until Build has run. A
// temporary is fine when build() is called in the same expression, as readerSkipsDamage_data does.
// Sequence and time are the same for each frame made here, so tests tell frames apart by payload.
FrameInfo makeFrame(uint8_t type, uint16_t width, uint16_t height, const QByteArray &payload,
                    uint8_t mediaKind = MEDIA_H264)
{
    FrameInfo frame;
    frame.mediaKind = mediaKind;
    frame.frameType = type;
    frame.width = width;
    frame.height = height;
    frame.sequence = 7;
    frame.seconds = 1797422400; // 2026-12-16 12:00:00 UTC
    // More than a million on purpose of no real time: headerFields expects just the low 16 bits,
    // 0x5678, in the header.
    frame.microseconds = 0x12345678;
    frame.pieceCount = 1;
    frame.pieces[0] = reinterpret_cast<const uint8_t *>(payload.constData());
    frame.lengths[0] = uint32_t(payload.size());
    return frame;
}

// Plain char may be signed, so without the cast a byte such as 0xFD would turn negative in
// comparisons and in the checksum sum.
uint8_t byteAt(const QByteArray &bytes, int i)
{
    return uint8_t(bytes.at(i));
}

// File-level because the log hook is a plain function pointer and cannot carry an object.
QStringList g_log;
void captureLog(const char *text)
{
    g_log << QString::fromLatin1(text);
}

QByteArray streamHeaderBytes(uint16_t codec, uint16_t width, uint16_t height)
{
    StreamHeader header;
    header.codec = codec;
    header.width = width;
    header.height = height;
    header.vendorKind = 6;
    QByteArray bytes(int(StreamHeaderLength), '\0');
    WriteStreamHeader(reinterpret_cast<uint8_t *>(bytes.data()), header);
    return bytes;
}

} // namespace

class TestTqStream : public QObject
{
    Q_OBJECT

private slots:
    void headerShape_data();
    void headerShape();
    void headerFields();
    void packedTime_data();
    void packedTime();
    void tooManyPiecesAreRefused();
    void streamHeaderRoundTrip();
    void readerReassemblesAnySplit();
    void readerTreatsRepeatedHeaderAsNoOp();
    void readerKeepsCodecOfLastKeyFrame();
    void readerSkipsDamage_data();
    void readerSkipsDamage();
};

// The small form stores width and height divided by 8 in one byte each: 1920 / 8 = 240 = F0 and
// 1080 / 8 = 135 = 87. It needs both to divide evenly and fit a byte; 2560 / 8 = 320 does not fit.
// The long form stores them as 16-bit little-endian numbers, so 2560 = 0x0A00 appears as 00 0A.
// Lengths are given explicitly because the bytes contain zeros.
void TestTqStream::headerShape_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("headerLength");
    QTest::addColumn<QByteArray>("extension");
    QTest::newRow("1080p key: small extension")
        << 0 << 1920 << 1080 << 32 << QByteArray("\x80\x00\xF0\x87\x81\xFF\x02\x19", 8);
    QTest::newRow("1440p key: 2560 is too wide for the small form")
        << 0 << 2560 << 1440 << 36
        << QByteArray("\x82\x00\x00\x00\x00\x0A\xA0\x05\x81\xFF\x02\x19", 12);
    QTest::newRow("1366 is not a multiple of 8")
        << 0 << 1366 << 768 << 36
        << QByteArray("\x82\x00\x00\x00\x56\x05\x00\x03\x81\xFF\x02\x19", 12);
    QTest::newRow("type 3 carries the extension") << 3 << 640 << 360 << 32
                                                  << QByteArray("\x80\x00\x50\x2D\x81\xFF\x02\x19", 8);
    QTest::newRow("other frame: no extension") << 1 << 1920 << 1080 << 24 << QByteArray();
    QTest::newRow("type 2: no extension") << 2 << 1920 << 1080 << 24 << QByteArray();
}

void TestTqStream::headerShape()
{
    QFETCH(int, type);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, headerLength);
    QFETCH(QByteArray, extension);
    const QByteArray payload("\x00\x00\x00\x01\x65\x88", 6);
    const QByteArray bytes = build(makeFrame(uint8_t(type), uint16_t(width), uint16_t(height),
                                             payload));
    // A frame is a 24-byte base header, the extension, the payload and an 8-byte trailer. The
    // 1080p row gives 24 + 8 + 6 + 8 = 46 bytes, and byte 22 holds the extension length, 8.
    QCOMPARE(bytes.size(), headerLength + payload.size() + 8);
    QCOMPARE(byteAt(bytes, 22), uint8_t(headerLength - 24));
    QCOMPARE(bytes.mid(24, headerLength - 24), extension);
    QCOMPARE(bytes.mid(headerLength, payload.size()), payload);
}

void TestTqStream::headerFields()
{
    const QByteArray payload(100, 'x');
    Collector collector;
    stream_build builder(55, &collector);
    QCOMPARE(builder.Build(makeFrame(FRAME_KEY, 1920, 1080, payload, MEDIA_H265)), 1);
    // The builder adds a header piece and a trailer piece around the single payload piece.
    QCOMPARE(collector.pieceCounts.front(), 3u);
    QCOMPARE(collector.contexts.front(), intptr_t(55));
    const QByteArray bytes = collector.frames.front();
    QCOMPARE(bytes.left(4), QByteArray("TQAV"));
    QCOMPARE(byteAt(bytes, 4), uint8_t(0xFD));
    const uint32_t total = uint32_t(bytes.size());
    // The length at offset 12 covers the whole frame, trailer included: 32 + 100 + 8 = 140. The
    // trailer's last four bytes repeat it.
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 12), total);
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 8), 7u);
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 20), quint16(0x5678));
    // The checksum in byte 23 is the sum of the 23 bytes before it, modulo 256. It covers neither
    // extension nor payload.
    unsigned sum = 0;
    for (int i = 0; i < 23; ++i)
        sum += byteAt(bytes, i);
    QCOMPARE(byteAt(bytes, 23), uint8_t(sum));
    // H.265 is media kind 1, codec byte 5.
    QCOMPARE(byteAt(bytes, 30), uint8_t(5));
    QCOMPARE(bytes.right(8).left(4), QByteArray("tqav"));
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + bytes.size() - 4), total);
}

// Packed from the low bit up: seconds and minutes in 6 bits each, hour and day in 5 each, month in
// 4 and year in 6. The year is stored modulo 64 counted from 2000, so 26 stands for 2026.
void TestTqStream::packedTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<uint>("packed");
    // 1970-01-01 00:00:00: day 1, month 1, year bits (70 + 28) mod 64 = 34.
    QTest::newRow("epoch") << qint64(0) << uint(1u << 17 | 1u << 22 | 34u << 26);
    // 2026-12-16 12:34:56: year bits 26.
    QTest::newRow("2026") << qint64(1797424496)
                          << uint(56u | 34u << 6 | 12u << 12 | 16u << 17 | 12u << 22 | 26u << 26);
    // 2000-01-01: year bits 0.
    QTest::newRow("2000") << qint64(946684800) << uint(1u << 17 | 1u << 22);
}

void TestTqStream::packedTime()
{
    QFETCH(qint64, seconds);
    QFETCH(uint, packed);
    QCOMPARE(uint(PackTime(seconds)), packed);
    // Six year bits cannot tell 1970 from 2034, as both give 34, so the way back is checked from
    // 2000 on only.
    if (seconds >= 946684800)
        QCOMPARE(qint64(UnpackTime(packed)), seconds);
}

void TestTqStream::tooManyPiecesAreRefused()
{
    stream_build::SetLogFunction(&captureLog);
    g_log.clear();
    const QByteArray payload("abc");
    FrameInfo frame = makeFrame(FRAME_OTHER, 16, 16, payload);
    frame.pieceCount = 6;
    for (int i = 0; i < 6; ++i) {
        frame.pieces[i] = reinterpret_cast<const uint8_t *>(payload.constData());
        frame.lengths[i] = 3;
    }
    Collector collector;
    stream_build builder(0, &collector);
    // Six pieces are one too many: Build returns -1, logs one line and never calls the listener.
    QCOMPARE(builder.Build(frame), -1);
    QVERIFY(collector.frames.empty());
    QCOMPARE(g_log, QStringList{"video encode data error\n"});
    // Five pieces still build.
    frame.pieceCount = 5;
    QCOMPARE(builder.Build(frame), 1);
    // Five payload pieces plus header and trailer.
    QCOMPARE(collector.pieceCounts.front(), 7u);
    // The log hook is static and would stay set for the tests that follow.
    stream_build::SetLogFunction(nullptr);
}

void TestTqStream::streamHeaderRoundTrip()
{
    const QByteArray bytes = streamHeaderBytes(CODEC_H265, 640, 360);
    QCOMPARE(bytes.left(4), QByteArray("KVSH"));
    StreamHeader read;
    QVERIFY(ReadStreamHeader(reinterpret_cast<const uint8_t *>(bytes.constData()), 40, &read));
    QCOMPARE(read.codec, uint16_t(CODEC_H265));
    QCOMPARE(read.width, uint16_t(640));
    QCOMPARE(read.vendorKind, uint16_t(6));
    // One byte short of the 40-byte header must be refused, and so must an unknown value in byte
    // 4.
    QVERIFY(!ReadStreamHeader(reinterpret_cast<const uint8_t *>(bytes.constData()), 39, &read));
    QByteArray badVersion = bytes;
    badVersion[4] = 9;
    QVERIFY(!ReadStreamHeader(reinterpret_cast<const uint8_t *>(badVersion.constData()), 40,
                              &read));
}

void TestTqStream::readerReassemblesAnySplit()
{
    QByteArray stream = streamHeaderBytes(CODEC_H264, 640, 360);
    QList<QByteArray> payloads;
    for (int i = 0; i < 20; ++i) {
        // Payloads grow from 50 to 753 bytes, each with its own letter, so lost, swapped or merged
        // frames show up in the comparison.
        payloads << QByteArray(50 + i * 37, char('a' + i));
        stream += build(makeFrame(i % 5 == 0 ? FRAME_KEY : FRAME_OTHER, 640, 360, payloads.last()));
    }
    // A split of 1 cuts inside each field, while the last value feeds the whole stream at once.
    // The results must not depend on the split.
    for (int split : {1, 3, 7, 64, 1000, stream.size()}) {
        frame_reader reader;
        QList<QByteArray> seen;
        int headers = 0;
        for (int at = 0; at < stream.size(); at += split) {
            reader.Feed(reinterpret_cast<const uint8_t *>(stream.constData()) + at,
                        size_t(qMin(split, stream.size() - at)));
            ParsedFrame frame;
            // Drains the reader after each feed, because one chunk can complete several items or
            // none.
            for (;;) {
                const auto item = reader.Next(&frame);
                if (item == frame_reader::Item::None)
                    break;
                QVERIFY(item != frame_reader::Item::Error);
                if (item == frame_reader::Item::StreamHeader)
                    ++headers;
                else
                    seen << QByteArray(reinterpret_cast<const char *>(frame.payload),
                                       int(frame.payloadLength));
            }
        }
        QCOMPARE(headers, 1);
        QCOMPARE(seen, payloads);
        // Nothing may remain: the stream ends exactly at a frame's end.
        QCOMPARE(reader.Buffered(), size_t(0));
    }
}

void TestTqStream::readerTreatsRepeatedHeaderAsNoOp()
{
    const QByteArray payload(40, 'p');
    QByteArray stream = streamHeaderBytes(CODEC_H264, 640, 360);
    stream += build(makeFrame(FRAME_KEY, 640, 360, payload));
    stream += streamHeaderBytes(CODEC_H264, 640, 360); // repeated: no-op
    stream += build(makeFrame(FRAME_OTHER, 640, 360, payload));
    stream += streamHeaderBytes(CODEC_H265, 640, 360); // codec changed: reported
    frame_reader reader;
    reader.Feed(reinterpret_cast<const uint8_t *>(stream.constData()), size_t(stream.size()));
    QList<frame_reader::Item> items;
    ParsedFrame frame;
    StreamHeader header;
    // The header is passed in as well, so after the loop it holds the last one reported, which
    // must be the H.265 one. Five parts go in and four items come out.
    for (auto item = reader.Next(&frame, &header); item != frame_reader::Item::None;
         item = reader.Next(&frame, &header))
        items << item;
    using Item = frame_reader::Item;
    QCOMPARE(items, (QList<Item>{Item::StreamHeader, Item::Frame, Item::Frame, Item::StreamHeader}));
    QCOMPARE(header.codec, uint16_t(CODEC_H265));
}

void TestTqStream::readerKeepsCodecOfLastKeyFrame()
{
    const QByteArray payload(30, 'k');
    QByteArray stream = build(makeFrame(FRAME_KEY, 1366, 768, payload, MEDIA_H265));
    // The size 0 x 0 and H.264 given here never reach the stream, since this frame type has no
    // extension. The reader must fill in 1366 x 768 and H.265 from the key frame before it. No
    // stream header is fed, so frames have to be readable without one.
    stream += build(makeFrame(FRAME_OTHER, 0, 0, payload, MEDIA_H264));
    frame_reader reader;
    reader.Feed(reinterpret_cast<const uint8_t *>(stream.constData()), size_t(stream.size()));
    ParsedFrame frame;
    QCOMPARE(reader.Next(&frame), frame_reader::Item::Frame);
    QCOMPARE(frame.mediaKind, int(MEDIA_H265));
    QCOMPARE(frame.width, uint16_t(1366));
    QCOMPARE(frame.seconds, int64_t(1797422400));
    QCOMPARE(reader.Next(&frame), frame_reader::Item::Frame);
    // Only key frames carry the codec: the other frame keeps the stream's.
    QCOMPARE(frame.frameType, uint8_t(FRAME_OTHER));
    QCOMPARE(frame.mediaKind, int(MEDIA_H265));
    QCOMPARE(frame.height, uint16_t(768));
}

void TestTqStream::readerSkipsDamage_data()
{
    QTest::addColumn<QByteArray>("damage");
    const QByteArray good = build(makeFrame(FRAME_OTHER, 16, 16, QByteArray(20, 'g')));
    QByteArray badChecksum = good;
    badChecksum[23] = char(badChecksum[23] + 1);
    QByteArray badTrailer = good;
    // The first letter of the trailer mark, which leaves the header and its checksum intact.
    badTrailer[badTrailer.size() - 8] = 'X';
    QByteArray huge = good;
    // A reader that believed this length would wait for about 2 GB and never reach the good frame
    // behind it.
    qToLittleEndian<quint32>(0x7FFFFFF0u, huge.data() + 12);
    // Recompute the checksum so only the length is wrong.
    unsigned sum = 0;
    for (int i = 0; i < 23; ++i)
        sum += uint8_t(huge[i]);
    huge[23] = char(sum);
    // The garbage ends with the first letters of a frame mark, directly before a real frame, so
    // the reader must not lose that frame while rejecting the false start.
    QTest::newRow("garbage") << QByteArray("\x01\x02garbage\x00TQA", 12);
    QTest::newRow("bad checksum") << badChecksum;
    QTest::newRow("bad trailer") << badTrailer;
    QTest::newRow("oversized length") << huge;
    // Padded to the full 40 bytes, so it is refused for its content and not for being short.
    QTest::newRow("bad stream header") << QByteArray("KVSH\x09\x00", 6) + QByteArray(34, '\0');
}

void TestTqStream::readerSkipsDamage()
{
    QFETCH(QByteArray, damage);
    const QByteArray before(25, 'b');
    const QByteArray after(33, 'a');
    const QByteArray stream = build(makeFrame(FRAME_OTHER, 16, 16, before)) + damage +
                              build(makeFrame(FRAME_OTHER, 16, 16, after));
    frame_reader reader;
    reader.Feed(reinterpret_cast<const uint8_t *>(stream.constData()), size_t(stream.size()));
    QList<QByteArray> seen;
    int errors = 0;
    ParsedFrame frame;
    // The bound turns a reader that never runs dry into an ended loop instead of a hang.
    for (int guard = 0; guard < 10000; ++guard) {
        const auto item = reader.Next(&frame);
        if (item == frame_reader::Item::None)
            break;
        if (item == frame_reader::Item::Error)
            ++errors;
        else if (item == frame_reader::Item::Frame)
            seen << QByteArray(reinterpret_cast<const char *>(frame.payload),
                               int(frame.payloadLength));
    }
    // The good frames on both sides survive; the damage is reported, never taken as a frame.
    QCOMPARE(seen, (QList<QByteArray>{before, after}));
    // Only a minimum is checked, as one damaged stretch may be reported in several errors.
    QVERIFY(errors >= 1);
    QVERIFY(reader.SkippedBytes() > 0);
}

QTEST_APPLESS_MAIN(TestTqStream)
#include "tst_tqstream.moc"

/*
 * Wraps an encoded picture in the TQAV framing and passes it on without copying the payload. Build
 * checks the input, has WriteHeader and WriteTrailer fill two small stack buffers, and gives the
 * listener a piece list made of the header, the caller's own pointers and the trailer. The
 * mappings for codecs, frame types and times come in pairs, one per direction, and have to be
 * changed together because frame_reader decodes what is written here. The log target is shared by
 * all builders in the process.
 */
#include "tqstream2/stream_build.h"

#include <QDebug>

#include <atomic>
#include <cstring>
#include <ctime>

namespace tqstream2 {

namespace {

void DefaultLog(const char *text)
{
    qDebug("%s", text);
}

std::atomic<stream_build::LogFunction> g_log{&DefaultLog};

void PutU16(uint8_t *out, uint16_t value)
{
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
}

void PutU32(uint8_t *out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (8 * i));
}

bool HasExtension(uint8_t frameType)
{
    return frameType == FRAME_KEY || frameType == FRAME_TYPE_3;
}

// Sizes that pass fit in one byte each after division by 8, at most 2040 / 8 = 255. 1920 x 1080
// passes as 240 and 135; 1366 x 768 does not, since 1366 leaves a remainder of 6.
bool SmallSize(uint16_t width, uint16_t height)
{
    return width < 2048 && height < 2048 && width % 8 == 0 && height % 8 == 0;
}

} // namespace

// An unlisted kind gets codec byte 2, which reads back as MEDIA_H264.
uint8_t CodecOfMediaKind(uint8_t mediaKind)
{
    switch (mediaKind) {
    case 1: return 5;
    case 2: return 1;
    case 4: return 12;
    default: return 2;
    }
}

int MediaKindOfCodec(uint8_t codec)
{
    switch (codec) {
    case 2: return MEDIA_H264;
    case 5: return MEDIA_H265;
    case 1: return MEDIA_KIND_2;
    case 12: return MEDIA_KIND_4;
    default: return -1;
    }
}

// An unlisted type gives 0, which FrameTypeOfTypeCode answers with -1, so frame_reader refuses
// such a frame.
uint8_t TypeCodeOfFrameType(uint8_t frameType)
{
    switch (frameType) {
    case 0: return 0xFD;
    case 1: return 0xFC;
    case 2: return 0xFE;
    case 3: return 0xFB;
    case 4: return 0xF1;
    default: return 0;
    }
}

int FrameTypeOfTypeCode(uint8_t code)
{
    switch (code) {
    case 0xFD: return 0;
    case 0xFC: return 1;
    case 0xFE: return 2;
    case 0xFB: return 3;
    case 0xF1: return 4;
    default: return -1;
    }
}

uint32_t PackTime(int64_t seconds)
{
    const time_t t = time_t(seconds);
    std::tm utc{};
    if (!gmtime_r(&t, &utc))
        return 0;
    // tm_year counts from 1900, so 2024 gives (124 + 28) mod 64 = 24, and UnpackTime gets back 100
    // + 24. The year 1999 gives 63 and would read back as 2063.
    const uint32_t year = uint32_t((utc.tm_year + 28) % 64);
    return uint32_t(utc.tm_sec & 0x3F) | uint32_t(utc.tm_min & 0x3F) << 6 |
           uint32_t(utc.tm_hour & 0x1F) << 12 | uint32_t(utc.tm_mday & 0x1F) << 17 |
           uint32_t((utc.tm_mon + 1) & 0x0F) << 22 | year << 26;
}

int64_t UnpackTime(uint32_t packed)
{
    std::tm utc{};
    utc.tm_sec = int(packed & 0x3F);
    utc.tm_min = int((packed >> 6) & 0x3F);
    utc.tm_hour = int((packed >> 12) & 0x1F);
    utc.tm_mday = int((packed >> 17) & 0x1F);
    utc.tm_mon = int((packed >> 22) & 0x0F) - 1;
    utc.tm_year = 100 + int(packed >> 26);
    // The bit fields are wider than the values they hold: six bits reach 63 for seconds and four
    // reach 15 for the month. timegm would carry such values into the next unit instead of
    // failing.
    if (utc.tm_sec > 59 || utc.tm_min > 59 || utc.tm_hour > 23 || utc.tm_mday < 1 ||
        utc.tm_mon < 0 || utc.tm_mon > 11)
        return 0;
    return int64_t(timegm(&utc));
}

size_t HeaderLength(uint8_t frameType, uint16_t width, uint16_t height)
{
    if (!HasExtension(frameType))
        return BaseHeaderLength;
    return SmallSize(width, height) ? 32 : 36;
}

size_t WriteHeader(uint8_t *header, const FrameInfo &frame, uint32_t payloadLength,
                   uint8_t channel, bool withTime)
{
    const size_t length = HeaderLength(frame.frameType, frame.width, frame.height);
    // Clears the bytes that are not assigned below, such as 5 and 7, which the checksum includes.
    std::memset(header, 0, length);
    std::memcpy(header, "TQAV", 4);
    header[4] = TypeCodeOfFrameType(frame.frameType);
    header[6] = channel;
    PutU32(header + 8, frame.sequence);
    PutU32(header + 12, uint32_t(length + payloadLength + TrailerLength));
    PutU32(header + 16, withTime ? PackTime(frame.seconds) : 0);
    PutU16(header + 20, uint16_t(frame.microseconds));
    header[22] = uint8_t(length - BaseHeaderLength);
    // Has to follow every write to bytes 0 to 22, the time and the extension length among them.
    unsigned sum = 0;
    for (int i = 0; i < 23; ++i)
        sum += header[i];
    header[23] = uint8_t(sum);
    if (HasExtension(frame.frameType)) {
        uint8_t *ext = header + BaseHeaderLength;
        if (length == 32) {
            ext[0] = 0x80;
            ext[2] = uint8_t(frame.width / 8);
            ext[3] = uint8_t(frame.height / 8);
            // Both forms end in the same four bytes, so ext is moved to where they start: header
            // byte 28 here, 32 in the long form.
            ext += 4;
        } else {
            ext[0] = 0x82;
            PutU16(ext + 4, frame.width);
            PutU16(ext + 6, frame.height);
            ext += 8;
        }
        ext[0] = 0x81;
        ext[1] = 0xFF;
        ext[2] = CodecOfMediaKind(frame.mediaKind);
        ext[3] = frame.frameRate;
    }
    return length;
}

void WriteTrailer(uint8_t *trailer, uint32_t totalLength)
{
    std::memcpy(trailer, "tqav", 4);
    PutU32(trailer + 4, totalLength);
}

stream_build::stream_build(intptr_t context, build_listener *listener, int, uint8_t channel,
                           bool, bool withTime)
    : m_context(context), m_listener(listener), m_channel(channel), m_withTime(withTime)
{
}

void stream_build::SetLogFunction(LogFunction log)
{
    // A null argument restores the default, so Build can call the loaded pointer without a test.
    g_log = log ? log : &DefaultLog;
}

int stream_build::Build(const FrameInfo &frame)
{
    if (frame.pieceCount > MaxInputPieces) {
        g_log.load()("video encode data error\n");
        return -1;
    }
    if (!m_listener)
        return -1;
    uint64_t payload = 0;
    for (uint32_t i = 0; i < frame.pieceCount; ++i)
        payload += frame.lengths[i];
    // Framing adds at most 36 + 8 = 44 bytes, so the margin of 64 keeps the total within 32 bits.
    // The sum itself is 64 bits wide because five 32-bit lengths can exceed 32 bits.
    if (payload > UINT32_MAX - 64) {
        g_log.load()("video encode data error\n");
        return -1;
    }
    uint8_t header[36];
    uint8_t trailer[TrailerLength];
    const size_t headerLength =
        WriteHeader(header, frame, uint32_t(payload), m_channel, m_withTime);
    WriteTrailer(trailer, uint32_t(headerLength + payload + TrailerLength));

    FrameInfo out = frame;
    // Five input pieces plus two make seven, within the eight slots. Three inputs take slots 1 to
    // 3, the trailer slot 4, and slots 5 to 7 are cleared.
    out.pieceCount = frame.pieceCount + 2;
    out.pieces[0] = header;
    out.lengths[0] = uint32_t(headerLength);
    for (uint32_t i = 0; i < frame.pieceCount; ++i) {
        out.pieces[i + 1] = frame.pieces[i];
        out.lengths[i + 1] = frame.lengths[i];
    }
    out.pieces[frame.pieceCount + 1] = trailer;
    out.lengths[frame.pieceCount + 1] = TrailerLength;
    for (uint32_t i = out.pieceCount; i < PieceSlots; ++i) {
        out.pieces[i] = nullptr;
        out.lengths[i] = 0;
    }
    return m_listener->OnVideoFrame(out, m_context);
}

} // namespace tqstream2

#pragma once

// The TQAV frame format: a 24- to 36-byte header, the access unit, an 8-byte trailer.
// Multi-byte fields are little-endian.

#include <cstddef>
#include <cstdint>

namespace tqstream2 {

// Media kinds and the codec byte each carries in a key frame's extension.
enum MediaKind : uint8_t {
    MEDIA_H264 = 0, // codec byte 2
    MEDIA_H265 = 1, // codec byte 5
    MEDIA_KIND_2 = 2,
    MEDIA_KIND_4 = 4,
};

enum FrameType : uint8_t {
    FRAME_KEY = 0,
    FRAME_OTHER = 1,
    FRAME_TYPE_2 = 2,
    FRAME_TYPE_3 = 3,
    FRAME_TYPE_4 = 4,
};

constexpr size_t MaxInputPieces = 5;
constexpr size_t PieceSlots = 8;
constexpr size_t TrailerLength = 8;
constexpr size_t BaseHeaderLength = 24;

// One frame between parser, builder and listener. The builder's output has the same layout:
// its pieces are the header, the input pieces in order, and the trailer.
struct FrameInfo
{
    uint8_t mediaKind = MEDIA_H264;
    uint8_t frameType = FRAME_KEY;
    uint8_t frameRate = 25;
    uint8_t reserved0 = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t sequence = 0;
    uint32_t reserved1 = 0;
    int64_t seconds = 0;       // time stamp, whole seconds since 1970 (UTC)
    uint32_t microseconds = 0; // low 32 bits of the time stamp in microseconds
    uint32_t reserved2 = 0;
    uint32_t pieceCount = 0;
    const uint8_t *pieces[PieceSlots] = {};
    uint32_t lengths[PieceSlots] = {};
};

// Codec byte of a media kind.
uint8_t CodecOfMediaKind(uint8_t mediaKind);
// Frame type code of the header's byte 4.
uint8_t TypeCodeOfFrameType(uint8_t frameType);
// Media kind of a codec byte; -1 for a byte no kind maps to.
int MediaKindOfCodec(uint8_t codec);
// Frame type of a type code; -1 for an unknown code.
int FrameTypeOfTypeCode(uint8_t code);

// Date and time of a UTC second packed into 32 bits: second 0-5, minute 6-11, hour 12-16,
// day 17-21, month 22-25, (year - 1900 + 28) mod 64 in 26-31 (2000-2063 as 0-63).
uint32_t PackTime(int64_t seconds);
// The inverse for years 2000-2063; 0 when the fields are not a valid date and time.
int64_t UnpackTime(uint32_t packed);

// Header length for a frame of this type and size: 24, or 32 / 36 with the extension of
// key frames (types 0 and 3).
size_t HeaderLength(uint8_t frameType, uint16_t width, uint16_t height);

// Writes the header of a frame with `payloadLength` bytes into `header` (at least 36 bytes);
// returns the header length.
size_t WriteHeader(uint8_t *header, const FrameInfo &frame, uint32_t payloadLength,
                   uint8_t channel, bool withTime);
// Writes the 8-byte trailer.
void WriteTrailer(uint8_t *trailer, uint32_t totalLength);

class build_listener
{
public:
    virtual ~build_listener() = default;
    // A built video frame; the pieces live only for the call.
    virtual int OnVideoFrame(const FrameInfo &frame, intptr_t context) = 0;
    virtual int OnAudioFrame(const FrameInfo &frame, intptr_t context) = 0;
};

class stream_build
{
public:
    // magic 1 is TQAV, the only one built.
    stream_build(intptr_t context, build_listener *listener, int magic = 1, uint8_t channel = 0,
                 bool crc = false, bool withTime = true);

    // Wraps the frame's pieces and hands the result to the listener; its result, or -1 when
    // the frame has more than five pieces or no listener.
    int Build(const FrameInfo &frame);

    // Where "video encode data error" goes; the default writes a debug line.
    using LogFunction = void (*)(const char *text);
    static void SetLogFunction(LogFunction log);

private:
    intptr_t m_context;
    build_listener *m_listener;
    uint8_t m_channel;
    bool m_withTime;
};

} // namespace tqstream2

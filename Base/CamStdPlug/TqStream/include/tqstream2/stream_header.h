#pragma once

// The 40-byte stream header that starts every stream the SDK stand-in delivers and every
// ".dav" file: "KVSH", version, codec, size, frame rate, vendor kind, then zeros.

#include <cstddef>
#include <cstdint>

namespace tqstream2 {

constexpr size_t StreamHeaderLength = 40;
constexpr uint16_t StreamHeaderVersion = 1;

enum StreamCodec : uint16_t {
    CODEC_H264 = 0,
    CODEC_H265 = 1,
};

struct StreamHeader
{
    uint16_t version = StreamHeaderVersion;
    uint16_t codec = CODEC_H264;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t frameRate = 25;
    uint16_t vendorKind = 0;

    bool operator==(const StreamHeader &other) const
    {
        return codec == other.codec && width == other.width && height == other.height &&
               frameRate == other.frameRate && vendorKind == other.vendorKind;
    }
    bool operator!=(const StreamHeader &other) const { return !(*this == other); }
};

// Writes the 40 bytes.
void WriteStreamHeader(uint8_t *out, const StreamHeader &header);
// True when the 40 bytes are a stream header of a known version and codec.
bool ReadStreamHeader(const uint8_t *in, size_t length, StreamHeader *header);

} // namespace tqstream2

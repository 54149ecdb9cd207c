/*
 * Converts between StreamHeader and its 40-byte form, six little-endian 16-bit fields placed one
 * after another from byte 4, behind the magic. frame_reader relies on the reading side to reject
 * damaged headers.
 */
#include "tqstream2/stream_header.h"

#include <cstring>

namespace tqstream2 {

namespace {
uint16_t GetU16(const uint8_t *in)
{
    return uint16_t(in[0] | in[1] << 8);
}
void PutU16(uint8_t *out, uint16_t value)
{
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
}
} // namespace

void WriteStreamHeader(uint8_t *out, const StreamHeader &header)
{
    // Leaves bytes 16 to 39 zero, as no field reaches them.
    std::memset(out, 0, StreamHeaderLength);
    std::memcpy(out, "KVSH", 4);
    PutU16(out + 4, header.version);
    PutU16(out + 6, header.codec);
    PutU16(out + 8, header.width);
    PutU16(out + 10, header.height);
    PutU16(out + 12, header.frameRate);
    PutU16(out + 14, header.vendorKind);
}

bool ReadStreamHeader(const uint8_t *in, size_t length, StreamHeader *header)
{
    if (!in || length < StreamHeaderLength || std::memcmp(in, "KVSH", 4) != 0)
        return false;
    StreamHeader read;
    read.version = GetU16(in + 4);
    read.codec = GetU16(in + 6);
    read.width = GetU16(in + 8);
    read.height = GetU16(in + 10);
    read.frameRate = GetU16(in + 12);
    read.vendorKind = GetU16(in + 14);
    // The output is assigned only after these tests, so a rejected header leaves the caller's copy
    // unchanged.
    if (read.version != StreamHeaderVersion || read.codec > CODEC_H265)
        return false;
    if (header)
        *header = read;
    return true;
}

} // namespace tqstream2

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvdecode {

enum class Codec { H264, H265 };

// One NAL unit of an Annex B byte stream: the bytes after its start code, header included.
struct NalUnit
{
    const uint8_t *data = nullptr;
    size_t size = 0;
};

// The NAL units behind the start codes (00 00 01, or 00 00 00 01) of the data; bytes before
// the first start code belong to no unit.
std::vector<NalUnit> findNalUnits(const uint8_t *data, size_t size);
// The same one unit at a time, without a list: the unit at or after offset, which then
// points past it; false when no unit is left. Start with offset 0.
bool nextNalUnit(const uint8_t *data, size_t size, size_t &offset, NalUnit &unit);

bool hasStartCode(const uint8_t *data, size_t size);

// NAL unit type from the header; -1 for a unit too short to have one.
int nalType(Codec codec, const NalUnit &unit);

bool isSlice(Codec codec, int type);

// End of sequence or end of stream: the pictures still held are due.
bool endsStream(Codec codec, int type);

// Cuts a whole elementary stream into access units, each with its parameter sets and start
// codes, as a device or a file reader hands them on one per call.
std::vector<std::vector<uint8_t>> splitAccessUnits(Codec codec, const uint8_t *data,
                                                   size_t size);

} // namespace kvdecode

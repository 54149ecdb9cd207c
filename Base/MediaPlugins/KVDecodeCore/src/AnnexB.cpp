#include "kvdecode/AnnexB.h"

#include <cstring>

namespace kvdecode {

namespace {

// Where the next start code at or after from begins, or size when none.
size_t startCodeAt(const uint8_t *data, size_t size, size_t from)
{
    // Every picture is scanned whole: look for the start code's last byte, which is rare in
    // coded data, with memchr, and only then at the two zeros before it.
    size_t at = from + 2;
    while (at < size) {
        const void *one = std::memchr(data + at, 1, size - at);
        if (!one)
            break;
        at = size_t(static_cast<const uint8_t *>(one) - data);
        if (data[at - 1] == 0 && data[at - 2] == 0)
            return at - 2;
        ++at;
    }
    return size;
}

size_t headerSize(Codec codec)
{
    return codec == Codec::H264 ? 1 : 2;
}

// The first slice of a picture: H.264 first_mb_in_slice is ue(v) 0, a leading 1 bit; H.265
// has first_slice_segment_in_pic_flag as its first bit.
bool startsPicture(Codec codec, const NalUnit &unit)
{
    const size_t header = headerSize(codec);
    return unit.size > header && (unit.data[header] & 0x80) != 0;
}

// Units that may only come before the first slice of an access unit.
bool opensAccessUnit(Codec codec, int type)
{
    if (codec == Codec::H264)
        return type == 6 || type == 7 || type == 8 || type == 9 || (type >= 14 && type <= 18);
    return (type >= 32 && type <= 35) || type == 39 || (type >= 41 && type <= 44);
}

} // namespace

std::vector<NalUnit> findNalUnits(const uint8_t *data, size_t size)
{
    std::vector<NalUnit> units;
    size_t offset = 0;
    NalUnit unit;
    while (nextNalUnit(data, size, offset, unit))
        units.push_back(unit);
    return units;
}

bool nextNalUnit(const uint8_t *data, size_t size, size_t &offset, NalUnit &unit)
{
    if (!data || offset >= size)
        return false;
    // Past the first unit, offset is where the one after it starts.
    size_t start = offset;
    if (offset == 0) {
        const size_t code = startCodeAt(data, size, 0);
        start = code == size ? size : code + 3;
    }
    if (start >= size) {
        offset = size;
        return false;
    }
    const size_t code = startCodeAt(data, size, start);
    size_t end = code;
    // Zero bytes before the next start code are its leading zero, not payload.
    while (code != size && end > start && data[end - 1] == 0)
        --end;
    unit = {data + start, end - start};
    offset = code == size ? size : code + 3;
    return true;
}

bool hasStartCode(const uint8_t *data, size_t size)
{
    // A start code with nothing behind it starts no unit.
    if (!data)
        return false;
    const size_t code = startCodeAt(data, size, 0);
    return code != size && code + 3 < size;
}

int nalType(Codec codec, const NalUnit &unit)
{
    if (unit.size < headerSize(codec))
        return -1;
    return codec == Codec::H264 ? (unit.data[0] & 0x1f) : ((unit.data[0] >> 1) & 0x3f);
}

bool isSlice(Codec codec, int type)
{
    if (codec == Codec::H264)
        return type >= 1 && type <= 5;
    return type >= 0 && type <= 31;
}

bool endsStream(Codec codec, int type)
{
    if (codec == Codec::H264)
        return type == 10 || type == 11;
    return type == 36 || type == 37;
}

std::vector<std::vector<uint8_t>> splitAccessUnits(Codec codec, const uint8_t *data,
                                                   size_t size)
{
    static const uint8_t startCode[] = {0, 0, 0, 1};
    std::vector<std::vector<uint8_t>> units;
    std::vector<uint8_t> current;
    bool currentHasSlice = false;
    for (const NalUnit &nal : findNalUnits(data, size)) {
        const int type = nalType(codec, nal);
        const bool slice = isSlice(codec, type);
        const bool opens = slice ? startsPicture(codec, nal) : opensAccessUnit(codec, type);
        if (opens && currentHasSlice) {
            units.push_back(std::move(current));
            current.clear();
            currentHasSlice = false;
        }
        current.insert(current.end(), startCode, startCode + sizeof startCode);
        current.insert(current.end(), nal.data, nal.data + nal.size);
        currentHasSlice = currentHasSlice || slice;
    }
    if (!current.empty())
        units.push_back(std::move(current));
    return units;
}

} // namespace kvdecode

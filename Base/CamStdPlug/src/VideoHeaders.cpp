/*
 * Reads the few header fields the stream parser needs: the width of frame_num, frame_num itself
 * and the picture size, from H.264 and MPEG-4 Part 2 headers. H.264 payloads are first unescaped
 * into a small stack buffer, then read field by field through BitReader. Fields have no fixed
 * position, so each one before the wanted value must be read even when its value is dropped. A
 * read past the end marks the reader as failed for good, which lets the parsers check once after a
 * run of reads.
 */
#include "VideoHeaders.h"

#include <algorithm>

namespace videoheaders {

namespace {

// Unescape stops at this size without an error; a parser that needs more then fails in BitReader.
constexpr size_t MaxRbspBytes = 2048;
// Keeps log2MaxFrameNum between 4 and 16.
constexpr int MaxLog2MaxFrameNumMinus4 = 12;

// Bits of an RBSP with the emulation-prevention bytes already removed.
class BitReader
{
public:
    BitReader(const uint8_t *data, size_t length) : m_data(data), m_bits(length * 8) {}

    bool Failed() const { return m_failed; }

    // Accepts counts above 32 for skipping: the position advances in full and only the last 32
    // bits remain in the result.
    uint32_t Bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | Bit();
        return value;
    }

    uint32_t Bit()
    {
        // Past the end each bit reads as 0, so loops over the reader also have to test Failed.
        if (m_position >= m_bits) {
            m_failed = true;
            return 0;
        }
        const uint32_t bit = (m_data[m_position / 8] >> (7 - m_position % 8)) & 1;
        ++m_position;
        return bit;
    }

    // Exp-Golomb code: n zeros, a one, then n more bits. 00101 has two zeros and the rest 01,
    // giving 4 - 1 + 1 = 4.
    uint32_t Ue()
    {
        int zeros = 0;
        while (!m_failed && Bit() == 0) {
            // With at most 31 zeros the value stays at or below 2^32 - 2, so Se can add 1 without
            // wrapping and its halves fit int32_t.
            if (++zeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        if (m_failed)
            return 0;
        const uint64_t value = (uint64_t(1) << zeros) - 1 + Bits(zeros);
        if (value > UINT32_MAX) {
            m_failed = true;
            return 0;
        }
        return uint32_t(value);
    }

    int32_t Se()
    {
        const uint32_t code = Ue();
        // Odd codes are positive and even ones negative or zero: 1, 2, 3, 4 become 1, -1, 2, -2.
        return (code & 1) ? int32_t((code + 1) / 2) : -int32_t(code / 2);
    }

private:
    const uint8_t *m_data;
    size_t m_bits;
    size_t m_position = 0;
    bool m_failed = false;
};

// Copies at most `capacity` bytes of RBSP, dropping each 0x03 that follows two zero bytes.
size_t Unescape(const uint8_t *in, size_t length, uint8_t *out, size_t capacity)
{
    size_t written = 0;
    int zeros = 0;
    for (size_t i = 0; i < length && written < capacity; ++i) {
        const uint8_t byte = in[i];
        if (zeros >= 2 && byte == 0x03) {
            // The count restarts after a dropped byte, so 00 00 03 00 00 03 01 becomes 00 00 00 00
            // 01.
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out[written++] = byte;
    }
    return written;
}

// These profiles carry extra chroma, bit depth and scaling fields. Missing them would shift every
// later field.
bool HasChromaFormat(uint32_t profile)
{
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118:
    case 128: case 138: case 139: case 134: case 135: case 144:
        return true;
    default:
        return false;
    }
}

void SkipScalingList(BitReader &reader, int size)
{
    int last = 8;
    int next = 8;
    for (int j = 0; j < size && !reader.Failed(); ++j) {
        // Once next is 0 the list has no further deltas in the stream. A first delta of -8 gives
        // (8 - 8 + 256) % 256 = 0, and the remaining entries read no bits.
        if (next != 0)
            next = (last + reader.Se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

struct SpsFields
{
    int log2MaxFrameNum = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Reads up to log2_max_frame_num (stage 1) or on to the size (stage 2).
bool ReadSps(const uint8_t *data, size_t length, bool withSize, SpsFields *fields)
{
    uint8_t rbsp[MaxRbspBytes];
    const size_t rbspLength = Unescape(data, length, rbsp, sizeof rbsp);
    BitReader reader(rbsp, rbspLength);
    const uint32_t profile = reader.Bits(8);
    reader.Bits(16); // constraint flags and level_idc
    reader.Ue();     // seq_parameter_set_id
    if (HasChromaFormat(profile)) {
        const uint32_t chromaFormat = reader.Ue();
        if (chromaFormat == 3)
            reader.Bit(); // separate_colour_plane_flag
        reader.Ue();      // bit_depth_luma_minus8
        reader.Ue();      // bit_depth_chroma_minus8
        reader.Bit();     // qpprime_y_zero_transform_bypass_flag
        if (reader.Bit()) {
            const int lists = chromaFormat != 3 ? 8 : 12;
            for (int i = 0; i < lists && !reader.Failed(); ++i) {
                if (reader.Bit())
                    SkipScalingList(reader, i < 6 ? 16 : 64);
            }
        }
    }
    const uint32_t log2Minus4 = reader.Ue();
    // A failed reader returns zeros, which would pass as a valid width of 4, so the failure is
    // tested as well.
    if (reader.Failed() || log2Minus4 > MaxLog2MaxFrameNumMinus4)
        return false;
    fields->log2MaxFrameNum = int(log2Minus4) + 4;
    if (!withSize)
        return true;
    const uint32_t pocType = reader.Ue();
    if (pocType == 0) {
        reader.Ue(); // log2_max_pic_order_cnt_lsb_minus4
    } else if (pocType == 1) {
        reader.Bit(); // delta_pic_order_always_zero_flag
        reader.Se();  // offset_for_non_ref_pic
        reader.Se();  // offset_for_top_to_bottom_field
        const uint32_t cycle = reader.Ue();
        // Bounds the loop below against a corrupt count.
        if (cycle > 255)
            return false;
        for (uint32_t i = 0; i < cycle && !reader.Failed(); ++i)
            reader.Se();
    }
    reader.Ue();  // max_num_ref_frames
    reader.Bit(); // gaps_in_frame_num_value_allowed_flag
    const uint64_t widthInMbs = uint64_t(reader.Ue()) + 1;
    const uint64_t heightInMapUnits = uint64_t(reader.Ue()) + 1;
    const uint32_t frameMbsOnly = reader.Bit();
    if (!frameMbsOnly)
        reader.Bit(); // mb_adaptive_frame_field_flag
    reader.Bit();     // direct_8x8_inference_flag
    uint64_t cropRight = 0;
    uint64_t cropBottom = 0;
    if (reader.Bit()) {
        reader.Ue(); // left, ignored
        cropRight = reader.Ue();
        reader.Ue(); // top, ignored
        cropBottom = reader.Ue();
    }
    if (reader.Failed())
        return false;
    // For 1920x1080, 120 macroblocks give 1920, and 68 map units give 1088 less 2 * 4 cropped
    // lines. Signed 64-bit values let a crop larger than the picture come out negative and be
    // refused.
    const int64_t width = int64_t(widthInMbs * 16) - int64_t(2 * cropRight);
    const int64_t height =
        int64_t(heightInMapUnits * 16 * (frameMbsOnly ? 1 : 2)) - int64_t(2 * cropBottom);
    // The upper bound lets the caller store both sizes in 16 bits.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return false;
    fields->width = uint32_t(width);
    fields->height = uint32_t(height);
    return true;
}

int CeilLog2(uint32_t value)
{
    // A resolution of 25 takes 5 bits, as 16 < 25 <= 32; a resolution of 1 still takes one.
    int bits = 0;
    while ((uint64_t(1) << bits) < value)
        ++bits;
    return std::max(bits, 1);
}

// From the byte after a video object layer start code.
bool ReadVol(const uint8_t *data, size_t length, uint32_t *width, uint32_t *height)
{
    // Read without Unescape, since MPEG-4 Part 2 has no emulation-prevention bytes.
    BitReader reader(data, length);
    reader.Bit();   // random_accessible_vol
    reader.Bits(8); // video_object_type_indication
    if (reader.Bit()) {
        reader.Bits(4); // video_object_layer_verid
        reader.Bits(3); // video_object_layer_priority
    }
    if (reader.Bits(4) == 15)
        reader.Bits(16); // par_width, par_height
    if (reader.Bit()) {
        reader.Bits(2); // chroma_format
        reader.Bit();   // low_delay
        if (reader.Bit())
            reader.Bits(79); // the vbv parameters with their markers
    }
    if (reader.Bits(2) != 0) // rectangular shape only
        return false;
    reader.Bit(); // marker
    const uint32_t resolution = reader.Bits(16);
    reader.Bit(); // marker
    if (reader.Bit())
        reader.Bits(CeilLog2(resolution));
    reader.Bit(); // marker
    const uint32_t w = reader.Bits(13);
    reader.Bit(); // marker
    const uint32_t h = reader.Bits(13);
    if (reader.Failed() || w == 0 || h == 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

} // namespace

bool ReadLog2MaxFrameNum(const uint8_t *data, size_t length, int *log2MaxFrameNum)
{
    SpsFields fields;
    if (!ReadSps(data, length, false, &fields))
        return false;
    *log2MaxFrameNum = fields.log2MaxFrameNum;
    return true;
}

bool ReadSpsPictureSize(const uint8_t *data, size_t length, uint32_t *width, uint32_t *height)
{
    SpsFields fields;
    if (!ReadSps(data, length, true, &fields))
        return false;
    *width = fields.width;
    *height = fields.height;
    return true;
}

bool TryReadFrameNum(const uint8_t *data, size_t length, int log2MaxFrameNum, int *frameNum)
{
    // With the width unknown this succeeds with 0, so slices compare as equal instead of waiting
    // for more bytes.
    if (log2MaxFrameNum <= 0) {
        *frameNum = 0;
        return true;
    }
    if (length < 3)
        return false;
    // Enough for the fields read here: three codes of at most 63 bits and a 16-bit frame_num make
    // 205 bits, or 26 bytes.
    uint8_t rbsp[64];
    const size_t rbspLength = Unescape(data, length, rbsp, sizeof rbsp);
    BitReader reader(rbsp, rbspLength);
    reader.Ue(); // first_mb_in_slice
    reader.Ue(); // slice_type
    reader.Ue(); // pic_parameter_set_id
    const uint32_t value = reader.Bits(log2MaxFrameNum);
    if (reader.Failed())
        return false;
    *frameNum = int(value);
    return true;
}

// For a complete NAL unit, where waiting would bring nothing more: an unreadable header counts as
// 0.
int ReadFrameNum(const uint8_t *data, size_t length, int log2MaxFrameNum)
{
    int frameNum = 0;
    return TryReadFrameNum(data, length, log2MaxFrameNum, &frameNum) ? frameNum : 0;
}

bool ReadMpeg4PictureSize(const uint8_t *data, size_t length, uint32_t *width,
                          uint32_t *height)
{
    // Walk the start codes after the visual object sequence up to the video object layer.
    for (size_t i = 4; i + 4 < length; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const uint8_t code = data[i + 3];
        // At least one byte follows the code here, because the loop requires i + 4 < length.
        if (code >= 0x20 && code <= 0x2F)
            return ReadVol(data + i + 4, length - i - 4, width, height);
        if (code == 0xB6 || code == 0xB3) // a picture before any layer
            return false;
    }
    return false;
}

bool FindPictureSize(const uint8_t *frame, size_t length, uint32_t *width, uint32_t *height)
{
    if (length <= 64)
        return false;
    // Looks only near the front, where a key frame has its headers. The 4 bytes held back keep the
    // code byte and one payload byte in range: a 100-byte frame is searched at 96 positions.
    const size_t searched = std::min<size_t>(1024, length - 4);
    for (size_t i = 0; i < searched; ++i) {
        if (frame[i] != 0 || frame[i + 1] != 0 || frame[i + 2] != 1)
            continue;
        const uint8_t next = frame[i + 3];
        if (next == 0xB0 && ReadMpeg4PictureSize(frame + i, length - i, width, height))
            return true;
        // The low five bits are the NAL type, so 0x67 matches. If the header cannot be read, the
        // search goes on to the next start code.
        if ((next & 0x1F) == 7 && ReadSpsPictureSize(frame + i + 4, length - i - 4, width, height))
            return true;
    }
    return false;
}

} // namespace videoheaders

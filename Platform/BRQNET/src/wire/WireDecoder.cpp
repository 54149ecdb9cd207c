/*
 * Packs decoder requests and replies, and screen plans, into bytes and reads them back. Requests
 * and replies are little-endian numbers plus length-prefixed blocks, read through Cursor.
 * encodePlan shrinks large fixed-size records to the entries in use, and decodePlan rebuilds them
 * as nested vectors. Plans may be far larger than other blocks, so maxPayloadOf and the request
 * decoder both choose their limit by frame type and have to agree.
 */
#include "brqnet_wire_decoder.h"

#include <cstring>

namespace brqnet {
namespace wire {

namespace {

void putU32(std::vector<uint8_t> &out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A block of 3 bytes becomes 03 00 00 00 and the bytes, 7 in all; an empty block is just four zero
// bytes.
void putBlock(std::vector<uint8_t> &out, const std::vector<uint8_t> &block)
{
    putU32(out, uint32_t(block.size()));
    out.insert(out.end(), block.begin(), block.end());
}

// Reads little-endian fields from a payload; a read past the end fails the reader.
class Cursor
{
public:
    // Keeps a reference to the vector, not a copy, so the payload must outlive the cursor.
    explicit Cursor(const std::vector<uint8_t> &bytes, uint32_t maxBlock = kMaxDecoderBlock)
        : m_bytes(bytes), m_maxBlock(maxBlock)
    {
    }

    uint32_t u32()
    {
        // m_offset never exceeds the size, so the subtraction cannot wrap. After a failure every
        // read gives 0, and done() stays false.
        if (!m_ok || m_bytes.size() - m_offset < 4) {
            m_ok = false;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(m_bytes[m_offset + size_t(i)]) << (8 * i);
        m_offset += 4;
        return value;
    }
    int32_t i32() { return int32_t(u32()); }
    void block(std::vector<uint8_t> &out)
    {
        const uint32_t length = u32();
        // A block must pass both tests: the limit for its kind and the bytes really left. On
        // failure `out` keeps its old content.
        if (!m_ok || length > m_maxBlock || m_bytes.size() - m_offset < length) {
            m_ok = false;
            return;
        }
        out.assign(m_bytes.begin() + long(m_offset), m_bytes.begin() + long(m_offset + length));
        m_offset += length;
    }
    // Copies `size` bytes out; fails the reader when fewer are left.
    void bytes(void *out, size_t size)
    {
        if (!m_ok || m_bytes.size() - m_offset < size) {
            m_ok = false;
            return;
        }
        std::memcpy(out, m_bytes.data() + m_offset, size);
        m_offset += size;
    }
    bool ok() const { return m_ok; }
    // True only if every read succeeded and no byte is left, so one test at the end covers a whole
    // message.
    bool done() const { return m_ok && m_offset == m_bytes.size(); }

private:
    const std::vector<uint8_t> &m_bytes;
    const uint32_t m_maxBlock;
    size_t m_offset = 0;
    bool m_ok = true;
};

} // namespace

// Tests a range, so a new decoder frame type has to be numbered between DecGetState and
// DecPlanPlay to be recognised.
bool isDecoderFrame(uint16_t type)
{
    return type >= DecGetState && type <= DecPlanPlay;
}

// FrameReader::next asks this before it waits for a frame's body, so the value bounds how much it
// buffers for one frame.
uint32_t maxPayloadOf(uint16_t type)
{
    return type == DecPlanPlay ? kMaxPlanPayload : kMaxPayload;
}

std::vector<uint8_t> encode(const DecoderRequest &message)
{
    std::vector<uint8_t> out;
    // The values go without a count; the decoder reads as many as its own message.values holds.
    for (int32_t value : message.values)
        putU32(out, uint32_t(value));
    putBlock(out, message.block);
    putBlock(out, message.extra);
    return out;
}

std::vector<uint8_t> encode(const DecoderReply &message)
{
    std::vector<uint8_t> out;
    putU32(out, uint32_t(message.result));
    putU32(out, uint32_t(message.value));
    putBlock(out, message.block);
    return out;
}

bool decode(const std::vector<uint8_t> &payload, DecoderRequest &message, uint16_t type)
{
    // The frame type sets the block limit: a plan would be refused under kMaxDecoderBlock. The
    // limit applies to `block` and `extra` separately.
    Cursor in(payload, type == DecPlanPlay ? kMaxPlanPayload : kMaxDecoderBlock);
    for (int32_t &value : message.values)
        value = in.i32();
    in.block(message.block);
    in.block(message.extra);
    return in.done();
}

bool decode(const std::vector<uint8_t> &payload, DecoderReply &message)
{
    Cursor in(payload);
    message.result = in.i32();
    message.value = in.i32();
    in.block(message.block);
    return in.done();
}

namespace {

template <typename T>
T fieldAt(const uint8_t *base, size_t offset)
{
    // Copied through memcpy because the position in the byte buffer need not be aligned for T.
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

bool countIn(int32_t count, int capacity)
{
    return count >= 0 && count <= capacity;
}

} // namespace

// Works in two passes over the records: the first checks each count and adds up the size, the
// second appends to `out`. Both read the counts from the records, which must therefore stay
// unchanged during the call. A count of 0 succeeds, adds nothing and allows null records.
bool encodePlan(const void *records, int count, size_t limit, std::vector<uint8_t> &out)
{
    if (!countIn(count, kMaxPlanRecords) || (count > 0 && !records))
        return false;
    // Sized and checked before a byte is written, so a refused plan leaves `out` alone.
    size_t size = 0;
    const auto *base = static_cast<const uint8_t *>(records);
    for (int r = 0; r < count; ++r) {
        const uint8_t *record = base + size_t(r) * sizeof(BRQNET_VirtualScreenPlanBuffer);
        const int32_t scenes = fieldAt<int32_t>(record, offsetof(BRQNET_VirtualScreenPlanBuffer,
                                                                 sceneCount));
        if (!countIn(scenes, kMaxPlanScenes))
            return false;
        // Only used entries are counted. One record with one scene and two windows of 1 and 3
        // sources takes kPlanHeaderSize + 8 + 2 * kWindowHeadSize + 4 *
        // sizeof(BRQNET_SceneSource).
        size += kPlanHeaderSize;
        for (int s = 0; s < scenes; ++s) {
            // Steps by the full struct size, since in memory unused scenes still take their place;
            // only the output is packed.
            const uint8_t *scene = record + kPlanHeaderSize + size_t(s) * sizeof(BRQNET_DecoderScene);
            const int32_t windows = fieldAt<int32_t>(scene, offsetof(BRQNET_DecoderScene,
                                                                     windowCount));
            // The count must be checked before the loop below uses it, or the window pointers
            // could leave the scene's array.
            if (!countIn(windows, kMaxSceneWindows))
                return false;
            size += 8;
            for (int w = 0; w < windows; ++w) {
                const uint8_t *window = scene + offsetof(BRQNET_DecoderScene, windows)
                    + size_t(w) * sizeof(BRQNET_SceneWindow);
                const int32_t sources =
                    fieldAt<int32_t>(window, offsetof(BRQNET_SceneWindow, sourceCount));
                if (!countIn(sources, kMaxWindowSources))
                    return false;
                size += kWindowHeadSize + size_t(sources) * sizeof(BRQNET_SceneSource);
            }
            // Stops as soon as the sum is over the limit, without visiting the remaining scenes.
            // Reaching the limit exactly is allowed.
            if (size > limit)
                return false;
        }
        if (size > limit)
            return false;
    }
    out.reserve(out.size() + size);
    for (int r = 0; r < count; ++r) {
        const uint8_t *record = base + size_t(r) * sizeof(BRQNET_VirtualScreenPlanBuffer);
        out.insert(out.end(), record, record + kPlanHeaderSize);
        const int32_t scenes = fieldAt<int32_t>(record, offsetof(BRQNET_VirtualScreenPlanBuffer,
                                                                 sceneCount));
        for (int s = 0; s < scenes; ++s) {
            const uint8_t *scene = record + kPlanHeaderSize + size_t(s) * sizeof(BRQNET_DecoderScene);
            // The 8 bytes are the scene's kind and its window count, which decodePlan reads as two
            // numbers.
            out.insert(out.end(), scene, scene + 8);
            const int32_t windows = fieldAt<int32_t>(scene, offsetof(BRQNET_DecoderScene,
                                                                     windowCount));
            for (int w = 0; w < windows; ++w) {
                const uint8_t *window = scene + offsetof(BRQNET_DecoderScene, windows)
                    + size_t(w) * sizeof(BRQNET_SceneWindow);
                const int32_t sources =
                    fieldAt<int32_t>(window, offsetof(BRQNET_SceneWindow, sourceCount));
                // The head and the used sources are copied in one piece, which relies on the
                // sources following directly after the head. They go as raw memory, so both ends
                // need the same struct layout.
                out.insert(out.end(), window,
                           window + kWindowHeadSize + size_t(sources) * sizeof(BRQNET_SceneSource));
            }
        }
    }
    return true;
}

// `count` comes from outside the bytes and must match the number of records in them: too high runs
// out of data, too low leaves bytes over, and both give false.
bool decodePlan(const std::vector<uint8_t> &bytes, int count, std::vector<PlanRecord> &out)
{
    if (!countIn(count, kMaxPlanRecords))
        return false;
    Cursor in(bytes, kMaxPlanPayload);
    // Built in a local vector, so `out` changes only when the entire plan was read.
    std::vector<PlanRecord> records(static_cast<size_t>(count));
    for (PlanRecord &record : records) {
        uint8_t header[kPlanHeaderSize];
        in.bytes(header, sizeof header);
        record.kind = fieldAt<int32_t>(header, 0);
        record.begin = fieldAt<int64_t>(header, offsetof(BRQNET_VirtualScreenPlanBuffer, begin));
        record.end = fieldAt<int64_t>(header, offsetof(BRQNET_VirtualScreenPlanBuffer, end));
        const int32_t scenes =
            fieldAt<int32_t>(header, offsetof(BRQNET_VirtualScreenPlanBuffer, sceneCount));
        // Each count is checked before the resize it controls, so a bad one cannot cause a large
        // allocation.
        if (!in.ok() || !countIn(scenes, kMaxPlanScenes))
            return false;
        record.scenes.resize(size_t(scenes));
        for (PlanScene &scene : record.scenes) {
            scene.kind = in.i32();
            const int32_t windows = in.i32();
            if (!in.ok() || !countIn(windows, kMaxSceneWindows))
                return false;
            scene.windows.resize(size_t(windows));
            for (PlanWindow &window : scene.windows) {
                int32_t head[kWindowHeadSize / 4];
                in.bytes(head, sizeof head);
                // The head is taken as 32-bit numbers: index at 0, free at 2, the rect from 3 and
                // the source count at 7. The number at 1 is skipped and not kept.
                window.index = head[0];
                window.free = head[2];
                std::memcpy(window.rect, head + 3, sizeof window.rect);
                const int32_t sources = head[7];
                if (!in.ok() || !countIn(sources, kMaxWindowSources))
                    return false;
                window.sources.resize(size_t(sources));
                // A short read here does not return at once; the reader stays failed, and the next
                // ok() or the final done() rejects the plan.
                if (sources > 0)
                    in.bytes(window.sources.data(), size_t(sources) * sizeof(BRQNET_SceneSource));
            }
        }
    }
    if (!in.done())
        return false;
    out = std::move(records);
    return true;
}

} // namespace wire
} // namespace brqnet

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

void putBlock(std::vector<uint8_t> &out, const std::vector<uint8_t> &block)
{
    putU32(out, uint32_t(block.size()));
    out.insert(out.end(), block.begin(), block.end());
}

// Reads little-endian fields from a payload; a read past the end fails the reader.
class Cursor
{
public:
    explicit Cursor(const std::vector<uint8_t> &bytes) : m_bytes(bytes) {}

    uint32_t u32()
    {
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
        if (!m_ok || length > kMaxDecoderBlock || m_bytes.size() - m_offset < length) {
            m_ok = false;
            return;
        }
        out.assign(m_bytes.begin() + long(m_offset), m_bytes.begin() + long(m_offset + length));
        m_offset += length;
    }
    bool done() const { return m_ok && m_offset == m_bytes.size(); }

private:
    const std::vector<uint8_t> &m_bytes;
    size_t m_offset = 0;
    bool m_ok = true;
};

} // namespace

bool isDecoderFrame(uint16_t type)
{
    return type >= DecGetState && type <= DecPlanPlay;
}

std::vector<uint8_t> encode(const DecoderRequest &message)
{
    std::vector<uint8_t> out;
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

bool decode(const std::vector<uint8_t> &payload, DecoderRequest &message)
{
    Cursor in(payload);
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

} // namespace wire
} // namespace brqnet

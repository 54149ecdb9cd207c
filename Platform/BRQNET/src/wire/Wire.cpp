/*
 * Frames messages on a byte stream and packs their fields. encodeFrame puts a fixed header before
 * a payload; on the other side FrameReader collects bytes through feed and cuts them back into
 * frames through next. PayloadWriter and PayloadReader handle the fields inside a payload, and the
 * encode and decode pairs below apply them to each message in one fixed order. Numbers are
 * little-endian whatever the host, because they are built by shifts.
 */
#include "brqnet_wire.h"

#include <cstring>

namespace brqnet {
namespace wire {

namespace {

// Writes the low `size` bytes, lowest first: 0x0102 with size 2 becomes 02 01. Higher bytes are
// dropped without notice, so the width must fit the value.
void putLe(std::vector<uint8_t> &out, uint64_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

uint64_t getLe(const uint8_t *data, size_t size)
{
    uint64_t value = 0;
    // Each byte is widened to 64 bits before the shift; as a plain int, shifts of 32 and more
    // would be undefined.
    for (size_t i = 0; i < size; ++i)
        value |= uint64_t(data[i]) << (8 * i);
    return value;
}

} // namespace

// Header layout: magic at 0, type at 4, flags at 6, id at 8, payload length at 12, payload from
// 16. FrameReader::next reads these same offsets, so both must change together. The caller keeps
// the payload within maxPayloadOf(type), or the receiving reader turns Broken.
std::vector<uint8_t> encodeFrame(uint16_t type, uint16_t flags, uint32_t id,
                                 const std::vector<uint8_t> &payload)
{
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + payload.size());
    out.insert(out.end(), kMagic, kMagic + 4);
    putLe(out, type, 2);
    putLe(out, flags, 2);
    putLe(out, id, 4);
    putLe(out, payload.size(), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Accepts pieces of any size, cut at any point. Once the reader is broken, further input is
// ignored.
void FrameReader::feed(const uint8_t *data, size_t size)
{
    if (m_broken || !data || size == 0)
        return;
    // Drop what was consumed before growing, so a long stream keeps a small buffer.
    if (m_offset > 0 && m_offset * 2 >= m_buffer.size()) {
        // With 100 bytes held, an offset of 60 moves the remaining 40 to the front, while an
        // offset of 40 leaves everything in place. Waiting for half keeps the cost of moving low.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + m_offset);
        m_offset = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
}

// Gives one frame per call. A single feed may complete several, so callers repeat until NeedMore,
// which leaves `frame` untouched. Broken is final: with the frame boundary lost, there is no place
// to resume.
FrameReader::Status FrameReader::next(Frame &frame)
{
    if (m_broken)
        return Broken;
    const size_t available = m_buffer.size() - m_offset;
    if (available == 0)
        return NeedMore;
    if (available < kHeaderSize) {
        // A wrong magic shows before the whole header is in.
        const size_t have = available < 4 ? available : 4;
        if (std::memcmp(m_buffer.data() + m_offset, kMagic, have) != 0) {
            m_broken = true;
            m_error = "bad frame magic";
            return Broken;
        }
        return NeedMore;
    }
    const uint8_t *head = m_buffer.data() + m_offset;
    if (std::memcmp(head, kMagic, 4) != 0) {
        m_broken = true;
        m_error = "bad frame magic";
        return Broken;
    }
    const uint32_t length = uint32_t(getLe(head + 12, 4));
    // Checked before waiting for the body, so an oversized length is refused at once instead of
    // making the buffer grow towards it. The limit depends on the frame type.
    if (length > maxPayloadOf(uint16_t(getLe(head + 4, 2)))) {
        m_broken = true;
        m_error = "oversized frame length";
        return Broken;
    }
    // The header is known to be in, so the subtraction cannot wrap. With 20 bytes held and a
    // length of 10, only 4 body bytes are there and the header is parsed again next time.
    if (available - kHeaderSize < length)
        return NeedMore;
    frame.type = uint16_t(getLe(head + 4, 2));
    frame.flags = uint16_t(getLe(head + 6, 2));
    frame.id = uint32_t(getLe(head + 8, 4));
    // The payload is copied out, so the frame stays valid when a later feed moves or reallocates
    // the buffer.
    frame.payload.assign(head + kHeaderSize, head + kHeaderSize + length);
    m_offset += kHeaderSize + length;
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    return Ready;
}

PayloadWriter &PayloadWriter::u8(uint8_t value)
{
    putLe(m_bytes, value, 1);
    return *this;
}

PayloadWriter &PayloadWriter::u16(uint16_t value)
{
    putLe(m_bytes, value, 2);
    return *this;
}

PayloadWriter &PayloadWriter::i32(int32_t value)
{
    putLe(m_bytes, uint32_t(value), 4);
    return *this;
}

PayloadWriter &PayloadWriter::i64(int64_t value)
{
    putLe(m_bytes, uint64_t(value), 8);
    return *this;
}

PayloadWriter &PayloadWriter::text(const std::string &value)
{
    // A longer text is cut to kMaxText bytes, which is the most PayloadReader::text accepts. The
    // length counts bytes, and no terminator is written.
    const size_t length = value.size() < kMaxText ? value.size() : kMaxText;
    putLe(m_bytes, length, 2);
    m_bytes.insert(m_bytes.end(), value.begin(), value.begin() + length);
    return *this;
}

// Failure is sticky: after one short read, later reads fail too, even if they would fit. With 2
// bytes left, i32 gives 0 and a following u8 also gives 0. That lets decoders read all fields and
// test ok() once.
bool PayloadReader::take(void *out, size_t size)
{
    if (!m_ok || m_size - m_offset < size) {
        m_ok = false;
        // The typed readers use their buffer without looking at the result, so it must hold
        // defined bytes.
        std::memset(out, 0, size);
        return false;
    }
    std::memcpy(out, m_data + m_offset, size);
    m_offset += size;
    return true;
}

uint8_t PayloadReader::u8()
{
    uint8_t raw[1];
    take(raw, 1);
    return raw[0];
}

uint16_t PayloadReader::u16()
{
    uint8_t raw[2];
    take(raw, 2);
    return uint16_t(getLe(raw, 2));
}

int32_t PayloadReader::i32()
{
    uint8_t raw[4];
    take(raw, 4);
    return int32_t(uint32_t(getLe(raw, 4)));
}

int64_t PayloadReader::i64()
{
    uint8_t raw[8];
    take(raw, 8);
    return int64_t(getLe(raw, 8));
}

std::string PayloadReader::text()
{
    const uint16_t length = u16();
    // m_offset never passes m_size, so the subtraction cannot wrap. The length is checked before
    // the string is built from it.
    if (!m_ok || length > kMaxText || m_size - m_offset < length) {
        m_ok = false;
        return std::string();
    }
    std::string value(reinterpret_cast<const char *>(m_data + m_offset), length);
    m_offset += length;
    return value;
}

std::vector<uint8_t> encode(const LoginRequest &message)
{
    return PayloadWriter().text(message.vendor).text(message.user).text(message.password).bytes();
}

std::vector<uint8_t> encode(const LoginReply &message)
{
    return PayloadWriter().i32(message.result).i32(message.session).bytes();
}

std::vector<uint8_t> encode(const DevConfigReply &message)
{
    return PayloadWriter()
        .i32(message.result)
        .u8(message.configValue)
        .text(message.identity1)
        .text(message.identity2)
        .bytes();
}

std::vector<uint8_t> encode(const DevInfoReply &message)
{
    return PayloadWriter()
        .i32(message.result)
        .i32(message.countA)
        .i32(message.countB)
        .i32(message.countC)
        .bytes();
}

std::vector<uint8_t> encodeTimeRequest(int64_t seconds)
{
    return PayloadWriter().i64(seconds).bytes();
}

std::vector<uint8_t> encodeTimeReply(const TimeMessage &message)
{
    return PayloadWriter().i32(message.result).i64(message.seconds).bytes();
}

std::vector<uint8_t> encode(const PtzRequest &message)
{
    PayloadWriter writer;
    writer.i32(message.channel).i32(message.command);
    // The number of values is not sent; both sides rely on the fixed size of the array.
    for (int32_t value : message.values)
        writer.i32(value);
    return writer.bytes();
}

std::vector<uint8_t> encode(const IoRequest &message)
{
    return PayloadWriter().i32(message.output).i32(message.value).bytes();
}

std::vector<uint8_t> encodeResult(int32_t result)
{
    return PayloadWriter().i32(result).bytes();
}

// Decoders accept bytes behind the known fields, so a newer peer may append fields.
bool decode(const std::vector<uint8_t> &payload, LoginRequest &message)
{
    // Missing trailing fields come back empty or zero and make the result false, so the message
    // counts only after true.
    PayloadReader reader(payload);
    message.vendor = reader.text();
    message.user = reader.text();
    message.password = reader.text();
    return reader.ok();
}

bool decode(const std::vector<uint8_t> &payload, LoginReply &message)
{
    PayloadReader reader(payload);
    message.result = reader.i32();
    message.session = reader.i32();
    return reader.ok();
}

bool decode(const std::vector<uint8_t> &payload, DevConfigReply &message)
{
    PayloadReader reader(payload);
    message.result = reader.i32();
    message.configValue = reader.u8();
    message.identity1 = reader.text();
    message.identity2 = reader.text();
    return reader.ok();
}

bool decode(const std::vector<uint8_t> &payload, DevInfoReply &message)
{
    PayloadReader reader(payload);
    message.result = reader.i32();
    message.countA = reader.i32();
    message.countB = reader.i32();
    message.countC = reader.i32();
    return reader.ok();
}

bool decodeTimeRequest(const std::vector<uint8_t> &payload, int64_t &seconds)
{
    PayloadReader reader(payload);
    seconds = reader.i64();
    return reader.ok();
}

bool decodeTimeReply(const std::vector<uint8_t> &payload, TimeMessage &message)
{
    PayloadReader reader(payload);
    message.result = reader.i32();
    message.seconds = reader.i64();
    return reader.ok();
}

bool decode(const std::vector<uint8_t> &payload, PtzRequest &message)
{
    PayloadReader reader(payload);
    message.channel = reader.i32();
    message.command = reader.i32();
    for (int32_t &value : message.values)
        value = reader.i32();
    return reader.ok();
}

bool decode(const std::vector<uint8_t> &payload, IoRequest &message)
{
    PayloadReader reader(payload);
    message.output = reader.i32();
    message.value = reader.i32();
    return reader.ok();
}

bool decodeResult(const std::vector<uint8_t> &payload, int32_t &result)
{
    PayloadReader reader(payload);
    result = reader.i32();
    return reader.ok();
}

} // namespace wire
} // namespace brqnet

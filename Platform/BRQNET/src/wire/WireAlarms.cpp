/*
 * Packs alarm events and device discovery messages into payloads and reads them back. Lists go as
 * a count followed by their entries; events with binary data go through withBytes and
 * decodeWithBytes, which keep the fields apart from the raw bytes. Every decoder here insists that
 * its fields are used up exactly, so adding a field means changing both ends together. After false
 * a message may be partly filled and must be dropped.
 */
#include "brqnet_wire_alarms.h"

namespace brqnet {
namespace wire {

namespace {

// Fields first, then the trailing bytes, behind a u32 giving the fields' length.
std::vector<uint8_t> withBytes(const PayloadWriter &fields, const std::vector<uint8_t> &bytes)
{
    // Ten bytes of fields and three of data give 0A 00 00 00, the ten, then the three: 17 bytes.
    // The data needs no length, as it runs to the end of the payload.
    const std::vector<uint8_t> &head = fields.bytes();
    std::vector<uint8_t> out;
    out.reserve(4 + head.size() + bytes.size());
    const uint32_t length = uint32_t(head.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(length >> (8 * i)));
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Reads such a payload: the fields through read(reader), which must take them all; false when
// the fields' length points past the end.
template <typename Read>
bool decodeWithBytes(const std::vector<uint8_t> &payload, std::vector<uint8_t> &bytes,
                     Read read)
{
    // Must come first: with fewer than 4 bytes, size() - 4 below would wrap to a huge number and
    // let any length pass.
    if (payload.size() < 4)
        return false;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= uint32_t(payload[size_t(i)]) << (8 * i);
    if (length > payload.size() - 4)
        return false;
    // The reader sees only the fields' part, so a text with a wrong length cannot run into the
    // trailing bytes.
    PayloadReader reader(payload.data() + 4, length);
    read(reader);
    if (!reader.ok() || !reader.atEnd())
        return false;
    // Assigned only once the fields proved sound. With nothing behind the fields, `bytes` ends up
    // empty and the result is still true.
    bytes.assign(payload.begin() + 4 + length, payload.end());
    return true;
}

// A count read from the peer: false when it is negative or beyond what a sound peer sends.
bool readCount(PayloadReader &reader, int32_t limit, int32_t &count)
{
    // A failed read also yields 0, so ok() is needed to tell it from a real count of zero.
    count = reader.i32();
    return reader.ok() && count >= 0 && count <= limit;
}

} // namespace

std::vector<uint8_t> encode(const AlarmStatusEvent &message)
{
    PayloadWriter writer;
    writer.i32(message.kind).i32(message.channel).u8(message.state);
    return writer.bytes();
}

bool decode(const std::vector<uint8_t> &payload, AlarmStatusEvent &message)
{
    PayloadReader reader(payload);
    message.kind = reader.i32();
    message.channel = reader.i32();
    message.state = reader.u8();
    return reader.ok() && reader.atEnd();
}

// Three counted lists, of rects, faces and hits, sit between the fixed fields and the closing
// block. The counts are not limited here, but the decoder refuses a list above kMaxWireItems.
std::vector<uint8_t> encode(const AlarmMessageEvent &message)
{
    PayloadWriter writer;
    writer.i32(message.messageType).i32(message.family).i32(message.eventCode);
    writer.i32(message.channel).i32(message.key);
    writer.text(message.time).text(message.source).text(message.pictureName);
    writer.i32(int32_t(message.rects.size()));
    for (const WireRect &rect : message.rects) {
        // The values of a rect go without a count; the decoder takes as many as its own WireRect
        // holds.
        for (int32_t value : rect.values)
            writer.i32(value);
    }
    writer.i32(int32_t(message.faces.size()));
    for (const WireFace &face : message.faces) {
        writer.i32(face.channel).i32(face.key).text(face.time);
        for (int32_t value : face.rect)
            writer.i32(value);
    }
    writer.i32(int32_t(message.hits.size()));
    for (const WireHit &hit : message.hits) {
        writer.text(hit.targetId).i32(hit.rate).text(hit.name).i32(hit.age).text(hit.gender);
        writer.text(hit.birthday).text(hit.licence).text(hit.address).text(hit.groupName);
        writer.text(hit.targetPath);
    }
    writer.text(message.block);
    return writer.bytes();
}

bool decode(const std::vector<uint8_t> &payload, AlarmMessageEvent &message)
{
    PayloadReader reader(payload);
    message.messageType = reader.i32();
    message.family = reader.i32();
    message.eventCode = reader.i32();
    message.channel = reader.i32();
    message.key = reader.i32();
    message.time = reader.text();
    message.source = reader.text();
    message.pictureName = reader.text();
    int32_t count = 0;
    if (!readCount(reader, kMaxWireItems, count))
        return false;
    // The count is within kMaxWireItems here, which bounds the allocation. assign also replaces
    // entries left from an earlier use of the message, so a count of 0 empties the list.
    message.rects.assign(size_t(count), WireRect());
    // No check is needed inside this loop: after a short read the rest become zeros, and the next
    // readCount returns false.
    for (WireRect &rect : message.rects) {
        for (int32_t &value : rect.values)
            value = reader.i32();
    }
    if (!readCount(reader, kMaxWireItems, count))
        return false;
    message.faces.assign(size_t(count), WireFace());
    for (WireFace &face : message.faces) {
        face.channel = reader.i32();
        face.key = reader.i32();
        face.time = reader.text();
        for (int32_t &value : face.rect)
            value = reader.i32();
        // Leaves at the first entry cut short instead of walking through the remaining ones, which
        // could only read as empty.
        if (!reader.ok())
            return false;
    }
    if (!readCount(reader, kMaxWireItems, count))
        return false;
    message.hits.assign(size_t(count), WireHit());
    for (WireHit &hit : message.hits) {
        hit.targetId = reader.text();
        hit.rate = reader.i32();
        hit.name = reader.text();
        hit.age = reader.i32();
        hit.gender = reader.text();
        hit.birthday = reader.text();
        hit.licence = reader.text();
        hit.address = reader.text();
        hit.groupName = reader.text();
        hit.targetPath = reader.text();
        if (!reader.ok())
            return false;
    }
    message.block = reader.text();
    // The block is either absent, sent as an empty text, or exactly kCompareBlockBytes long. Any
    // other size rejects the whole message, even if everything else was read.
    return reader.ok() && reader.atEnd()
        && (message.block.empty() || message.block.size() == kCompareBlockBytes);
}

std::vector<uint8_t> encode(const AlarmPictureEvent &message)
{
    // The picture itself is left out of the fields, because a text field is cut at kMaxText and
    // its length has only 16 bits.
    PayloadWriter fields;
    fields.i32(message.channel).i32(message.key).text(message.time).i32(message.kind);
    fields.text(message.source);
    return withBytes(fields, message.data);
}

bool decode(const std::vector<uint8_t> &payload, AlarmPictureEvent &message)
{
    // The lambda fills the message directly, so on a failure its fields may have changed while
    // message.data keeps its old content.
    return decodeWithBytes(payload, message.data, [&message](PayloadReader &reader) {
        message.channel = reader.i32();
        message.key = reader.i32();
        message.time = reader.text();
        message.kind = reader.i32();
        message.source = reader.text();
    });
}

std::vector<uint8_t> encode(const AlarmDataEvent &message)
{
    PayloadWriter fields;
    // The order here must match the lambda in the decoder below; a mismatch shows only as a failed
    // decode or as swapped values.
    fields.i32(message.channel).text(message.time).i32(message.flush);
    return withBytes(fields, message.data);
}

bool decode(const std::vector<uint8_t> &payload, AlarmDataEvent &message)
{
    return decodeWithBytes(payload, message.data, [&message](PayloadReader &reader) {
        message.channel = reader.i32();
        message.time = reader.text();
        message.flush = reader.i32();
    });
}

std::vector<uint8_t> encodeDiscoverRequest(const std::string &vendor)
{
    PayloadWriter writer;
    writer.text(vendor);
    return writer.bytes();
}

bool decodeDiscoverRequest(const std::vector<uint8_t> &payload, std::string &vendor)
{
    PayloadReader reader(payload);
    vendor = reader.text();
    return reader.ok() && reader.atEnd();
}

std::vector<uint8_t> encode(const DiscoverReply &message)
{
    PayloadWriter writer;
    // The device count precedes the entries. The decoder refuses more than kMaxWireDevices, and
    // with them the whole reply.
    writer.i32(message.result).i32(int32_t(message.devices.size()));
    for (const DiscoveredDevice &device : message.devices) {
        writer.i32(device.vendorKind).text(device.address).i32(device.port);
        writer.text(device.model).i32(device.reverseFlag).text(device.serialNo);
    }
    return writer.bytes();
}

bool decode(const std::vector<uint8_t> &payload, DiscoverReply &message)
{
    PayloadReader reader(payload);
    message.result = reader.i32();
    int32_t count = 0;
    if (!readCount(reader, kMaxWireDevices, count))
        return false;
    // Devices are appended one by one after each is fully read, so the list never holds an entry
    // that was cut short.
    message.devices.clear();
    for (int32_t i = 0; i < count; ++i) {
        DiscoveredDevice device;
        device.vendorKind = reader.i32();
        device.address = reader.text();
        device.port = reader.i32();
        device.model = reader.text();
        device.reverseFlag = reader.i32();
        device.serialNo = reader.text();
        if (!reader.ok())
            return false;
        message.devices.push_back(std::move(device));
    }
    // A count of 0 with nothing behind it is a valid reply with no devices.
    return reader.ok() && reader.atEnd();
}

} // namespace wire
} // namespace brqnet

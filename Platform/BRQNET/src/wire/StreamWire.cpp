/*
 * Converts the messages for record queries, stream opening, seeking, pausing, positions and stream
 * data to payload bytes and back. Fields carry no tags or names, so each decoder must read exactly
 * the order and widths its encoder writes. Reads are not checked one by one: the reader remembers
 * a failure, and the final ok() and atEnd() test rejects payloads that are too short or too long.
 * After false the output may be partly overwritten and must not be used.
 */
#include "brqnet_stream_wire.h"

namespace brqnet {
namespace wire {

std::vector<uint8_t> encode(const RecordQueryRequest &message)
{
    PayloadWriter writer;
    writer.i32(message.channel).i32(message.stream).i32(message.recordType).i64(message.start)
        .i64(message.stop).i32(message.capacity).text(message.card);
    return writer.bytes();
}

std::vector<uint8_t> encode(const RecordQueryReply &message)
{
    // The item count goes ahead of the items, since nothing else on the wire marks where the list
    // ends. A list longer than kMaxRecordItems is refused by the decoder.
    PayloadWriter writer;
    writer.i32(message.result).i32(message.found).i32(int32_t(message.items.size()));
    for (const RecordItem &item : message.items)
        writer.i32(item.recordType).text(item.fileName).i32(item.value).i64(item.start)
            .i64(item.stop);
    return writer.bytes();
}

std::vector<uint8_t> encode(const ChannelStream &message)
{
    PayloadWriter writer;
    writer.i32(message.channel).i32(message.stream);
    return writer.bytes();
}

std::vector<uint8_t> encode(const StreamOpenRequest &message)
{
    PayloadWriter writer;
    writer.i32(message.kind).i32(message.channel).i32(message.stream).text(message.fileName)
        .i64(message.start).i64(message.stop);
    return writer.bytes();
}

std::vector<uint8_t> encode(const SeekRequest &message)
{
    PayloadWriter writer;
    // The time travels as the same 32 bits in a signed field: 3000000000 is written as
    // -1294967296, and the decoder's cast to uint32_t restores it.
    writer.i32(int32_t(message.time)).i32(message.mode);
    return writer.bytes();
}

std::vector<uint8_t> encodePause(bool pause)
{
    PayloadWriter writer;
    writer.u8(pause ? 1 : 0);
    return writer.bytes();
}

std::vector<uint8_t> encodePosition(int32_t percent)
{
    PayloadWriter writer;
    writer.i32(percent);
    return writer.bytes();
}

// The bytes after the kind carry no length of their own; the payload's size gives it. Five data
// bytes make a payload of six.
std::vector<uint8_t> encodeStreamData(uint8_t subKind, const uint8_t *data, size_t size)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(size + 1);
    bytes.push_back(subKind);
    bytes.insert(bytes.end(), data, data + size);
    return bytes;
}

bool decode(const std::vector<uint8_t> &payload, RecordQueryRequest &message)
{
    PayloadReader reader(payload);
    message.channel = reader.i32();
    message.stream = reader.i32();
    message.recordType = reader.i32();
    message.start = reader.i64();
    message.stop = reader.i64();
    message.capacity = reader.i32();
    message.card = reader.text();
    return reader.ok() && reader.atEnd();
}

bool decode(const std::vector<uint8_t> &payload, RecordQueryReply &message)
{
    PayloadReader reader(payload);
    message.result = reader.i32();
    message.found = reader.i32();
    const int32_t count = reader.i32();
    message.items.clear();
    // The count is checked before anything is reserved for it.
    if (!reader.ok() || count < 0 || count > kMaxRecordItems)
        return false;
    // Stops at the first item that cannot be read. With a count of 3 and bytes for one item, the
    // second item fails the reader, the third is not tried and the result is false.
    for (int32_t i = 0; i < count && reader.ok(); ++i) {
        RecordItem item;
        item.recordType = reader.i32();
        item.fileName = reader.text();
        item.value = reader.i32();
        item.start = reader.i64();
        item.stop = reader.i64();
        message.items.push_back(std::move(item));
    }
    // Bytes left after the last counted item also fail, so a count that is too small is noticed.
    return reader.ok() && reader.atEnd();
}

bool decode(const std::vector<uint8_t> &payload, ChannelStream &message)
{
    PayloadReader reader(payload);
    message.channel = reader.i32();
    message.stream = reader.i32();
    return reader.ok() && reader.atEnd();
}

bool decode(const std::vector<uint8_t> &payload, StreamOpenRequest &message)
{
    PayloadReader reader(payload);
    message.kind = reader.i32();
    message.channel = reader.i32();
    message.stream = reader.i32();
    message.fileName = reader.text();
    message.start = reader.i64();
    message.stop = reader.i64();
    return reader.ok() && reader.atEnd();
}

bool decode(const std::vector<uint8_t> &payload, SeekRequest &message)
{
    PayloadReader reader(payload);
    message.time = uint32_t(reader.i32());
    message.mode = reader.i32();
    return reader.ok() && reader.atEnd();
}

bool decodePause(const std::vector<uint8_t> &payload, bool &pause)
{
    PayloadReader reader(payload);
    // Any non-zero byte means pause. An empty payload reads as 0, so the result of ok() is what
    // tells it from a real resume.
    pause = reader.u8() != 0;
    return reader.ok() && reader.atEnd();
}

bool decodePosition(const std::vector<uint8_t> &payload, int32_t &percent)
{
    PayloadReader reader(payload);
    // The value is passed on as received, with no check that it lies within 0 to 100.
    percent = reader.i32();
    return reader.ok() && reader.atEnd();
}

// Hands out a pointer into the payload instead of a copy, so `data` is valid only while the caller
// keeps that vector alive and unchanged.
bool decodeStreamData(const std::vector<uint8_t> &payload, uint8_t &subKind,
                      const uint8_t *&data, size_t &size)
{
    if (payload.empty())
        return false;
    subKind = payload[0];
    if (subKind != SubKindHeader && subKind != SubKindFrame)
        return false;
    data = payload.data() + 1;
    size = payload.size() - 1;
    // A payload holding just the kind byte is refused, so after true there is at least one byte at
    // `data`.
    return size > 0;
}

} // namespace wire
} // namespace brqnet

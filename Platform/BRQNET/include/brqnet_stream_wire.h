#pragma once

// The stream messages of the framed protocol: record search, key frames, and the stream
// connections of live video, playback and talk.
//
// A stream runs on a connection of its own: the SDK logs in on it, sends StreamOpen, and from
// the reply on the connection carries that one stream. Device to SDK: StreamData events
// (u8 sub-kind, 1 stream header or 2 TQAV frame, then the bytes), StreamPosition events
// (int32 percent) and TalkData events (PCM); SDK to device: Pause and Seek requests and
// TalkData events. Closing the connection stops the stream.

#include "brqnet_wire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brqnet {
namespace wire {

enum StreamFrameType : uint16_t {
    RecordQuery = 32,
    KeyFrame = 33,
    StreamOpen = 34,
    StreamData = 35,
    StreamPosition = 36,
    TalkData = 37,
    PlaybackPause = 38,
    PlaybackSeek = 39,
};

enum StreamKind : int32_t {
    StreamLive = 1,
    StreamPlaybackFile = 2,
    StreamPlaybackTime = 3,
    StreamTalk = 4,
};

enum StreamSubKind : uint8_t {
    SubKindHeader = 1,
    SubKindFrame = 2,
};

// A device never answers more items than this to one search.
constexpr int32_t kMaxRecordItems = 1000;
// The most PCM one talk message carries.
constexpr uint32_t kMaxTalkBytes = 64 * 1024;

struct RecordQueryRequest
{
    int32_t channel = 0;
    int32_t stream = 0;
    int32_t recordType = -1;   // -1: every type
    int64_t start = 0;         // seconds since 1970
    int64_t stop = 0;
    int32_t capacity = 0;      // items the caller takes at most
    std::string card;
};

struct RecordItem
{
    int32_t recordType = 0;
    std::string fileName;
    int32_t value = 0;
    int64_t start = 0;
    int64_t stop = 0;
};

struct RecordQueryReply
{
    int32_t result = 0;
    int32_t found = 0;         // every match, also those beyond the capacity
    std::vector<RecordItem> items;
};

struct ChannelStream
{
    int32_t channel = 0;
    int32_t stream = 0;
};

struct StreamOpenRequest
{
    int32_t kind = StreamLive;
    int32_t channel = 0;
    int32_t stream = 0;
    std::string fileName;      // playback by file
    int64_t start = 0;         // playback by time
    int64_t stop = 0;
};

struct SeekRequest
{
    uint32_t time = 0;         // seconds since 1970, low 32 bits
    int32_t mode = 0;
};

std::vector<uint8_t> encode(const RecordQueryRequest &message);
std::vector<uint8_t> encode(const RecordQueryReply &message);
std::vector<uint8_t> encode(const ChannelStream &message);
std::vector<uint8_t> encode(const StreamOpenRequest &message);
std::vector<uint8_t> encode(const SeekRequest &message);
std::vector<uint8_t> encodePause(bool pause);
std::vector<uint8_t> encodePosition(int32_t percent);
// Sub-kind and bytes of one StreamData event.
std::vector<uint8_t> encodeStreamData(uint8_t subKind, const uint8_t *data, size_t size);

bool decode(const std::vector<uint8_t> &payload, RecordQueryRequest &message);
bool decode(const std::vector<uint8_t> &payload, RecordQueryReply &message);
bool decode(const std::vector<uint8_t> &payload, ChannelStream &message);
bool decode(const std::vector<uint8_t> &payload, StreamOpenRequest &message);
bool decode(const std::vector<uint8_t> &payload, SeekRequest &message);
bool decodePause(const std::vector<uint8_t> &payload, bool &pause);
bool decodePosition(const std::vector<uint8_t> &payload, int32_t &percent);
// The bytes point into the payload; false for an empty payload or an unknown sub-kind.
bool decodeStreamData(const std::vector<uint8_t> &payload, uint8_t &subKind,
                      const uint8_t *&data, size_t &size);

} // namespace wire
} // namespace brqnet

#pragma once

// Alarm and discovery frames of the site protocol (types 64-95). Events come unasked from a
// device connection; the discovery request goes to the site's discovery port.
// A payload with bytes behind its fields (pictures, video) is: u32 length of the fields, the
// fields, then the bytes.

#include "brqnet_wire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brqnet {
namespace wire {

enum AlarmFrameType : uint16_t {
    AlarmStatus = 64,
    AlarmMessage = 65,
    AlarmPicture = 66,
    AlarmData = 67,
    Discover = 68,
};

// Items and pictures a sound peer never exceeds; more is a broken frame.
constexpr int32_t kMaxWireItems = 256;
constexpr int32_t kMaxWireDevices = 4096;
constexpr size_t kCompareBlockBytes = 292;

struct AlarmStatusEvent
{
    int32_t kind = 0;
    int32_t channel = 0;
    uint8_t state = 0;
};

struct WireRect
{
    int32_t values[4] = {};
};

struct WireFace
{
    int32_t channel = 0;
    int32_t key = 0;
    std::string time;
    int32_t rect[4] = {};
};

struct WireHit
{
    std::string targetId;
    int32_t rate = 0;
    std::string name;
    int32_t age = 0;
    std::string gender;
    std::string birthday;
    std::string licence;
    std::string address;
    std::string groupName;
    std::string targetPath;
};

// Message types 12-17 of the message callback.
struct AlarmMessageEvent
{
    int32_t messageType = 0;
    int32_t family = 0;
    int32_t eventCode = 0;
    int32_t channel = 0;
    int32_t key = 0;
    std::string time;
    std::string source;
    std::string pictureName;
    std::vector<WireRect> rects;
    std::vector<WireFace> faces;
    std::vector<WireHit> hits;
    std::string block;     // compare alarms: empty or kCompareBlockBytes bytes
};

struct AlarmPictureEvent
{
    int32_t channel = 0;
    int32_t key = 0;
    std::string time;
    int32_t kind = 0;
    std::string source;
    std::vector<uint8_t> data;
};

struct AlarmDataEvent
{
    int32_t channel = 0;
    std::string time;
    int32_t flush = 0;
    std::vector<uint8_t> data;
};

struct DiscoveredDevice
{
    int32_t vendorKind = 0;
    std::string address;
    int32_t port = 0;
    std::string model;
    int32_t reverseFlag = 0;
    std::string serialNo;
};

struct DiscoverReply
{
    int32_t result = 0;
    std::vector<DiscoveredDevice> devices;
};

std::vector<uint8_t> encode(const AlarmStatusEvent &message);
std::vector<uint8_t> encode(const AlarmMessageEvent &message);
std::vector<uint8_t> encode(const AlarmPictureEvent &message);
std::vector<uint8_t> encode(const AlarmDataEvent &message);
std::vector<uint8_t> encodeDiscoverRequest(const std::string &vendor);
std::vector<uint8_t> encode(const DiscoverReply &message);

bool decode(const std::vector<uint8_t> &payload, AlarmStatusEvent &message);
bool decode(const std::vector<uint8_t> &payload, AlarmMessageEvent &message);
bool decode(const std::vector<uint8_t> &payload, AlarmPictureEvent &message);
bool decode(const std::vector<uint8_t> &payload, AlarmDataEvent &message);
bool decodeDiscoverRequest(const std::vector<uint8_t> &payload, std::string &vendor);
bool decode(const std::vector<uint8_t> &payload, DiscoverReply &message);

} // namespace wire
} // namespace brqnet

#pragma once

// The framed TCP protocol between the SDK stand-in and the simulated site (devsim).
//
// Every frame is a 16-byte little-endian header followed by its payload:
//   magic "BRQF" | u16 type | u16 flags | u32 request id | u32 payload length
// A request carries an id chosen by the client; its reply has the same type and id with the
// Reply flag and begins with an int32 result. Event frames (Event flag, id 0) arrive unasked.
// Payload fields are little-endian integers and texts as u16 length + bytes.

#include "brqnet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brqnet {
namespace wire {

constexpr uint8_t kMagic[4] = {'B', 'R', 'Q', 'F'};
constexpr size_t kHeaderSize = 16;
// Large enough for the video frames of later streams; anything longer is a broken peer.
constexpr uint32_t kMaxPayload = 4u * 1024u * 1024u;
// Texts never need more: the longest field a device keeps is 256 bytes.
constexpr uint16_t kMaxText = 1024;

enum FrameFlag : uint16_t {
    FlagReply = 0x1,
    FlagEvent = 0x2,
};

// Types 1-31 device session; 32-63 streams, records and talk; 64-95 alarms and discovery;
// 96-127 decoders.
enum FrameType : uint16_t {
    Login = 1,
    Logout = 2,
    GetDevConfig = 3,
    GetDevInfo = 4,
    Reboot = 5,
    GetTime = 6,
    SetTime = 7,
    Ptz = 8,
    IoOutput = 9,
    Ping = 10,
};

// Login results the site answers: the SDK's own login codes, handed on as they come.
enum LoginResult : int32_t {
    LoginOk = 0,
    LoginWrongUser = BRQNET_ERR_WRONG_USER,
    LoginWrongPassword = BRQNET_ERR_WRONG_PASSWORD,
    LoginLocked = BRQNET_ERR_LOCKED,
    LoginBlacklisted = BRQNET_ERR_BLACKLISTED,
    LoginBusy = BRQNET_ERR_BUSY,
};
// The answer to a request that needs a login first, or that the site does not know.
constexpr int32_t kNotLoggedIn = -2;
constexpr int32_t kUnknownRequest = -3;

struct Frame
{
    uint16_t type = 0;
    uint16_t flags = 0;
    uint32_t id = 0;
    std::vector<uint8_t> payload;

    bool isReply() const { return flags & FlagReply; }
    bool isEvent() const { return flags & FlagEvent; }
};

// Header and payload, ready to send.
std::vector<uint8_t> encodeFrame(uint16_t type, uint16_t flags, uint32_t id,
                                 const std::vector<uint8_t> &payload);

// The longest payload a frame of that type may have: kMaxPayload, more for decoder plans.
uint32_t maxPayloadOf(uint16_t type);

// Splits a byte stream into frames. Bytes may arrive in any split; a bad magic or an oversized
// length puts the reader into its error state for good, since the stream cannot be resynced.
class FrameReader
{
public:
    enum Status { NeedMore, Ready, Broken };

    void feed(const uint8_t *data, size_t size);
    // Takes the next whole frame when there is one.
    Status next(Frame &frame);
    bool broken() const { return m_broken; }
    // Why the stream broke, for the log line.
    const char *error() const { return m_error; }
    // Bytes held that do not make a whole frame yet.
    size_t pending() const { return m_buffer.size() - m_offset; }

private:
    std::vector<uint8_t> m_buffer;
    size_t m_offset = 0;
    bool m_broken = false;
    const char *m_error = "";
};

// Builds a payload.
class PayloadWriter
{
public:
    PayloadWriter &u8(uint8_t value);
    PayloadWriter &u16(uint16_t value);
    PayloadWriter &i32(int32_t value);
    PayloadWriter &i64(int64_t value);
    // Cut to kMaxText bytes.
    PayloadWriter &text(const std::string &value);
    const std::vector<uint8_t> &bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads a payload; every read past the end or of a bad text fails the reader and yields 0 or
// an empty text, so decoders check ok() once at the end.
class PayloadReader
{
public:
    explicit PayloadReader(const std::vector<uint8_t> &bytes)
        : m_data(bytes.data()), m_size(bytes.size())
    {
    }
    PayloadReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    uint8_t u8();
    uint16_t u16();
    int32_t i32();
    int64_t i64();
    std::string text();
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_offset == m_size; }

private:
    bool take(void *out, size_t size);

    const uint8_t *m_data;
    size_t m_size;
    size_t m_offset = 0;
    bool m_ok = true;
};

// The messages of a device session, with their payloads.
struct LoginRequest
{
    std::string vendor;
    std::string user;
    std::string password;
};
struct LoginReply
{
    int32_t result = 0;
    int32_t session = 0;
};
struct DevConfigReply
{
    int32_t result = 0;
    uint8_t configValue = 0;
    std::string identity1;
    std::string identity2;
};
struct DevInfoReply
{
    int32_t result = 0;
    int32_t countA = 0;
    int32_t countB = 0;
    int32_t countC = 0;
};
struct TimeMessage
{
    int32_t result = 0;   // replies only
    int64_t seconds = 0;  // since 1970
};
struct PtzRequest
{
    int32_t channel = 0;
    int32_t command = 0;
    int32_t values[4] = {};
};
struct IoRequest
{
    int32_t output = 0;
    int32_t value = 0;
};

std::vector<uint8_t> encode(const LoginRequest &message);
std::vector<uint8_t> encode(const LoginReply &message);
std::vector<uint8_t> encode(const DevConfigReply &message);
std::vector<uint8_t> encode(const DevInfoReply &message);
std::vector<uint8_t> encodeTimeRequest(int64_t seconds);
std::vector<uint8_t> encodeTimeReply(const TimeMessage &message);
std::vector<uint8_t> encode(const PtzRequest &message);
std::vector<uint8_t> encode(const IoRequest &message);
// A reply that carries nothing but its result.
std::vector<uint8_t> encodeResult(int32_t result);

bool decode(const std::vector<uint8_t> &payload, LoginRequest &message);
bool decode(const std::vector<uint8_t> &payload, LoginReply &message);
bool decode(const std::vector<uint8_t> &payload, DevConfigReply &message);
bool decode(const std::vector<uint8_t> &payload, DevInfoReply &message);
bool decodeTimeRequest(const std::vector<uint8_t> &payload, int64_t &seconds);
bool decodeTimeReply(const std::vector<uint8_t> &payload, TimeMessage &message);
bool decode(const std::vector<uint8_t> &payload, PtzRequest &message);
bool decode(const std::vector<uint8_t> &payload, IoRequest &message);
bool decodeResult(const std::vector<uint8_t> &payload, int32_t &result);

} // namespace wire
} // namespace brqnet

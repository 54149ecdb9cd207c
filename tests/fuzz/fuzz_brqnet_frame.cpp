// The SDK stand-in's frame reader and payload decoders over arbitrary peer bytes. The first
// byte picks the size of the pieces the stream arrives in, as a socket may split it.

#include "brqnet_wire.h"

#include <cstddef>
#include <cstdint>

namespace wire = brqnet::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = size_t(data[0] % 32) + 1;
    ++data;
    --size;
    wire::FrameReader reader;
    wire::Frame frame;
    for (size_t at = 0; at < size; at += chunk) {
        reader.feed(data + at, size - at < chunk ? size - at : chunk);
        while (reader.next(frame) == wire::FrameReader::Ready) {
            wire::LoginRequest login;
            wire::LoginReply loginReply;
            wire::DevConfigReply config;
            wire::DevInfoReply info;
            wire::TimeMessage time;
            wire::PtzRequest ptz;
            wire::IoRequest io;
            int64_t seconds = 0;
            int32_t result = 0;
            wire::decode(frame.payload, login);
            wire::decode(frame.payload, loginReply);
            wire::decode(frame.payload, config);
            wire::decode(frame.payload, info);
            wire::decodeTimeReply(frame.payload, time);
            wire::decodeTimeRequest(frame.payload, seconds);
            wire::decode(frame.payload, ptz);
            wire::decode(frame.payload, io);
            wire::decodeResult(frame.payload, result);
        }
        if (reader.broken())
            break;
    }
    return 0;
}

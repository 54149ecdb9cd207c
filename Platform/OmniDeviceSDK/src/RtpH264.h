#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace odsdk {

// Rebuilds H.264 access units (Annex-B, four-byte start codes) from RTP packets (RFC 6184:
// single NAL unit packets, STAP-A, FU-A). A unit is handed on with the packet that carries the
// marker bit; a unit whose marker never came is handed on when the next unit's first packet
// arrives, and a NAL unit whose fragments stop short is kept as far as it came.
class RtpH264
{
public:
    // The unit's bytes, valid during the call, and its RTP time.
    using Deliver = std::function<void(const uint8_t *data, size_t length, uint32_t timestamp)>;

    explicit RtpH264(Deliver deliver) : m_deliver(std::move(deliver)) {}

    // One RTP packet, header included; packets too short or of another version are skipped.
    void feed(const uint8_t *packet, size_t length);
    // Drops a unit still being gathered (the stream ended inside it).
    void reset();

private:
    void append(const uint8_t *nal, size_t length);
    void finish();

    Deliver m_deliver;
    std::vector<uint8_t> m_unit;
    uint32_t m_timestamp = 0;
    bool m_inFragment = false;
};

} // namespace odsdk

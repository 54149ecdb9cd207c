/*
 * Gathers the NAL units of one access unit into m_unit, each behind a four-byte start code, and
 * passes the whole on through m_deliver. feed() finds the payload behind the variable-length RTP
 * header, then copies it according to its type. finish() hands the unit on and empties it, whether
 * the marker bit or a new timestamp ended it.
 */
#include "RtpH264.h"

namespace odsdk {

namespace {

constexpr size_t kRtpHeader = 12;
constexpr uint8_t kStapA = 24;
constexpr uint8_t kFuA = 28;
constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};

} // namespace

void RtpH264::reset()
{
    m_unit.clear();
    m_inFragment = false;
}

void RtpH264::append(const uint8_t *nal, size_t length)
{
    m_unit.insert(m_unit.end(), kStartCode, kStartCode + sizeof kStartCode);
    m_unit.insert(m_unit.end(), nal, nal + length);
}

void RtpH264::finish()
{
    if (!m_unit.empty())
        m_deliver(m_unit.data(), m_unit.size(), m_timestamp);
    reset();
}

void RtpH264::feed(const uint8_t *packet, size_t length)
{
    if (length < kRtpHeader || (packet[0] >> 6) != 2)
        return;
    const bool marker = (packet[1] & 0x80) != 0;
    const uint32_t timestamp = uint32_t(packet[4]) << 24 | uint32_t(packet[5]) << 16
        | uint32_t(packet[6]) << 8 | packet[7];
    // The low four bits count four-byte entries after the fixed header: a first byte of 0x82 puts
    // the payload at 12 + 4 * 2 = 20.
    size_t at = kRtpHeader + 4 * size_t(packet[0] & 0x0f);
    if (packet[0] & 0x10) { // header extension: 16-bit profile, 16-bit length in words
        if (at + 4 > length)
            return;
        at += 4 + 4 * (size_t(packet[at + 2]) << 8 | packet[at + 3]);
    }
    size_t end = length;
    if (packet[0] & 0x20) { // padding, its count in the last byte
        if (packet[length - 1] > length - at)
            return;
        end -= packet[length - 1];
    }
    if (at >= end)
        return;
    // This runs before m_timestamp is overwritten, because finish() delivers the old unit under
    // the old time.
    if (!m_unit.empty() && timestamp != m_timestamp)
        finish();
    m_timestamp = timestamp;
    const uint8_t *payload = packet + at;
    const size_t size = end - at;
    const uint8_t type = payload[0] & 0x1f;
    if (type == kStapA) {
        for (size_t i = 1; i + 2 <= size;) {
            const size_t nal = size_t(payload[i]) << 8 | payload[i + 1];
            i += 2;
            // A zero or overlong size ends the loop; units already appended stay.
            if (nal == 0 || i + nal > size)
                break;
            append(payload + i, nal);
            i += nal;
        }
        m_inFragment = false;
    } else if (type == kFuA) {
        if (size < 2)
            return;
        const bool start = (payload[1] & 0x80) != 0;
        const bool last = (payload[1] & 0x40) != 0;
        if (start) {
            // The NAL header is put together from both bytes: 0x7c and 0x85 give 0x60 | 0x05 =
            // 0x65.
            const uint8_t header = uint8_t((payload[0] & 0xe0) | (payload[1] & 0x1f));
            append(&header, 1);
            m_inFragment = true;
        }
        // A fragment whose start was lost carries no NAL header to rebuild: it is dropped.
        if (m_inFragment)
            m_unit.insert(m_unit.end(), payload + 2, payload + size);
        if (last)
            m_inFragment = false;
    } else if (type >= 1 && type <= 23) {
        append(payload, size);
        m_inFragment = false;
    }
    if (marker)
        finish();
}

} // namespace odsdk

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <cstdint>
#include <vector>

namespace devsim {
namespace onvif {

// One RTSP request: method, target, CSeq and headers (names lower-cased).
struct RtspRequest
{
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray &lowerName) const;
};

// Reads a client's bytes: RTSP requests (no bodies beyond Content-Length, bounded) and the
// interleaved frames ("$", channel, 16-bit length) a client sends, which are skipped.
class RtspReader
{
public:
    static const int kMaxHeadBytes = 16 * 1024;
    static const int kMaxBody = 64 * 1024;
    enum class Status { NeedMore, Request, Error };

    void feed(const QByteArray &bytes) { m_buffer += bytes; }
    // The next request; Error for a head that is not RTSP or too long.
    Status next(RtspRequest &request);
    int skippedFrames() const { return m_skipped; }

private:
    QByteArray m_buffer;
    int m_skipped = 0;
};

// A reply head with CSeq and the given headers, and an optional body.
QByteArray rtspReply(int status, const QByteArray &cseq,
                     const QList<QPair<QByteArray, QByteArray>> &headers,
                     const QByteArray &body = QByteArray());

// The NAL units of an Annex-B access unit, without their start codes.
std::vector<QByteArray> splitNalUnits(const uint8_t *data, size_t size);

// RTP packets (RFC 3550, H.264 as RFC 6184) of one access unit: single NAL unit packets up to
// kMaxPayload bytes and FU-A fragments beyond, the marker on the last packet.
struct RtpPacketizer
{
    static const int kMaxPayload = 1400;
    uint16_t sequence = 0;
    uint32_t ssrc = 0x4c554d4f;

    std::vector<QByteArray> packets(const std::vector<QByteArray> &nals, uint32_t timestamp);
};

// The interleaved frame of a packet on channel 0.
QByteArray interleaved(const QByteArray &packet, uint8_t channel = 0);

} // namespace onvif
} // namespace devsim

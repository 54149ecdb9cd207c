/*
 * Turns the bytes of an RTSP connection into requests, and replies and video into bytes, without
 * touching a socket. On the way in, RtspReader collects what feed gives it and next takes out one
 * request at a time. On the way out, rtspReply builds the text answers, while a video frame passes
 * through splitNalUnits, RtpPacketizer::packets and interleaved in that order. The reader and the
 * packetizer keep state between calls, so each connection needs its own.
 */
#include "RtspProtocol.h"

namespace devsim {
namespace onvif {

QByteArray RtspRequest::header(const QByteArray &lowerName) const
{
    // The first of several headers with the same name wins.
    for (const auto &header : headers) {
        if (header.first == lowerName)
            return header.second;
    }
    return QByteArray();
}

// Call it until it returns NeedMore, since one read may hold several requests. An unfinished
// request stays in the buffer and is parsed again from its start; request is written only with
// Status::Request. An Error leaves the buffer as it is, so the next call fails again and the
// connection has to be closed.
RtspReader::Status RtspReader::next(RtspRequest &request)
{
    for (;;) {
        if (m_buffer.isEmpty())
            return Status::NeedMore;
        if (m_buffer[0] == '$') {
            if (m_buffer.size() < 4)
                return Status::NeedMore;
            // Big-endian length of the payload alone: bytes 01 2C give 300, so 304 bytes are
            // removed with the 4-byte head.
            const int length = (uint8_t(m_buffer[2]) << 8) | uint8_t(m_buffer[3]);
            if (m_buffer.size() < 4 + length)
                return Status::NeedMore;
            m_buffer.remove(0, 4 + length);
            ++m_skipped;
            continue;
        }
        // Blank lines between requests are allowed.
        if (m_buffer[0] == '\r' || m_buffer[0] == '\n') {
            m_buffer.remove(0, 1);
            continue;
        }
        const int end = m_buffer.indexOf("\r\n\r\n");
        // Without this limit a client that never ends its head would grow the buffer without
        // bound.
        if (end < 0)
            return m_buffer.size() > kMaxHeadBytes ? Status::Error : Status::NeedMore;
        if (end > kMaxHeadBytes)
            return Status::Error;
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        // Splitting at the line feed leaves the carriage return on each line; trimmed takes it
        // off.
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        if (first.size() != 3 || !first.at(2).startsWith("RTSP/1.") || first.at(0).isEmpty())
            return Status::Error;
        RtspRequest parsed;
        parsed.method = first.at(0);
        parsed.target = first.at(1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                return Status::Error;
            // Names are lower-cased here because header() compares them exactly.
            parsed.headers.append({line.left(colon).trimmed().toLower(),
                                   line.mid(colon + 1).trimmed()});
        }
        bool ok = true;
        const QByteArray lengthText = parsed.header("content-length");
        const int body = lengthText.isEmpty() ? 0 : lengthText.toInt(&ok);
        if (!ok || body < 0 || body > kMaxBody)
            return Status::Error;
        if (m_buffer.size() < end + 4 + body)
            return Status::NeedMore;
        // The body is dropped with the head, 4 being the blank line's bytes, so that the next
        // request starts at the front of the buffer.
        m_buffer.remove(0, end + 4 + body);
        request = parsed;
        return Status::Request;
    }
}

QByteArray rtspReply(int status, const QByteArray &cseq,
                     const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    // A status missing from the switch is sent with the reason OK, so a new error code needs its
    // own case.
    const char *reason = "OK";
    switch (status) {
    case 400: reason = "Bad Request"; break;
    case 401: reason = "Unauthorized"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 454: reason = "Session Not Found"; break;
    case 455: reason = "Method Not Valid in This State"; break;
    case 457: reason = "Invalid Range"; break;
    case 461: reason = "Unsupported Transport"; break;
    case 500: reason = "Internal Server Error"; break;
    case 503: reason = "Service Unavailable"; break;
    default: break;
    }
    QByteArray text = "RTSP/1.0 " + QByteArray::number(status) + " " + reason + "\r\n";
    if (!cseq.isEmpty())
        text += "CSeq: " + cseq + "\r\n";
    text += "Server: devsim\r\n";
    for (const auto &header : headers)
        text += header.first + ": " + header.second + "\r\n";
    if (!body.isEmpty())
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

std::vector<QByteArray> splitNalUnits(const uint8_t *data, size_t size)
{
    std::vector<QByteArray> nals;
    // start == size means that no start code has been seen yet; bytes before the first one are
    // dropped.
    size_t start = size;
    for (size_t i = 0; i + 2 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start < size) {
                size_t end = i;
                // Strips the extra zero of a 4-byte start code from the NAL unit before it. 00 00
                // 00 01 67 42 00 00 00 01 68 gives the units 67 42 and 68.
                while (end > start && data[end - 1] == 0)
                    --end;
                nals.emplace_back(reinterpret_cast<const char *>(data + start), int(end - start));
            }
            i += 2;
            start = i + 1;
        }
    }
    if (start < size)
        nals.emplace_back(reinterpret_cast<const char *>(data + start), int(size - start));
    return nals;
}

std::vector<QByteArray> RtpPacketizer::packets(const std::vector<QByteArray> &nals,
                                               uint32_t timestamp)
{
    std::vector<QByteArray> out;
    auto header = [&](bool marker) {
        QByteArray bytes(12, '\0');
        bytes[0] = char(0x80);
        // The marker bit and payload type 96, the number RtspSession::describe announces in the
        // SDP.
        bytes[1] = char((marker ? 0x80 : 0) | 96);
        bytes[2] = char(sequence >> 8);
        bytes[3] = char(sequence & 0xff);
        // Wraps from 65535 to 0, as RTP expects; the count runs on from one frame to the next.
        ++sequence;
        for (int i = 0; i < 4; ++i) {
            bytes[4 + i] = char(timestamp >> (24 - 8 * i));
            bytes[8 + i] = char(ssrc >> (24 - 8 * i));
        }
        return bytes;
    };
    for (size_t n = 0; n < nals.size(); ++n) {
        const QByteArray &nal = nals[n];
        if (nal.isEmpty())
            continue;
        const bool lastNal = n + 1 == nals.size();
        if (nal.size() <= kMaxPayload) {
            out.push_back(header(lastNal) + nal);
            continue;
        }
        const uint8_t first = uint8_t(nal[0]);
        // FU-A: the unit's first byte is not sent but split over two. For 0x65 the indicator is
        // 0x7C and the FU header 0x85 on the first fragment, 0x05 between and 0x45 on the last.
        const char indicator = char((first & 0xe0) | 28);
        const int chunk = kMaxPayload - 2;
        // Starts at 1 to pass over that byte. A unit of 3000 bytes gives fragments of 1398, 1398
        // and 203 bytes.
        for (int at = 1; at < nal.size(); at += chunk) {
            const bool start = at == 1;
            const bool end = at + chunk >= nal.size();
            const char fuHeader = char((start ? 0x80 : 0) | (end ? 0x40 : 0) | (first & 0x1f));
            out.push_back(header(lastNal && end) + indicator + fuHeader + nal.mid(at, chunk));
        }
    }
    return out;
}

QByteArray interleaved(const QByteArray &packet, uint8_t channel)
{
    QByteArray frame(4, '\0');
    frame[0] = '$';
    frame[1] = char(channel);
    // The length field has 16 bits; packets from RtpPacketizer are at most 12 + 1400 = 1412 bytes,
    // sent as 05 84.
    frame[2] = char(packet.size() >> 8);
    frame[3] = char(packet.size() & 0xff);
    return frame + packet;
}

} // namespace onvif
} // namespace devsim

// devsim's RTSP request reader over a client's bytes split at any point (interleaved frames
// among the requests), the Digest header reader over every header value, and the NAL splitter
// and RTP packetizer over the bytes as an access unit.
#include "onvif/Credentials.h"
#include "onvif/RtspProtocol.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int split = bytes.isEmpty() ? 0 : int(uint8_t(bytes[0])) % (bytes.size() + 1);
    devsim::onvif::RtspReader reader;
    reader.feed(bytes.left(split));
    devsim::onvif::RtspRequest request;
    for (int round = 0; round < 2; ++round) {
        for (int served = 0; served < 64; ++served) {
            if (reader.next(request) != devsim::onvif::RtspReader::Status::Request)
                break;
            for (const auto &header : request.headers)
                devsim::onvif::DigestCheck::parameters(header.second);
        }
        reader.feed(bytes.mid(split));
    }
    devsim::onvif::RtpPacketizer packetizer;
    packetizer.packets(devsim::onvif::splitNalUnits(data, size), 0);
    return 0;
}

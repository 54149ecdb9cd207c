// The decoder frames over arbitrary peer bytes, on both sides. A first byte below 0x80 picks
// the caller's block of a reply the SDK stand-in reads (a text, a node list or a
// video-output configuration; a block longer than the caller's must never be written past
// it). From 0x80 on it picks: the compact plan form read with the record count of the second
// byte, or a request that a simulated scene or split-mode decoder handles, its frame type
// from the second byte; the rest is the payload.

#include "DecoderService.h"
#include "SiteConfig.h"
#include "brqnet_wire_decoder.h"
#include "brqnet_wire_decoder_blocks.h"
#include "decoder/Decoder.h"

#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

devsim::DeviceConfig decoderOf(const char *model)
{
    devsim::DeviceConfig device;
    device.name = model;
    device.deviceClass = devsim::DeviceClass::Decoder;
    device.user = "admin";
    device.password = "fuzz-pw";
    device.raw = QJsonObject{{QStringLiteral("model"), QString::fromLatin1(model)}};
    return device;
}

void replyIntoCaller(uint8_t pick, const std::vector<uint8_t> &payload)
{
    static const size_t sizes[] = {kBRQNET_DecoderTextSize, kBRQNET_DecoderStateSize2,
                                   sizeof(BRQNET_NvdNodeState), sizeof(BRQNET_NvdVideoOutCfg)};
    const size_t outSize = sizes[pick % 4];
    // Exactly the caller's size, so a write past it shows under the sanitizers.
    std::unique_ptr<uint8_t[]> out(new uint8_t[outSize]());
    int32_t value = 0;
    brqnet::takeDecoderReply(payload, out.get(), outSize, &value);
    brqnet::takeDecoderReply(payload, nullptr, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] < 0x80) {
        replyIntoCaller(data[0], std::vector<uint8_t>(data + 1, data + size));
        return 0;
    }
    if (size < 2)
        return 0;
    const std::vector<uint8_t> payload(data + 2, data + size);
    const int mode = (data[0] & 0x7f) % 3;
    if (mode == 0) {
        std::vector<brqnet::wire::PlanRecord> records;
        brqnet::wire::decodePlan(payload, int(int8_t(data[1])), records);
        return 0;
    }
    // A fresh decoder per input: what one input leaves never steers the next.
    static const devsim::DeviceConfig scene = decoderOf("VDU4470");
    static const devsim::DeviceConfig split = decoderOf("KV_VDU_5810");
    devsim::DecoderService service;
    const uint16_t type = uint16_t(brqnet::wire::DecGetState + data[1] % 19);
    const devsim::DeviceConfig &device = mode == 1 ? scene : split;
    // The same request twice: once on a fresh decoder, once on what the first left.
    service.request(device, type, payload);
    service.request(device, type, payload);
    for (const char *line : {"decoder x", "decoder x scene 5", "decoder x plan 5",
                             "decoder x matrix", "decoder x split", "decoder x nodes"})
        service.command(device, line);
    return 0;
}

// Arbitrary bytes as the text of a drop on a wall or plan page, read by the three drag-text
// readers. A text that reads must give fields in their ranges, and a "Decode-text" that reads
// must read the same again once built anew from its fields.

#include "VideoWallBlocks/DragTexts.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));

    if (const auto key = DecodeKey::readDecodeText(text)) {
        if (key->deviceId < 0 || key->kind < 0 || key->kind > 9 || text.size() > 255)
            abort();
        const auto again = DecodeKey::readDecodeText(
            DecodeKey::decodeText(key->deviceId, key->middle, key->kind));
        if (!again || again->deviceId != key->deviceId || again->kind != key->kind)
            abort();
    }
    if (const auto channel = DragChannel::readDragText(text)) {
        if (channel->group < 0 || channel->group > 999999 || channel->device < 0
            || channel->device > 999999 || channel->channel < 0 || channel->channel > 999999
            || channel->kind < 0 || channel->kind > 9)
            abort();
    }
    if (readPlanViewText(text) < 0)
        abort();
    return 0;
}

// The SDK stand-in's reading of a record-search reply, over arbitrary device bytes: the items
// land in the caller's records, never more than it gave room for, each a whole record with a
// terminated file name and a time that is a date or zero. Byte 0 picks the room.

#include "Streams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool isTime(const BRQNET_Time &time)
{
    static const BRQNET_Time zero = {};
    if (std::memcmp(&time, &zero, sizeof time) == 0)
        return true;
    return time.month >= 1 && time.month <= 12 && time.day >= 1 && time.day <= 31
           && time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60
           && time.second >= 0 && time.second < 61;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int capacity = 1 + data[0] % 32;
    const std::vector<uint8_t> payload(data + 1, data + size);
    // Exactly the caller's room, so a write past it shows under the sanitizers.
    std::unique_ptr<BRQNET_RecordItem[]> items(new BRQNET_RecordItem[size_t(capacity)]);
    std::memset(items.get(), 0xAB, sizeof(BRQNET_RecordItem) * size_t(capacity));
    int found = -7;
    const int result = brqnet::takeRecordReply(payload, 3, items.get(), capacity, &found);
    if (result != 0)
        return 0;
    brqnet::wire::RecordQueryReply answer;
    if (!brqnet::wire::decode(payload, answer))
        std::abort();
    const int written = int(std::min(answer.items.size(), size_t(capacity)));
    if (found < written)
        std::abort();
    for (int i = 0; i < written; ++i) {
        const BRQNET_RecordItem &item = items[size_t(i)];
        if (item.size != int32_t(sizeof item) || item.channel != 3
            || std::memchr(item.fileName, 0, sizeof item.fileName) == nullptr
            || !isTime(item.start) || !isTime(item.stop))
            std::abort();
    }
    return 0;
}

// Arbitrary bytes as the records of a LAN search reply, fed to the panels' record filter for
// each page and searched kind: texts must be read within their fields, and every record kept
// must have a dotted IPv4 address and a port 1 to 65535 (the fuzz build's address sanitizer
// sees every read past the array).

#include "Devices/LanSearchRecords.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte gives the count the reply claims, beyond the array's room or not.
    const int claimed = int(data[0]) * 5;
    const size_t records = std::min<size_t>((size - 1) / sizeof(NetDeviceInfo) + 1,
                                            kDeviceSearchCapacity);
    std::vector<NetDeviceInfo> array(records);
    auto *bytes = reinterpret_cast<uint8_t *>(array.data());
    for (size_t i = 0; i < records * sizeof(NetDeviceInfo); ++i)
        bytes[i] = size > 1 ? data[1 + i % (size - 1)] : 0;
    const int count = std::min<int>(claimed, int(records));
    for (int page : {1, 2}) {
        for (int kind : {1, 2, 6, array.front().vendorKind}) {
            const QList<NetDeviceInfo> kept =
                LanSearchRecords::filterReply(array.data(), count, page, kind);
            for (const NetDeviceInfo &record : kept) {
                if (record.port < 1 || record.port > 65535 || record.vendorKind != kind
                    || !LanSearchRecords::isDottedAddress(LanSearchRecords::addressOf(record))
                    || LanSearchRecords::serialOf(record).size() > 64
                    || LanSearchRecords::modelOf(record).size() > 32)
                    std::abort();
            }
            QList<NetDeviceInfo> sorted = kept;
            std::sort(sorted.begin(), sorted.end(), LanSearchRecords::lessByAddress);
        }
    }
    return 0;
}

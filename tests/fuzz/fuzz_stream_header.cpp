// The 40-byte stream header on its own, from arbitrary bytes: whatever reads as a header must
// write back to bytes that read as the same header, and a short input never reads.

#include "tqstream2/stream_header.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's size, so a read past it shows under the sanitizers.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    tqstream2::StreamHeader header;
    const bool read = tqstream2::ReadStreamHeader(bytes.get(), size, &header);
    if (read != tqstream2::ReadStreamHeader(bytes.get(), size, nullptr))
        std::abort();
    if (!read)
        return 0;
    if (size < tqstream2::StreamHeaderLength)
        std::abort();
    uint8_t written[tqstream2::StreamHeaderLength];
    tqstream2::WriteStreamHeader(written, header);
    tqstream2::StreamHeader again;
    if (!tqstream2::ReadStreamHeader(written, sizeof written, &again) || again != header
        || again.version != header.version)
        std::abort();
    return 0;
}

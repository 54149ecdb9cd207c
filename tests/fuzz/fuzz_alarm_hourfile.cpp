// Arbitrary bytes as an alarm-video hour file: the first 16 bytes choose the read range and
// the read buffer's size, the rest is the file. Every frame reported must lie inside the file
// and fit the buffer, and the reader must move forward on every frame.

#include "AlarmVideoFrames.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int64_t pick(const uint8_t *bytes)
{
    int64_t value = 0;
    memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 16)
        return 0;
    int64_t start = pick(data) % 4096;
    int64_t stop = start + (pick(data + 8) & 0x7fffffff) % 8192;
    const int capacity = int(data[0] % 64) * 32 + 1;
    std::vector<char> file(data + 16, data + size);
    FILE *stream = file.empty() ? tmpfile() : fmemopen(file.data(), file.size(), "rb");
    if (!stream)
        return 0;
    std::vector<char> buffer(static_cast<size_t>(capacity));
    int64_t position = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        int64_t time = 0;
        int length = 0;
        const int64_t before = position;
        const auto result = engine::alarmvideo::ReadNextFrame(
            stream, position, start, stop, buffer.data(), capacity, time, length);
        if (result != engine::alarmvideo::ScanResult::Frame)
            break;
        if (length <= 0 || length > capacity || time < start || time > stop)
            abort();
        if (position <= before || position > int64_t(file.size()))
            abort();
    }
    fclose(stream);
    return 0;
}

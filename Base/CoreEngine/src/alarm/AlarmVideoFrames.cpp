/*
 * Puts and finds frames in an alarm-video stream by their tag, without an index. A read call
 * searches for the next tag from `position`, decodes the time, steps over earlier frames and
 * copies the first one in range into the caller's buffer. The caller's `position` is the scan
 * state carried between calls, because each read seeks from it before using the file cursor. A
 * stop request is looked at before each chunk and each frame.
 */
#include "AlarmVideoFrames.h"

#include <cstring>

namespace engine {
namespace alarmvideo {

namespace {

constexpr size_t kSearchChunk = 64 * 1024;

bool readAt(FILE *file, int64_t position, void *out, size_t bytes)
{
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    return fread(out, 1, bytes, file) == bytes;
}

int64_t littleEndian(const unsigned char *bytes, int count)
{
    // The sum is built unsigned, from the last byte down, so no signed value is shifted. The four
    // bytes 2C 01 00 00 give 300.
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return static_cast<int64_t>(value);
}

bool stopped(const std::atomic<int> *stopRequest)
{
    return stopRequest && stopRequest->load(std::memory_order_acquire) != 0;
}

// Moves `position` to the next tag at or after it. The search reads in chunks, but finds the
// same tag as stepping one byte at a time would.
bool findTag(FILE *file, int64_t &position, const std::atomic<int> *stopRequest)
{
    // Each thread has its own buffer, so parallel scans do not mix and 64 KB stay off the stack.
    static thread_local char chunk[kSearchChunk];
    for (;;) {
        if (stopped(stopRequest))
            return false;
        if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
            return false;
        const size_t got = fread(chunk, 1, sizeof chunk, file);
        if (got < sizeof kTag)
            return false;
        const void *hit = memmem(chunk, got, kTag, sizeof kTag);
        if (hit) {
            position += static_cast<const char *>(hit) - chunk;
            return true;
        }
        // A short read is the end of the file, so no later chunk could complete a tag. After a
        // full chunk of 65536 bytes the search moves on by 65533.
        if (got < sizeof chunk)
            return false;
        // The last three bytes may begin a tag that the next chunk completes.
        position += static_cast<int64_t>(got - (sizeof kTag - 1));
    }
}

} // namespace

void PutFrameHeader(char *out, int64_t frameTime, int32_t length)
{
    memcpy(out, kTag, sizeof kTag);
    uint64_t time = static_cast<uint64_t>(frameTime);
    for (int i = 0; i < 8; ++i)
        out[4 + i] = static_cast<char>((time >> (8 * i)) & 0xff);
    const uint32_t size = static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i)
        out[12 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
}

const char *ScanResultText(ScanResult result)
{
    switch (result) {
    case ScanResult::Frame:
        return "frame";
    case ScanResult::EndOfFile:
        return "end of file";
    case ScanResult::Truncated:
        return "file ends inside a frame";
    case ScanResult::TimeOver:
        return "time over";
    case ScanResult::Oversized:
        return "frame larger than the read buffer";
    case ScanResult::Stopped:
        return "stopped";
    }
    return "unknown";
}

ScanResult ReadNextFrame(FILE *file, int64_t &position, int64_t start, int64_t stop,
                         char *buffer, int capacity, int64_t &frameTime, int &length,
                         const std::atomic<int> *stopRequest)
{
    unsigned char field[8];
    for (;;) {
        if (stopped(stopRequest))
            return ScanResult::Stopped;
        // findTag returns false both for a stop and for a missing tag, so the flag is read again
        // to tell them apart.
        if (!findTag(file, position, stopRequest))
            return stopped(stopRequest) ? ScanResult::Stopped : ScanResult::EndOfFile;
        if (!readAt(file, position + 4, field, 8))
            return ScanResult::Truncated;
        const int64_t time = littleEndian(field, 8);
        if (time < start) {
            if (!readAt(file, position + 12, field, 4))
                return ScanResult::Truncated;
            // The cast to 32 bits brings back the sign of the length. A negative length counts as
            // 0, so the scan still moves on by the header and cannot loop on the same tag.
            const int64_t skipped = static_cast<int32_t>(littleEndian(field, 4));
            position += kFrameHeaderBytes + (skipped > 0 ? skipped : 0);
            continue;
        }
        // `position` stays on this frame's tag, so a later call with a later range can still read
        // it.
        if (time > stop) {
            frameTime = time;
            return ScanResult::TimeOver;
        }
        if (!readAt(file, position + 12, field, 4))
            return ScanResult::Truncated;
        const int32_t size = static_cast<int32_t>(littleEndian(field, 4));
        if (size <= 0) {
            position += kFrameHeaderBytes;
            continue;
        }
        if (size > capacity)
            return ScanResult::Oversized;
        // No seek is needed: reading the length field left the file cursor at `position` + 16,
        // where the payload begins.
        if (fread(buffer, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size))
            return ScanResult::Truncated;
        frameTime = time;
        length = size;
        position += kFrameHeaderBytes + size;
        return ScanResult::Frame;
    }
}

} // namespace alarmvideo
} // namespace engine

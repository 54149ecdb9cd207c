#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace engine {

// The frames of an alarm-video hour file: no file header, no index, one frame after another.
// A frame is the tag "KVIV", the frame time (signed 64-bit seconds, little-endian), the
// payload length (signed 32-bit, little-endian) and the payload as the device delivered it.
namespace alarmvideo {

constexpr char kTag[4] = {'K', 'V', 'I', 'V'};
constexpr int kFrameHeaderBytes = 16;

// Writes the 16 header bytes of a frame into `out`.
void PutFrameHeader(char *out, int64_t frameTime, int32_t length);

// Why a scan stopped.
enum class ScanResult {
    Frame,          // a frame of the range was read
    EndOfFile,      // no further tag in the file
    Truncated,      // the file ends inside a frame's header or payload
    TimeOver,       // the next frame lies after the range
    Oversized,      // the next frame of the range does not fit the buffer
    Stopped,        // the stop request was set
};

const char *ScanResultText(ScanResult result);

// Reads the next frame of the range [start, stop] from `file`, starting at `position`.
// Damaged bytes are skipped by searching for the next tag; frames before `start` are stepped
// over by their length. On Frame, `position` moves past the frame, `frameTime` and `length`
// describe it and `buffer` holds its payload; otherwise `position` names where it stopped
// (on TimeOver, `frameTime` is the time of the frame after the range).
// Never reads more than `capacity` bytes into `buffer`.
ScanResult ReadNextFrame(FILE *file, int64_t &position, int64_t start, int64_t stop,
                         char *buffer, int capacity, int64_t &frameTime, int &length,
                         const std::atomic<int> *stopRequest = nullptr);

} // namespace alarmvideo
} // namespace engine

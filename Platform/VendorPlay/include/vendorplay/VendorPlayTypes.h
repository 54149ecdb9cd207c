#pragma once

// What the three vendor play libraries share: their error codes, rectangles and callbacks.

#include <cstdint>

#define VENDORPLAY_API extern "C" __attribute__((visibility("default")))

// Ports that one library hands out, numbered from 0.
constexpr int VENDORPLAY_MAX_PORTS = 500;
// Stream buffers are bounded to this size.
constexpr int VENDORPLAY_MAX_BUFFER = 64 * 1024 * 1024;

// Last error codes, per port.
enum VendorPlayError : int32_t {
    VENDORPLAY_NOERROR = 0,
    VENDORPLAY_NO_SUCH_PORT = 1,
    VENDORPLAY_WRONG_ORDER = 2,
    VENDORPLAY_BUFFER_FULL = 3,
    VENDORPLAY_BAD_ARGUMENT = 4,
    VENDORPLAY_FILE_NOT_OPENED = 5,
    VENDORPLAY_NOT_SUPPORTED = 6,
    VENDORPLAY_NO_PICTURE = 7,
};

// Buffer kinds of the buffer value and reset calls.
enum VendorPlayBuffer : int32_t {
    VENDORPLAY_BUF_SOURCE = 1,
    VENDORPLAY_BUF_FRAMES = 2,
    VENDORPLAY_BUF_PICTURES = 3,
    VENDORPLAY_BUF_DISPLAY = 4,
};

// Stream open modes: shown as they come, or paced by their times.
constexpr int VENDORPLAY_STREAM_REALTIME = 1;
constexpr int VENDORPLAY_STREAM_FILE = 0;

// Query kind of the play information: the shown picture's local time, six 32-bit values
// (year, month, day, hour, minute, second).
constexpr int VENDORPLAY_QUERY_TIME = 1;

// The decode callback's picture type: packed planar 4:2:0.
constexpr int VENDORPLAY_TYPE_YV12 = 3;

struct VendorPlayRect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Frame information of the decode callbacks; the ordinal faces fill the first five fields.
struct VendorPlayFrameInfo
{
    int32_t width;
    int32_t height;
    int32_t stamp;   // ms, low 32 bits
    int32_t type;
    int32_t frameRate;
    int32_t frameNumber;
};
static_assert(sizeof(VendorPlayFrameInfo) == 24, "six 32-bit values");

typedef void (*VendorPlayDecodeCallback)(int port, const char *data, int size,
                                         const VendorPlayFrameInfo *info, intptr_t user,
                                         intptr_t reserved);
// deviceContext is the QPainter* of the frame being painted.
typedef void (*VendorPlayDrawCallback)(int port, intptr_t deviceContext, intptr_t user);
typedef void (*VendorPlayPortCallback)(int port, intptr_t user);
typedef void (*VendorPlayAudioCallback)(const char *data, int length, intptr_t user);

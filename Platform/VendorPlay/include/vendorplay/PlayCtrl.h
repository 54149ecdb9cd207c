/*
 * Declares the play functions that are exported under their own names, together with the record
 * and callback type for displayed pictures. The functions stand in one table, PLAYCTRL_FUNCTIONS,
 * which is expanded at the end into C declarations; their bodies are written by hand elsewhere and
 * have to agree with the rows. Calls name a port, apart from a few such as PlayM4_StopSound, and
 * PlayM4_GetPort takes a pointer to one. A display callback registered with
 * PlayM4_SetDisplayCallBackEx receives a PlayM4DisplayInfo by pointer.
 */
#pragma once

// The functions of libPlayCtrl.so, bound by name.

#include "vendorplay/VendorPlayTypes.h"

// The display callback's information; data points at the picture's packed planes.
struct PlayM4DisplayInfo
{
    // Takes bytes 0 to 3; four bytes of padding follow, because the pointer after it needs an
    // 8-byte boundary.
    int32_t port;
    const char *data;
    // From here five 32-bit fields lie back to back, in bytes 16 to 35.
    int32_t size;
    int32_t width;
    int32_t height;
    int32_t stamp;
    int32_t type;
    // Starts at byte 40, after four more bytes of padding. The display callback has no separate
    // user parameter, so the value has its place in the record.
    intptr_t user;
};
// The sum is 4 + 4 padding + 8 + 20 + 4 padding + 8 = 48. With 4-byte pointers it would be 32, so
// a 32-bit build stops here. The check covers the size alone: swapping two 32-bit fields would
// pass it and still break callers built against the old order.
static_assert(sizeof(PlayM4DisplayInfo) == 48, "64-bit layout");

// Everything comes through the one pointer, unlike VendorPlayDecodeCallback, which takes port,
// data, size and user as separate arguments.
typedef void (*PlayM4DisplayCallback)(const PlayM4DisplayInfo *info);

// The columns are result, name and arguments, a different order from the ordinal table, so a macro
// written for one does not fit the other. Nothing separates the rows, so X has to supply its own
// semicolon. Signatures differ in places as well: the volume is an unsigned short here and an int
// there, and pictures go to a caller's buffer instead of a path.
#define PLAYCTRL_FUNCTIONS(X)                                                                  \
    X(int, PlayM4_GetPort, (int *port))                                                        \
    X(int, PlayM4_FreePort, (int port))                                                        \
    X(int, PlayM4_GetLastError, (int port))                                                    \
    X(int, PlayM4_SetStreamOpenMode, (int port, int mode))                                     \
    X(int, PlayM4_OpenStream, (int port, const char *header, int headerSize, int bufferSize))  \
    X(int, PlayM4_CloseStream, (int port))                                                     \
    X(int, PlayM4_InputData, (int port, const char *data, int length))                         \
    X(int, PlayM4_SetDisplayBuf, (int port, int count))                                        \
    X(int, PlayM4_OpenFile, (int port, const char *path))                                      \
    X(int, PlayM4_CloseFile, (int port))                                                       \
    X(int, PlayM4_Play, (int port, int window))                                                \
    X(int, PlayM4_Stop, (int port))                                                            \
    X(int, PlayM4_Pause, (int port, int pause))                                                \
    X(int, PlayM4_Fast, (int port))                                                            \
    X(int, PlayM4_Slow, (int port))                                                            \
    X(int, PlayM4_OneByOne, (int port))                                                        \
    X(int, PlayM4_OneByOneBack, (int port))                                                    \
    X(int, PlayM4_RefreshPlay, (int port))                                                     \
    X(int, PlayM4_RefreshPlayEx, (int port, int region))                                       \
    X(int, PlayM4_SetPlayPos, (int port, float position))                                      \
    X(float, PlayM4_GetPlayPos, (int port))                                                    \
    X(int, PlayM4_GetFileTime, (int port))                                                     \
    X(int, PlayM4_GetPlayedTime, (int port))                                                   \
    X(int, PlayM4_GetPlayedFrames, (int port))                                                 \
    X(int, PlayM4_GetFileTotalFrames, (int port))                                              \
    X(int, PlayM4_GetCurrentFrameNum, (int port))                                              \
    X(int, PlayM4_SetCurrentFrameNum, (int port, int frame))                                   \
    X(int, PlayM4_GetPictureSize, (int port, int *width, int *height))                         \
    X(int, PlayM4_SetColor, (int port, int region, int brightness, int contrast,               \
                             int saturation, int hue))                                         \
    X(int, PlayM4_GetColor, (int port, int region, int *brightness, int *contrast,             \
                             int *saturation, int *hue))                                       \
    X(int, PlayM4_SetDisplayRegion, (int port, int region, const VendorPlayRect *rect,         \
                                     int window, int enable))                                  \
    X(int, PlayM4_GetBufferValue, (int port, int kind))                                        \
    X(int, PlayM4_ResetBuffer, (int port, int kind))                                           \
    X(int, PlayM4_GetSourceBufferRemain, (int port))                                           \
    X(int, PlayM4_ResetSourceBuffer, (int port))                                               \
    X(int, PlayM4_SetDecCallBack, (int port, VendorPlayDecodeCallback callback))               \
    X(int, PlayM4_SetDecCBStream, (int port, int kind))                                        \
    X(int, PlayM4_SetDisplayCallBackEx, (int port, PlayM4DisplayCallback callback,             \
                                         intptr_t user))                                       \
    X(int, PlayM4_RegisterDrawFun, (int port, VendorPlayDrawCallback callback, intptr_t user)) \
    X(int, PlayM4_SetFileEndCallback, (int port, VendorPlayPortCallback callback,              \
                                       intptr_t user))                                         \
    X(int, PlayM4_SetFileEndMsg, (int port, int window, int message))                          \
    X(int, PlayM4_SetFileRefCallBack, (int port, VendorPlayPortCallback callback,              \
                                       intptr_t user))                                         \
    X(int, PlayM4_PlaySound, (int port))                                                       \
    X(int, PlayM4_PlaySoundShare, (int port))                                                  \
    X(int, PlayM4_StopSound, ())                                                               \
    X(int, PlayM4_StopSoundShare, (int port))                                                  \
    X(unsigned short, PlayM4_GetVolume, (int port))                                            \
    X(int, PlayM4_SetVolume, (int port, unsigned short volume))                                \
    X(uint32_t, PlayM4_GetSpecialData, (int port))                                             \
    X(int, PlayM4_GetBMP, (int port, unsigned char *buffer, int size, int *written))           \
    X(int, PlayM4_GetJPEG, (int port, unsigned char *buffer, int size, int *written))

// The row for PlayM4_Play becomes an extern "C" declaration "int PlayM4_Play(int port, int
// window);" with default visibility. C linkage keeps the symbol name unmangled, which binding by
// name relies on, and default visibility exports it even from a build that hides symbols.
#define PLAYCTRL_DECLARE(result, name, arguments) VENDORPLAY_API result name arguments;
// With C linkage there is no overloading, so a definition whose parameters differ from its row is
// a compile error where both are visible.
PLAYCTRL_FUNCTIONS(PLAYCTRL_DECLARE)
#undef PLAYCTRL_DECLARE

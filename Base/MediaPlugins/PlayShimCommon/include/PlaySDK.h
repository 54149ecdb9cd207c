/*
 * Declares the C interface between the media player and a play adapter from one macro list, so
 * that names and signatures are written down once. PLAYSDK_EXPORTS holds an entry per function,
 * and PLAYSDK_DECLARE turns each entry into a prototype. Most calls name a port and take an error
 * pointer. The decode and file-end callbacks are installed through setters without a port, which
 * is why the callbacks themselves receive the port and the adapter identity.
 */
#pragma once

// The play adapter interface: the 63 exports that every play adapter gives the media player,
// with the callbacks and the frame record that cross to it.

#include <cstdint>

// C linkage keeps the plain function name as the symbol, so an export can be looked up by that
// name at run time. Default visibility keeps it exported even when the library is built with
// hidden symbols. Such a symbol carries no parameter types, so a caller with an outdated signature
// still links or loads, and the mismatch shows only when the call goes wrong. Both sides must
// therefore be built against the same list.
#define PLAYSDK_API extern "C" __attribute__((visibility("default")))

// What an adapter hands to the decode callback; valid only during the call.
struct PlaySDK_FrameInfo
{
    // The fields lie at byte offsets 0, 4, 8, 12, 16 and 20. Their order is part of the binary
    // interface, as the record crosses to the player by pointer.
    int32_t width;
    int32_t height;
    // Holds at most 2147483647, so a value from a wider clock has to be narrowed before it is
    // stored here.
    int32_t stamp;
    int32_t type; // mapped: see playshim::mapFrameType
    int32_t frameRate;
    int32_t frameNumber;
};
// Catches a change of size between adapter and player. Widening stamp to 64 bits, for example,
// would give 28 bytes of fields, padded to 32, and stop the build. Swapping two fields keeps the
// size at 24 and passes, so the order has to be watched by hand.
static_assert(sizeof(PlaySDK_FrameInfo) == 24, "six 32-bit values");

// Describes an area by its edges and not by a position and a size: left 10 and right 110 span 100.
// It reaches the adapter by const pointer in PlaySDK_SetDisplayRegion, so its layout of four
// 32-bit values is also part of the binary interface.
struct PlaySDK_Rect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// (port, frame data, size, record, 0, adapter identity)
typedef void (*PlaySDK_DecodeCallback)(int port, const char *data, int size,
                                       const PlaySDK_FrameInfo *record, int zero,
                                       int identity);
// (port, device context: the QPainter* of the frame, draw user value, adapter identity)
typedef void (*PlaySDK_DrawCallback)(int port, intptr_t deviceContext, intptr_t user,
                                     int identity);
// (port, user value, adapter identity)
typedef void (*PlaySDK_FileEndCallback)(int port, intptr_t user, int identity);
// Unlike the callbacks above, this one gets neither port nor identity, so the user value is the
// only context a receiver has. The length is passed separately, and zero bytes in the data do not
// end it.
typedef void (*PlaySDK_AudioCallback)(const char *data, int length, intptr_t user);
// The caller's file-reference callback, handed to the vendor unchanged.
typedef void (*PlaySDK_FileRefCallback)(int port, intptr_t user);

// Each entry is X(result, name, (parameters)). The inner parentheses keep the commas of a
// parameter list from splitting it into several macro arguments. Every line but the last needs its
// trailing backslash, and a line comment inside the list would swallow all the entries after it.
// The signatures are not uniform: PlaySDK_SetVisibleDecCallBack takes error before enable,
// PlaySDK_Init has no error pointer, and PlaySDK_GetPlayPos returns a float. An entry must
// therefore be copied exactly when a function pointer type is written for it.
#define PLAYSDK_EXPORTS(X)                                                                     \
    X(int, PlaySDK_AdjustColor, (int port, int brightness, int contrast, int saturation,      \
                                 int hue, int *error))                                         \
    X(int, PlaySDK_CapturePicture, (int port, const char *path, int type, int *error))        \
    X(void, PlaySDK_Cleanup, ())                                                               \
    X(int, PlaySDK_CloseAudioRecord, (int unused))                                             \
    X(int, PlaySDK_CloseFile, (int port, int *error))                                          \
    X(int, PlaySDK_CloseStream, (int port, int *error))                                        \
    X(int, PlaySDK_Fast, (int port, int *error))                                               \
    X(int, PlaySDK_GetBufferValue, (int port, int kind, int *error))                           \
    X(int, PlaySDK_GetColor, (int port, int *brightness, int *contrast, int *saturation,      \
                              int *hue, int *error))                                           \
    X(int, PlaySDK_GetCurrentFrameNum, (int port, int *error))                                 \
    X(int, PlaySDK_GetFileTime, (int port, int *error))                                        \
    X(int, PlaySDK_GetFileTotalFrames, (int port, int *error))                                 \
    X(int, PlaySDK_GetFreePort, (int *port, int *error))                                       \
    X(int, PlaySDK_GetLastError, (int port, int *error))                                       \
    X(int, PlaySDK_GetPictureSize, (int port, int *width, int *height, int *error))            \
    X(float, PlaySDK_GetPlayPos, (int port, int *error))                                       \
    X(int, PlaySDK_GetPlayTime, (int port, int *error))                                        \
    X(int, PlaySDK_GetPlayedFrames, (int port, int *error))                                    \
    X(int64_t, PlaySDK_GetPlayingTime, (int port, int *error))                                 \
    X(int, PlaySDK_GetSourceBufferRemain, (int port, int *error))                              \
    X(int, PlaySDK_GetVolume, (int port, int *error))                                          \
    X(int, PlaySDK_Init, (int identity))                                                       \
    X(int, PlaySDK_InputData, (int port, const char *data, int length, int unused,            \
                               int *error))                                                    \
    X(int, PlaySDK_OpenAudioRecord, (int bitsPerSample, int sampleRate, int frameBytes,       \
                                     int reserved, intptr_t user, int unused))                 \
    X(int, PlaySDK_OpenFile, (int port, const char *path, int *error))                        \
    X(int, PlaySDK_OpenStream, (int port, int bufferSize, int displayBuffers, int *error))    \
    X(int, PlaySDK_Pause, (int port, int pause, int *error))                                   \
    X(int, PlaySDK_Play, (int port, int window, int flag, int *error))                        \
    X(int, PlaySDK_PlayOneByOne, (int port, int *error))                                       \
    X(int, PlaySDK_PlayOneByOneBack, (int port, int *error))                                   \
    X(int, PlaySDK_PlaySound, (int port, int *error))                                          \
    X(int, PlaySDK_PlaySoundShare, (int port, int *error))                                     \
    X(int, PlaySDK_QueryPlayInfo, (int port, int kind, char *buffer, int size, int *returned, \
                                   int *error))                                                \
    X(int, PlaySDK_RefreshPlay, (int port, int *error))                                        \
    X(int, PlaySDK_ReleasePort, (int port, int *error))                                        \
    X(int, PlaySDK_ResetBuffer, (int port, int kind, int *error))                              \
    X(int, PlaySDK_ResetSourceBuffer, (int port, int *error))                                  \
    X(int, PlaySDK_RigisterDrawFun, (int port, PlaySDK_DrawCallback callback, intptr_t user,  \
                                     int *error))                                              \
    X(int, PlaySDK_SetCurrentFrameNum, (int port, int frame, int *error))                      \
    X(int, PlaySDK_SetDecCBStream, (int port, int kind, int *error))                           \
    X(int, PlaySDK_SetDecCallBack, (int port, int *error))                                     \
    X(int, PlaySDK_SetDisplayRegion, (int port, int region, const PlaySDK_Rect *rect,         \
                                      int window, int enable, int *error))                     \
    X(int, PlaySDK_SetFastOpenVideo, (int port, int value, int *error))                        \
    X(int, PlaySDK_SetFileEndCallBack, (int port, intptr_t user, int *error))                  \
    X(int, PlaySDK_SetFileEndMsg, (int port, int window, int message, int *error))            \
    X(int, PlaySDK_SetFileRefCallBack, (int port, PlaySDK_FileRefCallback callback,           \
                                        intptr_t user, int *error))                            \
    X(PlaySDK_AudioCallback, PlaySDK_SetGlobalAudioDataCallBack,                               \
      (PlaySDK_AudioCallback callback))                                                        \
    X(PlaySDK_DecodeCallback, PlaySDK_SetGlobalDecCallBack, (PlaySDK_DecodeCallback callback)) \
    X(PlaySDK_FileEndCallback, PlaySDK_SetGlobalFileEndCallBack,                               \
      (PlaySDK_FileEndCallback callback))                                                      \
    X(int, PlaySDK_SetIVSTrack, (int port, int value, int *error))                             \
    X(int, PlaySDK_SetOpenStreamType, (int port, int type, int *error))                        \
    X(int, PlaySDK_SetPlayPos, (int port, float position, int *error))                         \
    X(int, PlaySDK_SetStreamOpenMode, (int port, int mode, int *error))                        \
    X(int, PlaySDK_SetVisibleDecCallBack, (int port, int *error, int enable))                  \
    X(int, PlaySDK_SetVolume, (int port, int volume, int *error))                              \
    X(int, PlaySDK_Slow, (int port, int *error))                                               \
    X(int, PlaySDK_StartAVIResizeConvert, (int port, intptr_t first, int second, int third,   \
                                           int *error))                                        \
    X(int, PlaySDK_StartRecord, (int port, const char *path, int value, int *error))          \
    X(int, PlaySDK_Stop, (int port, int *error))                                               \
    X(int, PlaySDK_StopAVIResizeConvert, (int port, int *error))                               \
    X(int, PlaySDK_StopRecord, (int port, int *error))                                         \
    X(int, PlaySDK_StopSound, (int port, int *error))                                          \
    X(int, PlaySDK_StopSoundShare, (int port, int *error))

// The parameters arrive with their own parentheses, so none are added here. The entry for
// PlaySDK_Stop becomes the export prefix followed by int PlaySDK_Stop(int port, int *error); and
// the semicolon comes from this macro, since the list puts nothing between its entries.
#define PLAYSDK_DECLARE(result, name, arguments) PLAYSDK_API result name arguments;
// Expands the whole list into prototypes. The helper macro is removed afterwards, but
// PLAYSDK_EXPORTS stays defined, so an including file can expand the same list with a macro of its
// own. A definition that keeps the parameters but changes the result type then fails to compile
// against these prototypes.
PLAYSDK_EXPORTS(PLAYSDK_DECLARE)
#undef PLAYSDK_DECLARE

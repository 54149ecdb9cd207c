/*
 * Describes the numbered functions of two play libraries in one table and derives the rest from
 * it. ORDINALPLAY_FUNCTIONS applies a macro X to each row; here it is expanded once into function
 * pointer types and once into constants, and the face that implements the libraries expands it
 * again to fill its lookup. A caller passes a constant such as ordinalplay::tqGetPort to the
 * library's lookup, checks the pointer for null and casts it to ordinalplay::GetPort. A changed
 * row therefore changes the type, the constants and the lookup together, and callers have to be
 * rebuilt with it.
 */
#pragma once

// libtqplaysdk.so and libdhplay.so: functions reached by ordinal number through one lookup
// each. The numbers are the same in both unless two are given; 0 where dhplay has none.

#include "vendorplay/VendorPlayTypes.h"

// role, tq ordinal, dh ordinal, result, arguments
#define ORDINALPLAY_FUNCTIONS(X)                                                               \
    X(OpenFile, 3, 3, int, (int port, const char *path))                                       \
    X(CloseFile, 4, 4, int, (int port))                                                        \
    X(Play, 5, 5, int, (int port, int window))                                                 \
    X(Stop, 6, 6, int, (int port))                                                             \
    X(Pause, 7, 7, int, (int port, int pause))                                                 \
    X(Fast, 8, 8, int, (int port))                                                             \
    X(Slow, 9, 9, int, (int port))                                                             \
    X(OneByOne, 10, 10, int, (int port))                                                       \
    X(SetPlayPos, 11, 11, int, (int port, float position))                                     \
    X(GetPlayPos, 12, 12, float, (int port))                                                   \
    X(SetFileEndMsg, 13, 13, int, (int port, int window, int message))                         \
    X(SetVolume, 14, 14, int, (int port, int volume))                                          \
    X(StopSound, 15, 15, int, ())                                                              \
    X(PlaySound, 16, 16, int, (int port))                                                      \
    X(OpenStream, 17, 17, int, (int port, const char *header, int headerSize, int bufferSize)) \
    X(InputData, 18, 18, int, (int port, const char *data, int length))                        \
    X(CloseStream, 19, 19, int, (int port))                                                    \
    X(GetFileTime, 21, 21, int, (int port))                                                    \
    X(GetPlayedTime, 22, 22, int, (int port))                                                  \
    X(GetPlayedFrames, 23, 23, int, (int port))                                                \
    X(SetDecCallBack, 26, 26, int, (int port, VendorPlayDecodeCallback callback))              \
    X(GetFileTotalFrames, 29, 29, int, (int port))                                             \
    X(GetCurrentFrameNum, 33, 33, int, (int port))                                             \
    X(SetStreamOpenMode, 34, 34, int, (int port, int mode))                                    \
    X(GetLastError, 37, 37, int, (int port))                                                   \
    X(RefreshPlay, 38, 38, int, (int port))                                                    \
    X(GetPictureSize, 40, 40, int, (int port, int *width, int *height))                        \
    X(PlaySoundShare, 42, 42, int, (int port))                                                 \
    X(StopSoundShare, 43, 43, int, (int port))                                                 \
    X(GetVolume, 47, 47, int, (int port))                                                      \
    X(GetSourceBufferRemain, 49, 49, int, (int port))                                          \
    X(ResetSourceBuffer, 50, 50, int, (int port))                                              \
    X(SetDisplayBuf, 53, 0, int, (int port, int count))                                        \
    X(OneByOneBack, 55, 55, int, (int port))                                                   \
    X(SetFileRefCallBack, 56, 0, int, (int port, VendorPlayPortCallback callback,              \
                                       intptr_t user))                                         \
    X(SetCurrentFrameNum, 57, 57, int, (int port, int frame))                                  \
    X(SetDecCBStream, 69, 69, int, (int port, int kind))                                       \
    X(SetDisplayRegion, 70, 70, int, (int port, int region, const VendorPlayRect *rect,        \
                                      int window, int enable))                                 \
    X(RefreshPlayEx, 71, 0, int, (int port, int region))                                       \
    X(RegisterDrawFun, 79, 79, int, (int port, VendorPlayDrawCallback callback,                \
                                     intptr_t user))                                           \
    X(ResetBuffer, 82, 82, int, (int port, int kind))                                          \
    X(GetBufferValue, 83, 83, int, (int port, int kind))                                       \
    X(SetColor, 88, 88, int, (int port, int region, int brightness, int contrast,              \
                              int saturation, int hue))                                        \
    X(GetColor, 89, 89, int, (int port, int region, int *brightness, int *contrast,            \
                              int *saturation, int *hue))                                      \
    X(SetFileEndCallBack, 95, 95, int, (int port, VendorPlayPortCallback callback,             \
                                        intptr_t user))                                        \
    X(StartRecord, 96, 96, int, (int port, const char *path, int value))                       \
    X(StopRecord, 97, 97, int, (int port))                                                     \
    X(SetStreamSetting, 98, 0, int, (int port, int value))                                     \
    X(QueryPlayInfo, 101, 101, int, (int port, int kind, char *buffer, int size,              \
                                     int *returned))                                           \
    X(OpenAudioRecord, 102, 102, int, (VendorPlayAudioCallback callback, int bitsPerSample,   \
                                       int sampleRate, int frameBytes, int reserved,           \
                                       intptr_t user))                                         \
    X(CloseAudioRecord, 103, 103, int, ())                                                     \
    X(GetPort, 117, 111, int, (int *port))                                                     \
    X(FreePort, 122, 112, int, (int port))                                                     \
    X(CatchPicture, 113, 116, int, (int port, const char *path, int jpeg))                     \
    X(SetVisibleDecCallBack, 127, 118, int, (int port, VendorPlayDecodeCallback callback,      \
                                             intptr_t user))                                   \
    X(StartAviConvert, 128, 0, int, (int port, intptr_t first, int second, int third))         \
    X(StopAviConvert, 129, 0, int, (int port))                                                 \
    X(SetIvsTrack, 131, 0, int, (int port, int value))                                         \
    X(SetFastOpenVideo, 132, 0, int, (int port, int value))                                    \
    X(AfterPlay, 135, 0, int, (int port, int flag, int second, int third))

namespace ordinalplay {
// Turns a row into a pointer type named after its role: the OpenFile row becomes "using OpenFile =
// int (*)(int port, const char *path);". The arguments column keeps its own parentheses, so the
// commas inside it do not split the macro's arguments, and it can stand directly behind the (*).
// The two numbers are accepted but unused here, because X is called with all five columns. The
// aliases share their names with the functions that implement them, and the ordinalplay namespace
// is what keeps the two apart.
#define ORDINALPLAY_TYPE(role, tqNumber, dhNumber, result, arguments)                         \
    using role = result(*) arguments;
// This pass makes the types; the next one makes two constants per row by pasting tq and dh in
// front of the role. GetPort gives tqGetPort = 117 and dhGetPort = 111, while SetDisplayBuf gives
// tqSetDisplayBuf = 53 and dhSetDisplayBuf = 0. A zero constant means that dhplay lacks the role,
// so code for both libraries must expect a null pointer from the lookup there. Both helper macros
// are undefined after use, but ORDINALPLAY_FUNCTIONS stays defined for files that expand it
// themselves.
ORDINALPLAY_FUNCTIONS(ORDINALPLAY_TYPE)
#undef ORDINALPLAY_TYPE
#define ORDINALPLAY_NUMBERS(role, tqNumber, dhNumber, result, arguments)                      \
    constexpr int tq##role = tqNumber;                                                         \
    constexpr int dh##role = dhNumber;
ORDINALPLAY_FUNCTIONS(ORDINALPLAY_NUMBERS)
#undef ORDINALPLAY_NUMBERS
} // namespace ordinalplay

// The function of an ordinal number, as a plain pointer to cast to its type; null for a
// number the library does not have.
VENDORPLAY_API void *TQPLAY_GetProcByOrdinal(int ordinal);
// Both lookups are declared here, but a library defines one of them, depending on how it was
// built. Their names differ, so one program can link to both. The void pointer carries no
// signature: the caller must cast it to the type of the role whose number was asked for, or the
// call has undefined behaviour. Numbers must also match the library. CatchPicture is 113 in tqplay
// and 116 in dhplay; asking dhplay for 113 gives null, since no row has that number in its dh
// column. Asking for 0 gives null in both.
VENDORPLAY_API void *DHPLAY_GetProcByOrdinal(int ordinal);

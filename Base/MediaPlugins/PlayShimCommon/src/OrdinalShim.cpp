// The play adapters over the two libraries bound by ordinal number. Built once per adapter:
// PLAYSHIM_DH picks dhplay (loaded at the first call that needs it) and its differences;
// otherwise tqplaysdk, linked and bound when the adapter is loaded.

#include "PlaySDK.h"
#include "PlayShimCommon.h"

#include "vendorplay/OrdinalPlay.h"

#include <QtGlobal>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

using playshim::writeError;

namespace {

#if PLAYSHIM_DH
// Both builds compile the same function bodies: this constant turns most differences into plain
// ifs, and the preprocessor handles only what has to differ at compile time.
constexpr bool dh = true;
constexpr int initialIdentity = 1;
#define ORDINAL(role) ordinalplay::dh##role
#else
constexpr bool dh = false;
constexpr int initialIdentity = 0;
#define ORDINAL(role) ordinalplay::tq##role
#endif

constexpr int openStreamTypeWithoutCallback = 2;
constexpr unsigned minDisplayBuffers = 2;
constexpr unsigned maxDisplayBuffers = 50;
constexpr int streamSettingValue = 7;
constexpr int pictureJpeg = 2;
constexpr int timeFields = 6;

// The vendor's functions by role, filled from its ordinal lookup.
struct Vendor
{
// The role is both the pointer type and the member name, so a role added to ORDINALPLAY_FUNCTIONS
// gains its member and its binding together.
#define ORDINAL_POINTER(role, tqNumber, dhNumber, result, arguments) ordinalplay::role role = nullptr;
    ORDINALPLAY_FUNCTIONS(ORDINAL_POINTER)
#undef ORDINAL_POINTER
};

// Null, with one log line, when the library lacks a number the adapter uses.
const Vendor *bind(void *(*lookup)(int))
{
    // One static table serves the whole process, so callers may keep the returned pointer.
    static Vendor functions;
    int missing = 0;
// An ordinal of 0 means there is nothing to look up for this library: the pointer stays null
// without counting as missing, so an export must return before calling such a role. A nonzero
// ordinal without a function is recorded, the last one winning: if 12 and then 40 are absent, 40
// is logged and the whole table is refused.
#define ORDINAL_BIND(role, tqNumber, dhNumber, result, arguments)                                   \
    if (ORDINAL(role) != 0) {                                                                  \
        functions.role = reinterpret_cast<ordinalplay::role>(lookup(ORDINAL(role)));           \
        missing = functions.role ? missing : ORDINAL(role);                                    \
    }
    ORDINALPLAY_FUNCTIONS(ORDINAL_BIND)
#undef ORDINAL_BIND
    if (missing != 0) {
        qWarning("----PlayShim---- %s has no ordinal %d; the exports fail",
                 dh ? "libdhplay.so" : "libtqplaysdk.so", missing);
        return nullptr;
    }
    return &functions;
}

#if PLAYSHIM_DH
// The local statics are initialised at the first call, and C++ makes concurrent first callers wait
// for that. The outcome is kept either way: after a missing library or lookup function, later
// calls return null without trying again.
const Vendor *vendor()
{
    static playshim::VendorLibraryLoader loader("libdhplay.so");
    static const Vendor *bound = []() -> const Vendor * {
        void *handle = loader.handle();
        if (!handle)
            return nullptr;
        auto lookup = reinterpret_cast<void *(*)(int)>(dlsym(handle, "DHPLAY_GetProcByOrdinal"));
        if (!lookup) {
            qWarning("----DhPlayShim---- libdhplay.so has no ordinal lookup; the exports fail");
            return nullptr;
        }
        return bind(lookup);
    }();
    return bound;
}
#else
// Linked: the table is filled when the adapter is loaded.
const Vendor *const bound = bind(TQPLAY_GetProcByOrdinal);
const Vendor *vendor()
{
    return bound;
}
#endif

playshim::ProcessValues process(initialIdentity);
// Written by PlaySDK_SetOpenStreamType and read by PlaySDK_Play; the type itself is not sent to
// the vendor.
playshim::PortTable<int> openStreamTypes;

// The vendor result; on failure the port's last error goes to the error pointer.
int checked(const Vendor *v, int result, int port, int *error)
{
    // On success error is left as it was, so callers must judge by the return value first. With a
    // null error the vendor is not asked for its code.
    if (result == 0 && error && v->GetLastError)
        *error = v->GetLastError(port);
    return result;
}

// The callback is loaded once into a local, so a change on another thread between the test and the
// call cannot turn it into null. The frame type is translated on the way, for example 100 becomes
// 2. The record lives on this stack, so a receiver must copy what it wants to keep.
void decodeWrapper(int port, const char *data, int size, const VendorPlayFrameInfo *info,
                   intptr_t, intptr_t)
{
    const PlaySDK_DecodeCallback callback = process.decode.load();
    if (!callback || !info)
        return;
    const PlaySDK_FrameInfo record = {info->width, info->height, info->stamp,
                                      playshim::mapFrameType(info->type), info->frameRate, 0};
    callback(port, data, size, &record, 0, process.identity.load());
}

// The user value comes from process.drawUser and not from the vendor's last argument, because
// PlaySDK_OpenStream registers only 0 or the port there.
void drawWrapper(int port, intptr_t deviceContext, intptr_t)
{
    const PlaySDK_DrawCallback callback = process.draw.load();
    if (callback)
        callback(port, deviceContext, process.drawUser.load(), process.identity.load());
}

// Unlike drawing, the user value is the vendor's own argument, registered for the port by
// PlaySDK_SetFileEndCallBack.
void fileEndWrapper(int port, intptr_t user)
{
    const PlaySDK_FileEndCallback callback = process.fileEnd.load();
    if (callback)
        callback(port, user, process.identity.load());
}

void audioWrapper(const char *data, int length, intptr_t user)
{
    const PlaySDK_AudioCallback callback = process.audio.load();
    if (callback)
        callback(data, length, user);
}

} // namespace

// Declares v and may return, so it fits once in a function, at statement level, and needs a
// parameter named error in scope.
#define ORD_VENDOR(failure)                                                                    \
    const Vendor *v = vendor();                                                                \
    if (!v) {                                                                                  \
        writeError(error, playshim::LibraryMissing);                                           \
        return failure;                                                                        \
    }
// For exports that leave their error parameter unnamed or have none: a missing library shows only
// in the return value.
#define ORD_VENDOR_QUIET(failure)                                                              \
    const Vendor *v = vendor();                                                                \
    if (!v)                                                                                    \
        return failure;
// One vendor call with the error rule.
#define ORD_FORWARD(role, ...)                                                                 \
    ORD_VENDOR(0)                                                                              \
    return checked(v, v->role(__VA_ARGS__), port, error);
#define ORD_FORWARD_QUIET(role, ...)                                                           \
    ORD_VENDOR_QUIET(0)                                                                        \
    return v->role(__VA_ARGS__);

PLAYSDK_API int PlaySDK_AdjustColor(int port, int brightness, int contrast, int saturation,
                                    int hue, int *error)
{
    ORD_FORWARD(SetColor, port, 0, brightness, contrast, saturation, hue)
}

PLAYSDK_API int PlaySDK_CapturePicture(int port, const char *path, int type, int *error)
{
    // Only type 2 becomes the vendor's 1; any other type is passed as 0.
    ORD_FORWARD(CatchPicture, port, path, type == pictureJpeg ? 1 : 0)
}

// Does nothing: the library stays loaded, and the stored callbacks and identity remain in force.
PLAYSDK_API void PlaySDK_Cleanup() {}

PLAYSDK_API int PlaySDK_CloseAudioRecord(int)
{
    ORD_FORWARD_QUIET(CloseAudioRecord)
}

PLAYSDK_API int PlaySDK_CloseFile(int port, int *error)
{
    ORD_FORWARD(CloseFile, port)
}

PLAYSDK_API int PlaySDK_CloseStream(int port, int *error)
{
    ORD_FORWARD(CloseStream, port)
}

PLAYSDK_API int PlaySDK_Fast(int port, int *error)
{
    ORD_FORWARD(Fast, port)
}

PLAYSDK_API int PlaySDK_GetBufferValue(int port, int kind, int *)
{
    ORD_FORWARD_QUIET(GetBufferValue, port, kind)
}

PLAYSDK_API int PlaySDK_GetColor(int port, int *brightness, int *contrast, int *saturation,
                                 int *hue, int *error)
{
    ORD_FORWARD(GetColor, port, 0, brightness, contrast, saturation, hue)
}

PLAYSDK_API int PlaySDK_GetCurrentFrameNum(int port, int *)
{
    ORD_FORWARD_QUIET(GetCurrentFrameNum, port)
}

PLAYSDK_API int PlaySDK_GetFileTime(int port, int *)
{
    ORD_FORWARD_QUIET(GetFileTime, port)
}

PLAYSDK_API int PlaySDK_GetFileTotalFrames(int port, int *)
{
    ORD_FORWARD_QUIET(GetFileTotalFrames, port)
}

PLAYSDK_API int PlaySDK_GetFreePort(int *port, int *error)
{
    ORD_VENDOR(0)
    return checked(v, v->GetPort(port), port ? *port : -1, error);
}

PLAYSDK_API int PlaySDK_GetLastError(int port, int *)
{
    // The code returned for a missing library is the same -1 that other exports write to error.
    ORD_VENDOR_QUIET(playshim::LibraryMissing)
    return v->GetLastError(port);
}

PLAYSDK_API int PlaySDK_GetPictureSize(int port, int *width, int *height, int *error)
{
    ORD_FORWARD(GetPictureSize, port, width, height)
}

PLAYSDK_API float PlaySDK_GetPlayPos(int port, int *error)
{
    ORD_VENDOR(0.0f)
    const float position = v->GetPlayPos(port);
    // Anything outside 0.0 to 1.0 counts as a failure: -1.0 writes the port's last error and is
    // still returned, while 0.0 and 1.0 themselves are accepted.
    if (position < 0.0f || position > 1.0f)
        writeError(error, v->GetLastError(port));
    return position;
}

PLAYSDK_API int PlaySDK_GetPlayTime(int port, int *)
{
    ORD_FORWARD_QUIET(GetPlayedTime, port)
}

PLAYSDK_API int PlaySDK_GetPlayedFrames(int port, int *)
{
    ORD_FORWARD_QUIET(GetPlayedFrames, port)
}

PLAYSDK_API int64_t PlaySDK_GetPlayingTime(int port, int *)
{
    // The query has room for six 32-bit values, 24 bytes, read in the order year to second. A
    // failed query returns 0 without a conversion.
    ORD_VENDOR_QUIET(0)
    int32_t fields[timeFields] = {};
    int returned = 0;
    if (!v->QueryPlayInfo(port, VENDORPLAY_QUERY_TIME, reinterpret_cast<char *>(fields),
                          int(sizeof fields), &returned))
        return 0;
    return playshim::localSeconds(fields[0], fields[1], fields[2], fields[3], fields[4],
                                  fields[5]);
}

PLAYSDK_API int PlaySDK_GetSourceBufferRemain(int port, int *)
{
    ORD_FORWARD_QUIET(GetSourceBufferRemain, port)
}

PLAYSDK_API int PlaySDK_GetVolume(int port, int *)
{
    ORD_FORWARD_QUIET(GetVolume, port)
}

// Needs no library and always returns 1. The identity reaches the player as the last argument of
// the decode, draw and file-end callbacks; until this call it is 1 for dhplay and 0 for tqplaysdk.
PLAYSDK_API int PlaySDK_Init(int identity)
{
    process.identity.store(identity);
    return 1;
}

PLAYSDK_API int PlaySDK_InputData(int port, const char *data, int length, int, int *error)
{
    ORD_FORWARD(InputData, port, data, length)
}

PLAYSDK_API int PlaySDK_OpenAudioRecord(int bitsPerSample, int sampleRate, int frameBytes,
                                        int reserved, intptr_t user, int)
{
    // The vendor gets the wrapper and not the player's function, so
    // PlaySDK_SetGlobalAudioDataCallBack can change the receiver while recording runs.
    ORD_FORWARD_QUIET(OpenAudioRecord, audioWrapper, bitsPerSample, sampleRate, frameBytes,
                      reserved, user)
}

PLAYSDK_API int PlaySDK_OpenFile(int port, const char *path, int *error)
{
    ORD_VENDOR(0)
    const int result = checked(v, v->OpenFile(port, path), port, error);
    // Done for tqplaysdk only, once the file is open. Both results are dropped, so the export
    // still reports the open as successful if one of these calls fails.
    if (result && !dh) {
        v->SetDisplayBuf(port, int(minDisplayBuffers));
        v->SetStreamSetting(port, streamSettingValue);
    }
    return result;
}

PLAYSDK_API int PlaySDK_OpenStream(int port, int bufferSize, int displayBuffers, int *error)
{
    // A failed draw registration clears the draw callback for the whole process and writes error,
    // yet the stream is still opened; only the return value tells how that went.
    ORD_VENDOR(0)
    // The draw registration is made here once; the stored callback decides what it does.
    if (!checked(v, v->RegisterDrawFun(port, drawWrapper, dh ? 0 : port), port, error))
        process.draw.store(nullptr);
    const int opened = checked(v, v->OpenStream(port, nullptr, 0, bufferSize), port, error);
    if (!opened || dh || displayBuffers == 0)
        return opened;
    // The cast makes a negative count huge, so it ends at the upper limit: -1 becomes 50, 1
    // becomes 2, 20 stays 20 and 80 becomes 50. Zero has already returned above, leaving the
    // buffers untouched.
    unsigned count = unsigned(displayBuffers);
    count = std::min(std::max(count, minDisplayBuffers), maxDisplayBuffers);
    if (!checked(v, v->SetDisplayBuf(port, int(count)), port, error))
        return 0;
    return checked(v, v->SetStreamSetting(port, streamSettingValue), port, error);
}

PLAYSDK_API int PlaySDK_Pause(int port, int pause, int *error)
{
    ORD_FORWARD(Pause, port, pause)
}

PLAYSDK_API int PlaySDK_Play(int port, int window, int flag, int *error)
{
    // Without a window the decode wrapper is registered, unless the port's open type is 2; a port
    // with no entry reads 0 and so registers. The order of the condition matters: !dh comes last
    // so that dhplay registers too, while a failed registration stops only tqplaysdk.
    ORD_VENDOR(0)
    if (window == 0 && openStreamTypes.lookup(port) != openStreamTypeWithoutCallback
        && !checked(v, v->SetDecCallBack(port, decodeWrapper), port, error) && !dh)
        return 0;
    // AfterPlay is called for tqplaysdk alone, whether or not Play succeeded, with the low byte of
    // flag, so 0x101 arrives as 1. The value returned is Play's.
    const int result = checked(v, v->Play(port, window), port, error);
    if (!dh)
        v->AfterPlay(port, flag & 0xff, 0, 0);
    return result;
}

PLAYSDK_API int PlaySDK_PlayOneByOne(int port, int *error)
{
    ORD_FORWARD(OneByOne, port)
}

PLAYSDK_API int PlaySDK_PlayOneByOneBack(int port, int *error)
{
    ORD_FORWARD(OneByOneBack, port)
}

PLAYSDK_API int PlaySDK_PlaySound(int port, int *error)
{
    ORD_FORWARD(PlaySound, port)
}

PLAYSDK_API int PlaySDK_PlaySoundShare(int port, int *error)
{
    ORD_FORWARD(PlaySoundShare, port)
}

PLAYSDK_API int PlaySDK_QueryPlayInfo(int port, int kind, char *buffer, int size, int *returned,
                                      int *error)
{
    // Kinds 1 to 3 pass unchanged; anything else, such as 4 or -1, becomes 0.
    const int passed = kind >= 1 && kind <= 3 ? kind : 0;
    ORD_FORWARD(QueryPlayInfo, port, passed, buffer, size, returned)
}

PLAYSDK_API int PlaySDK_RefreshPlay(int port, int *error)
{
    ORD_FORWARD(RefreshPlay, port)
}

PLAYSDK_API int PlaySDK_ReleasePort(int port, int *error)
{
    ORD_FORWARD(FreePort, port)
}

PLAYSDK_API int PlaySDK_ResetBuffer(int port, int kind, int *error)
{
    // Kinds 1 to 4 pass unchanged and anything else becomes 1, so 0 and 5 both reset as kind 1.
    // The vendor's result is then narrowed to 1 or 0.
    const int passed = kind >= 1 && kind <= 4 ? kind : 1;
    ORD_VENDOR(0)
    return checked(v, v->ResetBuffer(port, passed), port, error) ? 1 : 0;
}

PLAYSDK_API int PlaySDK_ResetSourceBuffer(int port, int *error)
{
    ORD_FORWARD(ResetSourceBuffer, port)
}

// Stores the pair for drawWrapper; the port is ignored and the vendor is not called.
// PlaySDK_OpenStream registers the wrapper, so the callback can also be replaced while a stream is
// open.
PLAYSDK_API int PlaySDK_RigisterDrawFun(int, PlaySDK_DrawCallback callback, intptr_t user,
                                        int *)
{
    process.draw.store(callback);
    process.drawUser.store(user);
    return 1;
}

PLAYSDK_API int PlaySDK_SetCurrentFrameNum(int port, int frame, int *error)
{
    ORD_FORWARD(SetCurrentFrameNum, port, frame)
}

PLAYSDK_API int PlaySDK_SetDecCBStream(int port, int kind, int *error)
{
    ORD_FORWARD(SetDecCBStream, port, kind)
}

PLAYSDK_API int PlaySDK_SetDecCallBack(int port, int *error)
{
    ORD_FORWARD(SetDecCallBack, port, decodeWrapper)
}

PLAYSDK_API int PlaySDK_SetDisplayRegion(int port, int region, const PlaySDK_Rect *rect,
                                         int window, int enable, int *)
{
    ORD_VENDOR_QUIET(0)
    VendorPlayRect copy = {0, 0, 0, 0};
    // tqplaysdk gets the caller's memory as it is, null included, which relies on both rectangle
    // types having the same layout. For dhplay a null rect turns into a pointer to four zeros.
    const VendorPlayRect *passed = reinterpret_cast<const VendorPlayRect *>(rect);
    if (dh) {
        // dhplay gets a rectangle of the adapter's own.
        if (rect)
            std::memcpy(&copy, rect, sizeof copy);
        passed = &copy;
    }
    // The refresh follows only an accepted region and its result is what returns, so 0 can mean
    // that either step failed.
    if (!v->SetDisplayRegion(port, region, passed, window, enable))
        return 0;
    return dh ? v->RefreshPlay(port) : v->RefreshPlayEx(port, region);
}

PLAYSDK_API int PlaySDK_SetFastOpenVideo(int port, int value, int *error)
{
    // Reported as done before the library is looked up, so it returns 1 even when dhplay is
    // missing.
    if (dh)
        return 1;
    ORD_FORWARD(SetFastOpenVideo, port, value)
}

PLAYSDK_API int PlaySDK_SetFileEndCallBack(int port, intptr_t user, int *)
{
    ORD_FORWARD_QUIET(SetFileEndCallBack, port, fileEndWrapper, user)
}

PLAYSDK_API int PlaySDK_SetFileEndMsg(int port, int window, int message, int *error)
{
    ORD_FORWARD(SetFileEndMsg, port, window, message)
}

PLAYSDK_API int PlaySDK_SetFileRefCallBack(int port, PlaySDK_FileRefCallback callback,
                                           intptr_t user, int *error)
{
    // For dhplay this is refused without writing error. Otherwise the callback goes straight to
    // the vendor with no wrapper, so it receives no identity.
    if (dh)
        return 0;
    ORD_FORWARD(SetFileRefCallBack, port, callback, user)
}

PLAYSDK_API PlaySDK_AudioCallback PlaySDK_SetGlobalAudioDataCallBack(PlaySDK_AudioCallback callback)
{
    return playshim::remember(process.audio, callback);
}

// Null is allowed and silences decodeWrapper for all ports. Registering the wrapper with the
// vendor is a separate step, taken per port.
PLAYSDK_API PlaySDK_DecodeCallback PlaySDK_SetGlobalDecCallBack(PlaySDK_DecodeCallback callback)
{
    return playshim::remember(process.decode, callback);
}

PLAYSDK_API PlaySDK_FileEndCallback
PlaySDK_SetGlobalFileEndCallBack(PlaySDK_FileEndCallback callback)
{
    return playshim::remember(process.fileEnd, callback);
}

PLAYSDK_API int PlaySDK_SetIVSTrack(int port, int value, int *error)
{
    if (dh)
        return 1;
    ORD_FORWARD(SetIvsTrack, port, value)
}

PLAYSDK_API int PlaySDK_SetOpenStreamType(int port, int type, int *)
{
    // Only a later PlaySDK_Play looks at the type, so it has to be set before that call. Negative
    // ports are refused for dhplay but stored for tqplaysdk.
    if (dh && port < 0)
        return 0;
    openStreamTypes.set(port, type);
    return 1;
}

PLAYSDK_API int PlaySDK_SetPlayPos(int port, float position, int *error)
{
    ORD_FORWARD(SetPlayPos, port, position)
}

PLAYSDK_API int PlaySDK_SetStreamOpenMode(int port, int mode, int *error)
{
    // The value is flipped: mode 0 reaches the vendor as 1 and any other mode as 0.
    ORD_FORWARD(SetStreamOpenMode, port, mode == 0 ? 1 : 0)
}

PLAYSDK_API int PlaySDK_SetVisibleDecCallBack(int port, int *error, int enable)
{
    // Only the low byte of enable counts: 1 registers the wrapper, while 0 and 0x100 both pass
    // null.
    ORD_FORWARD(SetVisibleDecCallBack, port, (enable & 0xff) ? decodeWrapper : nullptr, 0)
}

PLAYSDK_API int PlaySDK_SetVolume(int port, int volume, int *error)
{
    ORD_FORWARD(SetVolume, port, volume)
}

PLAYSDK_API int PlaySDK_Slow(int port, int *error)
{
    ORD_FORWARD(Slow, port)
}

PLAYSDK_API int PlaySDK_StartAVIResizeConvert(int port, intptr_t first, int second, int third,
                                              int *error)
{
    // As in PlaySDK_StopAVIResizeConvert, dhplay gets 0 back with error unwritten and without the
    // library being loaded.
    if (dh)
        return 0;
    ORD_FORWARD(StartAviConvert, port, first, second, third)
}

PLAYSDK_API int PlaySDK_StartRecord(int port, const char *path, int value, int *error)
{
    ORD_FORWARD(StartRecord, port, path, value)
}

PLAYSDK_API int PlaySDK_Stop(int port, int *error)
{
    ORD_FORWARD(Stop, port)
}

PLAYSDK_API int PlaySDK_StopAVIResizeConvert(int port, int *error)
{
    if (dh)
        return 0;
    ORD_FORWARD(StopAviConvert, port)
}

PLAYSDK_API int PlaySDK_StopRecord(int port, int *error)
{
    ORD_FORWARD(StopRecord, port)
}

PLAYSDK_API int PlaySDK_StopSound(int port, int *error)
{
    // The vendor call takes no port; port serves only to ask for the last error after a failure.
    ORD_FORWARD(StopSound)
}

PLAYSDK_API int PlaySDK_StopSoundShare(int port, int *error)
{
    ORD_FORWARD(StopSoundShare, port)
}

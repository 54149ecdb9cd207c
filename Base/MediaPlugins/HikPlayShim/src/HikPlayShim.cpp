// The play adapter over PlayCtrl: streams open with the 40-byte media header of their first
// block, so the opening and the play state set before it wait for that block.

#include "PlaySDK.h"
#include "PlayShimCommon.h"

#include "vendorplay/PlayCtrl.h"

#include <QtGlobal>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <set>
#include <vector>

using playshim::writeError;

namespace {

// Goes out as the last argument of the decode, draw and file-end callbacks.
constexpr int identity = 2;
constexpr int headerLength = 40;
// With this type set, PlaySDK_Play leaves the decode callback unregistered for window 0.
constexpr int openStreamTypeWithoutCallback = 2;
// Limits the speed calls made at opening: six Fast requests before the first block are replayed as
// four.
constexpr int maxReplaySteps = 4;
constexpr unsigned maxDisplayBuffers = 50;
// 67,108,864 pixels; at 10 bytes each the snapshot buffer stays at 671,088,640 bytes or less,
// which still fits the int size the vendor calls take.
constexpr int64_t maxPicturePixels = int64_t(8192) * 8192;
constexpr int snapshotBytesPerPixel = 10;
constexpr int pictureBitmap = 1;
constexpr int pictureJpeg = 2;

// One function pointer for each entry of PLAYCTRL_FUNCTIONS. vendor() binds from the same list, so
// an added entry is declared and looked up together.
struct PlayCtrl
{
#define PLAYCTRL_POINTER(result, name, arguments) result(*name) arguments = nullptr;
    PLAYCTRL_FUNCTIONS(PLAYCTRL_POINTER)
#undef PLAYCTRL_POINTER
};

// PlayCtrl's functions, bound at the first call that needs them; null when it is missing.
const PlayCtrl *vendor()
{
    static playshim::VendorLibraryLoader loader("libPlayCtrl.so");
    // Initialized once, even with several threads calling. A failure is kept as well: a library
    // missing at the first call is not looked for again.
    static const PlayCtrl *bound = [] () -> const PlayCtrl * {
        void *handle = loader.handle();
        if (!handle)
            return nullptr;
        static PlayCtrl functions;
        bool whole = true;
// A single missing symbol rejects the whole table, so callers that got a table can use its
// pointers without testing them.
#define PLAYCTRL_BIND(result, name, arguments)                                                \
    functions.name = reinterpret_cast<result(*) arguments>(dlsym(handle, #name));              \
    whole = whole && functions.name;
        PLAYCTRL_FUNCTIONS(PLAYCTRL_BIND)
#undef PLAYCTRL_BIND
        if (!whole) {
            qWarning("----HikPlayShim---- libPlayCtrl.so lacks some of its functions; the "
                     "exports fail");
            return nullptr;
        }
        return &functions;
    }();
    return bound;
}

// The vendor result; on failure the port's last error goes to the error pointer.
int checked(const PlayCtrl *v, int result, int port, int *error)
{
    // 0 is the vendor's failure value. On success the error target keeps its old value, and a null
    // error pointer is accepted.
    if (result == 0 && error)
        *error = v->PlayM4_GetLastError(port);
    return result;
}

// What the controls asked of a port, kept for replay when its stream opens. Fast and slow exclude
// each other, as do the two step directions; both sound flags may be set, and sharing then wins.
struct PlayState
{
    bool playing = false;
    bool sound = false;
    bool soundShare = false;
    int fast = 0;
    int slow = 0;
    bool stepForward = false;
    bool stepBack = false;
};

playshim::ProcessValues process(identity);
// Process-wide, as every port's open shares them.
std::atomic<int> streamBufferSize{0};
// Clamped to 1 through 50 when a stream opens with a nonzero buffer size.
std::atomic<int> displayBufferCount{1};

// Chooses the route in PlaySDK_Play: true after OpenFile, false after OpenStream.
playshim::PortTable<bool> fileMode;
// False while a stream waits for its first block, true once the vendor's open is about to be
// tried, whether or not it succeeds.
playshim::PortTable<bool> opened;
// The window of a Play that came before the first block; openWithFirstBlock plays into it.
playshim::PortTable<int> pendingWindow;
playshim::PortTable<PlayState> playStates;
playshim::PortTable<int> openStreamTypes;
// Ports whose short blocks were logged once.
playshim::PortTable<bool> shortBlockLogged;

void decodeWrapper(int port, const char *data, int size, const VendorPlayFrameInfo *info,
                   intptr_t, intptr_t)
{
    // Loaded once into a local, so a callback cleared by another thread between the test and the
    // call does no harm here.
    const PlaySDK_DecodeCallback callback = process.decode.load();
    if (!callback || !info)
        return;
    const PlaySDK_FrameInfo record = {info->width, info->height, info->stamp,
                                      playshim::mapFrameType(info->type), info->frameRate,
                                      info->frameNumber};
    callback(port, data, size, &record, 0, identity);
}

void displayWrapper(const PlayM4DisplayInfo *info)
{
    const PlaySDK_DecodeCallback callback = process.decode.load();
    if (!callback || !info)
        return;
    // Displayed pictures go to the same callback as decoded frames, with frame rate and frame
    // number sent as 0.
    const PlaySDK_FrameInfo record = {info->width, info->height, info->stamp,
                                      playshim::mapFrameType(info->type), 0, 0};
    callback(info->port, info->data, info->size, &record, 0, identity);
}

void drawWrapper(int port, intptr_t deviceContext, intptr_t)
{
    const PlaySDK_DrawCallback callback = process.draw.load();
    // There is one draw callback and one user value for all ports, so the latest registration
    // receives the drawing of each.
    if (callback)
        callback(port, deviceContext, process.drawUser.load(), identity);
}

void fileEndWrapper(int port, intptr_t)
{
    const PlaySDK_FileEndCallback callback = process.fileEnd.load();
    if (callback)
        callback(port, 0, identity);
}

// The state-keeping controls: the record changes, the vendor is always called, and the
// result counts only once the stream plays.
template <typename Update>
int keepState(int port, int *error, Update &&update, int (*PlayCtrl::*call)(int))
{
    // The change and the reading of `playing` happen in one step under the table's lock, the same
    // one the replay holds. A change therefore lands either before the replay, which applies it,
    // or after it.
    const bool playing = playStates.withValues([&](std::map<int, PlayState> &states) {
        PlayState &state = states[port];
        update(state);
        return state.playing;
    });
    const PlayCtrl *v = vendor();
    if (!v) {
        writeError(error, playshim::LibraryMissing);
        return 0;
    }
    const int result = checked(v, (v->*call)(port), port, error);
    // Before the stream plays the vendor may well refuse, so the caller gets 1 and the recorded
    // state counts. The error target can still have been written.
    return playing ? result : 1;
}

// Opens the vendor stream with the block's header, plays into the pending window and
// applies the play state set meanwhile. The provisional result: open, then play.
int openWithFirstBlock(const PlayCtrl *v, int port, const char *data, int *error)
{
    // Only the 40 header bytes go in here; InputData feeds the rest of the block. A failed open
    // does not end the function, so a waiting Play is still tried and its result replaces this
    // one.
    int result = v->PlayM4_OpenStream(port, data, headerLength, streamBufferSize.load());
    checked(v, result, port, error);
    if (streamBufferSize.load() != 0) {
        unsigned count = unsigned(displayBufferCount.load());
        // The count is compared as unsigned: 0 becomes 1, 80 becomes 50, and -1 turns into a huge
        // value and also becomes 50. The clamped count is stored back for later opens.
        count = count == 0 ? 1 : std::min(count, maxDisplayBuffers);
        displayBufferCount.store(int(count));
        v->PlayM4_SetDisplayBuf(port, int(count));
    }
    if (pendingWindow.contains(port))
        result = v->PlayM4_Play(port, pendingWindow.lookup(port));
    // Held across the replay; the vendor never calls back from inside these calls.
    playStates.withValues([&](std::map<int, PlayState> &states) {
        const auto found = states.find(port);
        if (found == states.end())
            return 0;
        PlayState &state = found->second;
        state.playing = true;
        // Shared sound comes first, so a port with both flags set gets only the sharing call.
        if (state.soundShare)
            v->PlayM4_PlaySoundShare(port);
        else if (state.sound)
            v->PlayM4_PlaySound(port);
        // One vendor call for each recorded request, up to the limit. The recorded count is left
        // as it is.
        if (state.fast > 0)
            for (int i = 0; i < std::min(state.fast, maxReplaySteps); ++i)
                v->PlayM4_Fast(port);
        else if (state.slow > 0)
            for (int i = 0; i < std::min(state.slow, maxReplaySteps); ++i)
                v->PlayM4_Slow(port);
        if (state.stepForward)
            v->PlayM4_OneByOne(port);
        else if (state.stepBack)
            v->PlayM4_OneByOneBack(port);
        return 0;
    });
    if (result == 0)
        checked(v, result, port, error);
    return result;
}

} // namespace

// Declares `v` and may return from the export, so it needs a parameter called `error` and a block
// of its own: under an `if` the braces are required.
#define HIK_VENDOR(failure)                                                                    \
    const PlayCtrl *v = vendor();                                                              \
    if (!v) {                                                                                  \
        writeError(error, playshim::LibraryMissing);                                           \
        return failure;                                                                        \
    }
// The same for the exports that never write the error.
#define HIK_VENDOR_QUIET(failure)                                                              \
    const PlayCtrl *v = vendor();                                                              \
    if (!v)                                                                                    \
        return failure;

PLAYSDK_API int PlaySDK_AdjustColor(int port, int brightness, int contrast, int saturation,
                                    int hue, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_SetColor(port, 0, brightness, contrast, saturation, hue), port,
                   error);
}

// Takes the snapshot into memory first and creates the file only when the vendor delivered a
// picture, so a failed capture leaves no empty file. Types other than the two known ones give 0
// before the library is even loaded.
PLAYSDK_API int PlaySDK_CapturePicture(int port, const char *path, int type, int *error)
{
    if (type != pictureBitmap && type != pictureJpeg)
        return 0;
    HIK_VENDOR(0)
    int width = 0;
    int height = 0;
    // The result is not tested; the sizes start at 0, so a call that leaves them alone is caught
    // by the range check below.
    v->PlayM4_GetPictureSize(port, &width, &height);
    // Multiplied in 64 bits, as two large int sizes could overflow before the limit is compared.
    const int64_t pixels = int64_t(width) * int64_t(height);
    if (width <= 0 || height <= 0 || pixels > maxPicturePixels) {
        qWarning("----HikPlayShim::CapturePicture---- port %d: picture of %d x %d, nothing "
                 "taken", port, width, height);
        return 0;
    }
    // A picture of 1920 x 1080 gets 20,736,000 bytes.
    const int64_t size = snapshotBytesPerPixel * pixels;
    std::vector<unsigned char> buffer;
    // Memory running out becomes a plain 0 instead of an exception leaving the export.
    try {
        buffer.assign(size_t(size), 0);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    int written = 0;
    const int taken = type == pictureBitmap
                          ? v->PlayM4_GetBMP(port, buffer.data(), int(size), &written)
                          : v->PlayM4_GetJPEG(port, buffer.data(), int(size), &written);
    if (!taken)
        return checked(v, 0, port, error);
    std::FILE *file = path ? std::fopen(path, "wb") : nullptr;
    if (!file) {
        qWarning("----HikPlayShim::CapturePicture---- port %d: %s cannot be created", port,
                 path ? path : "(no path)");
        return 0;
    }
    // The vendor's count is kept between 0 and the buffer size, so fwrite cannot read past the
    // buffer.
    const size_t length = size_t(std::clamp<int64_t>(written, 0, size));
    const bool whole = std::fwrite(buffer.data(), 1, length, file) == length;
    // Buffered data may fail only at flush or close. All three steps run before the test, so the
    // file is closed after a short write too.
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!whole || !flushed || !closed) {
        qWarning("----HikPlayShim::CapturePicture---- port %d: %s not written whole", port, path);
        return 0;
    }
    return 1;
}

// With `opened` empty, InputData opens no stream until an entry is made again, as OpenStream does.
PLAYSDK_API void PlaySDK_Cleanup()
{
    fileMode.clear();
    opened.clear();
    pendingWindow.clear();
}

PLAYSDK_API int PlaySDK_CloseAudioRecord(int)
{
    return 0;
}

PLAYSDK_API int PlaySDK_CloseFile(int port, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_CloseFile(port), port, error);
}

PLAYSDK_API int PlaySDK_CloseStream(int port, int *error)
{
    // Only the sound requests end with the stream; speed and step stay recorded until ReleasePort.
    // This happens before the library check, so it takes effect without the library as well.
    playStates.read(port, [](PlayState &state) {
        state.sound = false;
        state.soundShare = false;
    });
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_CloseStream(port), port, error);
}

PLAYSDK_API int PlaySDK_Fast(int port, int *error)
{
    // Requests add up, and one in the other direction starts over: Slow, Slow, Fast leaves fast at
    // 1 and slow at 0.
    return keepState(port, error, [](PlayState &state) {
        ++state.fast;
        state.slow = 0;
    }, &PlayCtrl::PlayM4_Fast);
}

PLAYSDK_API int PlaySDK_GetBufferValue(int port, int kind, int *)
{
    HIK_VENDOR_QUIET(0)
    return v->PlayM4_GetBufferValue(port, kind);
}

PLAYSDK_API int PlaySDK_GetColor(int port, int *brightness, int *contrast, int *saturation,
                                 int *hue, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_GetColor(port, 0, brightness, contrast, saturation, hue), port,
                   error);
}

PLAYSDK_API int PlaySDK_GetCurrentFrameNum(int port, int *)
{
    HIK_VENDOR_QUIET(0)
    return v->PlayM4_GetCurrentFrameNum(port);
}

PLAYSDK_API int PlaySDK_GetFileTime(int port, int *)
{
    HIK_VENDOR_QUIET(0)
    return v->PlayM4_GetFileTime(port);
}

PLAYSDK_API int PlaySDK_GetFileTotalFrames(int port, int *)
{
    HIK_VENDOR_QUIET(0)
    return v->PlayM4_GetFileTotalFrames(port);
}

PLAYSDK_API int PlaySDK_GetFreePort(int *port, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_GetPort(port), port ? *port : -1, error);
}

PLAYSDK_API int PlaySDK_GetLastError(int port, int *)
{
    // A missing library is itself reported as the error code, since 0 would read as no error.
    HIK_VENDOR_QUIET(playshim::LibraryMissing)
    return v->PlayM4_GetLastError(port);
}

PLAYSDK_API int PlaySDK_GetPictureSize(int port, int *width, int *height, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_GetPictureSize(port, width, height), port, error);
}

PLAYSDK_API float PlaySDK_GetPlayPos(int port, int *error)
{
    HIK_VENDOR(0.0f)
    const float position = v->PlayM4_GetPlayPos(port);
    // A position runs from 0 to 1; a value outside is the failure sign. It is returned unchanged,
    // with the port's last error written beside it.
    if (position < 0.0f || position > 1.0f)
        writeError(error, v->PlayM4_GetLastError(port));
    return position;
}

PLAYSDK_API int PlaySDK_GetPlayTime(int port, int *)
{
    HIK_VENDOR_QUIET(0)
    return v->PlayM4_GetPlayedTime(port);
}

PLAYSDK_API int PlaySDK_GetPlayedFrames(int port, int *)
{
    HIK_VENDOR_QUIET(0)
    return v->PlayM4_GetPlayedFrames(port);
}

PLAYSDK_API int64_t PlaySDK_GetPlayingTime(int port, int *)
{
    HIK_VENDOR_QUIET(0)
    const uint32_t word = v->PlayM4_GetSpecialData(port);
    if (word == 0)
        return 0;
    // The word packs years since 2000 in the top 6 bits, then month (4), day (5), hour (5), minute
    // (6) and second (6). 0x60DEA51E splits into 24, 3, 15, 10, 20 and 30, so the year is 2024.
    return playshim::localSeconds(2000 + int(word >> 26), int(word >> 22 & 0xf),
                                  int(word >> 17 & 0x1f), int(word >> 12 & 0x1f),
                                  int(word >> 6 & 0x3f), int(word & 0x3f));
}

PLAYSDK_API int PlaySDK_GetSourceBufferRemain(int port, int *)
{
    HIK_VENDOR_QUIET(0)
    return v->PlayM4_GetSourceBufferRemain(port);
}

PLAYSDK_API int PlaySDK_GetVolume(int port, int *error)
{
    HIK_VENDOR(0)
    const int volume = int(v->PlayM4_GetVolume(port));
    return checked(v, volume, port, error);
}

// Does not touch the library, which loads at the first export that needs it; a missing one shows
// only there.
PLAYSDK_API int PlaySDK_Init(int)
{
    return 1;
}

// Each block is taken to begin with a 40-byte header, which is cut off before the vendor gets the
// data: 1064 bytes pass on 1024. The first block after OpenStream also opens the stream with its
// header.
PLAYSDK_API int PlaySDK_InputData(int port, const char *data, int length, int, int *error)
{
    if (!data || length < headerLength) {
        const bool first = !shortBlockLogged.lookup(port);
        shortBlockLogged.set(port, true);
        if (first)
            qWarning("----HikPlayShim::InputData---- port %d: block of %d bytes has no media "
                     "header, dropped", port, length);
        return 0;
    }
    // Opened now, before the open is tried, so a failed open is not tried again.
    const bool openNow = opened.withValues([port](std::map<int, bool> &flags) {
        // No port has been prepared at all, so nothing is opened and the data goes straight to the
        // vendor.
        if (flags.empty())
            return false;
        bool &flag = flags[port];
        if (flag)
            return false;
        // Set under the table's lock, so of two threads feeding a port only one opens it.
        flag = true;
        return true;
    });
    HIK_VENDOR(0)
    int result = 0;
    if (openNow)
        result = openWithFirstBlock(v, port, data, error);
    // A header without payload: the opening's result, or 0 when the stream had been opened before.
    if (length <= headerLength)
        return result;
    return checked(v, v->PlayM4_InputData(port, data + headerLength, length - headerLength),
                   port, error);
}

PLAYSDK_API int PlaySDK_OpenAudioRecord(int, int, int, int, intptr_t, int)
{
    return 0;
}

PLAYSDK_API int PlaySDK_OpenFile(int port, const char *path, int *error)
{
    HIK_VENDOR(0)
    const int result = checked(v, v->PlayM4_OpenFile(port, path), port, error);
    // Set even when the open failed, so a following Play asks the vendor and returns its failure
    // instead of waiting for a block.
    fileMode.set(port, true);
    return result;
}

// Records the settings only and reports success; the vendor's open runs in InputData, which is
// where its errors appear. Clearing `opened` lets a port used before open again with its next
// block.
PLAYSDK_API int PlaySDK_OpenStream(int port, int bufferSize, int displayBuffers, int *)
{
    streamBufferSize.store(bufferSize);
    displayBufferCount.store(displayBuffers);
    fileMode.set(port, false);
    opened.set(port, false);
    return 1;
}

PLAYSDK_API int PlaySDK_Pause(int port, int pause, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_Pause(port, pause), port, error);
}

// Three routes: a file plays at once, an opened stream plays at once, and a stream still without
// its first block has its window stored and gets 1.
PLAYSDK_API int PlaySDK_Play(int port, int window, int, int *error)
{
    if (fileMode.lookup(port)) {
        HIK_VENDOR(0)
        return checked(v, v->PlayM4_Play(port, window), port, error);
    }
    if (window == 0 && openStreamTypes.lookup(port) != openStreamTypeWithoutCallback) {
        // A failed registration writes the error but does not stop the play.
        HIK_VENDOR(0)
        checked(v, v->PlayM4_SetDecCallBack(port, decodeWrapper), port, error);
    }
    const bool isOpened = opened.withValues([port](std::map<int, bool> &flags) {
        return flags[port];
    });
    if (isOpened) {
        HIK_VENDOR(0)
        return checked(v, v->PlayM4_Play(port, window), port, error);
    }
    pendingWindow.set(port, window);
    return 1;
}

PLAYSDK_API int PlaySDK_PlayOneByOne(int port, int *error)
{
    // Goes through keepState, so a step asked for before the first block is replayed at opening;
    // the later of the two directions wins.
    return keepState(port, error, [](PlayState &state) {
        state.stepForward = true;
        state.stepBack = false;
    }, &PlayCtrl::PlayM4_OneByOne);
}

PLAYSDK_API int PlaySDK_PlayOneByOneBack(int port, int *error)
{
    return keepState(port, error, [](PlayState &state) {
        state.stepBack = true;
        state.stepForward = false;
    }, &PlayCtrl::PlayM4_OneByOneBack);
}

PLAYSDK_API int PlaySDK_PlaySound(int port, int *error)
{
    return keepState(port, error, [](PlayState &state) { state.sound = true; },
                     &PlayCtrl::PlayM4_PlaySound);
}

PLAYSDK_API int PlaySDK_PlaySoundShare(int port, int *error)
{
    return keepState(port, error, [](PlayState &state) { state.soundShare = true; },
                     &PlayCtrl::PlayM4_PlaySoundShare);
}

// Not offered here: the output arguments stay untouched.
PLAYSDK_API int PlaySDK_QueryPlayInfo(int, int, char *, int, int *, int *)
{
    return 0;
}

PLAYSDK_API int PlaySDK_RefreshPlay(int port, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_RefreshPlay(port), port, error);
}

PLAYSDK_API int PlaySDK_ReleasePort(int port, int *error)
{
    // Reset before the vendor frees the port, as the number may be given out again right after,
    // and its next user must not inherit sound, speed or steps.
    playStates.read(port, [](PlayState &state) { state = PlayState(); });
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_FreePort(port), port, error);
}

PLAYSDK_API int PlaySDK_ResetBuffer(int port, int kind, int *error)
{
    HIK_VENDOR(0)
    const int passed = kind >= 1 && kind <= 4 ? kind : 1;
    return checked(v, v->PlayM4_ResetBuffer(port, passed), port, error) ? 1 : 0;
}

PLAYSDK_API int PlaySDK_ResetSourceBuffer(int port, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_ResetSourceBuffer(port), port, error);
}

PLAYSDK_API int PlaySDK_RigisterDrawFun(int port, PlaySDK_DrawCallback callback, intptr_t user,
                                        int *error)
{
    // Stored before the vendor registration, so a draw that arrives at once finds its receiver.
    process.draw.store(callback);
    process.drawUser.store(user);
    // Nothing is unregistered at the vendor: the wrapper finds no callback.
    if (!callback)
        return 1;
    HIK_VENDOR(0)
    const int result = v->PlayM4_RegisterDrawFun(port, drawWrapper, user);
    if (result == 0) {
        checked(v, result, port, error);
        // The callback is shared, so a failed registration on one port ends drawing callbacks for
        // the others too.
        process.draw.store(nullptr);
        return 0;
    }
    return result;
}

PLAYSDK_API int PlaySDK_SetCurrentFrameNum(int port, int frame, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_SetCurrentFrameNum(port, frame), port, error);
}

PLAYSDK_API int PlaySDK_SetDecCBStream(int port, int kind, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_SetDecCBStream(port, kind), port, error);
}

PLAYSDK_API int PlaySDK_SetDecCallBack(int port, int *error)
{
    // Registers the wrapper only. Frames reach whatever PlaySDK_SetGlobalDecCallBack has set and
    // are dropped while nothing is set.
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_SetDecCallBack(port, decodeWrapper), port, error);
}

PLAYSDK_API int PlaySDK_SetDisplayRegion(int port, int region, const PlaySDK_Rect *rect,
                                         int window, int enable, int *)
{
    HIK_VENDOR_QUIET(0)
    static_assert(sizeof(PlaySDK_Rect) == sizeof(VendorPlayRect), "four 32-bit values");
    if (!v->PlayM4_SetDisplayRegion(port, region, reinterpret_cast<const VendorPlayRect *>(rect),
                                    window, enable))
        return 0;
    // Repaints the region after the change, and this result is the one returned.
    return v->PlayM4_RefreshPlayEx(port, region);
}

// Accepted without effect; 1 lets the caller carry on.
PLAYSDK_API int PlaySDK_SetFastOpenVideo(int, int, int *)
{
    return 1;
}

PLAYSDK_API int PlaySDK_SetFileEndCallBack(int port, intptr_t user, int *)
{
    HIK_VENDOR_QUIET(0)
    return v->PlayM4_SetFileEndCallback(port, fileEndWrapper, user);
}

PLAYSDK_API int PlaySDK_SetFileEndMsg(int port, int window, int message, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_SetFileEndMsg(port, window, message), port, error);
}

PLAYSDK_API int PlaySDK_SetFileRefCallBack(int port, PlaySDK_FileRefCallback callback,
                                           intptr_t user, int *error)
{
    // The vendor gets this callback directly, with no wrapper between, so its signature must match
    // the vendor's and it receives no identity.
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_SetFileRefCallBack(port, callback, user), port, error);
}

PLAYSDK_API PlaySDK_AudioCallback PlaySDK_SetGlobalAudioDataCallBack(PlaySDK_AudioCallback callback)
{
    return playshim::remember(process.audio, callback);
}

PLAYSDK_API PlaySDK_DecodeCallback PlaySDK_SetGlobalDecCallBack(PlaySDK_DecodeCallback callback)
{
    // Serves decodeWrapper and displayWrapper alike; null silences both.
    return playshim::remember(process.decode, callback);
}

PLAYSDK_API PlaySDK_FileEndCallback
PlaySDK_SetGlobalFileEndCallBack(PlaySDK_FileEndCallback callback)
{
    return playshim::remember(process.fileEnd, callback);
}

PLAYSDK_API int PlaySDK_SetIVSTrack(int, int, int *)
{
    return 1;
}

PLAYSDK_API int PlaySDK_SetOpenStreamType(int port, int type, int *)
{
    // Read by PlaySDK_Play alone, so it has to be set before that call.
    openStreamTypes.set(port, type);
    return 1;
}

PLAYSDK_API int PlaySDK_SetPlayPos(int port, float position, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_SetPlayPos(port, position), port, error);
}

PLAYSDK_API int PlaySDK_SetStreamOpenMode(int port, int mode, int *error)
{
    // The meaning is turned round for the vendor: 0 goes out as 1, any other mode as 0.
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_SetStreamOpenMode(port, mode == 0 ? 1 : 0), port, error);
}

PLAYSDK_API int PlaySDK_SetVisibleDecCallBack(int port, int *error, int enable)
{
    // Only the low byte of `enable` counts: 1 switches on, 0x100 switches off. Off passes a null
    // callback to the vendor.
    HIK_VENDOR(0)
    const PlayM4DisplayCallback callback = (enable & 0xff) ? displayWrapper : nullptr;
    return checked(v, v->PlayM4_SetDisplayCallBackEx(port, callback, 0), port, error);
}

PLAYSDK_API int PlaySDK_SetVolume(int port, int volume, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_SetVolume(port, static_cast<unsigned short>(volume)), port,
                   error);
}

PLAYSDK_API int PlaySDK_Slow(int port, int *error)
{
    return keepState(port, error, [](PlayState &state) {
        ++state.slow;
        state.fast = 0;
    }, &PlayCtrl::PlayM4_Slow);
}

PLAYSDK_API int PlaySDK_StartAVIResizeConvert(int, intptr_t, int, int, int *)
{
    return 1;
}

// This adapter does not record streams.
PLAYSDK_API int PlaySDK_StartRecord(int, const char *, int, int *)
{
    return 0;
}

PLAYSDK_API int PlaySDK_Stop(int port, int *error)
{
    // `opened` stays set, so a later Play on the stream goes straight to the vendor instead of
    // waiting for a header.
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_Stop(port), port, error);
}

PLAYSDK_API int PlaySDK_StopAVIResizeConvert(int, int *)
{
    return 1;
}

// Nothing can be recording, so the stop counts as done.
PLAYSDK_API int PlaySDK_StopRecord(int, int *)
{
    return 1;
}

PLAYSDK_API int PlaySDK_StopSound(int port, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_StopSound(), port, error);
}

PLAYSDK_API int PlaySDK_StopSoundShare(int port, int *error)
{
    HIK_VENDOR(0)
    return checked(v, v->PlayM4_StopSoundShare(port), port, error);
}

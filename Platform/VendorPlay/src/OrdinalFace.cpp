// libtqplaysdk.so and libdhplay.so: the vendor library's functions by ordinal number over the
// shared core. Built once per library; ORDINALPLAY_DH picks dhplay's numbers and lookup.

#include "vendorplay/OrdinalPlay.h"

#include "VendorLibrary.h"

#include <unordered_map>

using vendorplay::VendorLibrary;

namespace {

// The one VendorLibrary behind all functions of this face. It is constructed on the first call,
// and the language guarantees that this happens once even with several threads. The anonymous
// namespace gives it internal linkage, so tqplay and dhplay loaded in one process each have their
// own instance, and a port from one means nothing to the other.
VendorLibrary &library()
{
    static VendorLibrary instance;
    return instance;
}

VendorLibrary &l()
{
    return library();
}

// One function per role, named after it.
int OpenFile(int p, const char *path) { return l().openFile(p, path); }
int CloseFile(int p) { return l().closeFile(p); }
int Play(int p, int window) { return l().play(p, window); }
int Stop(int p) { return l().stop(p); }
int Pause(int p, int pause) { return l().pause(p, pause); }
int Fast(int p) { return l().fast(p); }
int Slow(int p) { return l().slow(p); }
int OneByOne(int p) { return l().oneByOne(p); }
int SetPlayPos(int p, float position) { return l().setPlayPos(p, position); }
float GetPlayPos(int p) { return l().playPos(p); }
int SetFileEndMsg(int p, int window, int message)
{
    return l().setFileEndMessage(p, window, message);
}
int SetVolume(int p, int volume) { return l().setVolume(p, volume); }
int StopSound() { return l().stopSound(); }
// The flag is what separates this from PlaySoundShare, which passes true. The stop calls differ in
// shape too: StopSound takes no port, StopSoundShare does.
int PlaySound(int p) { return l().playSound(p, false); }
int OpenStream(int p, const char *header, int headerSize, int bufferSize)
{
    return l().openStream(p, header, headerSize, bufferSize);
}
int InputData(int p, const char *data, int length) { return l().inputData(p, data, length); }
int CloseStream(int p) { return l().closeStream(p); }
int GetFileTime(int p) { return l().fileTime(p); }
int GetPlayedTime(int p) { return l().playedTime(p); }
int GetPlayedFrames(int p) { return l().playedFrames(p); }
// This registration has no user argument; SetVisibleDecCallBack takes one.
int SetDecCallBack(int p, VendorPlayDecodeCallback callback)
{
    return l().setDecodeCallback(p, callback);
}
int GetFileTotalFrames(int p) { return l().totalFrames(p); }
int GetCurrentFrameNum(int p) { return l().currentFrame(p); }
int SetStreamOpenMode(int p, int mode) { return l().setStreamOpenMode(p, mode); }
int GetLastError(int p) { return l().lastError(p); }
int RefreshPlay(int p) { return l().refresh(p); }
int GetPictureSize(int p, int *width, int *height) { return l().pictureSize(p, width, height); }
int PlaySoundShare(int p) { return l().playSound(p, true); }
int StopSoundShare(int p) { return l().stopSoundShare(p); }
int GetVolume(int p) { return l().volume(p); }
int GetSourceBufferRemain(int p) { return l().sourceBufferRemain(p); }
int ResetSourceBuffer(int p) { return l().resetSourceBuffer(p); }
int SetDisplayBuf(int p, int count) { return l().setDisplayBuffers(p, count); }
int OneByOneBack(int p) { return l().oneByOneBack(p); }
int SetFileRefCallBack(int p, VendorPlayPortCallback callback, intptr_t user)
{
    return l().setFileRefCallback(p, callback, user);
}
int SetCurrentFrameNum(int p, int frame) { return l().setCurrentFrame(p, frame); }
int SetDecCBStream(int p, int kind) { return l().setDecodeStreamKind(p, kind); }
int SetDisplayRegion(int p, int region, const VendorPlayRect *rect, int window, int enable)
{
    return l().setDisplayRegion(p, region, rect, window, enable);
}
// Region 0 is the plain refresh; any other region, such as 1, ends in notSupported.
int RefreshPlayEx(int p, int region) { return region == 0 ? l().refresh(p) : l().notSupported(p); }
int RegisterDrawFun(int p, VendorPlayDrawCallback callback, intptr_t user)
{
    return l().registerDraw(p, callback, user);
}
int ResetBuffer(int p, int kind) { return l().resetBuffer(p, kind); }
int GetBufferValue(int p, int kind) { return l().bufferValue(p, kind); }
int SetColor(int p, int region, int brightness, int contrast, int saturation, int hue)
{
    return l().setColor(p, region, brightness, contrast, saturation, hue);
}
int GetColor(int p, int region, int *brightness, int *contrast, int *saturation, int *hue)
{
    return l().getColor(p, region, brightness, contrast, saturation, hue);
}
int SetFileEndCallBack(int p, VendorPlayPortCallback callback, intptr_t user)
{
    return l().setFileEndCallback(p, callback, user);
}
int StartRecord(int p, const char *path, int value) { return l().startRecord(p, path, value); }
int StopRecord(int p) { return l().stopRecord(p); }
// One of four roles that share setTqSetting and differ in the key they pass. All four have 0 as
// their dh number, so only tqplay's lookup returns them, although both builds compile them.
int SetStreamSetting(int p, int value)
{
    return l().setTqSetting(p, VendorLibrary::StreamSetting, value);
}
int QueryPlayInfo(int p, int kind, char *buffer, int size, int *returned)
{
    return l().queryPlayInfo(p, kind, buffer, size, returned);
}
// No port is involved: audio recording is opened and closed for the library instance as a whole.
int OpenAudioRecord(VendorPlayAudioCallback callback, int bitsPerSample, int sampleRate,
                    int frameBytes, int reserved, intptr_t user)
{
    return l().openAudioRecord(callback, bitsPerSample, sampleRate, frameBytes, reserved, user);
}
int CloseAudioRecord() { return l().closeAudioRecord(); }
int GetPort(int *p) { return l().getPort(p); }
int FreePort(int p) { return l().freePort(p); }
// Only the value 1 selects JPEG; 0, 2 and -1 all pass false.
int CatchPicture(int p, const char *path, int jpeg) { return l().capturePicture(p, path, jpeg == 1); }
int SetVisibleDecCallBack(int p, VendorPlayDecodeCallback callback, intptr_t user)
{
    return l().setVisibleDecodeCallback(p, callback, user);
}
// AVI conversion is not built.
int StartAviConvert(int p, intptr_t, int, int) { return l().notSupported(p); }
int StopAviConvert(int p) { return l().notSupported(p); }
int SetIvsTrack(int p, int value) { return l().setTqSetting(p, VendorLibrary::IvsTrack, value); }
int SetFastOpenVideo(int p, int value)
{
    return l().setTqSetting(p, VendorLibrary::FastOpenVideo, value);
}
// The flag alone is passed on; the last two arguments are accepted to keep the signature and
// ignored.
int AfterPlay(int p, int flag, int, int) { return l().setTqSetting(p, VendorLibrary::AfterPlay, flag); }

#if ORDINALPLAY_DH
// Picks the column for this build. An undefined ORDINALPLAY_DH counts as 0 in #if, so a build
// without it gets tqplay's numbers.
#define ORDINALPLAY_NUMBER(tq, dh) dh
#else
#define ORDINALPLAY_NUMBER(tq, dh) tq
#endif

// Finds a function by its number in this build's column. The functions above have internal
// linkage, so this lookup is how callers outside reach them.
void *procByOrdinal(int ordinal)
{
    // The lambda runs once, on the first lookup, and the map is const afterwards, so later lookups
    // only read it.
    static const std::unordered_map<int, void *> table = [] {
        std::unordered_map<int, void *> functions;
#define ORDINALPLAY_ENTRY(role, tq, dh, result, arguments)                                    \
    if (ORDINALPLAY_NUMBER(tq, dh) != 0) {                                                     \
        const ordinalplay::role function = &role;                                              \
        functions[ORDINALPLAY_NUMBER(tq, dh)] = reinterpret_cast<void *>(function);            \
    }
        // For dhplay the GetPort row stores &GetPort under 111, and the SetDisplayBuf row, with 0,
        // stores nothing. The address first goes into a variable of type ordinalplay::GetPort, so
        // a function that no longer matches its row fails to compile before the cast hides its
        // type. A row without a function fails as well. Two rows with the same number would
        // compile, and the later one would replace the earlier.
        ORDINALPLAY_FUNCTIONS(ORDINALPLAY_ENTRY)
#undef ORDINALPLAY_ENTRY
        return functions;
    }();
    const auto found = table.find(ordinal);
    return found == table.end() ? nullptr : found->second;
}

} // namespace

#if ORDINALPLAY_DH
// The same source exports a different name per build, so the two libraries do not clash when both
// are loaded.
VENDORPLAY_API void *DHPLAY_GetProcByOrdinal(int ordinal)
#else
VENDORPLAY_API void *TQPLAY_GetProcByOrdinal(int ordinal)
#endif
{
    return procByOrdinal(ordinal);
}

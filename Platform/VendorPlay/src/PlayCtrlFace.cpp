// libPlayCtrl.so: the vendor library's functions by name over the shared core.

#include "VendorLibrary.h"

using vendorplay::VendorLibrary;

namespace {

// Created on the first exported call and shared by all functions below. It is local to this
// library, so its ports are separate from those of the ordinal libraries, even when all are loaded
// in one process.
VendorLibrary &library()
{
    static VendorLibrary instance;
    return instance;
}

} // namespace

// The exported functions are thin: they keep no state and return what the shared core returns.
// Adding one takes a row in PLAYCTRL_FUNCTIONS and a definition here. A row alone still compiles,
// since it is just a declaration, and the gap shows only when a caller tries to link or load the
// name.
VENDORPLAY_API int PlayM4_GetPort(int *port) { return library().getPort(port); }
VENDORPLAY_API int PlayM4_FreePort(int port) { return library().freePort(port); }
VENDORPLAY_API int PlayM4_GetLastError(int port) { return library().lastError(port); }
VENDORPLAY_API int PlayM4_SetStreamOpenMode(int port, int mode)
{
    return library().setStreamOpenMode(port, mode);
}
// The header bytes and the buffer size go to the core unchecked by this layer, so limits and null
// handling are the core's business.
VENDORPLAY_API int PlayM4_OpenStream(int port, const char *header, int headerSize,
                                     int bufferSize)
{
    return library().openStream(port, header, headerSize, bufferSize);
}
VENDORPLAY_API int PlayM4_CloseStream(int port) { return library().closeStream(port); }
VENDORPLAY_API int PlayM4_InputData(int port, const char *data, int length)
{
    return library().inputData(port, data, length);
}
VENDORPLAY_API int PlayM4_SetDisplayBuf(int port, int count)
{
    return library().setDisplayBuffers(port, count);
}
VENDORPLAY_API int PlayM4_OpenFile(int port, const char *path)
{
    return library().openFile(port, path);
}
VENDORPLAY_API int PlayM4_CloseFile(int port) { return library().closeFile(port); }
VENDORPLAY_API int PlayM4_Play(int port, int window) { return library().play(port, window); }
VENDORPLAY_API int PlayM4_Stop(int port) { return library().stop(port); }
VENDORPLAY_API int PlayM4_Pause(int port, int pause) { return library().pause(port, pause); }
VENDORPLAY_API int PlayM4_Fast(int port) { return library().fast(port); }
VENDORPLAY_API int PlayM4_Slow(int port) { return library().slow(port); }
VENDORPLAY_API int PlayM4_OneByOne(int port) { return library().oneByOne(port); }
VENDORPLAY_API int PlayM4_OneByOneBack(int port) { return library().oneByOneBack(port); }
VENDORPLAY_API int PlayM4_RefreshPlay(int port) { return library().refresh(port); }
// Region 0 means the whole picture's refresh, the same call as PlayM4_RefreshPlay. Another region,
// such as 1, goes to notSupported for that port.
VENDORPLAY_API int PlayM4_RefreshPlayEx(int port, int region)
{
    return region == 0 ? library().refresh(port) : library().notSupported(port);
}
VENDORPLAY_API int PlayM4_SetPlayPos(int port, float position)
{
    return library().setPlayPos(port, position);
}
VENDORPLAY_API float PlayM4_GetPlayPos(int port) { return library().playPos(port); }
VENDORPLAY_API int PlayM4_GetFileTime(int port) { return library().fileTime(port); }
VENDORPLAY_API int PlayM4_GetPlayedTime(int port) { return library().playedTime(port); }
VENDORPLAY_API int PlayM4_GetPlayedFrames(int port) { return library().playedFrames(port); }
VENDORPLAY_API int PlayM4_GetFileTotalFrames(int port) { return library().totalFrames(port); }
VENDORPLAY_API int PlayM4_GetCurrentFrameNum(int port) { return library().currentFrame(port); }
VENDORPLAY_API int PlayM4_SetCurrentFrameNum(int port, int frame)
{
    return library().setCurrentFrame(port, frame);
}
VENDORPLAY_API int PlayM4_GetPictureSize(int port, int *width, int *height)
{
    return library().pictureSize(port, width, height);
}
VENDORPLAY_API int PlayM4_SetColor(int port, int region, int brightness, int contrast,
                                   int saturation, int hue)
{
    return library().setColor(port, region, brightness, contrast, saturation, hue);
}
VENDORPLAY_API int PlayM4_GetColor(int port, int region, int *brightness, int *contrast,
                                   int *saturation, int *hue)
{
    return library().getColor(port, region, brightness, contrast, saturation, hue);
}
// The rectangle is passed on as the caller's pointer; nothing is copied at this level.
VENDORPLAY_API int PlayM4_SetDisplayRegion(int port, int region, const VendorPlayRect *rect,
                                           int window, int enable)
{
    return library().setDisplayRegion(port, region, rect, window, enable);
}
VENDORPLAY_API int PlayM4_GetBufferValue(int port, int kind)
{
    return library().bufferValue(port, kind);
}
VENDORPLAY_API int PlayM4_ResetBuffer(int port, int kind)
{
    return library().resetBuffer(port, kind);
}
VENDORPLAY_API int PlayM4_GetSourceBufferRemain(int port)
{
    return library().sourceBufferRemain(port);
}
VENDORPLAY_API int PlayM4_ResetSourceBuffer(int port) { return library().resetSourceBuffer(port); }
// There is no user argument here, so a callback that serves several ports has to tell them apart
// by its port parameter.
VENDORPLAY_API int PlayM4_SetDecCallBack(int port, VendorPlayDecodeCallback callback)
{
    return library().setDecodeCallback(port, callback);
}
VENDORPLAY_API int PlayM4_SetDecCBStream(int port, int kind)
{
    return library().setDecodeStreamKind(port, kind);
}
// The ordinal table has no role for this. The callback gets a single PlayM4DisplayInfo, whose
// layout is fixed at 48 bytes, so the core's setDisplayCallback must work with that record and not
// with VendorPlayFrameInfo.
VENDORPLAY_API int PlayM4_SetDisplayCallBackEx(int port, PlayM4DisplayCallback callback,
                                               intptr_t user)
{
    return library().setDisplayCallback(port, callback, user);
}
VENDORPLAY_API int PlayM4_RegisterDrawFun(int port, VendorPlayDrawCallback callback,
                                          intptr_t user)
{
    return library().registerDraw(port, callback, user);
}
VENDORPLAY_API int PlayM4_SetFileEndCallback(int port, VendorPlayPortCallback callback,
                                             intptr_t user)
{
    return library().setFileEndCallback(port, callback, user);
}
// Two ways to learn of the file's end exist side by side: a message number for a window here, a
// function with a user value in PlayM4_SetFileEndCallback.
VENDORPLAY_API int PlayM4_SetFileEndMsg(int port, int window, int message)
{
    return library().setFileEndMessage(port, window, message);
}
VENDORPLAY_API int PlayM4_SetFileRefCallBack(int port, VendorPlayPortCallback callback,
                                             intptr_t user)
{
    return library().setFileRefCallback(port, callback, user);
}
// Exclusive and shared sound use the same core call and differ in the flag: false here, true in
// PlayM4_PlaySoundShare.
VENDORPLAY_API int PlayM4_PlaySound(int port) { return library().playSound(port, false); }
VENDORPLAY_API int PlayM4_PlaySoundShare(int port) { return library().playSound(port, true); }
// Takes no port, so the core has to know by itself which sound to stop; PlayM4_StopSoundShare
// names its port.
VENDORPLAY_API int PlayM4_StopSound() { return library().stopSound(); }
VENDORPLAY_API int PlayM4_StopSoundShare(int port) { return library().stopSoundShare(port); }
// The core's int is cut to 16 bits to fit this signature: 65535 passes unchanged, 65536 would come
// out as 0 and -1 as 65535. A caller therefore cannot recognise a negative result here and has to
// treat the value as a plain volume.
VENDORPLAY_API unsigned short PlayM4_GetVolume(int port)
{
    return static_cast<unsigned short>(library().volume(port));
}
// The unsigned short widens to int without loss, so the core receives 0 to 65535 from this face.
// The ordinal SetVolume takes an int and can pass values outside that range.
VENDORPLAY_API int PlayM4_SetVolume(int port, unsigned short volume)
{
    return library().setVolume(port, volume);
}
// The core's packedTime result is returned whole in 32 bits, with no buffer to supply. The ordinal
// libraries offer QueryPlayInfo instead, which works with a caller's buffer and its size.
VENDORPLAY_API uint32_t PlayM4_GetSpecialData(int port) { return library().packedTime(port); }
// BMP and JPEG share getPicture; false selects BMP. The caller owns the buffer and states its
// capacity in size, so it must allocate enough before the call. Nothing is written to a path,
// unlike the ordinal CatchPicture.
VENDORPLAY_API int PlayM4_GetBMP(int port, unsigned char *buffer, int size, int *written)
{
    return library().getPicture(port, false, buffer, size, written);
}
// Same contract as PlayM4_GetBMP, with true selecting JPEG.
VENDORPLAY_API int PlayM4_GetJPEG(int port, unsigned char *buffer, int size, int *written)
{
    return library().getPicture(port, true, buffer, size, written);
}

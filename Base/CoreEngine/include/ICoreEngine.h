/*
 * Declares the abstract contract between the application and the logic engine. Work enters either
 * as a request record through PostRequest or through the direct methods, which take plain values
 * and write their answers through pointers. Results travel back through two callbacks, one for
 * records and one for drawn frames, each registered with a user pointer that is handed back on the
 * call. Play ids and window arguments are both plain ints, because a play id is the handle of the
 * window that the playback renders into.
 */
#pragma once

// The logic engine's one interface object and the four exports that create and release it.

#include "EngineProto.h"

#include <cstdint>

// A forward declaration is enough because SaveFacePicture takes only a pointer; code that reads
// the hit's fields needs the full definition.
struct FaceTargetInfo;

// C linkage keeps the export names unmangled, so they can be looked up by name at run time, and
// default visibility keeps them exported even in a build that hides symbols by default.
#define COREENGINE_API extern "C" __attribute__((visibility("default")))

// Every reply and event whose target is the application. The record lives only for the call.
typedef void (*EngineMessageCallback)(const EngineMessage *record, void *user);
// Every frame a player port draws: the window handle of the port and the drawing context
// (a QPainter* on the frame, carried as a number).
typedef void (*EngineDrawCallback)(int window, intptr_t deviceContext, void *user);

// The virtual slots keep their order: the program and the engine are built together, but the
// order is part of the contract.
class ICoreEngine
{
public:
    // Being virtual, it lets a delete through an ICoreEngine pointer run the implementation's
    // destructor. GCC and Clang on Linux give a virtual destructor two table entries, so the
    // numbers on the right count declarations, not table offsets.
    virtual ~ICoreEngine() {}                                                    // 0
    virtual int Init(EngineMessageCallback callback, void *user) = 0;            // 1
    virtual int Uninit() = 0;                                                    // 2
    virtual int SetDrawCallback(EngineDrawCallback callback, void *user) = 0;    // 3
    virtual int SetAuxCallback(void *callback, void *user) = 0;                  // 4
    virtual int PostRequest(const Korv_Proto_t *request, int sync) = 0;          // 5
    virtual int SetVideoColor(const char *deviceId, int channel, int brightness, int contrast,
                              int saturation, int hue) = 0;                      // 6
    virtual int GetVideoColor(const char *deviceId, int channel, int *brightness, int *contrast,
                              int *saturation, int *hue) = 0;                    // 7
    virtual int OpenSound(const char *deviceId, int channel, int playId) = 0;    // 8
    virtual int CloseSound() = 0;                                                // 9
    virtual int SetVolume(const char *deviceId, int channel, int playId, int volume) = 0; // 10
    virtual int GetVolume(const char *deviceId, int channel, int playId, int *volume) = 0; // 11
    virtual int PlaybackFast(int playId) = 0;                                    // 12
    virtual int PlaybackSlow(int playId) = 0;                                    // 13
    virtual int PlaybackNormal(int playId) = 0;                                  // 14
    virtual int PlaybackStep(int playId, int direction) = 0;                     // 15
    virtual int GetPlaybackFrameRate(int playId) = 0;                            // 16
    virtual int OpenLocalFile(int fileType, const char *path, int window) = 0;   // 17
    virtual int CloseLocalFile(int window) = 0;                                  // 18
    virtual int LocalFilePause(int window) = 0;                                  // 19
    virtual int LocalFileFast(int window) = 0;                                   // 20
    virtual int LocalFileSlow(int window) = 0;                                   // 21
    virtual int LocalFileNormal(int window) = 0;                                 // 22
    virtual int LocalFileStep(int window, int direction) = 0;                    // 23
    // The return value only reports success. CDataCenter's method of the same name returns -1
    // without touching the outputs, so check the result before reading them.
    virtual int GetDeviceState(const char *deviceId, int *online, int *liveOpen,
                               int *playbackOpen, int *recording, int *talking) = 0; // 24
    virtual int GetChannelState(const char *deviceId, int channel, int stream, int *liveOpen,
                                int *playbackOpen, int *recording, int *talking) = 0; // 25
    // The modules fill different subsets: live view has only playing and stream, alarm video only
    // playing and paused, and a local file everything but stream. Initialise all six outputs
    // before the call.
    virtual int GetPlayState(int kind, int id, int *playing, int *paused, int *stepping,
                             int *frameRate, int *soundOn, int *stream) = 0;     // 26
    // No buffer size is passed for deviceId, so the caller must bring enough room; the alarm code
    // keeps device ids as 64-byte texts.
    virtual int GetSoundOwner(int *soundOpen, int *talking, int *ownerKnown, char *deviceId,
                              int *channel, int *playId, int *stream) = 0;       // 27
    virtual int GetVideoSize(int window, int *kind, int *width, int *height) = 0; // 28
    virtual int GetStreamFlux(int window, const char *deviceId, int channel, int *stream,
                              int *flux) = 0;                                    // 29
    virtual int SetStoragePaths(const char *alarmPictureDir, const char *alarmVideoDir,
                                const char *faceCompareDir) = 0;                 // 30
    // The quota is 64 bits wide because a byte count outgrows an int at 2 GiB: 10 GiB is already
    // 10737418240.
    virtual int InitStorageSpace(int64_t quotaBytes) = 0;                        // 31
    virtual int GetFeatureSize() = 0;                                            // 32
    // The feature array comes without a length, so its storage must be large enough before the
    // call.
    virtual int ExtractFeature(const char *picturePath, const char *pictureData, int x, int y,
                               int width, int height, int byteCount, float *feature) = 0; // 33
    virtual int SaveFacePicture(int session, const char *faceId, FaceTargetInfo *hit) = 0; // 34
    virtual int ForwardBridge33(void *a, void *b, void *c) = 0;                  // 35
    virtual int ForwardBridge34(void *a, void *b, void *c, void *d) = 0;         // 36
    virtual int SetNvrConfig(const char *deviceId, void *config) = 0;            // 37
    virtual int CreateNvrUser(const char *deviceId, void *user) = 0;             // 38
    // Success is true here, whereas the int methods around it use -1 for failure; a test against 0
    // would read the answer the wrong way round.
    virtual bool SeekLocalFile(int window, float position) = 0;                  // 39
    virtual float GetLocalFilePos(int window) = 0;                               // 40
    virtual int GetLocalFileTotalTime(int window) = 0;                           // 41
    virtual int GetLocalFilePlayedTime(int window) = 0;                          // 42
    virtual int SetLocalFileParam(int window, int value) = 0;                    // 43
    virtual int SetAlarmVideoLocalAbility(const char *deviceId, int enable) = 0; // 44
    // The pause argument is also an output: the alarm module writes the resulting state back, 1
    // for playing or 2 for paused, so it must point to a writable int.
    virtual int PauseAlarmVideo(const char *deviceId, int channel, int *pause) = 0; // 45
};

COREENGINE_API int InitCoreEngine();
COREENGINE_API ICoreEngine *CreateCoreEngine();
COREENGINE_API int DestroyCoreEngine(ICoreEngine *engine);
COREENGINE_API int UninitCoreEngine();

#pragma once

// The media player's interface object. One object serves every play port; the slot order is
// the contract with the engine, so reserved slots keep their places.

#include <cstdint>

#define KORVMPLAYER_API extern "C" __attribute__((visibility("default")))

// A frame was drawn into a port's window: (port, drawing context as a QPainter*, user).
typedef void (*KorvDrawCallback)(int port, intptr_t deviceContext, void *user);
// One frame of captured microphone audio.
typedef void (*KorvCaptureCallback)(const char *data, int length, void *user);
// The file-event and file-end callbacks of a file port.
typedef void (*KorvFileCallback)(int port, void *user);
// A port's shown notice: a picture went on screen, or refused input has room again.
typedef void (*KorvShownCallback)(int port, void *user);

// What a port's shown notice covers (the answer of KorvMPlayer_SetShownNotice).
constexpr int KORV_NOTICE_NONE = 0;
// Every picture the port shows, at the moment it shows it.
constexpr int KORV_NOTICE_SHOWN = 1;
// A port played through an adapter: the pictures its window paints (the adapter's draw
// callback), and nothing while no window paints.
constexpr int KORV_NOTICE_PAINTED = 2;

// Ports that one player object hands out at a time, numbered from 0.
constexpr int KORV_MAX_PORTS = 256;

// Slot 29's format code: the picture is written as a BMP.
constexpr int KORV_CAPTURE_BMP = 1;

enum KorvStreamMode : int32_t {
    KORV_STREAM_LIVE = 0,
    KORV_STREAM_PLAYBACK = 1,
    KORV_STREAM_TALK = 2,
};

class IKorvMPlayer
{
public:
    // Non-zero on success.
    virtual int Initialize() = 0;                                                      // 0
    virtual int Shutdown() = 0;                                                        // 1
    // A free port for a stream type; negative when none is free.
    virtual int GetPort(int streamType, int a, int b, int c) = 0;                      // 2
    virtual int FreePort(int port) = 0;                                                // 3
    virtual int OpenStream(int port, int mode, int bufferSize, int flag) = 0;          // 4
    virtual int CloseStream(int port) = 0;                                             // 5
    virtual int OpenFile(int port, const char *path, KorvFileCallback onEvent,
                         void *eventUser, KorvFileCallback onEnd, void *endUser) = 0;  // 6
    virtual int CloseFile(int port) = 0;                                               // 7
    virtual int Reserved8() = 0;                                                       // 8
    virtual int InputData(int port, const void *data, int dataKind, int length) = 0;   // 9
    // Drops the fed input not yet decoded (a played-back stream was moved elsewhere).
    virtual int ResetSourceBuffer(int port) = 0;                                       // 10
    virtual int Play(int port, int window, int flag) = 0;                              // 11
    virtual int Stop(int port) = 0;                                                    // 12
    virtual int Fast(int port, int *level) = 0;                                        // 13
    virtual int Slow(int port, int *level) = 0;                                        // 14
    virtual int Pause(int port, unsigned char pause) = 0;                              // 15
    virtual int SetPosition(int port, float position) = 0;                             // 16
    virtual float GetPosition(int port) = 0;                                           // 17
    virtual int OneByOne(int port) = 0;                                                // 18
    virtual int Reserved19() = 0;                                                      // 19
    virtual int Reserved20() = 0;                                                      // 20
    virtual int Reserved21() = 0;                                                      // 21
    virtual int Reserved22() = 0;                                                      // 22
    virtual int Reserved23() = 0;                                                      // 23
    virtual int Reserved24() = 0;                                                      // 24
    virtual int PlaySound(int port) = 0;                                               // 25
    virtual int StopSound(int port) = 0;                                               // 26
    virtual int StartTalkAudio(int port) = 0;                                          // 27
    virtual int StopTalkAudio(int port) = 0;                                           // 28
    virtual int Capture(int port, const char *path, int format) = 0;                   // 29
    virtual int GetColor(int port, int *brightness, int *contrast, int *saturation,
                         int *hue) = 0;                                                // 30
    virtual int SetColor(int port, int brightness, int contrast, int saturation,
                         int hue) = 0;                                                 // 31
    virtual int Reserved32() = 0;                                                      // 32
    virtual int GetVolume(int port) = 0;                                               // 33
    virtual int SetVolume(int port, int volume) = 0;                                   // 34
    virtual int Reserved35() = 0;                                                      // 35
    virtual int Reserved36() = 0;                                                      // 36
    virtual int SetDisplayRegion(int port, int region, int left, int top, int right,
                                 int bottom, unsigned char enable) = 0;                // 37
    virtual int Reserved38() = 0;                                                      // 38
    virtual int GetPictureSize(int port, int *width, int *height) = 0;                 // 39
    virtual int GetPlayedTime(int port) = 0;                                           // 40
    virtual int64_t GetPlayedTimeEx(int port) = 0;                                     // 41
    virtual int GetFileTotalTime(int port) = 0;                                        // 42
    virtual int Reserved43() = 0;                                                      // 43
    virtual int Reserved44() = 0;                                                      // 44
    virtual int Reserved45() = 0;                                                      // 45
    virtual int Reserved46() = 0;                                                      // 46
    virtual int OpenAudioCapture(KorvCaptureCallback callback, int bitsPerSample,
                                 int sampleRate, int frameBytes, int reserved,
                                 void *user) = 0;                                      // 47
    virtual int CloseAudioCapture() = 0;                                               // 48
    virtual int Reserved49() = 0;                                                      // 49
    virtual int Reserved50() = 0;                                                      // 50
    virtual int Reserved51() = 0;                                                      // 51
    virtual int Reserved52() = 0;                                                      // 52
    virtual int RegisterDrawCallback(int port, KorvDrawCallback callback, void *user) = 0; // 53

protected:
    // Released through DestroyKorvMPlayer only.
    ~IKorvMPlayer() {}
};

KORVMPLAYER_API int InitKorvMPlayer();
KORVMPLAYER_API IKorvMPlayer *CreateKorvMPlayer();
KORVMPLAYER_API int DestroyKorvMPlayer(IKorvMPlayer *player);
KORVMPLAYER_API int UninitKorvMPlayer();
// Sets (or with a null callback stops) a port's shown notice; it comes on the port's own
// threads, never after the port's stream was closed. The answer says what it covers.
KORVMPLAYER_API int KorvMPlayer_SetShownNotice(IKorvMPlayer *player, int port,
                                               KorvShownCallback callback, void *user);

// Test controls in the environment: LUMORA_KORV_FAIL_INIT=1 makes slot 0 answer 0;
// LUMORA_KORV_FORCE="slot=answer,..." makes slots 2, 4, 6, 9 and 11 give that answer without
// doing anything (for example "2=-1,11=0").

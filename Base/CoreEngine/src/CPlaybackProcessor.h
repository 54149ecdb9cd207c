#pragma once

#include "CEngineModule.h"

namespace engine {

// Playback, downloads and local files (module 5). A play id is the window handle the
// playback or the local file renders into.
class CPlaybackProcessor : public CEngineModule
{
public:
    explicit CPlaybackProcessor(CoreEngine &engine);

    int OpenSound(int window);
    int CloseSound(int window);
    int SetVolume(int window, int percent);
    int GetVolume(int window, int *percent);
    // *kind: 2 device playback (device id and channel copied), 3 local file.
    int GetSoundOwner(int window, int *kind, char *deviceId, int *channel);
    int GetVideoSize(int window, int *kind, int *width, int *height);
    int GetStreamFlux(int window, int *stream, int *flux);

    int PlaybackFast(int window);
    int PlaybackSlow(int window);
    int PlaybackNormal(int window);
    int PlaybackStep(int window, int direction);
    int GetPlaybackFrameRate(int window);

    int OpenLocalFile(int fileType, const char *path, int window);
    int CloseLocalFile(int window);
    int LocalFilePause(int window);
    int LocalFileFast(int window);
    int LocalFileSlow(int window);
    int LocalFileNormal(int window);
    int LocalFileStep(int window, int direction);
    bool SeekLocalFile(int window, float position);
    float GetLocalFilePos(int window);
    int GetLocalFileTotalTime(int window);
    int GetLocalFilePlayedTime(int window);
    // value when the window has an open file player, else -1.
    int SetLocalFileParam(int window, int value);

    // kind 1: device playback of a window (all six); kind 2: local file (all but stream).
    int GetPlayState(int kind, int window, int *playing, int *paused, int *stepping,
                     int *frameRate, int *soundOn, int *stream);

    // The media player's file callbacks, by player port: events 516 and 518.
    int RaiseFileEnd(int port);
    int RaiseFileEvent(int port);
};

} // namespace engine

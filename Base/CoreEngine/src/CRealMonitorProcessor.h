/*
 * Declares the live-view module, whose direct operations find a channel by device id and channel
 * number, by player window, or by both. They return a status and deliver values through pointers.
 */
#pragma once

#include "CEngineModule.h"

namespace engine {

// Live view (module 3): live channels, their player windows, recording and snapshots.
class CRealMonitorProcessor : public CEngineModule
{
public:
    explicit CRealMonitorProcessor(CoreEngine &engine);

    // Direct operations of the engine interface; 0 or -1.
    int SetVideoColor(const char *deviceId, int channel, int brightness, int contrast,
                      int saturation, int hue);
    int GetVideoColor(const char *deviceId, int channel, int *brightness, int *contrast,
                      int *saturation, int *hue);
    // The channel is passed by pointer here but by value in CloseSound, so the caller needs a
    // variable of its own for it.
    int OpenSound(const char *deviceId, int *channel, int window, int *stream);
    int CloseSound(const char *deviceId, int channel, int window);
    int HasLiveChannel(const char *deviceId, int channel, int window);
    int SetVolume(const char *deviceId, int channel, int window, int percent);
    int GetVolume(const char *deviceId, int channel, int window, int *percent);
    int GetVideoSize(int window, int *valid, int *width, int *height);
    int GetStreamFlux(int window, const char *deviceId, int channel, int *stream, int *rate);
    // Has no paused or stepping output, unlike the playback module's version.
    int GetPlayState(int window, int *playing, int *stream);
};

} // namespace engine

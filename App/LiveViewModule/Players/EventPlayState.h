#pragma once

class DEVICENOTICE;

// What the logic library says a video area plays, asked before every control action.
struct EventPlayState
{
    static constexpr int kDevicePlayback = 1;
    static constexpr int kAlarmVideo = 3;
    static constexpr int kNormalRate = 25;

    int playing = 0;
    int paused = 0;
    int stepping = 0;
    // The alarm video reports no rate: it counts as playing at normal speed.
    int frameRate = kNormalRate;
    int soundOn = 0;
    int stream = 0;

    bool active() const { return playing || paused || stepping; }
    // All zero when the window has no handle or the library knows no such play.
    static EventPlayState of(int kind, int window);
};

// Whether the notice is the device-offline alarm of that device.
bool isDeviceOffline(const DEVICENOTICE &notice, int deviceId);

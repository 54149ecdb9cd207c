#pragma once

#include "CChannel.h"
#include "CPlayerSlot.h"

#include <atomic>
#include <mutex>

namespace engine {

class CMPlay;
class CoreEngine;

// One local recording played into one window: a player port that reads the file itself. The
// window is the file's play id.
class CPlayFileChannel : public CChannel
{
public:
    // fileType: the vendor kind read from the file's trailer.
    CPlayFileChannel(CoreEngine &engine, int fileType, int window);
    ~CPlayFileChannel() override;

    int PlayerWindow() const override { return m_window; }
    int PlayerPort() const override;

    // 0 when the player port opened the file; -1 otherwise (no port is then held).
    int Open(const char *path);
    int Close();
    int TogglePause();
    int Fast();
    int Slow();
    int Normal();
    int Step(int direction);
    bool Seek(float position);
    float Position();
    int TotalTime();
    int PlayedTime();
    // value while the port is open, else -1.
    int CheckParam(int value);
    int OpenSound() { return m_slot.SoundOn(); }
    int CloseSound() { return m_slot.SoundOff(); }
    int SetVolume(int percent) { return m_slot.SetVolume(percent); }
    int GetVolume(int *percent) { return m_slot.GetVolume(percent); }
    int GetPlayState(int *playing, int *paused, int *stepping, int *frameRate, int *soundOn);
    int SetRegion(int window, int region, const int *rectangle, int enable);
    // The device id (at most 64 characters) and channel a snapshot is named after.
    void SetSnapshotName(const char *deviceId, int channel);
    int Snapshot(const char *directory);

private:
    Ref<CMPlay> HeldPlayer() const { return m_slot.Held(); }

    CoreEngine &m_engine;
    const int m_window;
    std::atomic<int> m_playing{1};
    std::atomic<int> m_stepping{0};
    CPlayerSlot m_slot;
    mutable std::mutex m_nameMutex;
    char m_snapshotId[65] = {};
    int m_snapshotChannel = 0;
};

} // namespace engine

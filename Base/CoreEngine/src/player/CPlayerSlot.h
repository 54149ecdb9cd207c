#pragma once

#include "CMPlay.h"
#include "IAddRefAble.h"

#include <atomic>
#include <mutex>

namespace engine {

class CoreEngine;

// The one player port of a playback or local-file channel, with its sound switch. The slot
// holds one reference; each use takes its own, so a port closed meanwhile stays valid for
// the call.
class CPlayerSlot
{
public:
    CPlayerSlot() = default;
    CPlayerSlot(const CPlayerSlot &) = delete;
    CPlayerSlot &operator=(const CPlayerSlot &) = delete;
    ~CPlayerSlot();

    Ref<CMPlay> Held() const;
    bool Has() const;
    // Makes a port for the vendor kind when the slot has none; false when it cannot.
    bool Ensure(CoreEngine &engine, int vendorKind);
    // Empties the slot; the caller closes the port and releases the reference.
    CMPlay *Take();

    int SoundOn();
    int SoundOff();
    int SoundIsOn() const { return m_soundOn.load(); }
    void ClearSound() { m_soundOn.store(0); }
    int SetVolume(int percent);
    int GetVolume(int *percent);

private:
    mutable std::mutex m_mutex;
    CMPlay *m_player = nullptr;
    std::atomic<int> m_soundOn{0};
};

} // namespace engine

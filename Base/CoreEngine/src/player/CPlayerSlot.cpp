/*
 * Guards a channel's single player pointer so that one thread can use the port while another
 * empties the slot. Calls go through Held, which locks just long enough to take a reference, so
 * the mutex is not held during player calls.
 */
#include "CPlayerSlot.h"

#include "CMPlay.h"

#include <new>

namespace engine {

CPlayerSlot::~CPlayerSlot()
{
    if (m_player)
        m_player->Release();
}

Ref<CMPlay> CPlayerSlot::Held() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Taken under the lock, so Take cannot empty the slot between the look and the AddRef.
    if (m_player)
        m_player->AddRef();
    return Ref<CMPlay>(m_player);
}

bool CPlayerSlot::Has() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_player != nullptr;
}

bool CPlayerSlot::Ensure(CoreEngine &engine, int vendorKind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A player already in the slot is kept, whatever vendor kind is asked for.
    if (!m_player) {
        m_player = new (std::nothrow) CMPlay(&engine, vendorKind);
        if (!m_player)
            return false;
        m_player->AddRef();
    }
    return true;
}

CMPlay *CPlayerSlot::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CMPlay *player = m_player;
    // The slot's reference passes to the caller; an empty slot returns null.
    m_player = nullptr;
    m_soundOn.store(0);
    return player;
}

int CPlayerSlot::SoundOn()
{
    Ref<CMPlay> player = Held();
    if (!player)
        return -1;
    const int result = player->SoundOn();
    if (result == 0)
        m_soundOn.store(1);
    return result;
}

int CPlayerSlot::SoundOff()
{
    Ref<CMPlay> player = Held();
    if (!player)
        return -1;
    const int result = player->SoundOff();
    // The switch goes off even when the player refuses, whereas SoundOn sets it only on success.
    m_soundOn.store(0);
    return result;
}

int CPlayerSlot::SetVolume(int percent)
{
    Ref<CMPlay> player = Held();
    return player ? player->SetVolume(percent) : -1;
}

int CPlayerSlot::GetVolume(int *percent)
{
    Ref<CMPlay> player = Held();
    if (!player || !percent)
        return -1;
    *percent = player->GetVolume();
    return 0;
}

} // namespace engine

/*
 * Plays one local recording through a player held in a slot, turning playback controls into calls
 * on that player. Open fills the slot and has the player open the file in the channel's window;
 * Close empties the slot again, and the controls in between borrow the player for the length of
 * one call. Without a player they report failure, mostly as -1. Two atomic flags, playing and
 * stepping, remember what was last asked, and GetPlayState derives its answer from them.
 */
#include "CPlayFileChannel.h"

#include "CMPlay.h"
#include "CRecordFile.h"
#include "CoreEngine.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <cstring>
#include <new>

namespace engine {

CPlayFileChannel::CPlayFileChannel(CoreEngine &engine, int fileType, int window)
    : CChannel(CHANNEL_KIND_LOCAL_FILE, 0, "", 0, fileType), m_engine(engine), m_window(window)
{
}

CPlayFileChannel::~CPlayFileChannel()
{
    Close();
}

int CPlayFileChannel::PlayerPort() const
{
    Ref<CMPlay> player = HeldPlayer();
    return player ? player->Port() : -1;
}

int CPlayFileChannel::Open(const char *path)
{
    if (!path)
        return -1;
    if (!m_slot.Ensure(m_engine, VendorKind()))
        return -1;
    Ref<CMPlay> player = HeldPlayer();
    if (player->OpenFile(m_window, path) == 0)
        return 0;
    // Gives the player back, so a failed open leaves the slot empty and the flags at their
    // defaults.
    Close();
    return -1;
}

int CPlayFileChannel::Close()
{
    // Outside any lock: closing waits for the player's thread, which may be calling back.
    if (CMPlay *player = m_slot.Take()) {
        // After the engine stopped, the player and its ports are gone already.
        if (m_engine.Player())
            player->CloseFile();
        player->Release();
    }
    // Back to the initial values, so a file opened next does not start out reported as paused or
    // stepping.
    m_playing.store(1);
    m_stepping.store(0);
    return 0;
}

int CPlayFileChannel::TogglePause()
{
    Ref<CMPlay> player = HeldPlayer();
    if (!player || player->Port() < 0)
        return -1;
    if (m_playing.load() == 1) {
        player->Pause(1);
        m_playing.store(0);
    } else {
        player->Pause(0);
        m_playing.store(1);
    }
    return 0;
}

int CPlayFileChannel::Fast()
{
    Ref<CMPlay> player = HeldPlayer();
    return player ? player->Fast() : -1;
}

int CPlayFileChannel::Slow()
{
    Ref<CMPlay> player = HeldPlayer();
    return player ? player->Slow() : -1;
}

// Ends stepping whatever the player answers, but marks the file as playing only when the player
// reports 0.
int CPlayFileChannel::Normal()
{
    Ref<CMPlay> player = HeldPlayer();
    if (!player)
        return -1;
    const int result = player->Normal();
    m_stepping.store(0);
    if (result == 0)
        m_playing.store(1);
    return result;
}

// The direction is ignored. The playing flag stays as it was, so a step during play reads as
// playing 0, paused 0, stepping 1 until Normal or Close clears it.
int CPlayFileChannel::Step(int)
{
    Ref<CMPlay> player = HeldPlayer();
    if (!player)
        return -1;
    const int result = player->Step();
    m_stepping.store(1);
    return result;
}

bool CPlayFileChannel::Seek(float position)
{
    Ref<CMPlay> player = HeldPlayer();
    return player && player->SetPosition(position);
}

float CPlayFileChannel::Position()
{
    Ref<CMPlay> player = HeldPlayer();
    return player ? player->GetPosition() : -1.0f;
}

int CPlayFileChannel::TotalTime()
{
    Ref<CMPlay> player = HeldPlayer();
    return player ? player->GetTotalTime() : -1;
}

int CPlayFileChannel::PlayedTime()
{
    Ref<CMPlay> player = HeldPlayer();
    return player ? player->GetPlayedTime() : -1;
}

int CPlayFileChannel::CheckParam(int value)
{
    Ref<CMPlay> player = HeldPlayer();
    return player ? player->CheckPort(value) : -1;
}

// The five pointers must not be null. After Close this still returns 0, with playing 0, paused 0
// and frame rate -1.
int CPlayFileChannel::GetPlayState(int *playing, int *paused, int *stepping, int *frameRate,
                                   int *soundOn)
{
    Ref<CMPlay> player = HeldPlayer();
    const int play = m_playing.load();
    const int step = m_stepping.load();
    *playing = player && play == 1 && step == 0 ? 1 : 0;
    *paused = play != 1 ? 1 : 0;
    *stepping = step;
    *soundOn = m_slot.SoundIsOn();
    *frameRate = player ? player->GetFrameRate() : -1;
    return 0;
}

int CPlayFileChannel::SetRegion(int window, int region, const int *rectangle, int enable)
{
    Ref<CMPlay> player = HeldPlayer();
    if (!player || window <= 0 || region <= 0 || !rectangle)
        return -1;
    return player->SetDisplayRegion(window, region, rectangle, enable != 0 ? 1 : 0, 0, 0);
}

void CPlayFileChannel::SetSnapshotName(const char *deviceId, int channel)
{
    std::lock_guard<std::mutex> lock(m_nameMutex);
    // 64 characters and the terminator just fill the 65-byte array; a null or longer id leaves the
    // earlier one in place.
    if (deviceId && std::strlen(deviceId) <= 64)
        lumora::copyText(m_snapshotId, deviceId);
    m_snapshotChannel = channel;
}

int CPlayFileChannel::Snapshot(const char *directory)
{
    Ref<CMPlay> player = HeldPlayer();
    if (!player)
        return -1;
    char id[sizeof m_snapshotId];
    int channel;
    {
        // Id and channel are copied under one lock so they belong together; the capture then runs
        // without holding it.
        std::lock_guard<std::mutex> lock(m_nameMutex);
        std::memcpy(id, m_snapshotId, sizeof id);
        channel = m_snapshotChannel;
    }
    const QByteArray path =
        CRecordFile::SnapshotPath(directory, id, channel, lumora::clock().wallSeconds());
    if (!path.isEmpty())
        player->Capture(path.constData());
    // 0 says that a player was there, not that a picture was written: an empty path skips the
    // capture.
    return 0;
}

} // namespace engine

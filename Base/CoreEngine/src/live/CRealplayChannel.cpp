/*
 * Feeds one transport stream to any number of windows: m_players holds one player port per window,
 * and InputData hands each block to all of them and to the recording. Open starts the transport
 * for the first window and only adds a player for later ones, while closing the last window ends
 * transport, recording and flux together. A handle above 0 in m_playHandle marks the stream as
 * open; m_playerMutex guards the player map, the sound window and the held header. The worker
 * thread is started only by StartRecord, to split the recording.
 */
#include "CRealplayChannel.h"

#include "CMPlay.h"
#include "CPTZProcessor.h"
#include "PlayerBuffer.h"
#include "CoreEngine.h"
#include "EngineRecords.h"
#include "INetBridge.h"

#include "lumora/Clock.h"

#include <QtGlobal>

#include <cstring>
#include <vector>

namespace engine {

namespace {

constexpr int kOpenMode = 0;
constexpr int kOpenFlag = 2;
constexpr int kStreamFluxPeriod = 3;

} // namespace

CRealplayChannel::CRealplayChannel(CoreEngine &engine, int channel, const char *deviceId,
                                   int stream, int vendorKind)
    : CChannel(CHANNEL_KIND_LIVE, channel, deviceId, stream, vendorKind),
      m_engine(engine),
      m_record(CRecordFile::Live, vendorKind)
{
}

CRealplayChannel::~CRealplayChannel()
{
    if (m_playHandle.load() > 0)
        CloseAll();
    else
        CloseAllPlayers();
    // The worker reads the recording; it ends before the recording goes.
    StopAndWait();
    m_record.Stop();
}

int CRealplayChannel::Open(int loginHandle, const RealPlayRecord &record, int window)
{
    // One player per window: a second Open for the same window fails and leaves the first player
    // as it is.
    if (HasPlayer(window))
        return -1;
    auto *play = new CMPlay(&m_engine, VendorKind());
    play->AddRef();
    if (play->OpenStream(window, kOpenMode, kPlayerBufferBytes, kOpenFlag) != 0) {
        play->Release();
        return -1;
    }
    {
        // The player enters the map before the transport starts, so the first block already finds
        // a player to go to.
        std::lock_guard<std::mutex> lock(m_playerMutex);
        m_players[window] = play;
    }
    // A second window is fed from the running stream.
    if (m_playHandle.load() > 0) {
        AddWindow(window);
        return 0;
    }
    INetBridge *bridge = m_engine.Bridge();
    int sequence = 0;
    // The opening spans the start call until the new handle is stored and claimed.
    StreamOpenGate::Opening opening(m_engine.StreamGate());
    const int handle = bridge ? bridge->StartRealPlay(loginHandle, record, &sequence) : -1;
    if (handle > 0) {
        m_flux.SetPeriod(kStreamFluxPeriod);
        AddWindow(window);
        m_playHandle.store(handle);
        opening.Claim(StreamOpenGate::Live, handle);
        return 0;
    }
    {
        // InputData calls the players under this lock, so once the entry is erased no block can
        // still be on its way into the player, and it can be closed outside the lock.
        std::lock_guard<std::mutex> lock(m_playerMutex);
        m_players.erase(window);
    }
    play->CloseStream();
    play->Release();
    return -1;
}

// With windows 1 and 2 open, closing 1 sets remaining to 1 and the stream runs on; closing 2 sets
// it to 0 and StopStream runs. On failure remaining is left unwritten.
int CRealplayChannel::CloseWindow(int window, int *remaining)
{
    if (m_playHandle.load() <= 0 || window < 0)
        return -1;
    CMPlay *play = nullptr;
    int left = 0;
    {
        std::lock_guard<std::mutex> lock(m_playerMutex);
        const auto found = m_players.find(window);
        if (found == m_players.end())
            return -1;
        play = found->second;
        m_players.erase(found);
        if (m_soundWindow == window)
            m_soundWindow = 0;
        left = int(m_players.size());
    }
    RemoveWindow(window);
    play->CloseStream();
    if (left == 0)
        StopStream();
    play->Release();
    if (remaining)
        *remaining = left;
    return 0;
}

int CRealplayChannel::CloseAll()
{
    // Players go even when the stream is not open; the -1 below then only reports that there was
    // no stream to stop.
    CloseAllPlayers();
    if (m_playHandle.load() <= 0)
        return -1;
    StopStream();
    return 0;
}

void CRealplayChannel::CloseAllPlayers()
{
    std::map<int, CMPlay *> players;
    {
        std::lock_guard<std::mutex> lock(m_playerMutex);
        // The swap empties the map in one step, so later blocks find no player while the ports are
        // closed outside the lock.
        players.swap(m_players);
        m_soundWindow = 0;
    }
    // Once the engine has shut the media player down, its ports are gone with it.
    const bool playerUp = m_engine.Player() != nullptr;
    for (const auto &entry : players) {
        RemoveWindow(entry.first);
        if (playerUp)
            entry.second->CloseStream();
        // The map's reference is dropped in either case, or the player object would outlive the
        // channel after a media player shutdown.
        entry.second->Release();
    }
}

// The transport stream, the recording and the flux of the last window's close.
void CRealplayChannel::StopStream()
{
    // The exchange lets one caller only take the positive handle, so two closes at the same moment
    // stop the transport stream once.
    const int handle = m_playHandle.exchange(-1);
    if (handle > 0) {
        int sequence = 0;
        if (INetBridge *bridge = m_engine.Bridge())
            bridge->StopRealPlay(handle, &sequence);
    }
    StopRecord();
    m_flux.Reset();
}

void CRealplayChannel::SetHeader(const char *data, int length)
{
    if (!data || length <= 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_playerMutex);
        m_header = QByteArray(data, length);
    }
    m_record.SetStreamHeader(data, length);
}

QByteArray CRealplayChannel::Header() const
{
    std::lock_guard<std::mutex> lock(m_playerMutex);
    return m_header;
}

// With a 40 byte header and a 1000 byte block, every player gets 1040 bytes in one call, while the
// flux counts 1000 and the recording gets the bare 1000, having received its header through
// SetHeader.
int CRealplayChannel::InputData(const char *data, int length, int dataKind)
{
    if (!data || length < 1)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_playerMutex);
        // Until a header is held, blocks go to the players unchanged.
        if (m_header.isEmpty()) {
            for (const auto &entry : m_players)
                entry.second->InputData(data, length, dataKind);
        } else if (!m_players.empty()) {
            // A player takes what it is given during the call, as it takes the transport's
            // own block, so one buffer kept from block to block serves every player.
            const int total = m_header.size() + length;
            // When the buffer cannot grow, the players miss this block, but the flux and the
            // recording still take it.
            bool made = true;
            try {
                m_feedBuffer.resize(size_t(total));
            } catch (const std::bad_alloc &) {
                made = false;
            }
            if (made) {
                std::memcpy(m_feedBuffer.data(), m_header.constData(), size_t(m_header.size()));
                std::memcpy(m_feedBuffer.data() + m_header.size(), data, size_t(length));
                for (const auto &entry : m_players)
                    entry.second->InputData(m_feedBuffer.data(), total, dataKind);
            }
        }
        m_flux.Add(length);
    }
    m_record.Write(data, length);
    return 0;
}

// The reference is added under the lock; otherwise a CloseWindow on another thread could release
// the last one between the look-up and the AddRef.
CMPlay *CRealplayChannel::PlayerOf(int window) const
{
    std::lock_guard<std::mutex> lock(m_playerMutex);
    const auto found = m_players.find(window);
    if (found == m_players.end())
        return nullptr;
    found->second->AddRef();
    return found->second;
}

// The map is ordered by window number, so with windows 3 and 7 open this gives the player of 3.
CMPlay *CRealplayChannel::LowestPlayer() const
{
    std::lock_guard<std::mutex> lock(m_playerMutex);
    if (m_players.empty())
        return nullptr;
    CMPlay *play = m_players.begin()->second;
    play->AddRef();
    return play;
}

// A sound window of 0 means none is chosen, so that value never yields a player.
CMPlay *CRealplayChannel::SoundPlayer() const
{
    std::lock_guard<std::mutex> lock(m_playerMutex);
    const auto found = m_players.find(m_soundWindow);
    if (m_soundWindow == 0 || found == m_players.end())
        return nullptr;
    found->second->AddRef();
    return found->second;
}

bool CRealplayChannel::HasPlayer(int window) const
{
    std::lock_guard<std::mutex> lock(m_playerMutex);
    return m_players.count(window) != 0;
}

int CRealplayChannel::PlayerCount() const
{
    std::lock_guard<std::mutex> lock(m_playerMutex);
    return int(m_players.size());
}

int CRealplayChannel::SoundWindow() const
{
    std::lock_guard<std::mutex> lock(m_playerMutex);
    return m_soundWindow;
}

// All players show the same stream, so one of them is enough for the picture.
int CRealplayChannel::Capture(const char *folder)
{
    if (!folder)
        return -1;
    Ref<CMPlay> play(LowestPlayer());
    if (!play)
        return -1;
    const QByteArray path = CRecordFile::SnapshotPath(folder, DeviceId(), Channel(),
                                                      lumora::clock().wallSeconds());
    if (path.isEmpty())
        return -1;
    return play->Capture(path.constData());
}

int CRealplayChannel::SoundOn(int window)
{
    Ref<CMPlay> play(PlayerOf(window));
    if (!play || play->SoundOn() != 0)
        return -1;
    std::lock_guard<std::mutex> lock(m_playerMutex);
    // Stored only after the player has turned its sound on; a failure keeps the earlier choice.
    m_soundWindow = window;
    return 0;
}

int CRealplayChannel::SoundOff(int window)
{
    Ref<CMPlay> play(PlayerOf(window));
    if (!play)
        return -1;
    const int result = play->SoundOff();
    std::lock_guard<std::mutex> lock(m_playerMutex);
    // Turning off window 2 while window 1 has the sound leaves 1 remembered. The choice is cleared
    // even when the player reports an error, which the caller still gets.
    if (m_soundWindow == window)
        m_soundWindow = 0;
    return result;
}

int CRealplayChannel::RegisterDraw(int window)
{
    Ref<CMPlay> play(PlayerOf(window));
    return play ? play->RegisterDraw() : -1;
}

int CRealplayChannel::SetDisplayRegion(int window, int region, const int rectangle[4],
                                       int enable)
{
    if (window <= 0 || region <= 0 || !rectangle)
        return -1;
    Ref<CMPlay> play(PlayerOf(window));
    if (!play)
        return -1;
    // The enable value is reduced to 0 or 1: 5 becomes 1, -1 becomes 0.
    return play->SetDisplayRegion(window, region, rectangle, enable > 0 ? 1 : 0, 0, 0);
}

int CRealplayChannel::StartRecord(int minutes, const char *folder)
{
    if (minutes < 0 || !folder)
        return -1;
    // The recording starts before the worker, because NextPass takes the worker's next due time
    // from it.
    const int result = m_record.Start(folder, minutes, DeviceId(), Channel());
    // A worker still running from an earlier start is woken instead, so that it takes up the new
    // split time.
    if (result == 0 && !isRunning())
        StartWorker();
    else if (result == 0)
        WakeWorker();
    return result;
}

int CRealplayChannel::StopRecord()
{
    // The worker ends first, so CheckSplit cannot run on a recording that is being stopped.
    StopAndWait();
    return m_record.Stop();
}

void CRealplayChannel::running()
{
    m_record.CheckSplit();
}

int CRealplayChannel::PlayHandle() const
{
    return m_playHandle.load();
}

bool CRealplayChannel::IsRecording() const
{
    return m_record.IsRecording();
}

int CRealplayChannel::OnClose()
{
    return CloseAll();
}

int CRealplayChannel::PtzControl(int loginHandle, int channel, int kind, int command,
                                 int value2, int value3, int value4)
{
    INetBridge *bridge = m_engine.Bridge();
    // The start byte is derived from the kind and value4, and value4 is still passed on by itself;
    // a negative result marks a kind that has no start byte and ends the request.
    const int value1 = CPTZProcessor::StartByte(kind, value4);
    if (!bridge || PlayHandle() <= 0 || value1 < 0)
        return -1;
    int sequence = 0;
    return bridge->PtzControl(loginHandle, channel, &sequence, command, value1, value2, value3,
                              value4);
}

} // namespace engine

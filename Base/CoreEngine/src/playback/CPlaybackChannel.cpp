#include "CPlaybackChannel.h"

#include "CMPlay.h"
#include "CPlaybackProcessor.h"
#include "CoreEngine.h"
#include "EngineProto.h"
#include "EngineRecords.h"
#include "INetBridge.h"
#include "PlayerBuffer.h"

#include "lumora/Clock.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <new>

namespace engine {

namespace {

std::atomic<bool> g_workerStarts{true};

// Every channel alive, so a stopping engine can halt its own.
std::mutex g_channelsMutex;
std::vector<CPlaybackChannel *> g_channels;

constexpr int kPlaybackMode = 1;
constexpr int kPlaybackFlag = 2;
constexpr int kBatchFrames = 5;
constexpr int kFeedAttempts = 3;
// Five frames at 25 fps: a refused batch waits no longer than its count of pictures would.
constexpr int64_t kBlockedRetryMs = 200;
constexpr int kPauseFill = 80;
constexpr int kResumeFill = 10;

} // namespace

void CPlaybackChannel::SetWorkerStarts(bool starts)
{
    g_workerStarts.store(starts);
}

CPlaybackChannel::CPlaybackChannel(CoreEngine &engine, int kind, const char *deviceId,
                                   int channel, int stream, int vendorKind)
    : CChannel(kind, channel, deviceId, stream, vendorKind),
      m_engine(engine),
      m_save(CRecordFile::Copy, vendorKind),
      m_download(CRecordFile::Copy, vendorKind)
{
    // The worker's thread is named by this, so its time and wake-ups can be told apart.
    setObjectName(QStringLiteral("Playback"));
    if (!m_ring.Allocate(kRingBytes))
        qDebug("----CPlaybackChannel---- no memory for the frame ring");
    {
        std::lock_guard<std::mutex> lock(g_channelsMutex);
        g_channels.push_back(this);
    }
    if (g_workerStarts.load())
        StartWorker();
}

void CPlaybackChannel::HaltAll(CoreEngine &engine)
{
    // Held for the whole pass: a channel being destroyed waits here before it goes.
    std::lock_guard<std::mutex> lock(g_channelsMutex);
    for (CPlaybackChannel *channel : g_channels) {
        if (&channel->m_engine == &engine)
            channel->Halt();
    }
}

void CPlaybackChannel::Halt()
{
    StopAndWait();
    const int handle = m_handle.exchange(-1);
    INetBridge *bridge = m_engine.Bridge();
    if (handle > 0 && bridge) {
        uint32_t sequence = m_engine.NextRequestSequence();
        bridge->StopPlayBack(handle, &sequence);
    }
    m_hasPlayer.store(false);
    if (CMPlay *player = m_slot.Take()) {
        player->SetShownListener(nullptr);
        if (m_engine.Player())
            player->CloseStream();
        player->Release();
    }
}

CPlaybackChannel::~CPlaybackChannel()
{
    {
        std::lock_guard<std::mutex> lock(g_channelsMutex);
        g_channels.erase(std::remove(g_channels.begin(), g_channels.end(), this),
                         g_channels.end());
    }
    StopAndWait();
    const int handle = m_handle.exchange(-1);
    if (handle > 0) {
        if (INetBridge *bridge = m_engine.Bridge()) {
            uint32_t sequence = m_engine.NextRequestSequence();
            bridge->StopPlayBack(handle, &sequence);
        }
    }
    if (CMPlay *player = m_slot.Take()) {
        player->SetShownListener(nullptr);
        // After the engine stopped, the player and its ports are gone already.
        if (m_engine.Player())
            player->CloseStream();
        player->Release();
    }
    // The save and download files get their trailer and final name as they go.
    m_save.Stop();
    m_download.Stop();
    FreePages();
}

int CPlaybackChannel::PlayerWindow() const
{
    return m_slot.Has() ? m_window.load() : 0;
}

QByteArray CPlaybackChannel::DownloadPath() const
{
    std::lock_guard<std::mutex> lock(m_pathMutex);
    return m_downloadPath;
}

int CPlaybackChannel::QueryRecords(int loginHandle, RecordQueryCond *cond, RecordAttribute *page,
                                   int stream, void *sequence)
{
    INetBridge *bridge = m_engine.Bridge();
    if (!cond || !page || !bridge)
        return -1;
    int count = 0;
    const int result =
        bridge->QueryRecordFile(loginHandle, cond->channel, stream, *cond, sequence, page, &count);
    if (result < 0)
        return -1;
    if (count < 1)
        return 0;
    return count > kPageRecords ? kPageRecords : count;
}

void CPlaybackChannel::AddPage(RecordAttribute *page)
{
    if (!page)
        return;
    std::lock_guard<std::mutex> lock(m_pageMutex);
    m_pages.append(page);
}

int CPlaybackChannel::PageCount() const
{
    std::lock_guard<std::mutex> lock(m_pageMutex);
    return m_pages.size();
}

void CPlaybackChannel::FreePages()
{
    QList<RecordAttribute *> pages;
    {
        std::lock_guard<std::mutex> lock(m_pageMutex);
        pages.swap(m_pages);
    }
    for (RecordAttribute *page : pages)
        delete[] page;
}

// Opened before the device is asked for the stream: opening a player takes tens of
// milliseconds, and a recorder sends as fast as it may until the channel's ring holds it back,
// so a stream started first sends megabytes that the gate must keep (and past its bound
// drops) before the channel can take them.
bool CPlaybackChannel::OpenPlayer(int window)
{
    m_slot.Ensure(m_engine, VendorKind());
    Ref<CMPlay> player = HeldPlayer();
    if (!player || player->OpenStream(window, kPlaybackMode, kPlayerBufferBytes, kPlaybackFlag) != 0) {
        ClosePlayer();
        return false;
    }
    bool haveBuffer;
    {
        std::lock_guard<std::mutex> lock(m_pumpMutex);
        m_freeDecode.store(false);
        if (!m_decode)
            m_decode.reset(new (std::nothrow) char[kPlayerBufferBytes]);
        m_decodeLength = 0;
        haveBuffer = m_decode != nullptr;
    }
    if (!haveBuffer) {
        ClosePlayer();
        return false;
    }
    player->SetShownListener([this] { OnShown(); });
    return true;
}

void CPlaybackChannel::ClosePlayer()
{
    m_hasPlayer.store(false);
    if (CMPlay *player = m_slot.Take()) {
        player->SetShownListener(nullptr);
        player->CloseStream();
        player->Release();
    }
}

int CPlaybackChannel::TakeStream(int handle, int window, StreamOpenGate::Opening &opening)
{
    m_flux.SetPeriod(3);
    m_window.store(window);
    m_hasPlayer.store(true);
    // The handle goes to the channel only now that the ring takes blocks: what the stream
    // sent meanwhile was kept and comes in first.
    m_engine.Playback()->BindHandle(*this, handle);
    opening.Claim(StreamOpenGate::Playback, handle);
    WakeWorker();
    return 0;
}

int CPlaybackChannel::StartByTime(int loginHandle, int window, const RecordAttribute *record,
                                  const int *, void *sequence)
{
    if (!record)
        return -1;
    if (m_handle.load() > 0) {
        // Already playing: it goes on where it is, at normal speed.
        if (m_running.load() != 1)
            TogglePause(sequence);
        Normal();
        return 0;
    }
    INetBridge *bridge = m_engine.Bridge();
    if (!bridge)
        return -1;
    Stop(sequence);
    if (!OpenPlayer(window))
        return -1;
    m_startTime.store(record->startTime);
    m_stopTime.store(record->stopTime);
    StreamOpenGate::Opening opening(m_engine.StreamGate());
    const int handle =
        bridge->StartPlayBackByTime(loginHandle, Channel(), Stream(), *record, sequence);
    if (handle <= 0) {
        m_startTime.store(0);
        m_stopTime.store(0);
        ClosePlayer();
        return handle < 0 ? handle : -1;
    }
    return TakeStream(handle, window, opening);
}

int CPlaybackChannel::StartByFile(int loginHandle, int window, const RecordAttribute *record,
                                  const int *, void *sequence)
{
    INetBridge *bridge = m_engine.Bridge();
    if (!record || !bridge)
        return -1;
    Stop(sequence);
    if (!OpenPlayer(window))
        return -1;
    StreamOpenGate::Opening opening(m_engine.StreamGate());
    const int handle = bridge->StartPlayBack(loginHandle, *record, sequence);
    if (handle <= 0) {
        ClosePlayer();
        return -1;
    }
    return TakeStream(handle, window, opening);
}

int CPlaybackChannel::Stop(void *sequence)
{
    const int handle = m_handle.exchange(-1);
    if (handle <= 0)
        return -1;
    StopSave();
    if (INetBridge *bridge = m_engine.Bridge())
        bridge->StopPlayBack(handle, sequence);
    m_hasPlayer.store(false);
    {
        std::lock_guard<std::mutex> lock(m_pumpMutex);
        m_startTime.store(0);
        m_stopTime.store(0);
        m_decodeLength = 0;
        m_lastProgress = 0;
        m_feedReady.store(false);
        m_feedBlocked.store(false);
    }
    ClosePlayer();
    {
        std::lock_guard<std::mutex> lock(m_intakeMutex);
        m_seekPending = false;
    }
    m_ring.Reset();
    m_ringFill.store(0);
    m_flux.Reset();
    m_running.store(1);
    m_stepping.store(0);
    // The next stream starts flowing, and an end reported for this one is not its end.
    m_flowing.store(1);
    m_endMark.store(0);
    return 0;
}

int CPlaybackChannel::Close(void *sequence)
{
    Stop(sequence);
    FreePages();
    // The worker may be using the decode buffer: it frees it at its next step.
    m_freeDecode.store(true);
    WakeWorker();
    return 0;
}

int CPlaybackChannel::TogglePause(void *sequence)
{
    const int handle = m_handle.load();
    INetBridge *bridge = m_engine.Bridge();
    if (handle <= 0 || !bridge)
        return -1;
    const int running = m_running.load();
    const int result = bridge->PausePlayBack(handle, sequence, running == 1 ? 1 : 0);
    if (result < 0)
        return result;
    Ref<CMPlay> player = HeldPlayer();
    if (player) {
        if (running == 1) {
            player->Pause(1);
            m_running.store(0);
        } else {
            player->Pause(0);
            m_running.store(1);
            // The resume set the device's stream going, whatever held it before.
            m_flowing.store(1);
            WakeWorker();
        }
    }
    return result;
}

int CPlaybackChannel::Seek(void *sequence, int time)
{
    const int handle = m_handle.load();
    INetBridge *bridge = m_engine.Bridge();
    if (handle <= 0 || !bridge)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_intakeMutex);
        m_seekPending = true;
    }
    m_ring.Reset();
    m_ringFill.store(0);
    {
        // Nothing of the old position that the player has not shown yet is shown.
        std::lock_guard<std::mutex> lock(m_pumpMutex);
        m_decodeLength = 0;
        m_feedBlocked.store(false);
        m_shownWhileBlocked.store(0);
        if (Ref<CMPlay> player = HeldPlayer())
            player->ResetSourceBuffer();
    }
    const int64_t target = time;
    const int result = bridge->SeekPlayBack(handle, sequence, 0, 0, -1,
                                            int32_t(target & 0xffffffff), int32_t(target >> 32));
    if (result < 0) {
        std::lock_guard<std::mutex> lock(m_intakeMutex);
        m_seekPending = false;
    }
    // A device held back for a full ring is set going again by the next pass: the ring is
    // empty now, and the player, emptied too, shows nothing that would ask for one.
    WakeWorker();
    return result;
}

int CPlaybackChannel::Fast()
{
    Ref<CMPlay> player = HeldPlayer();
    return m_handle.load() > 0 && player ? player->Fast() : -1;
}

int CPlaybackChannel::Slow()
{
    Ref<CMPlay> player = HeldPlayer();
    return m_handle.load() > 0 && player ? player->Slow() : -1;
}

int CPlaybackChannel::Normal()
{
    Ref<CMPlay> player = HeldPlayer();
    if (m_handle.load() <= 0 || !player)
        return -1;
    const int result = player->Normal();
    m_stepping.store(0);
    m_running.store(1);
    WakeWorker();
    return result;
}

int CPlaybackChannel::Step(int)
{
    Ref<CMPlay> player = HeldPlayer();
    if (m_handle.load() <= 0 || !player)
        return -1;
    const int result = player->Step();
    m_stepping.store(1);
    return result;
}

int CPlaybackChannel::GetFrameRate()
{
    Ref<CMPlay> player = HeldPlayer();
    return m_handle.load() > 0 && player ? player->GetFrameRate() : -1;
}

int CPlaybackChannel::StartSave(int minutes, const char *directory)
{
    if (minutes < 0 || !directory)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_intakeMutex);
        m_save.SetStreamHeader(m_header.constData(), m_header.size());
    }
    // A save already running is finished first.
    const int result = m_save.Start(directory, minutes, DeviceId(), Channel());
    WakeWorker();
    return result;
}

int CPlaybackChannel::StopSave()
{
    return m_save.Stop();
}

bool CPlaybackChannel::IsSaving() const
{
    return m_save.IsRecording();
}

int CPlaybackChannel::StartDownload(int loginHandle, const char *directory,
                                    const RecordAttribute *record, void *sequence)
{
    INetBridge *bridge = m_engine.Bridge();
    if (!record || !directory || !bridge || m_handle.load() > 0)
        return -1;
    Stop(sequence);
    const int handle =
        bridge->StartPlayBackByTime(loginHandle, Channel(), Stream(), *record, sequence);
    if (handle < 1)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_intakeMutex);
        m_download.SetStreamHeader(m_header.constData(), m_header.size());
    }
    // A download without its file would only look like one.
    if (m_download.StartDownload(directory, DeviceId(), Channel(), record->startTime,
                                 record->stopTime)
        != 0) {
        bridge->StopPlayBack(handle, sequence);
        return -1;
    }
    m_startTime.store(record->startTime);
    m_stopTime.store(record->stopTime);
    {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_downloadPath = m_download.CurrentPath();
    }
    m_downloading.store(1);
    m_engine.Playback()->BindHandle(*this, handle);
    return 0;
}

int CPlaybackChannel::StopDownload(void *sequence)
{
    if (m_downloading.load() != 1)
        return -1;
    Stop(sequence);
    m_downloading.store(0);
    m_lastDownloadPosition.store(0);
    const int finished = m_download.Stop();
    std::lock_guard<std::mutex> lock(m_pathMutex);
    m_downloadPath.clear();
    return finished;
}

bool CPlaybackChannel::TakeDownloadPosition(int position)
{
    return m_lastDownloadPosition.exchange(position) != position;
}

int CPlaybackChannel::Snapshot(const char *directory)
{
    Ref<CMPlay> player = HeldPlayer();
    if (m_handle.load() <= 0 || !player)
        return -1;
    const QByteArray path = CRecordFile::SnapshotPath(directory, DeviceId(), Channel(),
                                                      lumora::clock().wallSeconds());
    if (!path.isEmpty())
        player->Capture(path.constData());
    return 0;
}

int CPlaybackChannel::SetRegion(int window, int region, const int *rectangle, int enable, int a,
                                int b)
{
    Ref<CMPlay> player = HeldPlayer();
    if (window <= 0 || region <= 0 || !rectangle || m_handle.load() <= 0 || !player)
        return -1;
    player->SetDisplayRegion(window, region, rectangle, enable != 0 ? 1 : 0, a, b);
    return 0;
}

int CPlaybackChannel::GetVideoSize(int *kind, int *width, int *height)
{
    Ref<CMPlay> player = HeldPlayer();
    if (!player || !kind || !width || !height)
        return -1;
    int valid = 0;
    if (player->GetPictureSize(&valid, width, height) == 0 && valid)
        *kind = 1;
    return 0;
}

int CPlaybackChannel::GetPlayState(int *playing, int *paused, int *stepping, int *frameRate,
                                   int *soundOn, int *stream)
{
    const int running = m_running.load();
    const int step = m_stepping.load();
    *playing = m_handle.load() > 0 && running == 1 && step == 0 ? 1 : 0;
    *paused = running != 1 ? 1 : 0;
    *stepping = step;
    *soundOn = m_slot.SoundIsOn();
    *frameRate = GetFrameRate();
    if (stream)
        *stream = Stream();
    return 0;
}

void CPlaybackChannel::OnStreamHeader(const char *data, int length)
{
    if (!data || length <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_intakeMutex);
    // After a seek the stream goes on at the new position from its header.
    m_seekPending = false;
    m_header = QByteArray(data, length);
    m_save.SetStreamHeader(data, length);
    m_download.SetStreamHeader(data, length);
}

void CPlaybackChannel::OnStreamData(const char *data, int length)
{
    if (!data || length <= 0)
        return;
    // Counted whether or not a header goes in front: the rate is the stream's.
    m_flux.Add(length);
    if (m_hasPlayer.load()) {
        std::lock_guard<std::mutex> lock(m_intakeMutex);
        // Frames of the old position still on their way when a seek was asked.
        if (m_seekPending)
            return;
        int fill = 100;
        if (!m_header.isEmpty()) {
            // Every frame carries the header, so the player can start on any of them.
            const size_t total = size_t(m_header.size()) + size_t(length);
            if (m_frame.size() < total)
                m_frame.resize(total);
            std::memcpy(m_frame.data(), m_header.constData(), size_t(m_header.size()));
            std::memcpy(m_frame.data() + m_header.size(), data, size_t(length));
            m_ring.Write(m_frame.data(), int(total), 0, 0, 0, &fill);
        } else {
            m_ring.Write(data, length, 0, 0, 0, &fill);
        }
        m_ringFill.store(fill);
        // While the player holds back a batch, a block is work only once the ring is full
        // enough to pause the device.
        if (!m_feedBlocked.load() || (fill >= kPauseFill && m_flowing.load() == 1))
            WakeWorker();
    }
    if (m_downloading.load() == 1)
        m_download.Write(data, length);
}

void CPlaybackChannel::RaiseProgress(int result, int64_t time)
{
    EngineMessage event{};
    CoreEngine::MakeReply(event, LOT_PlayBack_Progress, 0, result, ENGINE_MODULE_APPLICATION,
                          ENGINE_MODULE_PLAYBACK, 0);
    event.proto.param1 = m_window.load();
    event.proto.param2 = int32_t(time & 0xffffffff);
    m_engine.SendReply(event);
}

// A picture shown makes room for about one frame. While the player refuses a batch, the
// batch is offered again once as many pictures were shown as a batch holds, not after each
// one: the refused tries woke the worker four times in five for nothing.
void CPlaybackChannel::OnShown()
{
    if (m_feedBlocked.load() && m_shownWhileBlocked.fetch_add(1) + 1 < kBatchFrames)
        return;
    m_shownWhileBlocked.store(0);
    WakeWorker();
}

lumora::Due CPlaybackChannel::NextPass() const
{
    if (m_freeDecode.load())
        return lumora::Due::now();
    if (m_handle.load() > 0 && m_hasPlayer.load() && m_running.load() == 1) {
        if (m_feedReady.load())
            return lumora::Due::now();
        const Ref<CMPlay> player = HeldPlayer();
        // A player holding fewer pictures than a batch shows its last before the count is
        // reached: the batch is offered again after a while all the same.
        const lumora::Due blocked =
            m_feedBlocked.load()
                ? lumora::Due::atMonotonicMs(lumora::clock().monotonicMs() + kBlockedRetryMs)
                : lumora::Due::never();
        if (player)
            return player->NextLook().earliest(m_save.NextSplit()).earliest(blocked);
        return lumora::Due::now();
    }
    return m_save.NextSplit();
}

void CPlaybackChannel::Pump()
{
    int handle = 0;
    int flowChange = -1;
    {
        std::lock_guard<std::mutex> lock(m_pumpMutex);
        if (m_freeDecode.exchange(false)) {
            m_decode.reset();
            m_decodeLength = 0;
        }
        handle = m_handle.load();
        Ref<CMPlay> player = handle > 0 ? HeldPlayer() : Ref<CMPlay>();
        if (handle > 0 && player && m_decode && m_running.load() == 1) {
            if (m_decodeLength == 0) {
                for (int i = 0; i < kBatchFrames; ++i) {
                    int length = 0, value1 = 0, value2 = 0, value3 = 0, fill = 0;
                    const int read =
                        m_ring.Read(m_decode.get() + m_decodeLength, kPlayerBufferBytes - m_decodeLength,
                                    &length, &value1, &value2, &value3, &fill);
                    if (read == 0 || read == -1)
                        break;
                    m_ringFill.store(fill);
                    if (read > 0)
                        m_decodeLength += read;
                    else
                        qDebug("----CPlaybackChannel::Pump---- a frame of %d bytes does not fit "
                               "the decode buffer, dropped", length);
                    if (fill >= 90 || fill <= 5)
                        break;
                }
            }
            for (int attempt = 0; m_decodeLength > 0 && attempt < kFeedAttempts; ++attempt) {
                if (player->InputData(m_decode.get(), m_decodeLength, 0) == 0) {
                    m_save.Write(m_decode.get(), m_decodeLength);
                    m_decodeLength = 0;
                }
            }
            const int64_t shown = player->GetPlayTime();
            if (m_startTime.load() > 0 && m_stopTime.load() > 0 && shown > 0
                && shown > m_lastProgress) {
                m_lastProgress = shown;
                RaiseProgress(1, shown);
            }
            const int fill = m_ringFill.load();
            // Below one percent the fill reads 0 while frames still wait: the end comes once
            // the last of them has gone to the player.
            if (m_endMark.load() >= 100 && fill <= 0 && m_decodeLength == 0 && m_ring.IsEmpty()) {
                m_endMark.store(0);
                RaiseProgress(100, 0);
            }
            m_feedReady.store(m_decodeLength == 0 && !m_ring.IsEmpty());
            m_feedBlocked.store(m_decodeLength > 0);
            if (fill >= kPauseFill && m_flowing.load() == 1)
                flowChange = 1;
            else if (fill < kResumeFill && m_flowing.load() == 0)
                flowChange = 0;
        }
    }
    // The transport is asked outside the step's lock: a stop must not wait for the device.
    if (flowChange >= 0) {
        INetBridge *bridge = m_engine.Bridge();
        uint32_t sequence = m_engine.NextRequestSequence();
        if (bridge)
            bridge->PausePlayBack(handle, &sequence, flowChange);
        m_flowing.store(flowChange == 1 ? 0 : 1);
    }
    m_save.CheckSplit();
}

} // namespace engine

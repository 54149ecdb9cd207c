#pragma once

#include "CBufferEx.h"
#include "CChannel.h"
#include "CFluxCalc.h"
#include "CPlayerSlot.h"
#include "CRecordFile.h"
#include "StreamOpenGate.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct RecordAttribute;
struct RecordQueryCond;

namespace engine {

class CMPlay;
class CoreEngine;

// One recorded stream of one device channel: its record queries, its playback into a window
// (the transport's blocks go into a ring, the worker feeds them to a player port), saving
// while playing, or one download into a file.
//
// Threads: the transport's callback thread (stream intake), the worker (Pump), the receiver
// or a synchronous caller (start, stop, pause, seek, save, download), the program's threads
// (speed, sound, state). The handle and flags are atomics; the decode buffer belongs to the
// worker, which alone frees it.
class CPlaybackChannel : public CChannel
{
public:
    static constexpr uint32_t kRingBytes = 8388608;
    static constexpr int kPageRecords = 100;

    // kind: CHANNEL_KIND_PLAYBACK or CHANNEL_KIND_DOWNLOAD.
    CPlaybackChannel(CoreEngine &engine, int kind, const char *deviceId, int channel,
                     int stream, int vendorKind);
    ~CPlaybackChannel() override;

    // Test seam: channels made while this is false run no worker; the test calls Pump.
    static void SetWorkerStarts(bool starts);
    // The engine is stopping: every channel of it ends its worker, its transport stream and
    // its player port while the player still exists. Files are finished at destruction.
    static void HaltAll(CoreEngine &engine);

    int PlayHandle() const override { return m_handle.load(); }
    void SetHandle(int handle) { m_handle.store(handle); }
    // The window of the player port while one is held, else 0.
    int PlayerWindow() const override;

    // The number found (0 when none), -1 on failure.
    int QueryRecords(int loginHandle, RecordQueryCond *cond, RecordAttribute *page, int stream,
                     void *sequence);
    // Keeps a page array of a query answer until Close or destruction (delete[]).
    void AddPage(RecordAttribute *page);
    int PageCount() const;

    int StartByFile(int loginHandle, int window, const RecordAttribute *record,
                    const int *rectangle, void *sequence);
    int StartByTime(int loginHandle, int window, const RecordAttribute *record,
                    const int *rectangle, void *sequence);
    int Stop(void *sequence);
    int Close(void *sequence);
    int TogglePause(void *sequence);
    int Seek(void *sequence, int time);
    int Fast();
    int Slow();
    int Normal();
    int Step(int direction);
    int GetFrameRate();

    int StartSave(int minutes, const char *directory);
    int StopSave();
    bool IsSaving() const;

    int StartDownload(int loginHandle, const char *directory, const RecordAttribute *record,
                      void *sequence);
    int StopDownload(void *sequence);
    bool IsDownloading() const { return m_downloading.load() != 0; }
    // The download file while it is written, without extension.
    QByteArray DownloadPath() const;
    int64_t StartTime() const { return m_startTime.load(); }
    int64_t StopTime() const { return m_stopTime.load(); }
    // Remembers a download position; true when it differs from the last one.
    bool TakeDownloadPosition(int position);
    // The device reported the end of the playback.
    void MarkEnd()
    {
        m_endMark.store(100);
        WakeWorker();
    }

    int Snapshot(const char *directory);
    int SetRegion(int window, int region, const int *rectangle, int enable, int a, int b);
    int OpenSound() { return m_slot.SoundOn(); }
    int CloseSound() { return m_slot.SoundOff(); }
    int SetVolume(int percent) { return m_slot.SetVolume(percent); }
    int GetVolume(int *percent) { return m_slot.GetVolume(percent); }
    int GetVideoSize(int *kind, int *width, int *height);
    int GetPlayState(int *playing, int *paused, int *stepping, int *frameRate, int *soundOn,
                     int *stream);
    int FluxRate() const { return m_flux.Rate(); }

    void OnStreamHeader(const char *data, int length);
    void OnStreamData(const char *data, int length);

    // One step of the worker.
    void Pump();

    int RingFill() const { return m_ringFill.load(); }
    bool IsFlowing() const { return m_flowing.load() != 0; }
    bool IsRunning() const { return m_running.load() != 0; }

protected:
    void running() override { Pump(); }
    // A running playback passes at once while it has blocks for a player that takes them;
    // otherwise it waits for the player's notice of a shown picture (or, with a player that
    // tells nothing, asks it every pass). A save's split and the freeing of the decode
    // buffer are work too.
    lumora::Due NextPass() const override;

private:
    Ref<CMPlay> HeldPlayer() const { return m_slot.Held(); }
    void Halt();
    // The player's notice of a shown picture, on its thread.
    void OnShown();
    // Before the stream is started: the player that takes it, with the decode buffer.
    bool OpenPlayer(int window);
    void ClosePlayer();
    // The started stream's handle goes to the channel and what was kept for it is taken.
    int TakeStream(int handle, int window, StreamOpenGate::Opening &opening);
    void RaiseProgress(int result, int64_t time);
    void FreePages();

    CoreEngine &m_engine;

    std::atomic<int> m_handle{-1};
    std::atomic<int> m_window{0};
    std::atomic<int64_t> m_startTime{0};
    std::atomic<int64_t> m_stopTime{0};
    std::atomic<int> m_running{1};
    std::atomic<int> m_flowing{1};
    std::atomic<int> m_stepping{0};
    std::atomic<int> m_downloading{0};
    std::atomic<int> m_lastDownloadPosition{0};
    std::atomic<int> m_endMark{0};
    std::atomic<int> m_ringFill{0};
    std::atomic<bool> m_hasPlayer{false};
    mutable std::mutex m_pathMutex;
    QByteArray m_downloadPath;

    // The stream header and the intake's frame scratch.
    std::mutex m_intakeMutex;
    QByteArray m_header;
    std::vector<char> m_frame;
    // A seek was asked: the device starts the stream again from its header, and the frames
    // that come before that header are of the old position.
    bool m_seekPending = false;

    CRecordFile m_save;
    CRecordFile m_download;

    CPlayerSlot m_slot;

    CBufferEx m_ring;

    // The worker's step; starts and stops take it for the moments they change what the
    // step reads.
    std::mutex m_pumpMutex;
    std::unique_ptr<char[]> m_decode;
    int m_decodeLength = 0;
    std::atomic<bool> m_freeDecode{false};
    // The step left blocks in the ring and nothing the player refused.
    std::atomic<bool> m_feedReady{false};
    // The step left a batch the player refused.
    std::atomic<bool> m_feedBlocked{false};
    // Pictures shown since the worker was last woken for a refused batch.
    std::atomic<int> m_shownWhileBlocked{0};
    int64_t m_lastProgress = 0;

    mutable std::mutex m_pageMutex;
    QList<RecordAttribute *> m_pages;

    CFluxCalc m_flux;
};

} // namespace engine

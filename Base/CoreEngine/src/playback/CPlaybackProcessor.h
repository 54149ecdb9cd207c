#pragma once

#include "CEngineModule.h"
#include "IAddRefAble.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <cstdint>
#include <mutex>
#include <utility>

struct RecordAttribute;

namespace engine {

class CDevice;
class CPlaybackChannel;
class CPlayFileChannel;

// Playback, downloads and local files (module 5). A play id is the window handle the
// playback or the local file renders into.
class CPlaybackProcessor : public CEngineModule
{
public:
    explicit CPlaybackProcessor(CoreEngine &engine);

    // Ends every playback's worker and player port before the player goes away.
    int OnStop() override;

    // Stream data (kind 7) and positions (kind 8) of the transport's playbacks and downloads.
    void OnDeviceEvent(int kind, int count, int reserved, void *data, int64_t length) override;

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

    // 0 when the file opened into the window; -1 otherwise, and nothing stays listed.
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

    // Gives a channel the transport handle its start returned, with the stream header that
    // came for the handle before the channel had it.
    void BindHandle(CPlaybackChannel &channel, int handle);

    // Look-ups with a reference for the caller.
    CPlaybackChannel *FindPlaybackByWindow(int window) const;
    CPlayFileChannel *FindLocalFileByWindow(int window) const;

protected:
    int HandleMessage(EngineMessage &record) override;

private:
    int QueryRecord(EngineMessage &record);
    int CloseQuery(EngineMessage &record);
    int StartByTime(EngineMessage &record);
    int Pause(EngineMessage &record);
    int StopPlayback(EngineMessage &record);
    int SyncPlayback(EngineMessage &record);
    int StartRecord(EngineMessage &record);
    int StopRecord(EngineMessage &record);
    int StartDownload(EngineMessage &record);
    int StopDownload(EngineMessage &record);
    int DisplayRegion(EngineMessage &record, bool show);
    int Capture(EngineMessage &record);

    // The playback channel a request names: by window when it is > 0, else by device id and
    // (channel, stream). Null with *error set when there is none.
    CPlaybackChannel *SelectChannel(const Korv_Proto_t &request, int stream, int32_t *error);
    CPlaybackChannel *FindChannelOf(CDevice &device, int channel, int stream,
                                    bool download) const;
    int RaiseFileCallback(int port, int id);
    // An operation on the window's local file, else its playback; -1 when neither.
    template <class Operation>
    int OnPlayerOf(int window, Operation operation) const;
    template <class Operation>
    int OnPlayback(int window, Operation operation) const;
    // `missing` when the window has no local file.
    template <class Operation>
    auto OnLocalFile(int window, Operation operation,
                     decltype(operation(std::declval<CPlayFileChannel &>())) missing) const
        -> decltype(missing);

    // The stream of a playback starts before its start call returns the handle: a header
    // that arrives meanwhile waits here. Data lookups and binds take this lock, so a header
    // is either parked before the bind or finds its channel.
    static constexpr int kParkedHeaders = 16;
    std::mutex m_parkMutex;
    QList<QPair<int, QByteArray>> m_parked;
};

} // namespace engine

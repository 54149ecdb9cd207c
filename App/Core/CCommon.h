#pragma once

#include "IAddRefAble.h"
#include "Records/EventDBInfo.h"
#include "Records/CUS_RECT.h"
#include "Records/DeviceInfo.h"
#include "Records/LoginVantorDeviceInfo.h"
#include "Records/PLAYDATA.h"

#include "EngineProto.h"
#include "EngineRecords.h"
#include "FaceServerRecords.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <mutex>

class CustomTimer;
class DEVICENOTICE;
class ICoreEngine;

// The program's switchboard and the one owner of the logic engine. It binds the engine, turns
// every reply and event into a DEVICENOTICE on the GUI thread (alarms through the
// subscription gate into the pending list) and carries the application-wide signals. Made on
// first use on the GUI thread.
class CCommon : public IAddRefAble
{
    Q_OBJECT

public:
    // How the facade makes and releases the engine. With no factory set no engine is made
    // (the core library's tests); the program sets the real exports.
    struct EngineFactory
    {
        int (*init)() = nullptr;
        ICoreEngine *(*create)() = nullptr;
        int (*destroy)(ICoreEngine *) = nullptr;
        int (*uninit)() = nullptr;
    };
    static void setEngineFactory(const EngineFactory &factory);

    static CCommon *instance();
    // Deletes the facade; the next instance() makes a new one.
    static void destroyInstance();

    // An event was changed in the event store. Moves the per-level counters (a disposed or
    // ignored event leaves its level; a raised one moves up by one) and hands a copy of the
    // event to the listeners.
    void NotifyEventChanged(const EventDBInfo *event, bool levelRaised);

    ICoreEngine *engine() const { return m_engine; }

    // The logged-in user, kept once the login window has verified it. False when the name is
    // empty or does not fit 32 bytes, or the stored hash does not fit 64.
    bool SetCurrentUser(const QString &name, const QByteArray &storedHash, int rights);
    QString GetCurrentUserName() const;
    int GetUserRight() const { return m_userRights; }
    // A saved user's new rights apply at once when it is the logged-in user.
    void UpdateUserRight(const QString &name, int rights);

    // The engine's callback; runs on the engine's output thread (or a synchronous poster's).
    static void onLogicMessage(const EngineMessage *message, void *user);
    // GUI thread: converts at most one queued record into a notice.
    void drainRawMessage();
    // GUI thread, once per tick of the notice timer: one drain, then the oldest recent notice
    // goes once it is more than 10 s old. Tests call it to fire a tick.
    void onNoticeTimer();
    void StartNoticeTimer();

    // Playback times of message 507, per playback handle.
    void SetPlaybackTime(int handle, int64_t time);
    int64_t GetPlaybackTime(int handle) const;
    void RemovePlaybackTime(int handle);
    void ClearPlaybackTimes();

    // Swaps the alarm notices that passed the gate into `out`; `out`'s holder releases them.
    void TakePendingNotices(QList<DEVICENOTICE *> &out);
    void SetAlarmDispatchPaused(bool paused) { m_alarmDispatchPaused = paused; }
    bool IsAlarmDispatchPaused() const { return m_alarmDispatchPaused; }
    // Set while a device search runs; every 414 reply clears it.
    void SetDeviceSearchRunning(bool running) { m_deviceSearchRunning = running; }
    bool IsDeviceSearchRunning() const { return m_deviceSearchRunning; }
    // Set and cleared by the replies 415 and 416.
    bool IsLinkOpen() const { return m_linkOpen; }
    int RecentNoticeCount() const;

    // Request 1016. `value` is a block allocated as new char[] that travels with the request;
    // it is released here when the request cannot be posted.
    int ControlDecodePlanPlay(int action, int fourth, int &third, void *value,
                              const QString &text, const QString &secondText, intptr_t tag,
                              int sync);

    // Request wrappers: each fills one zeroed record and posts it. Channels arrive 1-based.
    // The online-checking ones return -1 and post nothing for a device that is not online.
    // A text that does not fit its field is refused (-1, or nothing posted).
    int StartRealPlay(PLAYDATA *play, int streamType, int channel, int deviceId, int gridFlag,
                      int groupId);
    int StopRealPlay(int hwnd, int streamType, int channel, int deviceId, int keep);
    int StartRealRecord(const int &channel, const int &stream, const int &deviceId,
                        const QString &directory, const int &length, int sync);
    int StopRealRecord(const int &channel, const int &stream, const int &deviceId, int sync);
    int CapturePicture(const int &channel, const int &stream, const PLAYDATA &play,
                       const int &deviceId, const QString &path);
    int SetDisplayRegion(const int &first, const int &second, const int &deviceId,
                         const int &window, const int &fourth, const CUS_RECT *rect,
                         int playbackMode, int ignored);
    void LoginDevice(const DeviceInfo &device, bool flag);
    void ModifyDevice(const DeviceInfo &device);
    void LogoutDevice(int deviceId, int deviceClass);
    bool StartDeviceSearch(const int &vendorKind);
    int QueryRecordFile(const int &first, const int &second, const int &channel,
                        const QString &begin, const QString &end, const int &deviceId,
                        const QString &text, int flag);
    int ClosePlayback(const int &deviceId, const int &channel, int playbackIndex);
    int StartPlayback(const int &window, const int &channel, const int &deviceId,
                      const RecordAttribute &segment, int playbackIndex);
    int PausePlayback(const int &channel, const int &window, const int &deviceId,
                      int playbackIndex);
    int StopPlayback(int deviceId, int channel, int window, int sync, int playbackIndex);
    int SeekPlayback(const int &deviceId, const int &window, const int &channel,
                     const int &position);
    void SavePlaybackAs(int playHandle, int value, const QString &path);
    void StopSavePlayback(int playHandle);
    void StopDownload(int playHandle) { StopSavePlayback(playHandle); }
    void DownloadByTime(const int &deviceId, int channel, const RecordAttribute &segment,
                        const QString &path, int value);
    void StopRecordDownload(const int &deviceId, const int &channel,
                            const RecordAttribute &segment);
    void DownloadRecordFile(const int &deviceId, const int &channel,
                            const RecordAttribute &segment)
    {
        StopRecordDownload(deviceId, channel, segment);
    }
    int CapturePlaybackPicture(const int &deviceId, const int &channel, const int &window,
                               const QString &path, int playbackIndex);
    int PtzControl(const int &deviceId, const int &command, const int &channel,
                   const int &speed, int start);
    void PtzControlEx(const int &deviceId, const int &channel, const int &command,
                      const int &first, const int &second, int64_t value);
    void GotoPreset(const int &deviceId, const int &channel, const int &command,
                    const QString &name, const int &number);
    void Ptz3DPosition(const int &deviceId, int channel, int value, int first, int second);
    void PtzLineScan(const int &deviceId, int channel, int command, bool flag);
    void PtzLocus(const int &deviceId, int channel, int command, const QString &name,
                  const int &number, bool flag);
    int StartTalk(const int &deviceId, const int &value, const int &channel);
    int StopTalk(const int &deviceId, const int &channel);
    int ControlAlarmOutput(int output, int value, int deviceId);
    int QueryIntelCompare(const int &server, const QString &text, const QString &begin,
                          const QString &end, const int &first, const int &second,
                          const int &third, int sync);
    void FetchCompareHistory(const int &index, void *block);
    void StartAlarmRecord(const QString &deviceId, int channel, int window,
                          const RecordAttribute &segment, intptr_t tag);
    void StopAlarmRecord(const QString &deviceId, int channel, int window, intptr_t tag);
    void AddFacePerson(int value, void *block);
    // Request 905; the caller keeps the feature array.
    void IdentifyFace(int deviceId, float *feature, int value, int secondValue);
    int ManuIntelCompare(int first, void *block, int count, const QString &text, int mode,
                         int sync);
    void LoginFaceServer(const QString &address, int port, const QString &user,
                         const QString &password, intptr_t tag);
    void LogoutFaceServer(int serverHandle, intptr_t tag);
    void SearchGroups(int first, int second, void *block, const QString &text,
                      int serverHandle, intptr_t tag);
    void SearchPersons(int first, int second, void *block, const QString &text,
                       int serverHandle, intptr_t tag);
    void SearchFaces(int first, int second, void *block, const QString &text, int serverHandle,
                     intptr_t tag);
    // Turns the block's 1-based channel 0-based; the block must stay valid until the reply.
    void AddDevToServer(FaceServer_Device *block, int first, const QString &text,
                        int serverHandle, intptr_t tag);
    void DelDevToServer(const QString &address, int port, int channel, int mode,
                        const QString &secondText, int serverHandle, intptr_t tag);
    void GetDevsFromServer(int first, void *block, int serverHandle, intptr_t tag);
    void StartAnalyze(const QString &text, int serverHandle, intptr_t tag);
    void StopAnalyze(const QString &text, int serverHandle, intptr_t tag);
    void GetFaceServerCapacity(int serverHandle, intptr_t tag);
    void GetDecoderState(int first, int second, int deviceId);
    void GetDecoderWindowState(int first, int second, int deviceId);
    void SetDecoderSplitMode(int value, int windowCount, int deviceId, bool roundUp);
    void SetDecoderFullScreen(int value, int window, int deviceId);
    // The play block is allocated as new char[] and travels with the request.
    void DecoderPlayWindow(void *block, int deviceId, int first, int second);
    void DecoderPlayBatch(void *block, int deviceId);
    void DecoderStopWindow(int first, int second, int deviceId);
    void DecoderStopAll(int deviceId);
    int SearchDecodeNode(int first, void *block, const QString &text, intptr_t tag, int sync);
    int ModifyNVDecoder(int action, void *value, const QString &text, const QString &master,
                        intptr_t tag, int sync);
    int GetNodeState(void *block, const QString &deviceId, intptr_t tag, int sync);
    int VideoOutShowName(int value, const QString &text, const QString &secondText,
                         intptr_t tag, int sync);
    int GetVideoOutCfg(void *block, const QString &deviceId, intptr_t tag, int sync);
    int SetVirtualMatrix(int first, void *block, const QString &deviceId, intptr_t tag,
                         int sync);
    int GetVirtualMatrix(int first, void *block, const QString &deviceId, intptr_t tag,
                         int sync);
    int OpenDecodeWindow(int action, void *value, int window, int fourth, const QString &text,
                         const QString &secondText, intptr_t tag, int sync);
    int SetTopWindow(int window, const QString &text, const QString &secondText, intptr_t tag,
                     int sync);
    int ControlDecodeWinPlay(int action, int window, void *value, const QString &text,
                             const QString &secondText, intptr_t tag, int sync);
    int ControlScenePlay(int action, void *value, const QString &text,
                         const QString &secondText, intptr_t tag, int sync);

    // The split-mode code of request 1002 for a window count.
    static int DecoderSplitCode(int windowCount, bool roundUp);

    // Direct engine operations: answered at once on the caller's thread.
    int OpenSound(const int &deviceId, const int &channel, const int &playId);
    int CloseSound();
    int SetVolume(const int &deviceId, const int &channel, const int &playId,
                  const int &volume);
    void GetVolume(const int &deviceId, const int &channel, const int &playId, int &volume);
    int PlaybackFast(int playId);
    int PlaybackSlow(int playId);
    int PlaybackNormal(int playId);
    int PlaybackFrameStep(int playId, int direction);
    int OpenPlayFile(int fileType, const QString &path, int window);
    int ClosePlayFile(int window);
    int PausePlayFile(int window);
    int PlayFileFast(int window);
    int PlayFileSlow(int window);
    int PlayFileNormal(int window);
    int PlayFileFrameStep(int window, int direction);
    int GetDeviceStatus(const int &deviceId, int &online, int &live, int &playback,
                        int &recording, int &alarmVideo);
    void GetChannelStatus(const int &deviceId, int channel, int stream, int &live,
                          int &playback, int &recording, int &alarmVideo);
    int GetPlayState(int kind, int id, int &playing, int &paused, int &stepping,
                     int &frameRate, int &extra, int &stream);
    int GetSoundOwner(int &open, int &other, int &known, int &deviceId, int &channel,
                      int &playId, int &stream);
    int GetVideoSize(int window, const int &kind, int &width, int &height);
    int GetBitRate(int window, int deviceId, int channel, int &stream, int &flux);
    int FaceCompareReserved();
    int CompareFacePicture(const char *picturePath, const char *pictureData, int x, int y,
                           int width, int height, int byteCount, float *feature);
    void SaveFacePicture(const int &serverId, const char *picture, FaceTargetInfo *record);
    int SetNvrConfig(int deviceId, void *config);
    // -1 without calling the engine when the name does not fit 15 bytes or the password 31.
    int CreateNvrUser(int deviceId, const QString &user, const QString &password);
    int DeleteNvrUser(int deviceId, const QString &user, const QString &password);
    bool SeekPlayFile(int window, float position);
    float GetPlayFilePos(int window);
    int GetPlayFileTotalTime(int window);
    int GetPlayFilePlayedTime(int window);
    void SetAlarmVideoLocalAbility(const QString &deviceId, bool enable);
    void PauseAlarmVideo(const QString &deviceId, int channel, int pause);

signals:
    void signalExitApp();
    void signalRefreshVantorLoginStatus(QList<LoginVantorDeviceInfo> devices);
    void signalPtz3dSit(bool on);
    void signalAppInitFinished();
    void signalAppReboot();
    void signalDeviceNotice(void *notice);
    void addNewViewSuccessSignal(int id);
    void delPlanViewSignal(int id);
    void modifyPlanviewSuccessSignal(int id);
    void planviewCheckStateSignal(int id, int state);
    void signalDeviceDown(int deviceId);
    void signalVolumeChanged();
    void signalSynchroTime();
    void signalLogout();
    void signal_basicdeviceCancel();
    void signal_fileconfigCancle();
    void fullScreenSignal(bool full);
    void closePlayback(int deviceId, int waynum);
    void closeVolume();
    void signalEventChanged(EventDBInfo info);
    void signalUpdateLevelStatistic(int level, int count);
    void signalEmapChanged();
    void signalRefreshVantorLoginInfo(bool tologin);
    void signalTvWallEnable();
    void signalRecyncScene();
    void signalRefreshVerifyServer();
    void signalDragPlayPlanView(int id, QString name);

public slots:
    // Time synchronisation of every device; sent with the device registry.
    void DevVerifyTime();

private:
    CCommon();
    ~CCommon() override;

    void bindEngine();
    // The facade the engine's callback reaches; set before Init, cleared after Uninit.
    static void bindCallbacks(CCommon *facade);
    static void unbindCallbacks();
    // Drops what the queues still hold when the facade goes.
    void releaseQueues();
    void queueAlarm(const Korv_Proto_t &record);
    void handOverStoragePaths();
    // Fills the notice from the record by message id; returns whether it is emitted.
    bool convert(DEVICENOTICE &notice, Korv_Proto_t &record);
    void convertVirtualMatrix(DEVICENOTICE &notice, Korv_Proto_t &record);
    // The online test of the checking wrappers.
    bool isOnline(int deviceId);
    // Posts while the engine is bound; 0 without it.
    int post(const Korv_Proto_t &record, int sync);

    QList<DEVICENOTICE *> m_pendingNotices;
    std::mutex m_pendingMutex;
    QMap<int, int64_t> m_playbackTimes;
    mutable std::mutex m_playbackMutex;
    bool m_linkOpen = false;
    bool m_deviceSearchRunning = false;
    QList<DEVICENOTICE *> m_recentNotices;
    mutable std::mutex m_recentMutex;
    char m_userName[32] = {};
    char m_userPassword[64] = {};
    int m_userRights = 0;
    CustomTimer *m_noticeTimer = nullptr;
    ICoreEngine *m_engine = nullptr;
    bool m_alarmDispatchPaused = false;
};

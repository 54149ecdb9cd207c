#pragma once

#include "IAddRefAble.h"
#include "Records/EventDBInfo.h"
#include "Records/CUS_RECT.h"
#include "Records/DeviceInfo.h"
#include "Records/LoginVantorDeviceInfo.h"
#include "Records/PLAYDATA.h"
#include "Records/ChannelBindDBInfo.h"
#include "Records/PlanViewDBInfo.h"
#include "Records/PresetPointDBInfo.h"

#include "EngineProto.h"
#include "EngineRecords.h"
#include "FaceServerRecords.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>

class CustomTimer;
class DEVICENOTICE;
class ICoreEngine;
class QFont;
class QTimer;
class QWidget;

// Moves the widget to the middle of the screen that holds the mouse cursor.
void centerOnCursorScreen(QWidget *widget);
// The regular files of a folder whose base name starts with `prefix`: pictures (bmp, jpg,
// png) for kind 2, recordings (dav) otherwise; suffixes in any letter case.
QStringList listMediaFiles(const QString &folder, const QString &prefix, int kind);
// 0 bmp, 1 jpg, 2 png, 3 anything else, judged by the file's first bytes.
int pictureFileType(const QString &path);
// The text elided at its right end once it is as wide as `maxWidth` or wider.
QString elideText(const QFont &font, const QString &text, int maxWidth);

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
    // The object when it exists, without ever making one (teardown paths use it).
    static CCommon *existing();
    // Deletes the facade; the next instance() makes a new one.
    static void destroyInstance();

    // An event was changed in the event store. Moves the per-level counters (a disposed or
    // ignored event leaves its level; a raised one moves up by one) and hands a copy of the
    // event to the listeners.
    void NotifyEventChanged(const EventDBInfo *event, bool levelRaised);

    ICoreEngine *engine() const { return m_engine; }

    // The logged-in user, kept once the login window has verified it. False when the name is
    // empty, longer than 32 characters or 32 UTF-8 bytes, or the verifier is longer than 64
    // bytes. The user store hands out no hash, so the verifier is normally empty.
    bool SetCurrentUser(const QString &name, const QByteArray &storedHash, int rights);
    QString GetCurrentUserName() const;
    bool GetCurrentUser(QString &name, QByteArray &verifier) const;
    int GetUserRight() const { return m_userRights; }
    // A saved user's new rights apply at once when it is the logged-in user.
    void UpdateUserRight(const QString &name, int rights);

    // Plan-view cache.
    bool LoadPlanViews();
    void AddPlanView(const PlanViewDBInfo &view);
    void DeletePlanView(int planviewId);
    void ModifyPlanView(int planviewId, const PlanViewDBInfo &view);
    void GetPlanView(int planviewId, PlanViewDBInfo &view);
    bool FindPlanViewByName(const QString &name, PlanViewDBInfo &view);
    void GetPlanViews(QList<PlanViewDBInfo> &views);
    int MaxPlanViewId();
    bool HasPlanViewWithWindowCount(int windowCount);
    QString GetPlanViewName(int planviewId) const;
    int GetPlanViewWindowCount(int planviewId) const;

    // Binding cache.
    bool LoadPlanViewBinds();
    void GetPlanViewBinds(int planViewId, QList<ChannelBindDBInfo> &binds) const;
    // Every cached binding of that window takes the stream.
    void SetPlanViewBindStream(int windowIndex, int stream);
    bool LoadPlanViewBindMap(int planViewId, QMap<int, QList<ChannelBindDBInfo>> &map);

    // The plan views of the live pages, by page number 1 to 4.
    bool IsPageBindingEmpty(int page);
    int SetPageWindowBindFlag(int page, int windowIndex, int value);
    int IsPlanViewChannelPlaying(int page, int windowIndex, int value)
    {
        return SetPageWindowBindFlag(page, windowIndex, value);
    }
    void RemoveDeviceBindings(int deviceId);
    // The plan views running on the live pages, by page index 0 to 3. Playing appends to the
    // page's map: a page that runs a plan view is stopped first.
    void PlayPlanView(int planViewId, int pageIndex);
    void StopPlanView(int pageIndex);
    // Hands each window of the page its bindings and starts its sequence, or stops it.
    void StartPageTour(int pageIndex, bool start);
    QMap<int, QList<ChannelBindDBInfo>> PageBindings(int pageIndex);
    int RunningPlanView(int pageIndex);
    PlanViewDBInfo PagePlanView(int pageIndex);

    // The live monitor pages (index 0 to 3) and the plan-view editor's preview monitor,
    // handed over when they are built. Pages that go are forgotten.
    void SetMonitorPage(int pageIndex, QWidget *page);
    QWidget *GetMonitorPage(int pageIndex) const;
    void SetPreviewMonitor(QWidget *monitor);
    QWidget *GetPreviewMonitor() const;

    // The preview of the plan view being edited.
    void ReloadPlanViewBinds(int planViewId, int reload);
    void AddPreviewBinding(int windowIndex, const ChannelBindDBInfo &bind);
    void ClearPlanViewBinds(int windowIndex);
    void ResetPreview();
    void RemovePreviewDevice(int deviceId);
    void SetPreviewWindowStream(int windowIndex, int stream);
    void SetPreviewWindowDwell(int windowIndex, int seconds);
    void GetPreviewBindings(QMap<int, QList<ChannelBindDBInfo>> &map) const;
    QMap<int, int64_t> GetPreviewSwitchTimes() const { return m_previewSwitchTimes; }
    int GetPreviewId() const { return m_previewId; }
    PlanViewDBInfo GetPreviewPlanView() const { return m_previewView; }
    void SetPlanViewPreviewState(int state) { m_previewCheckState = state; }
    int GetPlanViewPreviewState() const { return m_previewCheckState; }
    // The preview's one-second tour timer.
    void StartPlanViewTimer();
    void StopPlanViewTimer();
    bool IsPlanViewTimerActive() const;

    // Preset points; GUI thread.
    bool LoadPresetPoints();
    void AddPresetPoint(const PresetPointDBInfo &preset);
    void DeletePresetPoint(int presetPointId);
    void GetPresetPoint(PresetPointDBInfo &preset, int presetPointId) const;
    void GetPresetPoints(QList<PresetPointDBInfo> &presets, int myDevice, int waynum) const;
    int MaxPresetPointId() const;
    bool PresetPointNameExists(const QString &name, int presetPointId) const;

    // Live pages 1 to 4: other pages read 1 and are not set.
    void SetSplitCount(int page, int count);
    int GetSplitCount(int page) const;
    // The speed of the on-video PTZ arrows per live page kind 1 to 4; 1 for any other kind.
    void SetPtzSpeed(int kind, int speed);
    int GetPtzSpeed(int kind) const;
    void SetLivePanelMode(int mode) { m_livePanelMode = mode; }
    int GetLivePanelMode() const { return m_livePanelMode; }
    void SetPlanViewConfigOpen(bool open) { m_planViewConfigOpen = open; }
    bool IsPlanViewConfigOpen() const { return m_planViewConfigOpen; }
    void SetPlanEventConfigOpen(bool open) { m_planEventConfigOpen = open; }
    bool IsPlanEventConfigOpen() const { return m_planEventConfigOpen; }
    // "system/gatedevice" as it stood when the facade was made; 0 (no gate) when absent or
    // not a number.
    int GetGateDeviceId() const { return m_gateDeviceId; }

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
    // For tests: parks a notice as if it had passed the gate; the list takes over the
    // caller's reference.
    void AppendPendingNotice(DEVICENOTICE *notice);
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
    // Request 905; the caller keeps the feature array. The reply echoes `requestValue`, by
    // which a requester knows its own replies.
    void IdentifyFace(int deviceId, float *feature, int value, int secondValue,
                      intptr_t requestValue = 0);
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
    // One step of the preview's tour; the one-second timer's slot.
    void onPreviewTimer();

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
    // The gate device of "config.ini", read once.
    void readGateDevice();
    // Fills the notice from the record by message id; returns whether it is emitted.
    bool convert(DEVICENOTICE &notice, Korv_Proto_t &record);
    void convertVirtualMatrix(DEVICENOTICE &notice, Korv_Proto_t &record);
    // Posts the next cleared plan of a written matrix, one at a time: each holds a whole
    // plan buffer until its reply frees it.
    void sendNextClearedPlan(const QString &deviceId);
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
    QString m_userName;
    QByteArray m_userVerifier;
    int m_userRights = 0;

    struct PagePlan
    {
        QMap<int, QList<ChannelBindDBInfo>> windows;
        int runningId = -1;
        PlanViewDBInfo view;
        QPointer<QWidget> page;
        std::mutex mutex;
    };
    QList<PlanViewDBInfo> m_planViews;
    mutable std::mutex m_planViewMutex;
    QList<ChannelBindDBInfo> m_planViewBinds;
    std::mutex m_bindMutex;
    PagePlan m_pages[4];
    int m_previewId = -1;
    PlanViewDBInfo m_previewView;
    QMap<int, QList<ChannelBindDBInfo>> m_previewBinds;
    QMap<int, int64_t> m_previewSwitchTimes;
    // Per decoder id text: the screens of its last written matrix whose plans are still to clear.
    QMap<QString, QStringList> m_clearedPlanQueue;
    QPointer<QWidget> m_previewMonitor;
    mutable std::mutex m_previewMutex;
    int m_previewCheckState = 2;
    QTimer *m_planViewTimer = nullptr;
    QList<PresetPointDBInfo> m_presetPoints;
    int m_splitCounts[4] = {4, 4, 4, 4};
    int m_ptzSpeeds[4] = {4, 4, 4, 4};
    int m_livePanelMode = 0;
    bool m_planViewConfigOpen = false;
    bool m_planEventConfigOpen = false;
    int m_gateDeviceId = 0;
    CustomTimer *m_noticeTimer = nullptr;
    ICoreEngine *m_engine = nullptr;
    bool m_alarmDispatchPaused = false;
};

#pragma once

#include "StreamOpenGate.h"
#include "CMsgQueue.h"
#include "EngineProto.h"
#include "ICoreEngine.h"

#include <QByteArray>

#include <atomic>

#include <cstdint>
#include <map>
#include <mutex>

class INetBridge;
class IKorvMPlayer;

namespace engine {

class CEngineModule;
class CDataCenter;
class CRealMonitorProcessor;
class CPlaybackProcessor;
class CPTZProcessor;
class CVoiceTalkProcessor;
class CAlarmProcessor;
class CFaceCompare;
class CDecodeControl;
class IFaceCameraFinder;

// How the engine reaches the transport library: its four exports by default; tests give a
// fake transport.
struct TransportFactory
{
    int (*init)();
    INetBridge *(*create)();
    int (*destroy)(INetBridge *);
    int (*uninit)();
};

// How the engine reaches the media player library.
struct PlayerFactory
{
    int (*init)();
    IKorvMPlayer *(*create)();
    int (*destroy)(IKorvMPlayer *);
    int (*uninit)();
    // Optional: a port's shown notice (KorvMPlayer_SetShownNotice). Without it the engine
    // asks a playing port for its time at every pass.
    int (*setShownNotice)(IKorvMPlayer *, int port, void (*callback)(int, void *),
                          void *user) = nullptr;
};

TransportFactory DefaultTransportFactory();
PlayerFactory DefaultPlayerFactory();

// Forces the NUL into the last byte of each text, so no handler reads past a text.
void ForceTextsTerminated(Korv_Proto_t &proto);

// The engine object behind ICoreEngine.
class CoreEngine final : public ICoreEngine
{
public:
    CoreEngine();
    ~CoreEngine() override;

    int Init(EngineMessageCallback callback, void *user) override;
    int Uninit() override;
    int SetDrawCallback(EngineDrawCallback callback, void *user) override;
    int SetAuxCallback(void *callback, void *user) override;
    int PostRequest(const Korv_Proto_t *request, int sync) override;
    int SetVideoColor(const char *deviceId, int channel, int brightness, int contrast,
                      int saturation, int hue) override;
    int GetVideoColor(const char *deviceId, int channel, int *brightness, int *contrast,
                      int *saturation, int *hue) override;
    int OpenSound(const char *deviceId, int channel, int playId) override;
    int CloseSound() override;
    int SetVolume(const char *deviceId, int channel, int playId, int volume) override;
    int GetVolume(const char *deviceId, int channel, int playId, int *volume) override;
    int PlaybackFast(int playId) override;
    int PlaybackSlow(int playId) override;
    int PlaybackNormal(int playId) override;
    int PlaybackStep(int playId, int direction) override;
    int GetPlaybackFrameRate(int playId) override;
    int OpenLocalFile(int fileType, const char *path, int window) override;
    int CloseLocalFile(int window) override;
    int LocalFilePause(int window) override;
    int LocalFileFast(int window) override;
    int LocalFileSlow(int window) override;
    int LocalFileNormal(int window) override;
    int LocalFileStep(int window, int direction) override;
    int GetDeviceState(const char *deviceId, int *online, int *liveOpen, int *playbackOpen,
                       int *recording, int *talking) override;
    int GetChannelState(const char *deviceId, int channel, int stream, int *liveOpen,
                        int *playbackOpen, int *recording, int *talking) override;
    int GetPlayState(int kind, int id, int *playing, int *paused, int *stepping,
                     int *frameRate, int *soundOn, int *stream) override;
    int GetSoundOwner(int *soundOpen, int *talking, int *ownerKnown, char *deviceId,
                      int *channel, int *playId, int *stream) override;
    int GetVideoSize(int window, int *kind, int *width, int *height) override;
    int GetStreamFlux(int window, const char *deviceId, int channel, int *stream,
                      int *flux) override;
    int SetStoragePaths(const char *alarmPictureDir, const char *alarmVideoDir,
                        const char *faceCompareDir) override;
    int InitStorageSpace(int64_t quotaBytes) override;
    int GetFeatureSize() override;
    int ExtractFeature(const char *picturePath, const char *pictureData, int x, int y,
                       int width, int height, int byteCount, float *feature) override;
    int SaveFacePicture(int session, const char *faceId, FaceTargetInfo *hit) override;
    int ForwardBridge33(void *a, void *b, void *c) override;
    int ForwardBridge34(void *a, void *b, void *c, void *d) override;
    int SetNvrConfig(const char *deviceId, void *config) override;
    int CreateNvrUser(const char *deviceId, void *user) override;
    bool SeekLocalFile(int window, float position) override;
    float GetLocalFilePos(int window) override;
    int GetLocalFileTotalTime(int window) override;
    int GetLocalFilePlayedTime(int window) override;
    int SetLocalFileParam(int window, int value) override;
    int SetAlarmVideoLocalAbility(const char *deviceId, int enable) override;
    int PauseAlarmVideo(const char *deviceId, int channel, int *pause) override;

    // Services for the modules.
    // Clears the record (all but the alignment padding) and sets the routing fields.
    static void MakeReply(EngineMessage &out, int32_t id, intptr_t value, int32_t result,
                          int32_t target, int32_t source, int32_t sync);
    // Target 1 goes to the output queue, any other target back through the receiver.
    int SendReply(EngineMessage &record);
    // Called by a player port for each drawn frame.
    void OnDraw(int window, intptr_t deviceContext);
    // The file callbacks of a file player, by player port number.
    int OnLocalFileEnd(int port);
    int OnLocalFileEvent(int port);
    // Closes the sound first when the window is the one that has it (a live window's video
    // is about to close); 0 when it closed, -1 when the window had no sound.
    int CloseSoundOfWindow(int window);
    // Counts the request sequence number up; after the largest value it continues at 1.
    uint32_t NextRequestSequence();

    // The transport callbacks handed to INetBridge::Init; the user pointer is the engine.
    static void OnDeviceEvent(int kind, int count, int reserved, void *data, int64_t length,
                              void *user);
    static void OnDeviceAlarm(int code, int loginHandle, void *record, int size, void *user);
    static void OnAlarmData(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,
                            intptr_t f, intptr_t g, void *user);

    bool IsStarted() const;
    INetBridge *Bridge() const { return m_bridge; }
    // Null once Uninit has begun to take the player away.
    IKorvMPlayer *Player() const { return m_player.load(); }
    // KORV_NOTICE_*: what the notice set on a port covers (NONE when the player has none).
    int SetShownNotice(int port, void (*callback)(int, void *), void *user);
    CDataCenter *DataCenter() const { return m_dataCenter; }
    CRealMonitorProcessor *RealMonitor() const { return m_realMonitor; }
    CPlaybackProcessor *Playback() const { return m_playback; }
    CPTZProcessor *Ptz() const { return m_ptz; }
    CVoiceTalkProcessor *VoiceTalk() const { return m_voiceTalk; }
    CAlarmProcessor *Alarm() const { return m_alarm; }
    CFaceCompare *FaceCompare() const { return m_faceCompare; }
    // The face module unless a test set another.
    IFaceCameraFinder *FaceCameraFinder() const;
    CDecodeControl *DecodeControl() const { return m_decodeControl; }
    // Stream events of handles that a start call has not returned yet.
    StreamOpenGate &StreamGate() { return m_streamGate; }
    // The module object of a number, whether or not it is in the module table.
    CEngineModule *Module(int number) const;

    QByteArray AlarmPictureDir() const;
    QByteArray AlarmVideoDir() const;
    QByteArray FaceCompareDir() const;
    int64_t StorageQuota() const;

    // Test seams.
    void SetTransportFactory(const TransportFactory &factory) { m_transportFactory = factory; }
    void SetPlayerFactory(const PlayerFactory &factory) { m_playerFactory = factory; }
    void SetRequestSequence(uint32_t value);
    void SetFaceCameraFinder(IFaceCameraFinder *finder) { m_faceCameraFinder = finder; }
    int ReceiverQueued() const { return m_receiver.QueuedCount(); }
    int OutputQueued() const { return m_output.QueuedCount(); }

private:
    class Receiver : public CMsgReceiver
    {
    public:
        explicit Receiver(CoreEngine &engine) : m_engine(engine) {}
        void StartThread() { start(QThread::InheritPriority); }

    protected:
        int OnMessage(EngineMessage &record) override { return m_engine.RouteMessage(record); }

    private:
        CoreEngine &m_engine;
    };

    class Output : public CMsgOutput
    {
    public:
        explicit Output(CoreEngine &engine) : m_engine(engine) {}
        void StartThread() { start(QThread::InheritPriority); }

    protected:
        int OnMessage(EngineMessage &record) override
        {
            return m_engine.DeliverToApplication(record);
        }

    private:
        CoreEngine &m_engine;
    };

    int RouteMessage(EngineMessage &record);
    // The undo of Init's steps: `started` when the object's own initialisation succeeded.
    void ReleaseTransport(bool started);
    void ReleasePlayer(bool started);
    int DeliverToApplication(EngineMessage &record);
    void DispatchDeviceEvent(int kind, int count, int reserved, void *data, int64_t length);
    void DeliverKeptEvent(const StreamOpenGate::Event &event);
    void ForgetApplicationCallback();
    void ClearSoundOwner();

    std::atomic<bool> m_started{false};

    // Delivering and forgetting the callback are serialised, so once Uninit has forgotten it
    // nothing calls it again. Recursive: a callback may post a record that is delivered on
    // the same thread.
    std::recursive_mutex m_callbackMutex;
    EngineMessageCallback m_callback = nullptr;
    void *m_callbackUser = nullptr;

    std::mutex m_drawMutex;
    EngineDrawCallback m_drawCallback = nullptr;
    void *m_drawUser = nullptr;
    void *m_auxCallback = nullptr;
    void *m_auxUser = nullptr;

    TransportFactory m_transportFactory;
    PlayerFactory m_playerFactory;
    INetBridge *m_bridge = nullptr;
    // Read by channel and player-port threads while Uninit takes it away.
    std::atomic<IKorvMPlayer *> m_player{nullptr};

    CDataCenter *m_dataCenter;
    CRealMonitorProcessor *m_realMonitor;
    CPlaybackProcessor *m_playback;
    CPTZProcessor *m_ptz;
    CVoiceTalkProcessor *m_voiceTalk;
    CAlarmProcessor *m_alarm;
    CFaceCompare *m_faceCompare;
    CDecodeControl *m_decodeControl;
    IFaceCameraFinder *m_faceCameraFinder = nullptr;

    // Module number to module; iteration is in ascending number.
    std::mutex m_moduleMutex;
    std::map<int, CEngineModule *> m_modules;

    // The stream that alone has its sound open. Changed by handlers on the receiver thread
    // while the program calls OpenSound, so it has a lock of its own.
    struct SoundOwner
    {
        char deviceId[64] = {};
        int channel = -1;
        int playId = 0;
        int stream = 0;
    };
    std::mutex m_soundMutex;
    SoundOwner m_soundOwner;

    mutable std::mutex m_pathMutex;
    char m_alarmPictureDir[256] = {};
    char m_alarmVideoDir[256] = {};
    char m_faceCompareDir[256] = {};
    int64_t m_storageQuota = 0;

    std::mutex m_sequenceMutex;
    uint32_t m_sequence = 0;

    StreamOpenGate m_streamGate;

    Output m_output;
    Receiver m_receiver;
};

} // namespace engine

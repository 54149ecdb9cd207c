/*
 * Ties the engine together: it owns the transport, the player and the modules, and carries
 * messages between them and the application. PostRequest copies a request onto the receiver queue,
 * RouteMessage offers a record to the modules under the module-table lock, and replies for the
 * application go through the output queue and DeliverToApplication. Device events skip both
 * queues: static callbacks pass stream events through the open gate and call the modules directly.
 * Sound, playback and state calls also reach the modules directly, on the caller's thread.
 * Requests are accepted only between a successful Init and Uninit, which takes things down so that
 * no worker outlives the transport or the player it uses.
 */
#include "CoreEngine.h"

#include "CAlarmProcessor.h"
#include "CChannel.h"
#include "CDataCenter.h"
#include "CDecodeControl.h"
#include "CFaceCompare.h"
#include "CPTZProcessor.h"
#include "CPlaybackProcessor.h"
#include "CRealMonitorProcessor.h"
#include "CStorageSpaceManage.h"
#include "CVoiceTalkProcessor.h"

#include "IKorvMPlayer.h"
#include "INetBridge.h"
#include "NetBridgeEvents.h"
#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QDebug>

#include <cstring>

namespace engine {

namespace {

// A handler that runs longer than this is reported in the debug log.
constexpr int64_t SlowHandlerMs = 2000;

// Depth of RouteMessage on this thread. A synchronous post from inside routing would wait
// for the module-table lock its own thread holds.
thread_local int t_routingDepth = 0;

// The destructor lowers the depth on every way out of RouteMessage. It is a count and not a flag,
// so the end of a nested routing does not mark the thread as free while the outer one still holds
// the lock.
struct RoutingScope
{
    RoutingScope() { ++t_routingDepth; }
    ~RoutingScope() { --t_routingDepth; }
};

// A live owner is known by device and channel, a playback owner by its play id alone. Channel 0
// counts as a real channel, so the device text decides: "", 0, 0 (the cleared state) gives false,
// "cam", 0, 0 gives true and "", 0, 5 gives true.
bool OwnerRemembered(const char *deviceId, int channel, int playId)
{
    return (deviceId[0] != '\0' && channel >= 0) || playId > 0;
}

} // namespace

// The entries are positional and must keep the order of the struct's members. Init calls the first
// two; ReleaseTransport calls the last two, destroy before uninit.
TransportFactory DefaultTransportFactory()
{
    return {&InitNetBridge, &CreateNetBridge, &DestroyNetBridge, &UninitNetBridge};
}

// The first four entries follow the transport's pattern. The fifth may be null in another factory:
// SetShownNotice tests it before the call.
PlayerFactory DefaultPlayerFactory()
{
    return {&InitKorvMPlayer, &CreateKorvMPlayer, &DestroyKorvMPlayer, &UninitKorvMPlayer,
            &KorvMPlayer_SetShownNotice};
}

// Ends each text inside its own array, so later readers can treat it as a C string even when the
// sender filled it to the last byte. PostRequest runs this on its copy, so the caller's record
// stays as it was.
void ForceTextsTerminated(Korv_Proto_t &proto)
{
    lumora::forceTerminated(proto.text1);
    lumora::forceTerminated(proto.text2);
    lumora::forceTerminated(proto.text3);
}

// Each module gets a reference to an engine that is still being built, so a module constructor may
// store it but must not rely on the engine's other members. No thread starts here; that waits for
// Init.
CoreEngine::CoreEngine()
    : m_transportFactory(DefaultTransportFactory()),
      m_playerFactory(DefaultPlayerFactory()),
      m_dataCenter(new CDataCenter(*this)),
      m_realMonitor(new CRealMonitorProcessor(*this)),
      m_playback(new CPlaybackProcessor(*this)),
      m_ptz(new CPTZProcessor(*this)),
      m_voiceTalk(new CVoiceTalkProcessor(*this)),
      m_alarm(new CAlarmProcessor(*this)),
      m_faceCompare(new CFaceCompare(*this)),
      m_decodeControl(new CDecodeControl(*this)),
      m_output(*this),
      m_receiver(*this)
{
    // The gate asks the first handler whether a handle already has a channel, and gives the second
    // one each event it kept until then.
    m_streamGate.SetHandlers(
        [this](StreamOpenGate::Family family, int handle) {
            // Holds the channel found for the length of the look-up; only its presence is
            // reported. A family outside the three cases leaves it null, which answers false.
            Ref<CChannel> channel;
            switch (family) {
            case StreamOpenGate::Live:
                channel.reset(m_dataCenter->FindLiveChannelByPlayHandle(handle));
                break;
            case StreamOpenGate::Playback:
                channel.reset(m_dataCenter->FindPlaybackOrDownloadChannelByPlayHandle(handle));
                break;
            case StreamOpenGate::Talk:
                channel.reset(m_dataCenter->FindTalkChannelByHandle(handle));
                break;
            }
            return channel.get() != nullptr;
        },
        [this](const StreamOpenGate::Event &event) { DeliverKeptEvent(event); });
}

// Uninit runs here only when a successful Init has not been undone yet. The two waits run in any
// case, so StopAndWait must accept a queue whose thread was never started.
CoreEngine::~CoreEngine()
{
    if (m_started)
        Uninit();
    // The queue threads end before the modules they route to go away.
    m_receiver.StopAndWait();
    m_output.StopAndWait();
    {
        // The table holds plain pointers to the modules deleted below, so it is emptied first.
        std::lock_guard<std::mutex> lock(m_moduleMutex);
        m_modules.clear();
    }
    delete m_dataCenter;
    delete m_realMonitor;
    delete m_playback;
    delete m_ptz;
    delete m_voiceTalk;
    delete m_alarm;
    delete m_faceCompare;
    delete m_decodeControl;
}

// Returns 0 when everything is up and -1 when the transport or the player refuses. The queue
// threads start only after both are ready, so no failure path has a thread to stop.
int CoreEngine::Init(EngineMessageCallback callback, void *user)
{
    // A step that fails undoes the ones before it, in reverse, so a refused start leaves
    // nothing running or allocated.
    m_transportFactory.init();
    m_bridge = m_transportFactory.create();
    if (!m_bridge) {
        m_transportFactory.uninit();
        return -1;
    }
    if (m_bridge->Init(&CoreEngine::OnDeviceEvent, &CoreEngine::OnDeviceAlarm,
                       &CoreEngine::OnDeviceAlarm, &CoreEngine::OnAlarmData, this)
        < 0) {
        // The bridge's own Init failed, so it is destroyed without a call to its Uninit.
        ReleaseTransport(false);
        return -1;
    }

    m_playerFactory.init();
    m_player = m_playerFactory.create();
    // With no player object there is nothing to destroy, so only the factory is undone here.
    // ReleasePlayer would pass on a null player.
    if (!m_player) {
        m_playerFactory.uninit();
        ReleaseTransport(true);
        return -1;
    }
    // The player answers 0 for failure, unlike the bridge, whose Init fails with a negative value.
    if (m_player.load()->Initialize() == 0) {
        ReleasePlayer(false);
        ReleaseTransport(true);
        return -1;
    }

    m_output.StartThread();
    m_receiver.StartThread();

    {
        std::lock_guard<std::recursive_mutex> lock(m_callbackMutex);
        m_callback = callback;
        m_callbackUser = user;
    }
    {
        // The table is keyed by Number(), so two modules with the same number would leave only the
        // later one reachable. The casts give the braced list one element type, without which the
        // loop would not compile.
        std::lock_guard<std::mutex> lock(m_moduleMutex);
        for (CEngineModule *module : {static_cast<CEngineModule *>(m_dataCenter),
                                      static_cast<CEngineModule *>(m_realMonitor),
                                      static_cast<CEngineModule *>(m_playback),
                                      static_cast<CEngineModule *>(m_ptz),
                                      static_cast<CEngineModule *>(m_voiceTalk),
                                      static_cast<CEngineModule *>(m_alarm),
                                      static_cast<CEngineModule *>(m_faceCompare),
                                      static_cast<CEngineModule *>(m_decodeControl)})
            m_modules[module->Number()] = module;
    }
    // On a first start m_started is still false here, so a module that calls PostRequest from
    // OnStart gets -1. The flag is set once every module has started.
    m_dataCenter->OnStart();
    m_realMonitor->OnStart();
    m_playback->OnStart();
    m_ptz->OnStart();
    m_voiceTalk->OnStart();
    m_alarm->OnStart();
    m_faceCompare->OnStart();
    m_decodeControl->OnStart();
    m_faceCompare->OnStart();

    m_started = true;
    return 0;
}

// Modules stop first, while requests are still accepted and the transport and player still exist.
// The queues, the callback and the table follow, then the channel workers, and last the two
// libraries those workers use.
int CoreEngine::Uninit()
{
    m_dataCenter->OnStop();
    m_realMonitor->OnStop();
    m_playback->OnStop();
    m_ptz->OnStop();
    m_voiceTalk->OnStop();
    m_alarm->OnStop();
    m_faceCompare->OnStop();
    m_decodeControl->OnStop();
    m_faceCompare->OnStop();
    CStorageSpaceManage::ReleaseInstance();

    // From here PostRequest and RouteMessage answer -1, so a record still waiting in the receiver
    // queue no longer reaches a module.
    m_started = false;
    m_output.Stop();
    m_receiver.Stop();
    ForgetApplicationCallback();
    {
        std::lock_guard<std::mutex> lock(m_moduleMutex);
        m_modules.clear();
    }
    // Channel threads ask the transport and feed, pause and read the player: none may
    // outlive either.
    m_dataCenter->StopChannelWorkers();
    if (m_bridge)
        ReleaseTransport(true);
    if (m_player)
        ReleasePlayer(true);
    return 0;
}

// `started` tells whether the bridge's Init succeeded, and so whether Uninit is due. The bridge
// must be destroyed before the factory's uninit, and the pointer is cleared last so that later
// null tests see that it is gone.
void CoreEngine::ReleaseTransport(bool started)
{
    if (started)
        m_bridge->Uninit();
    m_transportFactory.destroy(m_bridge);
    m_transportFactory.uninit();
    m_bridge = nullptr;
}

void CoreEngine::ReleasePlayer(bool started)
{
    // The pointer is withdrawn before the shutdown, so a thread that loads m_player from now on
    // gets null and not a player that is being taken down.
    IKorvMPlayer *player = m_player.exchange(nullptr);
    if (started)
        player->Shutdown();
    m_playerFactory.destroy(player);
    m_playerFactory.uninit();
}

// DeliverToApplication holds the same mutex while the callback runs. When this returns, no
// callback is running on another thread and none will start. The mutex is recursive, so the
// callback's own thread may come here without a deadlock.
void CoreEngine::ForgetApplicationCallback()
{
    std::lock_guard<std::recursive_mutex> lock(m_callbackMutex);
    m_callback = nullptr;
    m_callbackUser = nullptr;
}

bool CoreEngine::IsStarted() const
{
    return m_started.load();
}

// A null callback is ignored and still answers 0: the earlier callback and its user pointer stay
// in force.
int CoreEngine::SetDrawCallback(EngineDrawCallback callback, void *user)
{
    if (callback) {
        std::lock_guard<std::mutex> lock(m_drawMutex);
        m_drawCallback = callback;
        m_drawUser = user;
    }
    return 0;
}

// Null is ignored as in SetDrawCallback, and the pair is written under the same mutex.
int CoreEngine::SetAuxCallback(void *callback, void *user)
{
    if (callback) {
        std::lock_guard<std::mutex> lock(m_drawMutex);
        m_auxCallback = callback;
        m_auxUser = user;
    }
    return 0;
}

// Works on a copy, so the caller may reuse its record once this returns. Source, target and
// direction are set here, the target from the id, so they don't depend on the caller. The result
// is -1 for a refused request, otherwise the receiver's answer.
int CoreEngine::PostRequest(const Korv_Proto_t *request, int sync)
{
    if (!m_started || !request)
        return -1;
    // Only synchronous posts are refused: a handler at depth 1 gets -1 with sync 1, while sync 0
    // goes on to the queue.
    if (sync != 0 && t_routingDepth > 0) {
        qDebug("----CoreEngine::PostRequest---- synchronous %d refused inside routing",
               request->id);
        return -1;
    }
    EngineMessage record;
    std::memcpy(&record.proto, request, sizeof(Korv_Proto_t));
    // The padding is never read: the copy is the same whatever the caller left there.
    std::memset(reinterpret_cast<char *>(&record.proto) + KORV_PROTO_PADDING_BEGIN, 0,
                KORV_PROTO_PADDING_END - KORV_PROTO_PADDING_BEGIN);
    ForceTextsTerminated(record.proto);
    record.source = ENGINE_MODULE_APPLICATION;
    record.target = EngineTargetOfId(record.proto.id);
    record.direction = ENGINE_DIRECTION_REQUEST;
    record.sync = sync;
    return m_receiver.Post(record);
}

// Records for the application go to the output queue without taking the table lock. For the others
// the lock is held through all handlers, so handlers run one at a time and Uninit cannot clear the
// table in the middle of a round.
int CoreEngine::RouteMessage(EngineMessage &record)
{
    if (!m_started)
        return -1;
    if (record.target == ENGINE_MODULE_APPLICATION) {
        m_output.Post(record);
        return 0;
    }
    RoutingScope routing;
    std::lock_guard<std::mutex> lock(m_moduleMutex);
    // Every module sees every request and handles only its own ids.
    for (const auto &entry : m_modules) {
        // The monotonic clock keeps a change of the system time from looking like a slow handler.
        // Exactly 2000 ms is not reported, 2001 ms is.
        const int64_t before = lumora::clock().monotonicMs();
        entry.second->Post(record);
        if (lumora::clock().monotonicMs() - before > SlowHandlerMs)
            qDebug("%dslow slow slow!!!!!!!!!!!!!!", record.proto.id);
    }
    return 0;
}

// The callback runs under the lock, which keeps the function and its user pointer a matching pair
// and makes ForgetApplicationCallback wait for it. Records with another target are dropped, with 0
// as the answer.
int CoreEngine::DeliverToApplication(EngineMessage &record)
{
    std::lock_guard<std::recursive_mutex> lock(m_callbackMutex);
    if (record.target == ENGINE_MODULE_APPLICATION && m_callback)
        m_callback(&record, m_callbackUser);
    return 0;
}

// Clears the record on both sides of the padding, so texts are empty and numbers 0 unless set
// below. Call it before filling in other fields, since it would wipe them.
void CoreEngine::MakeReply(EngineMessage &out, int32_t id, intptr_t value, int32_t result,
                           int32_t target, int32_t source, int32_t sync)
{
    char *bytes = reinterpret_cast<char *>(&out.proto);
    std::memset(bytes, 0, KORV_PROTO_PADDING_BEGIN);
    std::memset(bytes + KORV_PROTO_PADDING_END, 0, sizeof(Korv_Proto_t) - KORV_PROTO_PADDING_END);
    out.proto.id = id;
    out.proto.value = value;
    out.proto.result = result;
    out.target = target;
    out.source = source;
    out.sync = sync;
    out.direction = ENGINE_DIRECTION_REPLY;
}

// A reply to the application goes straight to the output queue; one to a module goes back through
// the receiver.
int CoreEngine::SendReply(EngineMessage &record)
{
    if (record.target == ENGINE_MODULE_APPLICATION)
        return m_output.Post(record);
    return m_receiver.Post(record);
}

int CoreEngine::SetShownNotice(int port, void (*callback)(int, void *), void *user)
{
    // The pointer is read once, so the null test and the call use the same value even if
    // ReleasePlayer clears the member in between.
    IKorvMPlayer *player = Player();
    if (!player || !m_playerFactory.setShownNotice)
        return KORV_NOTICE_NONE;
    return m_playerFactory.setShownNotice(player, port, callback, user);
}

void CoreEngine::OnDraw(int window, intptr_t deviceContext)
{
    EngineDrawCallback callback;
    void *user;
    {
        // The pair is copied under the lock and called outside it, so the callback may itself call
        // SetDrawCallback. A callback that has just been replaced may therefore still get one more
        // call.
        std::lock_guard<std::mutex> lock(m_drawMutex);
        callback = m_drawCallback;
        user = m_drawUser;
    }
    if (callback)
        callback(window, deviceContext, user);
}

// Port 0 is valid; only negative ports are refused. The same holds for OnLocalFileEvent.
int CoreEngine::OnLocalFileEnd(int port)
{
    if (port < 0)
        return -1;
    return m_playback->RaiseFileEnd(port);
}

int CoreEngine::OnLocalFileEvent(int port)
{
    if (port < 0)
        return -1;
    return m_playback->RaiseFileEvent(port);
}

// Zero is never handed out: after 4294967295 the increment wraps to 0, which becomes 1.
uint32_t CoreEngine::NextRequestSequence()
{
    std::lock_guard<std::mutex> lock(m_sequenceMutex);
    ++m_sequence;
    if (m_sequence == 0)
        m_sequence = 1;
    return m_sequence;
}

// Sets the last number used, not the next one: after a call with 41, NextRequestSequence returns
// 42.
void CoreEngine::SetRequestSequence(uint32_t value)
{
    std::lock_guard<std::mutex> lock(m_sequenceMutex);
    m_sequence = value;
}

// `user` is the engine pointer that Init gave to the bridge. When the gate answers true it has
// kept the event, and the modules get it later through DeliverKeptEvent instead.
void CoreEngine::OnDeviceEvent(int kind, int count, int reserved, void *data, int64_t length,
                               void *user)
{
    auto *engine = static_cast<CoreEngine *>(user);
    if (!engine || engine->m_streamGate.KeepDeviceEvent(kind, data, length))
        return;
    engine->DispatchDeviceEvent(kind, count, reserved, data, length);
}

// Offers the event to five modules in a fixed order, the data center first; each must ignore kinds
// that are not its own. The module-table lock is not taken, so events keep flowing while a request
// is being routed.
void CoreEngine::DispatchDeviceEvent(int kind, int count, int reserved, void *data,
                                     int64_t length)
{
    m_dataCenter->OnDeviceEvent(kind, count, reserved, data, length);
    m_realMonitor->OnDeviceEvent(kind, count, reserved, data, length);
    m_playback->OnDeviceEvent(kind, count, reserved, data, length);
    m_voiceTalk->OnDeviceEvent(kind, count, reserved, data, length);
    m_alarm->OnDeviceEvent(kind, count, reserved, data, length);
}

// An event kept while its stream's start was under way, as the transport delivered it.
void CoreEngine::DeliverKeptEvent(const StreamOpenGate::Event &event)
{
    // The event structs below are rebuilt on the stack and point into the kept event's bytes. Both
    // are valid only during the dispatch, so a module that needs the data later must copy it.
    const auto *bytes = reinterpret_cast<const uint8_t *>(event.data.constData());
    if (event.kind == DEVICE_EVENT_PLAYBACK_POS) {
        StreamPositionEvent position{event.handle, event.value, 0, 0};
        DispatchDeviceEvent(event.kind, 1, 0, &position, event.length);
    } else if (event.kind == DEVICE_EVENT_TALK_DATA) {
        TalkDataEvent talk{event.handle, 0, bytes, int32_t(event.data.size()), 0};
        DispatchDeviceEvent(event.kind, 1, 0, &talk, event.length);
    } else {
        StreamDataEvent data{event.handle, event.value, bytes, int32_t(event.data.size()), 0};
        DispatchDeviceEvent(event.kind, 1, 0, &data, event.length);
    }
}

// Serves both alarm slots of the bridge. Alarms belong to no stream start, so they skip the gate
// and go to the alarm module alone.
void CoreEngine::OnDeviceAlarm(int code, int loginHandle, void *record, int size, void *user)
{
    if (auto *engine = static_cast<CoreEngine *>(user))
        engine->m_alarm->OnDeviceAlarm(code, loginHandle, record, size);
}

void CoreEngine::OnAlarmData(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,
                             intptr_t f, intptr_t g, void *user)
{
    if (auto *engine = static_cast<CoreEngine *>(user))
        engine->m_alarm->OnAlarmData(a, b, c, d, e, f, g);
}

// Reads the members and not the table, so it needs no lock and also answers before Init and after
// Uninit. An unknown number gives null.
CEngineModule *CoreEngine::Module(int number) const
{
    switch (number) {
    case ENGINE_MODULE_LIVE_VIEW: return m_realMonitor;
    case ENGINE_MODULE_DATA_CENTER: return m_dataCenter;
    case ENGINE_MODULE_PLAYBACK: return m_playback;
    case ENGINE_MODULE_PTZ: return m_ptz;
    case ENGINE_MODULE_VOICE_TALK: return m_voiceTalk;
    case ENGINE_MODULE_ALARM: return m_alarm;
    case ENGINE_MODULE_FACE_COMPARE: return m_faceCompare;
    case ENGINE_MODULE_DECODER: return m_decodeControl;
    default: return nullptr;
    }
}

// Direct operations. None takes the module-table lock: they work on the modules' objects
// under the modules' own locks.

int CoreEngine::SetVideoColor(const char *deviceId, int channel, int brightness, int contrast,
                              int saturation, int hue)
{
    // Channels count from 0, so only negative ones are refused. The four color values are passed
    // on without a range check.
    if (!deviceId || channel < 0)
        return -1;
    return m_realMonitor->SetVideoColor(deviceId, channel, brightness, contrast, saturation, hue);
}

int CoreEngine::GetVideoColor(const char *deviceId, int channel, int *brightness, int *contrast,
                              int *saturation, int *hue)
{
    if (!deviceId || channel < 0 || !brightness || !contrast || !saturation || !hue)
        return -1;
    return m_realMonitor->GetVideoColor(deviceId, channel, brightness, contrast, saturation, hue);
}

// The caller must hold m_soundMutex. The stream is left alone, because OpenSound writes it afresh
// with each live owner.
void CoreEngine::ClearSoundOwner()
{
    std::memset(m_soundOwner.deviceId, 0, sizeof m_soundOwner.deviceId);
    m_soundOwner.channel = 0;
    m_soundOwner.playId = 0;
}

// One source has the sound at a time, so the old owner is closed before the new one is tried. Live
// view is asked first, and playback only when live view does not answer 0. If both refuse, the old
// sound stays closed.
int CoreEngine::OpenSound(const char *deviceId, int channel, int playId)
{
    if (!m_realMonitor || !m_playback)
        return -1;
    std::lock_guard<std::mutex> lock(m_soundMutex);
    SoundOwner &owner = m_soundOwner;
    // The old play id goes to both modules, since the record does not say which of them opened the
    // sound.
    if (OwnerRemembered(owner.deviceId, owner.channel, owner.playId)) {
        m_realMonitor->CloseSound(owner.deviceId, owner.channel, owner.playId);
        m_playback->CloseSound(owner.playId);
        ClearSoundOwner();
    }
    char device[64];
    lumora::copyText(device, deviceId);
    // Passed by address, so live view may change it; the channel it leaves here is recorded, not
    // the one asked for.
    int ownerChannel = channel;
    int stream = 0;
    int result = m_realMonitor->OpenSound(device, &ownerChannel, playId, &stream);
    if (result == 0) {
        std::memcpy(owner.deviceId, device, sizeof device);
        owner.channel = ownerChannel;
        owner.playId = playId;
        owner.stream = stream;
        return result;
    }
    // A playback owner is recorded by its play id only; device and channel are not set.
    result = m_playback->OpenSound(playId);
    if (result == 0)
        owner.playId = playId;
    return result;
}

int CoreEngine::CloseSound()
{
    if (!m_realMonitor || !m_playback)
        return -1;
    std::lock_guard<std::mutex> lock(m_soundMutex);
    SoundOwner &owner = m_soundOwner;
    if (m_realMonitor->CloseSound(owner.deviceId, owner.channel, owner.playId) == 0)
        ClearSoundOwner();
    const int result = m_playback->CloseSound(owner.playId);
    if (result == 0)
        ClearSoundOwner();
    return result;
}

int CoreEngine::CloseSoundOfWindow(int window)
{
    {
        // The lock must end with this block: CloseSound takes the same mutex, and a thread cannot
        // lock a std::mutex twice.
        std::lock_guard<std::mutex> lock(m_soundMutex);
        // The window is compared with the owner's play id. Window 0 is refused first, because a
        // play id of 0 stands for no owner and would otherwise match.
        if (window <= 0 || m_soundOwner.playId != window)
            return -1;
    }
    CloseSound();
    return 0;
}

// Outputs are written only as far as they apply, so the caller must set them to defaults before
// the call. Talk comes before live view, and live view before playback.
int CoreEngine::GetSoundOwner(int *soundOpen, int *talking, int *ownerKnown, char *deviceId,
                              int *channel, int *playId, int *stream)
{
    if (!m_realMonitor || !m_playback || !m_dataCenter)
        return -1;
    if (!soundOpen || !talking || !ownerKnown || !deviceId || !channel || !playId || !stream)
        return -1;
    // While any talk channel exists, only soundOpen and talking are set; the owner fields keep
    // what the caller put there.
    if (m_dataCenter->AnyTalkChannel()) {
        *soundOpen = 1;
        *talking = 1;
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_soundMutex);
    const SoundOwner &owner = m_soundOwner;
    // HasLiveChannel answers 0 when the channel exists, so 0 means found here.
    if (m_realMonitor->HasLiveChannel(owner.deviceId, owner.channel, owner.playId) == 0) {
        *soundOpen = 1;
        *ownerKnown = 1;
        // Copies the whole array whatever the length of the text, so the caller's buffer must be
        // at least as large as the owner's device array.
        std::memcpy(deviceId, owner.deviceId, sizeof owner.deviceId);
        *channel = owner.channel;
        *playId = owner.playId;
        *stream = owner.stream;
        return 0;
    }
    const int result = m_playback->GetSoundOwner(owner.playId, soundOpen, deviceId, channel);
    if (result < 0)
        return result;
    *ownerKnown = 1;
    *playId = owner.playId;
    return 0;
}

// Both modules are asked every time. With live -1 and playback 0 the result is playback's 0.
int CoreEngine::SetVolume(const char *deviceId, int channel, int playId, int volume)
{
    const int live = m_realMonitor->SetVolume(deviceId, channel, playId, volume);
    const int playback = m_playback->SetVolume(playId, volume);
    // A live channel that took the volume is a success, even though no playback answered.
    return live == 0 ? live : playback;
}

int CoreEngine::GetVolume(const char *deviceId, int channel, int playId, int *volume)
{
    if (!volume)
        return -1;
    // Playback is asked only when live view fails, so it cannot overwrite a volume that live view
    // has already written.
    const int live = m_realMonitor->GetVolume(deviceId, channel, playId, volume);
    if (live == 0)
        return live;
    return m_playback->GetVolume(playId, volume);
}

// Play ids start at 1 for this call and the other playback controls below; 0 and negative ids give
// -1 without reaching the module.
int CoreEngine::PlaybackFast(int playId)
{
    return playId > 0 ? m_playback->PlaybackFast(playId) : -1;
}

int CoreEngine::PlaybackSlow(int playId)
{
    return playId > 0 ? m_playback->PlaybackSlow(playId) : -1;
}

int CoreEngine::PlaybackNormal(int playId)
{
    return playId > 0 ? m_playback->PlaybackNormal(playId) : -1;
}

int CoreEngine::PlaybackStep(int playId, int direction)
{
    return playId > 0 ? m_playback->PlaybackStep(playId, direction) : -1;
}

int CoreEngine::GetPlaybackFrameRate(int playId)
{
    return playId > 0 ? m_playback->GetPlaybackFrameRate(playId) : -1;
}

int CoreEngine::OpenLocalFile(int fileType, const char *path, int window)
{
    if (!path)
        return -1;
    return m_playback->OpenLocalFile(fileType, path, window);
}

// Window 0 is let through here and in the seek, position, time and parameter calls, while pause,
// speed and step need a window above 0.
int CoreEngine::CloseLocalFile(int window)
{
    return window < 0 ? -1 : m_playback->CloseLocalFile(window);
}

int CoreEngine::LocalFilePause(int window)
{
    return window > 0 ? m_playback->LocalFilePause(window) : -1;
}

int CoreEngine::LocalFileFast(int window)
{
    return window > 0 ? m_playback->LocalFileFast(window) : -1;
}

int CoreEngine::LocalFileSlow(int window)
{
    return window > 0 ? m_playback->LocalFileSlow(window) : -1;
}

int CoreEngine::LocalFileNormal(int window)
{
    return window > 0 ? m_playback->LocalFileNormal(window) : -1;
}

int CoreEngine::LocalFileStep(int window, int direction)
{
    return window > 0 ? m_playback->LocalFileStep(window, direction) : -1;
}

bool CoreEngine::SeekLocalFile(int window, float position)
{
    return window < 0 ? false : m_playback->SeekLocalFile(window, position);
}

// Failure is -1.0f, which keeps it apart from position 0 at the start of a file.
float CoreEngine::GetLocalFilePos(int window)
{
    return window < 0 ? -1.0f : m_playback->GetLocalFilePos(window);
}

int CoreEngine::GetLocalFileTotalTime(int window)
{
    return window < 0 ? -1 : m_playback->GetLocalFileTotalTime(window);
}

int CoreEngine::GetLocalFilePlayedTime(int window)
{
    return window < 0 ? -1 : m_playback->GetLocalFilePlayedTime(window);
}

int CoreEngine::SetLocalFileParam(int window, int value)
{
    return window < 0 ? -1 : m_playback->SetLocalFileParam(window, value);
}

int CoreEngine::GetDeviceState(const char *deviceId, int *online, int *liveOpen,
                               int *playbackOpen, int *recording, int *talking)
{
    // Every output is required, even when the caller wants only one of them.
    if (!deviceId || !online || !liveOpen || !playbackOpen || !recording || !talking)
        return -1;
    return m_dataCenter->GetDeviceState(deviceId, online, liveOpen, playbackOpen, recording,
                                        talking);
}

int CoreEngine::GetChannelState(const char *deviceId, int channel, int stream, int *liveOpen,
                                int *playbackOpen, int *recording, int *talking)
{
    if (!deviceId || channel < 0 || !liveOpen || !playbackOpen || !recording || !talking)
        return -1;
    return m_dataCenter->GetChannelState(deviceId, channel, stream, liveOpen, playbackOpen,
                                         recording, talking);
}

// The kind selects both the module and the outputs that must be given. Kind 0 uses only playing
// and stream, and kind 3 only playing and paused, so the others may be null for these two. Id 0 is
// valid for every kind handled here.
int CoreEngine::GetPlayState(int kind, int id, int *playing, int *paused, int *stepping,
                             int *frameRate, int *soundOn, int *stream)
{
    switch (kind) {
    case 0:
        if (id < 0 || !playing || !stream)
            return -1;
        return m_realMonitor->GetPlayState(id, playing, stream);
    case 1:
        if (id < 0 || !playing || !paused || !stepping || !frameRate || !soundOn || !stream)
            return -1;
        return m_playback->GetPlayState(kind, id, playing, paused, stepping, frameRate, soundOn,
                                        stream);
    case 2:
        if (id < 0 || !playing || !paused || !stepping || !frameRate || !soundOn)
            return -1;
        return m_playback->GetPlayState(kind, id, playing, paused, stepping, frameRate, soundOn,
                                        stream);
    case 3:
        if (id < 0 || !playing || !paused)
            return -1;
        return m_alarm->GetPlayState(id, playing, paused);
    default:
        // Other kinds are no error: nothing is written.
        return 0;
    }
}

// `kind` is read before anything is written, so the caller must set it: 0 asks live view, 1 asks
// playback, and other values give -1.
int CoreEngine::GetVideoSize(int window, int *kind, int *width, int *height)
{
    if (window <= 0 || !kind || !width || !height)
        return -1;
    if (*kind == 0) {
        // Live view needs a place for this flag, but it is dropped: the caller learns only the
        // return value and the size.
        int valid = 0;
        return m_realMonitor->GetVideoSize(window, &valid, width, height);
    }
    if (*kind == 1)
        return m_playback->GetVideoSize(window, kind, width, height);
    return -1;
}

// Live view may find its stream by window or by device and channel; playback is the fallback and
// gets the window only. The device id is passed on unchecked, null included.
int CoreEngine::GetStreamFlux(int window, const char *deviceId, int channel, int *stream,
                              int *flux)
{
    if (!stream || !flux)
        return -1;
    if (m_realMonitor->GetStreamFlux(window, deviceId, channel, stream, flux) == 0)
        return 0;
    return m_playback->GetStreamFlux(window, stream, flux);
}

// The two alarm directories are required. A null face directory keeps the one set earlier.
int CoreEngine::SetStoragePaths(const char *alarmPictureDir, const char *alarmVideoDir,
                                const char *faceCompareDir)
{
    if (!alarmPictureDir || !alarmVideoDir)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        lumora::copyText(m_alarmPictureDir, alarmPictureDir);
        lumora::copyText(m_alarmVideoDir, alarmVideoDir);
        if (faceCompareDir)
            lumora::copyText(m_faceCompareDir, faceCompareDir);
    }
    // Done after the lock is released, so the path getters are not held up by the transport.
    // Without a bridge only the stored copy changes.
    if (faceCompareDir && m_bridge)
        m_bridge->SetPictureDir(faceCompareDir);
    return 0;
}

// Uses the alarm video directory as it stands now, so SetStoragePaths has to come first.
int CoreEngine::InitStorageSpace(int64_t quotaBytes)
{
    {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_storageQuota = quotaBytes;
    }
    // AlarmVideoDir takes m_pathMutex itself, so the block above must have released it. The
    // temporary QByteArray lives until the end of this statement, which keeps constData valid for
    // the call.
    CStorageSpaceManage::Instance()->InitSpaceSize(AlarmVideoDir().constData(), quotaBytes);
    return 0;
}

// A finder that has been set takes precedence; without one the face-compare module does the
// look-up.
IFaceCameraFinder *CoreEngine::FaceCameraFinder() const
{
    if (m_faceCameraFinder)
        return m_faceCameraFinder;
    return m_faceCompare;
}

// Returns a copy made under the lock, so a later SetStoragePaths cannot change the text while the
// caller reads it. The next two getters work the same way.
QByteArray CoreEngine::AlarmPictureDir() const
{
    std::lock_guard<std::mutex> lock(m_pathMutex);
    return QByteArray(m_alarmPictureDir);
}

QByteArray CoreEngine::AlarmVideoDir() const
{
    std::lock_guard<std::mutex> lock(m_pathMutex);
    return QByteArray(m_alarmVideoDir);
}

QByteArray CoreEngine::FaceCompareDir() const
{
    std::lock_guard<std::mutex> lock(m_pathMutex);
    return QByteArray(m_faceCompareDir);
}

int64_t CoreEngine::StorageQuota() const
{
    std::lock_guard<std::mutex> lock(m_pathMutex);
    return m_storageQuota;
}

int CoreEngine::GetFeatureSize()
{
    // Face-feature extraction is absent.
    return 0;
}

int CoreEngine::ExtractFeature(const char *picturePath, const char *pictureData, int, int, int,
                               int, int, float *feature)
{
    return (picturePath || pictureData) && feature ? 0 : -1;
}

// Gives -1 while there is no bridge, which is the case before Init and after Uninit. The two
// forwarders below follow the same rule.
int CoreEngine::SaveFacePicture(int session, const char *faceId, FaceTargetInfo *hit)
{
    return m_bridge ? m_bridge->SaveFacePicture(session, faceId, hit) : -1;
}

int CoreEngine::ForwardBridge33(void *a, void *b, void *c)
{
    return m_bridge ? m_bridge->Reserved33(a, b, c) : -1;
}

int CoreEngine::ForwardBridge34(void *a, void *b, void *c, void *d)
{
    return m_bridge ? m_bridge->Reserved34(a, b, c, d) : -1;
}

// Only the device id is checked here; the untyped config goes to the data center as it is, null
// included. CreateNvrUser treats its user pointer the same way.
int CoreEngine::SetNvrConfig(const char *deviceId, void *config)
{
    return deviceId ? m_dataCenter->SetNvrConfig(deviceId, config) : -1;
}

int CoreEngine::CreateNvrUser(const char *deviceId, void *user)
{
    return deviceId ? m_dataCenter->CreateNvrUser(deviceId, user) : -1;
}

int CoreEngine::SetAlarmVideoLocalAbility(const char *deviceId, int enable)
{
    return deviceId ? m_dataCenter->SetAlarmVideoLocalAbility(deviceId, enable) : -1;
}

int CoreEngine::PauseAlarmVideo(const char *deviceId, int channel, int *pause)
{
    if (!deviceId || channel < 0 || !pause)
        return -1;
    return m_alarm->PauseAlarmVideo(deviceId, channel, pause);
}

} // namespace engine

/*
 * Runs devices and streams through a loaded plug-in while callers keep using the SDK's own
 * handles. started() brings the plug-in up when first needed; addDevice and the start calls pair
 * each SDK handle with the plug-in's, and the plug-in's callbacks find their device or stream by
 * the SDK handle they were given. tick() logs lost devices in again, reopens their live streams
 * and ends silent playbacks. m_mutex guards the maps and each stream's mutex its changing state;
 * where both are held, m_mutex comes first. User callbacks run with neither held.
 */
#include "PluginBridge.h"

#include "SdkCore.h"
#include "StreamRelay.h"
#include "brqnet_alarms.h"

#include "lumora/Clock.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace brqnet {

// One stream the plug-in carries. Its data waits until the start call has the plug-in's
// handle, so no callback names a stream the caller does not know yet.
struct PluginStream
{
    // Starting lasts until the plug-in's open call has returned. Data callbacks wait for it to end
    // and deliver only while the stream is Running.
    enum State { Starting, Running, Stopped };

    // The SDK's handle, which the plug-in also gets as the stream's id. pluginHandle below is the
    // plug-in's own; it is 0 after a failed reopen, which tells stopStream that the plug-in has
    // nothing to stop.
    int handle = 0;
    int loginHandle = 0;
    int pluginHandle = 0;
    bool playback = false;
    // What a live stream was opened with, to open it again after a re-login.
    int channel = 0;
    int streamKind = 0;
    StreamTable::Callbacks callbacks;
    std::mutex mutex;
    // Must be notified wherever the state leaves Starting, or a plug-in thread waiting in
    // onStreamData would stay blocked.
    std::condition_variable settled;
    State state = Starting;
    // Used under `mutex`, because both the data callback and the silence check of tick() reach it.
    StreamRelay relay;
};

namespace {

// Re-logins of a device that keeps failing back off up to this many base intervals (5 min).
constexpr int64_t kMaxReloginFactor = 60;

} // namespace

PluginBridge &PluginBridge::instance()
{
    // Never deleted, so plug-in threads and the exit handler can still use the bridge while static
    // objects are being destroyed.
    static PluginBridge *const bridge = new PluginBridge;
    return *bridge;
}

int64_t PluginBridge::reloginDelayMs(int failures)
{
    // Doubles the base interval per failure: 0 failures give 1 interval, 3 give 8, and 6 give 64,
    // cut to 60. The loop stops once the limit is reached, so a large failure count cannot
    // overflow the delay.
    const int64_t base = SdkCore::reloginIntervalMs();
    int64_t delay = base;
    for (int i = 0; i < failures && delay < base * kMaxReloginFactor; ++i)
        delay *= 2;
    return std::min(delay, base * kMaxReloginFactor);
}

const PluginExports *PluginBridge::started()
{
    std::lock_guard<std::mutex> lock(m_startMutex);
    // Loading is tried once. If it fails, m_exports stays null and later calls return null without
    // searching the folders again.
    if (!m_loadTried) {
        m_loadTried = true;
        m_exports = loadPlugin(kOnvifPluginFile, pluginFolders());
    }
    const PluginExports *exports = m_exports;
    if (!exports || m_started)
        return exports;
    // A failed init leaves m_started false, so the next call tries again with the library already
    // loaded.
    if (exports->init(&PluginBridge::onDisconnect, 0, 0) < 0) {
        qWarning().noquote() << "----BRQNET plug-in---- the ONVIF plug-in does not start";
        return nullptr;
    }
    // Set before listening starts, so that the first messages already have a receiver.
    exports->setMessageCallBack(&PluginBridge::onMessage, 0);
    m_listenHandle = exports->startListen(0);
    m_started = true;
    // Registered after the plug-in made its own state, so at exit it stops before that state
    // is destroyed.
    static const bool registered = std::atexit(&PluginBridge::cleanUpAtExit) == 0;
    (void)registered;
    return exports;
}

int PluginBridge::addDevice(const DeviceSession &session, BRQNET_LoginRecord *record)
{
    const PluginExports *exports = started();
    if (!exports)
        return -1;
    Device device;
    device.loginHandle = session.loginHandle;
    device.host = session.host;
    device.port = session.port;
    device.user = session.user;
    device.password = session.password;
    // The login handle goes in as the id by which onDisconnect and onMessage look the device up.
    // m_mutex is not held here, because those callbacks take it and a callback during the login
    // would otherwise block.
    const int result = exports->login(device.loginHandle, device.host.c_str(), device.port,
                                      device.user.c_str(), device.password.c_str(), &device.info,
                                      0);
    if (result <= 0) {
        qDebug().noquote() << "----PluginBridge::addDevice----" << device.host.c_str()
                           << device.port << "login failed:" << result;
        return result;
    }
    device.pluginHandle = result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices[device.loginHandle] = device;
    }
    record->deviceHandle = SdkCore::kDeviceHandleBase + device.loginHandle;
    SdkCore::instance().postLoginState(device.loginHandle, BRQNET_LOGIN_ONLINE,
                                       SdkCore::kNewLoginGraceMs);
    return device.loginHandle;
}

bool PluginBridge::owns(int loginHandle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.count(loginHandle) != 0;
}

int PluginBridge::delDevice(int loginHandle)
{
    Device device;
    const PluginExports *exports = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_devices.find(loginHandle);
        if (found == m_devices.end())
            return -1;
        device = found->second;
        m_devices.erase(found);
        // The keys are pairs of login handle and alarm type, so one login can have several
        // entries. erase returns the next iterator, which keeps the loop valid.
        for (auto it = m_alarmStates.begin(); it != m_alarmStates.end();)
            it = it->first.first == loginHandle ? m_alarmStates.erase(it) : std::next(it);
        exports = m_exports;
    }
    // The device has already left the map, so callbacks and retries starting now no longer find
    // it. A retry already under way notices the missing entry and logs its new login out itself.
    return exports ? exports->logout(device.pluginHandle) : -1;
}

int PluginBridge::devInfo(int loginHandle, BRQNET_DevInfo *info) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_devices.find(loginHandle);
    if (!info || found == m_devices.end() || found->second.state != Device::Online)
        return -1;
    // These counts were stored at the last successful login, so no plug-in call is needed.
    info->countA = found->second.info.channels;
    info->countB = found->second.info.alarmInputs;
    info->countC = 0;
    return 0;
}

const PluginExports *PluginBridge::onlineDevice(int loginHandle, int &pluginHandle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_devices.find(loginHandle);
    if (found == m_devices.end() || found->second.state != Device::Online)
        return nullptr;
    // A snapshot: the device can still be lost or removed as soon as the lock is released.
    pluginHandle = found->second.pluginHandle;
    return m_exports;
}

// The shared pointer keeps the stream alive for its user even if stopStream removes the map entry
// in the meantime.
std::shared_ptr<PluginStream> PluginBridge::findStream(int handle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_streams.find(handle);
    return found == m_streams.end() ? nullptr : found->second;
}

const PluginExports *PluginBridge::runningStream(int handle, int &pluginHandle) const
{
    const std::shared_ptr<PluginStream> stream = findStream(handle);
    if (!stream)
        return nullptr;
    std::lock_guard<std::mutex> lock(stream->mutex);
    // A stream that is still Starting counts as not running, since its plug-in handle is not known
    // yet. pluginHandle is set only when the result is not null.
    if (stream->state != PluginStream::Running)
        return nullptr;
    pluginHandle = stream->pluginHandle;
    return m_exports;
}

bool PluginBridge::ownsStream(int handle) const
{
    return findStream(handle) != nullptr;
}

template <typename Open>
int PluginBridge::startStream(const std::shared_ptr<PluginStream> &stream, int loginHandle,
                              Open open)
{
    int pluginLogin = 0;
    const PluginExports *exports = onlineDevice(loginHandle, pluginLogin);
    if (!exports || !stream->callbacks.onData)
        return -1;
    stream->handle = StreamTable::instance().reserveHandle();
    stream->loginHandle = loginHandle;
    {
        // Registered before the plug-in opens it, because data may arrive before the open call
        // returns. onStreamData then finds the entry and waits for the state set below.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streams[stream->handle] = stream;
    }
    const int pluginHandle = open(*exports, pluginLogin, stream->handle);
    {
        std::lock_guard<std::mutex> lock(stream->mutex);
        stream->pluginHandle = pluginHandle;
        stream->state = pluginHandle > 0 ? PluginStream::Running : PluginStream::Stopped;
        stream->settled.notify_all();
    }
    // A running stream makes hasPending() true, so the workers are told to look again.
    if (pluginHandle > 0)
        SdkCore::instance().wakeWorkers();
    // The state was set to Stopped first, so a data callback already waiting on this stream is
    // released before the entry goes. The caller gets -1; the plug-in's own code appears only in
    // the log.
    if (pluginHandle <= 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streams.erase(stream->handle);
        qDebug().noquote() << "----PluginBridge----" << (stream->playback ? "playback" : "live")
                           << "stream of login" << loginHandle << "refused:" << pluginHandle;
        return -1;
    }
    return stream->handle;
}

int PluginBridge::startLive(int loginHandle, int channel, int stream,
                            const StreamTable::Callbacks &callbacks)
{
    auto entry = std::make_shared<PluginStream>();
    entry->callbacks = callbacks;
    entry->channel = channel;
    entry->streamKind = stream;
    return startStream(entry, loginHandle,
                       [](const PluginExports &exports, int login, int handle) {
                           return PluginBridge::openLive(exports, login, handle);
                       });
}

int PluginBridge::openLive(const PluginExports &exports, int pluginLogin, int handle)
{
    // Looked up again by handle, so a stream that was stopped in the meantime is not opened.
    // Channel and stream kind come from the entry, which lets the first start and a reopen share
    // this method.
    const std::shared_ptr<PluginStream> stream = instance().findStream(handle);
    if (!stream)
        return -1;
    return exports.realPlayV30(pluginLogin, handle, stream->channel, &PluginBridge::onStreamData,
                               0, 0, 0, 0, stream->streamKind);
}

void PluginBridge::reopenLive(const PluginExports &exports, int loginHandle, int pluginLogin)
{
    // The streams are collected first and handled without m_mutex: openLive takes that lock
    // through findStream, and locking it twice on one thread would deadlock.
    std::vector<std::shared_ptr<PluginStream>> live;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &entry : m_streams)
            if (entry.second->loginHandle == loginHandle && !entry.second->playback)
                live.push_back(entry.second);
    }
    for (const std::shared_ptr<PluginStream> &stream : live) {
        int old = 0;
        {
            // Streams that are not Running are left out, as their plug-in handle is either not
            // known yet or already given up.
            std::lock_guard<std::mutex> lock(stream->mutex);
            if (stream->state != PluginStream::Running)
                continue;
            old = stream->pluginHandle;
        }
        // The old play went with the old login; its reader and parser go too.
        exports.stopRealPlay(old, old);
        // The stream stays Running during the reopen, so data of the new play is delivered even
        // before its plug-in handle is stored.
        const int fresh = openLive(exports, pluginLogin, stream->handle);
        bool stoppedMeanwhile = false;
        {
            std::lock_guard<std::mutex> lock(stream->mutex);
            stoppedMeanwhile = stream->state != PluginStream::Running;
            // A failed reopen stores 0 and keeps the stream registered and Running, so the
            // caller's handle stays valid and the next re-login tries it again.
            if (!stoppedMeanwhile)
                stream->pluginHandle = fresh > 0 ? fresh : 0;
        }
        // stopStream ran during the reopen and knew only the old handle. The new play has to be
        // stopped here, or it would go on with nobody left to stop it.
        if (stoppedMeanwhile && fresh > 0)
            exports.stopRealPlay(fresh, fresh);
        if (fresh <= 0)
            qDebug().noquote() << "----PluginBridge---- live stream" << stream->handle
                               << "of login" << loginHandle << "not reopened:" << fresh;
    }
}

int PluginBridge::startPlayback(int loginHandle, int channel, const BRQNET_Time &start,
                                const BRQNET_Time &stop, const StreamTable::Callbacks &callbacks)
{
    int64_t startSeconds = 0;
    int64_t stopSeconds = 0;
    // Times that do not convert are refused before a handle is reserved.
    if (!secondsOfTime(start, startSeconds) || !secondsOfTime(stop, stopSeconds))
        return -1;
    auto entry = std::make_shared<PluginStream>();
    entry->callbacks = callbacks;
    entry->playback = true;
    entry->relay = StreamRelay(startSeconds, stopSeconds);
    // Capturing the two times by reference works because startStream calls the lambda before it
    // returns.
    return startStream(entry, loginHandle,
                       [channel, &start, &stop](const PluginExports &exports, int login,
                                                int handle) {
                           return exports.playBackByTimeV30(handle, login, channel, 0, &start,
                                                            &stop, 0, 0, 0,
                                                            &PluginBridge::onStreamData, 0);
                       });
}

int PluginBridge::stopStream(int handle, bool playback)
{
    std::shared_ptr<PluginStream> stream;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_streams.find(handle);
        // A handle of the other kind is refused and its stream goes on. Since the entry is erased
        // under this lock, a second stop of the same handle gets -1 as well.
        if (found == m_streams.end() || found->second->playback != playback)
            return -1;
        stream = found->second;
        m_streams.erase(found);
    }
    int pluginHandle = 0;
    {
        std::lock_guard<std::mutex> lock(stream->mutex);
        pluginHandle = stream->state == PluginStream::Running ? stream->pluginHandle : 0;
        // Set before the plug-in is told to stop, so data still on its way is dropped from here
        // on.
        stream->state = PluginStream::Stopped;
        stream->settled.notify_all();
    }
    const PluginExports *exports = m_exports;
    if (pluginHandle <= 0 || !exports)
        return 0;
    // Called with no lock held: onStreamData needs both, and a plug-in that waits for its stream
    // thread to finish would otherwise never return.
    return playback ? exports->stopPlayBack(pluginHandle)
                    : exports->stopRealPlay(pluginHandle, pluginHandle);
}

int PluginBridge::searchLan(void *buffer, int *count, int timeoutMs)
{
    const PluginExports *exports = started();
    if (!exports || !buffer || !count || *count <= 0)
        return -1;
    const int capacity = *count;
    // Clears all the records, so those the plug-in does not fill read as empty.
    std::memset(buffer, 0, size_t(capacity) * sizeof(BRQNET_NetDevInfo));
    if (exports->getNetDevInfo(buffer, count, timeoutMs) < 0) {
        *count = 0;
        return -1;
    }
    *count = std::clamp(*count, 0, capacity);
    // The clamp keeps the count within the caller's array: if the plug-in reports 12 for a
    // capacity of 8, the caller sees 8, and a negative count becomes 0.
    return *count;
}

void PluginBridge::onDisconnect(int id, void *, intptr_t)
{
    PluginBridge &bridge = instance();
    {
        std::lock_guard<std::mutex> lock(bridge.m_mutex);
        auto found = bridge.m_devices.find(id);
        // A repeated notice for a device already marked Lost is ignored, so it cannot reset the
        // failure count or push the next retry back.
        if (found == bridge.m_devices.end() || found->second.state != Device::Online)
            return;
        found->second.state = Device::Lost;
        found->second.failures = 0;
        found->second.nextRetryMs = lumora::clock().monotonicMs() + reloginDelayMs(0);
    }
    qDebug().noquote() << "----PluginBridge---- login" << id << "lost its device";
    SdkCore::instance().postLost(id);
}

void PluginBridge::onMessage(int type, int id, const void *data, int length, int, intptr_t)
{
    // The message is read as one state byte per channel. The upper limit bounds the memory kept
    // per device and type and the number of records one message can raise.
    if (!data || length <= 0 || length > 4096)
        return;
    instance().relayAlarm(type, id, static_cast<const uint8_t *>(data), length);
}

void PluginBridge::relayAlarm(int type, int loginHandle, const uint8_t *states, int size)
{
    std::vector<BRQNET_AlarmStatusRecord> changes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Messages for a login that is no longer there are ignored, so a late one cannot bring
        // back the states delDevice erased.
        if (m_devices.count(loginHandle) == 0)
            return;
        // The first message creates an empty entry, and new channels start at 0. A first message
        // of {0, 1, 0} therefore raises one record, for channel 1 with state 1, and the same
        // message again raises none. A shorter message leaves the states of the higher channels
        // alone.
        std::vector<uint8_t> &last = m_alarmStates[{loginHandle, type}];
        if (last.size() < size_t(size))
            last.resize(size_t(size), 0);
        for (int i = 0; i < size; ++i) {
            if (last[size_t(i)] == states[i])
                continue;
            last[size_t(i)] = states[i];
            BRQNET_AlarmStatusRecord record;
            std::memset(&record, 0, sizeof record);
            record.size = int32_t(sizeof record);
            record.loginHandle = loginHandle;
            record.channel = i;
            record.alarmKind = type;
            record.state = states[i];
            changes.push_back(record);
        }
    }
    // The new states are already stored at this point, so a callback registered later hears only
    // of changes after that. The lock is released, which lets the callback call back into the
    // bridge.
    const SdkCore::Callbacks callbacks = SdkCore::instance().callbacks();
    if (!callbacks.onStatus)
        return;
    for (BRQNET_AlarmStatusRecord &record : changes)
        callbacks.onStatus(BRQNET_STATUS_ALARM, &record, callbacks.statusUser);
}

void PluginBridge::onStreamData(int, const StreamDataInfo *data, intptr_t)
{
    if (!data || !data->data || data->length <= 0)
        return;
    const std::shared_ptr<PluginStream> stream = instance().findStream(data->id);
    if (!stream)
        return;
    StreamRelay::Output out;
    {
        std::unique_lock<std::mutex> lock(stream->mutex);
        // Data can come before startStream has stored the plug-in's handle. The wait gives up the
        // lock, so startStream can store it and wake this thread.
        stream->settled.wait(lock, [&] { return stream->state != PluginStream::Starting; });
        if (stream->state != PluginStream::Running)
            return;
        const lumora::Clock &clock = lumora::clock();
        // The wall time goes in as microseconds. The monotonic time is on the same clock the
        // silence check compares with, so changes of the system time do not end a playback.
        out = stream->relay.take(data->data, size_t(data->length), clock.wallMs() * 1000,
                                 clock.monotonicMs());
    }
    // Only the plug-in's one thread of this stream gets here, so the order holds outside
    // the lock, and a callback may stop its own stream.
    const bool live = !stream->playback;
    if (out.streamHeader)
        deliverStreamData(stream->callbacks, live, stream->handle, BRQNET_STREAM_HEADER,
                          out.header, sizeof out.header);
    if (out.data)
        deliverStreamData(stream->callbacks, live, stream->handle, BRQNET_STREAM_FRAME,
                          out.data, out.size);
    // A negative position means there is none to report for this data.
    if (out.position >= 0)
        deliverPosition(stream->callbacks, stream->handle, out.position);
}

void PluginBridge::tick()
{
    retryLost();
    endSilentPlaybacks();
}

bool PluginBridge::hasPending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &entry : m_devices) {
        if (entry.second.state == Device::Lost)
            return true;
    }
    for (const auto &entry : m_streams) {
        // Taken inside m_mutex. Code holding a stream's mutex must not ask for m_mutex, or two
        // threads could block each other.
        std::lock_guard<std::mutex> streamLock(entry.second->mutex);
        if (entry.second->state == PluginStream::Running)
            return true;
    }
    return false;
}

void PluginBridge::endSilentPlaybacks()
{
    std::vector<std::shared_ptr<PluginStream>> ended;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int64_t now = lumora::clock().monotonicMs();
        for (const auto &entry : m_streams) {
            PluginStream &stream = *entry.second;
            std::lock_guard<std::mutex> streamLock(stream.mutex);
            if (stream.state == PluginStream::Running
                && stream.relay.endedBySilence(now, kPlaybackSilenceMs))
                ended.push_back(entry.second);
        }
    }
    // Reported after both locks are released, so the callback can stop its stream. The stream
    // stays registered and Running until the caller does so.
    for (const auto &stream : ended)
        deliverPosition(stream->callbacks, stream->handle, 100);
}

void PluginBridge::retryLost()
{
    // Holds copies, so the slow logouts and logins below run without m_mutex while the map may
    // change.
    std::vector<Device> due;
    const PluginExports *exports = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int64_t now = lumora::clock().monotonicMs();
        for (const auto &entry : m_devices) {
            if (entry.second.state == Device::Lost && entry.second.nextRetryMs <= now)
                due.push_back(entry.second);
        }
        exports = m_exports;
    }
    if (!exports)
        return;
    for (Device &device : due) {
        // The old login is gone on the device's side; the plug-in forgets it too.
        exports->logout(device.pluginHandle);
        SdkDeviceInfo info{};
        const int result = exports->login(device.loginHandle, device.host.c_str(), device.port,
                                          device.user.c_str(), device.password.c_str(), &info,
                                          0);
        bool back = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto found = m_devices.find(device.loginHandle);
            // The device was removed or is no longer Lost after the login ran. The login just made
            // belongs to no entry, so it is given back at once.
            if (found == m_devices.end() || found->second.state != Device::Lost) {
                if (result > 0)
                    exports->logout(result);
                continue;
            }
            Device &kept = found->second;
            if (result > 0) {
                kept.pluginHandle = result;
                kept.info = info;
                kept.state = Device::Online;
                kept.failures = 0;
                back = true;
            } else {
                // A wrong password looks like an absent device here: backing off keeps the
                // retries from locking the account.
                ++kept.failures;
                // Measured from the end of the attempt, so a slow login does not use up the pause.
                // From the loss on, the waits are 1, 2, 4, 8 base intervals and so on up to the
                // limit.
                kept.nextRetryMs = lumora::clock().monotonicMs() + reloginDelayMs(kept.failures);
            }
        }
        // Left until the lock is released, because reopenLive takes m_mutex itself. The online
        // state is posted after the live streams have been tried.
        if (back) {
            qDebug().noquote() << "----PluginBridge---- login" << device.loginHandle
                               << "is back online";
            // Live windows go on under their old handles, as for a framed device.
            reopenLive(*exports, device.loginHandle, result);
            SdkCore::instance().postLoginState(device.loginHandle, BRQNET_LOGIN_ONLINE, 0);
        }
    }
}

void PluginBridge::cleanUpAtExit()
{
    instance().cleanUp();
}

void PluginBridge::cleanUp()
{
    // Held to the end, so started() cannot bring the plug-in up again halfway through.
    std::lock_guard<std::mutex> startLock(m_startMutex);
    const PluginExports *exports = m_exports;
    if (m_started && exports) {
        // The plug-in is shut down while the maps are still filled, so callbacks it makes on the
        // way still find their entries.
        exports->stopListen(m_listenHandle, 0);
        exports->cleanUp();
    }
    // The loaded library is kept, so a later started() only has to initialise it again.
    m_started = false;
    m_listenHandle = 0;
    std::map<int, std::shared_ptr<PluginStream>> streams;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices.clear();
        m_alarmStates.clear();
        streams.swap(m_streams);
    }
    // The streams were swapped out under m_mutex and are settled under their own locks. Marking
    // them Stopped releases plug-in threads still waiting for a start to finish.
    for (auto &entry : streams) {
        std::lock_guard<std::mutex> lock(entry.second->mutex);
        entry.second->state = PluginStream::Stopped;
        entry.second->settled.notify_all();
    }
}

} // namespace brqnet

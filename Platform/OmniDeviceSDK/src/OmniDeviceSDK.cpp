// The OD_SDK functions over ONVIF: one registry of logins and plays behind one lock, which no
// callback and no network exchange ever runs under.

#include "OmniDeviceSDK.h"

#include "Device.h"
#include "Discovery.h"
#include "PullLoop.h"
#include "RecordSearch.h"
#include "SoapClient.h"
#include "StreamReader.h"

#include "lumora/Clock.h"
#include "lumora/ClockWaiter.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <condition_variable>
#include <thread>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <vector>

using odsdk::Device;
using odsdk::StreamReader;
using odsdk::XmlNode;

namespace {

// What stopping needs to know about a running reader: the login it belongs to, so a logout can
// find it, and its kind, so a live handle cannot be stopped as a playback or the reverse.
struct Play
{
    int login = 0;
    bool playback = false;
    std::unique_ptr<StreamReader> reader;
};

// Everything that lives from OD_SDK_Init to OD_SDK_Cleanup. Members are used under g_mutex while
// g_state owns the object; Cleanup moves it out and takes it apart without the lock once the
// keep-alive thread has been joined.
struct State
{
    std::unique_ptr<odsdk::SoapClient> soap;
    OD_DisconnectCallback onDisconnect = nullptr;
    intptr_t disconnectUser = 0;
    OD_AlarmCallback onAlarm = nullptr;
    intptr_t alarmUser = 0;
    int alarmPort = 0;
    // Shared ownership lets an exchange already under way keep its Device after a logout has
    // removed it from the map.
    std::map<int, std::shared_ptr<Device>> logins;
    std::map<int, Play> plays;
    // Readers stopped from their own callback, joined later from another thread.
    std::vector<std::unique_ptr<StreamReader>> retired;
    // The keep-alive: checks every login each period of the shared clock.
    std::thread keepAlive;
    lumora::ClockWaiter keepAliveWaiter;
    bool stopping = false;
    // Failed checks in a row by login handle. A missing entry reads as 0 through operator[]; at 3
    // the login counts as lost and stays so until logout, because it is not checked again.
    std::map<int, int> failedChecks;
    // Open listens, and the pull loop of every login that offers events while one is open.
    std::set<int> listens;
    int nextListen = 1;
    int pullWaitSeconds = 10; // the longest wait of one pull, from the last listen
    // Keyed by login handle, so a login has at most one loop however many listens are open.
    std::map<int, std::unique_ptr<odsdk::PullLoop>> pulls;
};

std::mutex g_mutex;
std::unique_ptr<State> g_state;
// Logins and plays draw from the same counter, so no number stands for both. Starting at 1 leaves
// negative numbers for error codes and for the second SOAP session of a Device. Listen handles
// have a counter of their own.
std::atomic<int> g_nextHandle{1};

int nextHandle()
{
    return g_nextHandle.fetch_add(1);
}

// Joins readers that were stopped from their own thread; the lock is not held.
void joinRetired(std::vector<std::unique_ptr<StreamReader>> &retired)
{
    for (auto &reader : retired)
        reader->join();
    retired.clear();
}

// Called with the lock held. Takes out the readers that the current thread may join; one whose own
// thread is the caller stays in the list, since a thread joining itself would never finish.
std::vector<std::unique_ptr<StreamReader>> takeRetired(State &state)
{
    std::vector<std::unique_ptr<StreamReader>> joinable;
    for (auto it = state.retired.begin(); it != state.retired.end();) {
        if ((*it)->onOwnThread()) {
            ++it;
        } else {
            joinable.push_back(std::move(*it));
            it = state.retired.erase(it);
        }
    }
    return joinable;
}

// Null means either no initialization or an unknown handle, so callers test initialized() first to
// tell the two apart.
std::shared_ptr<Device> findLogin(int handle, odsdk::SoapClient **soap = nullptr)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_state)
        return nullptr;
    if (soap)
        *soap = g_state->soap.get();
    auto found = g_state->logins.find(handle);
    return found == g_state->logins.end() ? nullptr : found->second;
}

bool initialized()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state != nullptr;
}

// Qt Network needs an application object for its event loop; a host program brings its own.
void ensureApplication()
{
    // An existing application object is left alone. Otherwise QCoreApplication keeps references to
    // argc and argv for as long as it lives, so these are static, and the object is never deleted.
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "OmniDeviceSDK";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application = new QCoreApplication(argc, argv);
    Q_UNUSED(application);
}

QString streamUrl(const QString &uri, const Device &device, QString *loggable)
{
    QUrl url(uri);
    // The log form is taken before the credentials go in, so they are not part of what it is made
    // from. The function is qualified because the parameter has the same name.
    if (loggable)
        *loggable = odsdk::loggable(url);
    url.setUserName(device.user());
    url.setPassword(device.password());
    // Encoding matters for credentials with reserved characters: a password p@ss becomes p%40ss,
    // and its @ is not read as the start of the host.
    return QString::fromUtf8(url.toEncoded());
}

// Every login is checked once a period of the shared clock; a pull loop whose exchanges answer
// counts as the check. Three failed checks in a row mark the login lost and call the
// disconnect callback once. Logging in again is the caller's business.
void keepAlive(State *state)
{
    const int64_t period = odsdk::keepAliveMs();
    int64_t due = lumora::clock().monotonicMs() + period;
    std::unique_lock<std::mutex> lock(g_mutex);
    for (;;) {
        // The wait can end early when Cleanup wakes it, so both conditions are tested again. The
        // lock is dropped meanwhile, or no other SDK call could get through. The raw state pointer
        // stays valid because Cleanup joins this thread before it destroys the object.
        while (!state->stopping && lumora::clock().monotonicMs() < due) {
            lock.unlock();
            state->keepAliveWaiter.waitUntil(lumora::Due::atMonotonicMs(due));
            lock.lock();
        }
        if (state->stopping)
            return;
        // Counted from now rather than from the old due time, so a late round is not followed by
        // extra ones to catch up. A round that itself outlasts the period is followed by the next
        // at once.
        due = lumora::clock().monotonicMs() + period;
        struct Check { std::shared_ptr<Device> device; bool pulled; };
        // The list is gathered under the lock and worked through without it, since a check may
        // wait on the network. Each entry holds a shared pointer, so a logout meanwhile cannot
        // destroy the Device.
        std::vector<Check> checks;
        for (const auto &login : state->logins) {
            // Lost logins are left out, which keeps their count at 3 and their disconnect callback
            // from repeating.
            if (state->failedChecks[login.first] >= 3)
                continue;
            auto pull = state->pulls.find(login.first);
            const bool pulled = pull != state->pulls.end() && pull->second->answering();
            checks.push_back({login.second, pulled});
        }
        lock.unlock();
        for (const Check &check : checks) {
            const bool alive = check.pulled || check.device->check() == 0;
            const int handle = check.device->handle();
            OD_DisconnectCallback onDisconnect = nullptr;
            intptr_t user = 0;
            {
                // The check may have taken seconds, so the state is read afresh: a clean-up ends
                // the thread, and a login that has gone is skipped without a new failedChecks
                // entry.
                std::lock_guard<std::mutex> relock(g_mutex);
                if (state->stopping)
                    return;
                if (!state->logins.count(handle))
                    continue;
                // One success wipes the count: fail, fail, success, fail gives 1, 2, 0, 1. Only an
                // unbroken third failure reaches 3.
                int &failed = state->failedChecks[handle];
                failed = alive ? 0 : failed + 1;
                if (failed == 3) {
                    onDisconnect = state->onDisconnect;
                    user = state->disconnectUser;
                    qWarning("----OmniDeviceSDK---- login %d lost its device", handle);
                }
            }
            // Runs without the lock, so the callback can call functions such as OD_SDK_Logout,
            // which take it. It runs on the keep-alive thread, the one that OD_SDK_Cleanup joins.
            if (onDisconnect)
                onDisconnect(handle, 0, 0, user);
        }
        lock.lock();
    }
}

// Takes the play out of the map under the lock, so of two callers only one gets the reader, and
// normally stops it after the lock is released. A call from the reader's own callback cannot wait
// for that thread, so the reader is parked in `retired` and joined by a later stop or by Cleanup.
int stopPlay(int handle, bool playback)
{
    std::unique_ptr<StreamReader> reader;
    std::vector<std::unique_ptr<StreamReader>> joinable;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_state)
            return OD_ERR_NOT_INITIALIZED;
        auto found = g_state->plays.find(handle);
        // A handle of the other kind is treated like an unknown one and keeps running;
        // OD_SDK_Logout relies on this when it tries both kinds.
        if (found == g_state->plays.end() || found->second.playback != playback)
            return OD_ERR_ARGUMENT;
        reader = std::move(found->second.reader);
        g_state->plays.erase(found);
        // Earlier retired readers are collected before this one may be added, so it cannot end up
        // in the list joined below.
        joinable = takeRetired(*g_state);
        if (reader->onOwnThread()) {
            reader->stop();
            g_state->retired.push_back(std::move(reader));
        }
    }
    // Empty after the move into `retired`; that reader has been stopped already.
    if (reader)
        reader->stop();
    joinRetired(joinable);
    return 0;
}

// Starts the login's pull loop; the lock is held.
void startPull(State &state, const std::shared_ptr<Device> &device)
{
    // Does nothing for a login without an events service or with a loop already there, so callers
    // can pass every login without checking.
    if (device->events.isEmpty() || state.pulls.count(device->handle()))
        return;
    const int handle = device->handle();
    // The lambda keeps only the handle and looks up g_state at each event. A callback changed
    // later therefore applies to loops already running, and after Cleanup the event is dropped.
    state.pulls[handle] = std::make_unique<odsdk::PullLoop>(
        device, state.pullWaitSeconds, [handle](int type, const std::vector<int32_t> &states) {
            OD_AlarmCallback onAlarm = nullptr;
            intptr_t user = 0;
            {
                std::lock_guard<std::mutex> lock(g_mutex);
                // With no listen open the event goes nowhere, which covers one that arrives while
                // its loop is being stopped.
                if (g_state && !g_state->listens.empty()) {
                    onAlarm = g_state->onAlarm;
                    user = g_state->alarmUser;
                }
            }
            // Called without the lock. The size is in bytes, so four states are passed as 16, and
            // the data belongs to the loop's vector, so a callback that needs it later has to copy
            // it.
            if (onAlarm)
                onAlarm(type, handle, states.data(), int(states.size() * sizeof(int32_t)), 0, 0,
                        user);
        });
}

// Registers a reader for the login and starts it: the handle, or a negative code.
int startReader(int loginHandle, const StreamReader::Setup &setup, OD_DataCallback onData,
                intptr_t user, bool playback)
{
    const int handle = nextHandle();
    // Tells the reader whether its login still exists and is not lost. The lambda takes g_mutex,
    // which is not recursive, so it must not be called on this thread while the lock below is
    // held; that includes start().
    auto reader = std::make_unique<StreamReader>(handle, setup, onData, user, [loginHandle]() {
        std::lock_guard<std::mutex> lock(g_mutex);
        return g_state && g_state->logins.count(loginHandle)
            && g_state->failedChecks[loginHandle] < 3;
    });
    StreamReader *started = reader.get();
    std::lock_guard<std::mutex> lock(g_mutex);
    // The login was last seen before an exchange with the device and may have been logged out
    // since. The reader is then destroyed without having been started.
    if (!g_state || !g_state->logins.count(loginHandle))
        return OD_ERR_ARGUMENT;
    Play &play = g_state->plays[handle];
    play.login = loginHandle;
    play.playback = playback;
    play.reader = std::move(reader);
    // Started under the lock, so a stop or logout cannot find the play before its reader runs. The
    // raw pointer is needed because ownership has moved into the map.
    started->start();
    return handle;
}

} // namespace

OD_SDK_API int OD_SDK_Init(OD_DisconnectCallback onDisconnect, intptr_t user)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // A second call succeeds but changes nothing: the first callback and user value stay in force.
    if (g_state)
        return 0;
    ensureApplication();
    g_state = std::make_unique<State>();
    g_state->soap = std::make_unique<odsdk::SoapClient>();
    g_state->onDisconnect = onDisconnect;
    g_state->disconnectUser = user;
    // Started last, when the client and callback are in place. The new thread soon needs g_mutex
    // and waits there until this function returns.
    g_state->keepAlive = std::thread(&keepAlive, g_state.get());
    return 0;
}

OD_SDK_API int OD_SDK_SetAlarmPort(int value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_state)
        return OD_ERR_NOT_INITIALIZED;
    // Pull-point events need no local port: the value is only kept.
    g_state->alarmPort = value;
    return 0;
}

OD_SDK_API int OD_SDK_Cleanup()
{
    std::unique_ptr<State> state;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_state)
            return OD_ERR_NOT_INITIALIZED;
        // From here on the other functions find no state and report that nothing is initialized.
        // The teardown then runs without the lock, which the threads being waited for may need
        // before they can end.
        state = std::move(g_state);
        // Set under the lock because the keep-alive thread reads it there. Clearing the callbacks
        // keeps a round that is under way from reporting a disconnect.
        state->stopping = true;
        state->onDisconnect = nullptr;
        state->onAlarm = nullptr;
    }
    // The wake comes before the join, which otherwise would last until the next period is due.
    // After the join the keep-alive thread no longer touches the maps, so they can be walked
    // without the lock.
    state->keepAliveWaiter.wake();
    state->keepAlive.join();
    // Everything is told to end first, so the waits overlap.
    for (auto &pull : state->pulls)
        pull.second->requestStop();
    for (auto &play : state->plays)
        play.second.reader->requestStop();
    for (auto &pull : state->pulls)
        pull.second->stop();
    // Loops and readers go before the logins and the logins before the client: a loop was given
    // its Device, and ~Device still ends its sessions through the client.
    state->pulls.clear();
    for (auto &play : state->plays)
        play.second.reader->stop();
    state->plays.clear();
    joinRetired(state->retired);
    state->logins.clear();
    state->soap.reset();
    return 0;
}

OD_SDK_API int OD_SDK_Login(const char *address, uint16_t port, const char *user,
                            const char *password, int mode, OdDeviceInfo *info)
{
    odsdk::SoapClient *soap = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_state)
            return OD_ERR_NOT_INITIALIZED;
        // Remembered so that the end of the login can tell whether the same initialization is
        // still in force.
        soap = g_state->soap.get();
    }
    if (!address || !*address || !user || !password || mode != 1 || port == 0)
        return OD_ERR_ARGUMENT;
    // The number is taken before the login because the Device names its SOAP sessions by it. A
    // failed login uses it up.
    const int handle = nextHandle();
    auto device = std::make_shared<Device>(*soap, handle, QString::fromUtf8(address), port,
                                           QString::fromUtf8(user), QString::fromUtf8(password));
    // Several network exchanges, run without the lock; until they succeed, no other thread can see
    // this Device.
    const int code = device->login();
    if (code != 0)
        return code;
    std::lock_guard<std::mutex> lock(g_mutex);
    // A clean-up while the login ran leaves nothing to add it to.
    if (!g_state || g_state->soap.get() != soap)
        return OD_ERR_NOT_INITIALIZED;
    // Filled only on success; after an error the caller's structure is untouched.
    if (info) {
        info->channels = device->channels();
        info->alarmInputs = device->inputs();
    }
    g_state->logins[handle] = device;
    // A login made while a listen is open joins it here; those made earlier are picked up by
    // OD_SDK_StartListen.
    if (!g_state->listens.empty())
        startPull(*g_state, device);
    return handle;
}

OD_SDK_API int OD_SDK_Logout(int loginHandle)
{
    // These are declared outside the locked block so that they outlive it: if `device` is the last
    // reference, ~Device runs after the lock is released.
    std::vector<int> plays;
    std::shared_ptr<Device> device;
    std::unique_ptr<odsdk::PullLoop> stopped;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_state)
            return OD_ERR_NOT_INITIALIZED;
        auto found = g_state->logins.find(loginHandle);
        if (found == g_state->logins.end())
            return OD_ERR_ARGUMENT;
        device = found->second;
        g_state->logins.erase(found);
        g_state->failedChecks.erase(loginHandle);
        auto pull = g_state->pulls.find(loginHandle);
        if (pull != g_state->pulls.end()) {
            stopped = std::move(pull->second);
            g_state->pulls.erase(pull);
        }
        // Only the handles are noted here, since stopPlay() takes the lock itself.
        for (const auto &play : g_state->plays)
            if (play.second.login == loginHandle)
                plays.push_back(play.first);
    }
    // Stopped without the lock, because the loop's callback needs it to finish an event under way.
    if (stopped)
        stopped->stop();
    for (int play : plays) {
        // The kind was not noted, so live is tried first and then playback. A play that someone
        // else has stopped meanwhile fails both, which does no harm.
        if (stopPlay(play, false) != 0)
            stopPlay(play, true);
    }
    return 0;
}

OD_SDK_API int OD_SDK_SetDVRMessCallBack(OD_AlarmCallback onAlarm, intptr_t user)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_state)
        return OD_ERR_NOT_INITIALIZED;
    // The pair changes under one lock, so an event cannot combine a new callback with an old user
    // value. Null turns alarms off while the loops go on.
    g_state->onAlarm = onAlarm;
    g_state->alarmUser = user;
    return 0;
}

OD_SDK_API int OD_SDK_StartListen(int value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_state)
        return OD_ERR_NOT_INITIALIZED;
    if (value < 0)
        return OD_ERR_ARGUMENT;
    // Zero selects 10 seconds. The value goes to loops built from now on; startPull() leaves a
    // login's existing loop as it is.
    g_state->pullWaitSeconds = value == 0 ? 10 : value;
    const int handle = g_state->nextListen++;
    g_state->listens.insert(handle);
    for (const auto &login : g_state->logins)
        startPull(*g_state, login.second);
    return handle;
}

OD_SDK_API int OD_SDK_StopListen(int listenHandle)
{
    std::map<int, std::unique_ptr<odsdk::PullLoop>> stopped;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_state)
            return OD_ERR_NOT_INITIALIZED;
        if (!g_state->listens.erase(listenHandle))
            return OD_ERR_ARGUMENT;
        // Only the last listen to close ends the loops. The swap takes them out under the lock and
        // they are stopped after it, since a loop delivering an event needs the same lock.
        if (g_state->listens.empty())
            stopped.swap(g_state->pulls);
    }
    for (auto &pull : stopped)
        pull.second->stop();
    return 0;
}

OD_SDK_API int OD_SDK_RealPlay(int loginHandle, int channel, OD_DataCallback onData,
                               intptr_t user, int option)
{
    if (!initialized())
        return OD_ERR_NOT_INITIALIZED;
    // The shared pointer keeps the Device through the exchange below even if the login ends;
    // startReader() then refuses the vanished login.
    const std::shared_ptr<Device> device = findLogin(loginHandle);
    if (!device || !onData)
        return OD_ERR_ARGUMENT;
    QString uri;
    const int code = device->streamUri(channel, option, uri);
    if (code != 0)
        return code;
    StreamReader::Setup setup;
    setup.url = streamUrl(uri, *device, &setup.loggableUrl);
    return startReader(loginHandle, setup, onData, user, false);
}

OD_SDK_API int OD_SDK_StopRealPlay(int playHandle)
{
    return stopPlay(playHandle, false);
}

OD_SDK_API int OD_SDK_PTZControl(int loginHandle, int channel, int command, int value1,
                                 int value2, int, int flag)
{
    if (!initialized())
        return OD_ERR_NOT_INITIALIZED;
    const std::shared_ptr<Device> device = findLogin(loginHandle);
    if (!device || channel < 0 || channel >= device->channels())
        return OD_ERR_ARGUMENT;
    // value1 counts unless it is 0, then value2 does, held to 1 through 8. So 0 and 4 give speed 4
    // and velocity 0.5, a value1 of 20 gives 1, and -3 gives 0.125.
    const int speed = std::min(std::max(value1 != 0 ? value1 : value2, 1), 8);
    const QString velocity = QString::number(speed / 8.0);
    const QString minus = QStringLiteral("-") + velocity;
    struct Direction { int command; int x; int y; };
    // Signs per command, with x positive to the right and y positive upwards. Command 34 at speed
    // 4 becomes x 0.5 and y -0.5.
    static const Direction directions[] = {{0, 0, 1},  {1, 0, -1}, {2, -1, 0}, {3, 1, 0},
                                           {32, -1, 1}, {33, 1, 1}, {34, 1, -1}, {35, -1, -1}};
    auto axis = [&](int sign) {
        return sign == 0 ? QStringLiteral("0") : sign > 0 ? velocity : minus;
    };
    const bool isDirection = std::any_of(std::begin(directions), std::end(directions),
                                         [&](const Direction &d) { return d.command == command; });
    const bool isZoom = command == 4 || command == 5;
    const bool isFocus = command == 7 || command == 8;
    const bool isPreset = command >= 16 && command <= 18;
    if (!isDirection && !isZoom && !isFocus && !isPreset)
        return OD_ERR_UNSUPPORTED;
    // Focus belongs to the imaging service and everything else here to the PTZ service, so each
    // command needs only its own one to be present.
    if ((isFocus && device->imaging.isEmpty()) || (!isFocus && device->ptz.isEmpty())) {
        qWarning("----OmniDeviceSDK::PTZControl---- login %d cannot do command %d", loginHandle,
                 command);
        return OD_ERR_UNSUPPORTED;
    }
    // For moves, 0 starts and 1 stops. Preset commands act the same with either value, but another
    // value is refused for them too.
    if (flag != 0 && flag != 1)
        return OD_ERR_ARGUMENT;
    XmlNode reply;
    if (isFocus) {
        // Imaging requests name the video source, PTZ requests a media profile, so focus also
        // works on a channel without an H.264 profile. The channel was range-checked above.
        const QString source = odsdk::xmlEscape(device->sources()[channel]);
        const QString body = flag == 1
            ? QStringLiteral("<timg:Stop><timg:VideoSourceToken>%1</timg:VideoSourceToken>"
                             "</timg:Stop>").arg(source)
            : QStringLiteral("<timg:Move><timg:VideoSourceToken>%1</timg:VideoSourceToken>"
                             "<timg:Focus><tt:Continuous><tt:Speed>%2</tt:Speed></tt:Continuous>"
                             "</timg:Focus></timg:Move>")
                  .arg(source, command == 7 ? minus : velocity);
        return device->call(device->imaging, body, reply);
    }
    QVector<odsdk::Profile> profiles = device->h264Profiles(channel);
    if (profiles.isEmpty())
        return OD_ERR_UNSUPPORTED;
    // The channel's first H.264 profile stands for the channel in every PTZ request.
    const QString profile = odsdk::xmlEscape(profiles.front().token);
    if (isDirection || isZoom) {
        // A stop names only the axis of its command, so ending a zoom leaves a pan or tilt
        // running, and the other way round.
        if (flag == 1)
            return device->call(
                device->ptz,
                QStringLiteral("<tptz:Stop><tptz:ProfileToken>%1</tptz:ProfileToken>"
                               "<tptz:PanTilt>%2</tptz:PanTilt><tptz:Zoom>%3</tptz:Zoom>"
                               "</tptz:Stop>")
                    .arg(profile, isZoom ? QStringLiteral("false") : QStringLiteral("true"),
                         isZoom ? QStringLiteral("true") : QStringLiteral("false")),
                reply);
        QString move;
        if (isZoom) {
            move = QStringLiteral("<tt:Zoom x=\"%1\"/>").arg(command == 4 ? velocity : minus);
        } else {
            for (const Direction &d : directions)
                if (d.command == command)
                    move = QStringLiteral("<tt:PanTilt x=\"%1\" y=\"%2\"/>").arg(axis(d.x), axis(d.y));
        }
        return device->call(device->ptz,
                            QStringLiteral("<tptz:ContinuousMove><tptz:ProfileToken>%1"
                                           "</tptz:ProfileToken><tptz:Velocity>%2</tptz:Velocity>"
                                           "</tptz:ContinuousMove>")
                                .arg(profile, move),
                            reply);
    }
    // Presets are named by their number on the device.
    const QString name = QString::number(value2);
    // The device assigns its own tokens, so the list is fetched for each preset command and
    // searched for the entry whose name is the number, such as "5". If several share the name, the
    // last one is used.
    int code = device->call(
        device->ptz,
        QStringLiteral("<tptz:GetPresets><tptz:ProfileToken>%1</tptz:ProfileToken>"
                       "</tptz:GetPresets>").arg(profile),
        reply);
    if (code != 0)
        return code;
    QString token;
    for (const XmlNode *preset : reply.all(QStringLiteral("Preset")))
        if (preset->textAt(QStringLiteral("Name")) == name)
            token = preset->attribute(QStringLiteral("token"));
    if (command == 17) {
        // With a token the device overwrites that preset; without one it is asked to create a new
        // preset under this name.
        const QString tokenXml = token.isEmpty()
            ? QString()
            : QStringLiteral("<tptz:PresetToken>%1</tptz:PresetToken>").arg(odsdk::xmlEscape(token));
        return device->call(device->ptz,
                            QStringLiteral("<tptz:SetPreset><tptz:ProfileToken>%1"
                                           "</tptz:ProfileToken><tptz:PresetName>%2"
                                           "</tptz:PresetName>%3</tptz:SetPreset>")
                                .arg(profile, name, tokenXml),
                            reply);
    }
    // Only setting can create a preset; going to one or removing it needs an entry that exists.
    if (token.isEmpty()) {
        qWarning("----OmniDeviceSDK::PTZControl---- login %d has no preset %s", loginHandle,
                 qPrintable(name));
        return OD_ERR_ARGUMENT;
    }
    const QString action = command == 16 ? QStringLiteral("GotoPreset")
                                         : QStringLiteral("RemovePreset");
    // The first marker appears in both the opening and closing element name, and one arg() call
    // fills both, so the two requests share a template.
    return device->call(device->ptz,
                        QStringLiteral("<tptz:%1><tptz:ProfileToken>%2</tptz:ProfileToken>"
                                       "<tptz:PresetToken>%3</tptz:PresetToken></tptz:%1>")
                            .arg(action, profile, odsdk::xmlEscape(token)),
                        reply);
}

OD_SDK_API int OD_SDK_QueryRecord(int loginHandle, int channel, uint32_t start, uint32_t end,
                                  int capacity, int timeoutSeconds, OdRecordInfo *records,
                                  int *found)
{
    if (!initialized())
        return OD_ERR_NOT_INITIALIZED;
    const std::shared_ptr<Device> device = findLogin(loginHandle);
    // A null `records` is allowed with capacity 0, which lets a caller ask only for the count.
    // Equal start and end are accepted here, unlike in OD_SDK_StartRecord.
    if (!device || !found || capacity < 0 || (capacity > 0 && !records) || end < start)
        return OD_ERR_ARGUMENT;
    *found = 0;
    QString recording;
    int64_t earliest = 0;
    int code = odsdk::findRecording(*device, channel, recording, earliest);
    std::vector<odsdk::Segment> segments;
    if (code == 0)
        code = odsdk::findSegments(*device, recording, start, end, timeoutSeconds, segments);
    if (code != 0)
        return code;
    // Fills at most `capacity` entries, while `found` gets the full number: 12 segments with room
    // for 10 fill 10 and report 12, so the caller can see that some were left out.
    for (size_t i = 0; i < segments.size() && int(i) < capacity; ++i) {
        records[i].channel = channel;
        records[i].recordType = 0;
        records[i].start = segments[i].start;
        records[i].stop = segments[i].stop;
    }
    *found = int(segments.size());
    return 0;
}

OD_SDK_API int OD_SDK_StartRecord(int loginHandle, int channel, uint32_t start, uint32_t end,
                                  OD_DataCallback onData, intptr_t user)
{
    if (!initialized())
        return OD_ERR_NOT_INITIALIZED;
    const std::shared_ptr<Device> device = findLogin(loginHandle);
    if (!device || !onData || end <= start)
        return OD_ERR_ARGUMENT;
    QString recording;
    int64_t earliest = 0;
    int code = odsdk::findRecording(*device, channel, recording, earliest);
    if (code != 0)
        return code;
    // The recording search and the replay are separate services, so a device may list recordings
    // and still be unable to play them.
    if (device->replay.isEmpty()) {
        qWarning("----OmniDeviceSDK::StartRecord---- login %d offers no replay", loginHandle);
        return OD_ERR_UNSUPPORTED;
    }
    XmlNode reply;
    code = device->call(
        device->replay,
        QStringLiteral("<trp:GetReplayUri><trp:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream>"
                       "<tt:Transport><tt:Protocol>RTSP</tt:Protocol></tt:Transport>"
                       "</trp:StreamSetup><trp:RecordingToken>%1</trp:RecordingToken>"
                       "</trp:GetReplayUri>")
            .arg(odsdk::xmlEscape(recording)),
        reply);
    // Here the address is a direct child of the reply, whereas streamUri() finds it inside
    // MediaUri.
    const QString uri = reply.textAt(QStringLiteral("Uri"));
    if (code == 0 && (reply.name != QLatin1String("GetReplayUriResponse")
                      || !uri.startsWith(QLatin1String("rtsp://")))) {
        qWarning("----OmniDeviceSDK::StartRecord---- the device gave no RTSP replay address");
        code = OD_ERR_DEVICE;
    }
    if (code != 0)
        return code;
    // The replay is asked for by npt range: positions count from the recording's earliest time.
    StreamReader::Setup setup;
    setup.url = streamUrl(uri, *device, &setup.loggableUrl);
    setup.live = false;
    // With an earliest time of 1000, a request for 1600 to 1900 becomes seconds 600 to 900. A
    // start before the recording, such as 400, is raised to 0.
    setup.seekSeconds = double(std::max<int64_t>(0, int64_t(start) - earliest));
    setup.endSeconds = int64_t(end) - earliest;
    return startReader(loginHandle, setup, onData, user, true);
}

OD_SDK_API int OD_SDK_StopRecord(int playbackHandle)
{
    // Unlike the other functions, this one returns 1 for success and 0 for any failure, including
    // a missing initialization.
    return stopPlay(playbackHandle, true) == 0 ? 1 : 0;
}

OD_SDK_API int OD_SDK_SearchDevices(void *buffer, int bufferSize, int *bytes, int timeoutMs,
                                    int)
{
    if (!initialized())
        return OD_ERR_NOT_INITIALIZED;
    if (!buffer || !bytes || bufferSize < 0 || timeoutMs < 0)
        return OD_ERR_ARGUMENT;
    *bytes = 0;
    // Blocks for the entire time-out, without the lock, so other SDK calls go on meanwhile. No
    // login is needed.
    const QVector<odsdk::Found> found = odsdk::discover(timeoutMs);
    auto *entries = static_cast<OdSearchEntry *>(buffer);
    // Whole entries only: a buffer smaller than one entry has room for none, and devices beyond
    // the room are dropped without an error.
    const int room = bufferSize / int(sizeof(OdSearchEntry));
    int written = 0;
    for (const odsdk::Found &device : found) {
        if (written >= room)
            break;
        OdSearchEntry &entry = entries[written++];
        std::memset(&entry, 0, sizeof entry);
        entry.valid = 1;
        // qstrncpy() cuts a host that is too long and still ends it with a null byte. The
        // temporary UTF-8 text lives until the end of this statement, long enough for the copy.
        qstrncpy(entry.address, device.host.toUtf8().constData(), sizeof entry.address);
        entry.port = device.port;
    }
    *bytes = written * int(sizeof(OdSearchEntry));
    return 0;
}

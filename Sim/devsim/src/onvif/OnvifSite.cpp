/*
 * Runs the ONVIF devices of a site on one dedicated thread and lets other threads talk to them.
 * start parses the configuration and makes the clips on the caller's thread, then builds the host,
 * hands it to the new thread and has it listen there. Later work on the host goes through
 * runOnHostThread, which blocks until the call is done, while port lookups read lists that start
 * filled. stop takes everything down in reverse and also cleans up after a failed start.
 */
#include "OnvifSite.h"

#include "OnvifHost.h"

#include "lumora/Clock.h"
#include "lumora/EventLoopThread.h"
#include "lumora/QueuedCalls.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace devsim {
namespace onvif {

bool OnvifSite::isOnvif(const DeviceConfig &device)
{
    return device.vendorKind == vendorKindOf(QStringLiteral("onvif"));
}

bool OnvifSite::takes(const std::string &verb)
{
    static const std::set<std::string> verbs = {"drop", "refuse", "accept", "mute", "unmute",
                                                "restart", "password", "alarm", "ptz", "onvif",
                                                "rtspdrop", "state"};
    return verbs.count(verb) > 0;
}

OnvifSite::OnvifSite() = default;

OnvifSite::~OnvifSite()
{
    stop();
}

bool OnvifSite::start(const SiteConfig &config, QString &error)
{
    std::vector<OnvifHost::Setup> setups;
    ClipLibrary clips;
    const int64_t now = lumora::clock().wallSeconds();
    for (const DeviceConfig &device : config.devices) {
        if (!isOnvif(device))
            continue;
        OnvifHost::Setup setup;
        setup.device = device;
        if (!parseStreamConfig(device, now, setup.streams, error)
            || !parseOnvifConfig(device, setup.streams, setup.onvif, error))
            return false;
        // The clips are made before serving, so no request waits for ffmpeg.
        for (const auto &channel : setup.streams.profiles) {
            for (const ClipSpec &spec : channel) {
                if (setup.clips.count(spec.text()))
                    continue;
                std::shared_ptr<const Clip> clip = clips.clip(spec, error);
                if (!clip)
                    return false;
                setup.clips[spec.text()] = clip;
            }
        }
        setups.push_back(std::move(setup));
    }
    // With no device and no discovery port, success comes without a thread; command then answers
    // ERR and port lookups give -1.
    if (setups.empty() && config.wsDiscoveryPort < 0)
        return true;
    // Taken now because setups is moved into the host below; the order is kept, so names[i]
    // belongs to port index i.
    std::vector<std::string> names;
    for (const auto &setup : setups)
        names.push_back(setup.device.name);
    m_thread = new lumora::EventLoopThread;
    m_thread->setObjectName(QStringLiteral("devsim-onvif"));
    m_host = new OnvifHost;
    // Moved before the thread starts, and start() is called over there, so that the sockets and
    // timer are used on the thread they belong to.
    m_host->moveToThread(m_thread);
    m_calls = new lumora::QueuedCalls;
    m_calls->moveToThread(m_thread);
    m_thread->start();
    bool started = false;
    // The lambda writes members and locals of this thread by reference. That needs no lock, as the
    // caller is blocked until it has finished.
    runOnHostThread([&]() {
            started = m_host->start(std::move(setups), config.wsDiscoveryPort, error);
            for (size_t i = 0; started && i < names.size(); ++i) {
                m_httpPorts.emplace_back(names[i], m_host->httpPort(i));
                m_rtspPorts.emplace_back(names[i], m_host->rtspPort(i));
            }
            m_wsDiscoveryPort = started ? m_host->wsDiscoveryPort() : -1;
        });
    if (!started) {
        stop();
        return false;
    }
    return true;
}

void OnvifSite::stop()
{
    // Makes a second stop harmless, such as the destructor's after an explicit one or after a
    // failed start.
    if (!m_thread)
        return;
    OnvifHost *host = m_host;
    lumora::EventLoopThread *thread = m_thread;
    // The host goes with the loop's last call, on its own thread.
    const bool queued = m_calls->post([host, thread]() {
        delete host;
        thread->quit();
    });
    // The queue took no call, so the loop is told to quit directly and the host is deleted below,
    // once the thread has ended and cannot be using it.
    if (!queued)
        thread->quit();
    // Must come before the deletes that follow: until the thread has ended it may still be running
    // calls from m_calls.
    thread->waitEnded();
    if (!queued)
        delete host;
    m_host = nullptr;
    delete m_calls;
    m_calls = nullptr;
    delete thread;
    m_thread = nullptr;
    m_httpPorts.clear();
    m_rtspPorts.clear();
    m_wsDiscoveryPort = -1;
}

int OnvifSite::httpPort(const std::string &name) const
{
    for (const auto &entry : m_httpPorts) {
        if (entry.first == name)
            return entry.second;
    }
    // Also the answer before start and after stop, when the list is empty.
    return -1;
}

int OnvifSite::rtspPort(const std::string &name) const
{
    for (const auto &entry : m_rtspPorts) {
        if (entry.first == name)
            return entry.second;
    }
    return -1;
}

std::string OnvifSite::command(const std::string &line)
{
    if (!m_host)
        return "ERR the ONVIF devices are not running";
    std::string answer;
    OnvifHost *host = m_host;
    runOnHostThread([&]() { answer = host->command(line); });
    return answer;
}

// Must not be called from the ONVIF thread, which would wait for a call only it can run. If the
// call cannot be queued it is never run and this returns at once, so callers set their result
// beforehand: started stays false, answer stays empty.
void OnvifSite::runOnHostThread(const std::function<void()> &call)
{
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    const bool queued = m_calls->post([&]() {
        call();
        // Signalled under the lock: the waiter may return and free these at once.
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    if (!queued)
        return;
    std::unique_lock<std::mutex> lock(doneMutex);
    // The flag covers a call that finished before the wait began, as well as spurious wakeups.
    doneSignal.wait(lock, [&] { return done; });
}

} // namespace onvif
} // namespace devsim

/*
 * Runs a whole simulated site: framed-protocol devices, a control port for text commands, and the
 * stream, ONVIF, decoder and discovery services beside them. One thread in loop() polls the
 * sockets of the devices and the control port, reads frames and command lines, and queues answers
 * that later sends carry out. Other threads come in through command(), the port getters and
 * discover(), so m_mutex guards the devices and connections and is released while the loop sleeps
 * in poll. Code that wants a socket gone marks it dead or asks for a drop; the loop closes it at
 * the start of a pass.
 */
#include "Site.h"
#include "StreamService.h"

#include "AlarmService.h"
#include "DecoderService.h"
#include "onvif/OnvifSite.h"

#include "brqnet_wire_net.h"

#include "lumora/Clock.h"

#include <QDebug>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace devsim {

namespace wire = brqnet::wire;
namespace net = brqnet::net;

namespace {
// The ptz command shows this many of the latest requests; older ones fall off the front.
constexpr size_t kPtzKept = 64;
constexpr size_t kMaxControlLine = 4096;
// A client that stops reading is dropped rather than buffered without end.
constexpr size_t kMaxOutput = 16 * 1024 * 1024;
// The longest sleep of the loop, and so the longest a change made without wake() goes unnoticed.
constexpr int kLoopTickMs = 50;

// Time-outs, locks and held replies are measured on this clock, while the time a device reports
// comes from wallSeconds().
int64_t nowMs()
{
    return lumora::clock().monotonicMs();
}
} // namespace

// The live state of one device, guarded by m_mutex. Connections and the loop's poll table point at
// it, so it is kept behind a unique_ptr and removed only in stop().
struct Site::Device
{
    DeviceConfig config;
    int listenFd = -1;
    int port = 0;
    // Turns away new connections only; those already open go on being served.
    bool refusing = false;
    // While set, incoming frames are read and thrown away, so nothing sent in that time is
    // answered after an unmute. Alarm events still go out.
    bool muted = false;
    // Carried out by the loop at the start of its next pass, because a command can arrive while
    // the loop is still walking over the connections.
    bool dropRequested = false;
    // Until this moment new connections are closed at once; 0 means the device is up.
    int64_t downUntilMs = 0;
    // Wrong logins in a row, counted over all clients of the device; a good login or the end of a
    // lock resets it.
    int failures = 0;
    // 0 when no lock was set. A lock that has run out stays here until the next login clears it,
    // so readers compare it with the clock.
    int64_t lockedUntilMs = 0;
    std::set<std::string> blacklist;
    std::deque<wire::PtzRequest> ptz;
    std::vector<int> io;
    // Seconds added to the wall clock, so a device clock that was set keeps running. Set to 4600
    // when the wall clock reads 1000, the offset is 3600, and ten seconds later the device says
    // 4610.
    int64_t timeOffset = 0;
    int restarts = 0;
    int logins = 0;
    int nextSession = 1;
    // Taken from each login that decodes, also from a refused one.
    std::string lastVendor;
};

// One client of a framed device. Other code only queues bytes and sets flags here; closing the
// socket and erasing the record are left to the loop and to stop().
struct Site::Connection
{
    // A reply held back until its time on the shared clock.
    struct Delayed
    {
        int64_t dueMs = 0;
        std::vector<uint8_t> bytes;
    };

    int fd = -1;
    Device *device = nullptr;
    std::string peer;
    wire::FrameReader reader;
    std::vector<uint8_t> out;
    bool loggedIn = false;
    // Lets the queued replies leave before the close, while dead gives up what is still queued.
    bool closeAfterFlush = false;
    bool dead = false;
    std::vector<Delayed> delayed;
};

struct Site::ControlClient
{
    int fd = -1;
    std::string in;
    std::string out;
    bool dead = false;
};

// Defined here, not in the header, because the unique_ptr members need the complete Device,
// Connection and ControlClient types.
Site::Site() = default;

Site::~Site()
{
    stop();
}

// Opens everything in order and starts the loop thread last. A step that fails after the wake pipe
// was made calls stop(), which copes with a half-started site, so the caller gets false with a
// reason and nothing left listening.
bool Site::start(const SiteConfig &config, QString &error)
{
    if (m_running)
        return false;
    if (::pipe2(m_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = QStringLiteral("cannot make the wake pipe");
        return false;
    }
    m_controlFd = net::listenLocal(config.controlPort, &m_controlPort);
    if (m_controlFd < 0) {
        error = QStringLiteral("cannot listen on control port %1").arg(config.controlPort);
        stop();
        return false;
    }
    net::setNonBlocking(m_controlFd, true);
    m_decoders = std::make_unique<DecoderService>();
    m_streams = std::make_unique<StreamService>();
    if (!m_streams->start(config, error)) {
        stop();
        return false;
    }
    // Started before the devices are set up, because an ONVIF device takes its port number from
    // here.
    m_onvif = std::make_unique<onvif::OnvifSite>();
    if (!m_onvif->start(config, error)) {
        stop();
        return false;
    }
    for (const DeviceConfig &deviceConfig : config.devices) {
        auto device = std::make_unique<Device>();
        device->config = deviceConfig;
        device->muted = deviceConfig.silent;
        device->io.assign(size_t(deviceConfig.alarmOutputs), 0);
        // An ONVIF device is served by the ONVIF site; the framed protocol never sees it.
        if (onvif::OnvifSite::isOnvif(deviceConfig)) {
            device->port = m_onvif->httpPort(deviceConfig.name);
            m_devices.push_back(std::move(device));
            continue;
        }
        device->listenFd = net::listenLocal(deviceConfig.port, &device->port);
        if (device->listenFd < 0) {
            error = QStringLiteral("device \"%1\" cannot listen on port %2")
                        .arg(QString::fromStdString(deviceConfig.name))
                        .arg(deviceConfig.port);
            m_devices.push_back(std::move(device));
            stop();
            return false;
        }
        net::setNonBlocking(device->listenFd, true);
        m_devices.push_back(std::move(device));
    }
    // The device list is complete by now, and it has to be: a search can call discover() as soon
    // as this returns, before the loop thread runs.
    if (!m_discovery.start(config.discoveryPort,
                           [this](const std::string &vendor) { return discover(vendor); })) {
        error = QStringLiteral("cannot listen on discovery port %1").arg(config.discoveryPort);
        stop();
        return false;
    }
    m_quit = false;
    // Set before the thread starts, or loop() could find it false and end at once.
    m_running = true;
    m_thread = std::thread(&Site::loop, this);
    return true;
}

// The order matters. Discovery is joined before m_mutex is taken, because its thread may be
// waiting for that mutex inside discover(). The loop thread is joined without the mutex for the
// same reason. Connections are cleared before the devices they point to. It also runs after a
// failed start, when there is no loop thread and some services may not exist.
void Site::stop()
{
    m_discovery.stop();
    // The exchange lets one caller only do the wake and the join, should two call stop() at once.
    if (m_running.exchange(false)) {
        wake();
        if (m_thread.joinable())
            m_thread.join();
    }
    if (m_streams)
        m_streams->stop();
    if (m_onvif)
        m_onvif->stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto &connection : m_connections)
        net::closeSocket(connection->fd);
    m_connections.clear();
    for (auto &client : m_controlClients)
        net::closeSocket(client->fd);
    m_controlClients.clear();
    for (auto &device : m_devices)
        net::closeSocket(device->listenFd);
    m_devices.clear();
    net::closeSocket(m_controlFd);
    m_controlFd = -1;
    for (int &fd : m_wakePipe) {
        net::closeSocket(fd);
        fd = -1;
    }
}

// For an ONVIF device this is its HTTP port, for the others the port the listener reported. An
// unknown name gives -1, as does any name after stop().
int Site::devicePort(const std::string &name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &device : m_devices) {
        if (device->config.name == name)
            return device->port;
    }
    return -1;
}

// Returns a copy made under the lock, in the order of the configuration.
std::vector<std::pair<std::string, int>> Site::devicePorts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::pair<std::string, int>> ports;
    for (const auto &device : m_devices)
        ports.emplace_back(device->config.name, device->port);
    return ports;
}

// Gives -1 until start() has made the ONVIF site; after that the call is passed on without taking
// m_mutex.
int Site::rtspPort(const std::string &name) const
{
    return m_onvif ? m_onvif->rtspPort(name) : -1;
}

std::vector<std::pair<std::string, int>> Site::rtspPorts() const
{
    return m_onvif ? m_onvif->rtspPorts() : std::vector<std::pair<std::string, int>>();
}

int Site::wsDiscoveryPort() const
{
    return m_onvif ? m_onvif->wsDiscoveryPort() : -1;
}

void Site::wake()
{
    // The pipe does not block. If it is full the write fails and the result is ignored, since the
    // bytes already in it wake the poll just as well.
    if (m_wakePipe[1] >= 0) {
        const char byte = 1;
        (void)!::write(m_wakePipe[1], &byte, 1);
    }
}

// The way in for other threads. The wake makes the loop act at once on a requested drop or on
// queued alarm frames, instead of after up to 50 ms. std::mutex is not recursive, so code that
// already holds it uses commandLocked(), as readControl() does.
std::string Site::command(const std::string &line)
{
    std::string answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        answer = commandLocked(line);
    }
    wake();
    return answer;
}

// The caller holds m_mutex, as for the other methods ending in Locked. If two devices share a
// name, the first one is found. The pointer stays good until stop() clears the list.
Site::Device *Site::findLocked(const std::string &name)
{
    for (auto &device : m_devices) {
        if (device->config.name == name)
            return device.get();
    }
    return nullptr;
}

// Drops the connections without sending what is still queued on them, like a power cut; a Reboot
// request lets its replies out first.
void Site::restartLocked(Device &device, int downMs)
{
    device.dropRequested = true;
    device.downUntilMs = nowMs() + downMs;
    ++device.restarts;
}

// Answers each command with one line starting with OK or ERR. The order of the checks decides who
// gets a verb: site-wide commands, then the ONVIF site if the name is one of its devices, then the
// alarm, decoder and stream services, and last the device verbs handled here.
std::string Site::commandLocked(const std::string &line)
{
    std::istringstream in(line);
    std::string verb, name;
    in >> verb >> name;
    if (verb.empty())
        return "ERR empty command";
    // Only raises the flag. The loop runs on m_running and keeps serving until stop() is called.
    if (verb == "quit") {
        m_quit = true;
        return "OK";
    }
    // Gives name:port pairs, for example "OK cam1:5001 cam2:5002 cam2.rtsp:5003 wsdiscovery:5004",
    // where cam2 is an ONVIF device.
    if (verb == "list") {
        std::string answer = "OK";
        for (const auto &device : m_devices) {
            answer += " " + device->config.name + ":" + std::to_string(device->port);
            if (onvif::OnvifSite::isOnvif(device->config))
                answer += " " + device->config.name + ".rtsp:"
                    + std::to_string(m_onvif->rtspPort(device->config.name));
        }
        if (m_onvif && m_onvif->wsDiscoveryPort() >= 0)
            answer += " wsdiscovery:" + std::to_string(m_onvif->wsDiscoveryPort());
        return answer;
    }
    // Comes before the services, so that a verb never acts on the Device record of an ONVIF
    // device, which has no framed connections. An unknown name falls through, and a later branch
    // reports it.
    if (Device *device = findLocked(name)) {
        if (onvif::OnvifSite::isOnvif(device->config)) {
            if (!onvif::OnvifSite::takes(verb))
                return "ERR " + verb + " does not apply to an ONVIF device";
            return m_onvif->command(line);
        }
    }
    if (AlarmService::takes(verb))
        return alarmCommandLocked(line, name);
    if (DecoderService::isCommand(verb)) {
        Device *device = findLocked(name);
        return device ? m_decoders->command(device->config, line) : "ERR no device " + name;
    }
    if (m_streams && StreamService::isCommand(verb)) {
        std::string argument;
        // Takes the rest of the line after the name, including the space in front of it.
        std::getline(in, argument);
        return findLocked(name) ? m_streams->command(verb, name, argument)
                                : "ERR no device " + name;
    }
    static const std::set<std::string> deviceVerbs = {
        "drop", "refuse", "accept", "mute", "unmute", "restart", "blacklist", "unblacklist",
        "password", "ptz", "io", "time", "state"};
    // Checked before the device name, so a mistyped verb is reported as such even when the name is
    // missing or wrong as well.
    if (!deviceVerbs.count(verb))
        return "ERR unknown command " + verb;
    Device *device = findLocked(name);
    if (!device)
        return name.empty() ? "ERR " + verb + " needs a device name"
                            : "ERR no device " + name;
    if (verb == "drop") {
        device->dropRequested = true;
        return "OK";
    }
    if (verb == "refuse" || verb == "accept") {
        device->refusing = verb == "refuse";
        return "OK";
    }
    if (verb == "mute" || verb == "unmute") {
        device->muted = verb == "mute";
        return "OK";
    }
    if (verb == "restart") {
        // Without a number, extraction fails at the end of the line and leaves the configured time
        // in place; "restart cam1 2000" keeps the device away for two seconds.
        int downMs = device->config.restartMs;
        in >> downMs;
        if (downMs < 0)
            return "ERR restart time must not be negative";
        restartLocked(*device, downMs);
        return "OK";
    }
    // The address is compared at login, so a client already logged in stays, and a listed one can
    // still connect but is told LoginBlacklisted.
    if (verb == "blacklist" || verb == "unblacklist") {
        std::string address;
        in >> address;
        if (address.empty())
            return "ERR " + verb + " needs a client address";
        if (verb == "blacklist")
            device->blacklist.insert(address);
        else
            device->blacklist.erase(address);
        return "OK";
    }
    if (verb == "password") {
        std::string password;
        in >> password;
        // Changes this device's own copy of the configuration. The next login is checked against
        // it, sessions already open go on, and a restart does not bring the old password back.
        device->config.password = password;
        return "OK";
    }
    if (verb == "ptz") {
        std::string answer = "OK";
        // Oldest first, each as channel,command and then its values: channel 0, command 5 with
        // values 10 and 20 reads "0,5,10,20". Reading does not empty the list.
        for (const wire::PtzRequest &entry : device->ptz) {
            answer += " " + std::to_string(entry.channel) + "," + std::to_string(entry.command);
            for (int32_t value : entry.values)
                answer += "," + std::to_string(value);
        }
        return answer;
    }
    if (verb == "io") {
        std::string answer = "OK";
        for (int value : device->io)
            answer += " " + std::to_string(value);
        return answer;
    }
    if (verb == "time") {
        // With a time, sets the device clock (a test's wrong clock); without, reads it.
        int64_t seconds = 0;
        if (in >> seconds) {
            device->timeOffset = seconds - lumora::clock().wallSeconds();
            return "OK";
        }
        return "OK " + std::to_string(lumora::clock().wallSeconds() + device->timeOffset);
    }
    // Connections marked dead but not yet swept by the loop are left out of the counts, so the
    // answer right after a lost client is already correct.
    if (verb == "state") {
        int connections = 0, sessions = 0;
        for (const auto &connection : m_connections) {
            if (connection->device == device && !connection->dead) {
                ++connections;
                sessions += connection->loggedIn ? 1 : 0;
            }
        }
        const bool locked = device->lockedUntilMs > nowMs();
        return "OK connections=" + std::to_string(connections) + " sessions="
            + std::to_string(sessions) + " logins=" + std::to_string(device->logins)
            + " restarts=" + std::to_string(device->restarts) + " locked="
            + (locked ? "1" : "0") + " vendor=" + device->lastVendor;
    }
    // Reached only if a verb is added to deviceVerbs without a branch above.
    return "ERR unknown command " + verb;
}

// Each pass has two halves under m_mutex with the poll between them. The first moves due replies,
// carries out drops, sweeps dead sockets and builds the poll table; the second handles what poll
// reported. Sleeping without the mutex is what lets command() and discover() in.
void Site::loop()
{
    std::vector<pollfd> fds;
    // What each pollfd stands for: 0 wake, 1 control listener, 2 control client,
    // 3 device listener, 4 device connection.
    std::vector<std::pair<int, void *>> owners;
    while (m_running) {
        int waitMs = kLoopTickMs;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Runs before the poll table is built, so a connection whose held reply has just come
            // due is polled for writing in this same pass.
            waitMs = sendDueLocked();
            // Done before the sweep below, so the connections marked here are closed in the same
            // pass.
            for (auto &device : m_devices) {
                if (!device->dropRequested)
                    continue;
                device->dropRequested = false;
                // Stream sockets were handed over and are no longer in m_connections, so the
                // stream service has to drop them itself.
                if (m_streams)
                    m_streams->dropDevice(device->config.name);
                for (auto &connection : m_connections) {
                    if (connection->device == device.get())
                        connection->dead = true;
                }
            }
            for (auto it = m_connections.begin(); it != m_connections.end();) {
                // Covers a connection told to close with nothing left to send, such as an idle
                // client during a Reboot: poll may report no event for it, so flush() would never
                // run.
                if ((*it)->closeAfterFlush && (*it)->out.empty())
                    (*it)->dead = true;
                if ((*it)->dead) {
                    net::closeSocket((*it)->fd);
                    it = m_connections.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto it = m_controlClients.begin(); it != m_controlClients.end();) {
                if ((*it)->dead) {
                    net::closeSocket((*it)->fd);
                    it = m_controlClients.erase(it);
                } else {
                    ++it;
                }
            }
            // The raw pointers in owners stay valid across the unlocked poll, because while the
            // loop runs only the sweep above erases connections and clients. Accepting new ones
            // moves the unique_ptrs, not the objects behind them.
            fds.clear();
            owners.clear();
            fds.push_back({m_wakePipe[0], POLLIN, 0});
            owners.emplace_back(0, nullptr);
            fds.push_back({m_controlFd, POLLIN, 0});
            owners.emplace_back(1, nullptr);
            for (auto &client : m_controlClients) {
                fds.push_back({client->fd, short(POLLIN | (client->out.empty() ? 0 : POLLOUT)),
                               0});
                owners.emplace_back(2, client.get());
            }
            for (auto &device : m_devices) {
                // An ONVIF device has listenFd -1 here; poll skips negative descriptors and
                // reports no events for them.
                fds.push_back({device->listenFd, POLLIN, 0});
                owners.emplace_back(3, device.get());
            }
            for (auto &connection : m_connections) {
                fds.push_back({connection->fd,
                               short(POLLIN | (connection->out.empty() ? 0 : POLLOUT)), 0});
                owners.emplace_back(4, connection.get());
            }
        }
        const int ready = ::poll(fds.data(), fds.size(), waitMs);
        // A time-out or an interrupted poll just starts the next pass, which looks for due replies
        // and drops again.
        if (ready <= 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < fds.size(); ++i) {
            const short events = fds[i].revents;
            if (!events)
                continue;
            switch (owners[i].first) {
            case 0: {
                char drain[64];
                // Emptied completely, since poll would otherwise return at once in each later
                // pass.
                while (::read(m_wakePipe[0], drain, sizeof drain) > 0) {
                }
                break;
            }
            case 1:
                acceptControl();
                break;
            case 2: {
                auto *client = static_cast<ControlClient *>(owners[i].second);
                if (events & (POLLIN | POLLHUP | POLLERR))
                    readControl(*client);
                // Also reached right after reading, so the answer to a command usually leaves in
                // the same pass. A client that has closed is marked dead by then and gets no
                // answer, though its commands were carried out.
                if (!client->dead && !client->out.empty()) {
                    const ssize_t sent = ::send(client->fd, client->out.data(),
                                                client->out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (sent > 0)
                        client->out.erase(0, size_t(sent));
                    else if (sent < 0 && errno != EAGAIN && errno != EINTR)
                        client->dead = true;
                }
                break;
            }
            case 3:
                acceptDevice(*static_cast<Device *>(owners[i].second));
                break;
            case 4: {
                auto *connection = static_cast<Connection *>(owners[i].second);
                if (events & (POLLIN | POLLHUP | POLLERR))
                    readConnection(*connection);
                if (!connection->dead)
                    flush(*connection);
                break;
            }
            }
        }
    }
}

// Moves replies whose time has come into the output queue and returns how long poll may sleep. At
// time 1000, a reply due at 990 is moved, one due at 1020 gives a wait of 20, and one due at 1200
// leaves the limit of 50. Later replies stay in the list, so the wait is always above zero.
int Site::sendDueLocked()
{
    const int64_t now = nowMs();
    int64_t waitMs = kLoopTickMs;
    for (auto &connection : m_connections) {
        auto &delayed = connection->delayed;
        for (auto it = delayed.begin(); it != delayed.end();) {
            if (it->dueMs <= now) {
                connection->out.insert(connection->out.end(), it->bytes.begin(),
                                       it->bytes.end());
                it = delayed.erase(it);
            } else {
                waitMs = std::min(waitMs, it->dueMs - now);
                ++it;
            }
        }
    }
    return int(waitMs);
}

void Site::acceptControl()
{
    // The listener does not block: accepting goes on until the queue is empty and accept4 fails.
    for (;;) {
        const int fd = ::accept4(m_controlFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        auto client = std::make_unique<ControlClient>();
        client->fd = fd;
        m_controlClients.push_back(std::move(client));
    }
}

// Collects bytes, then answers each complete line. The loop already holds m_mutex here. Up to 16
// reads of 4096 bytes make 64 KiB a wake; the rest stays in the socket, and poll reports it again.
void Site::readControl(ControlClient &client)
{
    char buffer[4096];
    // A few reads per wake, so one flooding client cannot hold the loop.
    for (int round = 0; round < 16; ++round) {
        const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
        // A client may send its last command and close at once: what came is still served.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            client.dead = true;
            break;
        }
        if (got < 0)
            break;
        client.in.append(buffer, size_t(got));
    }
    size_t end;
    // Several commands may arrive in one read and are answered in order. An unfinished line stays
    // in the buffer for the next wake, and a carriage return before the newline is taken off.
    while ((end = client.in.find('\n')) != std::string::npos) {
        std::string line = client.in.substr(0, end);
        client.in.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        client.out += commandLocked(line) + "\n";
    }
    // Only the unfinished rest is measured, after the complete lines were taken out, so a burst of
    // many short commands does not count against the limit.
    if (client.in.size() > kMaxControlLine) {
        qWarning() << "----Site::readControl---- dropping a control client: line too long";
        client.dead = true;
    }
}

void Site::acceptDevice(Device &device)
{
    for (;;) {
        const int fd = ::accept4(device.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // A device that is restarting or refusing lets the connection in and closes it at
        // once, so a client learns it quickly instead of waiting out its time-out.
        if (device.refusing || nowMs() < device.downUntilMs) {
            net::closeSocket(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->device = &device;
        // Kept as text, the form in which the blacklist command stores addresses.
        connection->peer = net::peerAddress(fd);
        m_connections.push_back(std::move(connection));
    }
}

// Reads up to 16 times 16384 bytes, 256 KiB a wake, and then handles each complete frame in the
// reader. Reading first and decoding after is what lets requests sent just before a close still
// take effect.
void Site::readConnection(Connection &connection)
{
    uint8_t buffer[16384];
    bool closed = false;
    for (int round = 0; round < 16; ++round) {
        const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
        // Frames that came before the close are still carried out.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            closed = true;
            break;
        }
        if (got < 0)
            break;
        connection.reader.feed(buffer, size_t(got));
    }
    wire::Frame frame;
    for (;;) {
        const wire::FrameReader::Status status = connection.reader.next(frame);
        // The normal way out: no complete frame is left. Bytes of a partial frame stay in the
        // reader, unless the client has closed, when the connection ends.
        if (status == wire::FrameReader::NeedMore) {
            if (closed && connection.reader.pending())
                qWarning().noquote() << "----Site::readConnection----"
                                     << connection.device->config.name.c_str()
                                     << ": client closed in the middle of a frame";
            connection.dead = connection.dead || closed;
            return;
        }
        if (status == wire::FrameReader::Broken) {
            qWarning().noquote() << "----Site::readConnection----"
                                 << connection.device->config.name.c_str() << ": dropping"
                                 << connection.peer.c_str() << ":" << connection.reader.error();
            connection.dead = true;
            return;
        }
        // A device whose connections are being dropped (a drop or a restart that came in the
        // same pass) answers nothing more on them, as a reset connection loses what it had
        // not read.
        if (connection.device->muted || connection.device->dropRequested || frame.isReply()
            || frame.isEvent())
            continue;
        // May mark the connection dead, for instance when a stream takes over its socket; any
        // frames behind that one are then left alone.
        handleFrame(connection, frame);
        if (connection.dead)
            return;
    }
}

// Repeats the type and id of the request, so the client can match the answer. It only queues the
// bytes; the loop sends them through flush().
void Site::reply(Connection &connection, const wire::Frame &request,
                 const std::vector<uint8_t> &payload)
{
    const std::vector<uint8_t> bytes =
        wire::encodeFrame(request.type, wire::FlagReply, request.id, payload);
    connection.out.insert(connection.out.end(), bytes.begin(), bytes.end());
    if (connection.out.size() > kMaxOutput)
        connection.dead = true;
}

// Sends until the queue is empty or the socket is full. What remains makes the next poll ask for
// POLLOUT, which leads back here.
void Site::flush(Connection &connection)
{
    while (!connection.out.empty()) {
        const ssize_t sent = ::send(connection.fd, connection.out.data(), connection.out.size(),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            connection.out.erase(connection.out.begin(), connection.out.begin() + sent);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        connection.dead = true;
        return;
    }
    if (connection.closeAfterFlush)
        connection.dead = true;
}

// Carries out one request. Login is handled first, as the one request allowed before a login; the
// others get kNotLoggedIn until then, and the connection stays open so the client can still log
// in.
void Site::handleFrame(Connection &connection, const wire::Frame &frame)
{
    Device &device = *connection.device;
    const DeviceConfig &config = device.config;
    if (frame.type == wire::Login) {
        wire::LoginRequest request;
        if (!wire::decode(frame.payload, request)) {
            qWarning().noquote() << "----Site::handleFrame----" << config.name.c_str()
                                 << ": malformed login from" << connection.peer.c_str();
            connection.dead = true;
            return;
        }
        wire::LoginReply answer;
        const int64_t now = nowMs();
        // Counts logged-in clients other than this one, so logging in again on the same connection
        // does not use up a second place. With maxConnections 1, the client inside may repeat its
        // login while a second client is told LoginBusy.
        int others = 0;
        for (const auto &other : m_connections) {
            if (other->device == &device && other.get() != &connection && other->loggedIn
                && !other->dead)
                ++others;
        }
        // Clears the count together with the lock; otherwise the first wrong password after a lock
        // would lock the device again.
        if (device.lockedUntilMs && now >= device.lockedUntilMs) {
            device.lockedUntilMs = 0;
            device.failures = 0;
        }
        // The first matching refusal wins. A blacklisted, surplus or locked-out client is turned
        // away before its password is looked at, so such tries do not add to the failures, and
        // during a lock even the right password is refused.
        if (device.blacklist.count(connection.peer)) {
            answer.result = wire::LoginBlacklisted;
        } else if (others >= config.maxConnections) {
            answer.result = wire::LoginBusy;
        } else if (device.lockedUntilMs > now) {
            answer.result = wire::LoginLocked;
        } else if (request.user != config.user || request.password != config.password) {
            answer.result =
                request.user != config.user ? wire::LoginWrongUser : wire::LoginWrongPassword;
            // The try that reaches the limit still hears what was wrong; the lock shows from the
            // next one. With lockAttempts 3 and lockSeconds 60, the third failure answers
            // LoginWrongPassword and a fourth within the minute answers LoginLocked. The cast
            // keeps the milliseconds from overflowing an int.
            if (++device.failures >= config.lockAttempts)
                device.lockedUntilMs = now + int64_t(config.lockSeconds) * 1000;
        } else {
            device.failures = 0;
            answer.session = device.nextSession++;
            connection.loggedIn = true;
            ++device.logins;
        }
        device.lastVendor = request.vendor;
        qDebug().noquote() << "----Site::handleFrame----" << config.name.c_str() << ": login of"
                           << request.user.c_str() << "from" << connection.peer.c_str() << "->"
                           << answer.result;
        // A refused login is answered as well, and the connection stays open for another try.
        reply(connection, frame, wire::encode(answer));
        return;
    }
    if (!connection.loggedIn) {
        reply(connection, frame, wire::encodeResult(wire::kNotLoggedIn));
        return;
    }
    switch (frame.type) {
    case wire::Logout:
        reply(connection, frame, wire::encodeResult(0));
        // The acknowledgement is still in the queue, so the close waits for flush() to send it.
        connection.closeAfterFlush = true;
        return;
    case wire::Ping:
        reply(connection, frame, wire::encodeResult(0));
        return;
    case wire::GetDevConfig: {
        wire::DevConfigReply answer;
        answer.configValue = uint8_t(config.configValue);
        answer.identity1 = config.identity1;
        answer.identity2 = config.identity2;
        reply(connection, frame, wire::encode(answer));
        return;
    }
    case wire::GetDevInfo: {
        wire::DevInfoReply answer;
        answer.countA = config.countA;
        answer.countB = config.countB;
        answer.countC = config.countC;
        reply(connection, frame, wire::encode(answer));
        return;
    }
    // Does not use restartLocked(), whose drop would mark the connections dead before the
    // acknowledgement had left. Here they close after flushing, while new connections are turned
    // away from now on.
    case wire::Reboot:
        reply(connection, frame, wire::encodeResult(0));
        // Every client hears the answer before the device goes away.
        for (auto &other : m_connections) {
            if (other->device == &device)
                other->closeAfterFlush = true;
        }
        device.downUntilMs = nowMs() + config.restartMs;
        ++device.restarts;
        if (m_streams)
            m_streams->dropDevice(config.name);
        return;
    case wire::GetTime: {
        wire::TimeMessage answer;
        answer.seconds = lumora::clock().wallSeconds() + device.timeOffset;
        reply(connection, frame, wire::encodeTimeReply(answer));
        return;
    }
    case wire::SetTime: {
        int64_t seconds = 0;
        // A malformed or negative time is answered with -1 and leaves the device clock as it was.
        if (!wire::decodeTimeRequest(frame.payload, seconds) || seconds < 0) {
            reply(connection, frame, wire::encodeResult(-1));
            return;
        }
        device.timeOffset = seconds - lumora::clock().wallSeconds();
        reply(connection, frame, wire::encodeResult(0));
        return;
    }
    case wire::Ptz: {
        wire::PtzRequest request;
        // Channels count from 0: with channels 4, 0 to 3 are taken and 4 is answered with -1. A
        // refused request is not recorded.
        if (!wire::decode(frame.payload, request) || request.channel < 0
            || request.channel >= config.channels) {
            reply(connection, frame, wire::encodeResult(-1));
            return;
        }
        device.ptz.push_back(request);
        if (device.ptz.size() > kPtzKept)
            device.ptz.pop_front();
        reply(connection, frame, wire::encodeResult(0));
        return;
    }
    case wire::IoOutput: {
        wire::IoRequest request;
        // The list was sized from alarmOutputs at start, so a device without alarm outputs refuses
        // each output number.
        if (!wire::decode(frame.payload, request) || request.output < 0
            || request.output >= int(device.io.size())) {
            reply(connection, frame, wire::encodeResult(-1));
            return;
        }
        device.io[size_t(request.output)] = request.value;
        reply(connection, frame, wire::encodeResult(0));
        return;
    }
    default:
        if (DecoderService::handles(frame.type)) {
            DecoderService::Answer answer =
                m_decoders->request(config, frame.type, frame.payload);
            // No reply at all: the client is left to run into its own time-out, and the connection
            // stays up.
            if (answer.silent)
                return;
            if (answer.delayMs > 0) {
                // Encoded now, while the request's type and id are at hand, and sent by
                // sendDueLocked() once due. Later requests are handled meanwhile, so their replies
                // can overtake this one.
                connection.delayed.push_back(
                    {nowMs() + answer.delayMs,
                     wire::encodeFrame(frame.type, wire::FlagReply, frame.id, answer.payload)});
                return;
            }
            reply(connection, frame, answer.payload);
            return;
        }
        if (m_streams && StreamService::handles(frame.type)) {
            // The stream service gets the socket and the bytes still queued, because it may keep
            // the socket for itself. If it does not, the outcome holds an ordinary reply.
            const StreamService::Outcome outcome =
                m_streams->request(config.name, connection.fd, connection.out, frame);
            if (!outcome.tookSocket) {
                reply(connection, frame, outcome.reply);
                return;
            }
            // The stream's thread owns the socket and what was still to be sent on it.
            connection.fd = -1;
            connection.out.clear();
            // Has the loop remove this record. The descriptor was set to -1 first, so the sweep
            // does not close the socket the stream now uses.
            connection.dead = true;
            return;
        }
        reply(connection, frame, wire::encodeResult(wire::kUnknownRequest));
        return;
    }
}

// Builds the frames once and queues them for each client logged in to the device. With three
// connections of which two are logged in, the answer is "OK sessions=2". With none it is "OK
// sessions=0", and the frames are gone, since they are not kept for later clients.
std::string Site::alarmCommandLocked(const std::string &line, const std::string &name)
{
    Device *device = findLocked(name);
    if (!device)
        return name.empty() ? "ERR the command needs a device name" : "ERR no device " + name;
    std::vector<AlarmFrame> frames;
    const std::string deviceName = device->config.name;
    StreamService *streams = m_streams.get();
    // The callback supplies camera pictures from the stream service, and no frames when there is
    // none. m_mutex is held throughout, so whatever it calls must not come back through command()
    // or another method that locks.
    const std::string error = AlarmService::build(
        line, device->config, frames, [&](int channel, int count, int64_t seconds) {
            return streams ? streams->cameraFrames(deviceName, channel, count, seconds)
                           : std::vector<std::vector<uint8_t>>();
        });
    if (!error.empty())
        return "ERR " + error;
    int sessions = 0;
    for (auto &connection : m_connections) {
        if (connection->device != device || !connection->loggedIn || connection->dead)
            continue;
        ++sessions;
        for (const AlarmFrame &frame : frames) {
            // Events answer no request, so they carry id 0 and the event flag.
            const std::vector<uint8_t> bytes =
                wire::encodeFrame(frame.type, wire::FlagEvent, 0, frame.payload);
            connection->out.insert(connection->out.end(), bytes.begin(), bytes.end());
        }
        // A client too far behind is given up here, though it still counts in the number reported.
        if (connection->out.size() > kMaxOutput)
            connection->dead = true;
    }
    return "OK sessions=" + std::to_string(sessions);
}

// Called on the discovery thread, which is why it takes m_mutex itself. A vendor text that maps to
// kind 0 finds nothing. Devices that are refusing, muted or restarting are still listed, as only
// the vendor kind is compared.
std::vector<wire::DiscoveredDevice> Site::discover(const std::string &vendor) const
{
    std::vector<wire::DiscoveredDevice> found;
    const int kind = vendorKindOf(QString::fromStdString(vendor));
    if (kind == 0)
        return found;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &device : m_devices) {
        const DeviceConfig &config = device->config;
        if (config.vendorKind != kind)
            continue;
        // What a device says of itself on the LAN: "discovery" in its entry, else its
        // description.
        const QJsonObject entry = config.raw.value(QLatin1String("discovery")).toObject();
        wire::DiscoveredDevice answer;
        answer.vendorKind = kind;
        answer.address = "127.0.0.1";
        answer.port = device->port;
        // toString() falls back to the given default when "model" is missing or not a string, so a
        // device without a "discovery" entry reports identity2, and identity1 as its serial
        // number.
        answer.model = entry.value(QLatin1String("model"))
                           .toString(QString::fromStdString(config.identity2))
                           .toStdString();
        answer.serialNo = entry.value(QLatin1String("serial"))
                              .toString(QString::fromStdString(config.identity1))
                              .toStdString();
        answer.reverseFlag = entry.value(QLatin1String("reverse")).toBool() ? 1 : 0;
        found.push_back(answer);
    }
    return found;
}

} // namespace devsim

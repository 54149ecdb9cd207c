/*
 * Runs a set of simulated ONVIF devices on the loopback address, each with its own HTTP listener
 * for SOAP and its own RTSP listener, and optionally one UDP socket that answers WS-Discovery
 * probes for all of them. A SOAP request goes to the device's OnvifCamera, which returns either a
 * finished answer or a pull to hold. Held pulls wait in the device's list until a tick, an alarm
 * or an unmute lets them complete. Text commands change the per-device state (refusing,
 * downUntilMs, muted) that the accept, request and discovery paths consult.
 */
#include "OnvifHost.h"

#include "WsDiscovery.h"

#include "lumora/Clock.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <sstream>

namespace devsim {
namespace onvif {

namespace {
constexpr qint64 kMaxSoapBody = 1024 * 1024;
constexpr int kIdleMs = 30000;
// Sets how late a held pull may time out: its deadline is normally noticed on a tick, so the
// answer can come about 50 ms after it.
constexpr int kTickMs = 50;

// Monotonic time, so setting the wall clock does not move a deadline. The camera's holdUntilMs is
// compared with this value and must come from the same clock.
int64_t nowMs()
{
    return lumora::clock().monotonicMs();
}

// Null when the port cannot be bound. Port 0 lets the system choose a free one, so the real number
// has to be read back from the server.
QTcpServer *listen(QObject *parent, int port)
{
    auto *server = new QTcpServer(parent);
    if (!server->listen(QHostAddress::LocalHost, quint16(port))) {
        delete server;
        return nullptr;
    }
    return server;
}
} // namespace

OnvifHost::OnvifHost()
{
    m_tick.setParent(this);
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &OnvifHost::onTick);
}

// The closed and finished handlers hold raw Device pointers. Cutting them here keeps a signal sent
// during later teardown from reaching a Device that is already destroyed.
OnvifHost::~OnvifHost()
{
    for (auto &device : m_devices) {
        for (RtspSession *session : device->sessions)
            session->disconnect(this);
        for (auto &connection : device->connections) {
            if (connection)
                connection->disconnect(this);
        }
    }
}

// Stops at the first port that cannot be bound, with the reason in error. The tick timer starts
// only when every listener is up, so held pulls and idle checks depend on a true result.
bool OnvifHost::start(std::vector<Setup> setups, int wsDiscoveryPort, QString &error)
{
    for (Setup &setup : setups) {
        auto device = std::make_unique<Device>();
        device->camera = std::make_unique<OnvifCamera>(setup.device, setup.streams, setup.onvif);
        device->rtspContext = std::make_unique<RtspContext>();
        device->rtspContext->camera = device->camera.get();
        device->rtspContext->clips = setup.clips;
        device->rtspContext->muted = setup.device.silent;
        const QString name = QString::fromStdString(setup.device.name);
        device->http = listen(this, setup.device.port);
        device->rtsp = listen(this, setup.onvif.rtspPort);
        // The message names the RTSP port only if HTTP did bind: with HTTP on 8080 bound and RTSP
        // on 8554 taken, it reports 8554. If both fail, it reports the HTTP port.
        if (!device->http || !device->rtsp) {
            error = QStringLiteral("device \"%1\" cannot listen on port %2")
                        .arg(name)
                        .arg(device->http ? setup.onvif.rtspPort : setup.device.port);
            return false;
        }
        // Passes the bound ports rather than the configured ones, which differ when the
        // configuration says 0.
        device->camera->setPorts(device->http->serverPort(), device->rtsp->serverPort());
        // The Device lives on the heap behind a unique_ptr, so this pointer stays valid when
        // m_devices grows and moves its elements.
        Device *raw = device.get();
        connect(device->http, &QTcpServer::newConnection, this, [this, raw]() { acceptHttp(*raw); });
        connect(device->rtsp, &QTcpServer::newConnection, this, [this, raw]() { acceptRtsp(*raw); });
        m_devices.push_back(std::move(device));
    }
    // A negative port turns discovery off, and wsDiscoveryPort() then returns -1.
    if (wsDiscoveryPort >= 0) {
        m_discovery = new QUdpSocket(this);
        if (!m_discovery->bind(QHostAddress::LocalHost, quint16(wsDiscoveryPort))) {
            error = QStringLiteral("cannot listen on WS-Discovery port %1").arg(wsDiscoveryPort);
            return false;
        }
        connect(m_discovery, &QUdpSocket::readyRead, this, &OnvifHost::onDatagram);
    }
    m_tick.start();
    return true;
}

int OnvifHost::httpPort(size_t index) const
{
    return index < m_devices.size() ? m_devices[index]->http->serverPort() : -1;
}

int OnvifHost::rtspPort(size_t index) const
{
    return index < m_devices.size() ? m_devices[index]->rtsp->serverPort() : -1;
}

int OnvifHost::wsDiscoveryPort() const
{
    return m_discovery ? m_discovery->localPort() : -1;
}

// Downtime from a restart ends by itself, while refusing lasts until an "accept" command. Muting
// is separate: a muted device still takes connections.
bool OnvifHost::away(const Device &device) const
{
    return device.refusing || nowMs() < device.downUntilMs;
}

namespace {

// HTTP clients commonly write a request's head and body apart with Nagle's algorithm on, so the
// body waits for the ACK of the head, which a delayed ACK holds back 40 ms. Answering with quick
// ACKs (re-armed after every read, as the kernel drops the mode) lets the body follow at once.
void ackQuickly(QTcpSocket *socket)
{
    const int on = 1;
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0)
        ::setsockopt(int(fd), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

} // namespace

void OnvifHost::acceptHttp(Device &device)
{
    // One newConnection signal can stand for several waiting clients, so the queue is drained.
    while (device.http->hasPendingConnections()) {
        QTcpSocket *socket = device.http->nextPendingConnection();
        // A refusing or restarting device lets the connection in and closes it at once.
        if (away(device)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ackQuickly(socket);
        connect(socket, &QTcpSocket::readyRead, socket, [socket]() { ackQuickly(socket); });
        auto *connection = new simhttp::HttpConnection(socket, kMaxSoapBody, kIdleMs, this);
        // Gives HTTP-level errors the same SOAP form and content type as the camera's own answers.
        connection->setErrorReply([](int status, const QString &reason) {
            simhttp::HttpReply reply;
            reply.status = status;
            reply.contentType = "application/soap+xml; charset=utf-8";
            reply.body = soapFault(QStringLiteral("env:Sender"), {QStringLiteral("ter:WellFormed")},
                                   reason);
            return reply;
        });
        Device *raw = &device;
        connect(connection, &simhttp::HttpConnection::requestReceived, this,
                [this, raw](simhttp::HttpConnection *from, const simhttp::HttpRequest &request) {
                    onRequest(*raw, from, request);
                });
        connect(connection, &simhttp::HttpConnection::closed, this,
                [raw](simhttp::HttpConnection *closed) {
                    raw->connections.remove(QPointer<simhttp::HttpConnection>(closed));
                    // The connection is still emitting this signal, so its deletion is left to the
                    // event loop. A pull held for it is discarded later by servePulls, once its
                    // pointer is null.
                    closed->deleteLater();
                });
        device.connections.emplace_back(connection);
    }
}

void OnvifHost::acceptRtsp(Device &device)
{
    while (device.rtsp->hasPendingConnections()) {
        QTcpSocket *socket = device.rtsp->nextPendingConnection();
        if (away(device)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *session = new RtspSession(socket, device.rtspContext.get(), this);
        Device *raw = &device;
        connect(session, &RtspSession::finished, this, [raw](RtspSession *finished) {
            const auto found = std::find(raw->sessions.begin(), raw->sessions.end(), finished);
            // Deletes a session only if it is still listed, so a repeated signal does nothing.
            if (found != raw->sessions.end()) {
                raw->sessions.erase(found);
                finished->deleteLater();
            }
        });
        device.sessions.push_back(session);
    }
}

void OnvifHost::onRequest(Device &device, simhttp::HttpConnection *connection,
                          const simhttp::HttpRequest &request)
{
    // A muted device reads and never answers.
    if (device.rtspContext->muted)
        return;
    const SoapAnswer answer = device.camera->handle(request.path, request.method,
                                                    request.header("authorization"), request.body);
    // No reply is sent yet. The keep-alive choice is stored with the pull because the request is
    // gone by the time servePulls answers.
    if (answer.holdSubscription) {
        device.pulls.push_back({connection, answer.holdSubscription, answer.holdUntilMs,
                                answer.holdLimit, request.keepAlive()});
        return;
    }
    simhttp::HttpReply reply;
    reply.status = answer.status;
    reply.contentType = "application/soap+xml; charset=utf-8";
    reply.headers = answer.headers;
    reply.body = answer.body;
    connection->sendReply(reply, request.keepAlive());
}

// Answers the held pulls that are ready and keeps the others. A pull with untilMs 5000 completes
// earlier if the camera has messages for it; from 5000 on, completePull is told that its time is
// up.
void OnvifHost::servePulls(Device &device)
{
    const int64_t now = nowMs();
    for (auto it = device.pulls.begin(); it != device.pulls.end();) {
        if (!it->connection) {
            it = device.pulls.erase(it);
            continue;
        }
        SoapAnswer answer;
        // Muted is tested first, so completePull is not called while nothing may be sent. Such
        // pulls stay in the list even past their deadline.
        if (device.rtspContext->muted
            || !device.camera->completePull(it->subscription, it->limit, now >= it->untilMs,
                                            answer)) {
            ++it;
            continue;
        }
        simhttp::HttpReply reply;
        reply.status = answer.status;
        reply.contentType = "application/soap+xml; charset=utf-8";
        reply.body = answer.body;
        it->connection->sendReply(reply, it->keepAlive);
        it = device.pulls.erase(it);
    }
}

void OnvifHost::dropConnections(Device &device, bool http, bool rtsp)
{
    if (http) {
        // Iterates over a copy, because abort() can lead to the closed handler, which removes
        // entries from the device's list. The session loop below copies for the same reason.
        const auto connections = device.connections;
        for (const auto &connection : connections) {
            if (connection)
                connection->abort();
        }
        device.pulls.clear();
    }
    if (rtsp) {
        const auto sessions = device.sessions;
        for (RtspSession *session : sessions)
            session->abort();
    }
}

void OnvifHost::onTick()
{
    const int64_t now = nowMs();
    for (auto &device : m_devices) {
        // Expiry runs before the pulls, so a pull on a subscription that has just ended is handled
        // in the same tick.
        device->camera->expire();
        servePulls(*device);
        // A copy again, as an idle check may finish a session and so erase it from the list.
        const auto sessions = device->sessions;
        for (RtspSession *session : sessions)
            session->checkIdle(now);
    }
}

void OnvifHost::onDatagram()
{
    // Reads until the socket is empty, since QUdpSocket does not signal readyRead again while a
    // datagram is left unread.
    while (m_discovery->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_discovery->receiveDatagram(65536);
        const QString messageId = wsdiscovery::probeFor(datagram.data());
        if (messageId.isEmpty()) {
            qDebug().noquote() << "----OnvifHost::onDatagram---- ignoring a datagram that is not"
                               << "a probe for video transmitters";
            continue;
        }
        // Every reachable device sends its own reply to the prober's address and port: with three
        // devices and one refusing, two replies go out.
        for (const auto &device : m_devices) {
            if (away(*device) || device->rtspContext->muted)
                continue;
            const OnvifCamera &camera = *device->camera;
            const QByteArray reply = wsdiscovery::probeMatches(
                messageId, camera.endpoint(), camera.httpPort(),
                QString::fromStdString(camera.device().name),
                QString::fromStdString(camera.device().identity2));
            m_discovery->writeDatagram(reply, datagram.senderAddress(),
                                       quint16(datagram.senderPort()));
        }
    }
}

OnvifHost::Device *OnvifHost::find(const std::string &name)
{
    for (auto &device : m_devices) {
        if (device->camera->device().name == name)
            return device.get();
    }
    return nullptr;
}

// Takes "VERB NAME [arguments]", split at whitespace, so a device name with a space cannot be
// addressed. The device is looked up before the verb is checked.
std::string OnvifHost::command(const std::string &line)
{
    std::istringstream in(line);
    std::string verb, name;
    in >> verb >> name;
    Device *device = find(name);
    if (!device)
        return "ERR no device " + name;
    RtspContext &context = *device->rtspContext;
    if (verb == "drop") {
        dropConnections(*device, true, true);
        return "OK";
    }
    if (verb == "rtspdrop") {
        dropConnections(*device, false, true);
        return "OK";
    }
    if (verb == "refuse" || verb == "accept") {
        // Affects new connections and discovery only; connections already open carry on.
        device->refusing = verb == "refuse";
        return "OK";
    }
    if (verb == "mute" || verb == "unmute") {
        context.muted = verb == "mute";
        // Answers overdue pulls at once instead of on the next tick.
        if (!context.muted)
            servePulls(*device);
        return "OK";
    }
    if (verb == "restart") {
        // Without a number on the line the extraction leaves downMs alone, so the configured
        // restartMs applies.
        int downMs = device->camera->device().restartMs;
        in >> downMs;
        if (downMs < 0)
            return "ERR restart time must not be negative";
        dropConnections(*device, true, true);
        // With the clock at 10000, "restart cam 3000" turns new connections away until 13000.
        device->downUntilMs = nowMs() + downMs;
        ++device->restarts;
        return "OK";
    }
    if (verb == "password") {
        std::string password;
        in >> password;
        device->camera->account().password = password;
        return "OK";
    }
    if (verb == "alarm") {
        std::string kind, state;
        int index = -1;
        in >> kind >> index >> state;
        // Catches an index that is not a number, as in "alarm cam motion x on". A line that is
        // merely too short reaches its end instead and fails the on/off check with an empty state.
        if (!in && !in.eof())
            return "ERR alarm NAME KIND INDEX on|off";
        if (state != "on" && state != "off")
            return "ERR the alarm state is on or off";
        const std::string answer = device->camera->alarm(kind, index, state == "on");
        // Delivers the new message to a waiting pull before the command returns.
        servePulls(*device);
        return answer;
    }
    if (verb == "ptz")
        return device->camera->ptzState();
    if (verb == "onvif") {
        int live = 0, replay = 0;
        // Sessions that are set up but not playing count as neither live nor replay.
        for (RtspSession *session : device->sessions) {
            if (session->playing())
                (session->replay() ? replay : live) += 1;
        }
        return device->camera->onvifState(live, replay, context.teardowns, context.rtpPackets);
    }
    if (verb == "state") {
        int connections = 0;
        for (const auto &connection : device->connections)
            connections += connection ? 1 : 0;
        const bool locked = device->camera->account().locked(nowMs());
        return "OK connections=" + std::to_string(connections) + " rtsp="
            + std::to_string(device->sessions.size()) + " restarts="
            + std::to_string(device->restarts) + " locked=" + (locked ? "1" : "0");
    }
    return "ERR unknown command " + verb;
}

} // namespace onvif
} // namespace devsim

/*
 * Plays a scripted HTTP server whose sockets live on one private thread. Arriving bytes are
 * gathered per connection, cut into requests by serve(), recorded, and paired with the oldest
 * queued reply or a default one. The script and the record are shared with the test's thread under
 * one mutex. Sockets, buffers and held connections are touched on the server's thread alone; the
 * test reaches them through runOnServerThread(), which blocks until the call has run.
 */
#include "FakeFaceServer.h"

#include "lumora/QueuedCalls.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

// Calls reach it through a list of its own, so the sanitizer sees them ordered.
class FakeFaceServer::Core : public lumora::QueuedCalls
{
public:
    explicit Core(FakeFaceServer *owner) : m_owner(owner) {}

    void start(quint16 *port)
    {
        // Created here and not in the constructor: start() runs after the move to the server's
        // thread, so the listening socket and its connections belong to that thread. Port 0 lets
        // the system pick a free port, so several servers can run side by side.
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        *port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // A held connection is not read; its bytes stay in the socket until
                    // answerHeld() has emptied the list.
                    if (m_held.contains(socket))
                        return;
                    m_buffers[socket] += socket->readAll();
                    m_owner->serve(socket, m_buffers[socket]);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    // The map is keyed by the bare pointer, so the entry must go before a new
                    // socket can reuse the address. The socket is sending this signal, hence
                    // deleteLater().
                    m_buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    void hold(QTcpSocket *socket) { m_held.append(socket); }

    void answerHeld(const QByteArray &response)
    {
        // The QPointer is null once its socket is gone, so connections the client has dropped
        // meanwhile are skipped.
        for (const QPointer<QTcpSocket> &socket : qAsConst(m_held)) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                socket->write(response);
        }
        m_held.clear();
    }

    void stop()
    {
        // Also frees the accepted sockets, which are its children, on the thread they belong to.
        delete m_server;
        m_server = nullptr;
    }

private:
    FakeFaceServer *m_owner;
    QTcpServer *m_server = nullptr;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_held;
};

namespace {

QByteArray responseBytes(const FakeFaceServer::Reply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason
        + "\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto &header : reply.headers)
        out += header.first + ": " + header.second + "\r\n";
    return out + "\r\n" + reply.body;
}

} // namespace

FakeFaceServer::FakeFaceServer()
{
    m_core = new Core(this);
    m_core->moveToThread(&m_thread);
    m_thread.start();
    // Returns once the port is known; port() can then be read without a lock, as nothing changes
    // it later.
    runOnServerThread([this] { m_core->start(&m_port); });
}

FakeFaceServer::~FakeFaceServer()
{
    // The sockets must go while their thread still runs. The core itself is deleted only after the
    // thread has ended and nothing else can use it.
    runOnServerThread([this] { m_core->stop(); });
    m_thread.quit();
    m_thread.waitEnded();
    delete m_core;
}

void FakeFaceServer::runOnServerThread(std::function<void()> call)
{
    // The posted call refers to these locals, which is sound only because this method stays until
    // done is set. The flag also covers a call that finishes before the wait begins.
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    m_core->post([&] {
        call();
        // Signalled under the lock: the waiter may return and free these at once.
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock<std::mutex> lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

FakeFaceServer::Reply FakeFaceServer::json(const QByteArray &body)
{
    Reply reply;
    reply.body = body;
    return reply;
}

FakeFaceServer::Reply FakeFaceServer::status(int code, const QByteArray &reason,
                                             const QByteArray &body)
{
    Reply reply;
    reply.status = code;
    reply.reason = reason;
    reply.body = body;
    return reply;
}

FakeFaceServer::Reply FakeFaceServer::silent()
{
    Reply reply;
    reply.kind = Reply::Silent;
    return reply;
}

void FakeFaceServer::queue(const Reply &reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.push_back(reply);
}

QList<FakeFaceServer::Request> FakeFaceServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void FakeFaceServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

bool FakeFaceServer::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts the requests since the last clearRequests(); false means the time ran out.
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

void FakeFaceServer::answerHeld(const QByteArray &body)
{
    const QByteArray response = responseBytes(json(body));
    runOnServerThread([this, response] { m_core->answerHeld(response); });
}

void FakeFaceServer::serve(QTcpSocket *socket, QByteArray &buffer)
{
    for (;;) {
        // The buffer is the connection's own, so an incomplete request stays there for the next
        // read. With the header ending at 40 and a content-length of 5, 40 + 4 + 5 = 49 bytes are
        // needed. The loop then takes up any further request already in the buffer.
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // value() gives an empty piece where one is missing, so a malformed first line does not go
        // out of range.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length", "0").toInt();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        request.raw = buffer.left(headerEnd + 4 + length);
        buffer.remove(0, headerEnd + 4 + length);

        Reply reply;
        {
            // Reply and record change under one lock: once waitForRequests() has seen a request,
            // its reply is taken, and a reply queued afterwards goes to a later request.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_replies.empty()) {
                reply = m_replies.front();
                m_replies.pop_front();
            }
            m_requests.append(request);
        }
        m_arrived.notify_all();
        if (reply.kind == Reply::Silent) {
            // Held only after the waiters were notified, yet answerHeld() cannot miss it, since
            // its call runs on this same thread after serve() has returned.
            m_core->hold(socket);
            return;
        }
        QByteArray response = responseBytes(reply);
        if (reply.kind == Reply::Twice)
            response += responseBytes(reply);
        if (reply.delayMs > 0) {
            // The socket may be gone when the delay ends. The loop does not wait for the timer, so
            // an undelayed reply to a following request would overtake this one.
            QPointer<QTcpSocket> target(socket);
            QTimer::singleShot(reply.delayMs, m_core, [target, response] {
                if (target)
                    target->write(response);
            });
        } else {
            socket->write(response);
        }
    }
}

/*
 * Takes one client socket through a cycle of reading, parsing, announcing and answering.
 * onReadyRead feeds the parser, process emits requestReceived and marks the connection busy, and
 * sendReply clears that mark and schedules the next read. While the connection is busy or closing,
 * new input is left in the socket. If an upgrade path is set, the first head is peeked at before
 * the parser gets any bytes.
 */
#include "HttpConnection.h"

#include <QHostAddress>
#include <QTimer>

namespace simhttp {

HttpConnection::HttpConnection(QTcpSocket *socket, qint64 maxBody, int idleMs, QObject *parent)
    : QObject(parent), m_socket(socket), m_parser(maxBody)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMs);
    connect(&m_idle, &QTimer::timeout, this, &HttpConnection::onIdle);
    m_idle.start();
    // Unread input stays in the kernel once this much is buffered: a client that sends while
    // its request waits cannot make the server grow without bound.
    m_socket->setReadBufferSize(256 * 1024);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    // Bytes that arrived before readyRead was connected raise no new signal, so one read is queued
    // by hand. Queuing it also lets the owner connect its slots and set the upgrade path first.
    QTimer::singleShot(0, this, &HttpConnection::onReadyRead);
}

HttpConnection::~HttpConnection()
{
    // Disconnecting comes first, as abort() can emit disconnected, which would send closed() out
    // of a half-destroyed object.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
}

void HttpConnection::setUpgradePath(const QString &path)
{
    m_upgradePath = path;
    m_peeking = !path.isEmpty();
}

QString HttpConnection::peerAddress() const
{
    return m_socket ? m_socket->peerAddress().toString() : QString();
}

QTcpSocket *HttpConnection::releaseSocket()
{
    QTcpSocket *socket = m_socket;
    if (socket)
        socket->disconnect(this);
    m_socket = nullptr;
    return socket;
}

void HttpConnection::abort()
{
    if (m_socket)
        m_socket->abort();
}

// True means the request was offered through upgradeRequested. On false, m_peeking tells the
// caller what to do: still set means wait for more bytes, cleared means let the parser read them.
bool HttpConnection::peekForUpgrade()
{
    // The 4 extra bytes make room for the blank line, so a head of exactly 16384 bytes can still
    // be found complete.
    const QByteArray head = m_socket->peek(HttpRequestParser::kMaxHeadBytes + 4);
    const int end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > HttpRequestParser::kMaxHeadBytes)
            m_peeking = false; // too long for a handshake: the parser refuses it
        return false;
    }
    m_peeking = false;
    HttpRequest request;
    int status = 0;
    QString reason;
    // A malformed head is not answered here. Its bytes are still in the socket, so the parser
    // meets the same error and process replies to it.
    if (!HttpRequestParser::parseHead(head.left(end), &request, &status, &reason))
        return false;
    if (request.path != m_upgradePath || request.header("upgrade").isEmpty())
        return false;
    emit upgradeRequested(this, request);
    return true;
}

void HttpConnection::onReadyRead()
{
    if (!m_socket || m_busy || m_closing)
        return;
    m_idle.start();
    if (m_peeking && peekForUpgrade())
        return;
    if (m_peeking)
        return; // the head is not complete yet
    // feed() already advances the parser; process() then picks up the settled state. It must run
    // even when nothing new was read, since a whole further request may be left in the parser's
    // buffer.
    m_parser.feed(m_socket->readAll());
    process();
}

void HttpConnection::process()
{
    if (!m_socket || m_busy || m_closing)
        return;
    const HttpRequestParser::State state = m_parser.advance();
    if (state == HttpRequestParser::State::Error) {
        HttpReply reply;
        if (m_errorReply) {
            reply = m_errorReply(m_parser.errorStatus(), m_parser.errorText());
        } else {
            reply.status = m_parser.errorStatus();
            reply.contentType = "text/plain";
            reply.body = m_parser.errorText().toUtf8();
        }
        reply.close = true;
        // sendReply ignores calls while the connection is not busy, so the mark is needed for an
        // error reply too.
        m_busy = true;
        sendReply(reply, false);
        return;
    }
    if (state != HttpRequestParser::State::Complete) {
        // A client that waits for leave to send its body (curl does for uploads) gets it.
        if (m_parser.headComplete() && !m_continueSent
            && m_parser.current().header("expect").toLower() == "100-continue") {
            // Remembered per request; otherwise each further piece of a slow body would trigger
            // another 100 line.
            m_continueSent = true;
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return;
    }
    m_continueSent = false;
    // Both steps come before the emit, because a slot may call sendReply at once: it needs the
    // busy mark and restarts the idle timer.
    m_busy = true;
    m_idle.stop();
    emit requestReceived(this, m_parser.take());
}

void HttpConnection::sendReply(const HttpReply &reply, bool keepAlive)
{
    if (!m_socket || !m_busy)
        return;
    m_busy = false;
    m_idle.start();
    m_socket->write(reply.serialize(keepAlive));
    if (!keepAlive || reply.close) {
        // disconnectFromHost() still sends what is queued, and the flag keeps further requests
        // from being read meanwhile.
        m_closing = true;
        m_socket->disconnectFromHost();
        return;
    }
    // The next request may already be buffered; read it on the next pass of the event loop.
    QTimer::singleShot(0, this, &HttpConnection::onReadyRead);
}

void HttpConnection::onIdle()
{
    if (m_socket && !m_busy)
        m_socket->abort();
}

void HttpConnection::onDisconnected()
{
    emit closed(this);
}

} // namespace simhttp

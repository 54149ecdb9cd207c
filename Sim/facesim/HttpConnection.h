#pragma once

#include "HttpReply.h"
#include "HttpRequest.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace facesim {

// One client connection of the HTTP port. Requests are answered one at a time, in order;
// while one waits for its reply (delayed or held), the next stays unread in the socket.
// The first request is only peeked at, so that a push upgrade can be handed to the web-socket
// server with its handshake still unread.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    // A connection that sends nothing for idleMs while no reply of its is pending is closed,
    // so a client that stops half-way through a request does not hold it for ever.
    HttpConnection(QTcpSocket *socket, qint64 maxBody, int idleMs, QObject *parent = nullptr);
    ~HttpConnection() override;

    QString peerAddress() const;
    // Writes the reply of the request being answered and goes on with the next one.
    void sendReply(const HttpReply &reply, bool keepAlive);
    // Gives the socket away (to the web-socket server); this object then closes nothing.
    QTcpSocket *releaseSocket();
    void abort();

signals:
    void requestReceived(facesim::HttpConnection *connection, const facesim::HttpRequest &request);
    // A first request for the push path with an Upgrade header; the socket is still unread.
    void upgradeRequested(facesim::HttpConnection *connection, const facesim::HttpRequest &request);
    void closed(facesim::HttpConnection *connection);

private slots:
    void onReadyRead();
    void onDisconnected();
    void onIdle();

private:
    bool peekForUpgrade();
    void process();

    QPointer<QTcpSocket> m_socket;
    HttpRequestParser m_parser;
    bool m_peeking = true;
    bool m_busy = false;
    bool m_closing = false;
    bool m_continueSent = false;
    QTimer m_idle;
};

} // namespace facesim

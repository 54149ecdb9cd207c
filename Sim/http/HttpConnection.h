#pragma once

#include "HttpReply.h"
#include "HttpRequest.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace simhttp {

// One client connection of the HTTP port. Requests are answered one at a time, in order;
// while one waits for its reply (delayed or held), the next stays unread in the socket.
// With an upgrade path, the first request is only peeked at, so that an upgrade for that path
// can be handed to a web-socket server with its handshake still unread.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    // A connection that sends nothing for idleMs while no reply of its is pending is closed,
    // so a client that stops half-way through a request does not hold it for ever.
    HttpConnection(QTcpSocket *socket, qint64 maxBody, int idleMs, QObject *parent = nullptr);

    // The reply to a request the parser refused (status and reason from the parser).
    using ErrorReply = std::function<HttpReply(int status, const QString &reason)>;
    void setErrorReply(ErrorReply errorReply) { m_errorReply = std::move(errorReply); }
    // The decoded path (without the leading "/") whose upgrade requests are handed on; set
    // before the event loop runs the first read.
    void setUpgradePath(const QString &path);
    ~HttpConnection() override;

    QString peerAddress() const;
    // Writes the reply of the request being answered and goes on with the next one.
    void sendReply(const HttpReply &reply, bool keepAlive);
    // Gives the socket away (to the web-socket server); this object then closes nothing.
    QTcpSocket *releaseSocket();
    void abort();

signals:
    void requestReceived(simhttp::HttpConnection *connection, const simhttp::HttpRequest &request);
    // A first request for the push path with an Upgrade header; the socket is still unread.
    void upgradeRequested(simhttp::HttpConnection *connection,
                          const simhttp::HttpRequest &request);
    void closed(simhttp::HttpConnection *connection);

private slots:
    void onReadyRead();
    void onDisconnected();
    void onIdle();

private:
    bool peekForUpgrade();
    void process();

    QPointer<QTcpSocket> m_socket;
    HttpRequestParser m_parser;
    QString m_upgradePath;
    ErrorReply m_errorReply;
    bool m_peeking = false;
    bool m_busy = false;
    bool m_closing = false;
    bool m_continueSent = false;
    QTimer m_idle;
};

} // namespace simhttp

#pragma once

#include <QWebSocket>

namespace netbridge {

// The push socket of one session. Lives on the connector's thread, which made it.
class QFaceWebSocket : public QWebSocket
{
    Q_OBJECT

public:
    explicit QFaceWebSocket(int session, QObject *parent = nullptr);

    // Starts opening "ws://host:port/api/v2/push"; the opening completes later.
    int open(const QString &host, int port);
    // -1 when the socket was not open.
    int close();
    bool isOpen() const { return m_open; }
    int session() const { return m_session; }

signals:
    void signalFacetextReceived(const QString &text, int session);
    void signalFacedisConnect(long session);

private:
    void relayDisconnect();
    void removeRelays();

    int m_session;
    QString m_host;
    int m_port = 0;
    QString m_url;
    bool m_open = false;
    QMetaObject::Connection m_textRelay;
    QMetaObject::Connection m_disconnectRelay;
};

} // namespace netbridge

/*
 * Relays the push texts and the disconnect of one web socket as signals tagged with its session
 * number.
 */
#include "QFaceWebSocket.h"

#include <QUrl>

namespace netbridge {

QFaceWebSocket::QFaceWebSocket(int session, QObject *parent)
    : QWebSocket(QString(), QWebSocketProtocol::Version13, parent), m_session(session)
{
}

int QFaceWebSocket::open(const QString &host, int port)
{
    m_host = host;
    m_port = port;
    m_url = QStringLiteral("ws://") + host + QLatin1Char(':') + QString::number(port)
            + QStringLiteral("/api/v2/push");
    // A second open() would otherwise leave the earlier connections in place and deliver each text
    // twice.
    removeRelays();
    m_textRelay = connect(this, &QWebSocket::textMessageReceived, this,
                          [this](const QString &text) { emit signalFacetextReceived(text, m_session); });
    m_disconnectRelay =
        connect(this, &QWebSocket::disconnected, this, &QFaceWebSocket::relayDisconnect);
    QWebSocket::open(QUrl(m_url));
    // Set before the handshake completes, so isOpen() tells that opening was started, not that the
    // server answered.
    m_open = true;
    return 0;
}

int QFaceWebSocket::close()
{
    if (!m_open)
        return -1;
    // The relays go first, so a close asked for here emits no signalFacedisConnect.
    removeRelays();
    QWebSocket::close(QWebSocketProtocol::CloseCodeNormal, QString());
    m_open = false;
    return 0;
}

void QFaceWebSocket::relayDisconnect()
{
    emit signalFacedisConnect(m_session);
    removeRelays();
    m_open = false;
}

void QFaceWebSocket::removeRelays()
{
    disconnect(m_textRelay);
    disconnect(m_disconnectRelay);
}

} // namespace netbridge

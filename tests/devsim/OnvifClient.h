/*
 * Builds SOAP requests, posts each on its own connection and blocks until the whole reply is in or
 * the time is up. A test wraps its body with envelope(), which adds a security header when given a
 * Token, sends it with post() and examines the returned HttpAnswer. Failures to connect or to read
 * come back as an answer with status 0 rather than as an error. The current time is passed in by
 * the caller, so tokens can follow a simulated clock.
 */
#pragma once

// Small blocking clients of a simulated ONVIF camera for tests: SOAP over HTTP with or without
// a UsernameToken, and the XML reading of the replies.

#include "onvif/Credentials.h"
#include "onvif/SoapXml.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpSocket>

namespace testing {

struct HttpAnswer
{
    int status = 0;      // 0: no answer
    QByteArray head;
    QByteArray body;

    // Names match without regard to case and the first match wins. Trimming also drops the
    // carriage return left by splitting at line feeds, so "Content-Length: 12" yields "12". A
    // missing header gives an empty array.
    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }
    // The reply's envelope, read; an empty element when it is not XML.
    devsim::onvif::XmlElement xml() const
    {
        devsim::onvif::XmlElement root;
        QString error;
        devsim::onvif::readXml(body, root, error);
        return root;
    }
    // The first element of the reply's body.
    devsim::onvif::XmlElement action() const
    {
        // The found Body points into root, so root must stay alive until the child is copied into
        // the result. The local name hides the member body.
        const devsim::onvif::XmlElement root = xml();
        const devsim::onvif::XmlElement *body =
            root.child(devsim::onvif::ns::soapEnvelope, "Body");
        return body && !body->children.empty() ? body->children.front()
                                               : devsim::onvif::XmlElement();
    }
    // A plain text search, not an XML reading: it relies on the env prefix and accepts the subcode
    // anywhere in the body.
    bool isFault(const QString &subcode) const
    {
        return body.contains("<env:Fault>") && body.contains(subcode.toUtf8());
    }
};

// Reads one HTTP reply (Content-Length bodies) from a socket.
inline HttpAnswer readHttpAnswer(QTcpSocket &socket, int timeoutMs)
{
    HttpAnswer answer;
    QByteArray buffer;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            const QByteArray head = buffer.left(end);
            // Stored before header() is called, because header() reads this field.
            answer.head = head;
            // A missing length converts to 0, so such a reply counts as complete right after its
            // head.
            const int length = answer.header("content-length").toInt();
            // The 4 is the blank line's "\r\n\r\n": with end at 100 and a length of 20, 124 bytes
            // are needed. Bytes beyond that are dropped.
            if (buffer.size() >= end + 4 + length) {
                // In "HTTP/1.1 200 OK" the three characters from index 9 are the status code.
                answer.status = head.mid(9, 3).toInt();
                answer.body = buffer.mid(end + 4, length);
                return answer;
            }
        }
        // Checked after parsing, so a reply already complete in the buffer is still returned; a
        // partial one is discarded.
        if (timer.elapsed() > timeoutMs)
            return HttpAnswer();
        // Waits in slices of 100 ms so the time limit is checked regularly. A closed connection
        // ends the loop only when no bytes are left to read.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(100)
            && socket.state() != QAbstractSocket::ConnectedState)
            return HttpAnswer();
        buffer += socket.readAll();
    }
}

// Each line in extraHeaders must end with its own "\r\n", since the blank line that closes the
// head follows directly.
inline QByteArray httpRequest(const QByteArray &path, const QByteArray &body,
                              const QByteArray &extraHeaders = QByteArray())
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml;"
           " charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"
           + extraHeaders + "\r\n" + body;
}

// One POST on a fresh connection.
inline HttpAnswer post(int port, const QByteArray &path, const QByteArray &body,
                       const QByteArray &extraHeaders = QByteArray(), int timeoutMs = 10000)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    // Connecting has its own limit of 3 seconds, on top of timeoutMs for the reply.
    if (!socket.waitForConnected(3000))
        return HttpAnswer();
    socket.write(httpRequest(path, body, extraHeaders));
    socket.flush();
    return readHttpAnswer(socket, timeoutMs);
}

struct Token
{
    QByteArray user = "admin";
    QByteArray password = "secret-pw";
    // Setting it lets a test send the same nonce twice.
    QByteArray nonce;            // empty: a fresh one
    int64_t createdSeconds = 0;  // 0: now on the shared clock
    bool plainText = false;
};

inline QString securityHeader(const Token &token, int64_t now)
{
    // The digest takes these raw bytes, while the XML carries them in Base64.
    const QByteArray nonce = token.nonce.isEmpty()
        ? QByteArray::number(QRandomGenerator::global()->generate64(), 16)
        : token.nonce;
    // The same text goes into the digest and the Created element, so the receiver can recompute
    // one from the other. A createdSeconds of 60 gives "1970-01-01T00:01:00Z".
    const QByteArray created =
        QDateTime::fromSecsSinceEpoch(token.createdSeconds ? token.createdSeconds : now, Qt::UTC)
            .toString(Qt::ISODate)
            .toLatin1();
    const QByteArray password = token.plainText
        ? token.password
        : devsim::onvif::UsernameTokenCheck::digest(nonce, created, token.password);
    const char *type = token.plainText ? "PasswordText" : "PasswordDigest";
    return QStringLiteral(
               "<wsse:Security xmlns:wsse=\"%1\" xmlns:wsu=\"%2\"><wsse:UsernameToken>"
               "<wsse:Username>%3</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/"
               "wss/2004/01/oasis-200401-wss-username-token-profile-1.0#%4\">%5</wsse:Password>"
               "<wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-"
               "wss-soap-message-security-1.0#Base64Binary\">%6</wsse:Nonce>"
               "<wsu:Created>%7</wsu:Created></wsse:UsernameToken></wsse:Security>")
        .arg(QLatin1String(devsim::onvif::ns::security), QLatin1String(devsim::onvif::ns::utility),
             QString::fromLatin1(token.user), QLatin1String(type), QString::fromLatin1(password),
             QString::fromLatin1(nonce.toBase64()), QString::fromLatin1(created));
}

// A request envelope; with a token unless it is null.
inline QByteArray envelope(const QString &body, const Token *token, int64_t now)
{
    return devsim::onvif::soapEnvelope(body, token ? securityHeader(*token, now) : QString());
}

} // namespace testing

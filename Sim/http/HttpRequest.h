#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace simhttp {

// One HTTP/1.1 request as the server read it.
struct HttpRequest
{
    QByteArray method;
    QByteArray version; // "HTTP/1.1" or "HTTP/1.0"
    QByteArray target;   // the request target as sent ("/api/v2/user/login?...")
    QString path;        // decoded path without the leading "/" ("api/v2/user/login")
    QByteArray rawQuery; // the query as sent, without "?"
    QList<QPair<QString, QString>> query; // decoded name and value, in the order sent
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray &lowerName) const;
    bool hasQuery(const QString &name) const;
    // The last value of a query parameter (empty when absent).
    QString queryValue(const QString &name) const;
    bool keepAlive() const;
};

// Splits "a=1&b=2" into percent-decoded pairs. A "+" stays a "+", as Qt's clients mean it.
QList<QPair<QString, QString>> parseQuery(const QByteArray &rawQuery);

// Reads requests from the bytes of one connection, one at a time. Bounded: a head over
// kMaxHeadBytes or a body over the body limit is an error, never a growing buffer.
class HttpRequestParser
{
public:
    enum class State { NeedMore, Complete, Error };
    static const int kMaxHeadBytes = 16 * 1024;
    static const int kMaxHeaders = 100;
    // The client's largest upload is 3 MiB of picture plus the multipart frame.
    static const qint64 kDefaultMaxBody = 4 * 1024 * 1024;

    explicit HttpRequestParser(qint64 maxBody = kDefaultMaxBody);

    // Appends bytes and tries to complete the current request.
    State feed(const QByteArray &bytes);
    // Tries again on what is buffered (after take()).
    State advance();
    State state() const { return m_state; }
    // The completed request; the parser then starts on the next one with the bytes left over.
    HttpRequest take();
    // For an error: the status to answer with and a short reason.
    int errorStatus() const { return m_errorStatus; }
    QString errorText() const { return m_errorText; }
    // Whether the head of the current request has been read (for an early upgrade check).
    bool headComplete() const { return m_headDone; }
    const HttpRequest &current() const { return m_request; }
    qint64 bufferedBytes() const { return m_buffer.size(); }

    // Parses just a request head (request line and headers, up to and without the blank line).
    static bool parseHead(const QByteArray &head, HttpRequest *request, int *status,
                          QString *reason);

private:
    State fail(int status, const QString &text);

    qint64 m_maxBody;
    QByteArray m_buffer;
    HttpRequest m_request;
    bool m_headDone = false;
    qint64 m_bodyLength = 0;
    State m_state = State::NeedMore;
    int m_errorStatus = 0;
    QString m_errorText;
};

} // namespace simhttp

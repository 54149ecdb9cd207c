/*
 * Cuts the byte stream of a connection into requests, however the bytes are split on arrival. feed
 * appends to a buffer, and advance looks for the blank line, has parseHead fill the request and
 * then waits for as many body bytes as Content-Length names. take hands out the finished request
 * and resets the parser, but keeps the bytes already received for the next one. A refusal goes
 * through fail, after which feed accepts no more input.
 */
#include "HttpRequest.h"

#include <QUrl>

namespace simhttp {

// The comparison is exact, so the name must be given in lower case, as parseHead stores it. Of
// repeated headers the first wins, and an absent header looks the same as an empty one.
QByteArray HttpRequest::header(const QByteArray &lowerName) const
{
    for (const auto &entry : headers)
        if (entry.first == lowerName)
            return entry.second;
    return QByteArray();
}

bool HttpRequest::hasQuery(const QString &name) const
{
    for (const auto &entry : query)
        if (entry.first == name)
            return true;
    return false;
}

QString HttpRequest::queryValue(const QString &name) const
{
    QString value;
    for (const auto &entry : query)
        if (entry.first == name)
            value = entry.second;
    return value;
}

// HTTP/1.0 closes unless the client asks to keep the connection, HTTP/1.1 keeps it unless the
// client asks to close. The substring search also finds the word in a list such as "keep-alive,
// Upgrade".
bool HttpRequest::keepAlive() const
{
    const QByteArray connection = header("connection").toLower();
    if (version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

QList<QPair<QString, QString>> parseQuery(const QByteArray &rawQuery)
{
    QList<QPair<QString, QString>> result;
    if (rawQuery.isEmpty())
        return result;
    const QList<QByteArray> items = rawQuery.split('&');
    for (const QByteArray &item : items) {
        if (item.isEmpty())
            continue;
        // Only the first "=" separates: "a=b=c" gives "a" and "b=c", and a bare "flag" gets an
        // empty value. Decoding comes after both splits, so an encoded "%26" or "%3D" stays part
        // of its text.
        const int equals = item.indexOf('=');
        QByteArray name = equals < 0 ? item : item.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        result.append(qMakePair(QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)));
    }
    return result;
}

HttpRequestParser::HttpRequestParser(qint64 maxBody) : m_maxBody(maxBody) {}

HttpRequestParser::State HttpRequestParser::fail(int status, const QString &text)
{
    m_state = State::Error;
    m_errorStatus = status;
    m_errorText = text;
    m_buffer.clear();
    return m_state;
}

// Static and free of parser state, so a head that was only peeked at can be checked too. On
// refusal the request may be partly filled, so its fields count only when this returns true.
bool HttpRequestParser::parseHead(const QByteArray &head, HttpRequest *request, int *status,
                                  QString *reason)
{
    auto refuse = [&](int code, const char *text) {
        *status = code;
        *reason = QString::fromLatin1(text);
        return false;
    };
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return refuse(400, "empty request");
    QByteArray requestLine = lines.first();
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    // An unencoded space in the target or a doubled space gives more than three parts and is
    // refused.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return refuse(400, "malformed request line");
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
        return refuse(505, "unsupported HTTP version");
    for (char c : parts[0])
        if (c < 'A' || c > 'Z')
            return refuse(400, "malformed method");
    if (!parts[1].startsWith('/'))
        return refuse(400, "request target must be a path");
    request->method = parts[0];
    request->version = parts[2];
    request->target = parts[1];
    const int question = parts[1].indexOf('?');
    const QByteArray rawPath = question < 0 ? parts[1] : parts[1].left(question);
    request->rawQuery = question < 0 ? QByteArray() : parts[1].mid(question + 1);
    // The target is split at "?" before decoding, so "/a%3Fb?c=1" gives the path "a?b" and the
    // query "c=1".
    request->path = QUrl::fromPercentEncoding(rawPath.mid(1));
    request->query = parseQuery(request->rawQuery);
    request->headers.clear();
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        if (colon <= 0)
            return refuse(400, "malformed header line");
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name.isEmpty() || name.contains(' '))
            return refuse(400, "malformed header name");
        request->headers.append(qMakePair(name, line.mid(colon + 1).trimmed()));
        // Checked after the append, so 100 headers pass and the 101st is refused.
        if (request->headers.size() > kMaxHeaders)
            return refuse(431, "too many headers");
    }
    return true;
}

HttpRequestParser::State HttpRequestParser::feed(const QByteArray &bytes)
{
    if (m_state == State::Error)
        return m_state;
    m_buffer.append(bytes);
    return advance();
}

HttpRequestParser::State HttpRequestParser::advance()
{
    // A completed request stays in place until take(), so calling this again neither consumes
    // bytes nor loses the request.
    if (m_state != State::NeedMore)
        return m_state;
    if (!m_headDone) {
        const int end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > kMaxHeadBytes)
                return fail(431, QStringLiteral("request head too large"));
            return m_state;
        }
        // A long head can arrive together with its blank line in one read, so the limit is checked
        // here as well as for an unfinished head.
        if (end > kMaxHeadBytes)
            return fail(431, QStringLiteral("request head too large"));
        int status = 0;
        QString reason;
        m_request = HttpRequest();
        if (!parseHead(m_buffer.left(end), &m_request, &status, &reason))
            return fail(status, reason);
        m_buffer.remove(0, end + 4);
        // Without a decoder for chunked bodies the end of the body could not be found, nor the
        // start of the next request.
        if (!m_request.header("transfer-encoding").isEmpty())
            return fail(501, QStringLiteral("transfer encodings are not supported"));
        const QByteArray lengthText = m_request.header("content-length");
        m_bodyLength = 0;
        if (!lengthText.isEmpty()) {
            bool ok = false;
            m_bodyLength = lengthText.toLongLong(&ok);
            if (!ok || m_bodyLength < 0)
                return fail(400, QStringLiteral("malformed content-length"));
        }
        // Judged by the announced length, so an oversized body is refused before it is collected.
        if (m_bodyLength > m_maxBody)
            return fail(413, QStringLiteral("request body too large"));
        m_headDone = true;
    }
    // m_headDone stays set while the body is incomplete, so later calls come straight here without
    // parsing the head again.
    if (m_buffer.size() < m_bodyLength)
        return m_state;
    m_request.body = m_buffer.left(int(m_bodyLength));
    m_buffer.remove(0, int(m_bodyLength));
    m_state = State::Complete;
    return m_state;
}

// Meant for the Complete state. The state goes back to NeedMore even if the buffer already holds a
// whole request, so advance() or feed() has to be called to find it.
HttpRequest HttpRequestParser::take()
{
    HttpRequest done = m_request;
    m_request = HttpRequest();
    m_headDone = false;
    m_bodyLength = 0;
    m_state = State::NeedMore;
    return done;
}

} // namespace simhttp

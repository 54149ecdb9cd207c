/*
 * Speaks RTSP over one TCP socket, separates the replies from the RTP packets interleaved with
 * them, and reads the video track out of a session description. Received bytes land in m_buffer,
 * where m_begin to m_end is the unread part: fill() appends at the end, while takeReply(),
 * skipPackets() and next() consume whole items from the front. open() has to succeed before
 * anything is sent or read. request() waits for its reply; post() leaves its reply for next() to
 * drop. abort() works from another thread through m_fd and m_aborted, whose changes m_fdMutex
 * guards.
 */
#include "RtspConnection.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace odsdk {

namespace {

// Enough for several access units of a main stream, so that reading keeps up in large blocks.
constexpr size_t kReadBlock = 256 * 1024;
constexpr int kSocketBuffer = 1024 * 1024;
constexpr size_t kMaxReplyHead = 16 * 1024;
constexpr int kMaxReplyBody = 64 * 1024;
constexpr int kConnectSliceMs = 100;

QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// Name and value pairs of a "Digest a=b, c=\"d\"" value (lower-case names).
QHash<QByteArray, QByteArray> challengeParameters(const QByteArray &value)
{
    // For a value of Digest realm="cam", qop="auth" the scan starts at the space after the scheme,
    // stores realm as cam, resumes behind the closing quote and skips the comma and space before
    // qop. A value without a space gives an empty table, and a repeated name keeps its last text.
    QHash<QByteArray, QByteArray> result;
    int at = value.indexOf(' ');
    while (at >= 0 && at < value.size()) {
        while (at < value.size() && (value[at] == ' ' || value[at] == ','))
            ++at;
        const int equals = value.indexOf('=', at);
        if (equals < 0)
            break;
        const QByteArray name = value.mid(at, equals - at).trimmed().toLower();
        at = equals + 1;
        QByteArray text;
        if (at < value.size() && value[at] == '"') {
            const int close = value.indexOf('"', at + 1);
            if (close < 0)
                break;
            text = value.mid(at + 1, close - at - 1);
            at = close + 1;
        } else {
            const int comma = value.indexOf(',', at);
            text = value.mid(at, comma < 0 ? -1 : comma - at).trimmed();
            at = comma < 0 ? value.size() : comma;
        }
        result.insert(name, text);
    }
    return result;
}

// Deadlines use the steady clock, so a change of the system time neither shortens nor extends
// them.
int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The stop flag is held by reference and has to outlive the connection.
RtspConnection::RtspConnection(QUrl url, int timeoutMs, const std::atomic<bool> &stop)
    : m_url(std::move(url)), m_timeoutMs(timeoutMs), m_stop(stop), m_buffer(kReadBlock)
{
}

// The descriptor is closed only here, also after an open() that failed once the socket existed.
RtspConnection::~RtspConnection()
{
    std::lock_guard<std::mutex> lock(m_fdMutex);
    if (m_fd >= 0)
        ::close(m_fd);
}

void RtspConnection::abort()
{
    // Shutdown wakes a blocked call but leaves the descriptor open, so its number cannot be reused
    // while the reader still works with it. The flag covers an abort() that comes before the
    // socket exists.
    std::lock_guard<std::mutex> lock(m_fdMutex);
    m_aborted = true;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

bool RtspConnection::open(QString &error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray host = m_url.host().toUtf8();
    const QByteArray port = QByteArray::number(m_url.port(554));
    if (host.isEmpty() || getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0
        || !found) {
        error = QStringLiteral("the address is not known");
        return false;
    }
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        freeaddrinfo(found);
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    {
        // Storing the descriptor and testing m_aborted under one lock leaves no gap: an abort()
        // before this point is seen here, a later one finds m_fd.
        std::lock_guard<std::mutex> lock(m_fdMutex);
        m_fd = fd;
        if (m_aborted)
            ::shutdown(fd, SHUT_RDWR);
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    int result = ::connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (result < 0 && errno != EINPROGRESS) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The connect waits in slices, so that a stop is seen while a peer does not answer.
    const int64_t due = steadyMs() + m_timeoutMs;
    while (result < 0) {
        if (m_stop) {
            error = QStringLiteral("stopped");
            return false;
        }
        const int64_t left = due - steadyMs();
        if (left <= 0) {
            error = QStringLiteral("Connection timed out");
            return false;
        }
        pollfd wait{fd, POLLOUT, 0};
        // With 30 ms left the poll waits up to 30 ms, otherwise at most 100 ms before m_stop is
        // looked at again.
        const int ready = ::poll(&wait, 1, int(std::min<int64_t>(left, kConnectSliceMs)));
        if (ready < 0 && errno != EINTR) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (ready > 0) {
            // Being writable only means that the connect has ended; SO_ERROR tells whether it
            // succeeded.
            int failure = 0;
            socklen_t size = sizeof failure;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size);
            if (failure != 0) {
                error = QString::fromLocal8Bit(std::strerror(failure));
                return false;
            }
            result = 0;
        }
    }
    // From here reads block, bounded by the time-out; abort() wakes them.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Seconds and microseconds are separate fields: 2500 ms becomes 2 s and 500000 us.
    timeval timeout{m_timeoutMs / 1000, (m_timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    return true;
}

// Loops because the kernel may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
// connection into an error return instead of a SIGPIPE, which would end the process by default.
bool RtspConnection::send(const QByteArray &bytes)
{
    for (int at = 0; at < bytes.size();) {
        const ssize_t sent = ::send(m_fd, bytes.constData() + at, size_t(bytes.size() - at),
                                    MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += int(sent);
    }
    return true;
}

// Empty until request() has stored a challenge. For Digest, target has to be the very text of the
// request line, since it is both hashed into ha2 and sent as uri.
QByteArray RtspConnection::authorization(const QByteArray &method, const QByteArray &target) const
{
    if (m_challenge.isEmpty())
        return QByteArray();
    const QByteArray user = m_url.userName(QUrl::FullyDecoded).toUtf8();
    const QByteArray password = m_url.password(QUrl::FullyDecoded).toUtf8();
    if (m_challenge.toLower().startsWith("basic"))
        return "Basic " + QByteArray(user + ':' + password).toBase64();
    const QHash<QByteArray, QByteArray> challenge = challengeParameters(m_challenge);
    const QByteArray realm = challenge.value("realm");
    const QByteArray nonce = challenge.value("nonce");
    const QByteArray ha1 = md5Hex(user + ':' + realm + ':' + password);
    const QByteArray ha2 = md5Hex(method + ':' + target);
    QByteArray value = "Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\""
        + nonce + "\", uri=\"" + target + "\"";
    const bool qop = challenge.value("qop").split(',').contains("auth");
    if (qop) {
        const QByteArray cnonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        // The count is the request's CSeq in eight hex digits: 26 becomes 0000001a.
        const QByteArray count = QByteArray::number(m_cseq, 16).rightJustified(8, '0');
        value += ", qop=auth, nc=" + count + ", cnonce=\"" + cnonce + "\", response=\""
            + md5Hex(ha1 + ':' + nonce + ':' + count + ':' + cnonce + ":auth:" + ha2) + "\"";
    } else {
        value += ", response=\"" + md5Hex(ha1 + ':' + nonce + ':' + ha2) + "\"";
    }
    if (challenge.contains("opaque"))
        value += ", opaque=\"" + challenge.value("opaque") + "\"";
    return value;
}

QByteArray RtspConnection::requestBytes(const QByteArray &method, const QByteArray &target,
                                        const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // m_cseq is raised first, as authorization() below derives its nonce count from it; the first
    // request carries CSeq 1.
    QByteArray bytes = method + ' ' + target + " RTSP/1.0\r\nCSeq: "
        + QByteArray::number(++m_cseq) + "\r\nUser-Agent: OmniDeviceSDK\r\n";
    if (!m_session.isEmpty())
        bytes += "Session: " + m_session + "\r\n";
    const QByteArray credentials = authorization(method, target);
    if (!credentials.isEmpty())
        bytes += "Authorization: " + credentials + "\r\n";
    for (const auto &header : headers)
        bytes += header.first + ": " + header.second + "\r\n";
    return bytes + "\r\n";
}

bool RtspConnection::post(const QByteArray &method, const QByteArray &target)
{
    return send(requestBytes(method, target, {}));
}

bool RtspConnection::request(const QByteArray &method, const QByteArray &target,
                             const QList<QPair<QByteArray, QByteArray>> &headers, Reply &reply,
                             QString &error)
{
    // The second round runs only after a 401 with a challenge, and only when the URL names a user.
    // The challenge stays in m_challenge, so later requests carry credentials from the start; if
    // one of them is refused with a new challenge, that one replaces it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!send(requestBytes(method, target, headers))) {
            error = QStringLiteral("the request could not be sent");
            return false;
        }
        for (;;) {
            // takeReply() answers 0 for a buffer that starts with '$', so whole packets have to go
            // first or the reply behind them would not be reached.
            skipPackets();
            const int taken = takeReply(reply);
            if (taken < 0) {
                error = QStringLiteral("Invalid data found when processing input");
                return false;
            }
            if (taken > 0)
                break;
            if (!fill(error))
                return false;
        }
        const QByteArray challenge = reply.header("www-authenticate");
        if (reply.status != 401 || challenge.isEmpty() || attempt > 0
            || m_url.userName().isEmpty())
            break;
        m_challenge = challenge;
    }
    if (reply.status != 200) {
        error = reply.status == 401 ? QStringLiteral("Server returned 401 Unauthorized")
                                    : QStringLiteral("Server returned %1").arg(reply.status);
        return false;
    }
    return true;
}

bool RtspConnection::fill(QString &error)
{
    // Makes room before reading. An empty buffer restarts at 0. Otherwise, once less than a
    // quarter block (64 KiB) is free behind m_end, the unread bytes move to the front, and the
    // buffer doubles if that is not enough. Moving or growing makes pointers into it stale, which
    // is why a packet from next() lasts only until the next call.
    if (m_begin == m_end) {
        m_begin = m_end = 0;
    } else if (m_buffer.size() - m_end < kReadBlock / 4) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
        if (m_buffer.size() - m_end < kReadBlock / 4)
            m_buffer.resize(m_buffer.size() * 2);
    }
    for (;;) {
        if (m_stop) {
            error = QStringLiteral("stopped");
            return false;
        }
        const ssize_t got = ::recv(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end, 0);
        if (got > 0) {
            m_end += size_t(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // An empty error marks an orderly close by the peer; next() relies on it to tell Closed
        // from Failed.
        if (got == 0)
            error = QString();
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            error = QStringLiteral("Connection timed out");
        else
            error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
}

void RtspConnection::skipPackets()
{
    // Some servers start the RTP before the reply to PLAY: those packets go unread.
    while (m_end - m_begin >= 4 && m_buffer[m_begin] == '$') {
        // The length excludes the four-byte frame header: bytes 0x05 0xa0 mean 1440, so 1444 are
        // dropped.
        const size_t size = size_t(m_buffer[m_begin + 2]) << 8 | m_buffer[m_begin + 3];
        if (m_end - m_begin < 4 + size)
            return;
        m_begin += 4 + size;
    }
}

int RtspConnection::takeReply(Reply &reply)
{
    const char *start = reinterpret_cast<const char *>(m_buffer.data() + m_begin);
    const size_t available = m_end - m_begin;
    if (available >= 1 && start[0] == '$')
        return 0;
    static const char kEnd[] = "\r\n\r\n";
    const char *headEnd = std::search(start, start + available, kEnd, kEnd + 4);
    // Without the blank line the head is incomplete; past 16 KiB it counts as malformed, so a peer
    // that never ends it does not grow the buffer forever.
    if (headEnd == start + available)
        return available > kMaxReplyHead ? -1 : 0;
    const QByteArray head(start, int(headEnd - start));
    if (!head.startsWith("RTSP/1."))
        return -1;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    bool ok = false;
    reply = Reply();
    reply.status = status.size() >= 2 ? status.at(1).toInt(&ok) : 0;
    if (!ok)
        return -1;
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // trimmed() also removes the carriage return left by splitting at the line feed. A
        // repeated header keeps its last value.
        if (colon > 0)
            reply.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                 lines.at(i).mid(colon + 1).trimmed());
    }
    const int bodyLength = reply.header("content-length").toInt();
    if (bodyLength < 0 || bodyLength > kMaxReplyBody)
        return -1;
    const size_t whole = size_t(headEnd - start) + 4 + size_t(bodyLength);
    // Nothing is consumed until the body is complete; the next call parses the same head again.
    if (available < whole)
        return 0;
    reply.body = QByteArray(headEnd + 4, bodyLength);
    m_begin += whole;
    return 1;
}

RtspConnection::Read RtspConnection::next(int &channel, const uint8_t *&data, size_t &length,
                                          QString &error)
{
    for (;;) {
        const size_t available = m_end - m_begin;
        const uint8_t *start = m_buffer.data() + m_begin;
        if (available >= 4 && start[0] == '$') {
            const size_t size = size_t(start[2]) << 8 | start[3];
            if (available >= 4 + size) {
                channel = start[1];
                data = start + 4;
                length = size;
                // The packet counts as consumed although data still points at it: its bytes stay
                // in place until a later fill().
                m_begin += 4 + size;
                return Read::Packet;
            }
        } else if (available >= 1 && start[0] != '$') {
            // A reply to a keep-alive, between the packets.
            Reply reply;
            const int taken = takeReply(reply);
            if (taken < 0) {
                error = QStringLiteral("Invalid data found when processing input");
                return Read::Failed;
            }
            if (taken > 0)
                continue;
        }
        if (!fill(error))
            return error.isEmpty() ? Read::Closed : Read::Failed;
    }
}

SessionDescription SessionDescription::parse(const QByteArray &sdp, const QByteArray &base)
{
    SessionDescription result;
    bool inVideo = false;
    bool found = false;
    QByteArray control;
    // The rtpmap and fmtp lines are matched against the payload type, so they count only after
    // their m= line: "m=video 0 RTP/AVP 96" gives 96, and "a=rtpmap:96 H264/90000" then gives the
    // codec H264. The next m= line ends the scan.
    for (const QByteArray &rawLine : sdp.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith("m=")) {
            if (found)
                break;
            inVideo = line.startsWith("m=video");
            if (inVideo) {
                const QList<QByteArray> words = line.split(' ');
                result.payloadType = words.size() >= 4 ? words.at(3).toInt() : -1;
                found = true;
            }
            continue;
        }
        if (!inVideo)
            continue;
        const QByteArray type = QByteArray::number(result.payloadType);
        // The space in the prefix keeps type 9 from matching a line for type 96.
        if (line.startsWith("a=rtpmap:" + type + ' ')) {
            result.codec = line.mid(line.indexOf(' ') + 1).split('/').first().toUpper();
        } else if (line.startsWith("a=control:")) {
            control = line.mid(10);
        } else if (line.startsWith("a=fmtp:" + type + ' ')) {
            for (const QByteArray &parameter : line.mid(line.indexOf(' ') + 1).split(';')) {
                const QByteArray item = parameter.trimmed();
                if (!item.startsWith("sprop-parameter-sets="))
                    continue;
                // 21 is the length of the prefix; cutting by length rather than splitting at '='
                // keeps the Base64 padding.
                for (const QByteArray &set : item.mid(21).split(',')) {
                    const QByteArray nal = QByteArray::fromBase64(set);
                    if (!nal.isEmpty())
                        result.parameterSets += QByteArray("\0\0\0\1", 4) + nal;
                }
            }
        }
    }
    // An absent control or "*" means the base itself. A relative one is appended, with a slash put
    // in if the base does not end in one: /live and trackID=1 give /live/trackID=1.
    if (control.isEmpty() || control == "*")
        result.control = base;
    else if (control.startsWith("rtsp://") || control.startsWith("rtsps://"))
        result.control = control;
    else
        result.control = base + (base.endsWith('/') ? "" : "/") + control;
    return result;
}

} // namespace odsdk

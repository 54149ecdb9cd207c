/*
 * Serves one RTSP client over a single TCP connection, sending H.264 as interleaved RTP from a
 * looping clip. onReadyRead feeds the reader and passes whole requests to answer, which checks the
 * digest login, picks the clip through resolve and, on PLAY, starts the timer. From then on onTick
 * sends the frames that are due, either live from an endless loop or as replay through the
 * recorded segments. resolve must have set m_clip and m_base before describe or any sending, and
 * PLAY needs a SETUP first. m_segment and m_frame hold the replay position, which outlives a
 * PAUSE.
 */
#include "RtspSession.h"

#include "OnvifCamera.h"
#include "UnitSentHook.h"

#include "lumora/Clock.h"

#include <QDateTime>
#include <QDebug>
#include <QRandomGenerator>
#include <QUrl>

#include <cmath>

namespace devsim {
namespace onvif {

namespace {
// A client that stops reading is dropped once this many seconds of video wait for it.
constexpr int kQueueSeconds = 3;
// Lowest value of m_queueLimit. It stays above kFastQueueBytes, or a fast replay that fills the
// queue on purpose would be dropped as a client that does not read.
constexpr size_t kMinQueueBytes = 512 * 1024;
// As fast as the connection takes: keep this much in the socket's queue.
constexpr qint64 kFastQueueBytes = 256 * 1024;

int64_t nowMs()
{
    return lumora::clock().monotonicMs();
}

// "20260101T000000Z" or "20260101T000000.5Z": seconds since 1970.
bool parseClock(const QByteArray &text, double &seconds)
{
    QByteArray value = text.trimmed();
    if (!value.endsWith('Z'))
        return false;
    value.chop(1);
    double fraction = 0;
    const int dot = value.indexOf('.');
    if (dot >= 0) {
        // mid(dot) keeps the dot, so ".5" becomes "0.5".
        fraction = QByteArray("0" + value.mid(dot)).toDouble();
        value = value.left(dot);
    }
    const QDateTime time =
        QDateTime::fromString(QString::fromLatin1(value), QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (!time.isValid())
        return false;
    // fromString gives local time; the same date and time are taken again as UTC so that the
    // machine's time zone does not shift the result. "20260101T000000.5Z" gives 1767225600.5.
    seconds = double(QDateTime(time.date(), time.time(), Qt::UTC).toSecsSinceEpoch()) + fraction;
    return true;
}
} // namespace

RtspSession::RtspSession(QTcpSocket *socket, RtspContext *context, QObject *parent)
    : QObject(parent), m_socket(socket), m_context(context)
{
    m_socket->setParent(this);
    // Bounds what Qt reads ahead; a client that sends faster is held back by TCP.
    m_socket->setReadBufferSize(64 * 1024);
    m_lastRequestMs = nowMs();
    // RTP streams begin at a random sequence number; PLAY tells the client which one comes next.
    m_packetizer.sequence = uint16_t(QRandomGenerator::global()->generate());
    connect(m_socket, &QTcpSocket::readyRead, this, &RtspSession::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, [this]() { emit finished(this); });
    connect(&m_timer, &QTimer::timeout, this, &RtspSession::onTick);
}

RtspSession::~RtspSession()
{
    if (m_socket) {
        // Comes before abort, which makes the socket emit disconnected; the lambda would then emit
        // finished from an object being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

// Closes at once and throws away unsent bytes, unlike disconnectFromHost, which the orderly
// endings use to let the last bytes out.
void RtspSession::abort()
{
    m_timer.stop();
    if (m_socket)
        m_socket->abort();
    emit finished(this);
}

void RtspSession::checkIdle(int64_t now)
{
    // Only requests taken while not muted move m_lastRequestMs. Video going out and interleaved
    // frames coming in do not count, so a viewer has to keep sending something such as
    // GET_PARAMETER.
    if (now - m_lastRequestMs > kTimeoutMs) {
        qInfo().noquote() << "----RtspSession::checkIdle---- closing a session without requests"
                          << "for 60 s";
        abort();
    }
}

void RtspSession::send(const QByteArray &bytes)
{
    if (m_socket)
        m_socket->write(bytes);
}

void RtspSession::onReadyRead()
{
    if (!m_socket || m_broken)
        return;
    m_reader.feed(m_socket->readAll());
    RtspRequest request;
    for (;;) {
        const RtspReader::Status status = m_reader.next(request);
        if (status == RtspReader::Status::NeedMore)
            return;
        if (status == RtspReader::Status::Error) {
            qWarning().noquote() << "----RtspSession::onReadyRead---- closing a connection:"
                                 << "not an RTSP request or too long a head";
            // The reader cannot find the next request after an error, so nothing more is read from
            // this client. disconnectFromHost still delivers the 400.
            m_broken = true;
            m_timer.stop();
            send(rtspReply(400, QByteArray(), {{"Connection", "close"}}));
            m_socket->disconnectFromHost();
            return;
        }
        // A muted device takes requests out of the buffer and leaves them unanswered, so they are
        // not answered late after unmute either.
        if (m_context->muted)
            continue;
        m_lastRequestMs = nowMs();
        answer(request);
        // After a TEARDOWN, or a replay that ended within PLAY, requests still in the buffer get
        // no answer.
        if (m_closing || !m_socket)
            return;
    }
}

// Sends the 401 itself when it returns false, so the caller must send nothing more for this
// request.
bool RtspSession::authorized(const RtspRequest &request, const QByteArray &cseq)
{
    const QByteArray authorization = request.header("authorization");
    if (!authorization.isEmpty() && authorization.toLower().startsWith("digest ")) {
        const AuthResult result = m_context->digest.check(authorization, request.method,
                                                          m_context->camera->account(), nowMs());
        if (result == AuthResult::Ok)
            return true;
        if (result == AuthResult::Locked) {
            send(rtspReply(401, cseq, {{"WWW-Authenticate", m_context->digest.challenge(false)}}));
            return false;
        }
    }
    // Basic and missing credentials alike get the digest challenge: Basic is never accepted.
    send(rtspReply(401, cseq, {{"WWW-Authenticate", m_context->digest.challenge(false)}}));
    return false;
}

// Maps a URL to a clip and channel: /live/ch2_main is channel 2 with its first profile,
// /live/ch2_sub its second, /replay/rec2 the recording of channel 2. Channels count from 0. A
// false return leaves the stream chosen before in place.
bool RtspSession::resolve(const QByteArray &target)
{
    const QUrl url(QString::fromUtf8(target));
    QString path = url.path();
    if (!url.isValid() || path.isEmpty())
        return false;
    // SETUP may name the track, as in /live/ch2_main/trackID=0; the stream is what stands before
    // it.
    const int track = path.indexOf(QLatin1String("/trackID="));
    if (track >= 0)
        path = path.left(track);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const OnvifCamera &camera = *m_context->camera;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return false;
    bool ok = false;
    if (parts.at(0) == QLatin1String("live")) {
        const QString token = parts.at(1);
        const bool main = token.endsWith(QLatin1String("_main"));
        if (!token.startsWith(QLatin1String("ch")) || (!main && !token.endsWith(QLatin1String("_sub"))))
            return false;
        // The digits between "ch" and "_": for ch12_main the underscore is at 4, so 2 characters
        // are taken from position 2.
        const int channel = token.mid(2, token.indexOf(QLatin1Char('_')) - 2).toInt(&ok);
        const ClipSpec *spec = camera.streams().profile(channel, main ? 0 : 1);
        if (!ok || !spec || channel >= camera.device().channels)
            return false;
        const auto found = m_context->clips.find(spec->text());
        if (found == m_context->clips.end())
            return false;
        m_clip = found->second;
        m_channel = channel;
        m_replay = false;
    } else if (parts.at(0) == QLatin1String("replay") && parts.at(1).startsWith(QLatin1String("rec"))) {
        const int channel = parts.at(1).mid(3).toInt(&ok);
        if (!ok || channel < 0 || channel >= camera.device().channels
            || !camera.hasRecording(channel))
            return false;
        const auto found = m_context->clips.find(camera.streams().profile(channel, 0)->text());
        if (found == m_context->clips.end())
            return false;
        m_clip = found->second;
        m_channel = channel;
        m_replay = true;
        // A copy of the segments as they are now; recordings added later are not seen until the
        // next resolve. The first start becomes zero on the npt scale, so the list has to be in
        // time order.
        m_segments.clear();
        for (const Recording &recording : camera.segments(channel))
            m_segments.push_back({recording.start, recording.stop});
        m_earliest = m_segments.front().start;
    } else {
        return false;
    }
    // The client's own URL text is kept, so Content-Base and RTP-Info name the host as the client
    // reached it.
    QByteArray base = target;
    const int trackAt = base.indexOf("/trackID=");
    if (trackAt >= 0)
        base = base.left(trackAt);
    m_base = base;
    size_t bytes = 0;
    for (const auto &unit : m_clip->units)
        bytes += unit.size();
    // Mean frame size times the frame rate. A clip of 50 frames and 1,000,000 bytes at 25 fps
    // makes 500,000 bytes a second, so the limit is 1,500,000 bytes.
    const size_t perSecond = bytes / std::max<size_t>(1, m_clip->size()) * size_t(m_clip->spec.fps);
    m_queueLimit = std::max(kMinQueueBytes, perSecond * kQueueSeconds);
    return true;
}

QByteArray RtspSession::describe() const
{
    // The parameter sets come from the first key frame of the clip.
    QByteArray sps, pps;
    const std::vector<uint8_t> &key = m_clip->units.front();
    for (const QByteArray &nal : splitNalUnits(key.data(), key.size())) {
        // The low five bits of the first byte are the H.264 type: 7 is a sequence parameter set, 8
        // a picture parameter set.
        const int type = nal.isEmpty() ? 0 : (uint8_t(nal[0]) & 0x1f);
        if (type == 7 && sps.isEmpty())
            sps = nal;
        else if (type == 8 && pps.isEmpty())
            pps = nal;
    }
    QByteArray sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=devsim\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
                     "a=control:*\r\n";
    if (m_replay)
        sdp += "a=range:npt=0-" + QByteArray::number(qint64(m_segments.back().stop - m_earliest)) + "\r\n";
    sdp += "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1";
    // Profile, constraint flags and level follow the type byte: 67 42 00 1F gives 42001F.
    if (sps.size() >= 4)
        sdp += ";profile-level-id=" + sps.mid(1, 3).toHex().toUpper();
    sdp += ";sprop-parameter-sets=" + sps.toBase64() + "," + pps.toBase64() + "\r\n";
    sdp += "a=framerate:" + QByteArray::number(m_clip->spec.fps) + "\r\na=control:trackID=0\r\n";
    return sdp;
}

void RtspSession::answer(const RtspRequest &request)
{
    const QByteArray cseq = request.header("cseq");
    const QByteArray &method = request.method;
    // Answered before the login check, so a client can ask for the methods without credentials.
    if (method == "OPTIONS") {
        send(rtspReply(200, cseq, {{"Public", "OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN, "
                                              "GET_PARAMETER"}}));
        return;
    }
    static const QList<QByteArray> known = {"DESCRIBE", "SETUP", "PLAY", "PAUSE", "TEARDOWN",
                                            "GET_PARAMETER"};
    if (!known.contains(method)) {
        send(rtspReply(405, cseq, {{"Allow", "OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN, "
                                             "GET_PARAMETER"}}));
        return;
    }
    if (!authorized(request, cseq))
        return;
    const QByteArray sessionHeader = "Session";
    // A SETUP after DESCRIBE keeps the stream described; without one it picks the stream from its
    // own URL.
    if (method == "DESCRIBE" || (method == "SETUP" && m_base.isEmpty())) {
        if (!resolve(request.target)) {
            send(rtspReply(404, cseq, {}));
            return;
        }
    }
    if (method == "DESCRIBE") {
        send(rtspReply(200, cseq, {{"Content-Type", "application/sdp"},
                                   {"Content-Base", m_base + "/"}},
                       describe()));
        return;
    }
    if (method == "SETUP") {
        const QByteArray transport = request.header("transport");
        // Video goes only over this connection. The channel numbers the client proposes are not
        // read: the reply says 0-1, and sendUnit writes on channel 0.
        if (!transport.contains("RTP/AVP/TCP") || !transport.contains("interleaved")) {
            send(rtspReply(461, cseq, {}));
            return;
        }
        // A repeated SETUP keeps its id. The set low bit rules out an id of zero.
        if (m_sessionId.isEmpty())
            m_sessionId = QByteArray::number(QRandomGenerator::global()->generate() | 1u, 16);
        m_setUp = true;
        send(rtspReply(200, cseq, {{"Transport", "RTP/AVP/TCP;unicast;interleaved=0-1;ssrc="
                                                    + QByteArray::number(m_packetizer.ssrc, 16)},
                                   {sessionHeader, m_sessionId + ";timeout=60"}}));
        return;
    }
    const QByteArray session = request.header("session").split(';').first().trimmed();
    // m_setUp is tested too, because before SETUP a missing Session header would equal the empty
    // m_sessionId.
    if (!m_setUp || session != m_sessionId) {
        send(rtspReply(454, cseq, {}));
        return;
    }
    if (method == "GET_PARAMETER") {
        send(rtspReply(200, cseq, {{sessionHeader, m_sessionId}}));
        return;
    }
    if (method == "TEARDOWN") {
        ++m_context->teardowns;
        m_timer.stop();
        m_playing = false;
        m_closing = true;
        send(rtspReply(200, cseq, {{sessionHeader, m_sessionId}}));
        m_socket->disconnectFromHost();
        return;
    }
    if (method == "PAUSE") {
        // Live video has no position to stop at and resume from, so only replay can pause.
        if (!m_replay) {
            send(rtspReply(455, cseq, {{sessionHeader, m_sessionId}}));
            return;
        }
        m_timer.stop();
        m_playing = false;
        send(rtspReply(200, cseq, {{sessionHeader, m_sessionId}}));
        return;
    }
    // PLAY
    QList<QPair<QByteArray, QByteArray>> headers = {{sessionHeader, m_sessionId}};
    if (!m_replay) {
        // The live position follows the clock, not the client, so viewers of the same clip see
        // about the same picture. At 61,000 ms and 25 fps it is frame 1525, which in a clip of 50
        // frames is 25; sending begins at the key frame at or before it, as a decoder needs.
        const int64_t position = int64_t(nowMs()) * m_clip->spec.fps / 1000;
        m_unit = m_clip->keyAtOrBefore(size_t(position % int64_t(m_clip->size())));
        m_timestamp = QRandomGenerator::global()->generate();
        headers.append(qMakePair(QByteArray("Range"), QByteArray("npt=now-")));
    } else {
        const QByteArray range = request.header("range");
        // Rate-Control: no asks for frames as fast as the connection takes them rather than in
        // real time.
        m_fast = request.header("rate-control").trimmed().toLower() == "no";
        if (!range.isEmpty()) {
            double start = 0, end = 0;
            bool okStart = true, okEnd = true;
            // With "npt=10-20" the dash is at 6, so from is "10" and to is "20"; if m_earliest is
            // 1000, start is 1010 and end 1020. An empty to leaves end at 0, which means no end.
            const int dash = range.indexOf('-');
            const QByteArray unit = range.left(range.indexOf('=')).trimmed();
            const QByteArray from = dash < 0 ? QByteArray() : range.mid(unit.size() + 1, dash - unit.size() - 1);
            const QByteArray to = dash < 0 ? QByteArray() : range.mid(dash + 1).trimmed();
            if (unit == "npt") {
                // "now" becomes 0, a time before the first segment, so startReplayAt begins with
                // the oldest frame.
                start = from.trimmed() == "now" ? 0 : from.toDouble(&okStart) + double(m_earliest);
                end = to.isEmpty() ? 0 : to.toDouble(&okEnd) + double(m_earliest);
            } else if (unit == "clock") {
                okStart = parseClock(from, start);
                okEnd = to.isEmpty() || parseClock(to, end);
            } else {
                okStart = false;
            }
            if (dash < 0 || !okStart || !okEnd || (end && end <= start)) {
                send(rtspReply(457, cseq, {{sessionHeader, m_sessionId}}));
                return;
            }
            if (!startReplayAt(start, end)) {
                send(rtspReply(457, cseq, {{sessionHeader, m_sessionId}}));
                return;
            }
        } else if (m_segments.empty() || (!m_playing && m_segment == 0 && m_frame == 0
                                          && m_endSeconds == 0)) {
            // Reached on a first PLAY without Range. After a PAUSE the branch is passed over and
            // replay goes on from m_segment and m_frame.
            startReplayAt(double(m_earliest), 0);
        }
        // The position really used, which may lie before the one asked for because replay backs up
        // to a key frame.
        const double at = double(m_segments[m_segment].start) + double(m_frame) / m_clip->spec.fps;
        headers.append(qMakePair(QByteArray("Range"),
                                 QByteArray("npt=" + QByteArray::number(at - double(m_earliest),
                                                                         'f', 3) + "-")));
    }
    // For replay the same formula as in nextReplayFrame, so that rtptime agrees with the packets.
    const uint32_t timestamp = m_replay ? uint32_t(int64_t(std::llround(
                                              (double(m_segments[m_segment].start - m_earliest)
                                               + double(m_frame) / m_clip->spec.fps) * 90000)))
                                        : m_timestamp;
    headers.append(qMakePair(QByteArray("RTP-Info"),
                             QByteArray("url=" + m_base + "/trackID=0;seq="
                                        + QByteArray::number(m_packetizer.sequence)
                                        + ";rtptime=" + QByteArray::number(timestamp))));
    // Sent before onTick writes the first packet, so the client has seq and rtptime when the video
    // arrives.
    send(rtspReply(200, cseq, headers));
    m_playing = true;
    m_sentFrames = 0;
    m_pace.start();
    // Half a frame time, 20 ms at 25 fps, keeps frames close to their due time. With 0 the timer
    // fires on each pass of the event loop.
    m_timer.start(m_fast ? 0 : std::max(1, 1000 / m_clip->spec.fps / 2));
    onTick();
}

// Sets the replay position to the first segment that ends after the given time. A time in a gap
// between segments moves on to the start of the next; false means that it lies after the last
// segment.
bool RtspSession::startReplayAt(double seconds, double endSeconds)
{
    m_endSeconds = endSeconds;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const Segment &segment = m_segments[i];
        if (double(segment.stop) <= seconds)
            continue;
        m_segment = i;
        if (seconds <= double(segment.start)) {
            m_frame = 0;
        } else {
            // Back to the key frame at or before the asked time.
            const int64_t frame = int64_t(std::floor((seconds - double(segment.start))
                                                     * m_clip->spec.fps));
            const size_t index = size_t(frame % int64_t(m_clip->size()));
            // At 25 fps a time 2.5 s into the segment is frame 62, index 12 of a 50-frame clip. If
            // the key frame is at index 0, m_frame becomes 50.
            m_frame = frame - int64_t(index - m_clip->keyAtOrBefore(index));
        }
        return true;
    }
    return false;
}

void RtspSession::sendUnit(const std::vector<uint8_t> &unit, uint32_t timestamp)
{
    // All packets of a frame carry one timestamp; the packetizer sets the marker on the last to
    // tell the client that the frame is complete.
    const std::vector<QByteArray> packets =
        m_packetizer.packets(splitNalUnits(unit.data(), unit.size()), timestamp);
    QByteArray bytes;
    for (const QByteArray &packet : packets)
        bytes += interleaved(packet);
    m_context->rtpPackets += int64_t(packets.size());
    send(bytes);
    unitSent(m_context->camera->device().name, unit.data(), unit.size());
}

// Sends one frame and moves on, stepping over the end of a segment. False means that the range or
// the last segment is used up.
bool RtspSession::nextReplayFrame()
{
    while (m_segment < m_segments.size()) {
        const Segment &segment = m_segments[m_segment];
        const double at = double(segment.start) + double(m_frame) / m_clip->spec.fps;
        if (m_endSeconds > 0 && at >= m_endSeconds)
            return false;
        // The stop time itself is excluded: a segment of 10 s at 25 fps has frames 0 to 249.
        if (at >= double(segment.stop)) {
            ++m_segment;
            m_frame = 0;
            continue;
        }
        // The clip repeats for as long as the segment lasts. Timestamps count from m_earliest, so
        // a gap between segments shows as a jump in them.
        const size_t index = size_t(m_frame % int64_t(m_clip->size()));
        const uint32_t timestamp = uint32_t(int64_t(std::llround(
            (double(segment.start - m_earliest) + double(m_frame) / m_clip->spec.fps) * 90000)));
        sendUnit(m_clip->units[index], timestamp);
        ++m_frame;
        return true;
    }
    return false;
}

void RtspSession::onTick()
{
    // m_pace runs on while the device is muted, so the frames missed are sent together once it is
    // unmuted.
    if (!m_socket || !m_playing || m_context->muted)
        return;
    if (size_t(m_socket->bytesToWrite()) > m_queueLimit) {
        qWarning().noquote() << "----RtspSession::onTick---- dropping a client that does not read"
                             << "its video";
        abort();
        return;
    }
    const int fps = m_clip->spec.fps;
    // Counted from the time since PLAY, not from timer ticks, so a late tick catches up. At 25 fps
    // one frame is due at 0 ms and three at 100 ms.
    int64_t due = m_fast ? m_sentFrames + 1 : m_pace.elapsed() * fps / 1000 + 1;
    while (m_sentFrames < due) {
        // Leaves the rest to the next timer pass, when the socket may have sent part of its queue.
        if (m_fast && m_socket->bytesToWrite() > kFastQueueBytes)
            return;
        if (m_replay) {
            if (!nextReplayFrame()) {
                // The last packet of the range or of the recording: close once it is out.
                m_timer.stop();
                m_playing = false;
                m_closing = true;
                m_socket->disconnectFromHost();
                return;
            }
        } else {
            sendUnit(m_clip->units[m_unit], m_timestamp);
            m_unit = (m_unit + 1) % m_clip->size();
            // The 90 kHz RTP clock moves on by 3600 a frame at 25 fps. It keeps rising when the
            // clip starts over and wraps at 32 bits.
            m_timestamp += uint32_t(90000 / fps);
        }
        ++m_sentFrames;
        if (m_fast)
            due = m_sentFrames + 1;
    }
}

} // namespace onvif
} // namespace devsim

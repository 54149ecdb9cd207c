/*
 * Reads one H.264 stream over RTSP on a thread of its own and hands it to a C callback. run()
 * loops over session(), which goes through DESCRIBE, SETUP and PLAY and then feeds RTP packets to
 * an assembler whose lambda makes the deliveries. Other threads reach the loop through the atomic
 * stop flag, the waiter and the connection pointer, which has its own mutex. A stop therefore
 * works whether the thread is reading or pausing between two sessions.
 */
#include "StreamReader.h"

#include "SoapClient.h"

#include "RtpH264.h"
#include "RtspConnection.h"

#include "lumora/Clock.h"

#include <QUrl>

#include <algorithm>

namespace odsdk {

namespace {

constexpr int64_t kReopenMs = 2000;
// A session whose reply names no time-out is kept alive as one of 60 s would be.
constexpr int kKeepAliveMs = 30000;
// RTP ticks per second for H.264 video: a timestamp difference of 450000 is 5 s.
constexpr double kRtpClockRate = 90000;

} // namespace

StreamReader::StreamReader(int handle, Setup setup, OD_DataCallback onData, intptr_t user,
                           std::function<bool()> loginAlive)
    : m_handle(handle), m_setup(std::move(setup)), m_onData(onData), m_user(user),
      m_loginAlive(std::move(loginAlive))
{
}

StreamReader::~StreamReader()
{
    requestStop();
    join();
}

void StreamReader::start()
{
    m_thread = std::thread([this]() { run(); });
}

void StreamReader::requestStop()
{
    // The flag goes first, so that a thread roused by the wake or the abort finds it set when it
    // tests its loop condition.
    m_stop = true;
    m_waiter.wake();
    // The connection is a local of session(); holding the lock keeps it from being destroyed
    // between the null test and abort().
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    if (m_connection)
        m_connection->abort();
}

void StreamReader::stop()
{
    requestStop();
    // The data callback runs on the reader thread, which cannot join itself. A stop() from there
    // leaves the join to a later join() from another thread.
    if (!onOwnThread())
        join();
}

void StreamReader::join()
{
    if (m_thread.joinable() && !onOwnThread())
        m_thread.join();
}

void StreamReader::run()
{
    while (!m_stop) {
        bool delivered = false;
        session(delivered);
        // A recorded stream gets one session, however it ended; a live one is retried until a stop
        // or until the login is gone.
        if (m_stop || !m_setup.live || !m_loginAlive())
            break;
        // A dropped live session is opened again every 2 s while the play lasts.
        const lumora::Due due =
            lumora::Due::atMonotonicMs(lumora::clock().monotonicMs() + kReopenMs);
        // A return from the wait does not prove that the pause is over, as requestStop() wakes it
        // too, so flag and time are both tested again.
        while (!m_stop && due.remainingMs() > 0)
            m_waiter.waitUntil(due);
    }
}

bool StreamReader::session(bool &delivered)
{
    QUrl url(m_setup.url, QUrl::StrictMode);
    RtspConnection connection(url, rtspTimeoutMs(), m_stop);
    {
        std::lock_guard<std::mutex> lock(m_connectionMutex);
        m_connection = &connection;
    }
    // Declared after the connection and so destroyed before it: on every return path the shared
    // pointer is cleared while the connection still exists.
    struct Unregister
    {
        StreamReader *reader;
        ~Unregister()
        {
            std::lock_guard<std::mutex> lock(reader->m_connectionMutex);
            reader->m_connection = nullptr;
        }
    } unregister{this};
    // A requestStop() that ran before the pointer was set had nothing to abort, so the flag is
    // tested once more here.
    if (m_stop)
        return false;
    const QByteArray target = url.toEncoded(QUrl::RemoveUserInfo);
    QString error;
    RtspConnection::Reply reply;
    const auto notOpened = [&]() {
        // A request cut off by a stop fails like any other, but is no news to log.
        if (!m_stop)
            qWarning("----OmniDeviceSDK---- %s not opened: %s", qPrintable(m_setup.loggableUrl),
                     qPrintable(error));
        return false;
    };
    if (!url.isValid() || !connection.open(error)
        || !connection.request("DESCRIBE", target, {{"Accept", "application/sdp"}}, reply, error))
        return notOpened();
    // Content-Base wins over Content-Location, and the requested URL is the last resort. The
    // result also addresses PLAY, GET_PARAMETER and TEARDOWN below.
    QByteArray base = reply.header("content-base");
    if (base.isEmpty())
        base = reply.header("content-location");
    if (base.isEmpty())
        base = target;
    const SessionDescription description = SessionDescription::parse(reply.body, base);
    if (description.codec != "H264") {
        if (!m_stop)
            qWarning("----OmniDeviceSDK---- %s carries no H.264 video",
                     qPrintable(m_setup.loggableUrl));
        return false;
    }
    if (!connection.request("SETUP", description.control,
                            {{"Transport", "RTP/AVP/TCP;unicast;interleaved=0-1"}}, reply, error))
        return notOpened();
    const QList<QByteArray> session = reply.header("session").split(';');
    connection.setSession(session.first().trimmed());
    int keepAliveMs = kKeepAliveMs;
    // "abc;timeout=60" gives the session id "abc" and a request every 60 * 1000 / 2 = 30000 ms,
    // half the time-out. Values of 1 or less, and unreadable ones, which convert to 0, keep the
    // default.
    for (const QByteArray &part : session)
        if (part.trimmed().startsWith("timeout=") && part.trimmed().mid(8).toInt() > 1)
            keepAliveMs = part.trimmed().mid(8).toInt() * 1000 / 2;
    int rtpChannel = 0;
    const QByteArray transport = reply.header("transport");
    const int interleaved = transport.indexOf("interleaved=");
    // The server may pick other channels than the 0-1 asked for: "interleaved=2-3" makes 2 the RTP
    // channel.
    if (interleaved >= 0)
        rtpChannel = transport.mid(interleaved + 12).split('-').first().toInt();
    QList<QPair<QByteArray, QByteArray>> playHeaders;
    // A seek to 12.5 s is sent as "npt=12.500-". The range stays open, as the end is enforced
    // during delivery.
    if (m_setup.seekSeconds >= 0)
        playHeaders.append({"Range", "npt=" + QByteArray::number(m_setup.seekSeconds, 'f', 3)
                                         + "-"});
    if (!connection.request("PLAY", base, playHeaders, reply, error)) {
        if (m_setup.seekSeconds >= 0) {
            qWarning("----OmniDeviceSDK---- %s refused to play from the position",
                     qPrintable(m_setup.loggableUrl));
            // SETUP has already made a session on the server, so it is ended before giving up.
            connection.post("TEARDOWN", base);
            return true;
        }
        return notOpened();
    }

    bool sentParameters = false;
    bool pastEnd = false;
    bool timed = false;
    uint32_t firstTimestamp = 0;
    RtpH264 units([&](const uint8_t *data, size_t length, uint32_t timestamp) {
        if (m_stop || pastEnd)
            return;
        if (!m_setup.live && m_setup.endSeconds > 0) {
            // RTP times count from the first unit, which lies at the seek position.
            if (!timed) {
                timed = true;
                firstTimestamp = timestamp;
            }
            // The unsigned subtraction stays right when the 32-bit timestamp wraps: from
            // 4294967000 to 704 it gives 1000 ticks. With a seek to 10 s and an end of 15, a unit
            // at 450000 ticks is still delivered and one at 450001 is not.
            const double seconds = double(timestamp - firstTimestamp) / kRtpClockRate;
            if (std::max(0.0, m_setup.seekSeconds) + seconds > double(m_setup.endSeconds)) {
                pastEnd = true;
                return;
            }
        }
        // Sent just ahead of the first unit, so a session that yields no unit delivers nothing.
        // The flag is local, so a reopened session sends them again.
        if (!sentParameters) {
            sentParameters = true;
            if (!description.parameterSets.isEmpty())
                m_onData(m_handle, 0,
                         reinterpret_cast<const uint8_t *>(description.parameterSets.constData()),
                         description.parameterSets.size(), m_user);
        }
        m_onData(m_handle, OD_DATA_UNIT_END, data, int(length), m_user);
        delivered = true;
    });
    int64_t keepAliveDue = lumora::clock().monotonicMs() + keepAliveMs;
    RtspConnection::Read read = RtspConnection::Read::Packet;
    while (!m_stop && !pastEnd) {
        int channel = 0;
        const uint8_t *data = nullptr;
        size_t length = 0;
        read = connection.next(channel, data, length, error);
        if (read != RtspConnection::Read::Packet)
            break;
        // Packets of other channels, such as RTCP, are read off the connection and dropped.
        if (channel == rtpChannel)
            units.feed(data, length);
        // The server closes a session that sends no request for its time-out.
        const int64_t now = lumora::clock().monotonicMs();
        if (now >= keepAliveDue) {
            connection.post("GET_PARAMETER", base);
            keepAliveDue = now + keepAliveMs;
        }
    }
    // After a stop or the end position the last read result does not matter. Otherwise a close by
    // the server is worth a warning for a live stream alone, since a recording ends that way.
    if (m_stop || pastEnd) {
        connection.post("TEARDOWN", base);
    } else if (read == RtspConnection::Read::Closed && m_setup.live) {
        qWarning("----OmniDeviceSDK---- %s ended: the server closed the stream",
                 qPrintable(m_setup.loggableUrl));
    } else if (read == RtspConnection::Read::Failed) {
        qWarning("----OmniDeviceSDK---- %s ended: %s", qPrintable(m_setup.loggableUrl),
                 qPrintable(error));
    }
    return true;
}

} // namespace odsdk

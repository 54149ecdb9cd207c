/*
 * Feeds OD_SDK_Login and OD_SDK_RealPlay broken answers from peers on the loopback interface, and
 * checks the error codes, log lines, delivered units and time taken. ScriptedPeer does the socket
 * work and asks a script for each answer; canned() gives it fixed bytes, FakeCamera the SOAP side
 * of a camera, rtspScript() an RTSP session. A stream test logs in to a FakeCamera, whose stream
 * address leads to a second ScriptedPeer, while LogCapture and Deliveries collect what the library
 * says and hands on. Peers, log and deliveries are locals of each test row, so no state passes
 * between rows except the library's own between OD_SDK_Init and OD_SDK_Cleanup.
 */
#include "OmniDeviceSDK.h"

#include "ClipPictures.h"
#include "onvif/RtspProtocol.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A small TCP peer on 127.0.0.1 on a thread of its own. Each connection's requests (a head,
// and a body of its Content-Length) go to the script, whose answer is sent back; an empty answer
// holds the connection without a word. The script may also close the connection after it.
class ScriptedPeer
{
public:
    // With empty bytes, close is not looked at: serve() holds the connection until the peer is
    // destroyed.
    struct Answer
    {
        QByteArray bytes;
        bool close = true;
    };
    using Script = std::function<Answer(const QByteArray &request)>;

    // Once this returns the socket is listening and port() is valid, so a client may connect at
    // once; a connection made before run() first polls waits in the listen backlog.
    explicit ScriptedPeer(Script script) : m_script(std::move(script))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so bind() takes a free one and getsockname() reads back which. Peers
        // that live at the same time, such as a camera and its RTSP server, thus get different
        // ports.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, since run() polls m_fd and a script may ask for port(): both must be set
        // before the thread exists.
        m_thread = std::thread([this]() { run(); });
    }
    // The order matters: the flag ends the loops in run() and serve(), run() joins its client
    // threads before it returns, and the listening socket is closed once no thread polls it. The
    // waits on a socket poll in steps of 50 ms, so the flag is soon seen.
    ~ScriptedPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    // One request: its head and as much body as it declares; empty when the client went.
    QByteArray readRequest(int client, QByteArray &pending)
    {
        char buffer[4096];
        for (;;) {
            // pending may already hold a whole request, left from an earlier read, so it is
            // searched before the socket is waited on. With the blank line found at 100 and a
            // Content-Length of 20, the request is the first 124 bytes; what follows stays in
            // pending for the next call.
            const int headEnd = pending.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                // A head without Content-Length, as in an RTSP OPTIONS, counts as having no body.
                int length = 0;
                for (const QByteArray &line : pending.left(headEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toInt();
                if (pending.size() >= headEnd + 4 + length) {
                    const QByteArray request = pending.left(headEnd + 4 + length);
                    pending.remove(0, request.size());
                    return request;
                }
            }
            pollfd c = {client, POLLIN, 0};
            // poll() gives 0 on a timeout, which just checks m_stop again. Data, a hang-up or an
            // error ends the wait, and recv() then tells which it was.
            while (!m_stop && ::poll(&c, 1, 50) == 0) {
            }
            if (m_stop)
                return QByteArray();
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return QByteArray();
            pending.append(buffer, int(got));
        }
    }

    // Runs on the connection's own thread and owns the client socket: each way out of the loop
    // leads to the close at the end. Requests are answered one after another until the client
    // goes, an answer asks for a close or the peer stops.
    void serve(int client)
    {
        QByteArray pending;
        for (;;) {
            const QByteArray request = readRequest(client, pending);
            if (request.isEmpty())
                break;
            const Answer answer = m_script(request);
            if (answer.bytes.isEmpty()) {
                // Held: nothing more is read or said until the peer stops.
                while (!m_stop) {
                    // No events are asked for, so data the client sends meanwhile stays unread and
                    // does not wake the poll.
                    pollfd c = {client, 0, 0};
                    ::poll(&c, 1, 50);
                }
                break;
            }
            size_t sent = 0;
            while (sent < size_t(answer.bytes.size()) && !m_stop) {
                // send() may take just a part of a large answer, such as the 10 MiB body, so the
                // loop goes on from what was sent. MSG_NOSIGNAL turns a client that has hung up
                // into an error return; without it SIGPIPE would by default end the whole test
                // process.
                const ssize_t wrote = ::send(client, answer.bytes.constData() + sent,
                                             size_t(answer.bytes.size()) - sent, MSG_NOSIGNAL);
                if (wrote <= 0)
                    break;
                sent += size_t(wrote);
            }
            if (answer.close)
                break;
        }
        ::close(client);
    }

    void run()
    {
        // One thread for each connection, so that a held one does not keep the next from being
        // accepted. They are joined here, because they use this object's script and stop flag.
        std::vector<std::thread> clients;
        while (!m_stop) {
            pollfd p = {m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                continue;
            ++m_connections;
            clients.emplace_back([this, client]() { serve(client); });
        }
        for (std::thread &thread : clients)
            thread.join();
    }

    Script m_script;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Answers every request with the same bytes, or holds every connection when they are empty.
ScriptedPeer::Script canned(const QByteArray &reply)
{
    // The reply is captured by value, as the script outlives the call. An empty reply reaches the
    // holding branch of serve() before its close flag counts.
    return [reply](const QByteArray &) { return ScriptedPeer::Answer{reply, true}; };
}

// A negative declaredLength stands for the real size of the body. A larger one makes the peer
// close before the promised bytes have come: the "closed mid-body" row declares 5000 for a far
// shorter envelope.
QByteArray http(int status, const QByteArray &body, int declaredLength = -1)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/soap+xml"
           "\r\nContent-Length: " + QByteArray::number(declaredLength < 0 ? body.size()
                                                                           : declaredLength)
           + "\r\nConnection: close\r\n\r\n" + body;
}

// The body goes in unchecked. A cut-off tag in it is followed by the closing Body and Envelope
// tags, so the result is no well-formed XML, which the "truncated xml" row needs.
QByteArray envelope(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"><s:Body>" + body
           + "</s:Body></s:Envelope>";
}

// An unusual text, so that finding it in a log line means the password itself was logged and not
// some ordinary word.
const char *const kPassword = "pw-7f3a-secret";

// Unlike envelope(), this gives the whole HTTP answer, and declares the trt and tt prefixes that
// the camera's media answers use.
QByteArray soapReply(const QByteArray &body)
{
    return http(200, "<?xml version=\"1.0\"?><s:Envelope"
                     " xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
                     " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
                     " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
                     " xmlns:tt=\"http://www.onvif.org/ver10/schema\"><s:Body>" + body
                     + "</s:Body></s:Envelope>");
}

// The profile names the source "vs0", the same token FakeCamera gives in its GetVideoSources
// answer; the two must agree for the profile to belong to that source. Another encoding, such as
// JPEG, gives a camera without an H.264 stream.
QByteArray h264Profile(const char *token, const char *encoding = "H264")
{
    return QByteArray("<trt:Profiles token=\"") + token + "\"><tt:VideoSourceConfiguration>"
           "<tt:SourceToken>vs0</tt:SourceToken></tt:VideoSourceConfiguration>"
           "<tt:VideoEncoderConfiguration><tt:Encoding>" + encoding + "</tt:Encoding>"
           "<tt:Resolution><tt:Width>320</tt:Width><tt:Height>180</tt:Height></tt:Resolution>"
           "</tt:VideoEncoderConfiguration></trt:Profiles>";
}

// An ONVIF camera of one video source, just enough for a login and a stream address: the
// profiles and the GetStreamUri answer are the test's.
class FakeCamera
{
public:
    FakeCamera(QByteArray profiles, QByteArray streamUriReply)
        : m_profiles(std::move(profiles)), m_streamUri(std::move(streamUriReply)),
          m_peer([this](const QByteArray &request) { return answer(request); })
    {
    }
    int port() const { return m_peer.port(); }

private:
    // Picks the answer by looking for the action's name anywhere in the request text. A request
    // that matches none gets an envelope with an empty body, still with status 200. Called on the
    // peer's connection threads, it reads just the constant members and the port.
    ScriptedPeer::Answer answer(const QByteArray &request)
    {
        // The answer carries the present UTC time, so a client that compares the camera's clock
        // with its own finds hardly any difference.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QByteArray body;
        if (request.contains("GetSystemDateAndTime>") || request.contains("GetSystemDateAndTime/>"))
            body = "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:UTCDateTime>"
                   "<tt:Time><tt:Hour>" + QByteArray::number(now.time().hour())
                + "</tt:Hour><tt:Minute>" + QByteArray::number(now.time().minute())
                + "</tt:Minute><tt:Second>" + QByteArray::number(now.time().second())
                + "</tt:Second></tt:Time><tt:Date><tt:Year>" + QByteArray::number(now.date().year())
                + "</tt:Year><tt:Month>" + QByteArray::number(now.date().month())
                + "</tt:Month><tt:Day>" + QByteArray::number(now.date().day())
                + "</tt:Day></tt:Date></tt:UTCDateTime></tds:SystemDateAndTime>"
                  "</tds:GetSystemDateAndTimeResponse>";
        else if (request.contains("GetServices"))
            body = "<tds:GetServicesResponse><tds:Service><tds:Namespace>"
                   "http://www.onvif.org/ver10/media/wsdl</tds:Namespace><tds:XAddr>"
                   "http://127.0.0.1:" + QByteArray::number(port())
                + "/onvif/media_service</tds:XAddr></tds:Service></tds:GetServicesResponse>";
        else if (request.contains("GetDeviceInformation"))
            body = "<tds:GetDeviceInformationResponse/>";
        else if (request.contains("GetVideoSources"))
            body = "<trt:GetVideoSourcesResponse><trt:VideoSources token=\"vs0\"/>"
                   "</trt:GetVideoSourcesResponse>";
        else if (request.contains("GetProfiles"))
            body = "<trt:GetProfilesResponse>" + m_profiles + "</trt:GetProfilesResponse>";
        else if (request.contains("GetStreamUri"))
            body = m_streamUri;
        // The connection is left open after the answer; its Content-Length tells the client where
        // the body ends.
        return {soapReply(body), false};
    }

    const QByteArray m_profiles;
    const QByteArray m_streamUri;
    // Must stay the last member: its thread starts during construction and its script reads the
    // two byte arrays above, which have to exist by then. It is also destroyed first, which joins
    // the threads before those arrays go.
    ScriptedPeer m_peer;
};

QByteArray streamUriReply(const QByteArray &uri)
{
    return "<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>" + uri
           + "</tt:Uri></trt:MediaUri></trt:GetStreamUriResponse>";
}

// The clip a scripted RTSP peer serves, cut into its access units.
std::shared_ptr<const devsim::Clip> clip()
{
    return testing::clipOf("h264:320x180:25");
}

// The RTP of the clip's first access units, interleaved on channel 0.
QByteArray rtpOf(int units)
{
    // A new packetizer for each call, so that rtpOf(3) is the beginning of rtpOf(4). The test data
    // relies on this when it cuts out the fourth unit with rtpOf(4).mid(rtpOf(3).size()).
    devsim::onvif::RtpPacketizer packetizer;
    QByteArray bytes;
    for (int i = 0; i < units; ++i) {
        const std::vector<uint8_t> &unit = clip()->units[size_t(i)];
        // A step of 3600 on the 90000 Hz clock named in the SDP puts the units 40 ms apart: 0,
        // 3600, 7200 and so on.
        for (const QByteArray &packet : packetizer.packets(
                 devsim::onvif::splitNalUnits(unit.data(), unit.size()), uint32_t(i * 3600)))
            bytes += devsim::onvif::interleaved(packet);
    }
    return bytes;
}

// What an RTSP peer does with a session: a DESCRIBE of this codec, then after PLAY these bytes
// and a close. Garbage answers the first request; silence answers nothing at all.
struct RtspScript
{
    enum Kind { Silent, Garbage, Session };
    Kind kind = Session;
    QByteArray codec = "H264";
    QByteArray afterPlay;
    QByteArray beforePlayReply; // RTP some servers start before their reply to PLAY
};

// The script keeps no state between requests: each is answered by its method alone, whatever came
// before. It holds its own copy of the RtspScript, so the caller's may go.
ScriptedPeer::Script rtspScript(const RtspScript &script)
{
    return [script](const QByteArray &request) -> ScriptedPeer::Answer {
        if (script.kind == RtspScript::Silent)
            return {QByteArray(), false};
        if (script.kind == RtspScript::Garbage) {
            static const char garbage[] = "\x7f\x00garbage RTSP/9.9 \xff\xfe\r\n\r\n";
            // The length is given because the text has a zero byte inside, where a plain C string
            // would end; the 1 taken off is the closing zero of the literal.
            return {QByteArray(garbage, int(sizeof garbage) - 1), true};
        }
        // An RTSP client matches a reply to its request by CSeq, so the number is sent back as it
        // came.
        QByteArray cseq;
        for (const QByteArray &line : request.split('\n'))
            if (line.toLower().startsWith("cseq:"))
                cseq = line.mid(5).trimmed();
        const QByteArray head = "RTSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\n";
        if (request.startsWith("OPTIONS"))
            return {head + "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n\r\n", false};
        if (request.startsWith("DESCRIBE")) {
            const std::vector<uint8_t> &key = clip()->units[0];
            QByteArray sets;
            // The low five bits of a NAL unit's first byte are its type: 7 is a sequence parameter
            // set, 8 a picture parameter set. A first byte of 0x67, for example, gives 7. Both
            // kinds go into the SDP in base64 with commas between, where a client can find them
            // before any RTP arrives.
            for (const QByteArray &nal : devsim::onvif::splitNalUnits(key.data(), key.size()))
                if ((nal[0] & 0x1f) == 7 || (nal[0] & 0x1f) == 8)
                    sets += (sets.isEmpty() ? "" : ",") + nal.toBase64();
            // The codec name changes in the rtpmap line alone; the H.264 parameters below it stay,
            // so the "wrong codec" row differs from a good session in that name.
            const QByteArray sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=scripted\r\n"
                                   "c=IN IP4 0.0.0.0\r\nt=0 0\r\nm=video 0 RTP/AVP 96\r\n"
                                   "a=rtpmap:96 " + script.codec + "/90000\r\n"
                                   "a=fmtp:96 packetization-mode=1;sprop-parameter-sets="
                + sets + "\r\na=control:track1\r\n";
            return {head + "Content-Type: application/sdp\r\nContent-Length: "
                        + QByteArray::number(sdp.size()) + "\r\n\r\n" + sdp,
                    false};
        }
        if (request.startsWith("SETUP"))
            return {head + "Session: 4242;timeout=60\r\nTransport: RTP/AVP/TCP;unicast;"
                           "interleaved=0-1\r\n\r\n",
                    false};
        // Early RTP, the reply and the media are sent as one run of bytes, so the client may find
        // RTP ahead of the reply or directly behind it in the same read. The close after them is
        // what ends the session in the test rows.
        if (request.startsWith("PLAY"))
            return {script.beforePlayReply + head + "Session: 4242\r\nRange: npt=0.000-\r\n\r\n"
                        + script.afterPlay,
                    true};
        // Any other method, such as TEARDOWN, is granted and the connection closed.
        return {head + "Session: 4242\r\n\r\n", true};
    };
}

// The library's log lines while it lives.
class LogCapture
{
public:
    // s_self is set before the handler is installed, and cleared after the old one is back, so a
    // message that arrives in between finds a valid object. There is one s_self, so just one
    // capture may live at a time.
    LogCapture() { s_self = this; m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    bool contains(const QString &text) const
    {
        return !lines().filter(text).isEmpty();
    }

private:
    // May be called from whichever thread logs, hence the lock. The message is passed on to the
    // earlier handler after the lock is released, so the test's normal output is kept.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_self) {
            std::lock_guard<std::mutex> lock(s_self->m_mutex);
            s_self->m_lines.append(text);
        }
        if (s_self && s_self->m_previous)
            s_self->m_previous(type, context, text);
    }

    static LogCapture *s_self;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

LogCapture *LogCapture::s_self = nullptr;

// What a play delivered.
struct Deliveries
{
    std::mutex mutex;
    std::vector<QByteArray> units;

    // The user value given to OD_SDK_RealPlay is the address of a Deliveries, which must therefore
    // outlive the play. The bytes are copied under the lock, so nothing depends on the buffer
    // after the call returns.
    static void onData(int, int, const uint8_t *data, int length, intptr_t user)
    {
        auto *self = reinterpret_cast<Deliveries *>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->units.emplace_back(reinterpret_cast<const char *>(data), length);
    }
    std::vector<QByteArray> copy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return units;
    }
};

} // namespace

class TestOmniDeviceSdkBadInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The environment is set before clip() and OD_SDK_Init run, so that whatever they read
        // from it is in place. The short timeouts keep the rows with silent peers well inside the
        // time limits the tests check.
        qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
        qputenv("OMNIDEVICESDK_SOAP_TIMEOUT_MS", "1000");
        qputenv("OMNIDEVICESDK_RTSP_TIMEOUT_MS", "1000");
        // The tests use units 0 to 3 of the clip; rtpOf() indexes them without a check, so a
        // shorter clip has to stop the run here.
        QVERIFY(clip() && clip()->size() > 4);
        QCOMPARE(OD_SDK_Init(nullptr, 0), 0);
    }
    void cleanupTestCase() { QCOMPARE(OD_SDK_Cleanup(), 0); }

    void login_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("expected");
        QTest::newRow("garbage") << QByteArray("\x01\x02garbage\r\n\r\n\xff") << OD_ERR_NOT_ONVIF;
        QTest::newRow("truncated xml") << http(200, envelope("<tds:GetSystemDateAndTimeResp"))
                                       << OD_ERR_NOT_ONVIF;
        // The entity b expands to four times a, which is 16 letters: harmless in size, but a
        // document type and nested entities that a SOAP answer has no use for.
        QTest::newRow("nested entities")
            << http(200, "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY a \"aaaa\">"
                         "<!ENTITY b \"&a;&a;&a;&a;\">]><a>&b;</a>")
            << OD_ERR_NOT_ONVIF;
        QTest::newRow("10 MiB body") << http(200, QByteArray(10 * 1024 * 1024, 'x'))
                                     << OD_ERR_NOT_ONVIF;
        QTest::newRow("wrong namespace")
            << http(200, "<s:Envelope xmlns:s=\"urn:other\"><s:Body><x/></s:Body></s:Envelope>")
            << OD_ERR_NOT_ONVIF;
        QTest::newRow("missing clock")
            << http(200, envelope("<tds:GetSystemDateAndTimeResponse/>")) << OD_ERR_NOT_ONVIF;
        QTest::newRow("http 500 fault")
            << http(500, envelope("<s:Fault><s:Code><s:Value>s:Receiver</s:Value></s:Code>"
                                  "<s:Reason><s:Text>broken</s:Text></s:Reason></s:Fault>"))
            << OD_ERR_NOT_ONVIF;
        // Empty bytes make the peer hold the connection, so this row ends by timeout and expects a
        // different code from the rows where something was answered.
        QTest::newRow("never answers") << QByteArray() << OD_ERR_NO_ANSWER;
        QTest::newRow("closed mid-body") << http(200, envelope("<tds:Get"), 5000)
                                         << OD_ERR_NOT_ONVIF;
    }
    void login()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, expected);
        ScriptedPeer peer(canned(reply));
        // Starts at -1, a value no successful login would give, so that a write on the failure
        // path shows.
        OdDeviceInfo info = {-1, -1};
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(OD_SDK_Login("127.0.0.1", uint16_t(peer.port()), "admin", "pw", 1, &info),
                 expected);
        // Leaves room for several waits of 1000 ms, but not for a login that hangs.
        QVERIFY(timer.elapsed() < 8000);
        QCOMPARE(info.channels, -1); // nothing written on failure
    }

    void streamAddress_data()
    {
        QTest::addColumn<QByteArray>("profiles");
        QTest::addColumn<QByteArray>("streamUri");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("logged");
        // The rows that use this address expect a refusal over the profiles, so nothing needs to
        // listen on its port.
        const QByteArray rtsp = streamUriReply("rtsp://127.0.0.1:1/live");
        QTest::newRow("no profiles") << QByteArray() << rtsp << OD_ERR_ARGUMENT
                                     << QStringLiteral("has no H.264 profile");
        QTest::newRow("JPEG only") << h264Profile("p0", "JPEG") << rtsp << OD_ERR_ARGUMENT
                                   << QStringLiteral("has no H.264 profile");
        QTest::newRow("no stream URI")
            << h264Profile("p0")
            << QByteArray("<trt:GetStreamUriResponse><trt:MediaUri/></trt:GetStreamUriResponse>")
            << OD_ERR_DEVICE << QStringLiteral("gave no RTSP stream address");
        QTest::newRow("not an RTSP URI") << h264Profile("p0")
                                         << streamUriReply("http://127.0.0.1:1/live")
                                         << OD_ERR_DEVICE
                                         << QStringLiteral("gave no RTSP stream address");
        // A well-formed envelope with status 200, whose body answers GetProfiles where
        // GetStreamUri was asked: the transport gives no hint that it is wrong.
        QTest::newRow("another action's answer")
            << h264Profile("p0") << QByteArray("<trt:GetProfilesResponse/>") << OD_ERR_DEVICE
            << QStringLiteral("gave no RTSP stream address");
    }
    void streamAddress()
    {
        QFETCH(QByteArray, profiles);
        QFETCH(QByteArray, streamUri);
        QFETCH(int, expected);
        QFETCH(QString, logged);
        FakeCamera camera(profiles, streamUri);
        LogCapture log;
        OdDeviceInfo info = {-1, -1};
        const int login =
            OD_SDK_Login("127.0.0.1", uint16_t(camera.port()), "admin", kPassword, 1, &info);
        // The login must succeed even without a usable profile; the failure is expected from
        // OD_SDK_RealPlay, as its direct return value. The one channel comes from the single video
        // source the camera reports.
        QVERIFY(login > 0);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.alarmInputs, 0);
        Deliveries deliveries;
        QCOMPARE(OD_SDK_RealPlay(login, 0, &Deliveries::onData,
                                 reinterpret_cast<intptr_t>(&deliveries), 0),
                 expected);
        QVERIFY2(log.contains(logged), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QCOMPARE(OD_SDK_Logout(login), 0);
    }

    void rtspPeer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("afterPlay");
        QTest::addColumn<QString>("logged");
        // The clip's units that follow the parameter sets, in order; -1 for one cut short.
        QTest::addColumn<QVector<int>>("whole");
        // RTP some servers start before their reply to PLAY, which is skipped.
        QTest::addColumn<QByteArray>("beforePlayReply");
        const QByteArray session = rtpOf(3);
        // What rtpOf(4) has beyond rtpOf(3), that is, the packets of the fourth unit alone.
        const QByteArray fourth = rtpOf(4).mid(session.size());
        // The key frame is carried in FU-A fragments; its last fragment never comes.
        const QByteArray key = rtpOf(1);
        int lastFragment = 0;
        // Steps over the interleaved frames: "$", a channel byte, a length of two bytes with the
        // high one first, then the packet. Length bytes 0x05 and 0x78 mean 1400, a step of 1404.
        // The loop ends with lastFragment at the start of the final frame, so
        // key.left(lastFragment) drops exactly that one. The uchar casts keep bytes above 0x7f
        // from turning negative.
        for (int at = 0; at + 4 <= key.size(); at += 4 + ((uchar(key[at + 2]) << 8) | uchar(key[at + 3])))
            lastFragment = at;
        QTest::newRow("accepts and says nothing") << int(RtspScript::Silent) << QByteArray("H264")
                                                  << QByteArray() << QStringLiteral("not opened")
                                                  << QVector<int>{} << QByteArray();
        QTest::newRow("garbage") << int(RtspScript::Garbage) << QByteArray("H264") << QByteArray()
                                 << QStringLiteral("not opened") << QVector<int>{} << QByteArray();
        QTest::newRow("wrong codec") << int(RtspScript::Session) << QByteArray("H265")
                                     << QByteArray() << QStringLiteral("carries no H.264 video")
                                     << QVector<int>{} << QByteArray();
        // Half of the fourth unit arrives before the close and must not be delivered, so the row
        // expects units 0 to 2.
        QTest::newRow("closed mid-frame") << int(RtspScript::Session) << QByteArray("H264")
                                          << session + fourth.left(fourth.size() / 2)
                                          << QStringLiteral("ended") << QVector<int>{0, 1, 2}
                                          << QByteArray();
        // The fourth unit's last packet comes before the close: it is handed on whole.
        QTest::newRow("truncated RTP")
            << int(RtspScript::Session) << QByteArray("H264")
            << session + QByteArray("$\0\0\5\x80\x60\0\1\0", 9) + QByteArray("$\0\0\0", 4)
                   + rtpOf(4).mid(session.size())
            << QStringLiteral("ended") << QVector<int>{0, 1, 2, 3} << QByteArray();
        // Units 1 and 2 follow the gap and must come through whole, so the loss stays with the
        // unit it hit.
        QTest::newRow("truncated NAL unit") << int(RtspScript::Session) << QByteArray("H264")
                                            << key.left(lastFragment) + rtpOf(3).mid(key.size())
                                            << QStringLiteral("ended") << QVector<int>{-1, 1, 2}
                                            << QByteArray();
        // The two early units are repeated in the session after the reply. The row expects four
        // deliveries, the parameter sets and units 0 to 2; if the early ones were handed on too,
        // there would be more.
        QTest::newRow("RTP before the reply to PLAY")
            << int(RtspScript::Session) << QByteArray("H264") << session
            << QStringLiteral("ended") << QVector<int>{0, 1, 2} << rtpOf(2);
    }
    void rtspPeer()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, afterPlay);
        QFETCH(QString, logged);
        QFETCH(QVector<int>, whole);
        QFETCH(QByteArray, beforePlayReply);
        RtspScript script;
        // The kind travels through the test table as an int, which needs no metatype declaration
        // of its own.
        script.kind = RtspScript::Kind(kind);
        script.codec = codec;
        script.afterPlay = afterPlay;
        script.beforePlayReply = beforePlayReply;
        ScriptedPeer rtsp(rtspScript(script));
        FakeCamera camera(h264Profile("p0"), streamUriReply("rtsp://127.0.0.1:"
                                                            + QByteArray::number(rtsp.port())
                                                            + "/live"));
        // In place before the play starts, so that a session which fails at once is still seen in
        // the log.
        LogCapture log;
        const int login = OD_SDK_Login("127.0.0.1", uint16_t(camera.port()), "admin", kPassword,
                                       1, nullptr);
        QVERIFY(login > 0);
        Deliveries deliveries;
        // The handle comes before the stream is opened; the session's end is logged.
        const int play = OD_SDK_RealPlay(login, 0, &Deliveries::onData,
                                         reinterpret_cast<intptr_t>(&deliveries), 0);
        QVERIFY(play > 0);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(logged), 5000);
        QElapsedTimer timer;
        timer.start();
        // Stopping comes before the deliveries are read and counted. It must succeed though the
        // session has already ended or never opened, and must return without a long wait.
        QCOMPARE(OD_SDK_StopRealPlay(play), 0);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        // What was delivered is whole units of the clip, each from a start code on.
        const std::vector<QByteArray> units = deliveries.copy();
        for (const QByteArray &unit : units)
            QVERIFY(unit.startsWith(QByteArray("\0\0\1", 3))
                    || unit.startsWith(QByteArray("\0\0\0\1", 4)));
        // A session that delivers begins with one extra unit, the parameter sets. For whole = {0,
        // 1, 2} that makes 4 deliveries; an empty list means none at all, not even the parameter
        // sets.
        QCOMPARE(int(units.size()), whole.isEmpty() ? 0 : 1 + whole.size());
        for (int i = 0; i < whole.size(); ++i) {
            // A unit cut short is counted above and must begin with a start code, but its content
            // is not compared.
            if (whole[i] < 0)
                continue;
            const std::vector<uint8_t> &expected = clip()->units[size_t(whole[i])];
            // The offset of 1 skips the parameter sets: units[1] is compared with the first entry
            // of whole. Both sides go through the same normalising before the comparison.
            QVERIFY(testing::normalised(units[size_t(i) + 1])
                    == testing::normalised(QByteArray(reinterpret_cast<const char *>(expected.data()),
                                             int(expected.size()))));
        }
        // Covers the whole row, from login to stop. "admin:" catches a user name with a password
        // after it, as in the user part of a URL, even if the password were written in another
        // form.
        for (const QString &line : log.lines()) {
            QVERIFY2(!line.contains(QLatin1String(kPassword)), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("admin:")), qPrintable(line));
        }
        QCOMPARE(OD_SDK_Logout(login), 0);
    }
};

// Runs the tests with a QCoreApplication and so without a display. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestOmniDeviceSdkBadInput)
#include "tst_omnidevicesdk_badinput.moc"

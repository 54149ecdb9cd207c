#include "ClipPictures.h"
#include "OnvifClient.h"
#include "SiteFixture.h"

#include "ClipLibrary.h"
#include "onvif/Credentials.h"
#include "onvif/RtspProtocol.h"

#include "lumora/Clock.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <memory>
#include <set>

using namespace testing;
namespace onvif = devsim::onvif;

namespace {

QByteArray camera(const char *name, const char *extra = "")
{
    return QByteArray("{\"name\":\"") + name + "\",\"vendor\":\"onvif\",\"user\":\"admin\","
           "\"password\":\"secret-pw\",\"channels\":1,\"alarmInputs\":0,"
           "\"streams\":[{\"stream\":0,\"width\":320,\"height\":180,\"fps\":25},"
           "{\"stream\":1,\"width\":256,\"height\":144,\"fps\":25}],"
           "\"recordings\":[{\"channel\":0,\"start\":-3600,\"duration\":60,\"every\":600,"
           "\"count\":3}],\"description\":{\"identity1\":\"SER\",\"identity2\":\"MODEL\"}"
           + QByteArray(extra) + "}";
}


// A stream opened with libavformat, as a client would.
struct AvInput
{
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    int stream = -1;

    ~AvInput()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    bool open(const QByteArray &url, bool paused = false)
    {
        AVDictionary *options = nullptr;
        av_dict_set(&options, "rtsp_transport", "tcp", 0);
        av_dict_set(&options, "timeout", "5000000", 0);
        if (paused)
            av_dict_set(&options, "initial_pause", "1", 0);
        const int result = avformat_open_input(&format, url.constData(), nullptr, &options);
        av_dict_free(&options);
        if (result < 0 || avformat_find_stream_info(format, nullptr) < 0)
            return false;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0)
            return false;
        const AVCodec *decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        codec->thread_count = 1;
        return avcodec_open2(codec, decoder, nullptr) == 0;
    }
    // The next decoded picture's luma; empty at the end.
    QByteArray nextPicture()
    {
        for (;;) {
            if (avcodec_receive_frame(codec, frame) == 0)
                return luma(frame);
            if (av_read_frame(format, packet) < 0)
                return QByteArray();
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }
};

// A bare RTSP client: requests with Digest answers, and the interleaved frames.
class RtspClient
{
public:
    bool connect(int port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        return m_socket.waitForConnected(3000);
    }
    struct Reply
    {
        int status = 0;
        QByteArray head;
        QByteArray body;
        QByteArray header(const QByteArray &name) const
        {
            for (const QByteArray &line : head.split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == name)
                    return line.mid(colon + 1).trimmed();
            }
            return QByteArray();
        }
    };
    void sendRaw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // A request; answers a digest challenge once when credentials are given.
    Reply request(const QByteArray &method, const QByteArray &url, QByteArray headers = {},
                  const QByteArray &user = "admin", const QByteArray &password = "secret-pw")
    {
        QByteArray auth;
        if (!m_challenge.isEmpty() && !user.isEmpty())
            auth = authorization(method, url, user, password);
        Reply reply = send(method, url, headers + auth);
        if (reply.status == 401 && !user.isEmpty() && auth.isEmpty()) {
            m_challenge = reply.header("www-authenticate");
            reply = send(method, url, headers + authorization(method, url, user, password));
        }
        return reply;
    }
    Reply send(const QByteArray &method, const QByteArray &url, const QByteArray &headers)
    {
        sendRaw(method + " " + url + " RTSP/1.0\r\nCSeq: " + QByteArray::number(++m_cseq)
                + "\r\n" + (m_session.isEmpty() ? QByteArray() : "Session: " + m_session + "\r\n")
                + headers + "\r\n");
        Reply reply = readReply();
        const QByteArray session = reply.header("session").split(';').first();
        if (!session.isEmpty())
            m_session = session;
        return reply;
    }
    // The next interleaved frame's payload; empty when the connection closed or went quiet.
    QByteArray packet(int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            if (m_buffer.size() >= 4 && m_buffer[0] == '$') {
                const int length = (uint8_t(m_buffer[2]) << 8) | uint8_t(m_buffer[3]);
                if (m_buffer.size() >= 4 + length) {
                    const QByteArray payload = m_buffer.mid(4, length);
                    m_buffer.remove(0, 4 + length);
                    return payload;
                }
            } else if (!m_buffer.isEmpty() && m_buffer[0] != '$') {
                return QByteArray();
            }
            if (!fill(timer, timeoutMs))
                return QByteArray();
        }
    }
    bool closedByPeer(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                return true;
            m_socket.waitForReadyRead(100);
            m_socket.readAll();
        }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }
    QByteArray session() const { return m_session; }

private:
    bool fill(QElapsedTimer &timer, int timeoutMs)
    {
        while (m_socket.bytesAvailable() == 0) {
            if (timer.elapsed() > timeoutMs || m_socket.state() != QAbstractSocket::ConnectedState)
                return false;
            m_socket.waitForReadyRead(50);
        }
        m_buffer += m_socket.readAll();
        return true;
    }
    Reply readReply()
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            // Interleaved data before the reply is skipped.
            while (m_buffer.size() >= 4 && m_buffer[0] == '$') {
                const int length = (uint8_t(m_buffer[2]) << 8) | uint8_t(m_buffer[3]);
                if (m_buffer.size() < 4 + length)
                    break;
                m_buffer.remove(0, 4 + length);
            }
            const int end = m_buffer.indexOf("\r\n\r\n");
            if (end >= 0 && m_buffer[0] != '$') {
                Reply reply;
                reply.head = m_buffer.left(end);
                const int length = reply.header("content-length").toInt();
                if (m_buffer.size() >= end + 4 + length) {
                    reply.status = reply.head.mid(9, 3).toInt();
                    reply.body = m_buffer.mid(end + 4, length);
                    m_buffer.remove(0, end + 4 + length);
                    return reply;
                }
            }
            if (!fill(timer, 5000))
                return Reply();
        }
    }
    QByteArray authorization(const QByteArray &method, const QByteArray &uri,
                             const QByteArray &user, const QByteArray &password)
    {
        const auto p = onvif::DigestCheck::parameters(m_challenge);
        auto md5 = [](const QByteArray &text) -> QByteArray {
            return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
        };
        const QByteArray ha1 = md5(user + ":" + p.value("realm") + ":" + password);
        const QByteArray response = md5(ha1 + ":" + p.value("nonce") + ":" + md5(method + ":" + uri));
        return "Authorization: Digest username=\"" + user + "\", realm=\"" + p.value("realm")
            + "\", nonce=\"" + p.value("nonce") + "\", uri=\"" + uri + "\", response=\""
            + response + "\"\r\n";
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QByteArray m_challenge;
    QByteArray m_session;
    int m_cseq = 0;
};

struct RtpPacket
{
    bool marker = false;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    QByteArray payload;
};

RtpPacket parseRtp(const QByteArray &bytes)
{
    RtpPacket packet;
    if (bytes.size() < 12)
        return packet;
    packet.marker = uint8_t(bytes[1]) & 0x80;
    packet.sequence = uint16_t((uint8_t(bytes[2]) << 8) | uint8_t(bytes[3]));
    for (int i = 0; i < 4; ++i)
        packet.timestamp = (packet.timestamp << 8) | uint8_t(bytes[4 + i]);
    packet.payload = bytes.mid(12);
    return packet;
}

// Access units from RTP packets: NAL units joined with 4-byte start codes.
struct UnitAssembler
{
    QByteArray unit;
    QByteArray fragment;
    QList<QByteArray> units;
    QList<uint32_t> timestamps;

    void add(const RtpPacket &packet)
    {
        const uint8_t type = uint8_t(packet.payload[0]) & 0x1f;
        if (type == 28) {
            const uint8_t header = uint8_t(packet.payload[1]);
            if (header & 0x80)
                fragment = QByteArray(1, char((uint8_t(packet.payload[0]) & 0xe0) | (header & 0x1f)));
            fragment += packet.payload.mid(2);
            if (header & 0x40)
                unit += QByteArray("\0\0\0\1", 4) + fragment;
        } else {
            unit += QByteArray("\0\0\0\1", 4) + packet.payload;
        }
        if (packet.marker) {
            units << unit;
            timestamps << packet.timestamp;
            unit.clear();
        }
    }
};

QByteArray normalised(const std::vector<uint8_t> &unit)
{
    QByteArray out;
    for (const QByteArray &nal : onvif::splitNalUnits(unit.data(), unit.size()))
        out += QByteArray("\0\0\0\1", 4) + nal;
    return out;
}

} // namespace

class TestDevsimOnvifRtsp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void packetizer_data();
    void packetizer();
    void liveThroughLibavformat_data();
    void liveThroughLibavformat();
    void rtpOnTheWire();
    void replayThroughLibavformat();
    void replayEndsWithItsRange();
    void refusals_data();
    void refusals();
    void dropRefuseAndMute();
    void idleSessionEnds();
    void badInput();
    void theProgram();

private:
    QByteArray url(const char *path, const char *device = "cam") const
    {
        return "rtsp://127.0.0.1:" + QByteArray::number(m_site->site.rtspPort(device)) + path;
    }
    // Recordings lie at fixed times; the streams keep their pace on the real time.
    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    std::unique_ptr<SiteFixture> m_site;
};

void TestDevsimOnvifRtsp::initTestCase()
{
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    avformat_network_init();
    av_log_set_level(AV_LOG_QUIET);
}

void TestDevsimOnvifRtsp::init()
{
    m_clock = std::make_unique<lumora::ScopedManualClock>();
    m_site = std::make_unique<SiteFixture>();
    QVERIFY2(m_site->start(siteJson(camera("cam") + "," + camera("other"))),
             qPrintable(m_site->error));
}

void TestDevsimOnvifRtsp::cleanup()
{
    m_site.reset();
    m_clock.reset();
}

void TestDevsimOnvifRtsp::packetizer_data()
{
    QTest::addColumn<QList<int>>("sizes");  // NAL sizes of one access unit
    QTest::addColumn<QList<int>>("packets"); // payload sizes of the packets
    QTest::newRow("below 1400") << QList<int>{100} << QList<int>{100};
    QTest::newRow("exactly 1400") << QList<int>{1400} << QList<int>{1400};
    // FU-A: two bytes of indicator and header, then 1398 of the NAL unit after its own header.
    QTest::newRow("1401") << QList<int>{1401} << QList<int>{1400, 4};
    QTest::newRow("above 16 KiB") << QList<int>{17000}
                                  << QList<int>{1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400,
                                                1400, 1400, 1400, 1400, 225};
    QTest::newRow("parameter sets and a slice") << QList<int>{20, 4, 1401}
                                                << QList<int>{20, 4, 1400, 4};
}

void TestDevsimOnvifRtsp::packetizer()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, packets);
    std::vector<QByteArray> nals;
    for (int i = 0; i < sizes.size(); ++i) {
        QByteArray nal(sizes[i], char(i + 1));
        nal[0] = char(0x65); // NRI 3, type 5
        nals.push_back(nal);
    }
    onvif::RtpPacketizer packetizer;
    packetizer.sequence = 65535;
    const std::vector<QByteArray> out = packetizer.packets(nals, 123456);
    QCOMPARE(int(out.size()), packets.size());
    UnitAssembler assembler;
    for (size_t i = 0; i < out.size(); ++i) {
        const RtpPacket packet = parseRtp(out[i]);
        QCOMPARE(uint8_t(out[i][0]), uint8_t(0x80));
        QCOMPARE(uint8_t(out[i][1]) & 0x7f, 96);
        QCOMPARE(packet.payload.size(), packets[int(i)]);
        QCOMPARE(packet.sequence, uint16_t(65535 + i));
        QCOMPARE(packet.timestamp, 123456u);
        QCOMPARE(packet.marker, i + 1 == out.size());
        const uint8_t type = uint8_t(packet.payload[0]) & 0x1f;
        if (type == 28) {
            QCOMPARE(uint8_t(packet.payload[0]) & 0x60, 0x60); // NRI kept
            QCOMPARE(uint8_t(packet.payload[1]) & 0x1f, 5);
        }
        assembler.add(packet);
    }
    QCOMPARE(assembler.units.size(), 1);
    QByteArray expected;
    for (const QByteArray &nal : nals)
        expected += QByteArray("\0\0\0\1", 4) + nal;
    QCOMPARE(assembler.units.first(), expected);
}

void TestDevsimOnvifRtsp::liveThroughLibavformat_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QByteArray>("clip");
    QTest::newRow("main") << QByteArray("ch0_main") << QByteArray("h264:320x180:25");
    QTest::newRow("sub") << QByteArray("ch0_sub") << QByteArray("h264:256x144:25");
}

void TestDevsimOnvifRtsp::liveThroughLibavformat()
{
    QFETCH(QByteArray, profile);
    QFETCH(QByteArray, clip);
    devsim::ClipSpec spec;
    QVERIFY(devsim::ClipSpec::parse(clip.toStdString(), spec));
    const QList<QByteArray> expected = clipPictures(spec);
    QVERIFY(!expected.isEmpty());
    const std::set<QByteArray> known(expected.begin(), expected.end());
    {
        AvInput input;
        QVERIFY(input.open("rtsp://admin:secret-pw@127.0.0.1:"
                           + QByteArray::number(m_site->site.rtspPort("cam")) + "/live/" + profile));
        const AVCodecParameters *parameters = input.format->streams[input.stream]->codecpar;
        QCOMPARE(parameters->codec_id, AV_CODEC_ID_H264);
        QCOMPARE(parameters->width, spec.width);
        QCOMPARE(parameters->height, spec.height);
        QVERIFY(m_site->command("onvif cam").contains("live=1"));
        for (int i = 0; i < 3 * spec.fps; ++i) {
            const QByteArray picture = input.nextPicture();
            QVERIFY2(known.count(picture), qPrintable(QStringLiteral("picture %1").arg(i)));
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains("live=0 replay=0 teardowns=1"),
                             10000);
}

void TestDevsimOnvifRtsp::rtpOnTheWire()
{
    RtspClient client;
    QVERIFY(client.connect(m_site->site.rtspPort("cam")));
    const QByteArray base = url("/live/ch0_main");
    RtspClient::Reply reply = client.request("DESCRIBE", base, "Accept: application/sdp\r\n");
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.body.contains("a=rtpmap:96 H264/90000"));
    QVERIFY(reply.body.contains("packetization-mode=1"));
    QVERIFY(reply.body.contains("profile-level-id="));
    const auto clip = clipOf("h264:320x180:25");
    QVERIFY(clip);
    const auto firstNals = onvif::splitNalUnits(clip->units[0].data(), clip->units[0].size());
    QVERIFY(reply.body.contains("sprop-parameter-sets=" + firstNals[0].toBase64() + ","
                                + firstNals[1].toBase64()));
    reply = client.request("SETUP", base + "/trackID=0",
                           "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.header("transport").startsWith("RTP/AVP/TCP;unicast;interleaved=0-1"));
    reply = client.request("PLAY", base, "Range: npt=0.000-\r\n");
    QCOMPARE(reply.status, 200);
    UnitAssembler assembler;
    int packets = 0;
    while (assembler.units.size() < 40) {
        const QByteArray bytes = client.packet();
        QVERIFY(!bytes.isEmpty());
        assembler.add(parseRtp(bytes));
        // A receiver report in the middle changes nothing.
        if (++packets == 20)
            client.sendRaw(onvif::interleaved(QByteArray(32, '\x81'), 1));
    }
    // Live starts with the key frame of the current GOP and keeps the clip's order.
    const QByteArray first = assembler.units.first();
    size_t start = clip->size();
    for (size_t i = 0; i < clip->size(); ++i) {
        if (normalised(clip->units[i]) == first)
            start = i;
    }
    QVERIFY(start < clip->size());
    QVERIFY(clip->key[start]);
    for (int i = 0; i < assembler.units.size(); ++i) {
        QCOMPARE(assembler.units[i], normalised(clip->units[(start + size_t(i)) % clip->size()]));
        if (i > 0)
            QCOMPARE(assembler.timestamps[i] - assembler.timestamps[i - 1], 3600u);
    }
    QCOMPARE(client.request("GET_PARAMETER", base).status, 200);
    QVERIFY(m_site->command("onvif cam").contains("live=1"));
}

void TestDevsimOnvifRtsp::replayThroughLibavformat()
{
    const QList<QByteArray> pictures = clipPictures(clipOf("h264:320x180:25")->spec);
    AvInput input;
    QVERIFY(input.open("rtsp://admin:secret-pw@127.0.0.1:"
                           + QByteArray::number(m_site->site.rtspPort("cam")) + "/replay/rec0",
                       true));
    // 601.4 s after the earliest recording: 1.4 s into the second segment, whose key frame
    // at or before is the clip's frame 25.
    QVERIFY(av_seek_frame(input.format, -1, int64_t(601.4 * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD)
            >= 0);
    QCOMPARE(av_read_play(input.format), 0);
    const QByteArray first = input.nextPicture();
    QCOMPARE(first.size(), pictures[25].size());
    QVERIFY(first == pictures[25]);
    QVERIFY(input.nextPicture() == pictures[26]);
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains("replay=1"), 5000);
}

void TestDevsimOnvifRtsp::replayEndsWithItsRange()
{
    RtspClient client;
    QVERIFY(client.connect(m_site->site.rtspPort("cam")));
    const QByteArray base = url("/replay/rec0");
    QCOMPARE(client.request("DESCRIBE", base).status, 200);
    QCOMPARE(client.request("SETUP", base + "/trackID=0",
                            "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n")
                 .status,
             200);
    const RtspClient::Reply reply =
        client.request("PLAY", base, "Range: npt=601-603\r\nRate-Control: no\r\n");
    QCOMPARE(reply.status, 200);
    UnitAssembler assembler;
    for (;;) {
        const QByteArray bytes = client.packet();
        if (bytes.isEmpty())
            break;
        assembler.add(parseRtp(bytes));
    }
    QVERIFY(client.closedByPeer(5000));
    // Frames 25..74 of the looped clip, stamped with the recording's time.
    QCOMPARE(assembler.units.size(), 50);
    const auto clip = clipOf("h264:320x180:25");
    QCOMPARE(assembler.units.first(), normalised(clip->units[25]));
    QCOMPARE(assembler.timestamps.first(), 601u * 90000u);
    QCOMPARE(assembler.timestamps.last(), 601u * 90000u + 49u * 3600u);
    // The standard clock range too, at the next segment.
    RtspClient again;
    QVERIFY(again.connect(m_site->site.rtspPort("cam")));
    again.request("DESCRIBE", base);
    again.request("SETUP", base + "/trackID=0", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    const QDateTime earliest =
        QDateTime::fromSecsSinceEpoch(lumora::clock().wallSeconds() - 3600 + 1200, Qt::UTC);
    const QByteArray range = "Range: clock=" + earliest.toString("yyyyMMdd'T'HHmmss'Z'").toLatin1()
        + "-" + earliest.addSecs(1).toString("yyyyMMdd'T'HHmmss'Z'").toLatin1() + "\r\n";
    QCOMPARE(again.request("PLAY", base, range + "Rate-Control: no\r\n").status, 200);
    UnitAssembler second;
    for (QByteArray bytes = again.packet(); !bytes.isEmpty(); bytes = again.packet())
        second.add(parseRtp(bytes));
    QVERIFY(second.units.size() >= 24 && second.units.size() <= 26);
    QCOMPARE(second.units.first(), normalised(clip->units[0]));
}

void TestDevsimOnvifRtsp::refusals_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("password"); // empty: none sent
    QTest::addColumn<int>("status");
    QTest::newRow("no credentials") << QByteArray("DESCRIBE") << QByteArray("/live/ch0_main")
                                    << QByteArray() << QByteArray() << 401;
    QTest::newRow("wrong digest") << QByteArray("DESCRIBE") << QByteArray("/live/ch0_main")
                                  << QByteArray() << QByteArray("wrong") << 401;
    QTest::newRow("basic") << QByteArray("DESCRIBE") << QByteArray("/live/ch0_main")
                           << QByteArray("Authorization: Basic "
                                         + QByteArray("admin:secret-pw").toBase64() + "\r\n")
                           << QByteArray() << 401;
    QTest::newRow("udp transport") << QByteArray("SETUP") << QByteArray("/live/ch0_main/trackID=0")
                                   << QByteArray("Transport: RTP/AVP;unicast;client_port=5000-5001\r\n")
                                   << QByteArray("secret-pw") << 461;
    QTest::newRow("unknown profile") << QByteArray("DESCRIBE") << QByteArray("/live/ch3_main")
                                     << QByteArray() << QByteArray("secret-pw") << 404;
    QTest::newRow("unknown path") << QByteArray("DESCRIBE") << QByteArray("/other")
                                  << QByteArray() << QByteArray("secret-pw") << 404;
    QTest::newRow("options are open") << QByteArray("OPTIONS") << QByteArray("/live/ch0_main")
                                      << QByteArray() << QByteArray() << 200;
}

void TestDevsimOnvifRtsp::refusals()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, password);
    QFETCH(int, status);
    RtspClient client;
    QVERIFY(client.connect(m_site->site.rtspPort("cam")));
    const RtspClient::Reply reply = client.request(method, url(path), headers,
                                                   password.isEmpty() ? QByteArray() : "admin",
                                                   password);
    QCOMPARE(reply.status, status);
    if (status == 401)
        QVERIFY(reply.header("www-authenticate").startsWith("Digest "));
}

void TestDevsimOnvifRtsp::dropRefuseAndMute()
{
    RtspClient client;
    QVERIFY(client.connect(m_site->site.rtspPort("cam")));
    client.request("DESCRIBE", url("/live/ch0_main"));
    client.request("SETUP", url("/live/ch0_main/trackID=0"),
                   "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    QCOMPARE(client.request("PLAY", url("/live/ch0_main")).status, 200);
    QVERIFY(!client.packet().isEmpty());
    RtspClient other;
    QVERIFY(other.connect(m_site->site.rtspPort("other")));
    QCOMPARE(m_site->command("rtspdrop cam"), QByteArray("OK"));
    QVERIFY(client.closedByPeer(5000));
    QCOMPARE(other.request("OPTIONS", url("/live/ch0_main", "other")).status, 200);

    m_site->command("refuse cam");
    RtspClient refused;
    QVERIFY(refused.connect(m_site->site.rtspPort("cam")));
    QVERIFY(refused.closedByPeer(5000));
    m_site->command("accept cam");
    m_site->command("mute cam");
    RtspClient muted;
    QVERIFY(muted.connect(m_site->site.rtspPort("cam")));
    muted.sendRaw("OPTIONS " + url("/live/ch0_main") + " RTSP/1.0\r\nCSeq: 1\r\n\r\n");
    QVERIFY(muted.packet(800).isEmpty());
    m_site->command("unmute cam");
    RtspClient back;
    QVERIFY(back.connect(m_site->site.rtspPort("cam")));
    QCOMPARE(back.request("OPTIONS", url("/live/ch0_main")).status, 200);
}

void TestDevsimOnvifRtsp::idleSessionEnds()
{
    RtspClient client;
    QVERIFY(client.connect(m_site->site.rtspPort("cam")));
    QCOMPARE(client.request("DESCRIBE", url("/live/ch0_main")).status, 200);
    (*m_clock)->advanceMs(59000);
    QCOMPARE(client.request("OPTIONS", url("/live/ch0_main")).status, 200);
    (*m_clock)->advanceMs(59000);
    QVERIFY(!client.closedByPeer(300));
    (*m_clock)->advanceMs(2000);
    QVERIFY(client.closedByPeer(5000));
}

void TestDevsimOnvifRtsp::badInput()
{
    RtspClient garbage;
    QVERIFY(garbage.connect(m_site->site.rtspPort("cam")));
    garbage.sendRaw("\x16\x03\x01 hello\r\n\r\n");
    QVERIFY(garbage.closedByPeer(5000));
    RtspClient longHead;
    QVERIFY(longHead.connect(m_site->site.rtspPort("cam")));
    longHead.sendRaw("OPTIONS rtsp://x RTSP/1.0\r\nX: " + QByteArray(20000, 'a'));
    QVERIFY(longHead.closedByPeer(5000));
    RtspClient bogus;
    QVERIFY(bogus.connect(m_site->site.rtspPort("cam")));
    bogus.sendRaw(QByteArray("$\x00\xff\xff", 4) + "short");
    RtspClient fine;
    QVERIFY(fine.connect(m_site->site.rtspPort("cam")));
    QCOMPARE(fine.request("DESCRIBE", url("/live/ch0_main")).status, 200);
    QVERIFY(m_site->command("onvif other").startsWith("OK"));
}

void TestDevsimOnvifRtsp::theProgram()
{
    QTemporaryDir folder;
    QFile config(folder.filePath("site.json"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("{\"control\":{\"port\":0},\"wsdiscovery\":{\"port\":0},\"devices\":["
                 + camera("cam") + "]}");
    config.close();
    QProcess devsim;
    devsim.start(QString::fromLocal8Bit(qgetenv("LUMORA_BUILD_DIR")) + "/bin/devsim",
                 {"--config", config.fileName()});
    QVERIFY(devsim.waitForStarted(5000));
    QMap<QByteArray, int> ports;
    QElapsedTimer timer;
    timer.start();
    while (!ports.contains("discovery") && timer.elapsed() < 30000) {
        if (!devsim.canReadLine() && !devsim.waitForReadyRead(200))
            continue;
        while (devsim.canReadLine()) {
            const QList<QByteArray> words = devsim.readLine().trimmed().split(' ');
            const int port = words.last().split(':').last().toInt();
            if (words.value(1) == "rtsp" || words.value(1) == "device")
                ports.insert(words.value(1) + " " + words.value(2), port);
            else
                ports.insert(words.value(1), port);
        }
    }
    while (devsim.waitForReadyRead(300)) {
        while (devsim.canReadLine()) {
            const QList<QByteArray> words = devsim.readLine().trimmed().split(' ');
            ports.insert(words.value(1), words.last().split(':').last().toInt());
        }
    }
    QVERIFY(ports.value("rtsp cam") > 0);
    QVERIFY(ports.value("wsdiscovery") > 0);
    const Token token;
    const HttpAnswer answer =
        post(ports.value("device cam"), "/onvif/media_service",
             envelope("<trt:GetStreamUri><trt:ProfileToken>ch0_main</trt:ProfileToken>"
                      "</trt:GetStreamUri>",
                      &token, QDateTime::currentSecsSinceEpoch()));
    QCOMPARE(answer.status, 200);
    const QString uri = answer.action().textAt("MediaUri/Uri");
    QCOMPARE(uri, QStringLiteral("rtsp://127.0.0.1:%1/live/ch0_main").arg(ports.value("rtsp cam")));
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-rtsp_transport", "tcp", "-show_entries",
                              "stream=codec_name,width", "-of", "csv=p=0",
                              QString(uri).replace("rtsp://", "rtsp://admin:secret-pw@")});
    QVERIFY(ffprobe.waitForFinished(30000));
    QCOMPARE(ffprobe.readAllStandardOutput().trimmed(), QByteArray("h264,320"));
    devsim.terminate();
    QVERIFY(devsim.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestDevsimOnvifRtsp)
#include "tst_devsim_onvif_rtsp.moc"

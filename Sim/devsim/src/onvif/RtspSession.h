#pragma once

#include "ClipLibrary.h"
#include "Credentials.h"
#include "RtspProtocol.h"
#include "StreamConfig.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace devsim {
namespace onvif {

class OnvifCamera;

// What the RTSP connections of one device share: the camera, the digest check of its RTSP
// port, its clips and counters, and whether the device is muted.
struct RtspContext
{
    OnvifCamera *camera = nullptr;
    DigestCheck digest{QStringLiteral("devsim rtsp")};
    std::map<std::string, std::shared_ptr<const Clip>> clips; // by ClipSpec::text()
    bool muted = false;
    int teardowns = 0;
    int64_t rtpPackets = 0;
};

// One client connection of a device's RTSP port: the requests, then the RTP of one live
// profile or one recording over the connection (RTP/AVP/TCP interleaved).
class RtspSession : public QObject
{
    Q_OBJECT
public:
    // Sessions with no request for this long are closed.
    static constexpr int64_t kTimeoutMs = 60000;

    RtspSession(QTcpSocket *socket, RtspContext *context, QObject *parent = nullptr);
    ~RtspSession() override;

    bool playing() const { return m_playing; }
    bool replay() const { return m_replay; }
    void abort();
    // Closes the session when no request came for kTimeoutMs on the shared clock.
    void checkIdle(int64_t nowMs);

signals:
    void finished(devsim::onvif::RtspSession *session);

private slots:
    void onReadyRead();
    void onTick();

private:
    struct Segment
    {
        int64_t start = 0;
        int64_t stop = 0;
    };
    void answer(const RtspRequest &request);
    void send(const QByteArray &bytes);
    bool authorized(const RtspRequest &request, const QByteArray &cseq);
    bool resolve(const QByteArray &target);
    QByteArray describe() const;
    bool startReplayAt(double seconds, double endSeconds);
    void sendUnit(const std::vector<uint8_t> &unit, uint32_t timestamp);
    bool nextReplayFrame();

    QPointer<QTcpSocket> m_socket;
    RtspContext *m_context;
    RtspReader m_reader;
    std::shared_ptr<const Clip> m_clip;
    RtpPacketizer m_packetizer;
    QTimer m_timer;
    QElapsedTimer m_pace;
    int64_t m_lastRequestMs = 0;
    int64_t m_sentFrames = 0;
    QByteArray m_base;       // the URL the client named, without a track part
    QByteArray m_sessionId;
    bool m_replay = false;
    bool m_setUp = false;
    bool m_playing = false;
    bool m_fast = false;
    bool m_closing = false;
    bool m_broken = false;
    int m_channel = -1;
    // Live: the next unit of the clip and its RTP time.
    size_t m_unit = 0;
    uint32_t m_timestamp = 0;
    // Replay: the segments, the current segment, the frame in it and the end of the range.
    std::vector<Segment> m_segments;
    size_t m_segment = 0;
    int64_t m_frame = 0;
    double m_endSeconds = 0;
    int64_t m_earliest = 0;
    size_t m_queueLimit = 0;
};

} // namespace onvif
} // namespace devsim

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace odsdk {

// One RTSP control connection over TCP, with the RTP interleaved on it (RTP/AVP/TCP). Requests
// wait for their reply and answer a Digest (or Basic) challenge once; the stream is then read
// in large blocks, so that one system call brings a whole access unit as a rule.
// Lives on the reader's thread; only abort() may be called from another.
class RtspConnection
{
public:
    struct Reply
    {
        int status = 0;
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;

        QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
    };
    enum class Read { Packet, Closed, Failed };

    // `url` with the credentials in it; `timeoutMs` bounds the connect, every reply and every
    // silence of the stream.
    RtspConnection(QUrl url, int timeoutMs, const std::atomic<bool> &stop);
    ~RtspConnection();

    bool open(QString &error);
    // Sends the request (CSeq, Session and credentials added) and waits for its reply.
    bool request(const QByteArray &method, const QByteArray &target,
                 const QList<QPair<QByteArray, QByteArray>> &headers, Reply &reply,
                 QString &error);
    // Sends a request without waiting: its reply comes among the interleaved packets.
    bool post(const QByteArray &method, const QByteArray &target);
    // The next interleaved packet, valid until the next call; replies between them are skipped.
    Read next(int &channel, const uint8_t *&data, size_t &length, QString &error);
    void setSession(const QByteArray &session) { m_session = session; }
    // Wakes and ends a blocked read or connect; safe from any thread.
    void abort();

private:
    bool send(const QByteArray &bytes);
    QByteArray requestBytes(const QByteArray &method, const QByteArray &target,
                            const QList<QPair<QByteArray, QByteArray>> &headers);
    QByteArray authorization(const QByteArray &method, const QByteArray &target) const;
    // Reads more bytes onto the buffer: false on close, error or time-out (`error` says which).
    bool fill(QString &error);
    // Drops the whole interleaved packets at the buffer's start.
    void skipPackets();
    // A whole reply at the buffer's start: 1 taken, 0 needs more bytes, -1 malformed.
    int takeReply(Reply &reply);

    const QUrl m_url;
    const int m_timeoutMs;
    const std::atomic<bool> &m_stop;
    std::mutex m_fdMutex;
    int m_fd = -1;
    bool m_aborted = false;
    std::vector<uint8_t> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    int m_cseq = 0;
    QByteArray m_session;
    QByteArray m_challenge; // the WWW-Authenticate value last accepted
};

// The control URL of the session description's first H.264 video stream and its parameter
// sets in Annex-B; `codec` is the stream's encoding name ("" when there is no video).
struct SessionDescription
{
    QByteArray codec;
    QByteArray control;
    QByteArray parameterSets;
    int payloadType = -1;

    static SessionDescription parse(const QByteArray &sdp, const QByteArray &base);
};

} // namespace odsdk

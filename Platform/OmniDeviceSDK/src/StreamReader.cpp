#include "StreamReader.h"

#include "SoapClient.h"

#include "lumora/Clock.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <vector>

namespace odsdk {

namespace {

constexpr int64_t kReopenMs = 2000;

int interrupted(void *opaque)
{
    return static_cast<std::atomic<bool> *>(opaque)->load() ? 1 : 0;
}

bool startsWithStartCode(const uint8_t *data, int length)
{
    return (length >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1)
        || (length >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1);
}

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
    m_stop = true;
    m_waiter.wake();
}

void StreamReader::stop()
{
    requestStop();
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
        if (m_stop || !m_setup.live || !m_loginAlive())
            break;
        // A dropped live session is opened again every 2 s while the play lasts.
        const lumora::Due due =
            lumora::Due::atMonotonicMs(lumora::clock().monotonicMs() + kReopenMs);
        while (!m_stop && due.remainingMs() > 0)
            m_waiter.waitUntil(due);
    }
}

bool StreamReader::session(bool &delivered)
{
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return false;
    format->interrupt_callback.callback = &interrupted;
    format->interrupt_callback.opaque = &m_stop;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    av_dict_set(&options, "timeout",
                QByteArray::number(qint64(rtspTimeoutMs()) * 1000).constData(), 0);
    if (m_setup.seekSeconds >= 0)
        av_dict_set(&options, "initial_pause", "1", 0);
    const QByteArray url = m_setup.url.toUtf8();
    int result = avformat_open_input(&format, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        char text[128];
        av_strerror(result, text, sizeof text);
        if (!m_stop)
            qWarning("----OmniDeviceSDK---- %s not opened: %s",
                     qPrintable(m_setup.loggableUrl), text);
        return false;
    }
    AVBSFContext *filter = nullptr;
    int video = -1;
    // The session description names the codec and carries the parameter sets; probing the
    // stream on top of it would hold the first delivery back for about a second.
    for (unsigned i = 0; i < format->nb_streams && video < 0; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            video = int(i);
    if (video < 0 || format->streams[video]->codecpar->codec_id != AV_CODEC_ID_H264) {
        if (!m_stop)
            qWarning("----OmniDeviceSDK---- %s carries no H.264 video",
                     qPrintable(m_setup.loggableUrl));
        avformat_close_input(&format);
        return false;
    }
    AVStream *stream = format->streams[video];
    const AVCodecParameters *parameters = stream->codecpar;
    // Length-prefixed streams (extradata in avcC form) become Annex-B.
    if (parameters->extradata_size > 0 && parameters->extradata[0] == 1) {
        const AVBitStreamFilter *kind = av_bsf_get_by_name("h264_mp4toannexb");
        if (kind && av_bsf_alloc(kind, &filter) == 0) {
            avcodec_parameters_copy(filter->par_in, parameters);
            filter->time_base_in = stream->time_base;
            if (av_bsf_init(filter) < 0)
                av_bsf_free(&filter);
        }
    }
    bool ok = true;
    if (m_setup.seekSeconds >= 0) {
        const int64_t target = int64_t(m_setup.seekSeconds * AV_TIME_BASE);
        if (avformat_seek_file(format, -1, INT64_MIN, target, target, 0) < 0
            || av_read_play(format) < 0) {
            qWarning("----OmniDeviceSDK---- %s refused to play from the position",
                     qPrintable(m_setup.loggableUrl));
            ok = false;
        }
    }
    bool sentParameters = false;
    int64_t firstPts = AV_NOPTS_VALUE;
    AVPacket *packet = av_packet_alloc();
    std::vector<uint8_t> unit;
    while (ok && !m_stop) {
        result = av_read_frame(format, packet);
        if (result < 0)
            break;
        if (packet->stream_index != video) {
            av_packet_unref(packet);
            continue;
        }
        if (!m_setup.live && m_setup.endSeconds > 0 && packet->pts != AV_NOPTS_VALUE) {
            // Packet times count from the first packet, which lies at the seek position.
            if (firstPts == AV_NOPTS_VALUE)
                firstPts = packet->pts;
            const double seconds = double(packet->pts - firstPts) * av_q2d(stream->time_base);
            if (m_setup.seekSeconds + seconds > double(m_setup.endSeconds)) {
                av_packet_unref(packet);
                break;
            }
        }
        if (filter) {
            if (av_bsf_send_packet(filter, packet) < 0 || av_bsf_receive_packet(filter, packet) < 0) {
                av_packet_unref(packet);
                continue;
            }
        }
        if (!sentParameters) {
            sentParameters = true;
            const uint8_t *extra = stream->codecpar->extradata;
            const int extraSize = stream->codecpar->extradata_size;
            if (!filter && extraSize > 0 && startsWithStartCode(extra, extraSize) && !m_stop)
                m_onData(m_handle, 0, extra, extraSize, m_user);
        }
        // libavformat hands on whole access units.
        if (packet->size > 0 && startsWithStartCode(packet->data, packet->size) && !m_stop) {
            m_onData(m_handle, OD_DATA_UNIT_END, packet->data, packet->size, m_user);
            delivered = true;
        }
        av_packet_unref(packet);
    }
    if (result == AVERROR_EOF && m_setup.live && !m_stop) {
        qWarning("----OmniDeviceSDK---- %s ended: the server closed the stream",
                 qPrintable(m_setup.loggableUrl));
    } else if (result < 0 && result != AVERROR_EOF && !m_stop) {
        char text[128];
        av_strerror(result, text, sizeof text);
        qWarning("----OmniDeviceSDK---- %s ended: %s", qPrintable(m_setup.loggableUrl), text);
    }
    av_packet_free(&packet);
    av_bsf_free(&filter);
    avformat_close_input(&format);
    return true;
}

} // namespace odsdk

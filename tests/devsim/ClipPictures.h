#pragma once

// Pictures decoded from H.264 access units, as luma planes: what a stream carries compared with
// the clip it was made from.

#include "ClipLibrary.h"

#include <QByteArray>
#include <QList>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace testing {

// The luma plane of a decoded picture, row by row without padding.
inline QByteArray luma(const AVFrame *frame)
{
    QByteArray plane;
    for (int y = 0; y < frame->height; ++y)
        plane.append(reinterpret_cast<const char *>(frame->data[0] + y * frame->linesize[0]),
                     frame->width);
    return plane;
}

// Decodes access units in order; the luma of each picture.
class Decoder
{
public:
    Decoder()
    {
        m_context = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
        m_context->thread_count = 1;
        avcodec_open2(m_context, avcodec_find_decoder(AV_CODEC_ID_H264), nullptr);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
    }
    ~Decoder()
    {
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_context);
    }
    QList<QByteArray> decode(const uint8_t *data, int size)
    {
        QList<QByteArray> pictures;
        av_new_packet(m_packet, size);
        memcpy(m_packet->data, data, size_t(size));
        if (avcodec_send_packet(m_context, m_packet) == 0) {
            while (avcodec_receive_frame(m_context, m_frame) == 0)
                pictures << luma(m_frame);
        }
        av_packet_unref(m_packet);
        return pictures;
    }

private:
    AVCodecContext *m_context = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
};

// The pictures of a clip decoded from its own access units.
inline QList<QByteArray> clipPictures(const devsim::ClipSpec &spec)
{
    devsim::ClipLibrary library;
    QString error;
    const auto clip = library.clip(spec, error);
    QList<QByteArray> pictures;
    if (!clip)
        return pictures;
    Decoder decoder;
    for (const auto &unit : clip->units)
        pictures << decoder.decode(unit.data(), int(unit.size()));
    return pictures;
}

// An access unit with every start code in its 3-byte form, to compare units however their
// start codes were written.
inline QByteArray normalised(QByteArray unit)
{
    return unit.replace(QByteArray("\0\0\0\1", 4), QByteArray("\0\0\1", 3));
}

// The site's clip of a spec text ("h264:320x180:25"), made once for the process.
inline std::shared_ptr<const devsim::Clip> clipOf(const char *text)
{
    static devsim::ClipLibrary library;
    devsim::ClipSpec spec;
    devsim::ClipSpec::parse(text, spec);
    QString error;
    return library.clip(spec, error);
}

} // namespace testing

#include "StreamPipeline.h"

#include <QDebug>

namespace korv {

namespace {

// Key frames, other frames and the second kind of key frame carry video; the rest does not.
bool isVideo(uint8_t frameType)
{
    return frameType == tqstream2::FRAME_KEY || frameType == tqstream2::FRAME_OTHER
           || frameType == tqstream2::FRAME_TYPE_3;
}

} // namespace

StreamPipeline::StreamPipeline(size_t maxFrameLength, DecoderFactory decoders)
    : m_reader(maxFrameLength), m_decoders(std::move(decoders))
{
}

void StreamPipeline::feed(const uint8_t *data, size_t length)
{
    // The engine puts the stream header in front of every block it feeds, so it may come in
    // the middle of a frame; there the same header again is passed over.
    tqstream2::StreamHeader header;
    if (m_reader.Buffered() > 0 && m_reader.HasStreamHeader()
        && tqstream2::ReadStreamHeader(data, length, &header)
        && header == m_reader.CurrentStreamHeader()) {
        data += tqstream2::StreamHeaderLength;
        length -= tqstream2::StreamHeaderLength;
    }
    m_reader.Feed(data, length);
}

void StreamPipeline::keepPictures(int count)
{
    m_keep = count;
    if (m_decoder)
        m_decoder->keepPictures(count);
}

bool StreamPipeline::decoderFor(int mediaKind)
{
    if (mediaKind != tqstream2::MEDIA_H264 && mediaKind != tqstream2::MEDIA_H265) {
        if (m_dropLog.shouldLog())
            qDebug("----StreamPipeline::next---- frame of media kind %d dropped", mediaKind);
        return false;
    }
    const VideoCodec codec = mediaKind == tqstream2::MEDIA_H264 ? VideoCodec::H264
                                                                 : VideoCodec::H265;
    if (m_decoder && m_decoder->codec() == codec)
        return true;
    m_decoder.reset();
    if (m_decoders)
        m_decoder = m_decoders(codec);
    if (m_decoder)
        m_decoder->keepPictures(m_keep);
    if (!m_decoder && m_dropLog.shouldLog())
        qWarning("----StreamPipeline::next---- no %s decoder, frame dropped",
                 codec == VideoCodec::H264 ? "H.264" : "H.265");
    return m_decoder != nullptr;
}

bool StreamPipeline::next(Picture *picture)
{
    tqstream2::ParsedFrame frame;
    tqstream2::StreamHeader header;
    std::string error;
    for (;;) {
        switch (m_reader.Next(&frame, &header, &error)) {
        case tqstream2::frame_reader::Item::None:
            return false;
        case tqstream2::frame_reader::Item::Error:
            ++m_counters.damaged;
            if (m_damageLog.shouldLog())
                qDebug("----StreamPipeline::next---- %s, skipped", error.c_str());
            continue;
        case tqstream2::frame_reader::Item::StreamHeader:
            // A new codec or size: the old decoder's references mean nothing any more.
            m_decoder.reset();
            continue;
        case tqstream2::frame_reader::Item::Frame:
            break;
        }
        if (!isVideo(frame.frameType))
            continue;
        ++m_counters.frames;
        // Without a stream header (a later segment of a recording, stored alarm video) the
        // codec is the one the last key frame named; frames before the first key frame have
        // none and cannot be decoded.
        if (!m_reader.HasStreamHeader() && frame.mediaKind < 0) {
            ++m_counters.dropped;
            if (m_dropLog.shouldLog())
                qDebug("----StreamPipeline::next---- frame %u before the first key frame "
                       "skipped", frame.sequence);
            continue;
        }
        const int mediaKind =
            frame.mediaKind >= 0 ? frame.mediaKind : int(m_reader.CurrentStreamHeader().codec);
        if (!decoderFor(mediaKind)) {
            ++m_counters.dropped;
            continue;
        }
        if (frame.payloadLength == 0
            || !m_decoder->decode(frame.payload, uint32_t(frame.payloadLength), frame.seconds,
                                  &picture->planes))
            continue;
        ++m_counters.pictures;
        picture->seconds = picture->planes.tag;
        picture->frameType = frame.frameType;
        picture->frameRate =
            frame.frameRate ? frame.frameRate : int(m_reader.CurrentStreamHeader().frameRate);
        return true;
    }
}

} // namespace korv

#pragma once

#include "PictureDecoder.h"

#include "tqstream2/frame_reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korv {

// Logs the first few of a kind of message and then only every thousandth, so a damaged
// stream cannot flood the log.
class ThrottledLog
{
public:
    bool shouldLog() { return m_count++ < 10 || m_count % 1000 == 0; }

private:
    uint64_t m_count = 0;
};

// The demux and decode of one port's stream: stream headers and TQAV frames from any split of
// the bytes, decoded by the decoder of the codec the stream is in. Used by one thread.
class StreamPipeline
{
public:
    struct Picture
    {
        DecodedPicture planes;
        int64_t seconds = 0; // the frame's time stamp, seconds since 1970
        int frameRate = 0;   // the stream's own rate, 0 when it gives none
        uint8_t frameType = 0; // the TQAV frame type of the access unit
    };

    struct Counters
    {
        uint64_t frames = 0;      // video frames demuxed
        uint64_t pictures = 0;    // pictures decoded
        uint64_t damaged = 0;     // damaged or garbage runs skipped
        uint64_t dropped = 0;     // frames dropped: no codec known yet, unknown codec, no decoder
    };

    // A frame announcing more than maxFrameLength bytes is taken as damage.
    StreamPipeline(size_t maxFrameLength, DecoderFactory decoders);

    // One block as it was fed: a stream header may lead it.
    void feed(const uint8_t *data, size_t length);
    // The next picture that the bytes fed so far give; false when they give no more yet.
    // The planes stay valid until the next call.
    bool next(Picture *picture);

    // How many pictures the pipeline's decoders are asked to keep whole (see PictureDecoder),
    // and how many the decoder now in use keeps.
    void keepPictures(int count);
    int picturesKept() const { return m_decoder ? m_decoder->keptPictures() : 1; }

    size_t buffered() const { return m_reader.Buffered(); }
    // Forgets the bytes fed and not yet demuxed; the stream's header and decoder stay.
    void dropBuffered() { m_reader.DropBuffered(); }
    const Counters &counters() const { return m_counters; }

private:
    bool decoderFor(int mediaKind);

    tqstream2::frame_reader m_reader;
    DecoderFactory m_decoders;
    std::unique_ptr<PictureDecoder> m_decoder;
    int m_keep = 1;
    Counters m_counters;
    ThrottledLog m_damageLog;
    ThrottledLog m_dropLog;
};

} // namespace korv

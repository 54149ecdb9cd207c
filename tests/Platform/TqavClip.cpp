/*
 * Turns a generated clip into the stream the tests deliver: a stream header, then one container
 * frame for each access unit. makeStream makes the clip first, because wrapFrames packs the access
 * units that the clip holds. The builder hands its output to a listener, from which each finished
 * frame is collected. randomSplits then cuts such bytes into uneven pieces for tests of the
 * receiving side.
 */
#include "TqavClip.h"

#include "kvdecode/AnnexB.h"
#include "tqstream2/stream_build.h"
#include "tqstream2/stream_header.h"

#include <random>

namespace tqavclip {

namespace {

class Collector : public tqstream2::build_listener
{
public:
    QByteArray frame;
    int OnVideoFrame(const tqstream2::FrameInfo &info, intptr_t) override
    {
        // One Collector serves all frames of a stream, so the previous frame must go before the
        // pieces of the next are joined.
        frame.clear();
        for (uint32_t i = 0; i < info.pieceCount; ++i)
            frame.append(reinterpret_cast<const char *>(info.pieces[i]), int(info.lengths[i]));
        return 0;
    }
    int OnAudioFrame(const tqstream2::FrameInfo &, intptr_t) override { return 0; }
};

bool isKey(kvdecode::Codec codec, const QByteArray &unit)
{
    for (const kvdecode::NalUnit &nal : kvdecode::findNalUnits(
             reinterpret_cast<const uint8_t *>(unit.constData()), size_t(unit.size()))) {
        const int type = kvdecode::nalType(codec, nal);
        // H.264 marks an IDR slice with type 5. In H.265 the types 16 to 21 are the pictures where
        // decoding can start.
        if (codec == kvdecode::Codec::H264 ? type == 5 : (type >= 16 && type <= 21))
            return true;
    }
    return false;
}

} // namespace

QByteArray Stream::bytes() const
{
    QByteArray all = header;
    for (const QByteArray &frame : frames)
        all += frame;
    return all;
}

QByteArray streamHeader(const Options &options)
{
    tqstream2::StreamHeader header;
    header.codec = options.format == cliptest::Format::H264 ? tqstream2::CODEC_H264
                                                            : tqstream2::CODEC_H265;
    header.width = uint16_t(options.width);
    header.height = uint16_t(options.height);
    header.frameRate = uint16_t(options.frameRate);
    header.vendorKind = 6;
    QByteArray bytes(int(tqstream2::StreamHeaderLength), '\0');
    tqstream2::WriteStreamHeader(reinterpret_cast<uint8_t *>(bytes.data()), header);
    return bytes;
}

QVector<QByteArray> wrapFrames(const Options &options, const QVector<QByteArray> &accessUnits)
{
    const bool h264 = options.format == cliptest::Format::H264;
    Collector collector;
    tqstream2::stream_build builder(0, &collector);
    QVector<QByteArray> frames;
    for (int i = 0; i < accessUnits.size(); ++i) {
        const QByteArray &unit = accessUnits.at(i);
        tqstream2::FrameInfo info;
        info.mediaKind = h264 ? tqstream2::MEDIA_H264 : tqstream2::MEDIA_H265;
        info.frameType = isKey(h264 ? kvdecode::Codec::H264 : kvdecode::Codec::H265, unit)
                             ? tqstream2::FRAME_KEY
                             : tqstream2::FRAME_OTHER;
        info.frameRate = uint8_t(options.frameRate);
        info.width = uint16_t(options.width);
        info.height = uint16_t(options.height);
        info.sequence = uint32_t(i);
        // With firstSeconds 1000 and secondsPerFrame 2, frame 3 is stamped 1006; with 0, all
        // frames carry the same second.
        info.seconds = options.firstSeconds + int64_t(i) * options.secondsPerFrame;
        info.pieceCount = 1;
        info.pieces[0] = reinterpret_cast<const uint8_t *>(unit.constData());
        info.lengths[0] = uint32_t(unit.size());
        builder.Build(info);
        // The frame is taken before the next Build replaces it in the collector.
        frames << collector.frame;
    }
    return frames;
}

bool makeStream(const Options &options, Stream *stream, QString *error)
{
    // On failure the header, frames and size of the stream stay as they were.
    if (!cliptest::makeClip(options.format, options.width, options.height, options.frames,
                            &stream->clip, error))
        return false;
    stream->width = options.width;
    stream->height = options.height;
    stream->header = streamHeader(options);
    stream->frames = wrapFrames(options, stream->clip.accessUnits);
    return true;
}

QVector<QByteArray> randomSplits(const QByteArray &bytes, const QByteArray &header,
                                 uint32_t seed)
{
    // The seed fixes the cuts, so a failing test can be repeated.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(1, 3000);
    std::uniform_int_distribution<int> coin(0, 3);
    QVector<QByteArray> pieces;
    for (int at = 0; at < bytes.size();) {
        // A length of at least 1 moves the loop forward, and the minimum ends the last piece at
        // the end: a draw of 2500 with 1200 bytes left takes 1200.
        const int take = std::min(length(random), int(bytes.size()) - at);
        QByteArray piece = bytes.mid(at, take);
        // One draw in four repeats the header. It is not counted in the position, so no stream
        // bytes are skipped.
        if (coin(random) == 0)
            piece.prepend(header);
        pieces << piece;
        at += take;
    }
    return pieces;
}

} // namespace tqavclip

#include "kvdecode/AvDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

#include <cstring>

namespace kvdecode {

namespace {

// Damaged streams are normal input here; libavcodec's own complaints about them go one level
// below what the process prints by default.
constexpr int quietLogOffset = AV_LOG_VERBOSE - AV_LOG_ERROR;

} // namespace

AvDecoder::~AvDecoder()
{
    for (AVFrame *frame : pending_)
        av_frame_free(&frame);
    av_frame_free(&current_);
    av_frame_free(&previous_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
}

bool AvDecoder::open(Codec codec, int maxWidth, int maxHeight)
{
    codec_ = codec;
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
    const AVCodec *decoder =
        avcodec_find_decoder(codec == Codec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
    if (!decoder)
        return false;
    context_ = avcodec_alloc_context3(decoder);
    packet_ = av_packet_alloc();
    current_ = av_frame_alloc();
    previous_ = av_frame_alloc();
    if (!context_ || !packet_ || !current_ || !previous_)
        return false;
    context_->thread_count = 1;
    context_->thread_type = 0;
    context_->max_pixels = int64_t(maxWidth) * maxHeight;
    context_->log_level_offset = quietLogOffset;
    return avcodec_open2(context_, decoder, nullptr) == 0;
}

AvDecoder::Result AvDecoder::decode(const uint8_t *data, size_t size, int64_t tag)
{
    av_frame_unref(previous_);
    av_frame_move_ref(previous_, current_);
    bool failed = false;
    bool endOfStream = false;
    for (const NalUnit &unit : findNalUnits(data, size))
        endOfStream = endOfStream || endsStream(codec_, nalType(codec_, unit));

    if (size > 0 && size <= size_t(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) {
        if (av_new_packet(packet_, int(size)) == 0) {
            std::memcpy(packet_->data, data, size);
            packet_->pts = tag;
            packet_->dts = AV_NOPTS_VALUE;
            failed = avcodec_send_packet(context_, packet_) < 0;
            av_packet_unref(packet_);
        } else {
            failed = true;
        }
    }
    failed = !receiveAll() || failed;
    if (endOfStream)
        drain();

    if (pending_.empty())
        return failed ? Result::Error : Result::NoPicture;
    AVFrame *next = pending_.front();
    pending_.pop_front();
    av_frame_move_ref(current_, next);
    av_frame_free(&next);
    return Result::Picture;
}

uint32_t AvDecoder::pictureKind(const AVFrame *frame)
{
    switch (frame->pict_type) {
    case AV_PICTURE_TYPE_P:
        return 1;
    case AV_PICTURE_TYPE_B:
        return 2;
    default:
        return 0;
    }
}

bool AvDecoder::receiveAll()
{
    bool ok = true;
    for (;;) {
        AVFrame *frame = av_frame_alloc();
        if (!frame)
            return false;
        const int result = avcodec_receive_frame(context_, frame);
        if (result < 0) {
            av_frame_free(&frame);
            return ok && (result == AVERROR(EAGAIN) || result == AVERROR_EOF);
        }
        if (acceptable(frame)) {
            pending_.push_back(frame);
        } else {
            av_frame_free(&frame);
            ok = false;
        }
    }
}

bool AvDecoder::acceptable(const AVFrame *frame) const
{
    const bool planar420 =
        frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P;
    return planar420 && frame->width > 0 && frame->height > 0 && frame->width <= maxWidth_
           && frame->height <= maxHeight_;
}

void AvDecoder::drain()
{
    avcodec_send_packet(context_, nullptr);
    receiveAll();
    // Draining ends the decoder's stream; the flush lets the next access unit start anew.
    avcodec_flush_buffers(context_);
}

} // namespace kvdecode

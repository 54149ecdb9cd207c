/*
 * Feeds access units to libavcodec and returns at most one picture per call. decode() sends the
 * data as one packet, receiveAll() moves every finished frame to pending_, and the oldest of these
 * becomes current_. Frames circulate from spare_ through pending_, current_ and kept_ back to
 * spare_, so their structures are reused. open() must succeed before decode() is called.
 */
#include "kvdecode/AvDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstring>

namespace kvdecode {

namespace {

// Damaged streams are normal input here; libavcodec's own complaints about them go one level
// below what the process prints by default.
constexpr int quietLogOffset = AV_LOG_VERBOSE - AV_LOG_ERROR;

} // namespace

AvDecoder::~AvDecoder()
{
    // The libav free functions accept null, so this also works when open() was never called or
    // stopped halfway.
    for (AVFrame *frame : pending_)
        av_frame_free(&frame);
    for (AVFrame *frame : spare_)
        av_frame_free(&frame);
    for (AVFrame *frame : kept_)
        av_frame_free(&frame);
    av_frame_free(&current_);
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
    if (!context_ || !packet_ || !current_)
        return false;
    context_->thread_count = 1;
    context_->thread_type = 0;
    // This limits only the area, so acceptable() checks each side as well: with a limit of 4096 by
    // 2160, a picture of 2160 by 4096 has an allowed area but is too tall.
    context_->max_pixels = int64_t(maxWidth) * maxHeight;
    // The offset is 40 - 16 = 24, so an error at level 16 is logged at 40, beyond the default
    // limit of 32.
    context_->log_level_offset = quietLogOffset;
    return avcodec_open2(context_, decoder, nullptr) == 0;
}

AvDecoder::Result AvDecoder::decode(const uint8_t *data, size_t size, int64_t tag)
{
    // The replacement is taken before current_ is moved, so running out of memory leaves the last
    // picture in place.
    if (current_->buf[0]) {
        AVFrame *fresh = takeSpare();
        if (!fresh)
            return Result::Error;
        kept_.push_back(current_);
        current_ = fresh;
    }
    // With keep_ at 1 and a picture from each call, A is kept through call 2; in call 3 B joins
    // it, the size becomes 2 and A is released.
    while (kept_.size() > size_t(keep_)) {
        AVFrame *oldest = kept_.front();
        kept_.erase(kept_.begin());
        av_frame_unref(oldest);
        spare_.push_back(oldest);
    }
    bool failed = false;
    bool endOfStream = false;
    size_t offset = 0;
    NalUnit unit;
    while (!endOfStream && nextNalUnit(data, size, offset, unit))
        endOfStream = endsStream(codec_, nalType(codec_, unit));

    // Empty input is not sent, because libavcodec takes an empty packet as the end of the stream.
    if (size > 0 && size <= size_t(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) {
        if (fillPacket(data, size)) {
            packet_->pts = tag;
            packet_->dts = AV_NOPTS_VALUE;
            failed = avcodec_send_packet(context_, packet_) < 0;
        } else {
            failed = true;
        }
    }
    // receiveAll() stands first so that it runs even after a failed send; emptying the decoder
    // also lets it accept the next packet.
    failed = !receiveAll() || failed;
    if (endOfStream)
        drain();

    // A waiting picture wins over a failure. If draining yields three pictures, this call returns
    // the first and the later calls the others, one each.
    if (pending_.empty())
        return failed ? Result::Error : Result::NoPicture;
    AVFrame *next = pending_.front();
    pending_.erase(pending_.begin());
    av_frame_move_ref(current_, next);
    spare_.push_back(next);
    return Result::Picture;
}

bool AvDecoder::fillPacket(const uint8_t *data, size_t size)
{
    // The packet keeps its bytes between calls. The decoder may still hold them from the
    // call before; then they are left to it, and the packet takes new ones.
    AVBufferRef *bytes = packet_->buf;
    const size_t needed = size + AV_INPUT_BUFFER_PADDING_SIZE;
    if (!bytes || !av_buffer_is_writable(bytes) || size_t(bytes->size) < needed) {
        // With room to spare, so that a slightly larger picture next does not ask again.
        const size_t limit = size_t(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE);
        const size_t room = std::min(size + size / 4, limit);
        // Drops the old reference first, since av_new_packet() overwrites the buffer pointer
        // without releasing it.
        av_packet_unref(packet_);
        if (av_new_packet(packet_, int(room)) != 0)
            return false;
    }
    packet_->data = packet_->buf->data;
    packet_->size = int(size);
    std::memcpy(packet_->data, data, size);
    // A reused buffer may hold bytes of a longer earlier unit here.
    std::memset(packet_->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return true;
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

AVFrame *AvDecoder::takeSpare()
{
    if (spare_.empty())
        return av_frame_alloc();
    AVFrame *frame = spare_.back();
    spare_.pop_back();
    return frame;
}

bool AvDecoder::receiveAll()
{
    bool ok = true;
    for (;;) {
        AVFrame *frame = takeSpare();
        if (!frame)
            return false;
        const int result = avcodec_receive_frame(context_, frame);
        if (result < 0) {
            spare_.push_back(frame);
            // EAGAIN means that more input is needed and EOF that draining is complete; both are
            // normal ends of the loop.
            return ok && (result == AVERROR(EAGAIN) || result == AVERROR_EOF);
        }
        if (acceptable(frame)) {
            pending_.push_back(frame);
        } else {
            av_frame_unref(frame);
            spare_.push_back(frame);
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
    // A null packet announces the end of input, which makes the decoder give up the frames it
    // holds for reordering.
    avcodec_send_packet(context_, nullptr);
    receiveAll();
    // Draining ends the decoder's stream; the flush lets the next access unit start anew.
    avcodec_flush_buffers(context_);
}

} // namespace kvdecode

#pragma once

#include "kvdecode/AnnexB.h"

#include <algorithm>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace kvdecode {

// One libavcodec decoder fed one access unit per call. No frame threading, so a picture
// that the stream does not hold back for reordering comes out of the call that carried it.
// Pictures are planar 4:2:0, 8 bits; anything else, or larger than the limits, is refused.
class AvDecoder
{
public:
    enum class Result { Picture, NoPicture, Error };

    AvDecoder() = default;
    ~AvDecoder();
    AvDecoder(const AvDecoder &) = delete;
    AvDecoder &operator=(const AvDecoder &) = delete;

    bool open(Codec codec, int maxWidth, int maxHeight);

    // Decodes the NAL units of data; tag travels with the access unit to its picture. An
    // end-of-sequence or end-of-stream unit drains the pictures still held.
    Result decode(const uint8_t *data, size_t size, int64_t tag);

    // The picture of this call; empty after a call that gave none. Its planes stay whole
    // through the next call too (that call keeps it), so a caller may still read them while
    // the next access unit decodes; the call after that lets them go.
    const AVFrame *picture() const { return current_; }
    // How many pictures of earlier calls stay whole through a call: 1 (the last, as above)
    // or more, for a caller that shows pictures some calls after they came out.
    void keepPictures(int count) { keep_ = std::max(count, 1); }

    // 0 I (or unknown), 1 P, 2 B.
    static uint32_t pictureKind(const AVFrame *frame);

    int maxWidth() const { return maxWidth_; }
    int maxHeight() const { return maxHeight_; }

private:
    // Copies the access unit into the packet, with the zero padding libavcodec reads.
    bool fillPacket(const uint8_t *data, size_t size);
    // An empty frame: a spare one, or a new one (null when there is no memory).
    AVFrame *takeSpare();
    bool receiveAll();
    bool acceptable(const AVFrame *frame) const;
    void drain();

    Codec codec_ = Codec::H264;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    AVCodecContext *context_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVFrame *current_ = nullptr;
    // Pictures of earlier calls still whole, oldest first; at most keep_ through a call.
    std::vector<AVFrame *> kept_;
    int keep_ = 1;
    // Pictures out of the decoder, oldest first, and frames kept empty for the next ones.
    std::vector<AVFrame *> pending_;
    std::vector<AVFrame *> spare_;
};

} // namespace kvdecode

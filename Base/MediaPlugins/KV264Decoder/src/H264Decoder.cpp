/*
 * Puts an H.264 decoder behind opaque handles. The static entry points look a handle up in a
 * registry before casting it to an object, so a pointer that is not registered is never
 * dereferenced. A decode call passes one access unit to the libavcodec wrapper, with the caller's
 * two values joined into a single tag. If a picture comes back, its planes, size and tag fill the
 * output record. Each decoder keeps two buffers and takes them in turn for pictures that must be
 * copied.
 */
#include "H264Decoder.h"

#include "kvdecode/HandleRegistry.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <memory>
#include <new>

namespace kv264 {

namespace {

// This library's own handles: a handle of the other decoder library is foreign here.
kvdecode::HandleRegistry &registry()
{
    static kvdecode::HandleRegistry handles;
    return handles;
}

constexpr int macroblock = 16;
// Room behind a packed picture, as libavcodec leaves behind its own, for readers that work in
// whole vectors and read a little past the last line.
constexpr size_t pictureSlack = 64;

// Copies width bytes per line and steps by each side's own stride, so source padding is left
// behind. Width counts bytes, which equals samples only at one byte per sample.
void copyPlane(uint8_t *to, int toStride, const uint8_t *from, int fromStride, int width,
               int height)
{
    for (int line = 0; line < height; ++line)
        std::memcpy(to + size_t(line) * toStride, from + size_t(line) * fromStride, width);
}

} // namespace

H264Decoder::H264Decoder(const Limits &limits) : limits_(limits) {}

H264Decoder::Limits H264Decoder::limitsFor(const KV264_CreateParams &params)
{
    Limits limits;
    // Width and height are not clamped: a width of 400 macroblocks becomes the default 120, not
    // the maximum 352.
    limits.widthMbs = params.uiMaxWidthMbs >= KV264_MIN_WIDTH_MBS
                              && params.uiMaxWidthMbs <= KV264_MAX_WIDTH_MBS
                          ? params.uiMaxWidthMbs
                          : KV264_DEFAULT_WIDTH_MBS;
    limits.heightMbs = params.uiMaxHeightMbs >= KV264_MIN_HEIGHT_MBS
                               && params.uiMaxHeightMbs <= KV264_MAX_HEIGHT_MBS
                           ? params.uiMaxHeightMbs
                           : KV264_DEFAULT_HEIGHT_MBS;
    // Reference frames are clamped at the top instead: 0 becomes 4, while 20 becomes 16.
    limits.refFrames = params.uiMaxRefFrames == 0 ? KV264_DEFAULT_REF_FRAMES
                       : params.uiMaxRefFrames > KV264_MAX_REF_FRAMES ? KV264_MAX_REF_FRAMES
                                                                     : params.uiMaxRefFrames;
    return limits;
}

KV264_HANDLE H264Decoder::create(const KV264_CreateParams *params)
{
    if (!params)
        return nullptr;
    std::unique_ptr<H264Decoder> decoder(new (std::nothrow) H264Decoder(limitsFor(*params)));
    // The wrapper takes pixels, so the default 120 by 68 macroblocks open as 1920 by 1088.
    if (!decoder
        || !decoder->av_.open(kvdecode::Codec::H264,
                              int(decoder->limits_.widthMbs) * macroblock,
                              int(decoder->limits_.heightMbs) * macroblock))
        return nullptr;
    // Registered only once open has succeeded, so a handle that passes the lookup has a working
    // decoder behind it.
    registry().add(decoder.get());
    return decoder.release();
}

int H264Decoder::decodeAU(KV264_HANDLE handle, const uint8_t *data, uint32_t length,
                          uint32_t value1, uint32_t value2, KV264_OutArgs *out)
{
    // Cleared before the handle check, so a rejected call still leaves null planes; the record's
    // other fields keep their old contents then.
    if (out)
        out->pY = out->pU = out->pV = nullptr;
    if (!handle || !out || !registry().contains(handle))
        return KV264_BAD_ARGUMENT;
    return static_cast<H264Decoder *>(handle)->decode(data, length, value1, value2, out);
}

void H264Decoder::destroy(KV264_HANDLE handle)
{
    // Removal comes first and its result decides the delete, so deleting the same handle twice
    // frees it once.
    if (handle && registry().remove(handle))
        delete static_cast<H264Decoder *>(handle);
}

bool H264Decoder::limitsOf(KV264_HANDLE handle, Limits *limits)
{
    if (!handle || !registry().contains(handle))
        return false;
    *limits = static_cast<H264Decoder *>(handle)->limits_;
    return true;
}

int H264Decoder::decode(const uint8_t *data, uint32_t length, uint32_t value1,
                        uint32_t value2, KV264_OutArgs *out)
{
    std::memset(out, 0, sizeof *out);
    if (!data || length == 0 || !kvdecode::hasStartCode(data, length))
        return KV264_NO_PICTURE;
    // Values 1 and 2 give the tag 0x100000002.
    const int64_t tag = int64_t((uint64_t(value1) << 32) | value2);
    if (av_.decode(data, length, tag) != kvdecode::AvDecoder::Result::Picture)
        return KV264_NO_PICTURE;
    packPicture(out);
    return KV264_OK;
}

void H264Decoder::packPicture(KV264_OutArgs *out)
{
    const AVFrame *frame = av_.picture();
    const int width = frame->width;
    const int height = frame->height;
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;

    const uint32_t index = nextBuffer_;
    // Flips 0, 1, 0 for every picture, copied or not, so the reported index alternates even when
    // the buffer goes unused.
    nextBuffer_ ^= 1;
    uint8_t *y = frame->data[0];
    uint8_t *u = frame->data[1];
    uint8_t *v = frame->data[2];
    // libavcodec pads its lines only where its alignment needs it; a picture whose lines are
    // already packed is handed out where it was decoded, which saves a whole-picture copy.
    const bool packed = frame->linesize[0] == width && frame->linesize[1] == chromaWidth
                        && frame->linesize[2] == chromaWidth;
    if (!packed) {
        const size_t lumaSize = size_t(width) * height;
        const size_t chromaSize = size_t(chromaWidth) * chromaHeight;
        std::vector<uint8_t> &buffer = buffers_[index];
        // A 1920 by 1080 picture needs 2073600 + 2 * 518400 + 64 = 3110464 bytes. Resizing may
        // move the storage, so plane pointers are taken only afterwards.
        buffer.resize(lumaSize + 2 * chromaSize + pictureSlack);
        y = buffer.data();
        u = y + lumaSize;
        v = u + chromaSize;
        copyPlane(y, width, frame->data[0], frame->linesize[0], width, height);
        copyPlane(u, chromaWidth, frame->data[1], frame->linesize[1], chromaWidth,
                  chromaHeight);
        copyPlane(v, chromaWidth, frame->data[2], frame->linesize[2], chromaWidth,
                  chromaHeight);
    }

    ++pictureCount_;
    out->pY = y;
    out->pU = u;
    out->pV = v;
    out->uiWidth = uint32_t(width);
    out->uiHeight = uint32_t(height);
    // Splits the tag carried by the frame itself, not the current call's arguments, since
    // reordering can output a picture from an earlier access unit.
    out->uiValue1 = uint32_t(uint64_t(frame->pts) >> 32);
    out->uiValue2 = uint32_t(uint64_t(frame->pts));
    out->uiPictureType = kvdecode::AvDecoder::pictureKind(frame);
    out->uiKeyFrame = frame->key_frame ? 1 : 0;
    out->uiPictureCount = pictureCount_;
    out->uiBufferIndex = index;
}

} // namespace kv264

#pragma once

#include "KV264Decoder.h"
#include "KV265Decoder.h"

#include "nativewindow/VideoFrame.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace korv {

// The decoder libraries, loaded once per process as plug-ins: first from the folder of this
// library, then from the folders of KORVMPLAYER_PLUGIN_PATH. Never unloaded.
struct DecoderLibraries
{
    decltype(&KV264_Create) create264 = nullptr;
    decltype(&KV264_DecodeAU) decode264 = nullptr;
    decltype(&KV264_Delete) delete264 = nullptr;
    decltype(&KV265_Create) create265 = nullptr;
    decltype(&KV265_DecodeAU) decode265 = nullptr;
    decltype(&KV265_Delete) delete265 = nullptr;

    bool has264() const { return create264 && decode264 && delete264; }
    bool has265() const { return create265 && decode265 && delete265; }

    static const DecoderLibraries &instance();
    // The folders searched, in order.
    static QStringList searchFolders();
};

enum class VideoCodec { H264 = 0, H265 = 1 };

// One decoded picture: 4:2:0 planes owned by the decoder, whole until the call after its
// next one, and the same planes lent to the frames that show them.
struct DecodedPicture
{
    int width = 0;
    int height = 0;
    const uint8_t *planes[3] = {};
    int strides[3] = {};
    int64_t tag = 0;
    std::shared_ptr<nativewindow::FramePixels> pixels;
};

// One decoder of one codec through the loaded library.
class VideoDecoder
{
public:
    // Null when the codec's library is not loaded or the decoder cannot be made.
    static std::unique_ptr<VideoDecoder> create(VideoCodec codec);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    VideoCodec codec() const { return m_codec; }
    // One access unit; true with a picture when one came out.
    bool decode(const uint8_t *data, uint32_t length, int64_t tag, DecodedPicture *picture);

private:
    explicit VideoDecoder(VideoCodec codec) : m_codec(codec) {}
    bool callLibrary(const uint8_t *data, uint32_t length, int64_t tag,
                     DecodedPicture *picture);

    VideoCodec m_codec;
    void *m_handle = nullptr;
    // The pictures of the last two calls, lent to the frames that show them: the decoder
    // keeps a picture whole through the call after the one that gave it, so a frame shown
    // in the meantime needs no copy; the call after that takes the planes back.
    std::shared_ptr<nativewindow::FramePixels> m_lentBefore;
    std::shared_ptr<nativewindow::FramePixels> m_lentLast;
};

} // namespace korv

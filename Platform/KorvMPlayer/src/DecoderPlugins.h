#pragma once

#include "KV264Decoder.h"
#include "KV265Decoder.h"

#include "PictureDecoder.h"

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

// One decoder of one codec through the loaded library.
class VideoDecoder final : public PictureDecoder
{
public:
    // Null when the codec's library is not loaded or the decoder cannot be made.
    static std::unique_ptr<VideoDecoder> create(VideoCodec codec);
    ~VideoDecoder() override;
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

private:
    explicit VideoDecoder(VideoCodec codec) : PictureDecoder(codec) {}
    bool decodeUnit(const uint8_t *data, uint32_t length, int64_t tag,
                    DecodedPicture *picture) override;

    void *m_handle = nullptr;
};

// The player's own decoders: the plug-ins.
DecoderFactory pluginDecoders();

} // namespace korv

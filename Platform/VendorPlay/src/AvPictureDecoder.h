/*
 * Puts libavcodec behind the korv::PictureDecoder interface; the private constructor leaves create
 * as the way to get an object, so callers receive an opened decoder or null.
 */
#pragma once

#include "PictureDecoder.h"

#include "kvdecode/AvDecoder.h"

#include <memory>

namespace vendorplay {

// The vendor libraries' own decoder: libavcodec directly.
class AvPictureDecoder final : public korv::PictureDecoder
{
public:
    static std::unique_ptr<korv::PictureDecoder> create(korv::VideoCodec codec);
    ~AvPictureDecoder() override;

private:
    explicit AvPictureDecoder(korv::VideoCodec codec) : PictureDecoder(codec) {}
    bool decodeUnit(const uint8_t *data, uint32_t length, int64_t tag,
                    korv::DecodedPicture *picture) override;
    // Reports success for any count; the wrapped decoder does the keeping.
    bool keepDecoded(int count) override
    {
        m_decoder.keepPictures(count);
        return true;
    }

    kvdecode::AvDecoder m_decoder;
};

} // namespace vendorplay

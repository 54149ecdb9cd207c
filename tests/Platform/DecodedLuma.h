/*
 * Runs the received bytes through a frame_reader and an AvDecoder and copies the first plane of
 * each picture that comes out, in decoding order. Codec 0 selects H.264 and any other number
 * H.265. The list is empty if the decoder did not open or no frame gave a picture.
 */
#pragma once

// Every picture a received stream decodes to by libavcodec, as luma planes: what a window
// that shows the stream may hold.

#include "kvdecode/AvDecoder.h"
#include "tqstream2/frame_reader.h"

#include <QByteArray>

extern "C" {
#include <libavutil/frame.h>
}

#include <vector>

namespace testing {

inline std::vector<QByteArray> decodedLuma(const QByteArray &bytes, int codec, int width,
                                           int height)
{
    std::vector<QByteArray> lumas;
    tqstream2::frame_reader reader;
    reader.Feed(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    kvdecode::AvDecoder decoder;
    if (!decoder.open(codec == 0 ? kvdecode::Codec::H264 : kvdecode::Codec::H265, width, height))
        return lumas;
    tqstream2::ParsedFrame frame;
    tqstream2::frame_reader::Item item;
    int64_t tag = 0;
    while ((item = reader.Next(&frame)) != tqstream2::frame_reader::Item::None) {
        if (item != tqstream2::frame_reader::Item::Frame)
            continue;
        if (decoder.decode(frame.payload, frame.payloadLength, tag++) !=
            kvdecode::AvDecoder::Result::Picture)
            continue;
        const AVFrame *picture = decoder.picture();
        QByteArray luma;
        // Rows are copied one by one because linesize may exceed the width: with width 320 and
        // linesize 384, row 1 starts at byte 384.
        for (int row = 0; row < picture->height; ++row)
            luma.append(reinterpret_cast<const char *>(picture->data[0]) +
                            row * picture->linesize[0],
                        picture->width);
        lumas.push_back(luma);
    }
    return lumas;
}

} // namespace testing

/*
 * Checks the events of one stream connection before their content goes on. read() picks the check
 * by frame type and stream kind and hands video data to readData(), which remembers whether the
 * stream header has come and runs later frames through the parser. A failure comes back as an
 * Invalid item with a text for the log. Items point into the payload of the wire frame instead of
 * copying it, so they must be used while that frame lives.
 */
#include "StreamReader.h"

namespace brqnet {

namespace {
StreamItem invalid(const std::string &why)
{
    StreamItem item;
    item.kind = StreamItem::Invalid;
    item.error = why;
    return item;
}
} // namespace

StreamItem StreamReader::read(const wire::Frame &frame)
{
    const bool talk = m_streamKind == wire::StreamTalk;
    const bool playback =
        m_streamKind == wire::StreamPlaybackFile || m_streamKind == wire::StreamPlaybackTime;
    switch (frame.type) {
    case wire::StreamData:
        if (talk)
            return invalid("video on a talk stream");
        return readData(frame);
    case wire::StreamPosition: {
        int32_t percent = 0;
        if (!playback)
            return invalid("position on a stream that is no playback");
        // Both ends count: 0 and 100 pass, -1 and 101 do not.
        if (!wire::decodePosition(frame.payload, percent) || percent < 0 || percent > 100)
            return invalid("bad position");
        StreamItem item;
        item.kind = StreamItem::Position;
        item.position = percent;
        return item;
    }
    case wire::TalkData: {
        if (!talk)
            return invalid("audio on a video stream");
        const size_t size = frame.payload.size();
        // For example, 640 bytes can pass, while 641 would split a sample.
        if (size == 0 || size % 2 != 0 || size > wire::kMaxTalkBytes)
            return invalid("talk audio of " + std::to_string(size) + " bytes");
        StreamItem item;
        item.kind = StreamItem::Talk;
        item.data = frame.payload.data();
        item.size = size;
        return item;
    }
    default:
        // An event of another type gives the default item of kind None, which deliver() passes
        // over without ending the stream.
        return StreamItem();
    }
}

StreamItem StreamReader::readData(const wire::Frame &frame)
{
    uint8_t subKind = 0;
    const uint8_t *data = nullptr;
    size_t size = 0;
    if (!wire::decodeStreamData(frame.payload, subKind, data, size))
        return invalid("malformed stream data");
    if (subKind == wire::SubKindHeader) {
        tqstream2::StreamHeader header;
        if (size != tqstream2::StreamHeaderLength
            || !tqstream2::ReadStreamHeader(data, size, &header))
            return invalid("bad stream header");
        m_headerSeen = true;
    } else {
        if (!m_headerSeen)
            return invalid("frame before the stream header");
        // One event holds exactly one frame: the reader must find it whole, with nothing
        // before or after it.
        m_frames.Reset();
        // The parser is reset before and after, so bytes left by one event cannot complete a frame
        // in the next. An event of 1000 bytes whose frame is 900 long fails the length check.
        m_frames.Feed(data, size);
        tqstream2::ParsedFrame parsed;
        std::string why;
        const tqstream2::frame_reader::Item got = m_frames.Next(&parsed, nullptr, &why);
        const bool whole = got == tqstream2::frame_reader::Item::Frame
                           && parsed.totalLength == size && m_frames.Buffered() == 0;
        m_frames.Reset();
        if (!whole)
            return invalid(why.empty() ? "truncated or overlong frame" : why);
    }
    StreamItem item;
    item.kind = StreamItem::Data;
    item.subKind = subKind;
    item.data = data;
    item.size = size;
    return item;
}

} // namespace brqnet

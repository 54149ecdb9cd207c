#pragma once

#include "tqstream2/stream_header.h"

#include <cstddef>
#include <cstdint>

namespace brqnet {

// What the SDK makes of the pieces a plug-in delivers for one stream. Frames come as a header
// piece, the access unit and the trailer; nothing goes on before the first key frame that
// names a size, and the stream header goes first and again when a key frame brings another
// size. The plug-in stamps frames on its own clock, so each header piece is stamped again in
// a copy: a live frame with the time it arrives, a playback frame with the playback's start
// plus the frame's offset on the plug-in's clock. A playback also yields its positions.
class StreamRelay
{
public:
    // The plug-in's clock runs at 25 frames a second.
    static constexpr int64_t kFrameMicroseconds = 40000;
    static constexpr int kVendorKind = 6;

    // A live stream.
    StreamRelay();
    // A playback of [startSeconds, stopSeconds].
    StreamRelay(int64_t startSeconds, int64_t stopSeconds);

    struct Output
    {
        bool streamHeader = false;
        uint8_t header[tqstream2::StreamHeaderLength] = {};
        const uint8_t *data = nullptr; // null: the piece is dropped
        size_t size = 0;
        int position = -1;             // -1: no position now
    };

    // nowUs: the wall time in microseconds; nowMs: the monotonic time.
    Output take(const uint8_t *data, size_t length, int64_t nowUs, int64_t nowMs);
    // True once, when a playback that had frames has sent nothing for silenceMs.
    bool endedBySilence(int64_t nowMs, int silenceMs);
    bool complete() const { return m_complete; }

private:
    bool m_playback = false;
    int64_t m_startUs = 0;
    int64_t m_stopUs = 0;
    bool m_started = false;     // a key frame with a size came
    bool m_inFrame = false;     // the pieces after a header piece belong to a frame that goes
    tqstream2::StreamHeader m_streamHeader;
    bool m_sawFrame = false;
    uint32_t m_firstSequence = 0;
    int64_t m_lastDataMs = 0;
    int m_lastPosition = -1;
    bool m_complete = false;
    uint8_t m_piece[36] = {};
};

} // namespace brqnet

#pragma once

#include <cstdint>

namespace korv {

// Speed levels of a playback stream: 0 plays at the clip's own rate, the others at fixed rates.
constexpr int SlowestLevel = -4;
constexpr int FastestLevel = 4;

// Frames per second at a level; level 0 gives the clip's rate (25 when it has none).
double frameRateOfLevel(int level, int clipRate);

// When the next picture of a playback stream is due, on the shared clock's milliseconds.
// Pictures follow each other at the level's rate; a stream that fell far behind (a stall, a
// pause) starts again from now instead of rushing through what it missed.
class PlaybackPacer
{
public:
    // Forgets the schedule: the next picture is due at once.
    void restart() { m_started = false; }
    // Going on after a hold: the next picture is due one interval from now, so a resume
    // followed at once by a single step shows one picture, not two.
    void resume(int64_t nowMs, double framesPerSecond);
    bool due(int64_t nowMs) const { return !m_started || nowMs >= m_dueMs; }
    // Whole milliseconds from nowMs to the first millisecond at which due() holds; 0 when
    // it holds now.
    int64_t msUntilDue(int64_t nowMs) const;
    // A picture went on screen at nowMs; schedules the next one.
    void shown(int64_t nowMs, double framesPerSecond);

private:
    bool m_started = false;
    double m_dueMs = 0;
};

} // namespace korv

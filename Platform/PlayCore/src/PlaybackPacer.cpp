#include "PlaybackPacer.h"

#include <cmath>

namespace korv {

namespace {

// Frames per second of the levels -4 to 4.
constexpr int levelRates[] = {1, 3, 6, 12, 25, 50, 75, 100, 125};
constexpr int defaultRate = 25;
// Further behind than this (plus one interval), the schedule starts again from now.
constexpr double catchUpLimitMs = 1000;

double intervalMs(double framesPerSecond)
{
    return 1000.0 / (framesPerSecond > 0 ? framesPerSecond : defaultRate);
}

} // namespace

double frameRateOfLevel(int level, int clipRate)
{
    if (level == 0 || level < SlowestLevel || level > FastestLevel)
        return clipRate > 0 ? clipRate : defaultRate;
    return levelRates[level - SlowestLevel];
}

int64_t PlaybackPacer::msUntilDue(int64_t nowMs) const
{
    if (due(nowMs))
        return 0;
    return int64_t(std::ceil(m_dueMs - double(nowMs)));
}

void PlaybackPacer::resume(int64_t nowMs, double framesPerSecond)
{
    m_started = true;
    m_dueMs = double(nowMs) + intervalMs(framesPerSecond);
}

void PlaybackPacer::shown(int64_t nowMs, double framesPerSecond)
{
    const double interval = intervalMs(framesPerSecond);
    if (!m_started || nowMs - m_dueMs > catchUpLimitMs + interval)
        m_dueMs = double(nowMs);
    m_started = true;
    m_dueMs += interval;
}

} // namespace korv

#pragma once

#include <QDateTime>

// One recorded span of a window's channel, as the record rows draw it.
struct TimelineSegment
{
    int window = 0;
    QDateTime start;
    QDateTime stop;
};

// Earliest stop first; the rows search their lists in that order. Strict, as sorting needs:
// segments with equal stops keep the order they came in.
inline bool stopsBefore(const TimelineSegment &first, const TimelineSegment &second)
{
    return first.stop < second.stop;
}

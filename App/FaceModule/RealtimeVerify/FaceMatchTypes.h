#pragma once

#include <QDateTime>

// What the parts of the "Face Match" page share: the two alarm types it shows, the type
// selector of its lists and buttons, and the ten-minute slot keys of its time line.
namespace facematch {

constexpr int kCaptureType = 151; // "Face Unknown": the face matched nobody
constexpr int kHitType = 153;     // "Face Known": a library person matched
constexpr int kBothTypes = 159;   // selects both lists
constexpr int kSlotSeconds = 600;

inline bool selectsCaptures(int type)
{
    return (type & kCaptureType) == kCaptureType;
}

inline bool selectsHits(int type)
{
    return (type & kHitType) == kHitType;
}

// The time's date and hour with the seconds zero and the minute rounded down to ten.
QDateTime floorToSlot(const QDateTime &time);
// The key of the slot that is filling at `now`: floor10(now + 10 minutes).
QDateTime currentSlotKey(const QDateTime &now);
// The key of time-line marker `index` (0 the current slot, 1 the slot that ended last, ...).
QDateTime markerSlotKey(int index, const QDateTime &now);

} // namespace facematch

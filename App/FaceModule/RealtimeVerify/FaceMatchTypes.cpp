/*
 * Rounds times to ten-minute keys, so that times from the same slot compare as equal.
 */
#include "FaceMatchTypes.h"

namespace facematch {

QDateTime floorToSlot(const QDateTime &time)
{
    const QTime clock = time.time();
    // Integer division drops the last digit of the minute: 47 / 10 * 10 is 40.
    return QDateTime(time.date(), QTime(clock.hour(), clock.minute() / 10 * 10, 0, 0),
                     time.timeSpec());
}

QDateTime currentSlotKey(const QDateTime &now)
{
    // At 14:37 the key is 14:40, the moment the slot ends.
    return floorToSlot(now.addSecs(kSlotSeconds));
}

QDateTime markerSlotKey(int index, const QDateTime &now)
{
    if (index <= 0)
        return currentSlotKey(now);
    // At 14:37 index 1 gives 14:30 and index 2 gives 14:20.
    return floorToSlot(now.addSecs(-qint64(index - 1) * kSlotSeconds));
}

} // namespace facematch

#include "RecordSearchCheck.h"

#include "RecordSearchCond.h"

RecordSearchCheck::Result RecordSearchCheck::times(const QDateTime &start,
                                                   const QDateTime &stop,
                                                   const QString &notAfterStart)
{
    uint seconds = 0;
    Result result;
    result.focusStart = !RecordSearchCond::toConditionTime(start, &seconds);
    result.focusStop = !RecordSearchCond::toConditionTime(stop, &seconds);
    if (result.focusStart || result.focusStop) {
        result.message = tr("Time is not a valid time!");
    } else if (start >= stop) {
        result.focusStop = true;
        result.message = notAfterStart;
    }
    return result;
}

RecordSearchCheck::Result RecordSearchCheck::condition(bool channelMode, int checkedChannels,
                                                       const QDateTime &start,
                                                       const QDateTime &stop)
{
    Result result;
    if (channelMode && checkedChannels > kMaxChannels) {
        result.message = tr("Unsupport great than 36 channels!");
        return result;
    }
    if (channelMode && checkedChannels <= 0) {
        result.message = tr("Select channel,please!");
        return result;
    }
    return times(start, stop, tr("End time must be greater than start time!"));
}

RecordSearchCheck::Result RecordSearchCheck::planView(bool hasView, const QDateTime &start,
                                                      const QDateTime &stop)
{
    Result result;
    if (!hasView) {
        result.message = tr("Select view,please!");
        return result;
    }
    result = times(start, stop, tr("End time must be greater than start time!!"));
    if (result.passed() && start.daysTo(stop) > kMaxPlanViewDays) {
        result.focusStart = true;
        result.message = tr("Time between start and stop must less than 10 days!");
    }
    return result;
}

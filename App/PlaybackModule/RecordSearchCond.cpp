#include "RecordSearchCond.h"

#include <QDateTime>

#include <limits>

bool RecordSearchCond::operator==(const RecordSearchCond &other) const
{
    if (channelList.size() != other.channelList.size())
        return false;
    for (int i = 0; i < channelList.size(); ++i) {
        const ChannelInfo &a = channelList.at(i);
        const ChannelInfo &b = other.channelList.at(i);
        if (a.myGroup != b.myGroup || a.name != b.name || a.myDevice != b.myDevice
            || a.waynum != b.waynum || a.style != b.style)
            return false;
    }
    return searchType == other.searchType && wndIndex == other.wndIndex
           && deviceId == other.deviceId && channel == other.channel
           && startTime == other.startTime && stopTime == other.stopTime
           && fileType == other.fileType;
}

void RecordSearchCond::registerMetaType()
{
    static const int id = qRegisterMetaType<RecordSearchCond>("RecordSearchCond");
    Q_UNUSED(id);
}

bool RecordSearchCond::toConditionTime(const QDateTime &time, uint *seconds)
{
    if (!time.isValid())
        return false;
    const qint64 value = time.toSecsSinceEpoch();
    if (value < 0 || value > qint64(std::numeric_limits<uint>::max()))
        return false;
    *seconds = uint(value);
    return true;
}

#pragma once

#include "Records/ChannelInfo.h"

#include <QList>
#include <QMetaType>

// The condition of one record search, as the search panels hand it to the playback page inside
// a QVariant. Copied whole wherever it goes; nothing in it is owned through a pointer.
struct RecordSearchCond
{
    int searchType = 0;             // 0 device recordings by channel list, 1 one channel into one window
    QList<ChannelInfo> channelList; // type 0: the chosen channels
    int wndIndex = 0;               // type 1: the 1-based window to fill
    int deviceId = 0;               // type 1 and local searches
    int channel = 0;                // type 1 and local searches: 1-based
    uint startTime = 0;             // seconds since 1970
    uint stopTime = 0;
    int fileType = 0;               // local searches: 1 recordings, 2 pictures

    bool operator==(const RecordSearchCond &other) const;
    bool operator!=(const RecordSearchCond &other) const { return !(*this == other); }

    // Registers the record under the name "RecordSearchCond" once.
    static void registerMetaType();
    // A date and time as the condition's unsigned seconds; false when it is invalid or does not
    // fit (before 1970 or after 2106).
    static bool toConditionTime(const QDateTime &time, uint *seconds);
};

Q_DECLARE_METATYPE(RecordSearchCond)

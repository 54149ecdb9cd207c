#pragma once

#include "Records/ChannelInfo.h"

#include <QList>
#include <QMap>
#include <QString>

// One device group with the channels placed in it, by device id in the order they were read.
struct GroupInfo
{
    int groupId = 0;
    QString name;
    int myGroup = 0; // the parent group's id
    QMap<int, QList<ChannelInfo>> channels;

    // The entries of one device (deviceId above 0) or of every device in ascending id, in
    // list order; kind 0 keeps every style, any other kind only entries of that style.
    void collectChannels(int deviceId, int kind, QList<ChannelInfo> &out) const
    {
        out.clear();
        for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
            if (deviceId > 0 && it.key() != deviceId)
                continue;
            for (const ChannelInfo &channel : it.value()) {
                if (kind == 0 || channel.style == kind)
                    out.append(channel);
            }
        }
    }
};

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
};

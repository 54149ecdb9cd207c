#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One node of the device tree: 0 group, 1 video channel, 2 alarm input, 3 video output,
// 4 device. nGroupId is the group the node is listed under (a device node: its own group).
struct TreeNodeData
{
    int nType = 0;
    QString strName;
    int nGroupId = 0;
    int nDevId = 0;
    int nWayNum = 0; // 1-based; 0 for group and device nodes
};

Q_DECLARE_METATYPE(TreeNodeData)

#pragma once

#include "Records/WndSplitDetail.h"

#include <QList>
#include <QMetaType>

// A custom window split of the live view. pid is the standard layout it replaces, as its
// window count; every cell of a pid belongs to every split of that pid.
struct WndSplit
{
    int id = 0;
    int pid = 0;
    int row = 0;
    int col = 0;
    int count = 0;
    QList<WndSplitDetail> cells;
};

Q_DECLARE_METATYPE(WndSplit)

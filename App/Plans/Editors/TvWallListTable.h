#pragma once

#include "PushTargetTable.h"

// The decoders chosen for one linked channel with their elapse times in seconds: "TvName",
// "TimeElaspe" and a "Delete" cell.
class TvWallListTable : public PushTargetTable
{
    Q_OBJECT

public:
    explicit TvWallListTable(QWidget *parent = nullptr);

    void addTvWall(const QString &name, int elapse, int id);
    QList<int> elapseTimes() const { return columnValues(1); }
};

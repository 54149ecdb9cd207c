#pragma once

#include "PushTargetTable.h"

// The sub-stations chosen for one linked channel: "SlaveName" and a "Delete" cell.
class SlaveListTable : public PushTargetTable
{
    Q_OBJECT

public:
    explicit SlaveListTable(QWidget *parent = nullptr);

    void addSlave(const QString &name, int id);
};

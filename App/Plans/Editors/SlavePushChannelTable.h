#pragma once

#include "PushChannelTable.h"

// The "Push Slave" step's channels; "Operate" opens the sub-station dialog of a channel.
class SlavePushChannelTable : public PushChannelTable
{
    Q_OBJECT

public:
    explicit SlavePushChannelTable(QWidget *parent = nullptr);

protected:
    void openTargets(int key) override;
    void dropTargets(int key) override;
};

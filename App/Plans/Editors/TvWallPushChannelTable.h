#pragma once

#include "PushChannelTable.h"

// The "LinkTvwall" step's channels; "Operate" opens the decoder dialog of a channel.
class TvWallPushChannelTable : public PushChannelTable
{
    Q_OBJECT

public:
    explicit TvWallPushChannelTable(QWidget *parent = nullptr);

protected:
    void openTargets(int key) override;
    void dropTargets(int key) override;
};

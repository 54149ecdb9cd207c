#pragma once

#include "Records/ChannelInfo.h"

#include <QList>
#include <QTableWidget>

// The related channels: number and name, the channel's node key kept with the name.
class SetChannelTable : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int kKeyRole = Qt::UserRole;

    explicit SetChannelTable(QWidget *parent = nullptr);

    // Replaces every row.
    void fillChannels(const QList<ChannelInfo> &channels);
    int keyOfRow(int row) const;
};

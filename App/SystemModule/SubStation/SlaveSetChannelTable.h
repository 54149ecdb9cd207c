#pragma once

#include "Records/ChannelInfo.h"

#include <QList>
#include <QWidget>

class QPushButton;
class SetChannelTable;

// The list of channels handed to the sub-station, under its caption, with "Remove".
class SlaveSetChannelTable : public QWidget
{
    Q_OBJECT

public:
    explicit SlaveSetChannelTable(QWidget *parent = nullptr);

    void setChannels(const QList<ChannelInfo> &channels);
    void channelKeys(QList<int> &out) const;
    // Drops the selected rows and names their channels in signalResetChannel.
    void removeSelected();

    SetChannelTable *table() const { return m_table; }
    QPushButton *removeButton() const { return m_remove; }

signals:
    // The keys of the channels that left the list.
    void signalResetChannel(QList<int> &keys);

public slots:
    void onSlotRemoveChannel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SetChannelTable *m_table;
    QPushButton *m_remove;
};

#pragma once

#include "Records/ChannelInfo.h"

#include <QList>
#include <QMap>
#include <QTableWidget>

// The channel entries of the group being edited, filled by drops of "Drag-text" nodes from a
// device tree; each row is keyed by its node key.
class ChannelTableManageWidget : public QTableWidget
{
    Q_OBJECT

public:
    enum Column { ChannelColumn, NameColumn, OperateColumn };

    explicit ChannelTableManageWidget(QWidget *parent = nullptr);

    void addChannel(const ChannelInfo &entry, bool skipDuplicate);
    void setChannels(int groupId, const QMap<int, QList<ChannelInfo>> &channels);
    void clearChannels();
    // The rows as entries by device, each device's list by kind, then by way number.
    QMap<int, QList<ChannelInfo>> channelMap() const;
    int groupId() const { return m_groupId; }
    // The node key of a row; 0 when the row has none.
    int nodeKeyAt(int row) const;

public slots:
    void delChannelSlot(int key);
    void cellChangedSlot(int row, int column);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool hasRowWithKey(int key) const;
    bool nameTaken(const QString &name, int exceptRow) const;
    void applyColumnWidths();

    int m_groupId = 0;
};

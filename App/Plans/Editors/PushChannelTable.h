#pragma once

#include "Records/TreeNodeData.h"

#include <QList>
#include <QTableWidget>

// The linked channels of one push step of the linkage page: per ticked channel "Operate"
// opens the step's target dialog and "Delete" drops the channel with its working targets.
// The sub-station and video-wall steps differ only in their dialog and their targets.
class PushChannelTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit PushChannelTable(QWidget *parent = nullptr);

    // Rebuilds the rows; the working targets stay as they are.
    void setCheckedChannels(const QList<TreeNodeData> &nodes);

signals:
    void signalAddDelete(int key, int state);

public slots:
    void optSlot(int key);
    void deleteSlot(int key);

protected:
    void resizeEvent(QResizeEvent *event) override;

    // The rows of the channels of a stored plan's working targets (modify mode only).
    void loadPlanChannels(const QList<int> &keys, const char *caller);

    template <typename Link>
    void loadPlanChannels(const QList<Link> &links, const char *caller)
    {
        QList<int> keys;
        for (const Link &link : links)
            keys << link.channelId;
        loadPlanChannels(keys, caller);
    }

    virtual void openTargets(int key) = 0;
    virtual void dropTargets(int key) = 0;
};

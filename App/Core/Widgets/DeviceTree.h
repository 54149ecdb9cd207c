#pragma once

#include "Managers/CDevManager.h"
#include "Records/ChannelInfo.h"
#include "Records/TreeNodeData.h"

#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QTreeWidget>

#include <functional>

class QDrag;

// The tree of devices (device view, modes 1 and 2) or of device groups (group view, modes 3
// to 5) with their channels, following the device registry. Optional check boxes, kept in step
// for the same channel wherever it is listed; the drag source of "Drag-text". GUI thread.
class DeviceTree : public QTreeWidget
{
    Q_OBJECT

public:
    // The node's record in column 0, and the resource path of its icon.
    static constexpr int kNodeRole = Qt::UserRole;
    static constexpr int kIconPathRole = Qt::UserRole + 1;
    static constexpr int kGroupNameWidth = 114;
    static const char *const kDragFormat;

    explicit DeviceTree(QWidget *parent = nullptr);

    // The picture of a channel node of that kind in that state (E_CHANNEL_STATE).
    static QString channelStateIcon(int kind, int state);
    // Group, device and way number in six digits each, then the kind: digits only.
    static QString dragText(const TreeNodeData &node);
    static TreeNodeData nodeOf(const QTreeWidgetItem *item);
    // The branch lines and the thin translucent scroll bars, for other trees of the same look.
    static QString branchStyleSheet();
    // For tests: runs a started drag in place of QDrag::exec, which waits for the drop.
    using DragHook = std::function<void(QDrag *drag)>;
    static void setDragHook(DragHook hook);

    void setTreeMode(int mode);
    int treeMode() const { return m_treeMode; }
    void setCheckOptions(bool checkable, bool syncCheck);
    void setDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    void getCheckedChannels(QList<ChannelInfo> &out, bool unique);
    int setChannelChecked(int deviceId, int wayNum, int kind, bool checked);
    void setCurrentChannel(int groupId, int deviceId, int wayNum, int kind);
    TreeNodeData currentNodeData() const;
    void filterByText(const QString &text);
    void showAllItems();

signals:
    void signalItemSeleted(TreeNodeData stData);
    void signalItemChecked(QList<TreeNodeData> listData);
    void signalContextMenuReq(TreeNodeData stData);
    void signalLeftDoubleClick(TreeNodeData stData);
    // Asked on the GUI thread; the receivers fill mapState (group id -> window state) before
    // the emission returns, so it is connected directly only.
    void signalGetPlayState(int nDevId, int nWayNum, QMap<int, E_CHANNEL_STATE> &mapState);

public slots:
    void onItemDoubleClicked(QTreeWidgetItem *item, int column);
    void onItemClicked(QTreeWidgetItem *item, int column);
    void onItemPressed(QTreeWidgetItem *item, int column);
    void onCustomContextMenuRequested(const QPoint &position);
    void slotDeviceRefresh();
    void slotGroupRefresh();
    void slotDeviceChange(int nDev, int nMode);
    void slotGroupChange(int nGroup, int nMode);
    void slotChannelStateChange(int nDev, int nWay, E_CHANNEL_STATE nState);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool isDeviceView() const { return m_treeMode == 1 || m_treeMode == 2; }
    bool showsKind(int kind) const;
    void addDeviceItem(const DeviceInfo &device, int index);
    void addGroupItem(const GroupInfo &group, int index);
    void addChannelItem(QTreeWidgetItem *parent, int kind, const QString &name, int group,
                        int device, int way, int state);
    void setNodeIcon(QTreeWidgetItem *item, const QString &path);
    void setCheckFlags(QTreeWidgetItem *item);
    int takeTopLevelNode(int id, bool byDevice);
    void selectAround(int index, int emptyKind);
    void updateParentCheckState(QTreeWidgetItem *item);
    static QIcon icon(const QString &path);

    int m_treeMode = -1;
    bool m_checkable = false;
    bool m_syncCheck = false;
    bool m_dragEnabled = false;
    bool m_expandedOnce = false;
    QPointer<QDrag> m_pendingDrag;
    int m_pressedButton = 0;
    // The item under the last press and its check state then: a click on a partly checked
    // node is undone.
    QTreeWidgetItem *m_pressedItem = nullptr;
    Qt::CheckState m_pressedState = Qt::Unchecked;
};

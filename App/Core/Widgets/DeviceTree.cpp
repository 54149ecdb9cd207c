/*
 * Builds a two-level tree from the device registry, devices or groups on top and their channels
 * below, and turns mouse actions into signals that carry the node's record. A change of mode or a
 * registry signal rebuilds nodes, while a channel state change only swaps pictures in the group
 * view. The record stored in column 0 is what the other methods match on, since item pointers do
 * not outlive a rebuild. A press passes through mousePressEvent to onItemPressed, which selects
 * the node and may prepare a drag; the next move starts that drag, and a click ends in
 * onItemClicked, which spreads and reports the check marks.
 */
#include "DeviceTree.h"

#include "CCommon.h"
#include "KitResources.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

const char *const DeviceTree::kDragFormat = "Drag-text";

namespace {

// These are the values of TreeNodeData::nType in this tree. A group's channels bring theirs in as
// ChannelInfo::style without conversion, and dragText() writes the kind as the last digit, so the
// numbers must agree with both.
constexpr int kGroupKind = 0;
constexpr int kVideoKind = 1;
constexpr int kAlarmKind = 2;
constexpr int kOutputKind = 3;
constexpr int kDeviceKind = 4;
constexpr int kDeleted = 2;

const QString kChannelIcon = QStringLiteral(":/deviceTree/channel");

// A local static is built on first use, so the hook does not depend on the order of static
// initialization. It is one hook for the whole process, shared by the trees.
DeviceTree::DragHook &dragHook()
{
    static DeviceTree::DragHook hook;
    return hook;
}

QString treeStyleSheet()
{
    return QStringLiteral(
        "QTreeWidget{border:none;color:#434343;font-size:12px;font-family:\"%1\";}"
        "QTreeWidget::item:hover{background:rgb(229,229,229);}"
        "QTreeWidget::item:selected{background:rgb(225,255,225);color:#434343;}"
        "QTreeWidget::indicator:unchecked{image:url(:/common/checkbox);}"
        "QTreeWidget::indicator:checked{image:url(:/common/checkbox_checked);}"
        "QTreeWidget::indicator:indeterminate{image:url(:/common/checkbox_indeterm);}")
        .arg(QString::fromUtf8("微软雅黑"))
        + DeviceTree::branchStyleSheet();
}

// Device "Gate" gives "Gate-alarm3" for alarm input 3 and "Gate-3" for video input 3. Output 3 is
// also "Gate-3", so code must tell channels apart by kind and number, not by name.
QString channelName(const QString &device, int kind, int number)
{
    const QString separator = kind == kAlarmKind ? QStringLiteral("-alarm") : QStringLiteral("-");
    return device + separator + QString::number(number);
}

} // namespace

QString DeviceTree::branchStyleSheet()
{
    return QStringLiteral(
        "QTreeWidget::branch:has-siblings:!adjoins-item{border-image:url(:/deviceTree/vline) 0;}"
        "QTreeWidget::branch:has-siblings:adjoins-item{border-image:url(:/deviceTree/more) 0;}"
        "QTreeWidget::branch:!has-children:!has-siblings:adjoins-item"
        "{border-image:url(:/deviceTree/end) 0;}"
        "QTreeWidget::branch:has-children:!has-siblings:closed,"
        "QTreeWidget::branch:closed:has-children:has-siblings"
        "{border-image:none;image:url(:/deviceTree/closed);}"
        "QTreeWidget::branch:open:has-children:!has-siblings,"
        "QTreeWidget::branch:open:has-children:has-siblings"
        "{border-image:none;image:url(:/deviceTree/open);}"
        "QScrollBar:vertical{width:10px;background:transparent;margin:0px;}"
        "QScrollBar:horizontal{height:10px;background:transparent;margin:0px;}"
        "QScrollBar::handle:vertical{width:8px;min-height:20px;border-radius:4px;"
        "background:rgba(0,0,0,25%);}"
        "QScrollBar::handle:horizontal{height:8px;min-width:20px;border-radius:4px;"
        "background:rgba(0,0,0,25%);}"
        "QScrollBar::handle:hover{background:rgba(0,0,0,50%);}"
        "QScrollBar::add-line,QScrollBar::sub-line{width:0px;height:0px;}"
        "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}");
}

DeviceTree::DeviceTree(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(3);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The column grows to its longest text, and with the last section not stretched and elision
    // off, long names lead to a horizontal scroll bar instead of being cut. Group names are the
    // exception: addGroupItem() shortens them itself.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setStyleSheet(treeStyleSheet());

    connect(this, &QTreeWidget::itemDoubleClicked, this, &DeviceTree::onItemDoubleClicked);
    connect(this, &QTreeWidget::itemClicked, this, &DeviceTree::onItemClicked);
    connect(this, &QTreeWidget::itemPressed, this, &DeviceTree::onItemPressed);
    connect(this, &QWidget::customContextMenuRequested, this,
            &DeviceTree::onCustomContextMenuRequested);
    // Both views stay connected for the life of the tree; each slot first checks the current mode
    // and returns if the change does not concern it.
    CDevManager *registry = CDevManager::instance();
    connect(registry, &CDevManager::signalDeviceChange, this, &DeviceTree::slotDeviceChange);
    connect(registry, &CDevManager::signalGroupChange, this, &DeviceTree::slotGroupChange);
    connect(registry, &CDevManager::signalChannelStateChange, this,
            &DeviceTree::slotChannelStateChange);
}

// The state is used as an index into the picture table, so the table must keep the order of
// E_CHANNEL_STATE, and the range check has to come first. An alarm input has one picture for both
// offline and online and takes the table's pictures from the higher states only. A state out of
// range or another kind gets the plain channel picture.
QString DeviceTree::channelStateIcon(int kind, int state)
{
    static const char *const channelIcons[] = {
        ":/deviceTree/channel_offline", ":/deviceTree/channel", ":/deviceTree/istalk",
        ":/deviceTree/play", ":/deviceTree/record"};
    if (state < E_CHANNEL_OFFLINE || state > E_CHANNEL_RECORD)
        return kChannelIcon;
    if (kind == kAlarmKind && state <= E_CHANNEL_ONLINE)
        return QStringLiteral(":/common/alarm_channel");
    if (kind == kVideoKind || kind == kOutputKind || kind == kAlarmKind)
        return QLatin1String(channelIcons[state]);
    return kChannelIcon;
}

void DeviceTree::setDragHook(DragHook hook)
{
    dragHook() = std::move(hook);
}

QString DeviceTree::dragText(const TreeNodeData &node)
{
    // Group 3, device 12, way 2, kind 1 become "0000030000120000021". The widths are minimums, so
    // a reader can cut the text at fixed places only while the first three numbers lie between 0
    // and 999999 and the kind is a single digit.
    return QString::asprintf("%06d%06d%06d%01d", node.nGroupId, node.nDevId, node.nWayNum,
                             node.nType);
}

TreeNodeData DeviceTree::nodeOf(const QTreeWidgetItem *item)
{
    // A null item gives a default record, so callers can pass currentItem() or parent() unchecked.
    return item ? item->data(0, kNodeRole).value<TreeNodeData>() : TreeNodeData();
}

QIcon DeviceTree::icon(const QString &path)
{
    return lumora::pictureIcon(path);
}

void DeviceTree::setNodeIcon(QTreeWidgetItem *item, const QString &path)
{
    item->setIcon(0, icon(path));
    // The path is stored beside the icon so that the picture in use can be read back as text;
    // changing an icon elsewhere without this role would leave the two out of step.
    item->setData(0, kIconPathRole, path);
}

// Setting a check state is what makes the view draw a box, so the other branch leaves it unset.
// The flags hold no automatic tristate, which is why updateParentCheckState() works out the
// parents by hand, and no drag flag, because onItemPressed() and mouseMoveEvent() run the drag
// themselves.
void DeviceTree::setCheckFlags(QTreeWidgetItem *item)
{
    if (m_checkable) {
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(0, Qt::Unchecked);
    } else {
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
}

bool DeviceTree::showsKind(int kind) const
{
    switch (m_treeMode) {
    case 1:
    case 5:
        return kind == kVideoKind || kind == kAlarmKind;
    case 2:
        return kind == kOutputKind;
    case 3:
        return kind == kVideoKind;
    case 4:
        return kind == kAlarmKind;
    default:
        return false;
    }
}

// Both refreshes are called, but each returns unless its own view is current, so just one
// rebuilds. The mode starts at -1, so the first call with a mode from 1 to 5 fills the tree. The
// first top node is opened once only; if the tree is still empty the flag stays false, and a later
// call can open it, even with the same mode.
void DeviceTree::setTreeMode(int mode)
{
    if (mode != m_treeMode) {
        m_treeMode = mode;
        slotDeviceRefresh();
        slotGroupRefresh();
    }
    if (!m_expandedOnce && topLevelItemCount() > 0) {
        m_expandedOnce = true;
        topLevelItem(0)->setExpanded(true);
    }
}

// The options do not touch existing nodes: setCheckFlags() reads m_checkable while a node is being
// built. Call this before setTreeMode(), or nodes already there keep their old boxes until they
// are rebuilt.
void DeviceTree::setCheckOptions(bool checkable, bool syncCheck)
{
    m_checkable = checkable;
    m_syncCheck = syncCheck;
}

void DeviceTree::addDeviceItem(const DeviceInfo &device, int index)
{
    QTreeWidgetItem *item = new QTreeWidgetItem;
    item->setText(0, device.name);
    item->setToolTip(0, device.name);
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    setNodeIcon(item, device.videoInNum == 1 ? QStringLiteral(":/deviceTree/device")
                                             : QStringLiteral(":/deviceTree/device_dvr"));
    TreeNodeData node;
    node.nType = kDeviceKind;
    node.strName = device.name;
    node.nGroupId = device.myGroup;
    node.nDevId = device.deviceId;
    item->setData(0, kNodeRole, QVariant::fromValue(node));
    setCheckFlags(item);
    // The channels of this view show the login state alone. slotChannelStateChange() leaves the
    // device view untouched, so the pictures change when the device node is rebuilt.
    const int state = device.loginState == 1 ? E_CHANNEL_ONLINE : E_CHANNEL_OFFLINE;
    for (int i = 1; i <= device.videoInNum; ++i)
        addChannelItem(item, kVideoKind, channelName(device.name, kVideoKind, i),
                       device.myGroup, device.deviceId, i, state);
    for (int i = 1; i <= device.videoOutNum; ++i)
        addChannelItem(item, kOutputKind, channelName(device.name, kOutputKind, i),
                       device.myGroup, device.deviceId, i, state);
    for (int i = 1; i <= device.alarmInNum; ++i)
        addChannelItem(item, kAlarmKind, channelName(device.name, kAlarmKind, i),
                       device.myGroup, device.deviceId, i, state);
    // The node gets its channels while still detached and enters the tree complete. An index of -1
    // appends; otherwise the node takes the place that takeTopLevelNode() freed.
    if (index > -1)
        insertTopLevelItem(index, item);
    else
        addTopLevelItem(item);
}

void DeviceTree::addGroupItem(const GroupInfo &group, int index)
{
    QTreeWidgetItem *item = new QTreeWidgetItem;
    // Only the shown text is shortened to kGroupNameWidth; the tooltip and the record keep the
    // full name.
    item->setText(0, elideText(font(), group.name, kGroupNameWidth));
    item->setToolTip(0, group.name);
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    setNodeIcon(item, QStringLiteral(":/deviceTree/group"));
    TreeNodeData node;
    node.nType = kGroupKind;
    node.strName = group.name;
    node.nGroupId = group.groupId;
    item->setData(0, kNodeRole, QVariant::fromValue(node));
    setCheckFlags(item);
    CDevManager *registry = CDevManager::instance();
    for (auto it = group.channels.cbegin(); it != group.channels.cend(); ++it) {
        DeviceInfo device;
        // A device that the registry does not know counts as offline, and its channels are still
        // listed.
        const bool online = registry->getDevice(it.key(), &device) && device.loginState == 1;
        for (const ChannelInfo &entry : it.value()) {
            int state = E_CHANNEL_OFFLINE;
            if (online) {
                int live = 0, playback = 0, recording = 0, alarmVideo = 0;
                CCommon::instance()->GetChannelStatus(it.key(), entry.waynum, 0, live,
                                                      playback, recording, alarmVideo);
                // Several activities can run at once but a node has one picture: live comes before
                // recording, and recording before alarm video. A channel that is both live and
                // recording therefore shows as playing.
                state = live ? E_CHANNEL_PLAY
                    : recording ? E_CHANNEL_RECORD
                    : alarmVideo ? E_CHANNEL_TALK
                                 : E_CHANNEL_ONLINE;
            }
            addChannelItem(item, entry.style, entry.name, group.groupId, it.key(),
                           entry.waynum, state);
        }
    }
    if (index > -1)
        insertTopLevelItem(index, item);
    else
        addTopLevelItem(item);
}

void DeviceTree::addChannelItem(QTreeWidgetItem *parent, int kind, const QString &name,
                                int group, int device, int way, int state)
{
    // The mode's filter sits here alone, so callers pass channels of all kinds and the unsuited
    // ones are dropped before an item is made.
    if (!showsKind(kind))
        return;
    QTreeWidgetItem *item = new QTreeWidgetItem(parent);
    setNodeIcon(item, channelStateIcon(kind, state));
    item->setText(0, name);
    item->setToolTip(0, name);
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    TreeNodeData node;
    node.nType = kind;
    node.strName = name;
    node.nGroupId = group;
    node.nDevId = device;
    node.nWayNum = way;
    item->setData(0, kNodeRole, QVariant::fromValue(node));
    setCheckFlags(item);
}

void DeviceTree::slotDeviceRefresh()
{
    if (!isDeviceView())
        return;
    clear();
    QMap<int, DeviceInfo> devices;
    CDevManager::instance()->getDeviceMap(devices);
    // QMap iterates in ascending key order, which fixes the order of the nodes. The rebuild starts
    // from clear(), so expansion and check marks are lost, and no signalItemChecked is sent for
    // them.
    for (const DeviceInfo &device : qAsConst(devices))
        addDeviceItem(device, -1);
}

void DeviceTree::slotGroupRefresh()
{
    if (isDeviceView())
        return;
    clear();
    QMap<int, GroupInfo> groups;
    CDevManager::instance()->getGroupMap(groups);
    for (const GroupInfo &group : qAsConst(groups))
        addGroupItem(group, -1);
}

// Removes the node with this device or group id and returns its former index, so that a rebuilt
// node can go back to the same place; -1 means that none was found.
int DeviceTree::takeTopLevelNode(int id, bool byDevice)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        const TreeNodeData node = nodeOf(item);
        if ((byDevice ? node.nDevId : node.nGroupId) != id)
            continue;
        if (m_checkable && item->checkState(0) != Qt::Unchecked) {
            // Its channels leave the checked set, which is reported before the node goes.
            item->setCheckState(0, Qt::Unchecked);
            // The click handler takes the new state from the box and ignores a partly checked one,
            // so the box had to be cleared first. The call then unchecks the channels, with
            // syncCheck also their other listings, and sends the new list.
            onItemClicked(item, 0);
        }
        // onItemClicked() compares this pointer with a clicked item; a new item could get the
        // freed address and be taken for the pressed one.
        if (m_pressedItem == item)
            m_pressedItem = nullptr;
        // takeTopLevelItem() hands ownership to the caller, and deleting the node deletes its
        // channels too. The loop must end here, since the later indexes have moved.
        delete takeTopLevelItem(i);
        return i;
    }
    return -1;
}

// topLevelItem() gives null outside the range, which drives the fallbacks. With A, B, C, removing
// B at 1 selects C, now at 1, and removing C at 2 finds nothing there and selects B. An index of
// -1 ends at the first node. In an empty tree the signal carries a blank record of the given kind,
// so receivers still learn that nothing is selected.
void DeviceTree::selectAround(int index, int emptyKind)
{
    QTreeWidgetItem *item = topLevelItem(index);
    if (!item)
        item = topLevelItem(index - 1);
    if (!item)
        item = topLevelItem(0);
    if (item) {
        setCurrentItem(item);
        emit signalItemSeleted(nodeOf(item));
        return;
    }
    TreeNodeData empty;
    empty.nType = emptyKind;
    emit signalItemSeleted(empty);
}

// Adding, changing and deleting share one path: the old node goes, and a new one is built only if
// the registry still has the device. A new device has no old node, so its index is -1 and it is
// appended. The mode decides only whether the selection moves.
void DeviceTree::slotDeviceChange(int nDev, int nMode)
{
    if (!isDeviceView())
        return;
    const int index = takeTopLevelNode(nDev, true);
    DeviceInfo device;
    if (CDevManager::instance()->getDevice(nDev, &device))
        addDeviceItem(device, index);
    if (nMode == kDeleted)
        selectAround(index, kDeviceKind);
}

void DeviceTree::slotGroupChange(int nGroup, int nMode)
{
    Q_UNUSED(nMode);
    if (isDeviceView())
        return;
    const int index = takeTopLevelNode(nGroup, false);
    GroupInfo group;
    if (CDevManager::instance()->getGroup(nGroup, &group))
        addGroupItem(group, index);
    // Unlike a device change, every group change in this view moves the selection. For a changed
    // group the index is that of its rebuilt node, so receivers get its fresh record.
    selectAround(index, kGroupKind);
}

// A way number of -1 addresses all channels of the device. For a single playing channel the
// receivers are asked first and answer per group: for device 5, way 2 and an answer holding only
// group 1, the node in group 1 gets the picture of the answered state and the same channel in
// group 2 the plain one.
void DeviceTree::slotChannelStateChange(int nDev, int nWay, E_CHANNEL_STATE nState)
{
    if (isDeviceView())
        return;
    QMap<int, E_CHANNEL_STATE> playing;
    if (nWay > 0 && nState == E_CHANNEL_PLAY)
        emit signalGetPlayState(nDev, nWay, playing);
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = topLevelItem(i);
        for (int c = 0; c < top->childCount(); ++c) {
            QTreeWidgetItem *child = top->child(c);
            const TreeNodeData node = nodeOf(child);
            if (node.nDevId != nDev)
                continue;
            if (nWay == -1) {
                setNodeIcon(child, channelStateIcon(node.nType, nState));
            } else if (nWay == node.nWayNum) {
                // Device and way number can match nodes of several kinds. Talk, record and play
                // concern video alone, so an alarm node with the same number keeps its picture;
                // the remaining states apply to each kind.
                if (nState == E_CHANNEL_TALK || nState == E_CHANNEL_RECORD) {
                    if (node.nType == kVideoKind)
                        setNodeIcon(child, channelStateIcon(kVideoKind, nState));
                } else if (nState == E_CHANNEL_PLAY) {
                    if (node.nType == kVideoKind) {
                        auto shown = playing.constFind(node.nGroupId);
                        setNodeIcon(child, shown != playing.cend()
                                               ? channelStateIcon(kVideoKind, shown.value())
                                               : kChannelIcon);
                    }
                } else {
                    setNodeIcon(child, channelStateIcon(node.nType, nState));
                }
            }
        }
    }
}

// Only fully checked children count: of three channels, none gives unchecked, two give partly
// checked and three give checked. A node without children becomes unchecked. A null item, such as
// the parent of a top node, is ignored.
void DeviceTree::updateParentCheckState(QTreeWidgetItem *item)
{
    if (!item)
        return;
    int checked = 0;
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->checkState(0) == Qt::Checked)
            ++checked;
    }
    const int children = item->childCount();
    item->setCheckState(0, checked == 0 ? Qt::Unchecked
                           : checked < children ? Qt::PartiallyChecked
                                                : Qt::Checked);
}

void DeviceTree::onItemClicked(QTreeWidgetItem *item, int column)
{
    // This must be read before m_pressedItem is cleared on the next line. The view's toggle turns
    // a partly checked box into a checked one, so without the remembered state the click would
    // check all channels below.
    const bool pressedPartly = item && item == m_pressedItem
        && m_pressedState == Qt::PartiallyChecked;
    m_pressedItem = nullptr;
    if (!m_checkable || !item || column != 0 || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    if (pressedPartly) {
        // The view toggled the box on release; a partly checked node ignores clicks.
        item->setCheckState(0, Qt::PartiallyChecked);
        return;
    }
    if (item->checkState(0) == Qt::PartiallyChecked)
        return;
    const TreeNodeData node = nodeOf(item);
    const bool checked = item->checkState(0) == Qt::Checked;
    // A channel passes its state up to its parent, a group or device passes it down to its
    // channels. With m_syncCheck each change also goes to the other places that list the channel.
    // setCheckState() does not raise itemClicked, so this method is not entered again.
    if (node.nType == kVideoKind || node.nType == kAlarmKind || node.nType == kOutputKind) {
        updateParentCheckState(item->parent());
        if (m_syncCheck)
            setChannelChecked(node.nDevId, node.nWayNum, node.nType, checked);
    } else {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *child = item->child(i);
            child->setCheckState(0, item->checkState(0));
            if (m_syncCheck) {
                const TreeNodeData channel = nodeOf(child);
                setChannelChecked(channel.nDevId, channel.nWayNum, channel.nType, checked);
            }
        }
    }
    QList<TreeNodeData> list;
    // The list is gathered anew from the whole tree, hidden nodes included. Group nodes are left
    // out, but a checked device node is listed along with its channels, and a channel checked in
    // two groups appears twice.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const TreeNodeData checkedNode = nodeOf(*it);
        if ((*it)->checkState(0) == Qt::Checked && checkedNode.nType != kGroupKind)
            list.append(checkedNode);
    }
    emit signalItemChecked(list);
}

// Sets the channel under each top node that lists it and refreshes those parents, without sending
// signalItemChecked. A device id of 0 or less sets the whole tree. The result is the number of top
// nodes, not of channels found, so it does not tell whether there was a match.
int DeviceTree::setChannelChecked(int deviceId, int wayNum, int kind, bool checked)
{
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = topLevelItem(i);
        if (deviceId <= 0) {
            for (int c = 0; c < top->childCount(); ++c)
                top->child(c)->setCheckState(0, state);
            top->setCheckState(0, state);
            continue;
        }
        for (int c = 0; c < top->childCount(); ++c) {
            QTreeWidgetItem *child = top->child(c);
            const TreeNodeData node = nodeOf(child);
            if (node.nDevId != deviceId || node.nWayNum != wayNum || node.nType != kind)
                continue;
            if (child->checkState(0) != state)
                child->setCheckState(0, state);
            updateParentCheckState(top);
            break;
        }
    }
    return topLevelItemCount();
}

void DeviceTree::getCheckedChannels(QList<ChannelInfo> &out, bool unique)
{
    out.clear();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = topLevelItem(i);
        // An unchecked parent is skipped without looking at its children, which relies on parent
        // states being kept up to date after each change to a child.
        if (top->checkState(0) == Qt::Unchecked || top->childCount() == 0)
            continue;
        for (int c = 0; c < top->childCount(); ++c) {
            QTreeWidgetItem *child = top->child(c);
            if (child->checkState(0) != Qt::Checked)
                continue;
            const TreeNodeData node = nodeOf(child);
            ChannelInfo channel;
            channel.myGroup = node.nGroupId;
            channel.name = child->text(0);
            channel.myDevice = node.nDevId;
            channel.waynum = node.nWayNum;
            channel.style = node.nType;
            bool listed = false;
            // The group is left out of the comparison: device 5, way 2 checked in groups 1 and 2
            // gives one entry with unique, carrying the group of the first node met, and two
            // entries without it.
            if (unique) {
                for (const ChannelInfo &other : qAsConst(out)) {
                    if (other.myDevice == channel.myDevice && other.waynum == channel.waynum
                        && other.style == channel.style) {
                        listed = true;
                        break;
                    }
                }
            }
            if (!listed)
                out.append(channel);
        }
    }
}

void DeviceTree::setCurrentChannel(int groupId, int deviceId, int wayNum, int kind)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = topLevelItem(i);
        if (nodeOf(top).nGroupId != groupId)
            continue;
        for (int c = 0; c < top->childCount(); ++c) {
            const TreeNodeData node = nodeOf(top->child(c));
            if (node.nDevId == deviceId && node.nWayNum == wayNum && node.nType == kind) {
                // Blocks the tree's signals, such as currentItemChanged, while the program moves
                // the current item, so receivers do not take it for a user's choice. The block
                // ends when the scope is left.
                const QSignalBlocker blocker(this);
                setCurrentItem(top->child(c));
                break;
            }
        }
        return;
    }
}

TreeNodeData DeviceTree::currentNodeData() const
{
    return nodeOf(currentItem());
}

// This only hides and never shows, so call showAllItems() before a new search, or the results of
// both searches are combined. A top node stays if a channel or its own text matches; when only its
// own text matches, its channels are hidden. An empty text is contained in every string and hides
// nothing.
void DeviceTree::filterByText(const QString &text)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = topLevelItem(i);
        bool childMatches = false;
        for (int c = 0; c < top->childCount(); ++c) {
            QTreeWidgetItem *child = top->child(c);
            if (child->text(0).contains(text, Qt::CaseInsensitive))
                childMatches = true;
            else
                child->setHidden(true);
        }
        if (!childMatches && !top->text(0).contains(text, Qt::CaseInsensitive))
            top->setHidden(true);
    }
}

void DeviceTree::showAllItems()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        (*it)->setHidden(false);
}

void DeviceTree::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        m_pressedButton = 2;
    else if (event->button() == Qt::LeftButton)
        m_pressedButton = 1;
    // A drag prepared by an earlier press that never moved is dropped here; as a child of the tree
    // it would otherwise stay until the tree is destroyed.
    if (m_pendingDrag)
        delete m_pendingDrag.data();
    // The button, the item and its check state have to be recorded before the base class runs,
    // because it emits itemPressed, and the state must be the one before the toggle on release.
    m_pressedItem = itemAt(event->pos());
    m_pressedState = m_pressedItem ? m_pressedItem->checkState(0) : Qt::Unchecked;
    QTreeWidget::mousePressEvent(event);
}

void DeviceTree::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking also delivers moves with no button down, hence the test. The pointer is
    // cleared before the drag runs, since exec() handles events until the drop and a press in that
    // time would delete a drag still held there.
    if ((event->buttons() & Qt::LeftButton) && m_pendingDrag) {
        QDrag *drag = m_pendingDrag.data();
        m_pendingDrag.clear();
        if (dragHook())
            dragHook()(drag);
        else
            drag->exec(Qt::MoveAction);
        drag->deleteLater();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void DeviceTree::onItemPressed(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column);
    if (!item)
        return;
    const TreeNodeData node = nodeOf(item);
    if (m_dragEnabled && m_pressedButton == 1) {
        QMimeData *mime = new QMimeData;
        mime->setData(QLatin1String(kDragFormat), dragText(node).toUtf8());
        mime->setText(item->text(0));
        const QFontMetrics metrics(QApplication::font());
        // The width is that of the text plus 22 pixels: 16 for the icon and 6 for the gap. A text
        // of 60 pixels gives a picture of 82.
        QPixmap picture(metrics.horizontalAdvance(item->text(0)) + 22, 16);
        picture.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the picture is handed to the drag.
            QPainter painter(&picture);
            item->icon(0).paint(&painter, QRect(0, 0, 16, 16));
            painter.setPen(QColor(QStringLiteral("#333333")));
            painter.setFont(QApplication::font());
            painter.drawText(QRect(22, 0, picture.width() - 22, 16), Qt::AlignVCenter,
                             item->text(0));
        }
        QDrag *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->setPixmap(picture);
        // The drag is only prepared; a press without a move remains an ordinary click.
        m_pendingDrag = drag;
    }
    setCurrentItem(item);
    emit signalItemSeleted(node);
}

void DeviceTree::onCustomContextMenuRequested(const QPoint &position)
{
    // The request arrives in viewport coordinates, which itemAt() expects, so no mapping is
    // needed. A request over empty space sends nothing.
    if (QTreeWidgetItem *item = itemAt(position))
        emit signalContextMenuReq(nodeOf(item));
}

void DeviceTree::onItemDoubleClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column);
    if (!item || m_pressedButton == 2)
        return;
    emit signalLeftDoubleClick(nodeOf(item));
}

/*
 * Edits the alarm types and schedules of one tree node and stores them for that channel, its group
 * or its device. The caller passes the row id and node to setNodeData before showing the dialog,
 * which loads the stored subscription into the parameter list. Saving writes to
 * AlarmSubscribeManage and emits signalSave; cancelling emits signalCancel. Both signals carry the
 * row id, so the table can find its row.
 */
#include "AlarmSubscribeSet.h"

#include "AlarmParameterList.h"
#include "Widgets/WindowDragMover.h"

#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Records/GroupInfo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

AlarmSubscribeSet::AlarmSubscribeSet(QWidget *parent)
    : ShadowPop(parent, true)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    initUi();
}

void AlarmSubscribeSet::initUi()
{
    setFixedSize(600, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 40, 5, 5);
    layout->setSpacing(0);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea{background:white;}"));
    m_list = new AlarmParameterList;
    m_list->setMinimumSize(570, 380);
    m_list->resize(570, AlarmParameterList::kBaseHeight);
    // The scroll area takes ownership of the list. It is not set to resize its widget, so the list
    // keeps the height it chooses as rows come and go.
    m_scrollArea->setWidget(m_list);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    layout->addWidget(m_scrollArea);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(18, 5, 18, 10);
    bottom->setSpacing(8);
    bottom->addWidget(new QLabel(tr("Apply"), this));
    m_scope = new QComboBox(this);
    m_scope->setFixedSize(178, 24);
    // onSaveClicked compares the combo's index, not this item data, with the scope values, so the
    // items must stand in the order of those values.
    m_scope->addItem(tr("This channel"), ThisChannel);
    m_scope->addItem(tr("Same group all channels"), SameGroup);
    m_scope->addItem(tr("Same device all channels"), SameDevice);
    bottom->addWidget(m_scope);
    bottom->addStretch();
    m_save = new QPushButton(tr("Save"), this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_save->setFixedSize(66, 24);
    m_cancel->setFixedSize(66, 24);
    bottom->addWidget(m_save);
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);

    connect(m_save, &QPushButton::clicked, this, &AlarmSubscribeSet::onSaveClicked);
    connect(m_cancel, &QPushButton::clicked, this, &AlarmSubscribeSet::onCancelClicked);
    connect(this, &ShadowPop::signalClose, this, &AlarmSubscribeSet::onTitleClose);
    // Raised after the scroll area is made, so that the title and close button stay above it.
    m_closeButton->raise();
    m_title->raise();
    new WindowDragMover(this);
}

void AlarmSubscribeSet::setNodeData(int rowId, const TreeNodeData &node)
{
    m_rowId = rowId;
    m_node = node;
    loadSubscription();
}

// Shows the first match. Without one, info holds no schedules and the list starts with one default
// row.
void AlarmSubscribeSet::loadSubscription()
{
    QList<AlarmSubscribeInfo> found;
    AlarmSubscribeManage::instance()->getSubscribes(found, m_node.nGroupId, m_node.nDevId,
                                                    m_node.nWayNum, m_node.nType);
    AlarmSubscribeInfo info;
    if (found.isEmpty()) {
        info.deviceId = -1;
        info.wayNum = -1;
        info.nodeKind = -1;
        info.state = -1;
    } else {
        info = found.first();
    }
    m_list->setSubscribeInfo(info, m_node.nType);
}

// Builds one entry from the rows and stores it once per channel in the chosen scope. Saving always
// sets state 1, so editing a subscription that was switched off turns it on again.
void AlarmSubscribeSet::onSaveClicked()
{
    QList<int> types;
    QList<QByteArray> schedules;
    m_list->collectParameters(types, schedules);
    AlarmSubscribeInfo entry;
    entry.nodeKind = m_node.nType;
    entry.state = 1;
    for (int i = 0; i < types.size(); ++i) {
        AlarmParameterInfo parameter;
        parameter.alarmType = types.at(i);
        parameter.schedule = schedules.at(i);
        // Rows of types 3, 5 and 3 give two schedules, with type 3 taken from the last row.
        entry.schedules.insert(parameter.alarmType, parameter); // a later row of a type wins
    }
    AlarmSubscribeManage *store = AlarmSubscribeManage::instance();
    // Works on the shared entry by reference: only the device and channel number change from one
    // save to the next.
    auto saveChannels = [&](int group, const QList<ChannelInfo> &channels) {
        for (const ChannelInfo &channel : channels) {
            entry.deviceId = channel.myDevice;
            entry.wayNum = channel.waynum;
            store->saveSubscribe(group, entry);
        }
    };
    switch (m_scope->currentIndex()) {
    case SameGroup: {
        GroupInfo group;
        if (CDevManager::instance()->getGroup(m_node.nGroupId, &group)) {
            QList<ChannelInfo> channels;
            // Device 0 matches every device, so the whole group is collected for this node kind.
            group.collectChannels(0, m_node.nType, channels);
            saveChannels(m_node.nGroupId, channels);
        }
        break;
    }
    case SameDevice: {
        QMap<int, GroupInfo> groups;
        // A node without a device id would otherwise match every device of every group.
        if (m_node.nDevId > 0)
            CDevManager::instance()->getGroupMap(groups);
        // Goes through every group, because channels of one device may be spread over several;
        // each is saved under the id of the group it was found in.
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            QList<ChannelInfo> channels;
            it->collectChannels(m_node.nDevId, m_node.nType, channels);
            saveChannels(it.key(), channels);
        }
        break;
    }
    default:
        entry.deviceId = m_node.nDevId;
        entry.wayNum = m_node.nWayNum;
        store->saveSubscribe(m_node.nGroupId, entry);
        break;
    }
    // Emitted after the last save, since the table reads the states from the store in response,
    // and before close(), which ends the dialog's life.
    emit signalSave(m_rowId);
    close();
}

void AlarmSubscribeSet::onCancelClicked()
{
    emit signalCancel(m_rowId);
    close();
}

// Reports the cancel without calling close(), unlike the Cancel button.
void AlarmSubscribeSet::onTitleClose()
{
    emit signalCancel(m_rowId);
}

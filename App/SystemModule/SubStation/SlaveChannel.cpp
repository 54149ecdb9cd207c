/*
 * Lets the user pick the channels to link, moving them from a check-box tree to a list. ">" passes
 * the ticked channels to the table. "<" makes the table remove its selection, and the table's
 * signal then brings the keys back so that the tree's ticks follow. Channels travel as integer
 * keys, which splitNodeKey takes apart into device, channel and kind. The wizard reads its result
 * from the table, not from the tree.
 */
#include "SlaveChannel.h"

#include "SlaveSetChannelTable.h"

#include "Managers/SlaveManage.h"
#include "NodeKey.h"
#include "Widgets/CSearchTree.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kGroupsWithChannels = 3;

QPushButton *arrowButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(24, 17);
    // In a dialog an auto-default button can be pressed by the Enter key while another field has
    // the focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

SlaveChannel::SlaveChannel(QWidget *parent)
    : QWidget(parent)
    , m_tree(new CSearchTree(this))
    , m_add(arrowButton(QStringLiteral(">"), this))
    , m_remove(arrowButton(QStringLiteral("<"), this))
    , m_channels(new SlaveSetChannelTable(this))
{
    m_tree->setFixedWidth(223);
    // The boxes are made with the tree's items, so the options come first.
    m_tree->setCheckOptions(true, false);
    m_tree->setTreeMode(kGroupsWithChannels);
    m_channels->setFixedSize(223, 300);

    auto *arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(m_add);
    arrows->addWidget(m_remove);
    arrows->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    // One pixel above and below keeps the tree's frame inside the page.
    layout->setContentsMargins(44, 1, 44, 1);
    layout->addWidget(m_tree);
    layout->addLayout(arrows);
    layout->addWidget(m_channels);

    connect(m_add, &QPushButton::clicked, this, &SlaveChannel::addCheckedChannels);
    connect(m_remove, &QPushButton::clicked, m_channels, &SlaveSetChannelTable::removeSelected);
    connect(m_channels, &SlaveSetChannelTable::signalResetChannel, this,
            &SlaveChannel::uncheckChannels);

    SlaveManage *slaves = SlaveManage::instance();
    // Mode 2 edits an existing sub-station, so its stored links are ticked in advance; in add mode
    // the tree starts without them.
    if (slaves->editMode() == 2) {
        QList<SlaveLinkChannelData> links;
        slaves->getLinkChannels(links);
        for (const SlaveLinkChannelData &link : qAsConst(links)) {
            int device = 0;
            int channel = 0;
            int kind = 0;
            splitNodeKey(link.ChannelId, device, channel, kind);
            // A device id of 0 would tick the whole tree.
            if (device > 0)
                m_tree->setChannelChecked(device, channel, kind, true);
        }
    }
}

void SlaveChannel::addCheckedChannels()
{
    // The list starts empty on every click, so the table gets what the tree reports now and
    // nothing left from an earlier click.
    QList<ChannelInfo> checked;
    m_tree->getCheckedChannels(checked, true);
    m_channels->setChannels(checked);
}

void SlaveChannel::uncheckChannels(QList<int> &keys)
{
    // qAsConst keeps the loop from detaching the caller's list. Keys without a device are skipped
    // as in the constructor, where device 0 stands for the whole tree.
    for (int key : qAsConst(keys)) {
        int device = 0;
        int channel = 0;
        int kind = 0;
        splitNodeKey(key, device, channel, kind);
        if (device > 0)
            m_tree->setChannelChecked(device, channel, kind, false);
    }
}

void SlaveChannel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(QStringLiteral("#cdcdcd")));
    // drawRect with a thin pen covers one pixel more than the rectangle's width and height, so
    // moving only the top left corner is enough to surround the tree. For a tree at x 44 and 223
    // px wide the lines fall on x 43 and x 267, just outside its pixels 44 to 266.
    painter.drawRect(m_tree->geometry().adjusted(-1, -1, 0, 0));
}

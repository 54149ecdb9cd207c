/*
 * Lists the channels linked to a sub-station and reports the keys of those that leave the list.
 * Rows come from SlaveManage when an existing station is edited, or from setChannels. Both ways of
 * removing rows read the keys first, emit signalResetChannel and only then drop the rows, because
 * the keys are looked up by row.
 */
#include "SlaveSetChannelTable.h"

#include "SetChannelTable.h"
#include "SlaveInput.h"
#include "SubStationStyle.h"

#include "Managers/SlaveManage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

SlaveSetChannelTable::SlaveSetChannelTable(QWidget *parent)
    : QWidget(parent)
    , m_table(new SetChannelTable(this))
    , m_remove(new QPushButton(tr("Remove"), this))
{
    auto *caption = new QLabel(tr("Related Channel"), this);
    caption->setStyleSheet(QStringLiteral("background-color:#ECF5FB"));
    caption->setFixedSize(221, 25);
    caption->setAlignment(Qt::AlignCenter);
    m_table->setFixedSize(221, 238);
    SubStationStyle::styleButton(m_remove);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(caption);
    layout->addWidget(m_table);
    layout->addStretch(2);
    auto *row = new QHBoxLayout;
    row->addStretch(18);
    row->addWidget(m_remove);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(m_remove, &QPushButton::clicked, this, &SlaveSetChannelTable::onSlotRemoveChannel);

    SlaveManage *slaves = SlaveManage::instance();
    // Mode 2 is what SlaveTable::onModifySlave sets before it opens the wizard. The links carry
    // channel ids, so linkedChannel supplies the ChannelInfo for each.
    if (slaves->editMode() == 2) {
        QList<SlaveLinkChannelData> links;
        slaves->getLinkChannels(links);
        QList<ChannelInfo> channels;
        for (const SlaveLinkChannelData &link : qAsConst(links))
            channels << SlaveInput::linkedChannel(link.ChannelId);
        m_table->fillChannels(channels);
    }
}

void SlaveSetChannelTable::setChannels(const QList<ChannelInfo> &channels)
{
    m_table->fillChannels(channels);
}

void SlaveSetChannelTable::channelKeys(QList<int> &out) const
{
    // Whatever the caller's list held is discarded; the keys then follow in row order.
    out.clear();
    for (int row = 0; row < m_table->rowCount(); ++row)
        out << m_table->keyOfRow(row);
}

void SlaveSetChannelTable::onSlotRemoveChannel()
{
    QList<int> keys;
    channelKeys(keys);
    // The signal passes a reference to this local list, so a receiver must copy the keys it wants
    // to keep.
    emit signalResetChannel(keys);
    m_table->setRowCount(0);
}

void SlaveSetChannelTable::removeSelected()
{
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    // Rows are removed from the highest down so that the remaining indexes stay valid. With rows 1
    // and 3 selected, removing 1 first would turn row 3 into row 2.
    std::sort(rows.begin(), rows.end());
    QList<int> keys;
    for (int row : qAsConst(rows))
        keys << m_table->keyOfRow(row);
    emit signalResetChannel(keys);
    for (int i = rows.size() - 1; i >= 0; --i)
        m_table->removeRow(rows.at(i));
}

void SlaveSetChannelTable::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(200, 201, 204));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

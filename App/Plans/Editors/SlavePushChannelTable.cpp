/*
 * Shows the current plan's slave links as channel rows, read once at construction. A row's key
 * then selects the link to edit in a new dialog or to remove from EventPlanManage.
 */
#include "SlavePushChannelTable.h"

#include "SlaveSelectWidget.h"

#include "Managers/EventPlanManage.h"
#include "Records/EPLinkSlaveInfo.h"

SlavePushChannelTable::SlavePushChannelTable(QWidget *parent)
    : PushChannelTable(parent)
{
    QList<EPLinkSlaveInfo> links;
    EventPlanManage::instance()->getCurrentSlaveLinks(links);
    loadPlanChannels(links, "SlavePushChannelTable::SlavePushChannelTable");
}

void SlavePushChannelTable::openTargets(int key)
{
    auto *dialog = new SlaveSelectWidget;
    dialog->setChannel(key);
    dialog->show();
}

void SlavePushChannelTable::dropTargets(int key)
{
    EventPlanManage::instance()->removeSlaveLink(key);
}

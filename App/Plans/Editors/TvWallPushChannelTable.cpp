/*
 * Loads the current plan's decoder links into channel rows at construction. Opening a row builds a
 * new dialog for its key; dropping it removes that key's link from the plan manager.
 */
#include "TvWallPushChannelTable.h"

#include "TvWallSelectWidget.h"

#include "Managers/EventPlanManage.h"
#include "Records/EPLinkTvInfo.h"

TvWallPushChannelTable::TvWallPushChannelTable(QWidget *parent)
    : PushChannelTable(parent)
{
    QList<EPLinkTvInfo> links;
    EventPlanManage::instance()->getCurrentTvLinks(links);
    loadPlanChannels(links, "TvWallPushChannelTable::TvWallPushChannelTable");
}

void TvWallPushChannelTable::openTargets(int key)
{
    auto *dialog = new TvWallSelectWidget;
    dialog->setChannel(key);
    dialog->show();
}

void TvWallPushChannelTable::dropTargets(int key)
{
    EventPlanManage::instance()->removeTvLink(key);
}

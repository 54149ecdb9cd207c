/*
 * Registers factories for the wall page and its bind table, so callers can create them through the
 * base types.
 */
#include "VideoWallPages.h"

#include "TvWallSourceBindTable.h"
#include "TvWallViewScreen.h"

void registerVideoWallPages()
{
    TvWallPage::setFactory([](QWidget *parent) -> TvWallPage * {
        return new TvWallViewScreen(parent);
    });
    TvWallBindTable::setFactory([](QWidget *parent) -> TvWallBindTable * {
        return new TvWallSourceBindTable(parent);
    });
}

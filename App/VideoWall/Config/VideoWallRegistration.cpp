#include "VideoWallRegistration.h"

#include "TvWallCfg.h"

#include "Managers/VideoWallPages.h"

void registerVideoWallPages()
{
    VideoWallPages::setConfigPageFactory([](QWidget *parent) { return new TvWallCfg(parent); });
}

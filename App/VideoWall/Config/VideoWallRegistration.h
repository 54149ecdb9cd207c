#pragma once

// Registers the factories through which the core and the other modules make the video wall's
// pages: the wall page and its bind table (the live area), the configuration page (the
// resource window's "TV Wall" tab). The program's start-up and tests call it.
void registerVideoWallPages();

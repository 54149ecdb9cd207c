#pragma once

// Registers the video-wall pages that other modules open through the core's factories
// (VideoWallPages). Called once by the program's start-up.
void registerVideoWallPages();

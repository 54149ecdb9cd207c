#pragma once

// A playback mark: a moment of a channel's recording with a text.
struct MarkDBInfo
{
    int id = 0;
    double devid = 0;
    int chanid = 0;
    char time[64] = {};
    char mark[256] = {};
};

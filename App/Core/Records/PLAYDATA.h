#pragma once

#include <QMetaType>

// What one video window plays or is asked to play. All zero when made.
struct PLAYDATA
{
    int hwnd = 0;       // native handle of the video surface; 0 = the grid chooses
    int streamType = 0; // 0 main, 1 sub; -1 in a closed window
    int channel = 0;    // 1-based; -1 in a closed window
    int deviceId = 0;
    int wndIndex = 0;   // 1-based window of the grid; 0 = the selected window
    int screenId = 0;   // video-wall screen of a plan-view binding
    int groupId = 0;    // device-tree group the channel came from
};

Q_DECLARE_METATYPE(PLAYDATA)

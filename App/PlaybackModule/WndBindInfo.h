#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// What a search put into one window of the playback grid.
struct WndBindInfo
{
    int hwnd = 0;       // the window's video surface; 0 for a plan-view search
    int wndIndex = 0;   // 1-based
    int deviceId = 0;
    int channel = 0;    // 1-based
    int streamType = 0; // 0 main, 1 sub stream
    int answered = 0;   // 1 once the device's answers for the window are complete
    QDate day;
    QDateTime startTime;
    QDateTime stopTime;
    QString key;        // "device,channel,window", also the key of the window's records
};

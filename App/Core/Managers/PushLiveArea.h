#pragma once

#include "Records/PLAYDATA.h"

#include <functional>

class QWidget;

// What the alarm pop-up asks of the live area it embeds. The live-view module makes the live
// area through the registered factory; without one the pop-up shows its details only.
class PushLiveArea
{
public:
    virtual ~PushLiveArea() = default;

    // The live area's widget, a child of the parent the factory was given.
    virtual QWidget *widget() = 0;
    virtual void setEmbedded(bool toolbarEnabled) = 0;
    virtual void resetSplitWnd(int count) = 0;
    virtual void hideControlBar() = 0;
    virtual void closeAllVideo() = 0;
    virtual int getScreenNum() = 0;
    // The 1-based index of the window at that place of the grid (getSingleScreen).
    virtual int windowIndex(int place) = 0;
    // Plays the record in its window, recording it when asked.
    virtual void playPushed(const PLAYDATA &play, bool record) = 0;

    using Factory = std::function<PushLiveArea *(QWidget *parent)>;
    // Registered by the program's start-up and by tests; an empty factory unregisters.
    static void setFactory(Factory factory);
    static PushLiveArea *create(QWidget *parent);
};

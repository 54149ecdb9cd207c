#pragma once

#include "Records/PLAYDATA.h"

// A video window of a live page as the live-screen tracking sees it: the live view's window
// implements it, so the core reopens videos without knowing the module's classes.
class ILiveWindow
{
public:
    virtual ~ILiveWindow() = default;
    virtual int getVideoHandle() const = 0;
    virtual bool hasVideo() const = 0;
    virtual void setOpenState(int state) = 0;
    virtual void setLivePlaying(bool on) = 0;
    virtual void setPlayData(const PLAYDATA &play) = 0;
    // A window still waiting for the answer to a start it gave up takes no new start.
    virtual bool refusesStart() const { return false; }
    // A start was posted for the window, to be answered by a notice.
    virtual void startRequested(const PLAYDATA &) {}
    // Whether the window already shows (or starts) this device's channel and stream.
    virtual bool showsVideo(const PLAYDATA &) const { return false; }
};

// A live page: closed pages have their videos forgotten rather than reopened.
class ILivePage
{
public:
    virtual ~ILivePage() = default;
    virtual bool isClosed() const = 0;
};

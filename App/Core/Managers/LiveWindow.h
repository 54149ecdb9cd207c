#pragma once

#include "Records/ChannelBindDBInfo.h"
#include "Records/PLAYDATA.h"

#include <QList>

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

// A window as the facade's plan-view tours drive it: the live pages hand each window its own
// sequence, the plan-view editor's preview is switched by the facade itself.
class IPlanViewWindow : public ILiveWindow
{
public:
    virtual bool isLivePlaying() const = 0;
    virtual PLAYDATA getPlayData() = 0;
    virtual void setPlanEntries(const QList<ChannelBindDBInfo> &entries) = 0;
    virtual void startPlanTimer() = 0;
    virtual void stopPlanSequence() = 0;
};

// The windows of a monitor page or of the preview monitor, by 1-based index.
class IPlanViewScreens
{
public:
    virtual ~IPlanViewScreens() = default;
    // Null when the grid has no window of that index.
    virtual IPlanViewWindow *planViewWindow(int index) = 0;
};

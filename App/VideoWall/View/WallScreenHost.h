#pragma once

class QWidget;

// What a virtual screen asks of the video-wall page that holds it: the polling bar's state
// and a resynchronisation of the screens' scenes. The page implements it; a screen finds it
// among its ancestors and does without when there is none.
class WallScreenHost
{
public:
    virtual ~WallScreenHost();

    virtual void markPolling(bool on, bool notify) = 0;
    virtual void onSlotRecyncSceneFunc() = 0;

    // The nearest ancestor of the widget that is a host; null when none is.
    static WallScreenHost *of(const QWidget *widget);
};

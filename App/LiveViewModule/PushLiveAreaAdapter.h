#pragma once

#include "Managers/PushLiveArea.h"

#include <QPointer>

class RealTimeMonitor;

// The live area that the alarm pop-up embeds, made by the factory that registerPushLiveArea()
// hands to the core.
class PushLiveAreaAdapter : public PushLiveArea
{
public:
    explicit PushLiveAreaAdapter(QWidget *parent);

    QWidget *widget() override;
    void setEmbedded(bool toolbarEnabled) override;
    void resetSplitWnd(int count) override;
    void hideControlBar() override;
    void closeAllVideo() override;
    int getScreenNum() override;
    int windowIndex(int place) override;
    void playPushed(const PLAYDATA &play, bool record) override;

    RealTimeMonitor *monitor() const { return m_monitor; }

    // Registers the factory with the core; the program's start-up calls it once.
    static void registerPushLiveArea();

private:
    // The pop-up owns the live area as its child.
    QPointer<RealTimeMonitor> m_monitor;
};

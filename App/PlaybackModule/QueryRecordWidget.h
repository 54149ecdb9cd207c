#pragma once

#include "Widgets/ModulePage.h"

class RealTimeMonitor;
class TabWidget;

// The "Playback" page frame around the playback view.
class QueryRecordWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit QueryRecordWidget(QWidget *parent = nullptr);

    // With `stop` every playing window stops first; then the grid goes back to 4 windows with
    // window 1 selected, and the time line, the play rate and the search results are cleared.
    void resetOnClose(bool stop);

    TabWidget *tabWidget() const { return m_tabs; }
    RealTimeMonitor *playbackView() const { return m_view; }

public slots:
    void resetRealControlBar();

private:
    TabWidget *m_tabs;
    RealTimeMonitor *m_view;
};

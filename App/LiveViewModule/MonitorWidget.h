#pragma once

#include <QWidget>

class PtzOperateWidget;
class QHBoxLayout;
class QSplitter;
class QVBoxLayout;
class RealTimeMonitor;
class RealVideoWidget;
class RightToolWidget;
class TabWidget;

// The body of a monitor page: the live area on the left and the tool column with the video
// source and PTZ tabs on the right, wired to each other. GUI thread.
class MonitorWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kToolColumnWidth = 210;

    explicit MonitorWidget(QWidget *parent = nullptr);

    RealTimeMonitor *liveArea() const { return m_liveArea; }
    RightToolWidget *toolColumn() const { return m_toolColumn; }
    TabWidget *tabs() const { return m_tabs; }
    RealVideoWidget *videoPanel() const { return m_videoPanel; }
    PtzOperateWidget *ptzPanel() const { return m_ptzPanel; }
    QSplitter *splitter() const { return m_splitter; }

signals:
    void planviewDoubleClicked(QString code);
    void pollingSignal(bool on);

public slots:
    void setCurrentSelectPlanviewIdSlot(int planviewId);
    void onSlotDoubleClickedRunPlanviewFunc(int planviewId);

private:
    QVBoxLayout *m_layout;
    QSplitter *m_splitter;
    RealTimeMonitor *m_liveArea;
    RightToolWidget *m_toolColumn;
    TabWidget *m_tabs;
    QHBoxLayout *m_toolLayout;
    RealVideoWidget *m_videoPanel;
    PtzOperateWidget *m_ptzPanel;
};

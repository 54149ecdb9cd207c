#pragma once

#include <QWidget>

class QSlider;
class RealTimeScreen;
class SingleScreen;

// The live area: the video grid above its control bar.
class RealTimeMonitor : public QWidget
{
    Q_OBJECT

public:
    explicit RealTimeMonitor(QWidget *parent = nullptr);

    // The window with that 1-based index; the first window when the index lies outside 1..64
    // and no window has it.
    SingleScreen *getSingleScreen(int index);
    // True when the page's video-wall view exists and is visible.
    bool isTvWallShown();
    // The value of the playback progress slider.
    void setProgressValue(int value);

private:
    RealTimeScreen *m_grid;
    QSlider *m_progress;
};

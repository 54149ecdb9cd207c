#pragma once

#include "nativewindow/NativeWindowExport.h"
#include "nativewindow/WindowRegistry.h"

#include <QWidget>

#include <atomic>
#include <mutex>

namespace nativewindow {

// A native widget that shows the frames presented to its window handle. It keeps one handle
// for its life; if the platform gives it a new id it registers under that and says so.
class NATIVEWINDOW_EXPORT VideoSurface : public QWidget, public FrameSink
{
    Q_OBJECT

public:
    explicit VideoSurface(QWidget *parent = nullptr);
    ~VideoSurface() override;

    int handle() const { return m_handle; }
    void presentFrame(FramePtr frame) override;
    QSize sinkSize() const override;
    // The newest frame presented, painted or not.
    FramePtr currentFrame() const;
    int paintedFrames() const { return m_painted.load(); }

signals:
    void handleChanged(int oldHandle, int newHandle);
    void framePainted();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void registerHandle();

    int m_handle = 0;
    mutable std::mutex m_mutex;
    FramePtr m_frame;
    std::atomic<bool> m_updatePending{false};
    std::atomic<int> m_painted{0};
    // Read by players on their own threads.
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
};

} // namespace nativewindow

#pragma once

#include "nativewindow/NativeWindowExport.h"
#include "nativewindow/WindowRegistry.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>

namespace nativewindow {

class SurfaceCanvas;

// What a window has done with the frames presented to it.
struct SurfaceCounters
{
    uint64_t presented = 0;  // frames handed to the window
    uint64_t converted = 0;  // pictures converted for it
    uint64_t refused = 0;    // frames the converter refused at the window's size
    uint64_t painted = 0;    // frames painted at the window's size
    uint64_t superseded = 0; // frames that a newer one replaced before they were painted
};

// A widget that shows the frames presented to its window handle. The newest frame is
// converted to the widget's size in device pixels off the GUI thread; the widget paints the
// converted picture and the overlays over it. Its handle is a number from the registry, or,
// made while surfaces are native, its native window's id. It keeps one handle for its life;
// if the platform gives a native surface a new id it registers under that and says so. The
// registry holds a sink of its own, not the widget: a player thread may be presenting while
// the widget's (and a subclass's) destructor runs, and the widget's vtable changes under it
// then.
class NATIVEWINDOW_EXPORT VideoSurface : public QWidget
{
    Q_OBJECT

public:
    explicit VideoSurface(QWidget *parent = nullptr);
    ~VideoSurface() override;

    // Whether surfaces made from now on are native windows named by their ids. They are
    // not unless set: a surface paints every frame itself, and a native window of its own
    // makes every relayout a round of calls to the display and keeps widgets over the
    // video from being transparent. Surfaces made before keep theirs. GUI thread.
    static void setNativeWindows(bool native);
    static bool nativeWindows();
    // Makes a widget that floats over video a native window exactly when surfaces are
    // native: over a native surface only a native window shows. Before the widget is shown.
    static void floatOverVideo(QWidget *widget);

    int handle() const { return m_handle; }
    bool isNativeWindow() const { return m_native; }
    // Any thread; returns at once.
    void presentFrame(FramePtr frame);
    // False drops the frame held and shows none presented until true again, so a window
    // that was closed or reused never shows an earlier stream's last picture.
    void setShowsFrames(bool shows);
    // The newest frame presented, painted or not.
    FramePtr currentFrame() const;
    // The frame of the newest picture converted for the window, and the picture's size.
    FramePtr convertedFrame(QSize *size = nullptr) const;
    // The widget's size in device pixels.
    QSize devicePixels() const;
    // Shown, not minimised and not under a full-screen window: only then are frames
    // converted and painted.
    bool isSeen() const;
    int paintedFrames() const;
    SurfaceCounters counters() const;

signals:
    void handleChanged(int oldHandle, int newHandle);
    void framePainted();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Paints the newest converted picture, if there is one, and takes the paint that was
    // asked for; a subclass that paints on its own calls it from every paint event.
    bool paintFrame(QPainter &painter);
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class SurfaceCoverWatch;

    void registerHandle();
    // Tells the registry and the canvas the size; a widget nobody sees has none to convert to.
    void publishSize();
    void setCovered(bool covered);

    const bool m_native;
    int m_handle = 0;
    std::shared_ptr<SurfaceCanvas> m_canvas;
    std::unique_ptr<FrameSink> m_sink;
    std::atomic<bool> m_updatePending{false};
    bool m_covered = false;
    QPointer<QObject> m_coverWatch;
};

} // namespace nativewindow

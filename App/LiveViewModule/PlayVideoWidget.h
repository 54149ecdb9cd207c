#pragma once

#include "Records/CUS_RECT.h"

#include "nativewindow/VideoSurface.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <atomic>

class QWheelEvent;

// The surface of one video window. The logic library's player presents frames to its
// handle; the surface paints them, or its picture (background or paused frame) while it has
// no video, and paints over them what the operator draws: the electronic-zoom selection and
// the 3D-positioning drag. Mouse drags and wheel steps become the zoom rectangle and the
// three values of a 3D-positioning request. GUI thread.
class PlayVideoWidget : public nativewindow::VideoSurface
{
    Q_OBJECT

public:
    explicit PlayVideoWidget(QWidget *parent = nullptr);
    ~PlayVideoWidget() override;

    int getVideoHandle() const { return handle(); }

    void setHasVideo(bool hasVideo);
    bool hasVideo() const { return m_hasVideo; }
    void setChannel(int channel) { m_channel = channel; }
    int channel() const { return m_channel; }
    void setZoomMode(bool on);
    bool isZoomMode() const { return m_zoomMode; }
    // 0 selecting, 1 zoomed.
    int zoomState() const { return m_zoomState; }
    QRect zoomRect() const { return m_zoomRect; }
    int wheelSteps() const { return m_wheelSteps; }
    void setPtz3dMode(bool on);
    bool isPtz3dMode() const { return m_ptz3dMode; }
    void setBackgroundImage(const QString &path);
    QPixmap picture() const { return m_picture; }
    // The selection outline as painted, in screen coordinates; empty while hidden.
    QRect rubberBand() const { return m_rubberVisible ? m_rubberBand : QRect(); }

    // r in screen coordinates: shifted inside the surface, kept and sent as a CUS_RECT.
    void applyZoomRect(QRect r);
    void wheelZoom(QWheelEvent *event);

    // The three values of a 3D-positioning drag from press to release on a surface of this
    // size: centre offset in 1/16384 of the size, zoom factor (negative zooms out). False for
    // a surface without width or height.
    static bool ptz3dValues(QPoint press, QPoint release, const QSize &surface, QPoint &offset,
                            int &zoom);

signals:
    void signalRectMsg(CUS_RECT rect);
    void Rect3dSit(int channel, QPoint offset, int zoom);

public slots:
    void onSlotPauseScreenShot(bool pause);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect screenRect() const;
    // Kept one pixel inside the surface's screen rectangle.
    QPoint clampedGlobal(const QPoint &global) const;
    void showRubberBand(const QRect &global);
    void hideRubberBand();
    void paintDrawn(QPainter &painter);

    bool m_pressed = false;
    QPoint m_pressPos;
    QPoint m_currentPos;
    QPoint m_pressGlobal;
    QPoint m_currentGlobal;
    QPixmap m_picture;
    std::atomic<bool> m_hasVideo{false};
    int m_channel = 1;
    QRect m_rubberBand;
    bool m_rubberVisible = false;
    bool m_zoomMode = false;
    QRect m_zoomRect = QRect(0, 0, -1, -1);
    int m_zoomState = 0;
    int m_wheelSteps = 0;
    double m_zoomLevelX = 1.0;
    double m_zoomLevelY = 1.0;
    bool m_ptz3dMode = false;
};

#pragma once

#include "nativewindow/VideoSurface.h"

#include <QColor>
#include <QPixmap>

// The video area of an event player: the surface the logic library's player renders to. It
// paints the newest frame; without one, or while a picture is held over the video (a paused
// clip's snapshot), it paints its picture stretched over the area, or its colour. GUI thread.
class EventVideoArea : public nativewindow::VideoSurface
{
    Q_OBJECT

public:
    explicit EventVideoArea(const QColor &background, QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    QPixmap picture() const { return m_picture; }
    // While held the picture is painted over the frames.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }
    // The frame the area shows, as the operator sees it; null when none was presented.
    QPixmap shownFrame() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
    QPixmap m_picture;
    bool m_held = false;
};

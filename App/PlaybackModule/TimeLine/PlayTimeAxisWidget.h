#pragma once

#include "TimeLine/ZoomScale.h"

#include <QDateTime>
#include <QPoint>
#include <QWidget>

class LeftTopNameWidget;
class QScrollArea;
class TimeAxisWidget;

// The ruler row: the title cell and the tick ruler in a scrolled area. It owns the time
// line's zoom: a step keeps the time last under the pointer at the same place.
class PlayTimeAxisWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PlayTimeAxisWidget(QWidget *parent = nullptr);

    void zoom(int step);
    void shift(bool back);
    void resetZoom();
    // Narrows the ruler to the width the rows show, so a time lies at the same x in both;
    // back to level 0.
    void setAreaWidth(int width);

    int zoomLevel() const { return m_scale.level(); }
    TimeAxisWidget *axis() const { return m_axis; }
    QScrollArea *scrollArea() const { return m_area; }
    int hScrollValue() const;

signals:
    void hScrollValueChanged(int value);
    void wheelAxis(double delta);

public slots:
    void onSlotSetHScrollValue(int value);
    void onSlotLocateXoffset(double xoffset);
    void onSlotPosToTimeline(QDateTime tm);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void keepCursorInArea(const QPoint &areaPos);

    LeftTopNameWidget *m_title;
    QScrollArea *m_area;
    TimeAxisWidget *m_axis;
    ZoomScale m_scale;
    QPoint m_lastPos;
    int m_lastAreaX = 0;
    bool m_areaWidthFixed = false;
};

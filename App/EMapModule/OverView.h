#pragma once

#include <QPixmap>
#include <QRectF>
#include <QWidget>

class PushButton;

// The miniature of the whole map picture in the view's bottom-right corner: the blue
// rectangle marks what the view shows, and dragging it asks the view to scroll there. Folds
// down to a corner shape with its own button.
class OverView : public QWidget
{
    Q_OBJECT

public:
    explicit OverView(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    // A negative x or y keeps the previous one.
    void setVisibleRect(double x, double y, double width, double height);
    // Fractions of the picture.
    void setVisibleFractions(double x, double y, double width, double height);
    void toggleCollapsed();

    QRectF visibleRect() const { return m_visible; }
    QRect pictureRect() const { return m_pictureRect; }
    bool isExpanded() const { return m_expanded; }
    PushButton *toggleButton() const { return m_toggle; }

signals:
    // The wanted scroll position as fractions of the view's scroll ranges.
    void signalPoint(double x, double y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF m_visible;
    QRect m_pictureRect;
    QPixmap m_picture;
    float m_aspect = 1;
    QPoint m_pressPoint;
    bool m_dragging = false;
    bool m_expanded = true;
    PushButton *m_toggle;
};

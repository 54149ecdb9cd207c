#pragma once

#include <QPixmap>
#include <QWidget>

// The rose in the map view's top-left corner: a press on one of its arms asks the view to
// scroll that way.
class Compass : public QWidget
{
    Q_OBJECT

public:
    explicit Compass(QWidget *parent = nullptr);

signals:
    // 1 left, 2 right, 3 up, 4 down.
    void signalDirection(int direction);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QSize m_zoneSize; // the size the arms were computed for, at construction
};

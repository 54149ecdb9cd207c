#pragma once

#include <QSlider>

class QPixmap;

// A slider drawn from its own pictures by the shared picture style; 0 to 8.
class MySlider : public QSlider
{
    Q_OBJECT

public:
    explicit MySlider(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~MySlider() override;

    // 0 groove, 1 handle, 2 pressed handle; null when unset.
    const QPixmap *pixmap(int which) const;
    // Keeps a copy of each picture given; a picture already set stays.
    void setPixmaps(const QPixmap *groove, const QPixmap *pressed, const QPixmap *handle);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPixmap *m_groove = nullptr;
    QPixmap *m_handle = nullptr;
    QPixmap *m_pressed = nullptr;
};

#pragma once

#include <QPushButton>

// A lens button of the PTZ pad: clicked(0) when the left button goes down on it, clicked(1)
// when it comes up, so the camera moves while the button is held.
class PTZStatusButton : public QPushButton
{
    Q_OBJECT

public:
    explicit PTZStatusButton(QWidget *parent = nullptr);

signals:
    void clicked(int on);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

#pragma once

#include <QSlider>

// The volume slider (0 to 100) the grid shows beside the sound button.
class VolumeSlider : public QSlider
{
    Q_OBJECT

public:
    VolumeSlider(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};

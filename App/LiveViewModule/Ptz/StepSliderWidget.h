#pragma once

#include <QWidget>

class MySlider;
class QLabel;

// The PTZ step: a picture slider above its scale.
class StepSliderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StepSliderWidget(QWidget *parent = nullptr);

    int value() const;
    void setValue(int value);
    MySlider *slider() const { return m_slider; }

signals:
    void valueChanged(int value);

private:
    MySlider *m_slider;
    QLabel *m_scale;
};

#pragma once

#include <QWidget>

class IrRegularButton;
class QLabel;
class Slider;
class StepSliderWidget;

// The PTZ direction and lens pad of a live page: eight arrows round a 3D-positioning switch,
// iris, focus and zoom rows and the pan/tilt step. Buttons move the channel's camera while
// held, and only while this program plays the channel live.
class PtzBasicWidget : public QWidget
{
    Q_OBJECT

public:
    // The pad buttons in the order of their placing table.
    enum PadButton { UpLeft, Up, UpRight, Left, Centre, Right, DownLeft, Down, DownRight };

    explicit PtzBasicWidget(QWidget *parent = nullptr);

    void setChannel(int deviceId, int channel);
    int deviceId() const { return m_deviceId; }
    int channel() const { return m_channel; }

    // Where each pad button's top-left corner goes for the buttons' sizes.
    static QVector<QPoint> padPositions(const QVector<QSize> &sizes);
    // The 3D positioning mode that every video window of every page follows.
    static bool ptz3dPositioning();

    QWidget *pad() const { return m_pad; }
    IrRegularButton *padButton(int which) const { return m_buttons.at(which); }
    Slider *irisRow() const { return m_iris; }
    Slider *focusRow() const { return m_focus; }
    Slider *zoomRow() const { return m_zoom; }
    StepSliderWidget *stepSlider() const { return m_step; }

signals:
    void signalPtz3dSit(bool on);

public slots:
    void lefttopSlot(int on);
    void topSlot(int on);
    void righttopSlot(int on);
    void leftSlot(int on);
    void rightSlot(int on);
    void leftdownSlot(int on);
    void downSlot(int on);
    void rightdownSlot(int on);
    void sitSlot(int on);
    void aperturePlusSlot(int on);
    void apertureSubSlot(int on);
    void zoomPlusSlot(int on);
    void zoomSubSlot(int on);
    void focusPlusSlot(int on);
    void focusSubSlot(int on);
    void valueChangedSlot(int value);

private:
    void move(int direction, int on);
    void lens(int command, int lensCode, int on);
    void placePadButtons();

    int m_deviceId = 0;
    int m_channel = 0;
    QWidget *m_pad;
    QVector<IrRegularButton *> m_buttons;
    Slider *m_iris;
    Slider *m_zoom;
    Slider *m_focus;
    QLabel *m_stepLabel;
    StepSliderWidget *m_step;
};

#pragma once

#include <QWidget>

class QPushButton;

// The "linear scan" box: marks the left and right bound of a camera's line scan and starts or
// stops the scan, while this program plays the channel live.
class PtzLineScanWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PtzLineScanWidget(QWidget *parent = nullptr);

    void setChannel(int deviceId, int channel);
    int deviceId() const { return m_deviceId; }
    int channel() const { return m_channel; }

    QPushButton *leftBoundButton() const { return m_left; }
    QPushButton *rightBoundButton() const { return m_right; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *stopButton() const { return m_stop; }

public slots:
    void onSlotMakeLeftBound();
    void onSlotMakeRightBound();
    void onSlotStartLineScan();
    void onSlotStopLineScan();

private:
    bool deviceSelected();
    void send(int command, bool start);

    int m_deviceId = 0;
    int m_channel = 0;
    QPushButton *m_left;
    QPushButton *m_right;
    QPushButton *m_start;
    QPushButton *m_stop;
};

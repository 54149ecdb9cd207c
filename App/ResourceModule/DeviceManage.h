#pragma once

#include <QWidget>

// The device page of the resource management: the encoders and decoders.
class DeviceManage : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceManage(QWidget *parent = nullptr);

    // Collapses the online-device lists of the encoder and decoder pages.
    void resetSwitchBars();
    int switchBarResets() const { return m_switchBarResets; }

private:
    int m_switchBarResets = 0;
};

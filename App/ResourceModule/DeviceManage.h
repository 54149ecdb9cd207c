#pragma once

#include <QWidget>

class HasManageDeviceWidget;
class QTabWidget;

// The device page of the resource management: the encoders and decoders.
class DeviceManage : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceManage(QWidget *parent = nullptr);

    // Collapses the online-device lists of the encoder and decoder pages.
    void resetSwitchBars();
    int switchBarResets() const { return m_switchBarResets; }

    HasManageDeviceWidget *encoderDevices() const { return m_encoders; }
    HasManageDeviceWidget *decoderDevices() const { return m_decoders; }

private:
    int m_switchBarResets = 0;
    QTabWidget *m_pages;
    HasManageDeviceWidget *m_encoders;
    HasManageDeviceWidget *m_decoders;
};

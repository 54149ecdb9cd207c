#pragma once

#include <QWidget>

class DeviceManageLeftWidget;
class Encoder;
class HasManageDeviceWidget;
class VerifyServerManagerWidget;

// The "Device Manage" tab: the left switch and the encoder, decoder and face-server pages,
// one shown at a time.
class DeviceManage : public QWidget
{
    Q_OBJECT

public:
    enum PageIndex { EncoderPage = 0, DecoderPage = 1, VerifyServerPage = 2 };

    explicit DeviceManage(QWidget *parent = nullptr);

    // Shows both LAN searches again and expands both collapse bars.
    void resetSwitchBars();
    int switchBarResets() const { return m_switchBarResets; }
    // Checks or unchecks every row of the encoder page's LAN search.
    void setOnlineDevicesChecked(bool checked);

    int currentIndex() const { return m_currentIndex; }
    DeviceManageLeftWidget *leftWidget() const { return m_left; }
    Encoder *encoderPage() const { return m_encoders; }
    Encoder *decoderPage() const { return m_decoders; }
    VerifyServerManagerWidget *verifyServerPage() const { return m_verifyServers; }
    HasManageDeviceWidget *encoderDevices() const;
    HasManageDeviceWidget *decoderDevices() const;

public slots:
    void showEncoder();
    void showDecoder();
    void showVerifyServer();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showOnly(QWidget *page, int index);

    int m_switchBarResets = 0;
    int m_currentIndex = EncoderPage;
    DeviceManageLeftWidget *m_left;
    Encoder *m_encoders;
    Encoder *m_decoders;
    VerifyServerManagerWidget *m_verifyServers;
};

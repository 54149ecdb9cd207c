#pragma once

#include <QWidget>

class HasManageDeviceWidget;
class OnlineDeviceWidget;
class SwitchCtrlBar;

// One device page of the device tab, for encoders (class 1) or decoders (2): the LAN search
// on top, the collapse bar, the managed devices below.
class Encoder : public QWidget
{
    Q_OBJECT

public:
    explicit Encoder(QWidget *parent = nullptr);

    void setDeviceClass(int deviceClass);
    int deviceClass() const { return m_deviceClass; }
    // Starts the LAN search of the page's device class again.
    void startLanSearch();
    // Checks or unchecks every row of the LAN search table.
    void setLanRowsChecked(bool checked);

    OnlineDeviceWidget *lanSearchPanel() const { return m_lanSearch; }
    SwitchCtrlBar *switchBar() const { return m_switchBar; }
    HasManageDeviceWidget *managedDevices() const { return m_managed; }

public slots:
    void switchCtrlSlot(bool collapsed);

private:
    int m_deviceClass = 0;
    OnlineDeviceWidget *m_lanSearch;
    SwitchCtrlBar *m_switchBar;
    HasManageDeviceWidget *m_managed;
};

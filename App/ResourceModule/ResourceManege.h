#pragma once

#include "Widgets/ModulePage.h"

class DeviceManage;

// The "Resource Management" page.
class ResourceManege : public ModulePage
{
    Q_OBJECT

public:
    explicit ResourceManege(QWidget *parent = nullptr);

    // The device page's online-device check state.
    void setOnlineDevicesChecked(bool checked);
    bool onlineDevicesChecked() const { return m_onlineDevicesChecked; }
    DeviceManage *deviceManage() const { return m_devices; }

private:
    DeviceManage *m_devices;
    bool m_onlineDevicesChecked = false;
};

#pragma once

#include "Widgets/ModulePage.h"

class DeviceManage;
class QTabWidget;

// The "Resource Management" page: the device page and, when the video-wall library has
// registered it, the "TV Wall" tab.
class ResourceManege : public ModulePage
{
    Q_OBJECT

public:
    explicit ResourceManege(QWidget *parent = nullptr);

    // The device page's online-device check state.
    void setOnlineDevicesChecked(bool checked);
    bool onlineDevicesChecked() const { return m_onlineDevicesChecked; }
    DeviceManage *deviceManage() const { return m_devices; }
    QTabWidget *tabWidget() const { return m_tabs; }
    // The "TV Wall" page, or null.
    QWidget *tvWallPage() const { return m_tvWall; }

private:
    QTabWidget *m_tabs;
    DeviceManage *m_devices;
    QWidget *m_tvWall = nullptr;
    bool m_onlineDevicesChecked = false;
};

#include "ResourceManege.h"

#include "DeviceManage.h"
#include "Managers/VideoWallPages.h"

#include <QTabWidget>

ResourceManege::ResourceManege(QWidget *parent)
    : ModulePage(tr("Resource Management"), parent), m_tabs(new QTabWidget(this)),
      m_devices(new DeviceManage(this))
{
    m_tabs->addTab(m_devices, tr("Device Manage"));
    // The wall configuration lives in the video-wall library, which this module cannot link.
    m_tvWall = VideoWallPages::createConfigPage(this);
    if (m_tvWall)
        m_tabs->addTab(m_tvWall, tr("TV Wall"));
    setContent(m_tabs);
}

void ResourceManege::setOnlineDevicesChecked(bool checked)
{
    m_onlineDevicesChecked = checked;
    note(checked ? QStringLiteral("setOnlineDevicesChecked true")
                 : QStringLiteral("setOnlineDevicesChecked false"));
}

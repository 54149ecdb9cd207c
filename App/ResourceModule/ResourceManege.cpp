#include "ResourceManege.h"

#include "DeviceManage.h"

ResourceManege::ResourceManege(QWidget *parent)
    : ModulePage(tr("Resource Management"), parent), m_devices(new DeviceManage(this))
{
    m_devices->hide();
}

void ResourceManege::setOnlineDevicesChecked(bool checked)
{
    m_onlineDevicesChecked = checked;
    note(checked ? QStringLiteral("setOnlineDevicesChecked true")
                 : QStringLiteral("setOnlineDevicesChecked false"));
}

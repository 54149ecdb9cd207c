#include "DeviceManage.h"

DeviceManage::DeviceManage(QWidget *parent) : QWidget(parent) {}

void DeviceManage::resetSwitchBars()
{
    ++m_switchBarResets;
}

#include "DeviceManage.h"

#include "Devices/HasManageDeviceWidget.h"

#include <QTabWidget>
#include <QVBoxLayout>

DeviceManage::DeviceManage(QWidget *parent)
    : QWidget(parent), m_pages(new QTabWidget(this)), m_encoders(new HasManageDeviceWidget),
      m_decoders(new HasManageDeviceWidget)
{
    m_pages->addTab(m_encoders, tr("Encoder"));
    m_pages->addTab(m_decoders, tr("Decoder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_pages);
    m_encoders->setDeviceClass(1);
    m_decoders->setDeviceClass(2);
}

void DeviceManage::resetSwitchBars()
{
    ++m_switchBarResets;
}

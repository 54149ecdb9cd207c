/*
 * Stacks the LAN search panel, the collapse bar and the managed devices, and hands the page's
 * device class to both device panels. setDeviceClass() has to come before startLanSearch(), whose
 * replies are filtered by that class.
 */
#include "Encoder.h"

#include "Devices/HasManageDeviceWidget.h"
#include "Devices/OnlineDeviceTable.h"
#include "Devices/OnlineDeviceWidget.h"
#include "SwitchCtrlBar.h"

#include <QVBoxLayout>

Encoder::Encoder(QWidget *parent)
    : QWidget(parent), m_lanSearch(new OnlineDeviceWidget(this)), m_switchBar(new SwitchCtrlBar(this)),
      m_managed(new HasManageDeviceWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(1);
    // Equal stretch shares the height between both panels; once switchCtrlSlot() hides this one,
    // the managed devices get its space.
    layout->addWidget(m_lanSearch, 1);
    layout->addWidget(m_switchBar);
    layout->addWidget(m_managed, 1);
    connect(m_switchBar, &SwitchCtrlBar::clicked, this, &Encoder::switchCtrlSlot);
}

void Encoder::setDeviceClass(int deviceClass)
{
    m_deviceClass = deviceClass;
    m_lanSearch->setDeviceClass(deviceClass);
    m_managed->setDeviceClass(deviceClass);
}

void Encoder::startLanSearch()
{
    m_lanSearch->slotBnClickedRefresh();
}

void Encoder::setLanRowsChecked(bool checked)
{
    m_lanSearch->table()->setAllChecked(checked);
}

void Encoder::switchCtrlSlot(bool collapsed)
{
    m_lanSearch->setVisible(!collapsed);
}

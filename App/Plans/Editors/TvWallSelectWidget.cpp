/*
 * Edits which decoders one channel goes to and for how long. The combo offers registered devices
 * of one class, setChannel() turns the saved slots into rows, and saving passes ids and times to
 * EventPlanManage as two lists before the dialog closes.
 */
#include "TvWallSelectWidget.h"

#include "TvWallListTable.h"

#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Records/DeviceInfo.h"
#include "Records/EPLinkTvInfo.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Devices whose devclass differs from this are kept out of the combo.
const int kDecoderClass = 2;
}

TvWallSelectWidget::TvWallSelectWidget()
    : PushSelectDialog(QSize(500, 300), tr("TvSelect"))
    , m_elapse(new QLineEdit(QStringLiteral("20"), this))
    , m_list(new TvWallListTable(this))
{
    m_combo->setFixedSize(140, 22);
    m_elapse->setFixedSize(60, 22);
    auto *choose = new QHBoxLayout;
    choose->addWidget(new QLabel(tr("Select TvWall:"), this));
    choose->addWidget(m_combo);
    choose->addWidget(new QLabel(tr("Elapse Time:"), this));
    choose->addWidget(m_elapse);
    choose->addStretch();
    choose->addWidget(m_add);
    layOut(choose, m_list, Qt::Alignment());
    QMap<int, DeviceInfo> devices;
    CDevManager::instance()->getDeviceMap(devices);
    for (const DeviceInfo &device : qAsConst(devices)) {
        if (device.devclass == kDecoderClass)
            m_combo->addItem(device.name, device.deviceId);
    }
}

void TvWallSelectWidget::setChannel(int key)
{
    m_key = key;
    EPLinkTvInfo link;
    if (!EventPlanManage::instance()->getTvLink(key, link))
        return;
    // tvId and time are parallel arrays, so a slot's id and seconds must be read with the same
    // index. An id of 0 marks an unused slot, and used slots may follow it, so the loop goes
    // through all of them.
    for (int slot = 0; slot < EPLinkTvInfo::kSlots; ++slot) {
        DeviceInfo device;
        // A decoder removed from the registry is left out; the next "Save" drops it.
        if (link.tvId[slot] != 0 && CDevManager::instance()->getDevice(link.tvId[slot], &device))
            m_list->addTvWall(device.name, link.time[slot], link.tvId[slot]);
    }
}

void TvWallSelectWidget::addCurrentTarget()
{
    // Text that is no integer counts as 0; any integer, negative ones too, is taken as read.
    m_list->addTvWall(m_combo->currentText(), m_elapse->text().toInt(),
                      m_combo->currentData().toInt());
}

void TvWallSelectWidget::saveDataToManage()
{
    // The two lists pair up by position: rows for decoder 7 at 20 seconds and decoder 9 at 30 give
    // 7, 9 and 20, 30. Filtering or sorting just one of them would give decoders the wrong times.
    const QList<int> ids = m_list->targetIds();
    const QList<int> times = m_list->elapseTimes();
    qDebug() << "TvWallSelectWidget::saveDataToManage------" << ids << times;
    EventPlanManage::instance()->setTvTargets(m_key, ids, times);
    close();
}

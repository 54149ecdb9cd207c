/*
 * Edits the list of sub-stations for one channel: the constructor fills the combo from
 * SlaveManage, setChannel() loads the saved targets, and saving hands the list's ids to
 * EventPlanManage. Until then, additions exist only in the list.
 */
#include "SlaveSelectWidget.h"

#include "SlaveListTable.h"

#include "Database/StoreCommon.h"
#include "Managers/EventPlanManage.h"
#include "Managers/SlaveManage.h"
#include "Records/EPLinkSlaveInfo.h"
#include "Records/SlaveStationInfo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

SlaveSelectWidget::SlaveSelectWidget()
    : PushSelectDialog(QSize(400, 300), tr("Sub-station Select"))
    , m_list(new SlaveListTable(this))
{
    m_combo->setFixedSize(170, 22);
    auto *choose = new QHBoxLayout;
    choose->addStretch();
    choose->addWidget(new QLabel(tr("Sub-station:"), this));
    choose->addWidget(m_combo);
    choose->addWidget(m_add);
    choose->addStretch();
    layOut(choose, m_list, Qt::AlignHCenter);
    QList<SlaveStationInfo> slaves;
    SlaveManage::instance()->getSlaves(slaves);
    for (const SlaveStationInfo &slave : qAsConst(slaves))
        m_combo->addItem(store::fieldText(slave.name), slave.id);
}

void SlaveSelectWidget::setChannel(int key)
{
    m_key = key;
    EPLinkSlaveInfo link;
    // A channel with no link yet keeps an empty list, but its key is already stored, so a later
    // save still goes to the right channel.
    if (!EventPlanManage::instance()->getSlaveLink(key, link))
        return;
    for (int id : link.slaveId) {
        // An id of 0 marks an unused slot. Rows are appended without clearing the list, so this
        // method expects a freshly built dialog.
        SlaveStationInfo slave;
        // A sub-station removed from the registry is left out; the next "Save" drops it.
        if (id != 0 && SlaveManage::instance()->getSlave(id, slave))
            m_list->addSlave(store::fieldText(slave.name), id);
    }
}

void SlaveSelectWidget::addCurrentTarget()
{
    m_list->addSlave(m_combo->currentText(), m_combo->currentData().toInt());
}

void SlaveSelectWidget::saveTargets()
{
    EventPlanManage::instance()->setSlaveTargets(m_key, m_list->targetIds());
    close();
}

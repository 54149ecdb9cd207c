/*
 * Puts the window table into a layout without margins and forwards calls to it, keeping no binding
 * state of its own. In the other direction a row chosen in the table leaves as this class's
 * selectCurIndex, so users of the holder need not connect to the table itself.
 */
#include "PlanViews/PlanViewTableWidget.h"

#include <QVBoxLayout>

PlanViewTableWidget::PlanViewTableWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_table(new PlanViewTable(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_table);
    connect(m_table, &PlanViewTable::selectCurIndex, this, &PlanViewTableWidget::selectCurIndex);
}

void PlanViewTableWidget::clearBoundText(int window)
{
    m_table->clearBoundText(window);
}

int PlanViewTableWidget::getPlayTimes(QList<int> &out) const
{
    return m_table->getPlayTimes(out);
}

void PlanViewTableWidget::setBindMap(const PlanViewTable::BindMap &map)
{
    m_table->setBindMap(map);
}

void PlanViewTableWidget::setBindMapForScreen(int screenId)
{
    m_table->setBindMapForScreen(screenId);
}

void PlanViewTableWidget::setWindowCount(int count)
{
    m_table->setWindowCount(count);
}

void PlanViewTableWidget::appendBoundChannel(int window, int deviceId, int waynum)
{
    m_table->appendBoundChannel(window, deviceId, waynum);
}

void PlanViewTableWidget::resetTable()
{
    m_table->resetTable();
}

void PlanViewTableWidget::deleteDeviceMapResetSlot(int deviceId, int state)
{
    m_table->deleteDeviceMapResetSlot(deviceId, state);
}

// Leads outward, not to the table: the map is emitted again as mapBind and no row is changed here.
void PlanViewTableWidget::receiveMapSlot(QMap<int, QList<int>> map)
{
    emit mapBind(map);
}

void PlanViewTableWidget::selectWnd(int, int)
{
}

void PlanViewTableWidget::selectRow(int window)
{
    m_table->selectRow(window);
}

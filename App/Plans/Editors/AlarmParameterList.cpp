/*
 * Keeps the editable rows of alarm types and week schedules for one subscription. setSubscribeInfo
 * fills the list, the rows' add and delete signals change it, and collectParameters reads it back.
 * Each change ends in renumber, which restores the numbers and the single "add" button. m_count
 * follows the size of m_rows and drives the height.
 */
#include "AlarmParameterList.h"

#include "SingleParameter.h"

#include <QComboBox>
#include <QVBoxLayout>

#include <cstring>

namespace {
constexpr int kAlarmInputKind = 2;
}

AlarmParameterList::AlarmParameterList(QWidget *parent)
    : QWidget(parent)
{
    resize(width(), kBaseHeight);
    initLayout();
}

void AlarmParameterList::initLayout()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch();
}

// Reads m_nodeKind, so setSubscribeInfo must store the kind before it makes any row.
SingleParameter *AlarmParameterList::newRow()
{
    auto *row = new SingleParameter(this);
    if (m_nodeKind == kAlarmInputKind)
        row->setAlarmInputMode();
    return row;
}

void AlarmParameterList::placeRow(SingleParameter *row)
{
    row->setRowId(m_nextRowId++);
    // The last layout entry is the stretch from initLayout; inserting before it keeps the rows
    // packed at the top.
    m_layout->insertWidget(m_layout->count() - 1, row);
    m_rows.append(row);
    connect(row, &SingleParameter::signalDelete, this, &AlarmParameterList::onDeleteRow);
    connect(row, &SingleParameter::signalAdd, this, &AlarmParameterList::addParameter);
    ++m_count;
}

// Adds to the rows already present and clears none, so it belongs on a fresh list.
void AlarmParameterList::setSubscribeInfo(const AlarmSubscribeInfo &info, int kind)
{
    m_nodeKind = kind;
    if (info.schedules.isEmpty()) {
        addParameter();
        return;
    }
    // The map is ordered by type.
    for (const AlarmParameterInfo &parameter : info.schedules) {
        SingleParameter *row = newRow();
        row->setAlarmType(parameter.alarmType);
        WeekSchedule schedule;
        if (!WeekSchedule::fromByteArray(parameter.schedule, &schedule)) {
            // A short blob keeps what it has; the rest of the week is not armed.
            std::memcpy(schedule.bytes, parameter.schedule.constData(),
                        size_t(qMin(parameter.schedule.size(), WeekSchedule::kSize)));
        }
        row->setSchedule(schedule);
        placeRow(row);
    }
    if (m_count * kRowHeight >= height())
        resize(width(), m_count * kRowHeight);
    renumber();
}

void AlarmParameterList::addParameter()
{
    SingleParameter *row = newRow();
    if (m_nodeKind != kAlarmInputKind) {
        row->categoryCombo()->setCurrentIndex(0);
        row->fillAlarmTypes(0);
    }
    row->setSchedule(WeekSchedule::allArmed());
    placeRow(row);
    // 12 rows need 480 pixels and fit the base height of 500; the 13th makes it 520.
    if (m_count * kRowHeight >= kBaseHeight)
        resize(width(), m_count * kRowHeight);
    renumber();
}

void AlarmParameterList::onDeleteRow(int id)
{
    if (m_count <= 1)
        return;
    for (int i = 0; i < m_rows.size(); ++i) {
        SingleParameter *row = m_rows.at(i);
        if (row->rowId() != id)
            continue;
        m_layout->removeWidget(row);
        m_rows.removeAt(i);
        row->hide();
        // The call comes from a signal of this very row, so it is hidden now and destroyed only
        // once control is back in the event loop.
        row->deleteLater();
        --m_count;
        if (m_count * kRowHeight <= kBaseHeight)
            resize(width(), kBaseHeight);
        renumber();
        return;
    }
}

void AlarmParameterList::renumber()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows.at(i)->setNumber(i + 1);
        m_rows.at(i)->setAddVisible(i == m_rows.size() - 1);
    }
}

// Appends to both lists in step, so types and schedules match by index if the caller passes them
// in empty.
void AlarmParameterList::collectParameters(QList<int> &types,
                                           QList<QByteArray> &schedules) const
{
    for (SingleParameter *row : m_rows) {
        types.append(row->alarmType());
        schedules.append(row->schedule().toByteArray());
    }
}

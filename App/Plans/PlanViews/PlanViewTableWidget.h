#pragma once

#include "Editors/PlanViewTable.h"

#include <QList>
#include <QMap>
#include <QWidget>

class QVBoxLayout;

// The holder of the plan-view editor's window table; passes its calls on to the table under
// the table's own names.
class PlanViewTableWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PlanViewTableWidget(QWidget *parent = nullptr);

    void clearBoundText(int window);
    int getPlayTimes(QList<int> &out) const;
    void setBindMap(const PlanViewTable::BindMap &map);
    void setBindMapForScreen(int screenId);
    void setWindowCount(int count);
    void appendBoundChannel(int window, int deviceId, int waynum);
    void resetTable();
    void deleteDeviceMapResetSlot(int deviceId, int state);

    PlanViewTable *table() const { return m_table; }

signals:
    void selectCurIndex(int window);
    void mapBind(QMap<int, QList<int>> map);

public slots:
    void receiveMapSlot(QMap<int, QList<int>> map);
    void selectWnd(int window, int state);
    void selectRow(int window);

private:
    QVBoxLayout *m_layout;
    PlanViewTable *m_table;
};

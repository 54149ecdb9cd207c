#pragma once

#include "Database/PlanViewDatabase.h"
#include "Editors/PlanViewTable.h"
#include "Records/PLAYDATA.h"

#include <QList>
#include <QMap>
#include <QWidget>

class PlanViewSetLeft;
class PlanViewSetRight;
class QHBoxLayout;

// The plan-view editor: a new plan view or a stored one for modification, named, split,
// bound channel by channel on a live grid, previewed and saved to the plan-view store and the
// facade's cache, whole or not at all.
class PlanViewSetWidget : public QWidget
{
    Q_OBJECT

public:
    using PlayMap = QMap<int, QList<PLAYDATA>>;

    explicit PlanViewSetWidget(QWidget *parent = nullptr);

    // A new plan view under the proposed next id; the save takes the next id again.
    void startNewPlanView();
    // The stored plan view for modification; false (nothing changed) when it is not stored.
    bool loadPlanViewForModify(int planviewId);

    void resetEditor();
    bool isIdle() const { return m_idle; }
    void setIdle(bool idle) { m_idle = idle; }
    void setModifyMode(bool on);
    void setMemo(const QString &text);
    void setNameAndId(const QString &name, int planviewId);
    void setPlanViewId(int planviewId);
    void setLoadedName(const QString &name);
    void setSplitNum(int count);
    void applyCustomSplit(int splitId);
    void setWindowRows(int count);
    void initViewMonitorData(const PlayMap &map);
    void initTable(const PlanViewTable::BindMap &map);
    void setPolling(bool on);
    void setMonitorIndex(int index);
    // Drops a device's bindings from the table and from the facade's edit bindings.
    void removeDeviceBindings(int deviceId);

    // Whether a plan view of n windows with these bindings and intervals is stored already
    // (the plan view ignoreId aside).
    static bool isRepeatedPlanView(int n, const PlayMap &bindings, const QList<int> &intervals,
                                   int ignoreId);
    // Rows and columns of a window count's square layout; 1 for any other count.
    static int sideOf(int windowCount);

    PlanViewSetLeft *leftPane() const { return m_left; }
    PlanViewSetRight *rightPane() const { return m_right; }

signals:
    void addNewViewSuccessSignal(int planviewId);
    void modifyPlanviewSuccessSignal(int planviewId);
    void cancel();
    void save(int planviewId);
    void mapBind(QMap<int, QList<int>> map);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void saveAddNewPlanviewSlot();
    void saveModifyPlanviewSlot(int planviewId);
    void cancelSlot();
    void playChannelVedioSlot(PLAYDATA play);

private:
    // The name and binding checks both saves share; false after its message.
    bool checkNameAndBindings(const QString &name, bool nameTaken, int *windows,
                              PlayMap *bindings, QList<int> *intervals);
    bool writeNewPlanView(const PlanViewDBInfo &view, const PlayMap &bindings,
                          const QList<int> &intervals);
    bool writeModifiedPlanView(int planviewId, PlanViewDBInfo &view, int screenId,
                               const PlayMap &bindings, const QList<int> &intervals);
    // Commits a whole series of writes, or rolls it back.
    bool endTransaction(bool written);
    bool finishWrite(bool written);

    QHBoxLayout *m_layout;
    PlanViewSetLeft *m_left;
    PlanViewSetRight *m_right;
    PlanViewDatabase m_store;
    bool m_idle = true;
};

#pragma once

#include "Records/ChannelBindDBInfo.h"
#include "Records/PlanViewDBInfo.h"
#include "Records/PlanViewScreenDBInfo.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>

// The store of "db_viewplan.db": plan views, the channels bound to their windows and the
// video-wall screens they are shown on. Every user keeps its own instance; all share one
// connection, which the destructor of any of them ends, so users open before each series of
// operations. GUI thread only.
class PlanViewDatabase : public QObject
{
    Q_OBJECT

public:
    static const char *const kFileName;
    static const char *const kConnectionName;

    PlanViewDatabase();
    ~PlanViewDatabase() override;

    bool openDatabase();
    void createTables();

    // Whether the row was written.
    bool addPlanView(const PlanViewDBInfo &view);
    void modifyPlanView(int planviewId, const PlanViewDBInfo &view);
    void delPlanView(int planviewId);
    // Number 0 or less: every plan view.
    void getPlanViews(int planviewId, QList<PlanViewDBInfo> &views);
    void getPlanViewById(PlanViewDBInfo &view, int planviewId);

    bool addChannelBind(const ChannelBindDBInfo &bind);
    // Number 0 or less: every binding; ordered by window.
    void getChannelBinds(int planViewId, QList<ChannelBindDBInfo> &binds);
    void delChannelBindByPlanviewId(int planViewId);
    void delChannelBindByDeviceId(int deviceId);

    // Inserts the screen row, or updates the one that exists for its plan view, wall and
    // screen.
    void addPlanViewTvScreen(const PlanViewScreenDBInfo &screen);
    // The caller releases a returned array with delete[].
    void getPlanViewTvScreen(const PlanViewScreenDBInfo &filter, PlanViewScreenDBInfo **rows,
        int *count);
    void getPlanViewTvScreen(PlanViewScreenDBInfo &screen, int planViewId, int tvSN,
        int vscreenId);
    void modifyPlanViewTvScreen(const PlanViewScreenDBInfo &filter,
        const PlanViewScreenDBInfo &values);
    void deletePlanViewTvScreen(const PlanViewScreenDBInfo &filter);
    void delPlanViewTvScreenByPlanviewId(int planViewId);

private:
    QSqlDatabase m_db;
};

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
    // Closes the shared connection of every instance, before the store file is replaced; each
    // instance opens it again on its next openDatabase().
    static void closeSharedConnection();

    // One transaction on the shared connection, so a series of writes lands whole or not at
    // all; false when the connection is closed or the driver refuses.
    bool beginTransaction();
    bool commitTransaction();
    bool rollbackTransaction();

    // Each write answers whether it was made.
    bool addPlanView(const PlanViewDBInfo &view);
    bool modifyPlanView(int planviewId, const PlanViewDBInfo &view);
    bool delPlanView(int planviewId);
    // Number 0 or less: every plan view.
    void getPlanViews(int planviewId, QList<PlanViewDBInfo> &views);
    void getPlanViewById(PlanViewDBInfo &view, int planviewId);

    bool addChannelBind(const ChannelBindDBInfo &bind);
    // Number 0 or less: every binding; ordered by window.
    void getChannelBinds(int planViewId, QList<ChannelBindDBInfo> &binds);
    bool delChannelBindByPlanviewId(int planViewId);
    void delChannelBindByDeviceId(int deviceId);

    // Inserts the screen row, or updates the one that exists for its plan view, wall and
    // screen.
    bool addPlanViewTvScreen(const PlanViewScreenDBInfo &screen);
    // The caller releases a returned array with delete[].
    void getPlanViewTvScreen(const PlanViewScreenDBInfo &filter, PlanViewScreenDBInfo **rows,
        int *count);
    void getPlanViewTvScreen(PlanViewScreenDBInfo &screen, int planViewId, int tvSN,
        int vscreenId);
    bool modifyPlanViewTvScreen(const PlanViewScreenDBInfo &filter,
        const PlanViewScreenDBInfo &values);
    bool deletePlanViewTvScreen(const PlanViewScreenDBInfo &filter);
    bool delPlanViewTvScreenByPlanviewId(int planViewId);

private:
    QSqlDatabase m_db;
};

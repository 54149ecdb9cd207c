#pragma once

// What the task-plan page tests share: the walls A (master 12, screens "1" and "3") and B
// (master 0), the plan views and bindings a save builds from, the page's replies through the
// fake engine, and the stored task rows as text.

#include "FakeCoreEngine.h"
#include "RegistryTestSupport.h"
#include "StoreTestSupport.h"
#include "TaskGridTestSupport.h"
#include "TvWallTestSupport.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/PlanViewDatabase.h"
#include "Database/StoreCommon.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "Managers/TvWallManage.h"
#include "TaskPlans/TvWallTaskPlanWidget.h"

#include <QComboBox>
#include <QStringList>

#include <cstring>
#include <vector>

namespace taskplantest {

enum Ids {
    kWallA = 1,
    kWallB = 2,
    kMaster = 12,
    kCameraA = 21,
    kCameraB = 22,
    kView = 5,     // an ordinary plan view of 4 windows
    kWallView = 6, // a plan view of wall A
};

// The simulated master's matrix for the end-to-end runs: screen "3" over the whole wall.
constexpr char kSiteMatrix[] =
    ",\"matrix\":{\"name\":\"A\",\"screens\":["
    "{\"id\":\"3\",\"rect\":[0,0,8192,8192],\"outputs\":[\"OUT-1\"]}]}";
// The split-mode decoder the site also serves.
constexpr int kSiteSplit = 30;

// Wall A is 3 rows by 4 columns; its screen "1" is the right half of the top, screen "3" the
// whole wall.
inline void seedWalls()
{
    walltest::freshStore();
    {
        storetest::RawFile raw(walltest::file());
        raw.exec(QStringLiteral("insert into tvwall values (?, 'A', 1, 3, 4, 1, '', ?)"),
                 {int(kWallA), int(kMaster)});
        raw.exec(QStringLiteral("insert into tvwall values (?, 'B', 1, 2, 2, 1, '', 0)"),
                 {int(kWallB)});
        raw.exec(QStringLiteral("insert into virtualScreen values (1, '1', '1', "
                                "?, 4096, 0, 8192, 4096, '#000', '')"), {int(kWallA)});
        raw.exec(QStringLiteral("insert into virtualScreen values (2, '3', '3', "
                                "?, 0, 0, 8192, 8192, '#000', '')"), {int(kWallA)});
        raw.exec(QStringLiteral("insert into virtualScreen values (3, '9', '9', "
                                "?, 0, 0, 8192, 8192, '#000', '')"), {int(kWallB)});
    }
    TvWallManage::instance()->reloadCaches();
}

inline ChannelBindDBInfo binding(int view, int window, int device, int waynum, int tvSN = 0)
{
    ChannelBindDBInfo bind;
    bind.planViewId = view;
    bind.wndIndex = window;
    bind.deviceId = device;
    bind.waynum = waynum;
    bind.playTime = 10 + window;
    bind.tvSN = tvSN;
    return bind;
}

// Plan view 5 (4 windows, window 1 on camera A channel 2, window 4 on camera B channel 1) and
// wall plan view 6 of wall A with `screenRows` screen rows of 2 x 2 windows, window 1 on
// camera B channel 3; `extraBinds` more bindings on window 1 of view 5.
inline bool seedPlanViews(int screenRows = 2, int extraBinds = 0)
{
    {
        PlanViewDatabase store;
        if (!store.openDatabase())
            return false;
        store.createTables();
        PlanViewDBInfo ordinary = taskgridtest::planView(kView, QStringLiteral("Five"));
        PlanViewDBInfo wall = taskgridtest::planView(kWallView, QStringLiteral("Wall six"));
        wall.tvSN = kWallA;
        QList<PlanViewDBInfo> old;
        store.getPlanViews(0, old);
        for (const PlanViewDBInfo &view : qAsConst(old))
            store.delPlanView(view.planviewId);
        store.delChannelBindByPlanviewId(kView);
        store.delChannelBindByPlanviewId(kWallView);
        store.delPlanViewTvScreenByPlanviewId(kWallView);
        if (!store.addPlanView(ordinary) || !store.addPlanView(wall))
            return false;
        store.addChannelBind(binding(kView, 1, kCameraA, 2));
        store.addChannelBind(binding(kView, 4, kCameraB, 1));
        for (int i = 0; i < extraBinds; ++i)
            store.addChannelBind(binding(kView, 1, kCameraA, 3 + i));
        store.addChannelBind(binding(kWallView, 1, kCameraB, 3, kWallA));
        for (int s = 0; s < screenRows; ++s) {
            PlanViewScreenDBInfo row;
            row.planViewId = kWallView;
            row.tvSN = kWallA;
            row.vscreenId = s + 1;
            row.wndNum = 4;
            row.row = 2;
            row.col = 2;
            store.addPlanViewTvScreen(row);
        }
    }
    return CCommon::instance()->LoadPlanViews() && CCommon::instance()->LoadPlanViewBinds();
}

inline void seedCameras()
{
    DeviceInfo a = registrytest::device(kCameraA, QStringLiteral("cam-a"), 1, 4, 0);
    a.manufactory = 2;
    DeviceInfo b = registrytest::device(kCameraB, QStringLiteral("cam-b"), 1, 4, 0);
    b.manufactory = 6;
    CDevManager::instance()->addDevice(a, true);
    CDevManager::instance()->addDevice(b, true);
}

// Tuesday plan view 5, Friday wall plan view 6, Sunday plan view 5.
inline QList<TvWallTaskPlanInfo> threeDays()
{
    return {taskgridtest::taskDay(2, {{kView, "13:15:00", "14:00:00"}}),
            taskgridtest::taskDay(5, {{kWallView, "20:00:00", "21:00:00"}}),
            taskgridtest::taskDay(7, {{kView, "06:00:00", "07:00:00"}})};
}

inline void storeDays(const QString &screenId, const QList<TvWallTaskPlanInfo> &days)
{
    TvWallTaskPlanInfo filter;
    filter.tvSN = kWallA;
    store::setFieldText(filter.screenID, screenId);
    QList<TvWallTaskPlanInfo> rows;
    for (TvWallTaskPlanInfo day : days) {
        day.tvSN = kWallA;
        store::setFieldText(day.screenID, screenId);
        rows.append(day);
    }
    TvWallManage::instance()->saveTaskPlans(filter, rows);
}

// "week v1 s1 e1 | .." per stored row ("-" for an empty slot) of that screen of wall A, in store order.
inline QStringList storedDays(const QString &screenId)
{
    TvWallTaskPlanInfo filter;
    filter.tvSN = kWallA;
    store::setFieldText(filter.screenID, screenId);
    TvWallTaskPlanInfo *rows = nullptr;
    int count = 0;
    TvWallManage::instance()->loadTaskPlans(filter, &rows, &count);
    QStringList lines;
    for (int i = 0; rows && i < count; ++i) {
        QStringList tasks;
        for (const TvWallTaskPlanInfo::Task &task : rows[i].task) {
            if (task.view == 0 && !task.timestart[0] && !task.timestop[0]) {
                tasks << QStringLiteral("-");
                continue;
            }
            tasks << QStringLiteral("%1 %2 %3").arg(task.view)
                         .arg(store::fieldText(task.timestart), store::fieldText(task.timestop));
        }
        lines << QStringLiteral("%1: %2").arg(rows[i].week).arg(tasks.join(QStringLiteral(" | ")));
    }
    TvWallManage::freeRows(rows, count);
    return lines;
}

inline void chooseScreen(TvWallTaskPlanWidget &page, const QString &screenId)
{
    page.wallBox()->setCurrentIndex(page.wallBox()->findData(int(kWallA)));
    page.screenBox()->setCurrentIndex(page.screenBox()->findData(screenId));
}

inline QStringList boxTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// The engine's answer to a posted decoder record: the sub-command comes back beside the
// result, and so does the block unless `block` replaces it.
inline Korv_Proto_t answer(const Korv_Proto_t &posted, bool ok)
{
    Korv_Proto_t r = posted;
    r.count = posted.result;
    r.result = ok ? 0 : int(0x81000001);
    return r;
}

inline void deliver(const Korv_Proto_t &r)
{
    registrytest::deliver(r);
}

// The posted records of that id, taken from the engine (the others are dropped with their
// blocks).
inline std::vector<Korv_Proto_t> takePosted(int id)
{
    std::vector<Korv_Proto_t> kept;
    for (const Korv_Proto_t &r : registrytest::engine()->takePosted()) {
        if (r.id == id)
            kept.push_back(r);
        else if (r.rects && r.id >= LOT_Decode_SetDECMode
                 && r.id <= LOT_Decode_ControlDecodePlanPlay)
            releaseNoticeData(r.rects);
    }
    return kept;
}

} // namespace taskplantest

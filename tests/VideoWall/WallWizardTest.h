#pragma once

// Shared by the wall wizard and wall card tests: a site with a scene decoder and a split-mode
// decoder behind the fake engine, stored walls, and the wizard's buttons and editor.

#include "WallConfigTest.h"

#include "CTvWallCardList.h"
#include "SplitViewWidget.h"
#include "TvWallCfg.h"
#include "TvWallPoorCtrBar.h"
#include "TvWallNavigationWidget.h"
#include "TvWallSteps.h"
#include "TvWallWizard.h"

#include "Database/PlanViewDatabase.h"
#include "Managers/EventPlanManage.h"
#include "Managers/TvWallPushLinkAlarmThread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace wallwizardtest {

using namespace wallscreentest;
using namespace wallconfigtest;

constexpr int kScene = 12;  // "VDU4470", the master of the walls made here
constexpr int kSplit = 7;   // "KV_VDU_5810"
constexpr int kStored = 14; // "VDU4470", the master of the stored walls
constexpr int kHall = 3;    // stored wall "Hall", 1 x 2 on the scene decoder
constexpr int kLobby = 7;   // stored wall "Lobby"

inline void startSite()
{
    startFakeSite();
    addDevice(decoder(kScene, QStringLiteral("VDU4470")));
    addDevice(decoder(kStored, QStringLiteral("VDU4470")));
    DeviceInfo split = decoder(kSplit, QStringLiteral("KV_VDU_5810"));
    split.videoOutNum = 4;
    addDevice(split);
    PlanViewDatabase store;
    store.openDatabase();
    store.createTables();
    messages().clear();
}

inline void stopSite()
{
    EventPlanManage::destroyInstance();
    stopFakeSite();
}

// "Hall": 1 x 2 on the stored walls' decoder, its cells joined into screen "1"; "Lobby".
inline void storeWalls()
{
    {
        storetest::RawFile raw(walltest::file());
        raw.exec(QStringLiteral("insert into tvwall values (?, 'Hall', 2, 1, 2, 1, 'note', ?)"),
                 {kHall, kStored});
        walltest::addDecoding(raw, 1, kHall, kStored, QStringLiteral("OUT-91"), 1);
        walltest::addDecoding(raw, 2, kHall, kStored, QStringLiteral("OUT-92"), 2);
        raw.exec(QStringLiteral("update decoding set col = screen - 1, screenID = '1'"), {});
        walltest::addScreen(raw, 1, kHall, QStringLiteral("1"));
        walltest::addWall(raw, kLobby, QStringLiteral("Lobby"), kStored);
    }
    TvWallManage::instance()->reloadCaches();
}

inline QList<TvWallInfo> storedWalls()
{
    QList<TvWallInfo> walls;
    TvWallManage::instance()->getTvWalls(walls);
    return walls;
}

inline bool findWall(const QString &name, TvWallInfo &out)
{
    for (const TvWallInfo &wall : storedWalls()) {
        if (store::fieldText(wall.name) == name) {
            out = wall;
            return true;
        }
    }
    return false;
}

inline TvWallRichScreen *editorOf(TvWallWizard *wizard)
{
    return wizard->navigator()->steps()->screen();
}

inline TvWallSteps *stepsOf(TvWallWizard *wizard)
{
    return wizard->navigator()->steps();
}

inline bool bindScene(TvWallWizard *wizard, int cell, const QString &output)
{
    TvWallSmallScreen *c = editorOf(wizard)->cell(cell);
    return c && c->dropDecodeData(sceneOutput(kScene, output).get());
}

inline int taskRows(int wall)
{
    TvWallTaskPlanInfo filter;
    filter.tvSN = wall;
    TvWallTaskPlanInfo *rows = nullptr;
    int count = 0;
    TvWallManage::instance()->loadTaskPlans(filter, &rows, &count);
    TvWallManage::freeRows(rows, count);
    return count;
}

inline void addTaskRow(int wall)
{
    TvWallTaskPlanInfo filter;
    filter.tvSN = wall;
    TvWallTaskPlanInfo plan;
    plan.tvSN = wall;
    store::setFieldText(plan.screenID, QStringLiteral("1"));
    plan.week = 1;
    plan.task[0].view = 1;
    TvWallManage::instance()->saveTaskPlans(filter, {plan});
}

// A plan view written behind the facade's back: it shows in the cache only after a reload.
inline void addPlanViewBehindTheCache(int id)
{
    PlanViewDatabase store;
    store.openDatabase();
    PlanViewDBInfo view;
    view.planviewId = id;
    view.name = QStringLiteral("view %1").arg(id);
    view.wndNum = 4;
    view.switchState = 0;
    store.addPlanView(view);
}

inline bool planViewCached(int id)
{
    QList<PlanViewDBInfo> views;
    CCommon::instance()->GetPlanViews(views);
    for (const PlanViewDBInfo &view : views) {
        if (view.planviewId == id)
            return true;
    }
    return false;
}

// One window the alarm push opened on the scene decoder.
inline void addPushedWindow()
{
    TvWallPushLinkAlarmThread *push = EventPlanManage::instance()->pushThread();
    TvWallOpenWindow entry;
    entry.decoderId = kStored;
    entry.window = 1041;
    entry.inUse = 1;
    std::lock_guard<std::mutex> lock(push->m_openWindLock);
    push->m_openWindList.append(entry);
}

inline int pushedWindows()
{
    return EventPlanManage::instance()->pushThread()->openWindows().size();
}

} // namespace wallwizardtest

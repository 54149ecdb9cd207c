/*
 * Opens the plan configuration window in the state a scene name asks for. The user is set and the
 * stores are read into the shared managers first; then the window is built and its own buttons are
 * clicked to reach a page. A name that matches no branch, plain "window" among them, leaves the
 * window on the page it opens with.
 */
#include "PlanWindowGallery.h"

#include "AlarmSubscribeUI.h"
#include "PlanConfigCtrlBar.h"
#include "PlanConfigTable.h"
#include "PlanConfigWidget.h"

#include "CCommon.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/EventPlanManage.h"
#include "Managers/TvWallManage.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/DeviceTree.h"

#include <QPushButton>

namespace planwindowgallery {

// Checks only the prefix, so "window-abc" is accepted too and shows the plain window.
bool isScene(const QString &scene)
{
    return scene == QLatin1String("window") || scene.startsWith(QLatin1String("window-"));
}

void show(const QString &scene)
{
    CCommon *facade = CCommon::instance();
    facade->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 0xFFFF);
    facade->LoadPlanViews();
    facade->LoadPlanViewBinds();
    TvWallManage::instance()->openDatabase();
    TvWallManage::instance()->reloadCaches();
    AlarmSubscribeManage::instance();
    EventPlanManage::instance();
    auto *window = new PlanConfigWidget;
    window->setWindowTitle(QStringLiteral("Plan Config"));
    window->resize(1024, 670);
    window->move(10, 10);
    PlanConfigCtrlBar *bar = window->ctrlBar();
    if (scene == QLatin1String("window-event")) {
        bar->planEventButton()->click();
        window->planList()->reloadRows();
    } else if (scene == QLatin1String("window-tvwall")) {
        bar->tvwallTaskButton()->click();
    } else if (scene == QLatin1String("window-subscribe")) {
        bar->alarmSubscribeButton()->click();
        DeviceTree *tree = window->alarmSubscribePage()->tree()->tree();
        if (tree->topLevelItemCount() > 0) {
            QTreeWidgetItem *first = tree->topLevelItem(0);
            first->setExpanded(true);
            first->setCheckState(0, Qt::Checked);
            // A check state set from code does not emit itemClicked, so the signal is sent by hand
            // for the slots that listen to clicks.
            emit tree->itemClicked(first, 0);
        }
    } else if (scene == QLatin1String("window-floating")) {
        window->floatAsWindow();
        // Changing the flags hides a widget, so this has to come before the final show().
        window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window->resize(1024, 670);
    }
    window->show();
}

} // namespace planwindowgallery

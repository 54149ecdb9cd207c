/*
 * Builds one named demo scene of the event-plan windows on top of copied store files. show()
 * checks the scene name, copies the run folder into the working directory, then opens either the
 * plan list or the wizard. Wizard scenes first store a sample plan through the shared
 * EventPlanManage and put it under modification, then reach their page by clicking the wizard's
 * own buttons. The copy has to come first, because the device lookups and the plan calls follow
 * it.
 */
#include "EventPlanGallery.h"

#include "Database/StoreCommon.h"
#include "Editors/DisarmSetBar.h"
#include "Editors/DisarmSetWidget.h"
#include "Editors/LinkageSetTable.h"
#include "Editors/LinkageSetTableWidget.h"
#include "Editors/TopStep.h"
#include "EnableRatingWidget.h"
#include "LinkageSetWidget.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "NodeKey.h"
#include "PlanConfigTable.h"
#include "PlanEventSelectWidget.h"
#include "PlanEventWidget.h"
#include "PlanNavigationWidget.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace eventplangallery {
namespace {

bool copyRunFolder(const QString &from)
{
    const QDir source(from);
    // QDir reads an empty path as the current directory, so the empty case is refused separately.
    if (from.isEmpty() || !source.exists(QStringLiteral("db_device.db")))
        return false;
    for (const QFileInfo &file : source.entryInfoList(QDir::Files)) {
        // QFile::copy() does not overwrite, so an older file of that name has to go first. The
        // bare file name resolves against the working directory; subfolders are not copied.
        QFile::remove(file.fileName());
        QFile::copy(file.filePath(), file.fileName());
    }
    return true;
}

// Gives 0 when no device has the name; among duplicates the lowest map key wins, as QMap iterates
// in key order.
int deviceNamed(const QString &name)
{
    QMap<int, DeviceInfo> devices;
    CDevManager::instance()->getDeviceMap(devices);
    for (const DeviceInfo &device : qAsConst(devices)) {
        if (device.name == name)
            return device.deviceId;
    }
    return 0;
}

// "Gate motion": motion on cam-gate, cam-lobby linked with recording and pushed to dec-split;
// opened for modification as the list's "Modify" opens it.
void beginGateMotion()
{
    EventPlanManage *plans = EventPlanManage::instance();
    const int gate = deviceNamed(QStringLiteral("cam-gate"));
    const int lobby = deviceNamed(QStringLiteral("cam-lobby"));
    const int split = deviceNamed(QStringLiteral("dec-split"));
    plans->resetCurrentPlan();
    const int id = plans->currentPlanId();
    EventPlanInfo plan;
    // Read first so that fields not set below go back as the manager supplied them.
    plans->getCurrentPlan(plan);
    store::setFieldText(plan.name, QStringLiteral("Gate motion"));
    store::setFieldText(plan.description, QStringLiteral("motion at the gate shows the lobby"));
    plan.alarmType = 3;
    plan.level = 1;
    plan.active = 1;
    plan.time = WeekSchedule::allArmed();
    // Days count from 1 and a day has 96 quarter-hours, so 32 to 39 disarms day 2 from 08:00 to
    // 10:00; the next loop disarms day 7 from 00:00 to 06:00.
    for (int quarter = 32; quarter < 40; ++quarter)
        plan.time.setArmed(2, quarter, false);
    for (int quarter = 0; quarter < 24; ++quarter)
        plan.time.setArmed(7, quarter, false);
    plans->setCurrentPlan(plan);
    EPChannelInfo source;
    source.parentSN = id;
    source.deviceId = gate;
    source.num = 1;
    source.channelId = nodeKey(gate, 1, 1);
    source.alarmType = 3;
    plans->setCurrentSources({source});
    EPLinkChannelInfo link;
    link.parentSN = id;
    link.deviceId = lobby;
    link.num = 1;
    link.channelId = nodeKey(lobby, 1, 1);
    link.link = EPLinkChannelInfo::Live | EPLinkChannelInfo::Record;
    plans->setCurrentLinkChannels({link});
    // Targets are tied to the linked channel by its node key, so this must repeat the channelId
    // given to the link above.
    plans->setTvTargets(link.channelId, {split}, {20});
    plans->saveNewPlan();
    plans->beginModify(id);
}

PlanEventWidget *openWizard()
{
    beginGateMotion();
    auto *wizard = new PlanEventWidget;
    wizard->setWindowTitle(QStringLiteral("Event Plan"));
    wizard->setAutoFillBackground(true);
    QPalette palette = wizard->palette();
    palette.setColor(QPalette::Window, Qt::white);
    wizard->setPalette(palette);
    wizard->resize(1180, 720);
    wizard->move(10, 10);
    wizard->show();
    return wizard;
}

void showPlanList()
{
    auto *table = new PlanConfigTable;
    table->setWindowTitle(QStringLiteral("Event Plan"));
    table->resize(900, 260);
    table->move(20, 20);
    table->show();
}

// Steps build on each other: 3 presses both next buttons, 1 presses none. The tab is a zero-based
// index into the strip's rectangles.
void showStep(int step, int tab)
{
    PlanEventWidget *wizard = openWizard();
    PlanNavigationWidget *nav = wizard->navigator();
    if (step >= 2)
        nav->sourcePage()->nextButton()->click();
    if (step >= 3)
        nav->linkagePage()->nextButton()->click();
    // The tab made current as a click makes it.
    TopStep *strip = nav->linkagePage()->tabStrip();
    const QPoint middle = strip->stepRects().value(tab).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // A release reports no buttons held, since Qt leaves the button that caused it out of the
        // state.
        QMouseEvent click(type, middle, strip->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(strip, &click);
    }
}

// Empties the name before walking to the last page, so confirm meets a plan without one.
void showNameMessage()
{
    PlanEventWidget *wizard = openWizard();
    wizard->nameEdit()->clear();
    PlanNavigationWidget *nav = wizard->navigator();
    nav->sourcePage()->nextButton()->click();
    nav->linkagePage()->nextButton()->click();
    nav->ratingPage()->confirmButton()->click();
}

} // namespace

bool show(const QString &scene, const QString &runFolder)
{
    static const QStringList scenes{QStringLiteral("planlist"),    QStringLiteral("eventplan1"),
                                    QStringLiteral("eventplan2"),  QStringLiteral("eventplan2tv"),
                                    QStringLiteral("eventplan3"),  QStringLiteral("eventplanname")};
    // The name is tested first, so an unknown scene leaves the working directory untouched.
    if (!scenes.contains(scene) || !copyRunFolder(runFolder))
        return false;
    if (scene == QLatin1String("planlist"))
        showPlanList();
    else if (scene == QLatin1String("eventplan1"))
        showStep(1, 0);
    else if (scene == QLatin1String("eventplan2"))
        showStep(2, 0);
    else if (scene == QLatin1String("eventplan2tv"))
        showStep(2, 2);
    else if (scene == QLatin1String("eventplan3"))
        showStep(3, 0);
    else
        showNameMessage();
    return true;
}

} // namespace eventplangallery

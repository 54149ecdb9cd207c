// Shows the plan editors for a look by eye (screenshots under Xvfb): plans_gallery SCENE,
// where SCENE is bars (the arming schedule with a picker opened on Tuesday) or subscribe (the
// subscription dialog of the demo site's first camera channel), or one of the event-plan
// wizard's scenes: stepbar, sources, linkage, pushes.
#include "Editors/AlarmParameterList.h"
#include "Editors/AlarmSubscribeSet.h"
#include "Editors/DisarmSetBar.h"
#include "Editors/DisarmSetWidget.h"
#include "Editors/SingleParameter.h"
#include "ConfigKeys.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/EventPlanManage.h"
#include "Widgets/KitResources.h"
#include "WizardGallery.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

namespace {

void armRun(WeekSchedule &schedule, int day, int first, int last)
{
    for (int q = first; q <= last; ++q)
        schedule.setArmed(day, q, true);
}

void showBars()
{
    WeekSchedule plan;
    armRun(plan, 2, 24, 29); // Tuesday 06:00-07:30
    armRun(plan, 5, 77, 79); // Friday 19:15-20:00
    armRun(plan, 7, 0, 95);  // Sunday all day
    EventPlanManage::instance()->setCurrentSchedule(plan.bytes);
    EventPlanManage::instance()->setEditMode(2);
    auto *widget = new DisarmSetWidget;
    widget->setWindowTitle(QStringLiteral("Schedule&Ratings"));
    widget->resize(1100, 420);
    widget->move(20, 20);
    widget->show();
    widget->row(2)->settingButton()->click();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != widget && top->isVisible())
            top->move(560, 470);
    }
}

void showSubscription()
{
    QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
    config.setValue(ConfigKeys::enableSmart, 1);
    config.sync();
    AlarmSubscribeInfo entry;
    entry.deviceId = 1;
    entry.wayNum = 1;
    entry.nodeKind = 1;
    entry.state = 1;
    WeekSchedule office;
    for (int day = 1; day <= 5; ++day)
        armRun(office, day, 32, 71);
    for (int type : {2, 3, 183}) {
        AlarmParameterInfo parameter;
        parameter.alarmType = type;
        parameter.schedule =
            (type == 3 ? office : WeekSchedule::allArmed()).toByteArray();
        entry.schedules.insert(type, parameter);
    }
    AlarmSubscribeManage::instance()->saveSubscribe(1, entry);
    TreeNodeData node;
    node.nType = 1;
    node.strName = QStringLiteral("cam-gate");
    node.nGroupId = 1;
    node.nDevId = 1;
    node.nWayNum = 1;
    auto *dialog = new AlarmSubscribeSet;
    dialog->setTitle(QStringLiteral("Set the parameter area"));
    dialog->setNodeData(0, node);
    dialog->move(60, 60);
    dialog->show();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    // The stores open in the working folder: keep them out of the caller's.
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    const QString scene = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bars");
    if (wizardgallery::show(scene))
        return app.exec();
    if (scene == QLatin1String("subscribe"))
        showSubscription();
    else
        showBars();
    return app.exec();
}

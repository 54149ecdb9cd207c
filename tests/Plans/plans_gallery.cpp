// Shows the plan editors for a look by eye (screenshots under Xvfb): plans_gallery SCENE,
// where SCENE is bars (the arming schedule with a picker opened on Tuesday) or subscribe (the
// subscription dialog of the demo site's first camera channel), or one of the event-plan
// wizard's scenes: stepbar, sources, linkage, pushes.
// Also: tasks (a virtual screen's task grid with three days, its plan-view combo open) and
// windows (the plan-view table at nine windows with two windows bound to demo cameras).
// Also, over a copy of the demo's run folder given as the second argument (devsim running):
// cards (the plan-view card page) and editor (the plan-view editor with "Demo" loaded and
// "Preview" ticked, once the demo devices are online).
// Over a copy of a demo run folder (plans_gallery SCENE FOLDER): planlist (the event plans),
// eventplan1, eventplan2, eventplan2tv, eventplan3 (the wizard's steps for "Gate motion") and
// eventplanname (its empty-name message).
// Over a copy of a demo run folder, devsim running: taskplan, taskcopy and tasksave (the
// video-wall task page on "Main wall" screen "1", its copy dialog, its message after "save").
// Over a copy of a demo run folder: window, window-event, window-tvwall, window-subscribe and
// window-floating (the "Plan Config" window on each tab, and floating).
#include "Editors/AlarmParameterList.h"
#include "Editors/AlarmSubscribeSet.h"
#include "Editors/DisarmSetBar.h"
#include "Editors/DisarmSetWidget.h"
#include "Editors/SingleParameter.h"
#include "ConfigKeys.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/EventPlanManage.h"
#include "Widgets/KitResources.h"
#include "TaskGridTestSupport.h"
#include "Database/StoreCommon.h"
#include "Editors/PlanViewTable.h"
#include "Managers/CDevManager.h"
#include "VideoWallBlocks/TaskPlanFile.h"
#include "WizardGallery.h"
#include "CCommon.h"
#include "PlanViews/PlanViewBar.h"
#include "PlanViews/PlanViewCardWidget.h"
#include "PlanViews/PlanViewSetLeft.h"
#include "PlanViews/PlanViewSetWidget.h"
#include "RegistryTestSupport.h"
#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include "EventPlanGallery.h"
#include "TaskPlanGallery.h"
#include "PlanWindowGallery.h"

#include <QApplication>
#include <QComboBox>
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

// The demo site's plan views, the night round switched off.
void storeDemoPlanViews()
{
    taskgridtest::storePlanViews({taskgridtest::planView(1, QStringLiteral("Demo")),
                                  taskgridtest::planView(2, QStringLiteral("Lobby watch")),
                                  taskgridtest::planView(3, QStringLiteral("Night round"), 1),
                                  taskgridtest::planView(4, QStringLiteral("Gate close-up"))});
}

void showTaskGrid()
{
    storeDemoPlanViews();
    using taskgridtest::taskDay;
    TaskPlanFile::write({taskDay(1, {{1, "08:00:00", "12:00:00"}, {2, "12:00:00", "18:30:00"}}),
                         taskDay(3, {{4, "06:15:00", "07:45:00"}, {2, "09:00:00", "17:00:00"},
                                     {3, "22:00:00", "23:59:59"}}),
                         taskDay(6, {{1, "00:00:00", "23:59:59"}})});
    taskgridtest::TaskGrid grid = taskgridtest::makeTaskGrid();
    grid.model->reloadTaskList();
    int sum = 0;
    for (int row = 0; row < TvWallTaskTableModel::kDays; ++row)
        sum += grid.model->data(grid.model->index(row, 0)).toInt();
    grid.header->setTaskCount(sum);
    grid.view->setWindowTitle(QStringLiteral("Task plan of virtual screen 1"));
    grid.view->resize(81 * 14 + 4, 40 * 8 + 4);
    grid.view->move(20, 20);
    grid.view->show();
    const QModelIndex cell = grid.model->index(4, 4);
    grid.view->edit(cell);
    if (auto *combo = qobject_cast<QComboBox *>(grid.view->indexWidget(cell)))
        combo->showPopup();
}

void showWindowTable()
{
    DeviceInfo gate;
    gate.deviceId = 1;
    gate.name = QStringLiteral("cam-gate");
    gate.myGroup = 1;
    gate.devclass = 1;
    gate.videoInNum = 2;
    gate.ip = QStringLiteral("127.0.0.1");
    DeviceInfo lobby = gate;
    lobby.deviceId = 2;
    lobby.name = QStringLiteral("cam-lobby");
    lobby.myGroup = 2;
    CDevManager::instance()->addDevice(gate, true);
    CDevManager::instance()->addDevice(lobby, true);
    auto *table = new PlanViewTable;
    table->setWindowCount(9);
    const auto bind = [](int window, int device, int way, int seconds) {
        ChannelBindDBInfo b;
        b.wndIndex = window;
        b.deviceId = device;
        b.waynum = way;
        b.playTime = seconds;
        return b;
    };
    table->setBindMap({{1, {bind(1, 1, 1, 15), bind(1, 2, 1, 15)}}, {5, {bind(5, 1, 2, 45)}}});
    table->selectRow(5);
    table->resize(1000, 310);
    table->move(20, 20);
    table->show();
}

// The run folder's stores, settings and theme copied into the working folder.
void copyRunFolder(const QString &folder)
{
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString relative = QDir(folder).relativeFilePath(source);
        if (relative.endsWith(QLatin1String(".log")))
            continue;
        QDir().mkpath(QFileInfo(relative).path());
        QFile::copy(source, relative);
    }
}

void showPlanViewCards()
{
    CCommon::instance()->LoadPlanViews();
    auto *page = new PlanViewCardWidget;
    page->setWindowTitle(QStringLiteral("View Plan"));
    page->resize(1024, 500);
    page->move(20, 20);
    page->show();
}

void showPlanViewEditor()
{
    registrytest::installRealEngine();
    CCommon *facade = CCommon::instance();
    facade->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 0xFFFF);
    facade->StartNoticeTimer();
    facade->LoadPlanViews();
    CDevManager::instance()->SlotLoginTimer();
    auto *editor = new PlanViewSetWidget;
    editor->setWindowTitle(QStringLiteral("View Plan"));
    editor->resize(1024, 640);
    editor->move(20, 20);
    editor->show();
    // The preview starts once the demo devices answer, or after ten seconds.
    auto *wait = new QTimer(editor);
    auto *since = new QElapsedTimer;
    since->start();
    QObject::connect(wait, &QTimer::timeout, editor, [=] {
        QMap<int, DeviceInfo> devices;
        CDevManager::instance()->getDeviceMap(devices);
        bool online = !devices.isEmpty();
        for (auto it = devices.cbegin(); it != devices.cend(); ++it)
            online = online && CDevManager::instance()->isDeviceOnline(it.key());
        if (!online && since->elapsed() < 10000)
            return;
        wait->stop();
        delete since;
        editor->loadPlanViewForModify(1);
        editor->leftPane()->bar()->previewBox()->setChecked(true);
        CCommon::instance()->onPreviewTimer();
    });
    wait->start(200);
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
    // The event-plan scenes take a prepared demo run folder as second argument.
    if (eventplangallery::show(scene, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString()))
        return app.exec();
    if (wizardgallery::show(scene))
        return app.exec();
    if (scene == QLatin1String("subscribe"))
        showSubscription();
    else if (scene == QLatin1String("tasks"))
        showTaskGrid();
    else if (scene == QLatin1String("windows"))
        showWindowTable();
    else if (planwindowgallery::isScene(scene)) {
        if (argc > 2)
            copyRunFolder(QString::fromLocal8Bit(argv[2]));
        planwindowgallery::show(scene);
    }
    else if (taskplangallery::isScene(scene)) {
        if (argc > 2)
            copyRunFolder(QString::fromLocal8Bit(argv[2]));
        taskplangallery::show(scene);
    }
    else if (scene == QLatin1String("cards") || scene == QLatin1String("editor")) {
        if (argc > 2)
            copyRunFolder(QString::fromLocal8Bit(argv[2]));
        if (scene == QLatin1String("cards"))
            showPlanViewCards();
        else
            showPlanViewEditor();
    }
    else
        showBars();
    return app.exec();
}

// The task page's upload of a full week over the real facade and engine, devsim in-process,
// offscreen: 28 tasks (four each weekday) of a 16-window plan view saved on one screen of a
// simulated master. Prints the time from the press of "save" to the result message, the
// process's peak resident memory, and beside them the time of building the same plan array
// alone (29 records of 15,270,552 bytes, zero-filled).
// Usage: bench_task_upload

#include "BenchSupport.h"

#include "TaskPlanTestSupport.h"
#include "WallSiteTest.h"

#include "TaskPlans/TaskPlanBuilder.h"
#include "Widgets/KitResources.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

using namespace taskplantest;

namespace {

// Stores the plan view and the week's tasks, has the facade load the views, then opens the task
// page and presses its save button. A hook on the message box catches the result, while the loop
// in main hands out notices and runs events until it comes. The simulated master is then asked how
// many records it holds. buildAloneMs runs last, because it needs the loaded facade and its large
// array would raise the memory peak.
constexpr int kBigView = 40;
constexpr int kWindows = 16;
constexpr int kWaitMs = 300000;

bool seedBigView()
{
    {
        // The inner block closes this store before the facade reads the same data.
        PlanViewDatabase store;
        if (!store.openDatabase())
            return false;
        store.createTables();
        PlanViewDBInfo view = taskgridtest::planView(kBigView, QStringLiteral("Sixteen"));
        view.wndNum = kWindows;
        if (!store.addPlanView(view))
            return false;
        // Windows count from 1 and share four channels: window 1 takes channel 2, window 3 channel
        // 4 and window 4 channel 1.
        for (int w = 1; w <= kWindows; ++w)
            store.addChannelBind(binding(kBigView, w, kCameraA, 1 + w % 4));
    }
    // The rows were written past the facade, so it has to load them before the page or
    // buildAloneMs can ask for them.
    return CCommon::instance()->LoadPlanViews() && CCommon::instance()->LoadPlanViewBinds();
}

// Four tasks of the big plan view on each weekday: 01:00-02:00, 04:00-05:00, ...
QList<TvWallTaskPlanInfo> fullWeek()
{
    QList<TvWallTaskPlanInfo> days;
    for (int week = 1; week <= 7; ++week) {
        TvWallTaskPlanInfo day;
        day.week = week;
        // The last task of a day, t = 3, runs from 10:00 to 11:00, so tasks do not overlap.
        for (int t = 0; t < 4; ++t) {
            day.task[t].view = kBigView;
            store::setFieldText(day.task[t].timestart,
                                QTime(1 + 3 * t, 0).toString(QStringLiteral("hh:mm:ss")));
            store::setFieldText(day.task[t].timestop,
                                QTime(2 + 3 * t, 0).toString(QStringLiteral("hh:mm:ss")));
        }
        days.append(day);
    }
    return days;
}

// Returns -1 when the array cannot be allocated, and that is then printed as the time.
double buildAloneMs()
{
    const QList<TvWallTaskPlanInfo> week = fullWeek();
    QElapsedTimer timer;
    timer.start();
    const QList<taskplan::TaskEntry> tasks =
        taskplan::taskEntries(week.toVector().constData(), week.size());
    // 28 tasks and the closing record make 29, about 422 MiB in one array.
    VirtualScreenPlanBuffer *plan = taskplan::allocatePlan(tasks.size() + 1);
    if (!plan)
        return -1;
    // Every task shows the same plan view, so one set of inputs serves all records.
    taskplan::RecordInputs inputs;
    CCommon::instance()->GetPlanView(kBigView, inputs.view);
    CCommon::instance()->GetPlanViewBinds(kBigView, inputs.bindings);
    inputs.screen = {0, 0, 8192, 8192};
    inputs.devices = wallblocks::registryDevices();
    QStringList cuts;
    for (int i = 0; i < tasks.size(); ++i)
        taskplan::buildTaskRecord(tasks[i], inputs, plan[i], cuts);
    auto scene = std::make_unique<DecoderScene>();
    // The closing record is built from an all-zero scene and goes after the last task, at index
    // 28.
    std::memset(scene.get(), 0, sizeof *scene);
    taskplan::buildClosingRecord(*scene, plan[tasks.size()]);
    // Read before the release, so freeing the array is not timed.
    const double ms = timer.nsecsElapsed() / 1e6;
    releaseNoticeData(plan);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::initLumoraResources();
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    testing::SiteFixture site;
    DeviceInfo camera;
    if (!wallscreentest::startDecoderSite(site, {kCameraA, kMaster, kSiteSplit}, kSiteMatrix,
                                          &camera)) {
        std::fprintf(stderr, "bench_task_upload: the site did not come up: %s\n",
                     qPrintable(site.error));
        return 1;
    }
    seedWalls();
    if (!seedBigView()) {
        std::fprintf(stderr, "bench_task_upload: the plan view cannot be stored\n");
        return 1;
    }
    // Stored before the page is created, under the same screen that is chosen on it below.
    storeDays(QStringLiteral("3"), fullWeek());
    QStringList messages;
    // Answers every message box with Ok, so no dialog waits for a user, and the first text ends
    // the wait below.
    NMessageBox::setTestHook([&messages](const QString &text, int, const QString &, int) {
        messages << text;
        return int(NMessageBox::Ok);
    });

    TvWallTaskPlanWidget page;
    page.refreshTvWallInfo();
    chooseScreen(page, QStringLiteral("3"));
    // VmHWM is the process's highest resident size so far and does not fall by itself. The
    // simulator runs in this process, so its memory is included.
    const long before = bench::statusKib("VmHWM:");
    QElapsedTimer timer;
    timer.start();
    page.saveButton()->click();
    // Ends at the first message of any kind or after five minutes. Events run in slices of 5 ms,
    // so the time can be late by about that much.
    while (messages.isEmpty() && timer.elapsed() < kWaitMs) {
        registrytest::drainNotices();
        bench::runEvents(5);
    }
    const double saveMs = timer.nsecsElapsed() / 1e6;
    const long peak = bench::statusKib("VmHWM:");
    const QByteArray plan = site.command("decoder wall plan 3");
    const int records = plan.count(" record=");
    std::printf("save to message: %.0f ms (%s); decoder holds %d records\n", saveMs,
                messages.isEmpty() ? "no message" : qPrintable(messages.first()), records);
    std::printf("peak resident: %.1f MiB (%.1f MiB before the save)\n", peak / 1024.0,
                before / 1024.0);
    std::printf("building the array alone: %.0f ms\n", buildAloneMs());
    // The hook refers to the local message list, so it is removed before main ends.
    NMessageBox::setTestHook(nullptr);
    TvWallManage::destroyInstance();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    // Fails only when no message came; the text of the message is printed but not judged.
    return messages.isEmpty() ? 1 : 0;
}

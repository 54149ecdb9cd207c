// Ten parallel downloads from a simulated recorder through the real engine, the facade and
// the download manager of the playback page, at the facade's 100 ms notice pace. Prints the
// delay from a download position (512) leaving the engine to the row's bar showing it, the
// download manager's GUI-thread time per 512 notice and per check tick, and the same delays
// again while a 36-channel record search runs beside the downloads, with what the downloads
// do to that search. bench_download_queue [DOWNLOADS] (10).
// Goal: under 1 ms of GUI time per 512.
#include "TimedEngine.h"

#include "DeviceVideoWidget.h"
#include "Downloads/DownloadDetailWidget.h"
#include "Downloads/VideoDownloadWidget.h"
#include "PlaybackWidget.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlLogDatabase.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "SimulatedRecorder.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kDevice = 41;
constexpr int kChannels = 36;
int g_downloads = 10; // the first argument changes it
constexpr int kSpanSeconds = 20;

using Clock = std::chrono::steady_clock;
using benchsupport::pumpUntil;

TimedEngine *g_engine = nullptr;

struct Run
{
    double seconds = 0;
    std::vector<double> delayMs;   // engine to bar
    std::vector<double> noticeMs;  // GUI time per 512
    std::vector<double> tickMs;    // GUI time per check tick
    int unmatched = 0;             // reports whose leaving the engine was not seen
};

double at(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(q * double(values.size() - 1))];
}

void print(const char *what, const std::vector<double> &values, const char *unit)
{
    std::printf("  %-26s %5zu: median %8.3f %s, 90 %% %8.3f %s, max %8.3f %s\n", what,
                values.size(), at(values, 0.5), unit, at(values, 0.9), unit, at(values, 1.0),
                unit);
}

void report(const char *name, const Run &run)
{
    std::printf("%s: %.2f s until every download ended, %d reports not matched\n", name,
                run.seconds, run.unmatched);
    print("engine to bar", run.delayMs, "ms");
    print("GUI time per 512", run.noticeMs, "ms");
    std::printf("  %-26s        99 %% %8.3f ms\n", "", at(run.noticeMs, 0.99));
    print("GUI time per check tick", run.tickMs, "ms");
}

// Ten tasks on channels 1 to 10, each a span of the recording that starts at `first`.
void queueTasks(VideoDownloadWidget &manager, int64_t first, int taskBase)
{
    QString folder;
    GlobalDataCenter::instance()->downFilePath(folder);
    QDir().mkpath(folder);
    for (int channel = 1; channel <= g_downloads; ++channel) {
        TaskDownInfo task;
        task.taskId = taskBase + channel;
        task.devId = kDevice;
        task.chanId = channel;
        task.startTime = QDateTime::fromSecsSinceEpoch(first + 60);
        task.stopTime = QDateTime::fromSecsSinceEpoch(first + 60 + kSpanSeconds);
        task.filePath = folder;
        manager.addTask(task);
    }
}

Run downloadOnce(VideoDownloadWidget &manager, int64_t first, int taskBase,
                 const std::function<void()> &alongside = {})
{
    Run run;
    QObject::disconnect(CCommon::instance(), &CCommon::signalDeviceNotice, &manager, nullptr);
    const QMetaObject::Connection timing = QObject::connect(
        CCommon::instance(), &CCommon::signalDeviceNotice, &manager, [&manager, &run](void *p) {
            const auto *notice = static_cast<DEVICENOTICE *>(p);
            const bool progress = notice->type == LOT_PlayBack_DownloadProgress;
            const Clock::time_point before = Clock::now();
            QMetaObject::invokeMethod(&manager, "onSlotNotifyMessage", Qt::DirectConnection,
                                      Q_ARG(void *, p));
            const Clock::time_point after = Clock::now();
            if (!progress || !notice->data)
                return;
            run.noticeMs.push_back(std::chrono::duration<double, std::milli>(after - before)
                                       .count());
            int64_t start = 0;
            std::memcpy(&start, static_cast<const char *>(notice->data) + 16, sizeof start);
            Clock::time_point sent;
            if (g_engine->sentAt({notice->channel, start, notice->value2}, sent))
                run.delayMs.push_back(
                    std::chrono::duration<double, std::milli>(after - sent).count());
            else
                ++run.unmatched;
        });
    queueTasks(manager, first, taskBase);
    QElapsedTimer timer;
    timer.start();
    manager.runningView()->startAllButton()->click();
    if (alongside)
        alongside();
    QElapsedTimer tickPace;
    tickPace.start();
    pumpUntil([&] {
        // The check tick timed beside the 2000 ms timer's own, with every task queued.
        if (tickPace.elapsed() >= 100 && !manager.tasks().isEmpty()) {
            tickPace.restart();
            const Clock::time_point before = Clock::now();
            QMetaObject::invokeMethod(&manager, "onSlotCheckDownloadTimeout",
                                      Qt::DirectConnection);
            run.tickMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        }
        return manager.tasks().isEmpty();
    }, 600000, false);
    run.seconds = timer.nsecsElapsed() / 1e9;
    QObject::disconnect(timing);
    QObject::connect(CCommon::instance(), &CCommon::signalDeviceNotice, &manager,
                     [&manager](void *p) {
                         QMetaObject::invokeMethod(&manager, "onSlotNotifyMessage",
                                                   Qt::DirectConnection, Q_ARG(void *, p));
                     });
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        g_downloads = qBound(1, QByteArray(argv[1]).toInt(), kChannels);
    benchsupport::preparePlaybackBench();
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    // Two days of half-hour recordings every hour on every channel.
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    const QDate first = QDate::currentDate().addDays(-2);
    const int64_t firstRecording = QDateTime(first, QTime(0, 30)).toSecsSinceEpoch();
    const QByteArray recordings = "[{\"channel\":-1,\"start\":"
                                  + QByteArray::number(qint64(firstRecording - now))
                                  + ",\"duration\":1800,\"every\":3600,\"count\":48}]";
    // The real engine behind the timing layer.
    CCommon::EngineFactory factory;
    factory.init = &InitCoreEngine;
    factory.create = []() -> ICoreEngine * {
        g_engine = new TimedEngine(CreateCoreEngine());
        return g_engine;
    };
    factory.destroy = [](ICoreEngine *engine) {
        auto *timed = static_cast<TimedEngine *>(engine);
        const int result = DestroyCoreEngine(timed->inner());
        if (timed == g_engine)
            g_engine = nullptr;
        delete timed;
        return result;
    };
    factory.uninit = &UninitCoreEngine;
    testing::SiteFixture site;
    if (!benchsupport::loginSimulatedRecorder(site, kDevice, kChannels, recordings, &factory))
        return 1;
    CCommon *facade = CCommon::instance();
    SqlLogDatabase::instance()->openDatabase();

    PlaybackWidget page;
    page.resize(1200, 800);
    page.show();
    DeviceVideoWidget *panel = page.devicePanel();
    panel->startEdit()->setDateTime(QDateTime(first, QTime(0, 0)));
    panel->stopEdit()->setDateTime(QDateTime(first.addDays(1), QTime(23, 59, 59)));
    VideoDownloadWidget &manager = *panel->downloadManager();
    pumpUntil([] { return false; }, 1000, true);
    facade->StartNoticeTimer();

    report("downloads alone", downloadOnce(manager, firstRecording, 0));

    // The search beside the second run: its replies, and when its busy indicator went (at
    // its last reply, or when the page gave up on a search that stalled).
    QElapsedTimer searchTime;
    double busyGoneS = -1;
    int searchReplies = 0;
    QObject::connect(facade, &CCommon::signalDeviceNotice, &page, [&searchReplies](void *p) {
        searchReplies += static_cast<DEVICENOTICE *>(p)->type == LOT_PlayBack_QueryRecord;
    });
    QTimer busyWatch;
    QObject::connect(&busyWatch, &QTimer::timeout, &page, [&] {
        if (busyGoneS < 0 && !page.busyIndicator()->isVisible())
            busyGoneS = searchTime.nsecsElapsed() / 1e9;
    });
    report("downloads beside a 36-channel search",
           downloadOnce(manager, firstRecording + 3600, 100, [&] {
               for (int way = 1; way <= kChannels; ++way)
                   panel->deviceTree()->setChannelChecked(kDevice, way, 1, true);
               searchTime.start();
               QMetaObject::invokeMethod(panel, "onClickSearchRecord");
               busyWatch.start(20);
           }));
    pumpUntil([&] { return busyGoneS >= 0; }, 120000, false);
    const int atBusyGone = searchReplies;
    pumpUntil([] { return false; }, 10000, false);
    std::printf("the search beside them: busy indicator gone after %.2f s with %d replies in "
                "(%d after 10 s more); alone it takes about 7.5 s for 72\n",
                busyGoneS, atBusyGone, searchReplies);
    return 0;
}

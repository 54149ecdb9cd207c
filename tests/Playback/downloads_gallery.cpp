// Shows the download manager for a look by eye (screenshots under Xvfb):
// downloads_gallery downloading|downloaded. "downloading": tasks of the demo recorder
// "nvr-main" waiting, started, at 40 % and at 99 %, with the overall bar. "downloaded": after
// two tasks ended, one completed ("Downloaded") and one stalled ("Break off").
// Runs in a temporary folder of its own against the playback model of the tests.
#include "DownloadFilesTest.h"
#include "DownloadQueueTest.h"
#include "RegistryTestSupport.h"

#include "Downloads/DownloadDetailWidget.h"
#include "Downloads/DownloadTaskQueue.h"
#include "Downloads/VideoDownloadWidget.h"

#include "Database/SqlLogDatabase.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "Widgets/TickTimer.h"
#include "lumora/Clock.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

constexpr int kRecorder = 31; // "nvr-main" of the demo site

TaskDownInfo demoTask(int channel, int n)
{
    TaskDownInfo task = downloadqueuetest::taskOf(QStringLiteral("A%1").arg(n));
    task.devId = kRecorder;
    task.chanId = channel;
    return task;
}

void report(const TaskDownInfo &task, int percent)
{
    QString folder;
    GlobalDataCenter::instance()->downFilePath(folder);
    downloadqueuetest::sendNotice(LOT_PlayBack_DownloadProgress, task, 1, percent,
                                  folder + QLatin1Char('/') + DownloadTaskQueue::taskName(task));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    const QString mode = app.arguments().value(1, QStringLiteral("downloading"));
    QTemporaryDir home;
    QDir::setCurrent(home.path());
    downloadtest::hookMessageBox();
    downloadtest::installEngine();
    lumora::ScopedManualClock clock(downloadqueuetest::kBase + 3600);
    SqlLogDatabase::instance()->openDatabase();
    CCommon::instance()->SetCurrentUser(QStringLiteral("admin"), QByteArray(), 0);

    CDevManager::setLogoutPauseMs(0);
    DeviceInfo recorder = registrytest::device(kRecorder, QStringLiteral("nvr-main"), 3, 16);
    CDevManager::instance()->addDevice(recorder, true);

    VideoDownloadWidget dialog;
    const QList<TaskDownInfo> tasks = {demoTask(1, 1), demoTask(1, 2), demoTask(2, 1),
                                       demoTask(3, 1), demoTask(4, 1), demoTask(5, 1)};
    for (TaskDownInfo task : tasks)
        dialog.addTask(task);
    // Channel 1: the first started at 40 %, the second waiting; channel 2 started, no report
    // yet; channel 3 at 99 %; channels 4 and 5 run to their ends below.
    dialog.runningView()->startAllButton()->click();
    report(tasks.at(0), 40);
    report(tasks.at(3), 99);
    report(tasks.at(5), 60);
    if (mode == QLatin1String("downloaded")) {
        report(tasks.at(4), 100);
        clock->advanceMs(31 * 1000);
        dialog.checkTimer()->tick();
        // One stall for the picture: the clock stands, the timer would find the next one.
        dialog.checkTimer()->stop();
        dialog.setCurrentIndex(1);
    }
    dialog.show();
    return app.exec();
}

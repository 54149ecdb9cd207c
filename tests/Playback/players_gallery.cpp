// Shows the player dialog, the save-as dialog and the finished downloads for a look by eye
// (screenshots under Xvfb): players_gallery save|file|live|event|finished.
// "save": a copy held half way. "file": a ".dav" the engine records from the demo camera
// "cam-gate" for four seconds, then played on the file page (from about 8 s on), again at its
// end. "live": the camera on the live page. "event": an event of the demo recorder "nvr-main"
// on the recorded page. "finished": the finished view with rows of "nvr-main", finished and broken off.
// Runs in a temporary folder of its own; the demo site answers on free ports.
#include "DownloadFilesTest.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "Downloads/DownloadFinishedWidget.h"
#include "Players/DownloadProgressDialog.h"
#include "Players/EventRecordvideoWidget.h"
#include "Players/PlayCtrlBar.h"
#include "Players/PlayFileVideoWidget.h"
#include "Widgets/PushButton.h"
#include "Players/VideoDisplayWidget.h"
#include "Players/WorkThread.h"

#include "Database/SqlLogDatabase.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "Records/EventDBInfo.h"

#include <QDir>
#include <QSemaphore>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

// The ids also appear in file names: the "save" copy starts with "32_", and the stored downloads
// start with "31_".
constexpr int kRecorder = 31;
constexpr int kGate = 32;

void addDemoDevice(int id, const QString &name, int port, int vendor, int channels)
{
    DeviceInfo device = registrytest::device(id, name, 40 + id, channels, 1);
    device.port = port;
    device.user = QStringLiteral("admin");
    device.passwd = QStringLiteral("demo1234");
    device.manufactory = vendor;
    CDevManager::instance()->addDevice(device, true);
    CCommon::instance()->LoginDevice(device, true);
}

// Taking the array by reference lets the compiler supply N, so a plain pointer is rejected. At
// most N - 1 bytes are copied over a zeroed field, which keeps the terminator: 20 bytes hold a
// "yyyy-MM-dd hh:mm:ss" stamp of 19 characters in full, and a longer text is cut.
template <size_t N>
void setText(char (&field)[N], const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), std::min(size_t(bytes.size()), N - 1));
}

// Fills the log database and the download folder with matching entries. It has to run after the
// change to the temporary folder and before the finished view reloads its rows.
void storeDownloads()
{
    SqlLogDatabase::instance()->openDatabase();
    const QDateTime start = QDateTime::currentDateTime().addSecs(-7200);
    QString folder;
    GlobalDataCenter::instance()->downFilePath(folder);
    QDir().mkpath(folder);
    for (int channel = 1; channel <= 4; ++channel) {
        // Steps of five minutes from two hours ago: channel 1 starts 6900 seconds before now,
        // channel 4 6000 seconds before.
        const QDateTime from = start.addSecs(channel * 300);
        DownloadDBInfo record;
        // The channel is written zero-based here but stored one-based in chanid, so channel 1
        // gives "31_0_" followed by start and stop.
        const QString name = QStringLiteral("%1_%2_%3_%4")
                                 .arg(kRecorder)
                                 .arg(channel - 1)
                                 .arg(from.toString(QStringLiteral("yyyyMMddhhmmss")))
                                 .arg(from.addSecs(120).toString(QStringLiteral("yyyyMMddhhmmss")));
        setText(record.name, name);
        setText(record.time, from.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        record.start = int(from.toSecsSinceEpoch());
        // Must agree with the 120 seconds used for the stop time in the name.
        record.stop = record.start + 120;
        // Channel 3 stops at 62 % and so is the row that was broken off; it gets no file below.
        record.pos = channel == 3 ? 62 : 100;
        record.devid = kRecorder;
        record.chanid = channel;
        SqlLogDatabase::instance()->addDownload(record);
        if (record.pos == 100)
            downloadtest::writeRecording(folder + QLatin1Char('/') + name + ".dav", 1);
    }
}

} // namespace

// Each mode only prepares widgets and timers; the delayed steps run inside app.exec(). They
// capture local variables by reference, which holds because those variables live until after the
// loop has ended.
int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    // An unknown word ends in the last branch below, just as "file" does.
    const QString mode = app.arguments().value(1, QStringLiteral("file"));
    QTemporaryDir home;
    // Done before a database is opened or a recording written, because relative paths follow the
    // current folder.
    QDir::setCurrent(home.path());
    downloadtest::hookMessageBox();

    testing::SiteFixture site;
    if (!site.startDemo()) {
        qCritical("demo site: %s", qPrintable(site.error));
        return 1;
    }
    // Has to come before the logins, which go through this engine.
    registrytest::installRealEngine();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance()->StartNoticeTimer();
    addDemoDevice(kRecorder, QStringLiteral("nvr-main"), site.port("nvr-main"), 1, 16);
    addDemoDevice(kGate, QStringLiteral("cam-gate"), site.port("cam-gate"), 3, 1);

    // Built in every mode, but "save" and "finished" leave it hidden.
    auto dialog = std::make_unique<VideoDisplayWidget>();
    dialog->move(40, 40);
    std::unique_ptr<DownloadProgressDialog> save;
    std::unique_ptr<DownloadFinishedWidget> finished;
    // Starts without permits, so the first acquire() blocks until the release at the end of main.
    QSemaphore hold;
    QTimer again;
    const QString videos = QDir::current().absoluteFilePath(QStringLiteral("videos"));
    QDir().mkpath(videos);

    if (mode == QLatin1String("save")) {
        downloadtest::writeRecording(QStringLiteral("32_0_20260101000000.dav"), 3, 5 * 1048576);
        save = std::make_unique<DownloadProgressDialog>();
        // Held after two of five chunks: the bar stands at 40 %.
        int chunks = 0;
        // Set before startCopy(), or the copy could be past its second chunk before the hook is in
        // place.
        save->copyThread()->setPause([&hold, &chunks](int) {
            if (++chunks == 2)
                hold.acquire();
        });
        save->move(80, 80);
        save->startCopy(QStringLiteral("32_0_20260101000000.dav"),
                        QDir::current().absoluteFilePath(QStringLiteral("gate clip.dav")));
        save->show();
    } else if (mode == QLatin1String("finished")) {
        storeDownloads();
        finished = std::make_unique<DownloadFinishedWidget>();
        finished->resize(640, 400);
        finished->move(40, 40);
        finished->reloadDownloads();
        finished->show();
    } else if (mode == QLatin1String("live")) {
        dialog->setPlayerPage(VideoDisplayWidget::kLivePage);
        dialog->show();
        // The dialog is the timer's context object, so the call is dropped if the dialog is gone
        // by then.
        QTimer::singleShot(2000, dialog.get(), [&dialog] { dialog->previewChannel(kGate, 1); });
    } else if (mode == QLatin1String("event")) {
        dialog->setPlayerPage(VideoDisplayWidget::kRecordPage);
        dialog->show();
        QTimer::singleShot(2500, dialog.get(), [&dialog] {
            // Value-initialised, so the fields not set below are zero.
            EventDBInfo event{};
            event.devId = kRecorder;
            event.chanId = 1;
            setText(event.alarmTime, QDateTime::currentDateTime()
                                         .addSecs(-3600)
                                         .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            dialog->recordPage()->setEvent(&event);
            dialog->recordPage()->onClickedPlay();
        });
    } else {
        // The camera records for four seconds, then its file plays, again at every end.
        dialog->setPlayerPage(VideoDisplayWidget::kLivePage);
        dialog->show();
        QTimer::singleShot(2500, dialog.get(), [&dialog] { dialog->previewChannel(kGate, 1); });
        // Recording begins one second after the preview and stops at 7.5 seconds, which makes the
        // four seconds.
        QTimer::singleShot(3500, [videos] {
            CCommon::instance()->StartRealRecord(1, 0, kGate, videos + QLatin1Char('/'), 0, 1);
        });
        QTimer::singleShot(7500, dialog.get(), [&dialog, &again, videos] {
            CCommon::instance()->StopRealRecord(1, 0, kGate, 1);
            // The live page is left before the same dialog is switched to the file page.
            dialog->onSlotExitDialog();
            const QStringList files = QDir(videos).entryList({QStringLiteral("*.dav")});
            // With no file the repeat timer is never started, and the program stays open without
            // playing.
            if (files.isEmpty()) {
                qCritical("no recording");
                return;
            }
            const QString file = QDir(videos).absoluteFilePath(files.first());
            dialog->setPlayerPage(VideoDisplayWidget::kFilePage);
            dialog->show();
            dialog->playFile(file);
            // The path is captured by value because this lambda outlives the timer callback that
            // creates it.
            QObject::connect(&again, &QTimer::timeout, dialog.get(), [&dialog, file] {
                PlayCtrlBar *bar = dialog->filePage()->controlBar();
                // The play button being on top is taken as the sign that playback has ended. With
                // a check every 500 ms, the next run starts up to half a second after the end.
                if (bar->playPages()->currentWidget() == bar->playButton())
                    dialog->playFile(file);
            });
            again.start(500);
        });
    }
    const int result = app.exec();
    // Frees a copy thread still waiting in the pause hook, so that destroying the save dialog
    // cannot hang on it. One permit would do, and in the other modes the extra ones have no
    // effect.
    hold.release(8);
    // Reset by hand because hold is declared after save and would otherwise be destroyed first,
    // while the copy thread may still use it. The widgets also have to go before the singletons
    // they work with.
    save.reset();
    finished.reset();
    dialog.reset();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    return result;
}

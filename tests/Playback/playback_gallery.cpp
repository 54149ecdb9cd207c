// Shows the playback page for a look by eye (screenshots under Xvfb):
// playback_gallery [demo] [gate] [float] [busy] [play [pause|step|faster|sync]]
//                  [mark|cut|cutdone|planview|local].
// Without "demo" the playback model answers: channels 1 to 3 of a recorder "nvr-main" with 50
// minutes of every hour over the last two days, and the camera "cam-gate", which has no
// recordings, in window 4. With "demo" the demo site (Sim/devsim/demo.json, on free ports)
// answers through the real engine and facade: channels 1 to 4 of "nvr-main" over the last two
// days, or with "gate" channel 1 of "cam-gate" beside them. "float" shows the page floating
// with its own title bar and status bar; "busy" holds the model's replies, so that the busy
// ring turns over the page. "play" double-clicks 10:00 (or the first recorded minute after it)
// on row 1 of the day shown once the search is done, so that every window plays from there;
// then "pause", "step", "faster" or "sync" (the other windows follow window 1) a few seconds
// later. "mark" adds marks on row 2 once the search is done; "cut" turns cut mode on for
// window 1 and picks 10:00 on its row; "cutdone" then ends it, which queues the task, and opens
// the download manager; "planview" double-clicks a plan view "Demo" of the four channels;
// "local" lists local recordings and downloads of the recorder's channel 1 on "Local record".
// Run it in a folder of its own: the stores and "config.ini" are opened there.
#include "PlaybackPageTest.h"

#include "LocalInfoWidget.h"

#include "Database/PlanViewDatabase.h"
#include "Widgets/PushButton.h"
#include "Widgets/TabWidget.h"
#include "Widgets/ViewWidget.h"

#include "SiteFixture.h"

#include "ICoreEngine.h"
#include "RegistryTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <memory>

using namespace playbacktest;

namespace {

constexpr int kDemoRecorder = 31;
constexpr int kDemoGate = 32;
constexpr int kDemoGroup = 9;

void addDemoDevice(int id, const QString &name, int port, int vendor, int channels)
{
    DeviceInfo device = siteDevice(id, name, channels);
    device.port = port;
    device.passwd = QStringLiteral("demo1234");
    device.manufactory = vendor;
    device.myGroup = kDemoGroup + id;
    CDevManager::instance()->addDevice(device, true);
    CCommon::instance()->LoginDevice(device, true);
}

void mouseOnRows(ChannelWindowWidget *rowsWidget, QEvent::Type type, const QPointF &pos)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                      ? Qt::MouseButtons(Qt::NoButton)
                                      : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, pos, rowsWidget->mapToGlobal(pos.toPoint()), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(rowsWidget, &event);
}

// Selects row 1 and double-clicks it at 10:00, or at the first minute after it with a record.
void pickOnRowOne(PlaybackWidget *page)
{
    ChannelWindowWidget *rowsWidget = rows(page);
    QDateTime time(page->timeLine()->selectedDate(), QTime(10, 0));
    for (int minute = 0; minute < 120 && !page->timeLine()->hasRecord(1, time, time); ++minute)
        time = time.addSecs(60);
    const QPointF point(rowsWidget->timeToX(time) + 1, 15);
    mouseOnRows(rowsWidget, QEvent::MouseButtonPress, point);
    mouseOnRows(rowsWidget, QEvent::MouseButtonRelease, point);
    mouseOnRows(rowsWidget, QEvent::MouseButtonDblClick, point);
}

void controlWindowOne(PlaybackWidget *page, const QString &control)
{
    RealTimeMonitor *grid = page->grid();
    if (control == QLatin1String("pause"))
        emit grid->pausePlayback();
    else if (control == QLatin1String("step"))
        emit grid->prevPlayback();
    else if (control == QLatin1String("faster"))
        emit grid->speedAdd();
    else if (control == QLatin1String("sync"))
        emit grid->synchroPlayback();
}

void storeDemoPlanView(int recorder, int gate)
{
    PlanViewDatabase store;
    store.openDatabase();
    store.createTables();
    store.delPlanView(1);
    store.delChannelBindByPlanviewId(1);
    PlanViewDBInfo view;
    view.planviewId = 1;
    view.name = QStringLiteral("Demo");
    view.wndNum = 4;
    view.switchState = 0;
    store.addPlanView(view);
    const int devices[] = {recorder, recorder, recorder, gate};
    const int channels[] = {1, 2, 3, 1};
    for (int window = 1; window <= 4; ++window) {
        ChannelBindDBInfo bind;
        bind.wndIndex = window;
        bind.deviceId = devices[window - 1];
        bind.waynum = channels[window - 1];
        bind.planViewId = 1;
        store.addChannelBind(bind);
    }
}

// Recordings and downloads of the recorder's channel 1 in the folders the list reads.
QStringList localFiles(int recorder, const QDate &day)
{
    QStringList paths;
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("video"));
    QDir().mkpath(folder);
    for (int i = 0; i < 5; ++i) {
        const QDateTime start(day, QTime(8 + i, 15));
        const QString path = QStringLiteral("%1/%2_0_%3%4.dav")
                                 .arg(folder).arg(recorder)
                                 .arg(start.toString(QStringLiteral("yyyyMMddhhmmss")),
                                      i >= 3 ? QStringLiteral("_")
                                                   + start.addSecs(300).toString(
                                                       QStringLiteral("yyyyMMddhhmmss"))
                                             : QString());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray((i + 1) * 180000, 'v'));
        paths << path;
    }
    return paths;
}

void selectWindow(PlaybackWidget *page, int window)
{
    page->grid()->setSelectedWnd(window);
    page->onSlotWindowSelect(window);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    const QStringList args = app.arguments().mid(1);
    const bool demo = args.contains(QStringLiteral("demo"));
    hookMessageBox();
    const QDate today = QDate::currentDate();

    testing::SiteFixture site;
    int recorder = kRecorder;
    int gate = kCamera;
    if (demo) {
        if (!site.startDemo()) {
            qCritical("demo site: %s", qPrintable(site.error));
            return 1;
        }
        registrytest::installRealEngine();
        CCommon::instance()->StartNoticeTimer();
        addDemoDevice(kDemoRecorder, QStringLiteral("nvr-main"), site.port("nvr-main"), 1, 16);
        addDemoDevice(kDemoGate, QStringLiteral("cam-gate"), site.port("cam-gate"), 3, 1);
        recorder = kDemoRecorder;
        gate = kDemoGate;
    } else {
        installEngine();
        registerSite();
        for (int channel = 1; channel <= 3; ++channel)
            engine()->setRecordsEvery(kRecorder, channel,
                                      QDateTime(today.addDays(-1), QTime(0, 0)).toSecsSinceEpoch(),
                                      50 * 60, 3600, 48);
        engine()->holdReplies(args.contains(QStringLiteral("busy")));
    }

    auto frame = std::make_unique<QueryRecordWidget>();
    frame->resize(1240, 860);
    frame->move(20, 20);
    if (args.contains(QStringLiteral("float")))
        frame->floatAsWindow();
    frame->show();
    QCoreApplication::processEvents();

    DeviceVideoWidget *panel = frame->playbackPage()->devicePanel();
    const bool withGate = !demo || args.contains(QStringLiteral("gate"));
    tickChannels(panel, recorder, 1, withGate ? 3 : 4);
    if (withGate)
        tickChannels(panel, gate, 1, 1);
    setSpan(panel, QDateTime(today.addDays(-1), QTime(0, 0)),
            QDateTime(today, QTime(23, 59, 59)));
    PlaybackWidget *shown = frame->playbackPage();
    const QDate yesterday = today.addDays(-1);
    if (args.contains(QStringLiteral("planview"))) {
        storeDemoPlanView(recorder, gate);
        panel->CollapseOrgTree();
        QTimer::singleShot(demo ? 2500 : 0, panel, [panel] {
            emit panel->currentSelectPlanviewId(1);
            emit panel->planviewDoubleClicked(ViewWidget::planViewCode(1));
        });
    } else if (args.contains(QStringLiteral("local"))) {
        DeviceInfo device = siteDevice(recorder, QStringLiteral("nvr-main"), 3);
        device.myGroup = 0;
        CDevManager::instance()->addDevice(device, true);
        shown->tabWidget()->setCurrentIndex(1);
        emit shown->tabWidget()->currentChanged(1);
        shown->localFiles()->fillTable(localFiles(recorder, today));
        shown->localFiles()->table()->selectRow(1);
    } else {
        // The demo devices log in first; the search starts a moment later.
        QTimer::singleShot(demo ? 2500 : 0, panel, [panel] {
            QMetaObject::invokeMethod(panel, "onClickSearchRecord");
        });
    }
    if (args.contains(QStringLiteral("mark"))) {
        QTimer::singleShot(demo ? 6000 : 1500, shown, [shown, yesterday] {
            shown->onSlotNewMarkTime(2, QDateTime(yesterday, QTime(10, 30)), true);
            shown->onSlotNewMarkTime(2, QDateTime(yesterday, QTime(15, 10)), true);
        });
    }
    if (args.contains(QStringLiteral("cut")) || args.contains(QStringLiteral("cutdone"))) {
        grantDownloads(true);
        QTimer::singleShot(demo ? 6000 : 1500, shown, [shown, panel] {
            selectWindow(shown, 1);
            QMetaObject::invokeMethod(panel, "onClickCutRecord");
            pickOnRowOne(shown);
        });
    }
    if (args.contains(QStringLiteral("cutdone"))) {
        QTimer::singleShot(demo ? 8000 : 2500, shown, [panel] {
            QMetaObject::invokeMethod(panel, "onClickCutRecord");
            QMetaObject::invokeMethod(panel, "onClickDownRecord");
        });
    }
    const int play = args.indexOf(QStringLiteral("play"));
    if (play >= 0) {
        PlaybackWidget *page = frame->playbackPage();
        const QString control = args.value(play + 1);
        QTimer::singleShot(demo ? 6000 : 1500, page, [page] { pickOnRowOne(page); });
        QTimer::singleShot(demo ? 9000 : 3000, page,
                           [page, control] { controlWindowOne(page, control); });
    }
    QTimer pump;
    if (!demo) {
        QObject::connect(&pump, &QTimer::timeout, [] { engine()->drainNotices(); });
        pump.start(100);
    }
    const int result = app.exec();
    frame.reset();
    CCommon::destroyInstance();
    return result;
}

// Shows the wall page in the live area for a look by eye (screenshots under Xvfb), over the
// demo site and the demo's walls: "Main wall" with dec-wall's two screens, screen "1" holding
// a 4-window scene with cam-gate and cam-lobby, window 1 selected and the bind table open.
// Arguments: "split" switches to "Split wall" (dec-split's 4-window split); "roll" then rolls
// the plan view "Demo" on it.
#include "WallPageTest.h"

#include "DemoSeed.h"
#include "RealTimeMonitor.h"
#include "SiteFixture.h"
#include "TriangleSwitchButton.h"

#include "Database/SqlDeviceDatabase.h"
#include "MetaTypes.h"

#include <QDir>
#include <QTimer>

using namespace wallpagetest;

namespace {

constexpr int kGate = 1;
constexpr int kLobby = 2;
constexpr int kWallDecoder = 5;
constexpr int kSplit = 6;

// An empty model stands for a camera, which gets one video input; the decoders pass a model and
// keep the input count that siteDevice() gave them.
DeviceInfo demoDevice(int id, const QString &name, int port, int vendor,
                      const QString &model = QString())
{
    DeviceInfo d = registrytest::siteDevice(id, name, port, QStringLiteral("demo1234"), model);
    d.manufactory = vendor;
    if (model.isEmpty())
        d.videoInNum = 1;
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    // The databases are opened by relative name in the shared temporary directory, so they outlive
    // a run; that is why old files are removed further down.
    QDir::setCurrent(QDir::tempPath());
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    // Has to come before startDemo(), which builds the path of the demo config from this variable.
    qputenv("LUMORA_SOURCE_DIR", LUMORA_SOURCE_DIR);
    testing::SiteFixture site;
    if (!site.startDemo()) {
        qWarning("wallpage_gallery: %s", qPrintable(site.error));
        return 1;
    }
    registrytest::installRealEngine();
    CCommon *facade = CCommon::instance();
    WallRequesters::instance();
    hookTitledMessages();
    NvdDataManager::instance();

    // The instance is dropped before its file is deleted, so the next instance() call starts
    // without devices left by an earlier run.
    SqlDeviceDatabase::release();
    QFile::remove(QString::fromLatin1(SqlDeviceDatabase::kFileName));
    // The port is asked from the running site, because startDemo() replaces the config's fixed
    // ports with free ones.
    SqlDeviceDatabase::instance()->addDevice(
        demoDevice(kGate, QStringLiteral("cam-gate"), site.port("cam-gate"), 3));
    SqlDeviceDatabase::instance()->addDevice(
        demoDevice(kLobby, QStringLiteral("cam-lobby"), site.port("cam-lobby"), 2));
    SqlDeviceDatabase::instance()->addDevice(demoDevice(
        kWallDecoder, QStringLiteral("dec-wall"), site.port("dec-wall"), 1,
        QStringLiteral("VDU4470")));
    SqlDeviceDatabase::instance()->addDevice(demoDevice(
        kSplit, QStringLiteral("dec-split"), site.port("dec-split"), 1,
        QStringLiteral("KV_VDU_5810")));
    CDevManager *registry = CDevManager::instance();
    // Reads the devices added above, so it must follow them. The login slot is then called
    // directly, and step 0 below waits for the devices to come online.
    registry->loadFromDatabase();
    registry->SlotLoginTimer();
    walltest::freshStore();
    QFile::remove(QStringLiteral("db_viewplan.db"));
    QString error;
    if (!seedDemoWalls(&error)) {
        qWarning("wallpage_gallery: %s", qPrintable(error));
        return 1;
    }
    // The first argument is the id that the "roll" mode later passes to setPlanViewId(). The row
    // must be written before LoadPlanViews() reads it.
    writePlanView(1, QStringLiteral("Demo"), 4, kGate, {1, 3}, 10);
    facade->LoadPlanViews();
    facade->SetLivePanelMode(1);
    int mainWall = 0;
    int splitWall = 0;
    QList<TvWallInfo> walls;
    TvWallManage::instance()->getTvWalls(walls);
    // The conditional picks which variable to assign: a wall with a positive master is taken as
    // the main one, any other as the split one. With several of a kind, the last in the list wins.
    for (const TvWallInfo &wall : qAsConst(walls))
        (wall.master > 0 ? mainWall : splitWall) = wall.id;

    registerVideoWallPages();
    RealTimeMonitor area;
    area.setMonitorIndex(1);
    area.resize(1100, 760);
    area.move(20, 20);
    area.show();
    // The cast is unchecked, so the page registered just above has to be a TvWallViewScreen.
    auto *page = static_cast<TvWallViewScreen *>(area.tvWallPage());

    QTimer drain;
    QObject::connect(&drain, &QTimer::timeout, [] { registrytest::drainNotices(); });
    drain.start(50);

    int step = 0;
    QTimer steps;
    // Runs one step per tick. A return leaves step unchanged, so the same case is tried again 300
    // ms later; a break moves on. Waiting this way keeps the event loop free for logins, replies
    // and painting. The captured locals stay valid because main remains in exec() while the timer
    // runs.
    QObject::connect(&steps, &QTimer::timeout, [&] {
        switch (step) {
        case 0: {
            if (!registry->isDeviceOnline(kWallDecoder) || !registry->isDeviceOnline(kSplit)
                || !registry->isDeviceOnline(kGate))
                return;
            DeviceInfo gate;
            DeviceInfo lobby;
            registry->getDevice(kGate, &gate);
            registry->getDevice(kLobby, &lobby);
            auto *scene = wallsources::newBlock<DecoderScene>();
            scene->windowCount = 4;
            // Lays out a 2 by 2 grid over an area 4096 wide and 8192 high. Window 3, for example,
            // gets left 2048, top 4096, right 4096 and bottom 8192.
            for (int i = 0; i < 4; ++i) {
                SceneWindow &w = scene->windows[i];
                w.index = i;
                w.left = (i % 2) * 2048;
                w.top = (i / 2) * 4096;
                w.right = w.left + 2048;
                w.bottom = w.top + 4096;
            }
            // Only windows 0 and 1 get a source, the gate and the lobby camera; windows 2 and 3
            // stay in the scene without one.
            for (int i = 0; i < 2; ++i) {
                TvWallBindSource one{};
                const DeviceInfo &camera = i == 0 ? gate : lobby;
                std::strcpy(one.address, camera.ip.toLatin1().constData());
                one.port = camera.port;
                one.dwellTime = 20;
                one.protocol = wallblocks::protocolOfVendor(camera.manufactory);
                wallblocks::toSceneSource(one, scene->windows[i].sources[0]);
                scene->windows[i].sourceCount = 1;
            }
            facade->ControlScenePlay(1, scene, QStringLiteral("1"),
                                     QString::number(kWallDecoder), 0, 0);
            // The split is set before a camera is sent to window 1 of it.
            facade->SetDecoderSplitMode(1, 4, kSplit, false);
            auto *details = wallsources::newBlock<TvWallBindDetails>();
            wallsources::cameraSource(*details, 1, gate, 0, 20, 0);
            facade->DecoderPlayWindow(details, kSplit, 1, 0);
            // Asks for the decoder's state after the scene was sent; step 1 polls until the result
            // can be found under the device id written as text.
            NvdDataManager::instance()->refreshDecoderInfo(kWallDecoder);
            break;
        }
        case 1:
            if (!NvdDataManager::instance()->findVirtualInfo(QString::number(kWallDecoder)))
                return;
            area.switchArea(1);
            break;
        case 2:
            // The empty check guards first(). The step then repeats until the screen reports the
            // scene's four windows, since window 1 is selected next.
            if (page->screens().isEmpty() || page->screens().first()->sceneWindowCount() < 4)
                return;
            page->screens().first()->manager()->select(1);
            // Emitted by hand in place of a user's click, so the page treats this screen as the
            // selected one before its bind table is opened.
            emit page->screens().first()->signalSelectedMe();
            page->ctrlBar()->bindSwitch()->arrow()->click();
            // "roll" needs "Split wall" as well, so both modes switch here; the rolling itself
            // waits for the next step.
            if (mode == "split" || mode == "roll")
                page->ctrlBar()->switchToTvwall(splitWall);
            break;
        case 3:
            // Rolling starts only once the newly selected screen shows its four windows; until
            // then "roll" returns and tries again. The other modes fall through and stop the timer
            // at once.
            if (mode == "roll" && page->selectedScreen()
                && page->selectedScreen()->manager()->shownCount() == 4) {
                page->setPlanViewId(1);
                area.setCurrentSelectPlanviewId(1);
                emit page->pollingSignal(true);
            } else if (mode == "roll") {
                return;
            }
            // The work is done, so the timer stops while the window stays open under exec().
            steps.stop();
            return;
        }
        ++step;
    });
    steps.start(300);
    Q_UNUSED(mainWall);
    return app.exec();
}

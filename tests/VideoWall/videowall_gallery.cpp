// Shows the video wall's screens for a look by eye (screenshots under Xvfb), over the demo
// site's decoders: a screen of "dec-wall" output "OUT-1" with a 4-window scene holding two
// cameras and one free window, and a screen of "dec-split" with the 9-window split devsim
// holds; cell 2 of the first is selected and flagged as the alarm window. With the argument
// "menu", the first screen's context menu is open too. With "config", the wall wizard's decoder
// output tree with both decoders opened beside its screen editor at 2 x 2, "OUT-1" and "OUT-2"
// bound and the top row joined, and the split and join bars above it, instead. With "nodes",
// dec-wall's node dialog opened as the device table opens it: an empty managed table, then
// Refresh and the two LAN nodes found, the first linked and the second refused; "nodes busy"
// stops at the running search.
// Later wall widgets add their views here.
#include "WallScreenTest.h"

#include "SiteFixture.h"

#include "Database/SqlDeviceDatabase.h"
#include "ConfigKeys.h"
#include "MetaTypes.h"

#include "DecodingTree.h"
#include "NVDConfigWidget.h"
#include "NVDOperatorWidget.h"
#include "VideoWallRegistration.h"
#include "Managers/VideoWallPages.h"
#include "TvWallCombineCtrlBar.h"
#include "TvWallPoorCtrBar.h"
#include "TvWallRichScreen.h"
#include "TvWallSmallScreen.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace wallscreentest;

namespace {

constexpr int kGate = 1;
constexpr int kLobby = 2;
constexpr int kWallDecoder = 5;
constexpr int kSplit = 6;
constexpr int kWallId = 1;

DeviceInfo demoDevice(int id, const QString &name, int port, int vendor,
                      const QString &model = QString())
{
    DeviceInfo d = registrytest::siteDevice(id, name, port, QStringLiteral("demo1234"), model);
    d.manufactory = vendor;
    if (model.isEmpty())
        d.videoInNum = 1;
    // The demo's decoders: dec-wall has four outputs, dec-split one.
    if (!model.isEmpty())
        d.videoOutNum = model.startsWith(QLatin1String("KV_VDU_5810")) ? 1 : 4;
    return d;
}

// The page the screens sit on, with a caption over each.
class GalleryPage : public FakeWallPage
{
public:
    GalleryPage()
    {
        setObjectName(QStringLiteral("galleryPage"));
        setStyleSheet(QStringLiteral("#galleryPage{ background:#3a3a3a; } QLabel{ color:#dddddd; }"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(16);
        for (const QString &caption : {QStringLiteral("dec-wall OUT-1, screen 5"),
                                       QStringLiteral("dec-split")}) {
            auto *column = new QVBoxLayout;
            column->addWidget(new QLabel(caption, this));
            auto *screen = new VirtualScreen(this);
            screen->setFixedSize(480, 360);
            column->addWidget(screen);
            row->addLayout(column);
            screens << screen;
        }
    }
    QList<VirtualScreen *> screens;
};

// The wizard's binding step as the configuration shows it: the tree, then the bars and the
// editor on the editor's dark surface.
class ConfigPage : public QWidget
{
public:
    ConfigPage()
    {
        setObjectName(QStringLiteral("configPage"));
        setStyleSheet(QStringLiteral("#configPage{ background:#383e4a; }"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        tree = new DecodingTree(this);
        tree->setFixedSize(200, 420);
        row->addWidget(tree);
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        splitBar = new TvWallPoorCtrBar(this);
        joinBar = new TvWallCombineCtrlBar(this);
        for (QWidget *bar : {static_cast<QWidget *>(splitBar), static_cast<QWidget *>(joinBar)}) {
            bar->setFixedHeight(TvWallRichScreen::kBarHeight);
            bar->setAutoFillBackground(true);
            QPalette palette = bar->palette();
            palette.setColor(QPalette::Window, QColor(67, 67, 67));
            bar->setPalette(palette);
            column->addWidget(bar);
        }
        editor = new TvWallRichScreen(this);
        editor->setFixedSize(640, 390);
        column->addWidget(editor);
        row->addLayout(column);
    }

    // The decoders' outputs are listed: bind two, join the top row.
    bool bindAndJoin()
    {
        const QList<QTreeWidgetItem *> walls = tree->findItems(QStringLiteral("dec-wall"),
                                                              Qt::MatchExactly);
        if (walls.isEmpty() || walls.first()->childCount() < 2)
            return false;
        tree->expandAll();
        TvWallInfo wall;
        wall.id = 2;
        wall.row = 2;
        wall.col = 2;
        wall.tvsize = 4;
        editor->setTvWall(wall);
        editor->setSplit(2, 2);
        for (int n = 1; n <= 2; ++n) {
            std::unique_ptr<QMimeData> drag(DecodingTree::dragData(walls.first()->child(n - 1)));
            editor->cell(n)->dropDecodeData(drag.get());
        }
        editor->showSplitBar(false);
        editor->setStepMode(1);
        QApplication::processEvents();
        const QPoint from = editor->cell(1)->geometry().center();
        const QPoint to = editor->cell(2)->geometry().center();
        press(editor, from, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        press(editor, to, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        press(editor, to, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        editor->onSlotJointScreenFunc();
        return true;
    }

    DecodingTree *tree = nullptr;
    TvWallPoorCtrBar *splitBar = nullptr;
    TvWallCombineCtrlBar *joinBar = nullptr;
    TvWallRichScreen *editor = nullptr;
};

// The node dialog of dec-wall run modally as the device table runs it, stepped along.
int showNodeDialog(CDevManager *registry, bool stopAtSearch)
{
    registerVideoWallPages();
    QTimer drain;
    QObject::connect(&drain, &QTimer::timeout, [] { registrytest::drainNotices(); });
    drain.start(50);
    QTimer waitOnline;
    QEventLoop online;
    QObject::connect(&waitOnline, &QTimer::timeout, [&] {
        if (registry->isDeviceOnline(kWallDecoder))
            online.quit();
    });
    waitOnline.start(100);
    online.exec();
    waitOnline.stop();

    QDialog *dialog = VideoWallPages::createNodeDialog(kWallDecoder);
    auto *nodes = qobject_cast<NVDConfigWidget *>(dialog);
    if (!nodes)
        return 1;
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setFixedSize(700, 480);
    dialog->move(20, 20);
    int step = 0;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        QTableWidget *online = nodes->onlineTable();
        switch (step) {
        case 0: // the master's node list is in and reconciled
            break;
        case 1:
            nodes->refreshButton()->click();
            if (stopAtSearch) {
                // The answer is left unread, so the search stays pending on screen.
                drain.stop();
                steps.stop();
                return;
            }
            break;
        case 2:
            if (nodes->isSearching() || online->rowCount() < 2)
                return;
            nodes->operatorOf(online, 0)->linkButton()->click();
            break;
        case 3:
            nodes->operatorOf(online, 0)->linkButton()->click();
            steps.stop();
            break;
        }
        ++step;
    });
    steps.start(1200);
    dialog->exec();
    delete dialog;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    QDir::setCurrent(QDir::tempPath());
    const bool withMenu = argc > 1 && QByteArray(argv[1]) == "menu";
    qputenv("LUMORA_SOURCE_DIR", LUMORA_SOURCE_DIR);
    testing::SiteFixture site;
    if (!site.startDemo()) {
        qWarning("videowall_gallery: %s", qPrintable(site.error));
        return 1;
    }
    registrytest::installRealEngine();
    CCommon *facade = CCommon::instance();
    WallRequesters::instance();
    hookMessageBox();

    SqlDeviceDatabase::release();
    QFile::remove(QString::fromLatin1(SqlDeviceDatabase::kFileName));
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
    registry->loadFromDatabase();
    if (argc > 1 && QByteArray(argv[1]) == "nodes") {
        QFile::remove(ConfigKeys::fileName);
        registry->SlotLoginTimer();
        walltest::freshStore();
        return showNodeDialog(registry, argc > 2 && QByteArray(argv[2]) == "busy");
    }
    if (argc > 1 && QByteArray(argv[1]) == "config") {
        // The decoder cache hears the logins and asks dec-wall for its outputs.
        NvdDataManager::instance();
        registry->SlotLoginTimer();
        walltest::freshStore();
        ConfigPage config;
        config.move(20, 20);
        config.show();
        QTimer drain;
        QObject::connect(&drain, &QTimer::timeout, [] { registrytest::drainNotices(); });
        drain.start(50);
        QTimer bind;
        QObject::connect(&bind, &QTimer::timeout, [&] {
            if (config.bindAndJoin())
                bind.stop();
        });
        bind.start(300);
        return app.exec();
    }
    registry->SlotLoginTimer();
    walltest::freshStore();
    {
        storetest::RawFile raw(walltest::file());
        walltest::addWall(raw, kWallId, QStringLiteral("Hall"), kWallDecoder);
        raw.exec(QStringLiteral("insert into virtualScreen values (1, 'hall', '5', ?, 0, 0, "
                                "8191, 8191, '#000', '')"),
                 {kWallId});
    }
    TvWallManage::instance()->reloadCaches();

    GalleryPage page;
    page.move(20, 20);
    page.show();
    VirtualScreen *wall = page.screens.at(0);
    VirtualScreen *split = page.screens.at(1);
    wall->setMasterDecoder(kWallDecoder);
    wall->setVirtualScreen(kWallId, kScreen, kWallRect);

    QTimer drain;
    QObject::connect(&drain, &QTimer::timeout, [] { registrytest::drainNotices(); });
    drain.start(50);

    int step = 0;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        switch (step) {
        case 0: {
            if (!registry->isDeviceOnline(kWallDecoder) || !registry->isDeviceOnline(kSplit))
                return;
            wall->setDecodingInfo(walltest::decoding(kWallDecoder, QStringLiteral("OUT-1"), 1,
                                                     kWallId));
            auto scene = std::make_unique<DecoderScene>();
            scene->windowCount = 4;
            for (int i = 0; i < 4; ++i) {
                SceneWindow &w = scene->windows[i];
                w.index = i;
                w.left = (i % 2) * 4096;
                w.top = (i / 2) * 4096;
                w.right = w.left + 4096;
                w.bottom = w.top + 4096;
            }
            wall->loadScene(scene.get());
            wall->onSlotMenuStopAllPlayingFunc();
            facade->SetDecoderSplitMode(1, 9, kSplit, false);
            auto *details = wallsources::newBlock<TvWallBindDetails>();
            DeviceInfo gate;
            registry->getDevice(kGate, &gate);
            wallsources::cameraSource(*details, 4, gate, 0, 20, 0);
            facade->DecoderPlayWindow(details, kSplit, 1, 4);
            break;
        }
        case 1: {
            auto gate = channelDrag(0, kGate, 1, 1);
            wall->dropData(gate.get(), cellCentre(wall, 1));
            auto lobby = channelDrag(0, kLobby, 1, 1);
            wall->dropData(lobby.get(), cellCentre(wall, 2));
            wall->toggleFreeWindowMode();
            wall->recoverTimer()->tick();
            drawRect(wall, QRect(200, 120, 150, 110));
            split->setDecodingInfo(walltest::decoding(kSplit, QStringLiteral("OUT-1"), 2,
                                                      kWallId));
            break;
        }
        case 2:
            if (wall->freeWindows().isEmpty()
                || wall->freeWindows().first()->decoderWindowNo() < 1024)
                return;
            {
                auto gate = channelDrag(0, kGate, 1, 1);
                wall->freeWindows().first()->dropData(gate.get());
                wall->toggleFreeWindowMode();
                wall->recoverTimer()->tick();
                wall->manager()->select(2);
                wall->onSlotMenuSetAsAlarmWindFunc();
                split->manager()->select(5);
                // The buttons show while the pointer is near the window's top.
                QMouseEvent near(QEvent::MouseMove, QPointF(60, 8), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(wall->freeWindows().first(), &near);
            }
            break;
        case 3:
            if (withMenu)
                wall->menu()->popup(wall->mapToGlobal(QPoint(120, 200)));
            steps.stop();
            return;
        }
        ++step;
    });
    steps.start(300);
    const int code = app.exec();
    return code;
}

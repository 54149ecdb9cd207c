// The virtual screen end to end: the real engine against the decoders of the simulated site. A
// scene decoder's screen "5" takes two cameras in its second window and a drawn free window,
// which closes again; a split-mode decoder's screen shows the split devsim holds and plays a
// camera dropped on it.

#include "WallSiteTest.h"

#include <QPushButton>

using namespace wallscreentest;

namespace {

const int kCamera = 1;
const int kWallDecoder = 2;
const int kSplit = 3;
const int kWallId = 5;

} // namespace

class WallScreenDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void screensDriveTheSimulatedDecoders();
};

void WallScreenDevsimTest::screensDriveTheSimulatedDecoders()
{
    testing::SiteFixture site;
    DeviceInfo cam;
    QVERIFY2(startDecoderSite(site, {kCamera, kWallDecoder, kSplit}, QByteArray(), &cam),
             qPrintable(site.error));
    CCommon *facade = CCommon::instance();
    hookMessageBox();
    using registrytest::drainNotices;

    walltest::freshStore();
    {
        storetest::RawFile raw(walltest::file());
        walltest::addWall(raw, kWallId, QStringLiteral("Hall"), kWallDecoder);
        raw.exec(QStringLiteral("insert into virtualScreen values (1, 'hall', '5', ?, 0, 0, "
                                "8191, 8191, '#000', '')"),
                 {kWallId});
    }
    TvWallManage::instance()->reloadCaches();

    FakeWallPage page;
    page.resize(kScreenSize);
    page.show();
    auto *screen = new VirtualScreen(&page);
    screen->resize(kScreenSize);
    screen->show();
    screen->setMasterDecoder(kWallDecoder);
    screen->setVirtualScreen(kWallId, kScreen, kWallRect);
    screen->setDecodingInfo(walltest::decoding(kWallDecoder, QStringLiteral("OUT-1"), 1, kWallId));
    // The page's part: the screen shows its four windows, which a stop writes to the decoder.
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
    screen->loadScene(scene.get());
    QApplication::processEvents();
    screen->onSlotMenuStopAllPlayingFunc();
    QTRY_VERIFY_WITH_TIMEOUT(site.command("decoder wall scene 5").contains(" windows=4 "), 20000);

    for (int channel : {1, 2}) {
        auto drag = channelDrag(0, kCamera, channel, 1);
        screen->dropData(drag.get(), cellCentre(screen, 2));
    }
    const QByteArray source = "127.0.0.1:" + QByteArray::number(cam.port);
    const QByteArray second = " window=1:0:4096,0,8192,4096:" + source + "/ch0/st0/dw20/p0;"
                              + source + "/ch1/st0/dw20/p0";
    QTRY_VERIFY2_WITH_TIMEOUT((drainNotices(),
                               site.command("decoder wall scene 5").contains(second)),
                              site.command("decoder wall scene 5").constData(), 20000);

    screen->toggleFreeWindowMode();
    screen->recoverTimer()->tick();
    drawRect(screen, QRect(100, 50, 80, 60));
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), !screen->freeWindows().isEmpty()
                              && screen->freeWindows().first()->decoderWindowNo() >= 1024),
                             20000);
    FreeOpenWidget *window = screen->freeWindows().first();
    const QByteArray opened = " window=" + QByteArray::number(window->decoderWindowNo())
                              + ":1:2048,1365,3665,2976:-";
    QVERIFY2(site.command("decoder wall scene 5").contains(opened),
             site.command("decoder wall scene 5").constData());
    QCOMPARE(screen->sceneWindowCount(), 5);
    emit window->closeButton()->clicked();
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), screen->freeWindows().isEmpty()), 20000);
    QVERIFY(!site.command("decoder wall scene 5").contains(opened));
    QCOMPARE(screen->sceneWindowCount(), 4);

    // Another operator leaves a 9-window split with two cameras in window 4.
    facade->SetDecoderSplitMode(1, 9, kSplit, false);
    auto *details = wallsources::newBlock<TvWallBindDetails>();
    for (int channel : {3, 4}) {
        auto one = std::make_unique<TvWallBindDetails>();
        wallsources::cameraSource(*one, 4, cam, channel - 1, 20, 0);
        wallsources::appendSource(*details, *one);
    }
    details->window = 4;
    facade->DecoderPlayWindow(details, kSplit, 1, 4);
    QTRY_VERIFY_WITH_TIMEOUT(site.command("decoder split split").contains(" windows=9 ")
                                 && site.command("decoder split split").contains("window=4:1"),
                             20000);
    auto *splitScreen = new VirtualScreen(&page);
    splitScreen->resize(kScreenSize);
    splitScreen->show();
    splitScreen->setDecodingInfo(walltest::decoding(kSplit, QStringLiteral("OUT-1"), 1, kWallId));
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), splitScreen->manager()->shownCount() == 9
                              && splitScreen->manager()->bindDetailsOf(5)->count == 2),
                             20000);
    QCOMPARE(splitScreen->manager()->bindDetailsOf(5)->sources[1].channel, 3);
    QCOMPARE(splitScreen->manager()->bindDetailsOf(4)->count, 0);
    QApplication::processEvents();
    auto drag = channelDrag(0, kCamera, 1, 1);
    splitScreen->dropData(drag.get(), cellCentre(splitScreen, 5));
    const QByteArray played = "window=4:" + source + "/ch2/st0/dw20/p0;" + source
                              + "/ch3/st0/dw20/p0;" + source + "/ch0/st0/dw20/p0";
    QTRY_VERIFY2_WITH_TIMEOUT((drainNotices(),
                               site.command("decoder split split").contains(played)),
                              site.command("decoder split split").constData(), 20000);
    QVERIFY(messages().isEmpty());

    delete splitScreen;
    delete screen;
    TvWallManage::destroyInstance();
    NvdDataManager::release();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

WALLSCREEN_TEST_MAIN(WallScreenDevsimTest)
#include "tst_wallscreen_devsim.moc"

// The video-wall page over the real facade and engine, devsim in-process, offscreen:
// - an 8 x 8 wall of 64 virtual screens on one simulated master, each screen holding a
//   16-window scene: the time from the page's scene read (after its 1000 ms delay) until every
//   screen has loaded its scene, and the process's resident memory before and after;
// - a split-mode decoder output of 36 windows, each with a source: the time from binding a
//   screen to it until every window shows its source. The facade takes one notice a 100 ms
//   tick, so the 37 replies (the split and 36 windows) take about 3.7 s at best.
// Usage: bench_video_wall

#include "BenchSupport.h"

#include "WallPageTest.h"
#include "WallSiteTest.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace wallpagetest;

namespace {

constexpr int kCameraId = 1;
constexpr int kMasterId = 2;
constexpr int kSplitId = 3;
constexpr int kBigWall = 1;
constexpr int kSplitWall = 2;
constexpr int kSide = 8;
constexpr int kSceneWindows = 16;
constexpr int kSplitWindows = 36;
constexpr int kWaitMs = 120000;

void writeBenchWalls()
{
    walltest::freshStore();
    storetest::RawFile raw(walltest::file());
    addWall(raw, kBigWall, QStringLiteral("Big"), kSide * kSide, kSide, kSide, 1, kMasterId);
    const int unit = 8192 / kSide;
    for (int i = 0; i < kSide * kSide; ++i) {
        const QString id = QString::number(i + 1);
        const int row = i / kSide;
        const int col = i % kSide;
        addDecoding(raw, i + 1, kBigWall, kMasterId, QStringLiteral("OUT-%1").arg(i + 1), i + 1,
                    id);
        addItem(raw, i + 1, kBigWall, row, col, 1, i, id, 1);
        addScreen(raw, i + 1, kBigWall, id,
                  QRect(QPoint(col * unit, row * unit), QPoint((col + 1) * unit, (row + 1) * unit)));
    }
    addWall(raw, kSplitWall, QStringLiteral("Split"), 1, 1, 1, 1, 0);
    addDecoding(raw, 100, kSplitWall, kSplitId, QStringLiteral("OUT-1"), 1, QString());
}

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > kWaitMs)
            return false;
        bench::runEvents(5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumora::initLumoraResources();
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    qputenv("LUMORA_SOURCE_DIR", LUMORA_SOURCE_DIR);
    testing::SiteFixture site;
    DeviceInfo camera;
    if (!startDecoderSite(site, {kCameraId, kMasterId, kSplitId}, QByteArray(), &camera)) {
        std::fprintf(stderr, "bench_video_wall: the site did not come up: %s\n",
                     qPrintable(site.error));
        return 1;
    }
    hookTitledMessages();
    CCommon *facade = CCommon::instance();
    writeBenchWalls();
    TvWallManage::instance()->reloadCaches();

    // Every screen of the big wall holds a 16-window scene with one source a window.
    for (int i = 1; i <= kSide * kSide; ++i) {
        auto *scene = wallsources::newBlock<DecoderScene>();
        scene->windowCount = kSceneWindows;
        for (int w = 0; w < kSceneWindows; ++w) {
            SceneWindow &window = scene->windows[w];
            window.index = w;
            window.right = 100;
            window.bottom = 100;
            window.sourceCount = 1;
            std::strcpy(window.sources[0].address, camera.ip.toLatin1().constData());
            window.sources[0].port = camera.port;
            window.sources[0].channel = w % 4;
        }
        facade->ControlScenePlay(1, scene, QString::number(i), QString::number(kMasterId), 0, 0);
    }
    // The split-mode output: 36 windows, a source in each.
    facade->SetDecoderSplitMode(1, kSplitWindows, kSplitId, false);
    for (int w = 0; w < kSplitWindows; ++w) {
        auto *details = wallsources::newBlock<TvWallBindDetails>();
        wallsources::cameraSource(*details, w + 1, camera, w % 4, 20, 0);
        details->window = w;
        facade->DecoderPlayWindow(details, kSplitId, 1, w);
    }
    const QByteArray lastScene = "decoder wall scene " + QByteArray::number(kSide * kSide);
    if (!waitFor([&] {
            registrytest::drainNotices();
            return site.command(lastScene).contains(" windows=16 ")
                && site.command("decoder split split").contains("window=35:");
        })) {
        std::fprintf(stderr, "bench_video_wall: devsim did not take the scenes\n");
        return 1;
    }
    registrytest::drainNotices();
    // From here on the facade takes one notice a 100 ms tick, as in the program.
    facade->StartNoticeTimer();

    const long rssBefore = bench::statusKib("VmRSS:");
    TvWallViewScreen page;
    page.resize(1600, 900);
    page.show();
    page.onSlotSwitchToTvwallFunc(kBigWall);
    QElapsedTimer timer;
    timer.start();
    page.delayTimer()->tick();
    const QList<VirtualScreen *> screens = page.screens();
    const bool loaded = waitFor([&] {
        for (VirtualScreen *screen : screens) {
            if (screen->sceneWindowCount() != kSceneWindows)
                return false;
        }
        return true;
    });
    const double sceneMs = timer.nsecsElapsed() / 1e6;
    bench::runEvents(200);
    const long rssAfter = bench::statusKib("VmRSS:");
    std::printf("8 x 8 wall: %d screens of %d-window scenes %s in %.0f ms after the page's "
                "1000 ms delay (%.0f ms with it)\n",
                int(screens.size()), kSceneWindows, loaded ? "loaded" : "NOT all loaded",
                sceneMs, sceneMs + 1000);
    std::printf("resident memory: %.1f MiB before the page, %.1f MiB after (+%.1f MiB, "
                "%.2f MiB a screen; 64 x 20 MB would be 1280 MB)\n",
                rssBefore / 1024.0, rssAfter / 1024.0, (rssAfter - rssBefore) / 1024.0,
                (rssAfter - rssBefore) / 1024.0 / screens.size());

    page.onSlotSwitchToTvwallFunc(kSplitWall);
    VirtualScreen *split = page.selectedScreen();
    timer.restart();
    split->setDecodingInfo(split->decodingInfo());
    const bool shown = waitFor([&] {
        if (split->manager()->shownCount() != kSplitWindows)
            return false;
        for (int w = 1; w <= kSplitWindows; ++w) {
            const TvWallBindDetails *details = split->manager()->bindDetailsOf(w);
            if (!details || details->count < 1)
                return false;
        }
        return true;
    });
    std::printf("split-mode output of %d windows: every source %s after %.0f ms (floor about "
                "%d ms: one notice a 100 ms tick for the split and each window)\n",
                kSplitWindows, shown ? "shown" : "NOT shown", timer.nsecsElapsed() / 1e6,
                (kSplitWindows + 1) * 100);
    page.hide();
    TvWallManage::destroyInstance();
    NvdDataManager::release();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    return loaded && shown ? 0 : 1;
}

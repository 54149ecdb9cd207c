// The e-map view under a stream of alarms, offscreen: two maps with 8000 x 6000 pictures and
// 200 cameras each; 50 notices a second alternating between cameras of both maps (four on the
// shown map, then one on the other). Prints the GUI thread's time per notice for a camera on
// screen and for a map switch (picture load included), and the peak memory.
// Usage: bench_emap_alarms [seconds, default 60]
#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlEMapDatabase.h"
#include "Database/StoreCommon.h"
#include "EMapGraphicsView.h"
#include "GlobalDataCenter.h"
#include "MetaTypes.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Device numbers are a base plus 0 to 199, with bases 1 and 1001, so more than 1000 cameras would
// make the two maps' numbers overlap.
constexpr int kCameras = 200;

// Sorts its own copy and takes the nearest rank for p from 0 to 1: with 100 values, p 0.99 gives
// 0.99 * 99 + 0.5 = 98.51, so index 98, and p 1.0 gives the largest.
double percentile(std::vector<double> values, double p)
{
    // Without this, size() - 1 would wrap round and the index would point into nothing.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5))];
}

// The kernel's high-water mark of resident memory, so it covers the whole run including setup; 0
// when it can't be read.
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

int storeMapWithCameras(const QString &name, int firstDevice, QColor colour)
{
    QImage picture(8000, 6000, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels.
    picture.fill(colour);
    const QString path = SqlEMapDatabase::pictureFolder() + QLatin1Char('/') + name + ".png";
    picture.save(path, "PNG", 9);
    MapDBInfo map;
    store::setFieldText(map.name, name);
    store::setFieldText(map.picture, path);
    map.parentMap = 0;
    SqlEMapDatabase::instance()->addMap(map);
    for (int i = 0; i < kCameras; ++i) {
        MapDevDBInfo camera;
        store::setFieldText(camera.name, QStringLiteral("cam-%1").arg(firstDevice + i));
        camera.deviceId = firstDevice + i;
        camera.channel = 1;
        // The id is read after addMap, which has to have set it by then.
        camera.mapId = map.id;
        // Rows of 20: camera 199 lands at 200 + 19 * 380 = 7420, 200 + 9 * 560 = 5240, inside the
        // picture. From 221 cameras on, y would pass 6000.
        camera.x = 200 + (i % 20) * 380;
        camera.y = 200 + (i / 20) * 560;
        SqlEMapDatabase::instance()->addMapDevice(camera);
    }
    return map.id;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumora::initLumoraResources();
    registerMetaTypes();
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    GlobalDataCenter::setApplicationDirectory(folder.path());
    SqlEMapDatabase::setApplicationDirectory(folder.path());
    QDir().mkpath(SqlEMapDatabase::pictureFolder());
    SqlEMapDatabase::instance()->openDatabase();
    CCommon::instance();
    storeMapWithCameras(QStringLiteral("north"), 1, QColor(200, 220, 200));
    storeMapWithCameras(QStringLiteral("south"), 1001, QColor(220, 200, 200));

    EMapGraphicsView view;
    view.resize(1280, 800);
    view.show();
    std::vector<double> onScreen;
    std::vector<double> switches;
    int sent = 0;
    // One notice per 20 ms tick. The run ends on this count, not on the clock, so slow dispatches
    // stretch it beyond the given seconds.
    const int total = seconds * 50;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Four on the shown map, then one on the other map.
        const int shownBase = view.currentMap().id == 1 ? 1 : 1001;
        const int otherBase = shownBase == 1 ? 1001 : 1;
        // True for sent = 4, 9, 14 and so on; with map 1 shown, sent = 4 addresses device 1001 + 4
        // = 1005.
        const bool switching = sent % 5 == 4;
        DEVICENOTICE notice;
        notice.type = 801;
        notice.deviceId = QString::number((switching ? otherBase : shownBase) + sent % kCameras);
        notice.channel = 1;
        // A sample is filed by whether the map id really changed, not by what the notice intended.
        const int before = view.currentMap().id;
        QElapsedTimer clock;
        clock.start();
        // Only work done inside this call is timed; whatever waits for the event loop falls
        // outside.
        view.dispatch(&notice);
        const double ms = clock.nsecsElapsed() / 1e6;
        (view.currentMap().id != before ? switches : onScreen).push_back(ms);
        if (++sent >= total)
            app.quit();
    });
    timer.start();
    app.exec();
    std::printf("notices %d over %d s\n", sent, seconds);
    std::printf("on screen: %zu, median %.2f ms, p99 %.2f ms (goal p99 < 5 ms)\n",
        onScreen.size(), percentile(onScreen, 0.5), percentile(onScreen, 0.99));
    std::printf("map switch: %zu, median %.1f ms, p99 %.1f ms, max %.1f ms (goal < 400 ms)\n",
        switches.size(), percentile(switches, 0.5), percentile(switches, 0.99),
        percentile(switches, 1.0));
    // At 4 bytes a pixel one picture takes about 183.1 MiB.
    std::printf("peak memory %.1f MiB (one 8000 x 6000 picture: %.1f MiB)\n", peakKiB() / 1024.0,
        8000.0 * 6000 * 4 / 1048576);
    return 0;
}

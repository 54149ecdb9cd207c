// The "Face Match" page under a steady stream of face notices: 20 a second for ten simulated
// minutes (12,000 records in one slot, every other one a hit with three targets; the first
// argument gives another count), each handed to the page's dispatch with both live buttons
// checked, offscreen. Prints the GUI thread's time per notice up to the list update (median
// and 99th percentile, by 200 records kept), the clock ticks' time (each reloads both lists
// in the slot's first minute) and the process's resident memory growth per thousand records.

#include "NewRealtimeVerifyWidgetEx.h"
#include "VerifyRealtimeWidget.h"
#include "VerifyTimelineWidget.h"

#include "CCommon.h"
#include "ConfigKeys.h"
#include "DEVICENOTICE.h"
#include "Database/SqlCompareDatabase.h"
#include "Managers/CDevManager.h"
#include "Managers/VerifyRealtimeDataCenter.h"
#include "Records/AlarmItems.h"
#include "Widgets/KitResources.h"

#include "lumora/Clock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kPerSecond = 20;
constexpr int kTargets = 3;
constexpr int kReportEvery = 200;

long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * 4 : 0;
}

DEVICENOTICE *notice(int index, const QString &capture, const QDateTime &time)
{
    auto *n = new DEVICENOTICE;
    n->AddRef();
    n->type = 804;
    n->state = 3;
    n->deviceId = QStringLiteral("3");
    n->channel = 1;
    n->time = time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    n->picturePath = capture;
    const bool hit = index % 2 == 1;
    n->code = hit ? 153 : 151;
    if (hit) {
        n->itemCount = kTargets;
        n->targetItems = new char[kTargets * kFaceTargetItemSize];
        std::memset(n->targetItems, 0, kTargets * kFaceTargetItemSize);
        auto *targets = reinterpret_cast<FaceTargetInfo *>(n->targetItems);
        for (int t = 0; t < kTargets; ++t) {
            // A library of 200 persons, so the cache meets known ids as a site does.
            const QByteArray id = "p" + QByteArray::number((index / 2 + t * 67) % 200);
            std::strncpy(targets[t].szTargetId, id.constData(), 63);
            const QByteArray name = QByteArray("Person ") + id;
            std::strncpy(targets[t].szName, name.constData(), 63);
            std::strncpy(targets[t].szAddress, "1 Bench Road", 255);
            std::strncpy(targets[t].szTargetPath, capture.toUtf8().constData(), 511);
            targets[t].nRate = 95 - 10 * t;
        }
    }
    return n;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The number of notices; ten minutes at 20 a second unless given.
    const int kNotices = argc > 1 ? qMax(1000, atoi(argv[1])) : 12000;
    lumora::initLumoraResources();
    qInstallMessageHandler(quiet);
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());
    {
        QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
        config.setValue(ConfigKeys::sysLayout, 2);
        config.setValue(ConfigKeys::storePath, QString(scratch.path() + QLatin1Char('/')));
    }
    QImage face(158, 182, QImage::Format_RGB32);
    face.fill(QColor("#b07050"));
    const QString capture = scratch.filePath(QStringLiteral("capture.jpg"));
    face.save(capture);

    // Noon: the ten minutes stay inside one slot.
    lumora::ScopedManualClock clock;
    const QDateTime start(QDate(2026, 3, 10), QTime(12, 0, 1));
    clock->setWallSeconds(start.toSecsSinceEpoch());
    CDevManager::setLogoutPauseMs(0);
    VerifyRealtimeWidget window;
    window.resize(1600, 900);
    window.show();
    NewRealtimeVerifyWidgetEx *page = window.body();
    // The time line's clock ticks once a simulated second, not by the wall clock: in the first
    // minute of the slot each tick reloads both lists from the whole slot.
    VerifyTimelineWidget *line = page->timeline();
    line->stopTimers();
    QCoreApplication::processEvents();
    std::vector<double> ticks;

    std::vector<double> all;
    std::vector<double> lastThousand;
    const long before = residentKiB();
    std::printf("records  median_ms  p99_ms  resident_growth_KiB_per_1000\n");
    QElapsedTimer timer;
    for (int i = 0; i < kNotices; ++i) {
        const QDateTime now = start.addMSecs(qint64(i) * 1000 / kPerSecond);
        clock->setWallSeconds(now.toSecsSinceEpoch());
        if (i % kPerSecond == 0) {
            timer.start();
            line->onSlotClockTimerFunc();
            for (int pass = 0; pass < 4; ++pass)
                QCoreApplication::processEvents();
            ticks.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        DEVICENOTICE *n = notice(i, capture, now);
        QListWidget *list = n->code == 153 ? page->hitList() : page->captureList();
        const int shown = list->count();
        timer.start();
        page->dispatch(n);
        // The list update arrives through two queued hops.
        while (list->count() == shown)
            QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        n->Release();
        all.push_back(ms);
        lastThousand.push_back(ms);
        if ((i + 1) % kReportEvery == 0) {
            std::printf("%7d  %9.3f  %6.3f  %8.1f\n", i + 1, percentile(lastThousand, 0.5),
                        percentile(lastThousand, 0.99),
                        double(residentKiB() - before) / ((i + 1) / 1000.0));
            std::fflush(stdout);
            lastThousand.clear();
        }
    }
    std::printf("clock ticks (one a simulated second, reloads in the slot's first minute): "
                "median %.3f ms, p99 %.3f ms, longest %.3f ms\n",
                percentile(ticks, 0.5), percentile(ticks, 0.99), percentile(ticks, 1.0));
    std::printf("all %d notices: median %.3f ms, p99 %.3f ms; resident growth %.1f KiB per "
                "1000 records (%ld KiB in all)\n",
                kNotices, percentile(all, 0.5), percentile(all, 0.99),
                double(residentKiB() - before) / (kNotices / 1000.0), residentKiB() - before);
    return 0;
}

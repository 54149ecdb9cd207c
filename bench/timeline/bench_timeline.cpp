// The time line's costs with a full site: 36 windows of 200 recordings each in a view 1000 px
// wide, at zoom levels 0, 40 and 80: one paint of what is shown, one record question, one
// first-record time, and what the page's play timer adds each second (one question and one
// play-time update). Goal: each question under 5 ms, the paint under 16 ms at every level.
#include "TimeLine/ChannelWindowWidget.h"
#include "TimeLine/KVTimeLineWidget.h"
#include "TimeLine/TimeLineGeometry.h"
#include "TimeLine/WindowLogInfoWidget.h"
#include "Widgets/KitResources.h"

#include "EngineRecords.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Median of a few runs, in milliseconds.
double measure(const std::function<void()> &work, int runs = 9)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();

    KVTimeLineWidget timeLine;
    timeLine.resize(1000, timeLine.sizeHint().height());
    timeLine.show();
    QCoreApplication::processEvents();

    const QDate day = timeline::today();
    std::vector<std::unique_ptr<RecordAttribute>> owned;
    for (int window = 1; window <= timeline::kWindowCount; ++window) {
        QList<RecordAttribute *> list;
        // 200 recordings of 5 minutes, one every 7 minutes 12 seconds.
        for (int i = 0; i < 200; ++i) {
            auto record = std::make_unique<RecordAttribute>();
            *record = RecordAttribute{};
            const QDateTime start(day, QTime(0, 0).addSecs(i * 432 + window * 7));
            record->startTime = start.toSecsSinceEpoch();
            record->stopTime = start.addSecs(300).toSecsSinceEpoch();
            list.append(record.get());
            owned.push_back(std::move(record));
        }
        timeLine.refreshTimeLineRecord(window, list);
    }
    timeLine.scrollToRow(1);
    WindowLogInfoWidget *rows = timeLine.rows();
    ChannelWindowWidget *channelRows = rows->channelRows();
    QScrollArea *area = rows->rightArea();

    std::printf("time line, 36 x 200 recordings, view %d px wide\n", area->viewport()->width());
    std::printf("%-6s %10s %10s %12s %12s %14s\n", "level", "width", "paint ms", "question ms",
                "first ms", "per second ms");
    int level = 0;
    for (int target : {0, 40, 80}) {
        while (level < target) {
            timeLine.zoom_in();
            ++level;
        }
        timeLine.scrollBarToValue(QDateTime(day, QTime(12, 0)));
        QCoreApplication::processEvents();
        QImage view(area->viewport()->size(), QImage::Format_ARGB32);
        const QRect shown(-channelRows->x(), -channelRows->y(), area->viewport()->width(),
                          area->viewport()->height());
        const double paint = measure([&] {
            channelRows->render(&view, QPoint(), QRegion(shown));
        });
        // Asked in the middle of the view, where the answer needs the picture.
        const QDateTime middle = timeline::dateTimeAtX(
            -channelRows->x() + area->viewport()->width() / 2, channelRows->width());
        const double question = measure([&] { timeLine.hasRecord(1, middle, middle); });
        QDateTime first;
        const double firstTime = measure([&] { timeLine.onSlotGetFirstTimeSelected(first, 36); });
        int second = 0;
        const double perSecond = measure([&] {
            const QDateTime now = middle.addSecs(++second);
            timeLine.hasRecord(1, now, now);
            timeLine.updatePlayTime(1, now);
            QCoreApplication::processEvents();
        });
        std::printf("%-6d %10d %10.3f %12.3f %12.3f %14.3f\n", level, channelRows->width(), paint,
                    question, firstTime, perSecond);
    }
    return 0;
}

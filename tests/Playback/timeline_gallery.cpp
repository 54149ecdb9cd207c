// Shows the time line for a look by eye (screenshots under Xvfb): timeline_gallery [cut]
// [LEVEL]. Four windows of the demo recorder "nvr-main" with its hourly 50-minute
// recordings of one day, one running across midnight, the play line at 10:00 and two marks
// on window 2; "cut" adds the cut lines at 09:00 and 09:30 with their time tip; LEVEL zooms in
// that many steps and scrolls the view to 08:00.
#include "TimeLine/ChannelWindowWidget.h"
#include "TimeLine/KVTimeLineWidget.h"
#include "TimeLine/TimeLineGeometry.h"
#include "Widgets/KitResources.h"

#include "EngineRecords.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

QDateTime todayAt(int hour, int minute, int dayOffset = 0)
{
    return QDateTime(timeline::today().addDays(dayOffset), QTime(hour, minute));
}

void mouse(QWidget *rows, QEvent::Type type, const QPointF &pos)
{
    QMouseEvent event(type, pos, rows->mapToGlobal(pos.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(rows, &event);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    const QStringList args = app.arguments().mid(1);
    const bool cut = args.contains(QStringLiteral("cut"));
    int level = 0;
    for (const QString &arg : args) {
        bool number = false;
        const int value = arg.toInt(&number);
        if (number)
            level = value;
    }

    KVTimeLineWidget timeLine;
    timeLine.setWindowTitle(QStringLiteral("time line"));
    timeLine.resize(1000, timeLine.sizeHint().height());
    timeLine.move(40, 40);
    timeLine.show();
    QCoreApplication::processEvents();

    // The recorder records 50 minutes of every hour on each of its channels.
    std::vector<std::unique_ptr<RecordAttribute>> owned;
    for (int window = 1; window <= 4; ++window) {
        QList<RecordAttribute *> list;
        for (int hour = 0; hour < 24; ++hour) {
            auto record = std::make_unique<RecordAttribute>();
            *record = RecordAttribute{};
            const QDateTime start = todayAt(hour, 0);
            QDateTime stop = todayAt(hour, 50);
            if (window == 4 && hour == 23)
                stop = todayAt(0, 20, 1);
            record->startTime = start.toSecsSinceEpoch();
            record->stopTime = stop.toSecsSinceEpoch();
            list.append(record.get());
            owned.push_back(std::move(record));
        }
        timeLine.refreshTimeLineRecord(window, list);
    }
    timeLine.scrollToRow(1);
    emit timeLine.signalRefreshMarkInfo(2, {todayAt(9, 15), todayAt(10, 40)});
    timeLine.updatePlayTime(1, todayAt(cut ? 9 : 10, 0));
    for (int step = 0; step < level; ++step)
        timeLine.zoom_in();
    if (level > 0)
        timeLine.scrollBarToValue(todayAt(8, 0));
    QCoreApplication::processEvents();

    if (cut) {
        emit timeLine.signalEnableCutTimeLine(true);
        auto *rows = timeLine.findChild<ChannelWindowWidget *>();
        const double y = 15;
        const double stop = rows->cutStop().x();
        const double target = timeline::timeToX(todayAt(9, 30), rows->width());
        mouse(rows, QEvent::MouseButtonPress, QPointF(stop, y));
        mouse(rows, QEvent::MouseMove, QPointF(target, y));
        mouse(rows, QEvent::MouseButtonRelease, QPointF(target, y));
    }
    return app.exec();
}

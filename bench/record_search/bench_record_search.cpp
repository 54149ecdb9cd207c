// A 36-channel record search of the playback page against a simulated recorder, through the
// real engine and facade: once at the facade's 100 ms notice pace (72 notices at least, so
// about 7.2 s), once with the notice tick fired back to back. Prints the time to completion
// (the busy indicator gone) and the page's GUI-thread time per reply notice.
// Goal: the page adds under 2 ms per reply.
#include "DeviceVideoWidget.h"
#include "PlaybackWidget.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "SimulatedRecorder.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"


#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kDevice = 41;
constexpr int kChannels = 36;

// The page with its notice slot reachable, so that the bench times it alone.
class TimedPage : public PlaybackWidget
{
public:
    void handle(void *notice) { onSlotDeviceNotice(notice); }
};

struct Run
{
    double seconds = 0;
    std::vector<double> replyMs;
};

using benchsupport::pumpUntil;

Run searchOnce(TimedPage &page, bool backToBack)
{
    Run run;
    QObject::disconnect(CCommon::instance(), &CCommon::signalDeviceNotice, &page, nullptr);
    const QMetaObject::Connection timing = QObject::connect(
        CCommon::instance(), &CCommon::signalDeviceNotice, &page, [&page, &run](void *p) {
            const bool reply = static_cast<DEVICENOTICE *>(p)->type == LOT_PlayBack_QueryRecord;
            QElapsedTimer timer;
            timer.start();
            page.handle(p);
            if (reply)
                run.replyMs.push_back(timer.nsecsElapsed() / 1e6);
        });
    // The tree is rebuilt when the device's state changes: tick the channels for each run.
    for (int way = 1; way <= kChannels; ++way)
        page.devicePanel()->deviceTree()->setChannelChecked(kDevice, way, 1, true);
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(page.devicePanel(), "onClickSearchRecord");
    pumpUntil([&page] { return !page.busyIndicator()->isVisible(); }, 60000, backToBack);
    run.seconds = timer.nsecsElapsed() / 1e9;
    QObject::disconnect(timing);
    return run;
}

void report(const char *name, Run run)
{
    std::sort(run.replyMs.begin(), run.replyMs.end());
    const auto at = [&run](double q) {
        return run.replyMs.empty() ? 0.0 : run.replyMs[size_t(q * (run.replyMs.size() - 1))];
    };
    std::printf("%-28s %6.2f s to completion, %3zu replies, page per reply: median %.3f ms, "
                "90 %% %.3f ms, max %.3f ms\n",
                name, run.seconds, run.replyMs.size(), at(0.5), at(0.9), at(1.0));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchsupport::preparePlaybackBench();
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    // Two days of hourly recordings on every channel: one page and one final reply each.
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    const QDate first = QDate::currentDate().addDays(-2);
    const int64_t start = QDateTime(first, QTime(0, 30)).toSecsSinceEpoch() - now;
    const QByteArray recordings = "[{\"channel\":-1,\"start\":" + QByteArray::number(qint64(start))
                                  + ",\"duration\":1800,\"every\":3600,\"count\":48}]";
    testing::SiteFixture site;
    if (!benchsupport::loginSimulatedRecorder(site, kDevice, kChannels, recordings))
        return 1;
    CCommon *facade = CCommon::instance();

    TimedPage page;
    page.resize(1200, 800);
    page.show();
    DeviceVideoWidget *panel = page.devicePanel();
    panel->startEdit()->setDateTime(QDateTime(first, QTime(0, 0)));
    panel->stopEdit()->setDateTime(QDateTime(first.addDays(1), QTime(23, 59, 59)));

    // Let the login's notices rebuild the tree before the channels are ticked.
    pumpUntil([] { return false; }, 1000, true);
    facade->StartNoticeTimer();
    report("at the 100 ms notice pace", searchOnce(page, false));
    report("notice tick back to back", searchOnce(page, true));
    return 0;
}

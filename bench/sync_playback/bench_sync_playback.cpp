// Sixteen playback windows in step against a simulated recorder, through the real engine,
// facade and player stand-in (run it on a display, e.g. under Xvfb): one picked time starts
// every window, then the other fifteen are synchronised to window 1. Prints the time until all
// sixteen report playing, the painted frames a second of each window, the spread of their play
// times 5 s after the seek, and the GUI-thread time of one play-timer tick.
// Goal: every window at 25 painted frames a second, a spread of 1 s at most, a tick under 5 ms.
#include "DeviceVideoWidget.h"
#include "PlayVideoWidget.h"
#include "PlaybackWidget.h"
#include "RealTimeMonitor.h"
#include "SingleScreen.h"

#include "CCommon.h"
#include "Managers/CDevManager.h"
#include "MetaTypes.h"
#include "SimulatedRecorder.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"


#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Drives the playback page through its own slots and widgets: it searches a day's recordings,
// picks a time, synchronises and reads the results while pumping events. The recorder must be
// logged in and the notice timer running before the search, and the search must have ended before
// a time is picked. Rates come from two snapshots of the painted-frame totals; play times are read
// through the facade by window handle. The plays are stopped and the page closed before the facade
// is destroyed.
constexpr int kDevice = 42;
constexpr int kWindows = 16;

bool pumpUntil(const std::function<bool()> &done, int ms)
{
    return benchsupport::pumpUntil(done, ms, false);
}

// The condition is never true, so events are pumped for the full time.
void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

int64_t playTime(PlaybackWidget &page, int window)
{
    return CCommon::instance()->GetPlaybackTime(page.grid()->getWndHandle(window));
}

// A window counts only when it reports playing and also has a play time above 0; one window short
// of that makes the whole answer false.
bool allPlaying(PlaybackWidget &page)
{
    for (int window = 1; window <= kWindows; ++window) {
        if (!PlaybackWidget::playState(1, page.grid()->getWndHandle(window)).playing
            || playTime(page, window) <= 0)
            return false;
    }
    return true;
}

// Windows are numbered from 1 but the result from 0, so window 1 is at index 0. The values are
// running totals.
std::vector<int> paintedFrames(PlaybackWidget &page)
{
    std::vector<int> painted;
    for (int window = 1; window <= kWindows; ++window)
        painted.push_back(page.grid()->getSingleScreen(window)->surface()->paintedFrames());
    return painted;
}

} // namespace

int main(int argc, char **argv)
{
    // Falls back to offscreen only when neither a platform nor a display is given.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keeps Qt from making a native widget's siblings native too.
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    benchsupport::preparePlaybackBench();
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    // Yesterday 09:00 to 11:00 on every channel.
    const QDate day = QDate::currentDate().addDays(-1);
    // Seconds from now to the recording's start, so it is negative: run at 10:00, it is 25 hours
    // back, -90000.
    const int64_t start =
        QDateTime(day, QTime(9, 0)).toSecsSinceEpoch() - QDateTime::currentSecsSinceEpoch();
    const QByteArray recordings = "[{\"channel\":-1,\"start\":" + QByteArray::number(qint64(start))
                                  + ",\"duration\":7200}]";
    testing::SiteFixture site;
    if (!benchsupport::loginSimulatedRecorder(site, kDevice, kWindows, recordings))
        return 1;
    CCommon::instance()->StartNoticeTimer();
    pumpFor(1000);

    PlaybackWidget page;
    page.resize(1400, 900);
    page.show();
    DeviceVideoWidget *panel = page.devicePanel();
    // The search runs over the whole day and so takes in the two recorded hours.
    panel->startEdit()->setDateTime(QDateTime(day, QTime(0, 0)));
    panel->stopEdit()->setDateTime(QDateTime(day, QTime(23, 59, 59)));
    // One channel for each window, checked before the search is pressed.
    for (int way = 1; way <= kWindows; ++way)
        panel->deviceTree()->setChannelChecked(kDevice, way, 1, true);
    // The slot is found by its name at run time, so the compiler does not notice if it is renamed.
    QMetaObject::invokeMethod(panel, "onClickSearchRecord");
    // The hidden busy indicator is the sign that the search has ended.
    if (!pumpUntil([&page] { return !page.busyIndicator()->isVisible(); }, 30000)) {
        std::fprintf(stderr, "the search did not end\n");
        return 1;
    }

    // Window 1 is selected first, as it is the one the others are later synchronised to.
    page.grid()->setSelectedWnd(1);
    page.onSlotWindowSelect(1);
    QElapsedTimer started;
    started.start();
    // Ten minutes into the recording, which leaves 1 h 50 min, far more than the bench plays.
    page.onSlotSelectedTime(QDateTime(day, QTime(9, 10)));
    const bool playing = pumpUntil([&page] { return allPlaying(page); }, 30000);
    const double startSeconds = started.nsecsElapsed() / 1e9;
    // Only reported; the measurement goes on and the summary says "(not all)".
    if (!playing)
        std::fprintf(stderr, "not every window reported playing\n");
    pumpFor(2000);

    // Emits the grid's signal directly in place of the user's action.
    emit page.grid()->synchroPlayback();
    // Taken straight after the signal, so frames missed while the windows realign lower the rates.
    const std::vector<int> paintedBefore = paintedFrames(page);
    QElapsedTimer measured;
    measured.start();
    pumpFor(5000);
    // The rates use the time that really passed, which may exceed the 5000 ms asked for.
    const double seconds = measured.nsecsElapsed() / 1e9;
    const std::vector<int> paintedAfter = paintedFrames(page);
    int64_t earliest = INT64_MAX, latest = 0;
    for (int window = 1; window <= kWindows; ++window) {
        earliest = std::min(earliest, playTime(page, window));
        latest = std::max(latest, playTime(page, window));
    }

    std::vector<double> tickMs;
    for (int round = 0; round < 50; ++round) {
        QElapsedTimer tick;
        tick.start();
        // Called directly, so the figure holds the tick's handlers and no waiting for the timer.
        // Events are processed between ticks, outside the timing.
        page.playTimer()->tick();
        tickMs.push_back(tick.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::sort(tickMs.begin(), tickMs.end());

    std::printf("all %d windows playing after %.2f s%s\n", kWindows, startSeconds,
                playing ? "" : " (not all)");
    std::printf("painted frames a second after the synchronisation:");
    double slowest = 1e9;
    for (int i = 0; i < kWindows; ++i) {
        // For example 125 more frames in 5.0 s are 25 a second.
        const double rate = (paintedAfter[size_t(i)] - paintedBefore[size_t(i)]) / seconds;
        slowest = std::min(slowest, rate);
        std::printf(" %.1f", rate);
    }
    std::printf("\nslowest window %.1f frames a second (goal 25)\n", slowest);
    std::printf("play time spread 5 s after the seek: %lld s (goal 1 s at most); each from "
                "window 1's:",
                static_cast<long long>(latest - earliest));
    for (int window = 1; window <= kWindows; ++window)
        std::printf(" %lld", static_cast<long long>(playTime(page, window) - playTime(page, 1)));
    std::printf("\n");
    // With 50 sorted values the median is the 26th, the upper of the two in the middle.
    std::printf("play-timer tick: median %.3f ms, max %.3f ms (goal under 5 ms)\n",
                tickMs[tickMs.size() / 2], tickMs.back());
    std::fflush(stdout);
    // The plays and the engine end before the site does.
    page.onSlotStopAllWndVideoPlaying();
    page.close();
    CCommon::destroyInstance();
    return 0;
}

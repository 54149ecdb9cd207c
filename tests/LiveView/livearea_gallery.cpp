// Shows the live area for a look by eye (screenshots under Xvfb), over the facade's fake
// engine: with no argument a live area with moving pictures in two windows; "playback" the
// same in playback mode with the slider and the split pop-up; "popup" the alarm pop-up with
// a plan of three linked channels; "grid64" 64 windows with moving pictures, and with a
// second argument "resize" or "fullscreen" the area resized or switched to full screen and
// back every second.
#include "LiveViewTest.h"
#include "PopupPlanSupport.h"

#include "PushLiveAreaAdapter.h"
#include "RealCtrlBar.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include "Managers/EventPlanManage.h"
#include "Managers/PushVideoWindow.h"

#include "nativewindow/WindowRegistry.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>


using namespace liveviewtest;

namespace {

// Opens one channel of the fake engine's online device in a window, whose index counts from 1. The
// area must already be split into enough windows, since the window is looked up and used without a
// null check. The moving pictures come from the callers' timers, not from here.
void playIn(RealTimeMonitor *area, int index, int channel)
{
    SingleScreen *window = area->getSingleScreen(index);
    PLAYDATA play;
    play.deviceId = kOnline;
    play.channel = channel;
    play.wndIndex = index;
    play.hwnd = window->getVideoHandle();
    area->grid()->openLive(window, play);
    window->setOpenState(2);
}

// Runs until the application quits. A change other than "resize" or "fullscreen", the empty one
// included, leaves the area as it is while the pictures go on.
int showGrid64(const QByteArray &change)
{
    RealTimeMonitor area;
    area.setMonitorIndex(1);
    area.move(20, 20);
    area.resize(1100, 700);
    area.show();
    area.resetSplitWnd(64);
    for (int i = 1; i <= 64; ++i)
        playIn(&area, i, i);
    int seed = 0;
    QTimer frames;
    // The slot holds the local seed and area by reference; that works because exec() below returns
    // before they go out of scope.
    QObject::connect(&frames, &QTimer::timeout, [&] {
        seed += 3;
        // The factor 17 sets the windows' greys apart. On the first tick window 1 gets seed 20 and
        // window 64 gets 1091, which makeFrame wraps to 67 for its top-left pixel.
        for (int i = 1; i <= 64; ++i)
            nativewindow::WindowRegistry::present(area.getWndHandle(i),
                                                  makeFrame(352, 288, seed + 17 * i));
    });
    frames.start(40);
    QTimer changes;
    QObject::connect(&changes, &QTimer::timeout, [&] {
        // The present width picks the next size, so any width other than 1100 goes back to 1100 x
        // 700.
        if (change == "resize")
            area.resize(area.width() == 1100 ? QSize(1500, 950) : QSize(1100, 700));
        else if (change == "fullscreen")
            area.ctrlBar()->fullScreenButton()->click();
    });
    changes.start(1000);
    return QApplication::exec();
}

int showPopup()
{
    // Plans left by an earlier run go before savePlan first asks for the manager, so the pop-up
    // starts from this plan alone.
    QFile::remove(QLatin1String(EventPlanManage::kFileName));
    // Link bits 1 ask for live only; the 3 of channel 2 adds recording.
    const int id = popuptest::savePlan(QStringLiteral("Loading dock"),
                                       {{kOnline, 1, 1}, {kOnline, 2, 3}, {kOnline, 3, 1}}, 0);
    PushVideoWindow *window = EventPlanManage::instance()->pushWindow();
    window->show();
    window->showPlanAlarm(id, QStringLiteral("2026-01-05 08:01:02"), 2,
                          QStringLiteral("Dock camera"));
    // The cast is unchecked: it relies on main having registered this adapter before the pop-up is
    // made.
    auto *adapter = static_cast<PushLiveAreaAdapter *>(window->liveArea());
    RealTimeMonitor *area = adapter->monitor();
    int seed = 0;
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        seed += 3;
        for (int i : {1, 2, 3})
            nativewindow::WindowRegistry::present(area->getWndHandle(i),
                                                  makeFrame(352, 288, seed + 60 * i));
    });
    frames.start(40);
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    // Set before any widget exists, so that a video window's native handle does not turn its
    // sibling widgets native too.
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    installEngine();
    PushLiveAreaAdapter::registerPushLiveArea();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "popup")
        return showPopup();
    if (mode == "grid64")
        return showGrid64(argc > 2 ? QByteArray(argv[2]) : QByteArray());
    RealTimeMonitor area;
    area.move(20, 20);
    if (mode == "playback") {
        area.enterPlaybackMode(true);
        area.setPlaybackControlsVisible(true, 1);
        area.setPlayedTime(3725);
        area.setTotalTime(7200);
        // Agrees with the two times above: 3725 of 7200 is 51.7 percent, rounded to 52.
        area.setProgressValue(52);
        area.onSlotSetPlayRate(75);
    } else {
        area.setMonitorIndex(1);
    }
    area.resize(1100, 700);
    area.show();
    // The split comes before playIn, which looks up windows 1 and 2.
    area.resetSplitWnd(4);
    area.setSelectedWnd(2);
    playIn(&area, 1, 1);
    playIn(&area, 2, 2);
    // The click waits for the event loop, when the area is already on screen.
    if (mode == "playback")
        QTimer::singleShot(400, [&area] { area.ctrlBar()->playbackSplitButton()->click(); });
    int seed = 0;
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        seed += 3;
        for (int i : {1, 2})
            nativewindow::WindowRegistry::present(area.getWndHandle(i),
                                                  makeFrame(352, 288, seed + 80 * i));
    });
    frames.start(40);
    return app.exec();
}

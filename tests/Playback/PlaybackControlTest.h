#pragma once

// Shared by the play-control tests: a page whose first three windows are bound to recorder
// channels with records on the shown day and whose fourth shows the camera without records;
// the time line's rows one pixel a minute wide, so that a bar's edge and a picked point fall on
// whole minutes; readers of the start requests and of what the control bar shows.

#include "PlaybackPageTest.h"

#include "PlayControlSlider.h"
#include "PlayVideoWidget.h"
#include "TimeLine/TimeLineGeometry.h"
#include "Widgets/TabWidget.h"
#include "Widgets/TickTimer.h"

#include "nativewindow/VideoFrame.h"

#include <QPushButton>

#include <cstring>
#include <memory>

namespace playbacktest {

constexpr int kRowsWidth = 1440;

struct StartRequest
{
    int hwnd = 0;
    int deviceId = 0;
    int channel = 0; // 1-based
    int stream = 0;
    RecordAttribute record{};
};

inline std::vector<StartRequest> startRequests()
{
    std::vector<StartRequest> out;
    for (const Korv_Proto_t &r : postedOf(LOT_PlayBack_StartByTime)) {
        StartRequest start;
        start.hwnd = int(r.param1);
        start.deviceId = QByteArray(r.text1).toInt();
        start.channel = r.result + 1;
        start.stream = int(r.param2);
        std::memcpy(&start.record, r.text3, sizeof start.record);
        out.push_back(start);
    }
    return out;
}

inline QDateTime timeOf(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds);
}

// The bar's buttons as "playing paused stepping", each 0 or 1.
inline QString buttons(PlaybackWidget *page)
{
    RealCtrlBar *bar = page->grid()->ctrlBar();
    return QStringLiteral("%1%2%3").arg(int(bar->isPlaying())).arg(int(bar->isPaused()))
        .arg(int(bar->isStepping()));
}

// A light grey picture, so that a frozen frame is told from the surface's empty colour.
inline nativewindow::FramePtr greyFrame(int width = 64, int height = 48)
{
    const QByteArray y(width * height, char(200));
    const QByteArray uv((width / 2) * (height / 2), char(128));
    return nativewindow::VideoFrame::fromPlanes(
        width, height, reinterpret_cast<const uint8_t *>(y.constData()), width,
        reinterpret_cast<const uint8_t *>(uv.constData()), width / 2,
        reinterpret_cast<const uint8_t *>(uv.constData()), width / 2);
}

// Shows a grey frame in a window, as a player would.
inline void showGreyFrame(PlaybackWidget *page, int window)
{
    PlayVideoWidget *surface = page->grid()->getSingleScreen(window)->surface();
    surface->setShowsFrames(true);
    surface->presentFrame(greyFrame());
}

// Whether the window's surface holds the frozen grey frame as its picture.
inline bool showsFrozenFrame(PlaybackWidget *page, int window)
{
    const QPixmap picture = page->grid()->getSingleScreen(window)->surface()->picture();
    if (picture.isNull())
        return false;
    const QImage image = picture.toImage();
    return qGray(image.pixel(image.width() / 2, image.height() / 2)) > 150;
}

class ControlFixture
{
public:
    std::unique_ptr<PlaybackWidget> page;
    std::unique_ptr<lumora::ScopedManualClock> clock;

    // Records of day 0: channel 1 08:15-12:00 and 13:00-18:00, channel 2 07:00-20:00, channel
    // 3 09:00-10:00; the camera none. False when the rows did not take their width.
    bool open()
    {
        clock = std::make_unique<lumora::ScopedManualClock>(kToday + 22 * 3600);
        messages().clear();
        engine()->clearPlayStates();
        engine()->setSoundOwner({});
        engine()->setOffline(kRecorder, false);
        engine()->setRecords(kRecorder, 1,
                             {recordAt(at(0, 8, 15).toSecsSinceEpoch(),
                                       at(0, 12).toSecsSinceEpoch()),
                              recordAt(at(0, 13).toSecsSinceEpoch(),
                                       at(0, 18).toSecsSinceEpoch())});
        engine()->setRecords(kRecorder, 2,
                             {recordAt(at(0, 7).toSecsSinceEpoch(),
                                       at(0, 20).toSecsSinceEpoch())});
        engine()->setRecords(kRecorder, 3,
                             {recordAt(at(0, 9).toSecsSinceEpoch(),
                                       at(0, 10).toSecsSinceEpoch())});
        page = std::make_unique<PlaybackWidget>();
        page->resize(1200, 800);
        page->show();
        QCoreApplication::processEvents();
        const int widen = kRowsWidth - rows(page.get())->width();
        page->resize(1200 + widen, 800);
        QCoreApplication::processEvents();
        if (rows(page.get())->width() != kRowsWidth)
            return false;
        DeviceVideoWidget *panel = page->devicePanel();
        tickChannels(panel, kRecorder, 1, 3);
        tickChannels(panel, kCamera, 1, 1);
        setSpan(panel, at(0, 0), at(0, 23, 59, 59));
        QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
        engine()->drainNotices();
        engine()->clearPosted();
        engine()->clearDirectCalls();
        clearProgress();
        return true;
    }
    void close()
    {
        page.reset();
        engine()->setAfterStart({});
        engine()->holdStarts(false);
        engine()->drainNotices();
        clock.reset();
    }
    int handle(int window) const { return page->grid()->getWndHandle(window); }
    // As a click on the window selects it: the grid, then the page and its time line row.
    void select(int window)
    {
        page->grid()->setSelectedWnd(window);
        page->onSlotWindowSelect(window);
    }
    void clearProgress()
    {
        for (int window = 1; window <= 4; ++window)
            CCommon::instance()->RemovePlaybackTime(handle(window));
    }
    // The window as the engine plays it after a start and its reply.
    void playDevice(int window, int level = 0)
    {
        PlaybackEngine::PlayState play;
        play.playing = 1;
        play.kind = 1;
        play.level = level;
        play.frameRate = frameRateOfLevel(level);
        play.deviceId = kRecorder;
        play.channel = window;
        engine()->setPlayState(handle(window), play);
        engine()->setPlaybackOpen(kRecorder, window, 0, true);
    }
    void progress(int window, const QDateTime &time)
    {
        engine()->reportProgress(handle(window), time.toSecsSinceEpoch());
        engine()->drainNotices();
    }
};

// A mouse event on the record rows at a point in their own coordinates.
inline void mouseOnRows(ChannelWindowWidget *rowsWidget, QEvent::Type type, const QPointF &pos)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                      ? Qt::MouseButtons(Qt::NoButton)
                                      : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, pos, rowsWidget->mapToGlobal(pos.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(rowsWidget, &event);
}

// The middle of a window's row band at the column of a time.
inline QPointF onRow(ChannelWindowWidget *rowsWidget, int window, const QDateTime &time)
{
    return QPointF(rowsWidget->timeToX(time), (window - 1) * timeline::kRowHeight + 15);
}

} // namespace playbacktest

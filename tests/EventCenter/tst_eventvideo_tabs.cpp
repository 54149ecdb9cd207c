// The two event video widgets over the fake engine: the recorded span around the alarm from
// the device or the local alarm video, resume, step and speed, save-as, the replies of the
// video area, the play-time watch and device offline; the live widget's open and close.

#include "EventVideoTest.h"

#include "Players/EventRealvideoWidget.h"
#include "Players/EventRecordvideoWidget.h"
#include "Players/EventVideoArea.h"
#include "Players/PlayCtrlBar.h"

#include "Widgets/TickTimer.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace eventvideotest;

namespace {

constexpr int kDevice = 5;
// Registered with 1 as the last argument of addCamera where kDevice has 0. That is the difference
// that sends its clips through the local alarm video.
constexpr int kLocalDevice = 6;
// Never registered. It only serves as the sender of a notice the widget has to ignore.
constexpr int kOther = 9;
// Counted from 1, while the requests carry it less one. With 2 a request must say 1, so neither a
// forgotten conversion nor a field left at 0 would pass.
constexpr int kChannel = 2;
const QString kTime = QStringLiteral("2026-01-05 08:30:00");

// The handle is the key of the whole exchange: requests carry it as param1, the fake engine keeps
// its play states under it, and replies are matched by it.
int windowOf(EventRecordvideoWidget &widget)
{
    return widget.videoArea()->handle();
}

// The widget with the event of that device set, its posts cleared.
void prepare(EventRecordvideoWidget &widget, int device, const QString &time = kTime)
{
    const EventDBInfo e = alarmEvent(1, device, kChannel, time);
    widget.setEvent(&e);
    // Posted requests and direct calls are kept in two lists. Both are emptied, so a test counts
    // only what its own clicks cause.
    engine()->clearPosted();
    engine()->clearDirectCalls();
}

// The engine's answer for a clip that runs normally, neither paused nor stepping. Tests change
// single fields of it for other states.
PlayAnswer playing()
{
    PlayAnswer a;
    a.playing = 1;
    return a;
}

// The widget playing the event of kDevice and saving it, its posts cleared.
void startSaving(EventRecordvideoWidget &widget)
{
    prepare(widget, kDevice);
    // Save-as does nothing unless the engine says the window is playing, so this state must be in
    // place before the click on it below.
    engine()->setState(1, windowOf(widget), playing());
    widget.onClickedPlay();
    widget.onClickedSaveAs();
    engine()->clearPosted();
}

} // namespace

class EventVideoTabsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void playsTheSpanAroundTheAlarm_data();
    void playsTheSpanAroundTheAlarm();
    void badEventAsksForNothing_data();
    void badEventAsksForNothing();
    void playResumesOrReturnsToNormal_data();
    void playResumesOrReturnsToNormal();
    void pauseHoldsTheShownFrame();
    void saveAsToggles();
    void stopEndsTheSave();
    void startReplies();
    void endReplyWhileSaving();
    void watchStopsStalledClips_data();
    void watchStopsStalledClips();
    void deviceOfflineStops();
    void speedShowsTheRate();
    void liveOpensAndCloses();
    void liveIgnoresOtherWindows();
};

// Runs before each test and each data row. The playback times live in the shared facade, so they
// are cleared too, or the play-time watch could start from a reading left by an earlier clip.
void EventVideoTabsTest::init()
{
    freshSite();
    addCamera(kDevice, QStringLiteral("cam-lobby"), 0);
    addCamera(kLocalDevice, QStringLiteral("cam-store"), 1);
    CCommon::instance()->ClearPlaybackTimes();
}

void EventVideoTabsTest::playsTheSpanAroundTheAlarm_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("request");
    QTest::newRow("device recording") << kDevice << int(LOT_PlayBack_StartByTime);
    QTest::newRow("local alarm video") << kLocalDevice << int(LOT_Alarm_StartAlarmRecord);
}

// The clip runs from 5 s before the alarm to 10 s after it, so an alarm at 08:30:00 asks for
// 08:29:55 to 08:30:10. Both ways carry the same span and attributes, and only the request id and
// the value field differ.
void EventVideoTabsTest::playsTheSpanAroundTheAlarm()
{
    QFETCH(int, device);
    QFETCH(int, request);
    Recorder recorder;
    EventRecordvideoWidget widget;
    prepare(widget, device);
    widget.onClickedPlay();
    const std::vector<Korv_Proto_t> starts = posted(request);
    QCOMPARE(int(starts.size()), 1);
    const Korv_Proto_t &r = starts.front();
    const RecordAttribute span = recordOf(r);
    QCOMPARE(span.startTime, seconds(QStringLiteral("2026-01-05 08:29:55")));
    QCOMPARE(span.stopTime, seconds(QStringLiteral("2026-01-05 08:30:10")));
    QCOMPARE(span.mode, 2);
    QCOMPARE(span.kind, 1);
    QCOMPARE(span.recordType, 1);
    QCOMPARE(span.fileValue, 616);
    QCOMPARE(r.param1, windowOf(widget));
    // The event's channel 2 goes out as 1, in the result field.
    QCOMPARE(r.result, kChannel - 1);
    QCOMPARE(QByteArray(r.text1), QByteArray::number(device));
    if (request == LOT_Alarm_StartAlarmRecord)
        QCOMPARE(r.value, reinterpret_cast<intptr_t>(&widget));
    // Only one of the two ways is asked.
    const int otherWay = request == LOT_PlayBack_StartByTime ? LOT_Alarm_StartAlarmRecord
                                                             : LOT_PlayBack_StartByTime;
    QVERIFY(posted(otherWay).empty());
    // A clip that was asked for is watched from the start, before the engine has replied.
    QVERIFY(widget.playTimer()->isActive());
    QCOMPARE(widget.controlBar()->playPages()->currentIndex(), 1);
}

// Each row spoils one thing only: the first two keep a known device, and the last keeps a time
// that parses.
void EventVideoTabsTest::badEventAsksForNothing_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("time");
    QTest::newRow("time that does not parse") << kDevice << "08:30 yesterday";
    QTest::newRow("empty time") << kDevice << "";
    QTest::newRow("device the registry does not hold") << 77 << kTime;
}

void EventVideoTabsTest::badEventAsksForNothing()
{
    QFETCH(int, device);
    QFETCH(QString, time);
    Recorder recorder;
    EventRecordvideoWidget widget;
    prepare(widget, device, time);
    widget.onClickedPlay();
    QVERIFY(posted(LOT_PlayBack_StartByTime).empty());
    QVERIFY(posted(LOT_Alarm_StartAlarmRecord).empty());
    QVERIFY(!widget.playTimer()->isActive());
    // The bar is not reset within the click. The status timer does that on its next tick, which
    // the test fires by hand instead of waiting for it.
    QVERIFY(widget.statusTimer()->isActive());
    widget.statusTimer()->tick();
    QCOMPARE(widget.controlBar()->playPages()->currentIndex(), 0);
}

// Kind is the engine's key for the type of playback: 1 for the device recording and 3 for the
// local alarm video. The calls may hold %1 for the window handle, which is known only once the
// widget exists.
void EventVideoTabsTest::playResumesOrReturnsToNormal_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("pausePosts");
    QTest::newRow("paused device playback resumes")
        << kDevice << 1 << true << QStringList() << 1;
    QTest::newRow("paused alarm video resumes")
        << kLocalDevice << 3 << true << QStringList{"PauseAlarmVideo 0"} << 0;
    QTest::newRow("stepping returns to normal")
        << kDevice << 1 << false << QStringList{"PlaybackNormal %1"} << 0;
}

void EventVideoTabsTest::playResumesOrReturnsToNormal()
{
    QFETCH(int, device);
    QFETCH(int, kind);
    QFETCH(bool, paused);
    QFETCH(QStringList, calls);
    QFETCH(int, pausePosts);
    Recorder recorder;
    EventRecordvideoWidget widget;
    prepare(widget, device);
    PlayAnswer state;
    // Paused and stepping exclude each other here, so each row leads the play click down one
    // branch only.
    state.paused = paused ? 1 : 0;
    state.stepping = paused ? 0 : 1;
    engine()->setState(kind, windowOf(widget), state);
    widget.onClickedPlay();
    for (QString &call : calls)
        call = call.arg(windowOf(widget));
    // A device recording resumes through a posted request and so leaves no direct call. The alarm
    // video is the other way round, with a direct call and no post.
    QCOMPARE(engine()->directCalls(), calls);
    QCOMPARE(int(posted(LOT_PlayBack_Pause).size()), pausePosts);
    // No restart of the clip.
    QVERIFY(posted(LOT_PlayBack_StartByTime).empty());
    QVERIFY(posted(LOT_Alarm_StartAlarmRecord).empty());
}

void EventVideoTabsTest::pauseHoldsTheShownFrame()
{
    Recorder recorder;
    EventRecordvideoWidget widget;
    widget.resize(320, 260);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    prepare(widget, kDevice);
    widget.onClickedPlay();
    // The engine must report the clip as playing for a pause to be asked for. The posts are
    // cleared next, so the start request does not mix with the pause.
    engine()->setState(1, windowOf(widget), playing());
    engine()->clearPosted();
    // An empty grab keeps the grey snapshot.
    widget.onClickedPause();
    QCOMPARE(int(posted(LOT_PlayBack_Pause).size()), 1);
    QCOMPARE(widget.snapshot().toImage().pixelColor(5, 5), QColor(0x60, 0x60, 0x60));
    widget.videoArea()->presentFrame(liveviewtest::makeFrame(64, 48, 30));
    widget.onClickedPause();
    // The snapshot takes the size of the frame, 64 x 48, and not that of the larger widget.
    QCOMPARE(widget.snapshot().size(), QSize(64, 48));
    QVERIFY(widget.videoArea()->isHeld());
    // Pausing also ends the play-time watch, so a clip held on purpose is not taken for a stalled
    // one.
    QVERIFY(!widget.playTimer()->isActive());
}

void EventVideoTabsTest::saveAsToggles()
{
    Recorder recorder;
    EventRecordvideoWidget widget;
    prepare(widget, kDevice);
    // Not playing: no save.
    widget.onClickedSaveAs();
    QVERIFY(posted(LOT_PlayBack_StartRecord).empty());
    engine()->setState(1, windowOf(widget), playing());
    widget.onClickedSaveAs();
    QCOMPARE(int(posted(LOT_PlayBack_StartRecord).size()), 1);
    QCOMPARE(posted(LOT_PlayBack_StartRecord).front().param1, windowOf(widget));
    QVERIFY(widget.isSaving());
    // The widget is never shown in this test, so isVisible() would be false in any case.
    // isHidden() tells whether the mark itself was hidden.
    QVERIFY(!widget.recordMark()->isHidden());
    // The same button ends the save, and the second click posts a stop instead of another start.
    widget.onClickedSaveAs();
    QCOMPARE(int(posted(LOT_PlayBack_StopRecord).size()), 1);
    QVERIFY(!widget.isSaving());
    QVERIFY(widget.recordMark()->isHidden());
}

void EventVideoTabsTest::stopEndsTheSave()
{
    Recorder recorder;
    EventRecordvideoWidget widget;
    startSaving(widget);
    widget.onClickedStop();
    const std::vector<Korv_Proto_t> all = engine()->posted();
    // Exactly two posts in this order: the clip is stopped first and the recording after it. The
    // whole list is checked, so an extra request would fail too.
    QCOMPARE(int(all.size()), 2);
    QCOMPARE(all[0].id, int(LOT_PlayBack_Stop));
    QCOMPARE(all[1].id, int(LOT_PlayBack_StopRecord));
    QVERIFY(!widget.isSaving());
    QVERIFY(widget.recordMark()->isHidden());
    // Page 0 offers play again. Page 1 is the one shown while a clip runs.
    QCOMPARE(widget.controlBar()->playPages()->currentIndex(), 0);
    QVERIFY(widget.repaintTimer()->isActive());
}

void EventVideoTabsTest::startReplies()
{
    Recorder recorder;
    EventRecordvideoWidget widget;
    prepare(widget, kDevice);
    widget.onClickedPlay();
    // Another window's failure is not ours.
    reply(playbackReply(LOT_PlayBack_StartByTime, -1, kDevice, kChannel, windowOf(widget) + 1));
    QVERIFY(recorder.boxes.isEmpty());
    QCOMPARE(widget.controlBar()->playPages()->currentIndex(), 1);
    // The same failure as above with the widget's own handle. Only now come the message, the
    // return to page 0 and the end of the watch.
    reply(playbackReply(LOT_PlayBack_StartByTime, -1, kDevice, kChannel, windowOf(widget)));
    QCOMPARE(recorder.boxes, QStringList{"play record failed or have no record!"});
    QCOMPARE(widget.controlBar()->playPages()->currentIndex(), 0);
    QVERIFY(!widget.playTimer()->isActive());
}

void EventVideoTabsTest::endReplyWhileSaving()
{
    Recorder recorder;
    EventRecordvideoWidget widget;
    startSaving(widget);
    // Attached after the save has begun, so it counts only what the stop reply sets off.
    QSignalSpy closed(&widget, &EventRecordvideoWidget::signalClosePlayingOk);
    reply(playbackReply(LOT_PlayBack_Stop, 0, kDevice, kChannel, windowOf(widget)));
    QCOMPARE(closed.count(), 1);
    // The clip ended by itself while it was being saved, so the widget has to end the recording
    // without a click.
    QCOMPARE(int(posted(LOT_PlayBack_StopRecord).size()), 1);
    const std::vector<Korv_Proto_t> close = posted(LOT_PlayBack_CloseQuery);
    QCOMPARE(int(close.size()), 1);
    // The notice's channel is 0-based; the close names the channel itself.
    QCOMPARE(close.front().result, kChannel - 1);
    QCOMPARE(QByteArray(close.front().text1), QByteArray::number(kDevice));
    QVERIFY(!widget.isSaving());
    QVERIFY(widget.recordMark()->isHidden());
}

// A clip is stopped for a time that stands still or for one that runs more than 30 s past the
// first reading. The slow row gains 2 s a tick and reaches only 22 s by the twelfth, so it meets
// neither condition.
void EventVideoTabsTest::watchStopsStalledClips_data()
{
    QTest::addColumn<int>("step");       // seconds the reported time moves a tick
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("stopTick");   // 0: never stopped in 12 ticks
    QTest::newRow("stalled at normal speed") << 0 << false << 5;
    // A paused clip stands still by intent, so the same unchanged reading must not stop it.
    QTest::newRow("stalled while paused") << 0 << true << 0;
    QTest::newRow("31 s past the first time") << 10 << false << 5;
    QTest::newRow("slow advance runs on") << 2 << false << 0;
}

void EventVideoTabsTest::watchStopsStalledClips()
{
    QFETCH(int, step);
    QFETCH(bool, paused);
    QFETCH(int, stopTick);
    Recorder recorder;
    EventRecordvideoWidget widget;
    prepare(widget, kDevice);
    widget.onClickedPlay();
    PlayAnswer state = playing();
    state.paused = paused ? 1 : 0;
    engine()->setState(1, windowOf(widget), state);
    engine()->clearPosted();
    // The clip begins 5 s before the alarm, so this is the first time a real playback would
    // report.
    const int64_t first = seconds(kTime) - 5;
    int stoppedAt = 0;
    // The loop ends at the first stop and keeps its tick. Zero after all 12 ticks means the watch
    // let the clip run.
    for (int tick = 1; tick <= 12 && !stoppedAt; ++tick) {
        // 10 s steps: 0, 10, 20, 30, then 40 s past the first time at the fifth tick.
        const int64_t reading = first + std::min<int64_t>(step * (tick - 1), 40);
        CCommon::instance()->SetPlaybackTime(windowOf(widget), reading);
        // Fired by hand after each new reading, so one tick sees one reading and the test does not
        // depend on the clock.
        widget.playTimer()->tick();
        if (!posted(LOT_PlayBack_Stop).empty())
            stoppedAt = tick;
    }
    QCOMPARE(stoppedAt, stopTick);
    // The watch ends together with the clip it stops, and goes on for a clip that it leaves alone.
    QCOMPARE(widget.playTimer()->isActive(), stopTick == 0);
}

void EventVideoTabsTest::deviceOfflineStops()
{
    Recorder recorder;
    EventRecordvideoWidget widget;
    prepare(widget, kDevice);
    widget.onClickedPlay();
    engine()->clearPosted();
    // The two notices differ only in their device, so this one shows that the widget compares it
    // with the device of its own event.
    reply(deviceAlarm(kOther, 22, 1));
    QVERIFY(posted(LOT_PlayBack_Stop).empty());
    reply(deviceAlarm(kDevice, 22, 1));
    QCOMPARE(int(posted(LOT_PlayBack_Stop).size()), 1);
    QVERIFY(!widget.playTimer()->isActive());
}

void EventVideoTabsTest::speedShowsTheRate()
{
    Recorder recorder;
    EventRecordvideoWidget widget;
    prepare(widget, kDevice);
    PlayAnswer state = playing();
    state.frameRate = 50;
    engine()->setState(1, windowOf(widget), state);
    widget.onClickedSpeedAdd();
    widget.onClickedSpeedSub();
    QCOMPARE(engine()->directCalls(),
             (QStringList{QStringLiteral("PlaybackFast %1").arg(windowOf(widget)),
                          QStringLiteral("PlaybackSlow %1").arg(windowOf(widget))}));
    // One step up and one step down bring the label back to normal speed, with the engine
    // reporting the same rate throughout.
    QCOMPARE(widget.controlBar()->speedLabel()->text(), QStringLiteral("1"));
    widget.onClickedPrev();
    QCOMPARE(engine()->directCalls().last(), QStringLiteral("PlaybackStep 0"));
    // With no state the engine no longer reports a clip for this window, so the next two clicks
    // must not reach it. The list stays at three: the fast, the slow and the step call.
    engine()->clearStates();
    widget.onClickedSpeedAdd();
    widget.onClickedBack();
    QCOMPARE(engine()->directCalls().size(), 3);
}

void EventVideoTabsTest::liveOpensAndCloses()
{
    Recorder recorder;
    EventRealvideoWidget widget;
    const int window = widget.videoArea()->handle();
    QVERIFY(window > 0);
    // Channels count from 1, so 0 names none and nothing may be asked for. It would otherwise go
    // out as -1.
    widget.playLive(kDevice, 0);
    QVERIFY(posted(LOT_Real_StartPlay).empty());
    widget.playLive(kDevice, kChannel);
    QCOMPARE(int(posted(LOT_Real_StartPlay).size()), 1);
    const Korv_Proto_t start = posted(LOT_Real_StartPlay).front();
    QCOMPARE(start.param1, window);
    QCOMPARE(start.count, kChannel - 1);
    // The live request has the channel in count, where the playback request has it in result.
    QCOMPARE(start.result, 0);
    QCOMPARE(QByteArray(start.text1), QByteArray::number(kDevice));
    // The device going offline closes it.
    reply(deviceAlarm(kDevice, 22, 1));
    QCOMPARE(int(posted(LOT_Real_StopPlay).size()), 1);
    QCOMPARE(posted(LOT_Real_StopPlay).front().param1, window);
}

void EventVideoTabsTest::liveIgnoresOtherWindows()
{
    Recorder recorder;
    EventRealvideoWidget widget;
    const int window = widget.videoArea()->handle();
    const EventDBInfo e = alarmEvent(1, kDevice, kChannel, kTime);
    widget.setEvent(&e);
    widget.onClickedPlay();
    QSignalSpy closed(&widget, &EventRealvideoWidget::signalClosePlayingOk);
    // Device and channel are the widget's own and only the window is foreign, so the handle alone
    // must decide. The event has to survive such a reply.
    reply(liveReply(LOT_Real_StopPlay, kDevice, kChannel, window + 7));
    QCOMPARE(closed.count(), 0);
    QCOMPARE(widget.event().chanId, kChannel);
    reply(liveReply(LOT_Real_StopPlay, kDevice, kChannel, window));
    QCOMPARE(closed.count(), 1);
}

// As the test class has Q_OBJECT and is defined in a .cpp, its moc output is included below it.
EVENTVIDEO_TEST_MAIN(EventVideoTabsTest)
#include "tst_eventvideo_tabs.moc"

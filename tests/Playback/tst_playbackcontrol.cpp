// The playback page's play control against the playback model: starting a window by time
// from the control bar or a picked time, the controls of a running play on both tabs, the
// volume, the stops, and the play timer's watch (play line, stall, end of records, the local
// file's slider and interval). Bad handles, keys and times change nothing they must not.

#include "PlaybackControlTest.h"

#include <QSignalSpy>

using namespace playbacktest;

namespace {

// The rows of controls_data() store these as int, and controls() casts them back before calling
// apply().
enum Control { Normal, StepForward, StepBack, Faster, Slower, Pause };

// Drives the page through the grid's signals instead of clicking buttons. By the table in
// controls_data(), prevPlayback is the forward step (last argument of the step call 0) and
// backPlayback the step back (1). There is no default branch, so a new enumerator without a case
// emits nothing.
void apply(PlaybackWidget *page, Control control)
{
    RealTimeMonitor *grid = page->grid();
    switch (control) {
    case Normal:
        emit grid->playbackNormal();
        break;
    case StepForward:
        emit grid->prevPlayback();
        break;
    case StepBack:
        emit grid->backPlayback();
        break;
    case Faster:
        emit grid->speedAdd();
        break;
    case Slower:
        emit grid->speedSub();
        break;
    case Pause:
        emit grid->pausePlayback();
        break;
    }
}

// Keeps order and duplicates, so comparing the result with a QStringList checks the exact sequence
// of engine calls, not just which ones occurred.
QStringList asList(const std::vector<QString> &calls)
{
    QStringList out;
    for (const QString &call : calls)
        out << call;
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once per row of its _data
// slot. init() and cleanup() run around each of those rows, so no row inherits the page of the one
// before.
class PlaybackControlTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void start_data();
    void start();
    void pickInCutModeStartsTheSelectedWindowAlone();
    void controls_data();
    void controls();
    void pauseTwiceResumes();
    void volume_data();
    void volume();
    void stop_data();
    void stop();
    void stopOnTheLocalTab();
    void closingAWindow_data();
    void closingAWindow();
    void frozenPlayIsStoppedAfterMoreThanThirtySeconds_data();
    void frozenPlayIsStoppedAfterMoreThanThirtySeconds();
    void playTimeOutsideTheRecordsStops();
    void playLineMovesOnlyOnThePickedDate();
    void localFileTimer_data();
    void localFileTimer();
    void badInput_data();
    void badInput();

private:
    // Borrowed pointer: the fixture's smart pointer keeps ownership of the page.
    PlaybackWidget *page() const { return m_fixture.page.get(); }
    int handle(int window) const { return m_fixture.handle(window); }

    // Shared by all tests of the object, opened in init() and closed in cleanup(), so use it only
    // between those two.
    ControlFixture m_fixture;
};

// Runs once, before the first init(), so the engine, the message box hook and the site are in
// place when the first page opens.
void PlaybackControlTest::initTestCase()
{
    installEngine();
    hookMessageBox();
    registerSite();
}

// A failed QVERIFY here makes Qt Test skip the test function for this row, so the tests need not
// check the fixture again.
void PlaybackControlTest::init()
{
    QVERIFY(m_fixture.open());
}

// Runs after a failed check too, which is why the tests can return from the middle without closing
// the page themselves.
void PlaybackControlTest::cleanup()
{
    m_fixture.close();
}

// Where no start is expected, the message column also decides about the no-record hint: window 4
// has an empty message and must show the hint, while the offline device brings up a message and
// must not.
void PlaybackControlTest::start_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("stopStream"); // stream of the stop with handle 0 first; -1 none
    QTest::addColumn<int>("stream");     // of the start; -1 no start

    QTest::newRow("empty row shows no record") << "" << 4 << "" << -1 << -1;
    QTest::newRow("offline device") << "offline" << 1 << "Device is offline already..." << -1
                                    << -1;
    QTest::newRow("control bar from the first bar") << "" << 1 << "" << -1 << 0;
    QTest::newRow("idle window, channel open on the main stream")
        << "open main" << 1 << "" << 0 << 0;
    // Nine windows play the sub stream.
    QTest::newRow("idle window, channel open on the sub stream")
        << "open sub" << 1 << "" << 1 << 1;
}

// Emits startPlayback for the selected window, then checks three things in turn: the request
// posted, its place after any stop of the open channel, and the window's state before and after
// the engine's reply.
void PlaybackControlTest::start()
{
    QFETCH(QString, setup);
    QFETCH(int, window);
    QFETCH(QString, message);
    QFETCH(int, stopStream);
    QFETCH(int, stream);
    if (setup == QLatin1String("offline"))
        engine()->setOffline(kRecorder);
    if (setup == QLatin1String("open main"))
        engine()->setPlaybackOpen(kRecorder, 1, 0, true);
    // The channel is marked open on stream 1 to match what nine windows play, so the row expects
    // both the stop and the start on that stream.
    if (setup == QLatin1String("open sub")) {
        page()->slotWndNumChanged(9);
        engine()->setPlaybackOpen(kRecorder, 1, 1, true);
    }
    m_fixture.select(window);
    // Opening the page and selecting a window may post requests of their own; clearing leaves only
    // what startPlayback causes.
    engine()->clearPosted();
    emit page()->grid()->startPlayback();

    // Joining with a bar makes an unexpected second message fail the comparison as well.
    QCOMPARE(messages().join(QLatin1Char('|')), message);
    const std::vector<StartRequest> starts = startRequests();
    const std::vector<Korv_Proto_t> posted = engine()->posted();
    // Rows without a start end here, before starts.front() would be read from an empty vector.
    if (stream < 0) {
        QVERIFY(starts.empty());
        QCOMPARE(buttons(page()), QStringLiteral("000"));
        QCOMPARE(showsNoRecord(page(), window), message.isEmpty());
        return;
    }
    // QCOMPARE returns from the test on a mismatch, so front() below is reached only with exactly
    // one request.
    QCOMPARE(starts.size(), size_t(1));
    const StartRequest &start = starts.front();
    QCOMPARE(start.hwnd, handle(window));
    QCOMPARE(start.deviceId, kRecorder);
    QCOMPARE(start.channel, 1);
    QCOMPARE(start.stream, stream);
    QCOMPARE(start.record.mode, 2);
    QCOMPARE(start.record.kind, 1);
    QCOMPARE(start.record.recordType, 1);
    QCOMPARE(start.record.fileValue, 616);
    // No time was picked, so the start falls on the beginning of the first bar, 08:15, and the
    // request runs to the last second of the day.
    QCOMPARE(timeOf(start.record.startTime), at(0, 8, 15));
    QCOMPARE(timeOf(start.record.stopTime), at(0, 23, 59, 59));
    // A stop of the open channel comes before the start.
    int stopAt = -1, startAt = -1;
    // Finds the first stop with handle 0 and the start; -1 stands for absent. With the stop posted
    // at index 0 and the start at index 1, the check 0 < 1 holds. A stop that names a window's
    // handle is not counted.
    for (size_t i = 0; i < posted.size(); ++i) {
        if (posted[i].id == LOT_PlayBack_Stop && posted[i].param1 == 0 && stopAt < 0)
            stopAt = int(i);
        if (posted[i].id == LOT_PlayBack_StartByTime)
            startAt = int(i);
    }
    if (stopStream >= 0) {
        QVERIFY(stopAt >= 0 && stopAt < startAt);
        QCOMPARE(int(posted[size_t(stopAt)].param2), stopStream);
    } else {
        QCOMPARE(stopAt, -1);
    }

    // Labelled with the channel and centred.
    SingleScreen *screen = page()->grid()->getSingleScreen(window);
    QCOMPARE(screen->getPlayData().deviceId, kRecorder);
    QCOMPARE(screen->getPlayData().channel, 1);
    QCOMPARE(screen->surface()->geometry().center(), screen->rect().center());
    QVERIFY(!showsNoRecord(page(), window));
    // Playing only once the engine answered the start.
    QCOMPARE(buttons(page()), QStringLiteral("000"));
    // Delivers the engine's queued replies. The buttons are compared on both sides of this call,
    // so a page that showed "playing" as soon as it posted the start would fail.
    engine()->drainNotices();
    QCOMPARE(buttons(page()), QStringLiteral("100"));
    QVERIFY(screen->isRecordPlaying());
}

// Clicks at 09:00, turns cut mode on and drags the stop line until a release counts as a pick.
// That pick must start window 1 alone, at the time of the release.
void PlaybackControlTest::pickInCutModeStartsTheSelectedWindowAlone()
{
    ChannelWindowWidget *rowsWidget = rows(page());
    const QPointF early = onRow(rowsWidget, 1, at(0, 9, 0));
    mouseOnRows(rowsWidget, QEvent::MouseButtonPress, early);
    mouseOnRows(rowsWidget, QEvent::MouseButtonRelease, early);
    m_fixture.select(1);
    // The page's flag and the time line's cut display are switched separately here, and the drags
    // below follow both.
    page()->setCutMode(true);
    emit page()->timeLine()->signalEnableCutTimeLine(true);
    // The cut's stop line dragged twice: the second release, after the release timer, picks.
    const auto dragStop = [rowsWidget](const QDateTime &from, const QDateTime &to) {
        // Press, move and release make up one drag; the release is sent at the target time, which
        // is the time expected to be picked.
        mouseOnRows(rowsWidget, QEvent::MouseButtonPress, onRow(rowsWidget, 1, from));
        mouseOnRows(rowsWidget, QEvent::MouseMove, onRow(rowsWidget, 1, to));
        mouseOnRows(rowsWidget, QEvent::MouseButtonRelease, onRow(rowsWidget, 1, to));
    };
    dragStop(at(0, 9, 40), at(0, 9, 50));
    // Ticks the timer by hand instead of waiting. Without it the second release would not count as
    // a pick.
    rowsWidget->releaseTimer()->tick();
    // Drops whatever the first drag posted, so the single start expected below must come from the
    // second one. That drag begins at 09:50, where the first left the stop line.
    engine()->clearPosted();
    dragStop(at(0, 9, 50), at(0, 10, 0));

    const std::vector<StartRequest> starts = startRequests();
    // One request in all: in cut mode a pick must not start the other windows along with the
    // selected one.
    QCOMPARE(starts.size(), size_t(1));
    QCOMPARE(starts.front().hwnd, handle(1));
    QCOMPARE(timeOf(starts.front().record.startTime), at(0, 10, 0));
    QCOMPARE(timeOf(starts.front().record.stopTime), at(0, 23, 59, 59));
}

// Each row gives one control, the state it meets and all it may change. Controls that need a
// running play are listed without one too, where they must make no engine call; only the device
// tab's step rows expect a message then.
void PlaybackControlTest::controls_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("running");
    // Written as the engine logs its direct calls; controls() fills in the handle, which is known
    // only at run time.
    QTest::addColumn<QStringList>("calls"); // "%1" is the window's handle
    QTest::addColumn<QString>("message");
    // The three digits follow the arguments of setPlayButtonState: "100" is playing, "010" paused
    // and "001" stepping. Device pause and step leave "100" here, while the local file's versions
    // switch the buttons at once.
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<int>("frozen"); // the paused-frame picture: 1 on, 0 off, -1 not touched
    // Text of the rate label, which shows the level: faster takes it from 0 to 1, slower from 0 to
    // -1.
    QTest::addColumn<QString>("rate");

    const QString none;
    const QString notPlaying = QStringLiteral("Not playing yet...");
    // Filled by position, so the order of the fields must match the order of the values in the
    // table.
    struct Row
    {
        const char *name;
        Control control;
        int tab;
        bool running;
        QStringList calls;
        QString message;
        QString buttons;
        int frozen;
        QString rate;
    };
    // Running plays start at level 0 (25 frames a second) with the buttons on "playing".
    const Row table[] = {
        {"normal, not running", Normal, 0, false, {}, none, "000", -1, "0"},
        {"normal, device", Normal, 0, true, {"PlaybackNormal %1"}, none, "100", 0, "0"},
        {"normal, local", Normal, 1, true, {"LocalFileNormal %1"}, none, "100", 0, "0"},
        {"step, not running, device tab", StepForward, 0, false, {}, notPlaying, "000", -1, "0"},
        {"step, not running, local tab", StepForward, 1, false, {}, none, "000", -1, "0"},
        {"step, device", StepForward, 0, true, {"PlaybackStep %1 0"}, none, "100", 1, "0"},
        {"step back, device", StepBack, 0, true, {"PlaybackStep %1 1"}, none, "100", 1, "0"},
        {"step, local", StepForward, 1, true, {"LocalFileStep %1 0"}, none, "001", 1, "0"},
        {"step back, local", StepBack, 1, true, {"LocalFileStep %1 1"}, none, "001", 1, "0"},
        {"step back, not running", StepBack, 0, false, {}, notPlaying, "000", -1, "0"},
        {"faster, not running", Faster, 0, false, {}, none, "000", -1, "0"},
        {"faster, device", Faster, 0, true, {"PlaybackFast %1"}, none, "100", -1, "1"},
        {"faster, local", Faster, 1, true, {"LocalFileFast %1"}, none, "100", -1, "1"},
        {"slower, not running", Slower, 1, false, {}, none, "000", -1, "0"},
        {"slower, device", Slower, 0, true, {"PlaybackSlow %1"}, none, "100", -1, "-1"},
        {"slower, local", Slower, 1, true, {"LocalFileSlow %1"}, none, "100", -1, "-1"},
        // Pause needs no running play: the engine toggles what it has.
        {"pause, not running", Pause, 0, false, {"Pause %1"}, none, "000", 1, "0"},
        {"pause, device", Pause, 0, true, {"Pause %1"}, none, "100", 1, "0"},
        {"pause, local", Pause, 1, true, {"LocalFilePause %1"}, none, "010", 1, "0"},
    };
    // Values must be streamed in the order of the addColumn calls. Qt Test checks each value's
    // type but not its meaning, so swapping two columns of one type, such as message and buttons,
    // would go unnoticed. The cast is needed because the column was declared as int.
    for (const Row &row : table)
        QTest::newRow(row.name) << int(row.control) << row.tab << row.running << row.calls
                                << row.message << row.buttons << row.frozen << row.rate;
}

// Sets up the play and a known picture, applies one control, then compares engine calls, message,
// buttons, picture and rate label with the row.
void PlaybackControlTest::controls()
{
    QFETCH(int, control);
    QFETCH(int, tab);
    QFETCH(bool, running);
    QFETCH(QStringList, calls);
    QFETCH(QString, message);
    QFETCH(QString, buttons);
    QFETCH(int, frozen);
    QFETCH(QString, rate);
    // Tab 0 plays from the device and tab 1 a local file; the page picks the engine's Playback or
    // LocalFile calls by it.
    page()->tabWidget()->setCurrentIndex(tab);
    m_fixture.select(1);
    const int hwnd = handle(1);
    // The play is put straight into the engine without a start through the page, so the buttons
    // are set to "playing" by hand.
    if (running) {
        if (tab == 1)
            engine()->playLocalFile(hwnd, 0);
        else
            m_fixture.playDevice(1);
        page()->grid()->setPlayButtonState(true, false, false);
    }
    showGreyFrame(page(), 1);
    // A frozen picture left from before tells "off" from "not touched".
    page()->grid()->onSlotPauseScreenShot(1, frozen == 0);
    // Rows with frozen 0 begin with the frozen picture on and must end with it off; rows with 1
    // begin with it off and must end with it on. For -1 the state read here has to survive the
    // control.
    const bool frozenBefore = showsFrozenFrame(page(), 1);
    QSignalSpy rates(page(), &PlaybackWidget::signalRateChanged);
    // From here the log holds only the calls made by the control itself.
    engine()->clearDirectCalls();

    apply(page(), Control(control));

    QStringList expected;
    for (const QString &call : calls)
        expected << call.arg(hwnd);
    QCOMPARE(asList(engine()->directCalls()), expected);
    QCOMPARE(messages().join(QLatin1Char('|')), message);
    // The qualifier is needed because the fetched column named buttons hides the helper function
    // of the same name.
    QCOMPARE(playbacktest::buttons(page()), buttons);
    QCOMPARE(showsFrozenFrame(page(), 1), frozen < 0 ? frozenBefore : frozen == 1);
    QCOMPARE(page()->grid()->ctrlBar()->rateLabel()->text(), rate);
    // With a play running, each control in the table must report the rate, pause and step
    // included. Rows without a play leave open whether the signal is sent.
    if (running)
        QVERIFY(!rates.isEmpty());
}

// The same signal both pauses and resumes, so this checks that the second one undoes the first in
// the engine, the picture, the screen and the buttons.
void PlaybackControlTest::pauseTwiceResumes()
{
    m_fixture.select(1);
    m_fixture.playDevice(1);
    page()->grid()->setPlayButtonState(true, false, false);
    SingleScreen *screen = page()->grid()->getSingleScreen(1);
    showGreyFrame(page(), 1);
    emit page()->grid()->pausePlayback();
    QVERIFY(engine()->playOf(handle(1)).paused);
    QVERIFY(showsFrozenFrame(page(), 1));
    QVERIFY(!screen->isRecordPlaying());
    // The device pause leaves the buttons on "playing" in this set-up, so "paused" is set by hand.
    // The "100" expected at the end then proves that resuming switched them back.
    page()->grid()->setPlayButtonState(false, true, false);
    emit page()->grid()->pausePlayback();
    QVERIFY(!engine()->playOf(handle(1)).paused);
    QVERIFY(engine()->playOf(handle(1)).playing);
    QVERIFY(!showsFrozenFrame(page(), 1));
    QVERIFY(screen->isRecordPlaying());
    QCOMPARE(buttons(page()), QStringLiteral("100"));
    // Both directions post the same request: handle in param1, result 0 and the device id as text
    // in text1.
    const std::vector<Korv_Proto_t> pauses = postedOf(LOT_PlayBack_Pause);
    QCOMPARE(pauses.size(), size_t(2));
    for (const Korv_Proto_t &pause : pauses) {
        QCOMPARE(int(pause.param1), handle(1));
        QCOMPARE(pause.result, 0);
        QCOMPARE(QByteArray(pause.text1).toInt(), kRecorder);
    }
}

// The order in the calls column matters: sound is opened or closed before the volume is set.
void PlaybackControlTest::volume_data()
{
    QTest::addColumn<bool>("soundOn");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("talking");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("0 with sound closes it") << true << 0 << false
                                            << QStringList{"CloseSound", "SetVolume %1 0"};
    QTest::newRow("30 without sound opens it")
        << false << 30 << false << QStringList{"OpenSound %1", "SetVolume %1 30"};
    QTest::newRow("30 with sound sets the volume")
        << true << 30 << false << QStringList{"SetVolume %1 30"};
    QTest::newRow("nothing while the grid talks") << false << 30 << true << QStringList{};
}

void PlaybackControlTest::volume()
{
    QFETCH(bool, soundOn);
    QFETCH(int, value);
    QFETCH(bool, talking);
    QFETCH(QStringList, calls);
    m_fixture.select(1);
    m_fixture.playDevice(1);
    const int hwnd = handle(1);
    // The volume starts at 60, which neither sound row uses, so finding 0 or 30 afterwards proves
    // that it was changed.
    if (soundOn) {
        engine()->OpenSound(QByteArray::number(kRecorder).constData(), 0, hwnd);
        engine()->SetVolume("", 0, hwnd, 60);
    }
    if (talking) {
        // The grid's window 1 shows channel 1, whose talk has started.
        page()->grid()->setWindowPlayback(1, kRecorder, 1, 0);
        page()->grid()->getSingleScreen(1)->surface()->setHasVideo(true);
        // The notice must carry the device and channel bound to window 1 above. Release() gives up
        // the test's hold on it once the signal has been emitted.
        DEVICENOTICE *talk = notice(LOT_Talk_Start, 1, 0);
        talk->deviceId = QString::number(kRecorder);
        talk->channel = 1;
        emit CCommon::instance()->signalDeviceNotice(talk);
        talk->Release();
        // If the talk were not recognised, the row would fail here, at the cause, and not later
        // through unexpected volume calls.
        QVERIFY(page()->grid()->isTalking());
    }
    // Drops the OpenSound and SetVolume calls made by the set-up.
    engine()->clearDirectCalls();
    emit page()->grid()->volumeChanged(value);
    // A call without a place marker, such as CloseSound, passes through arg() unchanged.
    QStringList expected;
    for (const QString &call : calls)
        expected << call.arg(hwnd);
    QCOMPARE(asList(engine()->directCalls()), expected);
    if (!talking)
        QCOMPARE(engine()->volumeOf(hwnd), value);
}

void PlaybackControlTest::stop_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("open");
    // One row uses 3, a sound tied to a play id; stop() gives it 9999, which is not this window's
    // play.
    QTest::addColumn<int>("soundKind"); // owner of the sound: 0 none, 2 this channel's playback
    QTest::addColumn<bool>("picked");
    // The letter h stands for the window's own handle, and 0 for a stop addressed to the channel.
    QTest::addColumn<QString>("stops"); // handle:stream of each stop, in order
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("soundClosed");

    QTest::newRow("window plays") << true << false << 0 << false << "h:1" << true << false;
    QTest::newRow("window plays with sound") << true << false << 2 << false << "h:1" << true
                                             << true;
    QTest::newRow("channel open, sound of its playback")
        << false << true << 2 << false << "0:0" << true << true;
    QTest::newRow("channel open, sound elsewhere")
        << false << true << 3 << false << "0:0" << true << false;
    // Two plays end in one go: the window's on stream 1, then the channel's on stream 0, hence
    // "h:1 0:0".
    QTest::newRow("both, time picked") << true << true << 0 << true << "h:1 0:0" << true
                                       << false;
    QTest::newRow("neither") << false << false << 0 << false << "" << false << false;
}

// Switches on the signs of a running play, emits one stopPlayback and checks which were reset.
// Because they all start on, a reset that is left out shows up.
void PlaybackControlTest::stop()
{
    QFETCH(bool, running);
    QFETCH(bool, open);
    QFETCH(int, soundKind);
    QFETCH(bool, picked);
    QFETCH(QString, stops);
    QFETCH(bool, closed);
    QFETCH(bool, soundClosed);
    m_fixture.select(1);
    const int hwnd = handle(1);
    // Picking a time also starts plays. Their replies are delivered and their states wiped, and
    // channels 1 to 3 are marked closed, so that only the picked time remains for the stop to
    // find.
    if (picked) {
        page()->onSlotSelectedTime(at(0, 9, 0));
        engine()->drainNotices();
        engine()->clearPlayStates();
        for (int channel = 1; channel <= 3; ++channel)
            engine()->setPlaybackOpen(kRecorder, channel, 0, false);
    }
    // The play runs on the sub stream, the binding names the main one.
    if (running) {
        m_fixture.playDevice(1);
        // The state is read back, changed and written whole, so the fields filled by playDevice()
        // are kept.
        PlaybackEngine::PlayState play = engine()->playOf(hwnd);
        play.stream = 1;
        play.soundOn = soundKind == 2 ? 1 : 0;
        engine()->setPlayState(hwnd, play);
    }
    engine()->setPlaybackOpen(kRecorder, 1, 0, open);
    // For the sound elsewhere, the owner becomes kind 3, device 0 and play 9999. Nothing in it
    // names this window or channel, so the stop must not close the sound.
    PlaybackEngine::SoundOwner owner;
    owner.kind = soundKind;
    owner.deviceId = soundKind == 2 ? kRecorder : 0;
    owner.channel = soundKind == 2 ? 1 : 0;
    owner.playId = soundKind == 3 ? 9999 : hwnd;
    engine()->setSoundOwner(owner);
    // From here to the playback time, the state is set to what a running play would show. The row
    // where nothing plays checks the opposite: its buttons and playing flag must stay.
    page()->timeLine()->setPlayLineVisible(true);
    page()->timeLine()->setPlayLineAllRows(true);
    page()->grid()->setPlayButtonState(true, false, false);
    SingleScreen *screen = page()->grid()->getSingleScreen(1);
    screen->setRecordPlaying(true);
    screen->setSoundOn(true);
    CCommon::instance()->SetPlaybackTime(hwnd, at(0, 9, 30).toSecsSinceEpoch());
    engine()->clearPosted();
    engine()->clearDirectCalls();

    emit page()->grid()->stopPlayback();

    QStringList seen;
    const std::vector<Korv_Proto_t> posted = engine()->posted();
    const std::vector<int> sync = engine()->postedSync();
    // posted and sync run in parallel, so one index serves both, and the flag of each stop must be
    // 1.
    for (size_t i = 0; i < posted.size(); ++i) {
        const Korv_Proto_t &r = posted[i];
        if (r.id != LOT_PlayBack_Stop)
            continue;
        // The first arg() fills the handle and the second the stream: the window's handle with
        // stream 1 gives "h:1", handle 0 with stream 0 gives "0:0".
        seen << QStringLiteral("%1:%2").arg(r.param1 == hwnd ? QStringLiteral("h")
                                                             : QString::number(r.param1))
                    .arg(r.param2);
        QCOMPARE(sync[i], 1);
    }
    QCOMPARE(seen.join(QLatin1Char(' ')), stops);
    const std::vector<Korv_Proto_t> closes = postedOf(LOT_PlayBack_CloseQuery);
    // One close of the query is expected however many stops were posted, so the row with two stops
    // still has one.
    QCOMPARE(closes.size(), size_t(closed ? 1 : 0));
    if (closed)
        QCOMPARE(int(closes.front().param1), 0);
    // Looks for CloseSound among the direct calls instead of comparing the whole list, so other
    // calls do not matter here.
    QCOMPARE(asList(engine()->directCalls()).contains(QStringLiteral("CloseSound")),
             soundClosed);
    ChannelWindowWidget *rowsWidget = rows(page());
    if (!closed) {
        // Nothing played: nothing is reset.
        QCOMPARE(buttons(page()), QStringLiteral("100"));
        QVERIFY(screen->isRecordPlaying());
        return;
    }
    // After a picked time the play line keeps its row; without one it must have none. The line
    // across all rows goes away in both cases.
    QCOMPARE(rowsWidget->playLineRow() > 0, picked);
    QVERIFY(!rowsWidget->playLineAllRows());
    QVERIFY(!page()->synchMode());
    QCOMPARE(buttons(page()), QStringLiteral("000"));
    QVERIFY(!screen->isRecordPlaying());
    QVERIFY(!screen->isSoundOn());
    QCOMPARE(CCommon::instance()->GetPlaybackTime(hwnd), int64_t(0));
}

// A local file is stopped by closing it in the engine, with no stop request posted. Its sound is
// closed only when this window owns it.
void PlaybackControlTest::stopOnTheLocalTab()
{
    page()->tabWidget()->setCurrentIndex(1);
    m_fixture.select(2);
    const int hwnd = handle(2);
    // The last three arguments are the position, the seconds played and the total: half of a file
    // of 60 seconds.
    engine()->playLocalFile(hwnd, 0, 0.5f, 30, 60);
    PlaybackEngine::SoundOwner owner;
    owner.kind = 3;
    owner.playId = hwnd;
    engine()->setSoundOwner(owner);
    showGreyFrame(page(), 2);
    page()->grid()->onSlotPauseScreenShot(2, true);
    page()->grid()->setProgressValue(50);
    engine()->clearDirectCalls();
    emit page()->grid()->stopPlayback();
    // The list must match exactly. Closing the file is recorded in closedFiles() and not here, so
    // the sound is the only entry.
    QCOMPARE(asList(engine()->directCalls()), QStringList{"CloseSound"});
    QCOMPARE(engine()->closedFiles().back(), hwnd);
    QVERIFY(!showsFrozenFrame(page(), 2));
    QCOMPARE(buttons(page()), QStringLiteral("000"));
    QVERIFY(postedOf(LOT_PlayBack_Stop).empty());

    // The sound of another window stays open.
    engine()->playLocalFile(hwnd, 0);
    // Moves the sound to window 3, so a second stop of window 2 must make no direct call at all.
    owner.playId = handle(3);
    engine()->setSoundOwner(owner);
    engine()->clearDirectCalls();
    emit page()->grid()->stopPlayback();
    QVERIFY(engine()->directCalls().empty());
}

void PlaybackControlTest::closingAWindow_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("selected");
    QTest::newRow("device tab, selected window") << 0 << true;
    QTest::newRow("device tab, another window") << 0 << false;
    QTest::newRow("local tab, another window") << 1 << false;
}

// Closes window 2 by its handle while window 1 or window 2 itself is selected. Synch mode must end
// either way, but the buttons follow the selected window and change only when that is the one
// closed.
void PlaybackControlTest::closingAWindow()
{
    QFETCH(int, tab);
    QFETCH(bool, selected);
    page()->tabWidget()->setCurrentIndex(tab);
    m_fixture.select(selected ? 2 : 1);
    const int hwnd = handle(2);
    if (tab == 1) {
        engine()->playLocalFile(hwnd, 0);
        page()->onSlotSynchPlayback();
    } else {
        // Started at a picked time and in step with the selected window first.
        page()->onSlotSelectedTime(at(0, 9, 30));
        engine()->drainNotices();
        // Gives the selected window a play time one second after the picked 09:30, so that it has
        // a current position when synch mode is entered.
        m_fixture.progress(selected ? 2 : 1, at(0, 9, 31));
        page()->onSlotSynchPlayback();
        engine()->drainNotices();
        // The sound is put on window 2, the one about to be closed, because the check below
        // expects a CloseSound.
        PlaybackEngine::PlayState play = engine()->playOf(hwnd);
        play.soundOn = 1;
        engine()->setPlayState(hwnd, play);
    }
    // Makes sure synch mode is on, as otherwise finding it off after the close would prove
    // nothing.
    QVERIFY(page()->synchMode());
    page()->grid()->setPlayButtonState(true, false, false);
    engine()->clearPosted();
    engine()->clearDirectCalls();

    emit page()->grid()->closeWndVideo(hwnd);

    if (tab == 1) {
        QCOMPARE(engine()->closedFiles().back(), hwnd);
    } else {
        const std::vector<Korv_Proto_t> stops = postedOf(LOT_PlayBack_Stop);
        // Exactly one stop, addressed by handle 0: closing one window must not stop the others
        // that the picked time started.
        QCOMPARE(stops.size(), size_t(1));
        QCOMPARE(int(stops.front().param1), 0);
        QCOMPARE(postedOf(LOT_PlayBack_CloseQuery).size(), size_t(1));
        QVERIFY(asList(engine()->directCalls()).contains(QStringLiteral("CloseSound")));
    }
    QVERIFY(!page()->synchMode());
    QVERIFY(!rows(page())->playLineAllRows());
    QVERIFY(!page()->grid()->getSingleScreen(2)->isRecordPlaying());
    QCOMPARE(buttons(page()), selected ? QStringLiteral("000") : QStringLiteral("100"));
}

void PlaybackControlTest::frozenPlayIsStoppedAfterMoreThanThirtySeconds_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("recorder") << 1 << true;
    QTest::newRow("ONVIF camera") << 6 << false;
}

// The play time stays at 10:00:05 while the test's clock moves on, and each tick of the play timer
// lets the page compare the two.
void PlaybackControlTest::frozenPlayIsStoppedAfterMoreThanThirtySeconds()
{
    QFETCH(int, vendor);
    QFETCH(bool, stopped);
    // The site's devices are logged in only; the ONVIF case puts the recorder in the registry.
    if (vendor == 6) {
        DeviceInfo device = siteDevice(kRecorder, QStringLiteral("nvr-main"), 3);
        device.manufactory = vendor;
        CDevManager::instance()->addDevice(device, true);
        // Checks that the registry now knows the recorder, since the ONVIF case depends on the
        // page finding the vendor there.
        QVERIFY(CDevManager::instance()->getDevice(kRecorder, &device));
    }
    m_fixture.select(1);
    m_fixture.playDevice(1);
    m_fixture.progress(1, at(0, 10, 0, 5));
    TickTimer *timer = page()->playTimer();
    // Lets the page see the play time once before the clock moves, so the wait counts from here.
    timer->tick();
    (*m_fixture.clock)->advanceMs(30000);
    // Exactly 30 seconds without progress is still allowed; the limit is passed at the next tick,
    // after 31.
    timer->tick();
    QVERIFY(postedOf(LOT_PlayBack_Stop).empty());
    (*m_fixture.clock)->advanceMs(1000);
    timer->tick();
    QCOMPARE(!postedOf(LOT_PlayBack_Stop).empty(), stopped);
    QCOMPARE(engine()->playOf(handle(1)).playing, stopped ? 0 : 1);
    // Puts the site back as it was, logged in but not in the registry. The row of badInput() for a
    // missing device relies on that.
    if (vendor == 6) {
        CDevManager::instance()->deleteDevice(kRecorder, false);
        registerSite();
    }
}

// The clock is not advanced, so the stop can't come from the stall watch: the play time alone, two
// minutes past the last record, has to cause it.
void PlaybackControlTest::playTimeOutsideTheRecordsStops()
{
    m_fixture.select(3);
    m_fixture.playDevice(3);
    m_fixture.progress(3, at(0, 9, 59, 58));
    page()->playTimer()->tick();
    QVERIFY(postedOf(LOT_PlayBack_Stop).empty());
    // Channel 3 records until 10:00.
    m_fixture.progress(3, at(0, 10, 2));
    page()->playTimer()->tick();
    QVERIFY(!postedOf(LOT_PlayBack_Stop).empty());
    QCOMPARE(int(postedOf(LOT_PlayBack_Stop).front().param1), handle(3));
    QVERIFY(!engine()->playOf(handle(3)).playing);
}

// The second time differs from the first in both date and time of day. A line that followed the
// time of day alone would move from 11:30 to 11:40 and fail the last check.
void PlaybackControlTest::playLineMovesOnlyOnThePickedDate()
{
    ChannelWindowWidget *rowsWidget = rows(page());
    m_fixture.select(2);
    // Picked 09:00 on the shown day: window 2 starts there.
    page()->onSlotSelectedTime(at(0, 9, 0));
    m_fixture.playDevice(2);
    m_fixture.progress(2, at(0, 11, 30));
    page()->playTimer()->tick();
    QCOMPARE(rowsWidget->playPosition().x(), rowsWidget->timeToX(at(0, 11, 30)));
    // A play time on another date leaves the line where it was.
    m_fixture.progress(2, at(1, 11, 40));
    page()->playTimer()->tick();
    QCOMPARE(rowsWidget->playPosition().x(), rowsWidget->timeToX(at(0, 11, 30)));
}

// Faster play needs more frequent updates of the slider: 50 frames is twice the normal 25 and
// halves 1000 ms to 500. The two fastest levels share 200 ms, and slow play stays at one second.
void PlaybackControlTest::localFileTimer_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("interval");
    QTest::newRow("125 frames") << 4 << 200;
    QTest::newRow("100 frames") << 3 << 200;
    QTest::newRow("75 frames") << 2 << 300;
    QTest::newRow("50 frames") << 1 << 500;
    QTest::newRow("25 frames") << 0 << 1000;
    QTest::newRow("12 frames") << -1 << 1000;
}

// The interval is worked out during a tick, so one tick is enough to take over the level, the
// position and the times.
void PlaybackControlTest::localFileTimer()
{
    QFETCH(int, level);
    QFETCH(int, interval);
    page()->tabWidget()->setCurrentIndex(1);
    m_fixture.select(1);
    engine()->playLocalFile(handle(1), level, 0.426f, 95, 3725);
    page()->playTimer()->tick();
    QCOMPARE(page()->playTimer()->interval(), interval);
    RealTimeMonitor *grid = page()->grid();
    // 0.426 of the file is 42.6 percent, and the slider takes 42: the fraction is cut off, not
    // rounded. The 95 seconds read as 00:01:35 and the 3725 as 01:02:05.
    QCOMPARE(grid->progressSlider()->value(), 42);
    QCOMPARE(grid->progressSlider()->playedText(), QStringLiteral("00:01:35"));
    QCOMPARE(grid->progressSlider()->totalText(), QStringLiteral("01:02:05"));
    // The file ends: the slider and times go back and the timer to once a second.
    engine()->CloseLocalFile(handle(1));
    // The end of the file is noticed at the next tick, which does the reset.
    page()->playTimer()->tick();
    QCOMPARE(page()->playTimer()->interval(), 1000);
    QCOMPARE(grid->progressSlider()->value(), 0);
    QCOMPARE(grid->progressSlider()->totalText(), QStringLiteral("00:00:00"));
}

// badInput() picks its branch by these strings and its last branch takes whatever is left, so a
// new kind without a branch of its own would run as "unknown replies".
void PlaybackControlTest::badInput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("binding with an empty key") << "empty key";
    QTest::newRow("play time 0") << "time 0";
    QTest::newRow("negative play time") << "negative time";
    QTest::newRow("engine without the play state") << "no state";
    QTest::newRow("close of an unknown handle") << "unknown handle";
    QTest::newRow("replies for unknown handles") << "unknown replies";
    QTest::newRow("device missing from the registry") << "removed";
}

// Each kind starts from window 1 playing, buttons on "100" and no requests posted, then checks
// that the bad value causes no request, or just the one stop that is due.
void PlaybackControlTest::badInput()
{
    QFETCH(QString, kind);
    m_fixture.select(1);
    const int hwnd = handle(1);
    m_fixture.playDevice(1);
    page()->grid()->setPlayButtonState(true, false, false);
    engine()->clearPosted();
    if (kind == QLatin1String("empty key")) {
        // Works on a copy, which bind() then puts in place of the old binding. The pointer is
        // dereferenced at once, so window 1 must already be bound here.
        WndBindInfo binding = *page()->records().binding(1);
        binding.key.clear();
        page()->records().bind(binding);
        emit page()->grid()->stopPlayback();
        emit page()->grid()->pausePlayback();
        emit page()->grid()->startPlayback();
        page()->onSlotSynchPlayback();
        emit page()->grid()->closeWndVideo(hwnd);
        QVERIFY(engine()->posted().empty());
    } else if (kind == QLatin1String("time 0") || kind == QLatin1String("negative time")) {
        // The clock then runs two minutes, far past the stall limit, yet nothing may be stopped,
        // because 0 and -5 are not taken as play times. Reading the time back gives 0 for both.
        CCommon::instance()->SetPlaybackTime(hwnd, kind == QLatin1String("time 0") ? 0 : -5);
        m_fixture.progress(1, timeOf(kind == QLatin1String("time 0") ? 0 : -5));
        (*m_fixture.clock)->advanceMs(120000);
        page()->playTimer()->tick();
        page()->playTimer()->tick();
        QVERIFY(engine()->posted().empty());
        QCOMPARE(CCommon::instance()->GetPlaybackTime(hwnd), int64_t(0));
    } else if (kind == QLatin1String("no state")) {
        // The engine refuses the query and writes nothing: the page reads zeros.
        engine()->clearPlayStates();
        // The sevens make an output that was not written visible: left alone, the six would add up
        // to 42 instead of 0.
        int playing = 7, paused = 7, stepping = 7, rate = 7, sound = 7, stream = 7;
        QCOMPARE(CCommon::instance()->GetPlayState(1, hwnd, playing, paused, stepping, rate,
                                                   sound, stream),
                 -1);
        QCOMPARE(playing + paused + stepping + rate + sound + stream, 0);
        emit page()->grid()->speedAdd();
        page()->playTimer()->tick();
        QVERIFY(engine()->posted().empty());
        // Without a play state the tick takes the buttons from "playing" back to "000", still
        // without posting anything.
        QCOMPARE(buttons(page()), QStringLiteral("000"));
    } else if (kind == QLatin1String("removed")) {
        // Confirms the precondition: the recorder is logged in but has no registry entry to read a
        // vendor from.
        QVERIFY(!CDevManager::instance()->getDevice(kRecorder, nullptr));
        m_fixture.progress(1, at(0, 10, 0));
        page()->playTimer()->tick();
        (*m_fixture.clock)->advanceMs(31000);
        page()->playTimer()->tick();
        // Taken as no ONVIF device: the frozen play is stopped all the same.
        QVERIFY(!postedOf(LOT_PlayBack_Stop).empty());
        QCOMPARE(int(postedOf(LOT_PlayBack_Stop).front().param1), hwnd);
    } else if (kind == QLatin1String("unknown handle")) {
        // Zero, a negative number and a handle that no window owns must leave the play of window 1
        // and its buttons alone.
        emit page()->grid()->closeWndVideo(0);
        emit page()->grid()->closeWndVideo(-3);
        emit page()->grid()->closeWndVideo(987654);
        page()->onSlotFreshPlaybackButtonStatus(0);
        QVERIFY(engine()->posted().empty());
        QCOMPARE(buttons(page()), QStringLiteral("100"));
    } else {
        for (int type : {int(LOT_PlayBack_StartByTime), int(LOT_PlayBack_Stop)}) {
            // A fresh notice is made for each type because the test releases it at the end of the
            // pass.
            DEVICENOTICE *reply = notice(type, 1, 987654);
            emit CCommon::instance()->signalDeviceNotice(reply);
            reply->Release();
        }
        // Neither a start nor a stop reply may reach window 1, which is still playing, when the
        // handle is not its own.
        QCOMPARE(buttons(page()), QStringLiteral("100"));
        QVERIFY(engine()->posted().empty());
    }
}

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file
// and not in a header.
PLAYBACK_TEST_MAIN(PlaybackControlTest)
#include "tst_playbackcontrol.moc"

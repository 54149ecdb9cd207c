// Synchronous playback against the playback model: a picked time starts every bound idle
// window, the synchronise button re-starts the other windows at the selected window's play
// time and seeks them there, the local tab only draws the play line over all rows, and every
// stop ends the mode. The mend: a master that has reported no play time yet stops nothing.

#include "PlaybackControlTest.h"

using namespace playbacktest;

namespace {

// The rows of everyStopEndsTheMode carry these values in an int column, which needs no metatype
// declaration, and the test casts them back for its switch.
enum Stop { StopButton, CloseWindow, StopAll, StopAllWindows, TabChange };

} // namespace

// Qt Test runs init before and cleanup after every test function and every data row, so each row
// gets a freshly opened fixture, while the engine, the message box hook and the site are set up
// once for the whole run.
class PlaybackControlSyncTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pickedTimeStartsTheBoundWindows_data();
    void pickedTimeStartsTheBoundWindows();
    void synchroniseRefusals_data();
    void synchroniseRefusals();
    void othersFollowTheMaster();
    void localTabOnlyDrawsThePlayLineOverAllRows();
    void everyStopEndsTheMode_data();
    void everyStopEndsTheMode();

private:
    PlaybackWidget *page() const { return m_fixture.page.get(); }
    int handle(int window) const { return m_fixture.handle(window); }
    // Picks a time with window 1 selected, lets the starts be answered, master at `played`.
    void startInStep(const QDateTime &picked, const QDateTime &played);

    ControlFixture m_fixture;
};

void PlaybackControlSyncTest::initTestCase()
{
    installEngine();
    hookMessageBox();
    registerSite();
}

void PlaybackControlSyncTest::init()
{
    QVERIFY(m_fixture.open());
}

void PlaybackControlSyncTest::cleanup()
{
    m_fixture.close();
}

// The steps depend on their order: the pick posts the starts, draining the notices answers them,
// and only then is window 1 given its play time. The request log and the messages are cleared
// last, so what a test finds there afterwards comes from its own action and not from this
// preparation.
void PlaybackControlSyncTest::startInStep(const QDateTime &picked, const QDateTime &played)
{
    m_fixture.select(1);
    page()->onSlotSelectedTime(picked);
    engine()->drainNotices();
    m_fixture.progress(1, played);
    engine()->clearPosted();
    messages().clear();
}

// In the second row window 2 is missing from the expected starts, because it plays already when
// the time is picked.
void PlaybackControlSyncTest::pickedTimeStartsTheBoundWindows_data()
{
    QTest::addColumn<bool>("secondPlaying");
    QTest::addColumn<QList<int>>("started");
    QTest::newRow("three idle windows") << false << QList<int>{1, 2, 3};
    QTest::newRow("a window already playing keeps playing") << true << QList<int>{1, 3};
}

void PlaybackControlSyncTest::pickedTimeStartsTheBoundWindows()
{
    QFETCH(bool, secondPlaying);
    QFETCH(QList<int>, started);
    if (secondPlaying)
        m_fixture.playDevice(2);
    m_fixture.select(1);
    page()->onSlotSelectedTime(at(0, 9, 30));

    QList<int> windows;
    // The windows are collected in the order the starts were posted, so the comparison after the
    // loop checks the order as well as the choice of windows. The fixture binds window n to
    // channel n, which is why one number serves for both.
    for (const StartRequest &start : startRequests()) {
        const int window = page()->grid()->getIndexByHandle(start.hwnd);
        windows << window;
        QCOMPARE(start.channel, window);
        QCOMPARE(start.record.fileValue, 616);
        QCOMPARE(timeOf(start.record.startTime), at(0, 9, 30));
        QCOMPARE(timeOf(start.record.stopTime), at(0, 23, 59, 59));
        QCOMPARE(page()->grid()->getSingleScreen(window)->getPlayData().channel, window);
    }
    QCOMPARE(windows, started);
    // No stop may be posted in either row: a window that plays already is left alone, not stopped
    // and started again.
    QVERIFY(postedOf(LOT_PlayBack_Stop).empty());
    // This holds in both rows, since window 2 was either started by the pick or playing before it.
    QCOMPARE(engine()->playOf(handle(2)).playing, 1);
    // The camera's row has no record at 09:30; the others do.
    QVERIFY(showsNoRecord(page(), 4));
    for (int window = 1; window <= 3; ++window)
        QVERIFY(!showsNoRecord(page(), window));
    // The play line stands at the picked time at once; this test calls neither drainNotices nor
    // progress, so it does not wait for the starts to be answered.
    QCOMPARE(rows(page())->playPosition().x(), rows(page())->timeToX(at(0, 9, 30)));
}

// The last column is the state of the control bar's buttons after the refusal. The test sets the
// bar to playing first, so "000" means the refusal reset it and "100" means it was left as it was.
void PlaybackControlSyncTest::synchroniseRefusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("buttons");
    QTest::newRow("no record at the picked time")
        << "picked 08:00" << "No records exist!" << "000";
    QTest::newRow("selected window not playing") << "idle" << "No synch target exists!" << "000";
    // The mend: a master without a reported time stops nothing and keeps playing.
    QTest::newRow("master without a play time")
        << "no time" << "No synch target exists!" << "100";
}

void PlaybackControlSyncTest::synchroniseRefusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QFETCH(QString, buttons);
    // Channel 1 records from 08:15.
    startInStep(setup == QLatin1String("picked 08:00") ? at(0, 8, 0) : at(0, 9, 30),
                at(0, 9, 31));
    // Without play states the engine reports window 1 as not playing, though its start was
    // answered and its play time is still stored.
    if (setup == QLatin1String("idle"))
        engine()->clearPlayStates();
    // Only the stored time goes here; the engine still has window 1 playing, so the refusal must
    // come from the missing time alone.
    if (setup == QLatin1String("no time"))
        CCommon::instance()->RemovePlaybackTime(handle(1));
    // The bar is set to playing by hand so that a reset by the page can be told from a bar that
    // was never on.
    page()->grid()->setPlayButtonState(true, false, false);
    emit page()->grid()->synchroPlayback();
    QCOMPARE(messages().join(QLatin1Char('|')), message);
    // The refusal has to come before the first request: a stop posted here would end the other
    // windows' playback with nothing to replace it.
    QVERIFY(engine()->posted().empty());
    QVERIFY(!page()->synchMode());
    // The namespace is spelled out because the fetched variable named buttons hides the function
    // of that name.
    QCOMPARE(playbacktest::buttons(page()), buttons);
}

// Window 1 is the master at 14:02:10, window 2 has to be stopped before it starts again, window 3
// needs only a start, and window 4 has no record at that time. The requests are checked as one
// sequence, because each window must be started and then sought before the next one's turn.
void PlaybackControlSyncTest::othersFollowTheMaster()
{
    startInStep(at(0, 9, 30), at(0, 14, 2, 10));
    // Window 2 plays its sub stream; window 3's play has ended.
    PlaybackEngine::PlayState play = engine()->playOf(handle(2));
    play.stream = 1;
    engine()->setPlayState(handle(2), play);
    engine()->setPlaybackOpen(kRecorder, 2, 1, true);
    engine()->endPlay(handle(3));
    engine()->setPlaybackOpen(kRecorder, 3, 0, false);
    // The master plays on while the others start.
    const int master = handle(1);
    // Each start moves the master on by one second, so a seek that used the time read before the
    // start would be seen to be one second behind. The handle is captured by value, so the stored
    // hook keeps no reference to this function's locals.
    engine()->setAfterStart([master](int) {
        CCommon *facade = CCommon::instance();
        facade->SetPlaybackTime(master, facade->GetPlaybackTime(master) + 1);
    });

    emit page()->grid()->synchroPlayback();

    QVERIFY(messages().isEmpty());
    QStringList order;
    // Starts and seeks carry the window's handle in param1, and a seek carries its target time in
    // param2. Requests with other ids are passed over.
    for (const Korv_Proto_t &r : engine()->posted()) {
        const int window = page()->grid()->getIndexByHandle(int(r.param1));
        if (r.id == LOT_PlayBack_Stop)
            order << QStringLiteral("stop %1:%2:%3").arg(r.result + 1).arg(r.param1).arg(r.param2);
        if (r.id == LOT_PlayBack_StartByTime)
            order << QStringLiteral("start %1").arg(window);
        if (r.id == LOT_PlayBack_Sync)
            order << QStringLiteral("seek %1 %2").arg(window).arg(
                         timeOf(r.param2).toString(QStringLiteral("hh:mm:ss")));
    }
    // Window 2 starts at 14:02:10, the hook moves the master to 14:02:11, and that is where window
    // 2 is sought. Window 3 then starts at 14:02:11 and is sought to 14:02:12.
    QCOMPARE(order, (QStringList{"stop 2:0:1", "start 2", "seek 2 14:02:11", "start 3",
                                 "seek 3 14:02:12"}));
    const std::vector<StartRequest> starts = startRequests();
    QCOMPARE(starts.size(), size_t(2));
    QCOMPARE(timeOf(starts[0].record.startTime), at(0, 14, 2, 10));
    QCOMPARE(timeOf(starts[1].record.startTime), at(0, 14, 2, 11));
    for (const StartRequest &start : starts) {
        QCOMPARE(timeOf(start.record.stopTime), at(0, 23, 59, 59));
        // Both starts ask for stream 0, also for window 2, which was playing stream 1 before.
        QCOMPARE(start.stream, 0);
    }
    QVERIFY(showsNoRecord(page(), 4));
    QVERIFY(page()->synchMode());
    QVERIFY(rows(page())->playLineAllRows());
}

// The request log is cleared after the tab change and the selection, so the empty log checked
// below speaks for the synchronise button alone.
void PlaybackControlSyncTest::localTabOnlyDrawsThePlayLineOverAllRows()
{
    page()->tabWidget()->setCurrentIndex(1);
    m_fixture.select(1);
    engine()->clearPosted();
    emit page()->grid()->synchroPlayback();
    QVERIFY(page()->synchMode());
    QVERIFY(rows(page())->playLineAllRows());
    QVERIFY(engine()->posted().empty());
    QVERIFY(messages().isEmpty());
}

void PlaybackControlSyncTest::everyStopEndsTheMode_data()
{
    QTest::addColumn<int>("stop");
    QTest::newRow("stop button") << int(StopButton);
    QTest::newRow("closing another window") << int(CloseWindow);
    QTest::newRow("stop all") << int(StopAll);
    QTest::newRow("stop every window") << int(StopAllWindows);
    QTest::newRow("tab change") << int(TabChange);
}

// The mode is checked to be on before the stop; without that, the checks at the end would also
// pass if it had never started.
void PlaybackControlSyncTest::everyStopEndsTheMode()
{
    QFETCH(int, stop);
    startInStep(at(0, 9, 30), at(0, 9, 31));
    emit page()->grid()->synchroPlayback();
    engine()->drainNotices();
    QVERIFY(page()->synchMode());
    switch (Stop(stop)) {
    case StopButton:
        emit page()->grid()->stopPlayback();
        break;
    case CloseWindow:
        // Window 2 is a follower, not the master, yet closing it ends the mode for every window.
        emit page()->grid()->closeWndVideo(handle(2));
        break;
    case StopAll:
        emit page()->grid()->stopAllPlayback();
        break;
    case StopAllWindows:
        page()->onSlotStopAllWndVideoPlaying();
        break;
    case TabChange:
        // As a click on the tab: the tab, then its announcement.
        page()->tabWidget()->setCurrentIndex(1);
        emit page()->tabWidget()->currentChanged(1);
        break;
    }
    QVERIFY(!page()->synchMode());
    QVERIFY(!rows(page())->playLineAllRows());
}

PLAYBACK_TEST_MAIN(PlaybackControlSyncTest)
#include "tst_playbackcontrolsync.moc"

// The video window's own state and rules: open state and video flags, play data, bindings,
// the plan-view sequence, the instant-replay limit, the flux watch, snapshots, the hover bands
// and the toolbar's state machine, drops, the aspect rule and what the window paints.

#include "LiveViewTest.h"

#include "PlayVideoWidget.h"
#include "SingleScreen.h"

#include "ConfigKeys.h"
#include "Widgets/IrRegularButton.h"
#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>

#include <memory>
#include <thread>

using namespace liveviewtest;

// Drives a video window through its public calls, sent events and hand-fired timers, and reads the
// outcome from signal spies, getters, grabbed pixels and the messages posted to the test engine.
// init() gives each test, and each row of a data-driven test, a fresh window of index 4. The
// engine installed in initTestCase() lives through the whole run, which is why init() also resets
// its values. Timers are stepped with tick() instead of waiting, and the plan tests put a manual
// clock in place, so limits can be checked to the exact step.
Q_DECLARE_METATYPE(ChannelBindDBInfo)

namespace {

// The index init() gives the window. Signals that name a window are compared with it, and kIndex +
// 1 serves as the index of some other window.
constexpr int kIndex = 4;

// Sets only what a caller chooses. The handle, window index and screen are left alone because the
// window fills them in itself, see playDataCarriesHandleAndIndex().
PLAYDATA playOf(int device, int channel, int stream, int group = 0)
{
    PLAYDATA play;
    play.deviceId = device;
    play.channel = channel;
    play.streamType = stream;
    play.groupId = group;
    return play;
}

// A plan entry for this window. frameType comes out as the stream type of the play data, and
// playTime is the dwell time in seconds.
ChannelBindDBInfo entry(int channel, int playTime)
{
    ChannelBindDBInfo e;
    e.deviceId = kOnline;
    e.waynum = channel;
    e.frameType = 1;
    e.playTime = playTime;
    e.wndIndex = kIndex;
    e.groupid = 9;
    return e;
}

// Runs the timer's step directly, without the event loop, so a count of ticks stands for elapsed
// intervals and no real time passes.
void fire(TickTimer *timer, int times)
{
    for (int i = 0; i < times; ++i)
        timer->tick();
}

// Sends the move straight to the widget and returns when it has been handled. The real pointer
// stays where it is, and no button is held.
void moveTo(QWidget *widget, const QPoint &pos)
{
    QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The caller owns the result. No QDrag takes it over here, so the tests keep it in a unique_ptr.
QMimeData *mime(const QString &format, const QByteArray &text)
{
    auto *data = new QMimeData;
    data->setData(format, text);
    return data;
}

} // namespace

class VideoWindowStateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void closingClearsWhatThePlays();
    void liveAndRecordedFlags_data();
    void liveAndRecordedFlags();
    void playDataCarriesHandleAndIndex();
    void bindings();
    void bindingStreamsUnderASecondThread();
    void planSequence();
    void planSequenceHoldsWhilePlayingOrDisabled();
    void replayLimit_data();
    void replayLimit();
    void fluxWatch();
    void snapshots_data();
    void snapshots();
    void hoverBands_data();
    void hoverBands();
    void barStateMachine();
    void drops_data();
    void drops();
    void dropsInPlaybackMode();
    void aspect_data();
    void aspect();
    void selectionBorderNoticeAndFlash();

private:
    void openLive(int stream = 1);
    std::unique_ptr<SingleScreen> m_window;
};

void VideoWindowStateTest::initTestCase()
{
    // QSignalSpy can record a PLAYDATA argument only if the type is registered under the name used
    // in the signal.
    qRegisterMetaType<PLAYDATA>("PLAYDATA");
    QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
    // Stream profile 1 is what a dropped channel is expected to play with, and the shots directory
    // is what a snapshot message has to carry.
    config.setValue(ConfigKeys::playProfile, 1);
    config.setValue(ConfigKeys::captureFile, QString(QDir::currentPath() + QStringLiteral("/shots")));
    // Writes the file out before the engine is installed, so a reader that opens config.ini from
    // then on finds both values.
    config.sync();
    installEngine();
}

void VideoWindowStateTest::cleanupTestCase()
{
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

void VideoWindowStateTest::init()
{
    m_window = std::make_unique<SingleScreen>();
    m_window->setIndex(kIndex);
    // Comes back as the first argument of signalDragPlayPlanView in drops().
    m_window->pageNumber = 3;
    // Leaves 240 x 180 inside the one pixel border. The hover rows, the border pixels and the
    // flash position in the tests below are worked out for this size, so changing it means
    // recalculating them.
    m_window->resize(242, 182);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Cleared last, after the window is shown, so that a test counts only messages it caused
    // itself.
    engine()->clearPosted();
    engine()->flux = 0;
    engine()->channelLive = 0;
    // A width and height of 0 stand for a picture whose size is not known yet; aspect() relies on
    // that start.
    engine()->videoWidth = engine()->videoHeight = 0;
}

void VideoWindowStateTest::cleanup()
{
    m_window.reset();
}

// Brings the window to a confirmed live picture: play data, then open state 2, then the live flag.
// Setting the flag also starts the flux watch, so a test that calls this has a running flux timer.
void VideoWindowStateTest::openLive(int stream)
{
    m_window->setPlayData(playOf(kOnline, 3, stream, 9));
    m_window->setOpenState(2);
    m_window->setLivePlaying(true);
}

void VideoWindowStateTest::closingClearsWhatThePlays()
{
    m_window->setPlayData(playOf(kOnline, 3, 1, 9));
    m_window->setRecordPlaying(true);
    m_window->showNotice(1, true);
    m_window->setRecordPlaying(false);
    m_window->setOpenState(1);
    // State 1, a pending start, keeps the play data; only state 0 further down clears it.
    QCOMPARE(m_window->getPlayData().channel, 3);
    m_window->setRecordPlaying(true);
    // Filled by hand after the recorded flag was set, because arriving video hides the notice.
    // Otherwise closing would find nothing to clear.
    m_window->noticeLabel()->setText(QStringLiteral("x"));
    m_window->noticeLabel()->show();
    m_window->setOpenState(0);
    const PLAYDATA play = m_window->getPlayData();
    QCOMPARE(play.streamType, -1);
    QCOMPARE(play.channel, -1);
    QCOMPARE(play.deviceId, 0);
    // The group outlives closing, while stream and channel go to -1 and the device to 0.
    QCOMPARE(play.groupId, 9);
    QVERIFY(!m_window->hasVideo());
    QVERIFY(!m_window->surface()->hasVideo());
    QVERIFY(m_window->noticeLabel()->text().isEmpty());
    QVERIFY(m_window->noticeLabel()->isHidden());
    QCOMPARE(m_window->getOpenState(), 0);
}

void VideoWindowStateTest::liveAndRecordedFlags_data()
{
    QTest::addColumn<bool>("playbackMode");
    // One letter a step: L is live and R recorded, a capital switches on and a small letter off.
    // "LR" sets live, then recorded, which clears live again outside playback mode.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("live");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("live") << false << "L" << true << false;
    QTest::newRow("replay replaces live") << false << "LR" << false << true;
    QTest::newRow("live clears a replay") << false << "RL" << true << false;
    // On the playback page a live flag never clears the recorded one.
    QTest::newRow("playback mode keeps recorded") << true << "RL" << true << true;
    QTest::newRow("live off") << false << "Ll" << false << false;
    QTest::newRow("replay off") << false << "Rr" << false << false;
}

void VideoWindowStateTest::liveAndRecordedFlags()
{
    QFETCH(bool, playbackMode);
    QFETCH(QString, steps);
    QFETCH(bool, live);
    QFETCH(bool, recorded);
    m_window->setPlaybackMode(playbackMode);
    // Raised before the steps, so each row shows that video hides it, and the rows that end
    // without video show that it does not come back.
    m_window->showNotice(1, true);
    for (const QChar step : steps) {
        if (step.toLower() == QLatin1Char('l'))
            m_window->setLivePlaying(step == QLatin1Char('L'));
        else
            m_window->setRecordPlaying(step == QLatin1Char('R'));
    }
    QCOMPARE(m_window->isLivePlaying(), live);
    QCOMPARE(m_window->isRecordPlaying(), recorded);
    QCOMPARE(m_window->hasVideo(), live || recorded);
    QCOMPARE(m_window->surface()->hasVideo(), live || recorded);
    // Video, once it came, hid the "no record" notice.
    QVERIFY(m_window->noticeLabel()->isHidden());
}

// The handle, window index and screen a caller passes are not kept: 99 becomes the window's own
// handle, 77 becomes 4 and screen 8 becomes 0. Channel and group are taken over as given.
void VideoWindowStateTest::playDataCarriesHandleAndIndex()
{
    PLAYDATA asked = playOf(kOnline, 5, 0, 12);
    asked.hwnd = 99;
    asked.wndIndex = 77;
    asked.screenId = 8;
    m_window->setPlayData(asked);
    const PLAYDATA play = m_window->getPlayData();
    QCOMPARE(play.hwnd, m_window->getVideoHandle());
    QVERIFY(play.hwnd > 0);
    QCOMPARE(play.wndIndex, kIndex);
    QCOMPARE(play.screenId, 0);
    QCOMPARE(play.channel, 5);
    QCOMPARE(play.groupId, 12);
    QCOMPARE(m_window->surface()->channel(), 5);
}

// Two bindings are the same when handle, channel, device and window index agree. Stream type and
// group do not count, so a second binding that differs only in those is refused.
void VideoWindowStateTest::bindings()
{
    PLAYDATA a = playOf(kOnline, 1, 0);
    a.hwnd = 11;
    a.wndIndex = 2;
    QVERIFY(m_window->addBinding(a));
    PLAYDATA sameWindowOtherStream = a;
    sameWindowOtherStream.streamType = 1;
    sameWindowOtherStream.groupId = 4;
    QVERIFY(!m_window->addBinding(sameWindowOtherStream));
    // Each copy differs from the first binding in just one of the four identity fields, so all
    // four are accepted and make five with the original.
    for (int PLAYDATA::*field : {&PLAYDATA::hwnd, &PLAYDATA::channel, &PLAYDATA::deviceId,
                                 &PLAYDATA::wndIndex}) {
        PLAYDATA other = a;
        other.*field += 1;
        QVERIFY(m_window->addBinding(other));
    }
    QList<PLAYDATA> out;
    m_window->appendBindings(out);
    QCOMPARE(out.size(), 5);
    m_window->clearBindings();
    QVERIFY(!m_window->hasBindings());
    // Bindings taken from another window play in this one.
    m_window->appendBindingsFrom(out);
    // appendBindings() adds to the list it is given; without emptying it the size would be 10.
    out.clear();
    m_window->appendBindings(out);
    // No duplicates are dropped on this path. The bindings with handles 11 and 12 become alike
    // once both carry this window's handle, and still five remain.
    QCOMPARE(out.size(), 5);
    for (const PLAYDATA &play : qAsConst(out))
        QCOMPARE(play.hwnd, m_window->getVideoHandle());
    m_window->setBindingsStream(1);
    out.clear();
    m_window->appendBindings(out);
    for (const PLAYDATA &play : qAsConst(out))
        QCOMPARE(play.streamType, 1);
}

// One thread rewrites the streams while the other clears the list. The order in which they meet is
// open, so nothing is checked during the overlap, only the state after both have finished.
void VideoWindowStateTest::bindingStreamsUnderASecondThread()
{
    QList<PLAYDATA> plays;
    for (int i = 1; i <= 16; ++i)
        plays.append(playOf(kOnline, i, 0));
    m_window->appendBindingsFrom(plays);
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i)
            m_window->setBindingsStream(i % 2);
    });
    for (int i = 0; i < 200; ++i) {
        m_window->clearBindings();
        m_window->setBindingsStream(1);
    }
    // The worker has to be done before new bindings go in, or one of its late calls could put
    // stream 0 over them.
    worker.join();
    m_window->appendBindingsFrom(plays);
    // The last change comes from the second thread again, and join() makes it complete before the
    // main thread reads the list.
    std::thread last([&] { m_window->setBindingsStream(1); });
    last.join();
    QList<PLAYDATA> out;
    m_window->appendBindings(out);
    QCOMPARE(out.size(), 16);
    for (const PLAYDATA &play : qAsConst(out))
        QCOMPARE(play.streamType, 1);
}

void VideoWindowStateTest::planSequence()
{
    // In place before the plan timer starts, so the sequence measures its dwell times on a clock
    // that moves only with advanceMs().
    lumora::ScopedManualClock clock;
    QSignalSpy played(m_window.get(), &SingleScreen::playdataSignal);
    m_window->setPlanEntries({entry(1, 5), entry(2, 8)});
    m_window->startPlanTimer();
    QVERIFY(m_window->planTimer()->isActive());
    // The first step switches at once.
    m_window->planTimer()->tick();
    QCOMPARE(played.size(), 1);
    const PLAYDATA first = played.at(0).at(0).value<PLAYDATA>();
    QCOMPARE(first.channel, 1);
    QCOMPARE(first.deviceId, kOnline);
    QCOMPARE(first.streamType, 1);
    QCOMPARE(first.wndIndex, kIndex);
    QCOMPARE(first.groupId, 9);
    QCOMPARE(first.hwnd, m_window->getVideoHandle());
    // False marks a step of the plan; a channel dropped by the user sends true.
    QCOMPARE(played.at(0).at(1).toBool(), false);
    // The entry just played has left the front, so the front is the one to play next.
    QCOMPARE(m_window->planEntries().first().waynum, 2);
    // The next entry waits for its own dwell time.
    clock->advanceMs(7000);
    m_window->planTimer()->tick();
    // 7 s are more than the 5 s of the entry on show, yet nothing switches: the waiting entry's
    // own 8 s decide, and they are complete only after the next 1000 ms.
    QCOMPARE(played.size(), 1);
    clock->advanceMs(1000);
    m_window->planTimer()->tick();
    QCOMPARE(played.size(), 2);
    QCOMPARE(played.at(1).at(0).value<PLAYDATA>().channel, 2);
    // Stopping drops the entries as well, so a later start needs a new list.
    m_window->stopPlanSequence();
    QVERIFY(m_window->planEntries().isEmpty());
    QVERIFY(!m_window->planTimer()->isActive());
}

void VideoWindowStateTest::planSequenceHoldsWhilePlayingOrDisabled()
{
    lumora::ScopedManualClock clock;
    QSignalSpy played(m_window.get(), &SingleScreen::playdataSignal);
    // The window already shows the first entry's channel and its stream is open.
    m_window->setPlayData(playOf(kOnline, 1, 1));
    m_window->setLivePlaying(true);
    // Makes the engine report the channel as open. Together with matching play data and the live
    // flag this is what lets the sequence pass over an entry.
    engine()->channelLive = 1;
    m_window->setPlanEntries({entry(1, 5), entry(2, 5)});
    m_window->planTimer()->start();
    m_window->planTimer()->tick();
    QCOMPARE(played.size(), 0);
    // The entry was passed over, not retried: no signal went out, but it left the front.
    QCOMPARE(m_window->planEntries().first().waynum, 2);
    // A stream that is no longer open is switched to again.
    engine()->channelLive = 0;
    m_window->planTimer()->tick();
    m_window->planTimer()->tick();
    // Two ticks at an unmoved clock give one switch only, because the entry that follows has to
    // wait for its 5 s.
    QCOMPARE(played.size(), 1);
    QCOMPARE(played.at(0).at(0).value<PLAYDATA>().channel, 2);
    // Disabling holds the sequence without stopping its timer. After 60 s the 5 s dwell time has
    // long run out, so the first tick after enabling switches at once.
    m_window->sequenceEnabled = false;
    clock->advanceMs(60000);
    fire(m_window->planTimer(), 3);
    QCOMPARE(played.size(), 1);
    m_window->sequenceEnabled = true;
    m_window->planTimer()->tick();
    QCOMPARE(played.size(), 2);
}

void VideoWindowStateTest::replayLimit_data()
{
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<int>("endsAfter"); // reads until the replay ends; 0 = it goes on
    // The first read of 100 is progress, the five after it are not, so the sixth read ends the
    // replay.
    QTest::newRow("five equal reads") << QList<qint64>{100, 100, 100, 100, 100, 100} << 6;
    // Four reads without progress, then 101 arrives and the count starts over.
    QTest::newRow("four equal reads go on") << QList<qint64>{100, 100, 100, 100, 100, 101} << 0;
    // Ends one read earlier than with 100, as if the time before the first read were 0: the first
    // 0 already counts as no progress.
    QTest::newRow("no time at all") << QList<qint64>{0, 0, 0, 0, 0} << 5;
    // 130 - 100 is exactly 30, which is still allowed. In the next row 131 makes 31 and ends the
    // replay on its fifth read.
    QTest::newRow("30 s past the first time") << QList<qint64>{100, 110, 120, 130} << 0;
    QTest::newRow("more than 30 s") << QList<qint64>{100, 110, 120, 130, 131} << 5;
    // The negative reads differ from one another, but each counts as standing still, so five of
    // them after 100 end the replay.
    QTest::newRow("a negative time is no progress")
        << QList<qint64>{100, -5, -6, -7, -8, -9} << 6;
    // Counted from -50, the read of 40 would be 90 s in and over the limit. Counted from 20, the
    // first valid time, it is 20 s in and the replay goes on.
    QTest::newRow("a negative time is no start") << QList<qint64>{-50, 20, 40} << 0;
}

void VideoWindowStateTest::replayLimit()
{
    QFETCH(QList<qint64>, times);
    QFETCH(int, endsAfter);
    QSignalSpy closed(m_window.get(), &SingleScreen::closePlaybackSignal);
    const int handle = m_window->getVideoHandle();
    m_window->startPlaybackTimer();
    int reads = 0;
    for (qint64 t : times) {
        // The time is stored under the window's handle, where the tick then reads it: one value
        // and one tick make one read.
        CCommon::instance()->SetPlaybackTime(handle, t);
        m_window->playbackTimer()->tick();
        ++reads;
        // Stops at the first close signal, so reads tells which read ended the replay, and a row
        // that ends too early fails on the count.
        if (!closed.isEmpty())
            break;
    }
    if (endsAfter == 0) {
        QVERIFY(closed.isEmpty());
        QVERIFY(m_window->playbackTimer()->isActive());
        return;
    }
    QCOMPARE(reads, endsAfter);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.at(0).at(0).toInt(), kIndex);
    QVERIFY(!m_window->playbackTimer()->isActive());
    // Ending the replay also puts the stored time back to 0, whatever the row wrote last, such as
    // 131.
    QCOMPARE(CCommon::instance()->GetPlaybackTime(handle), qint64(0));
}

// Ten ticks in a row without data make the window report lost flux once, with its index, and stop
// watching. The engine's flux value stands in for the stream's data.
void VideoWindowStateTest::fluxWatch()
{
    QSignalSpy lost(m_window.get(), &SingleScreen::signalNoFlux);
    openLive();
    QVERIFY(m_window->fluxTimer()->isActive());
    fire(m_window->fluxTimer(), 9);
    QVERIFY(lost.isEmpty());
    m_window->fluxTimer()->tick();
    QCOMPARE(lost.size(), 1);
    QCOMPARE(lost.at(0).at(0).toInt(), kIndex);
    QVERIFY(!m_window->fluxTimer()->isActive());
    // The grid closes the window; the window itself posts no stop.
    QCOMPARE(int(postedOf(LOT_Real_StopPlay).size()), 0);

    // Data stops the watch; the next live start counts from 0 again.
    m_window->setLivePlaying(true);
    // Four empty ticks, then data on the fifth. If that count were carried into the next start,
    // the signal would come within its first nine ticks.
    fire(m_window->fluxTimer(), 4);
    engine()->flux = 2048;
    m_window->fluxTimer()->tick();
    QVERIFY(!m_window->fluxTimer()->isActive());
    engine()->flux = 0;
    // Setting the live flag again restarts the watch even though the window was live all along.
    m_window->setLivePlaying(true);
    fire(m_window->fluxTimer(), 9);
    QCOMPARE(lost.size(), 1);
    m_window->fluxTimer()->tick();
    QCOMPARE(lost.size(), 2);

    // Data that comes only at the tenth tick keeps the stream.
    m_window->setLivePlaying(true);
    fire(m_window->fluxTimer(), 9);
    // The tenth tick reads the flux before it gives up, so data arriving just then still counts.
    engine()->flux = 10;
    m_window->fluxTimer()->tick();
    QCOMPARE(lost.size(), 2);
}

void VideoWindowStateTest::snapshots_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("posted"); // message id, 0 for none
    QTest::newRow("live") << "live" << kIndex << int(LOT_Real_CapturePicture);
    QTest::newRow("another window's index") << "live" << kIndex + 1 << 0;
    QTest::newRow("no video") << "closed" << kIndex << 0;
    // Outside playback mode the recorded flag alone is not enough for a snapshot. The next row has
    // the same flag in playback mode and does post one, under another message id.
    QTest::newRow("replay not yet confirmed") << "replay" << kIndex << 0;
    QTest::newRow("playback mode") << "playback" << kIndex << int(LOT_PlayBack_CapturePicture);
}

void VideoWindowStateTest::snapshots()
{
    QFETCH(QString, state);
    QFETCH(int, index);
    QFETCH(int, posted);
    // The open state is left untouched, so the rows show that the flags and the mode decide about
    // the snapshot.
    m_window->setPlayData(playOf(kOnline, 3, 1));
    if (state == QLatin1String("live")) {
        m_window->setLivePlaying(true);
    } else if (state == QLatin1String("replay")) {
        m_window->setRecordPlaying(true);
    } else if (state == QLatin1String("playback")) {
        m_window->setPlaybackMode(true);
        m_window->setRecordPlaying(true);
    }
    // Finds the slot by its name at run time, so the compiler does not notice a rename. Called in
    // the window's own thread, it has run to its end when the next line reads the messages.
    QMetaObject::invokeMethod(m_window.get(), "screenShortSlot", Q_ARG(int, index));
    const auto all = engine()->posted();
    if (posted == 0) {
        QCOMPARE(int(all.size()), 0);
        // The flash belongs to a posted snapshot; a refused one must not show it.
        QVERIFY(m_window->captureFlash()->isHidden());
        return;
    }
    QCOMPARE(int(all.size()), 1);
    QCOMPARE(all[0].id, posted);
    QCOMPARE(all[0].param1, m_window->getVideoHandle());
    // The directory initTestCase() wrote to the configuration.
    QCOMPARE(QString::fromUtf8(all[0].text2), QDir::currentPath() + QStringLiteral("/shots"));
    QVERIFY(!m_window->captureFlash()->isHidden());
    // One tick of its timer ends the flash.
    m_window->flashTimer()->tick();
    QVERIFY(m_window->captureFlash()->isHidden());
}

void VideoWindowStateTest::hoverBands_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<QPoint>("pos");
    // 1 inside the bottom band with video, 2 elsewhere.
    QTest::addColumn<int>("barState");
    QTest::addColumn<bool>("hidesBar");
    QTest::addColumn<bool>("closeAndMax");
    // The argument of signalShowFlux when a move sends one.
    QTest::addColumn<int>("flux"); // -1 nothing
    // 242 x 182: bottom band rows 160-181, button zone x 187-239 and rows 3-25, flux zone
    // rows 0-25 left of x 232.
    QTest::newRow("bottom band") << true << QPoint(100, 170) << 1 << false << false << 0;
    QTest::newRow("last row") << true << QPoint(100, 181) << 1 << false << false << 0;
    // One row above the band's first row, 160, and already outside.
    QTest::newRow("row above the band") << true << QPoint(100, 159) << 2 << true << false << 0;
    QTest::newRow("button zone") << true << QPoint(200, 10) << 2 << true << true << 1;
    // The zone's lower left corner belongs to it; the next row steps one pixel left to x 186 and
    // loses the buttons, though not the flux.
    QTest::newRow("button zone left edge") << true << QPoint(187, 25) << 2 << true << true << 1;
    QTest::newRow("left of the button zone") << true << QPoint(186, 10) << 2 << true << false
                                             << 1;
    QTest::newRow("above the button zone") << true << QPoint(200, 2) << 2 << true << false << 1;
    // x 235 is past the flux zone's limit of 232 but inside the button zone, so the buttons appear
    // and no flux signal goes out.
    QTest::newRow("right of the flux zone") << true << QPoint(235, 10) << 2 << true << true
                                            << -1;
    QTest::newRow("row 26") << true << QPoint(100, 26) << 2 << true << false << -1;
    // Rows 26 to 35 send nothing about the flux: the signal is 1 down to row 25 and 0 from row 36
    // on. A pointer in between changes nothing.
    QTest::newRow("row 35") << true << QPoint(100, 35) << 2 << true << false << -1;
    QTest::newRow("row 36") << true << QPoint(100, 36) << 2 << true << false << 0;
    // Without video the band does not count as one: the state is 2 and the toolbar is told to
    // hide.
    QTest::newRow("no video in the band") << false << QPoint(100, 170) << 2 << true << false
                                          << 0;
    QTest::newRow("no video at the top") << false << QPoint(200, 10) << 2 << true << false << -1;
}

void VideoWindowStateTest::hoverBands()
{
    QFETCH(bool, video);
    QFETCH(QPoint, pos);
    QFETCH(int, barState);
    QFETCH(bool, hidesBar);
    QFETCH(bool, closeAndMax);
    QFETCH(int, flux);
    if (video)
        openLive();
    // The spies come after openLive(), so they hold only what the single move below sends.
    QSignalSpy hide(m_window.get(), &SingleScreen::hideSingleCtrlBar);
    QSignalSpy showButtons(m_window.get(), &SingleScreen::showCloseAndMaxButtonSignal);
    QSignalSpy hideButtons(m_window.get(), &SingleScreen::hideCloseAndMaxButtonSignal);
    QSignalSpy fluxShown(m_window.get(), &SingleScreen::signalShowFlux);
    moveTo(m_window.get(), pos);
    QCOMPARE(m_window->barState(), barState);
    QCOMPARE(hide.size(), hidesBar ? 1 : 0);
    QCOMPARE(showButtons.size(), closeAndMax ? 1 : 0);
    // A move sends exactly one of the two button signals, also when the buttons were hidden
    // before.
    QCOMPARE(hideButtons.size(), closeAndMax ? 0 : 1);
    if (closeAndMax)
        QCOMPARE(showButtons.at(0).at(0).toInt(), kIndex);
    if (flux < 0) {
        QVERIFY(fluxShown.isEmpty());
    } else {
        QCOMPARE(fluxShown.size(), 1);
        QCOMPARE(fluxShown.at(0).at(0).toInt(), flux);
    }
}

// The toolbar is shown on the fifth tick after it was last hidden, provided the pointer is in the
// band then. Each way out of the band hides it once.
void VideoWindowStateTest::barStateMachine()
{
    openLive();
    QSignalSpy shown(m_window.get(), &SingleScreen::showSingleCtrlBar);
    QSignalSpy hidden(m_window.get(), &SingleScreen::hideSingleCtrlBar);
    moveTo(m_window.get(), QPoint(100, 100));
    QCOMPARE(hidden.size(), 1);
    moveTo(m_window.get(), QPoint(100, 170));
    fire(m_window->barTimer(), 4);
    QVERIFY(shown.isEmpty());
    m_window->barTimer()->tick();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toInt(), kIndex);
    // Resting in the band: once.
    fire(m_window->barTimer(), 20);
    QCOMPARE(shown.size(), 1);
    // Out and straight back: 500 ms after the hide, not after the entry.
    moveTo(m_window.get(), QPoint(100, 120));
    QCOMPARE(hidden.size(), 2);
    // Three ticks outside and two inside make five since the hide, so the bar shows on the second
    // tick after the return. Counting from the entry would need three more.
    fire(m_window->barTimer(), 3);
    moveTo(m_window.get(), QPoint(100, 175));
    m_window->barTimer()->tick();
    QCOMPARE(shown.size(), 1);
    m_window->barTimer()->tick();
    QCOMPARE(shown.size(), 2);
    // Moving out again while hidden does not hide twice.
    moveTo(m_window.get(), QPoint(100, 50));
    // The second move stays outside the band, so it adds no hide: the total goes from 2 to 3, not
    // 4.
    moveTo(m_window.get(), QPoint(100, 60));
    QCOMPARE(hidden.size(), 3);
}

void VideoWindowStateTest::drops_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("openState");
    QTest::addColumn<QString>("expected"); // "play", "group", "plan" or "" for nothing
    // Group 9, device 7, channel 3; the last digit is the node kind.
    QTest::newRow("channel") << "Drag-text" << QByteArray("0000090000070000031") << 0 << "play";
    QTest::newRow("channel on a confirmed window") << "Drag-text"
                                                   << QByteArray("0000090000070000031") << 2
                                                   << "play";
    QTest::newRow("channel while a start is pending")
        << "Drag-text" << QByteArray("0000090000070000031") << 1 << "";
    // Kind 0 stands for a whole group; device and channel are zero and not looked at for the
    // result.
    QTest::newRow("group") << "Drag-text" << QByteArray("0000090000000000000") << 0 << "group";
    QTest::newRow("alarm input") << "Drag-text" << QByteArray("0000090000070000032") << 0 << "";
    QTest::newRow("device") << "Drag-text" << QByteArray("0000090000070000004") << 0 << "";
    // The kind digit is missing. A text of the wrong length is refused as a whole, not padded, and
    // the longer one in the next row is not cut.
    QTest::newRow("18 characters") << "Drag-text" << QByteArray("000009000007000003") << 0
                                   << "";
    QTest::newRow("20 characters") << "Drag-text" << QByteArray("00000900000700000031") << 0
                                   << "";
    QTest::newRow("letters") << "Drag-text" << QByteArray("00000a0000070000031") << 0 << "";
    // The length of 19 is right, and a plain number conversion would accept the minus sign, so
    // each character has to be checked.
    QTest::newRow("a sign") << "Drag-text" << QByteArray("-000090000070000031") << 0 << "";
    // Unicode counts these Arabic-Indic characters as digits and QChar::isDigit() accepts them;
    // here only 0 to 9 are valid.
    QTest::newRow("other digits") << "Drag-text"
                                  << QString::fromUtf8("٠٠٠٠٠٩٠٠٠٠٠٧٠٠٠٠٠٣١").toUtf8() << 0
                                  << "";
    // Seven digits of which the last, 3, is the kind that plays. The next rows change the kind to
    // 4, take a digit away and put in a letter.
    QTest::newRow("plan view") << "PlanView-text" << QByteArray("0000123") << 0 << "plan";
    QTest::newRow("plan view of another kind") << "PlanView-text" << QByteArray("0000124") << 0
                                               << "";
    QTest::newRow("plan view too short") << "PlanView-text" << QByteArray("000013") << 0 << "";
    QTest::newRow("plan view with a letter") << "PlanView-text" << QByteArray("00a0123") << 0
                                             << "";
    // A valid channel text under another format: the format is asked first, so the text does not
    // help.
    QTest::newRow("plain text") << "text/plain" << QByteArray("0000090000070000031") << 0 << "";
}

void VideoWindowStateTest::drops()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, text);
    QFETCH(int, openState);
    QFETCH(QString, expected);
    m_window->setOpenState(openState);
    QSignalSpy selected(m_window.get(), &SingleScreen::wasSelected);
    QSignalSpy played(m_window.get(), &SingleScreen::playdataSignal);
    QSignalSpy group(m_window.get(), &SingleScreen::playGroupVideo);
    QSignalSpy plan(CCommon::instance(), &CCommon::signalDragPlayPlanView);
    // The events keep only a pointer, so the data has to outlive both the enter and the drop.
    std::unique_ptr<QMimeData> data(mime(format, text));
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    // Entering is judged by format alone: a text with letters is accepted here and selects the
    // window, and only the drop finds it invalid.
    const bool known = format != QLatin1String("text/plain");
    QCOMPARE(enter.isAccepted(), known);
    QCOMPARE(selected.size(), known ? 1 : 0);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    QCOMPARE(played.size(), expected == QLatin1String("play") ? 1 : 0);
    QCOMPARE(group.size(), expected == QLatin1String("group") ? 1 : 0);
    QCOMPARE(plan.size(), expected == QLatin1String("plan") ? 1 : 0);
    if (expected == QLatin1String("play")) {
        // One selection from the enter and one from the drop. A refused drop leaves it at the
        // first.
        QCOMPARE(selected.size(), 2);
        const PLAYDATA play = played.at(0).at(0).value<PLAYDATA>();
        QCOMPARE(play.deviceId, 7);
        QCOMPARE(play.channel, 3);
        QCOMPARE(play.groupId, 9);
        QCOMPARE(play.streamType, 1); // the play profile
        QCOMPARE(play.wndIndex, kIndex);
        QCOMPARE(play.hwnd, m_window->getVideoHandle());
        QCOMPARE(play.screenId, 0);
        // True marks a play the user asked for, in contrast to a step of the plan sequence.
        QCOMPARE(played.at(0).at(1).toBool(), true);
    } else if (expected == QLatin1String("group")) {
        QCOMPARE(group.at(0).at(0).toInt(), kIndex);
        QCOMPARE(group.at(0).at(1).toInt(), 9);
    } else if (expected == QLatin1String("plan")) {
        QCOMPARE(plan.at(0).at(0).toInt(), 3);
        // The whole text is handed on, kind digit included.
        QCOMPARE(plan.at(0).at(1).toString(), QStringLiteral("0000123"));
    } else if (known) {
        QCOMPARE(selected.size(), 1);
    }
}

void VideoWindowStateTest::dropsInPlaybackMode()
{
    m_window->setPlaybackMode(true);
    // Selected before the spy exists, so the spy stays empty unless a drag selects the window
    // again.
    m_window->select();
    QSignalSpy selected(m_window.get(), &SingleScreen::wasSelected);
    QSignalSpy played(m_window.get(), &SingleScreen::playdataSignal);
    std::unique_ptr<QMimeData> data(mime(QStringLiteral("Drag-text"), "0000090000070000031"));
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    // In playback mode even a known format is refused, and the leave that follows must not take
    // the selection away.
    QVERIFY(!enter.isAccepted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(m_window.get(), &leave);
    QVERIFY(m_window->isSelected());
    // Sent although the enter was refused. Qt would not deliver such a drop, so this tests the
    // check in the drop handler itself.
    QDropEvent drop(QPoint(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    QVERIFY(selected.isEmpty());
    QVERIFY(played.isEmpty());
    // On a live page a drag leaving the window unselects it.
    m_window->setPlaybackMode(false);
    QDragEnterEvent again(QPoint(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &again);
    QVERIFY(again.isAccepted());
    QDragLeaveEvent leaveAgain;
    QApplication::sendEvent(m_window.get(), &leaveAgain);
    QVERIFY(!m_window->isSelected());
}

void VideoWindowStateTest::aspect_data()
{
    QTest::addColumn<QSize>("aspect");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QRect>("surface");
    // By the rule: height = h (W - 2) / w; above H the height is H - 2 and the width follows.
    QTest::newRow("01:01 fills less the border") << QSize(1, 1) << QSize(402, 302) << QSize()
                                                 << QRect(1, 1, 400, 300);
    // 9 x 400 / 16 = 225 high; the rest is shared above and below, (302 - 225) / 2 = 38.5, cut to
    // 38.
    QTest::newRow("16:09") << QSize(16, 9) << QSize(402, 302) << QSize()
                           << QRect(1, 38, 400, 225);
    // 3 x 400 / 4 = 300, just the height inside the border, so nothing is left over.
    QTest::newRow("04:03") << QSize(4, 3) << QSize(402, 302) << QSize() << QRect(1, 1, 400, 300);
    // 225 > 202: width 16 x 200 / 9 = 355.6.
    QTest::newRow("16:09 in a flat window") << QSize(16, 9) << QSize(402, 202) << QSize()
                                            << QRect(23, 1, 355, 200);
    // 3 x 299 / 4 = 224.25 > 199: width 4 x 197 / 3 = 262.7.
    QTest::newRow("04:03 in an odd window") << QSize(4, 3) << QSize(301, 199) << QSize()
                                            << QRect(19, 1, 262, 197);
    // 0:0 asks for the picture's own ratio; as long as no picture size is known, the surface fills
    // the window inside the border.
    QTest::newRow("00:00 before a picture size") << QSize(0, 0) << QSize(402, 302) << QSize()
                                                 << QRect(1, 1, 400, 300);
    // 360 x 400 / 640 = 225, the same place as an explicit 16:9.
    QTest::newRow("00:00 with the picture's size") << QSize(0, 0) << QSize(402, 302)
                                                   << QSize(640, 360) << QRect(1, 38, 400, 225);
    // Tiny windows do no arithmetic: the surface keeps the 400 x 300 of before.
    QTest::newRow("window of its border") << QSize(16, 9) << QSize(2, 2) << QSize()
                                          << QRect(1, 1, 400, 300);
    // A height of 1 less the border is -1, so there is no room to compute with.
    QTest::newRow("one pixel high") << QSize(1, 1) << QSize(300, 1) << QSize()
                                    << QRect(1, 1, 400, 300);
    // 1 x 400 / 100000 is far below one pixel. Such a result is not applied and the old geometry
    // stays.
    QTest::newRow("absurd ratio") << QSize(100000, 1) << QSize(402, 302) << QSize()
                                  << QRect(1, 1, 400, 300);
    QTest::newRow("negative ratio") << QSize(-16, 9) << QSize(402, 302) << QSize()
                                    << QRect(1, 1, 400, 300);
}

void VideoWindowStateTest::aspect()
{
    QFETCH(QSize, aspect);
    QFETCH(QSize, window);
    QFETCH(QSize, video);
    QFETCH(QRect, surface);
    m_window->resize(402, 302);
    // The known start: rows whose ratio or window size cannot be used must still show this
    // rectangle at the end.
    QCOMPARE(m_window->surface()->geometry(), QRect(1, 1, 400, 300));
    // A default QSize is -1 x -1 and not valid, so rows without a picture leave the engine at the
    // 0 x 0 set by init().
    if (video.isValid()) {
        engine()->videoWidth = video.width();
        engine()->videoHeight = video.height();
    }
    // The window gets its size first, so setAspect() works with the final width and height.
    m_window->resize(window);
    m_window->setAspect(aspect.width(), aspect.height());
    QCOMPARE(m_window->surface()->geometry(), surface);
    if (video.isValid()) {
        // The picture's own ratio is kept for later sizes.
        m_window->resize(402, 202);
        // 9 x 400 / 16 = 225 exceeds the 200 available, so the width follows instead: 355, as in
        // the flat window row. No new setAspect() call was needed.
        QCOMPARE(m_window->surface()->geometry(), QRect(23, 1, 355, 200));
    }
}

void VideoWindowStateTest::selectionBorderNoticeAndFlash()
{
    // Grabs the window anew on each call, so a colour always reflects the state at that moment. It
    // renders the widget itself and does not read the screen.
    auto pixel = [&](const QPoint &p) { return QColor(m_window->grab().toImage().pixel(p)); };
    QCOMPARE(pixel(QPoint(0, 90)), QColor(128, 128, 128));
    m_window->select();
    QCOMPARE(pixel(QPoint(0, 90)), QColor("#26C4EA"));
    // The last pixel of a 242 x 182 window, so the border reaches the far corner.
    QCOMPARE(pixel(QPoint(241, 181)), QColor("#26C4EA"));
    // Selecting colours the border only; the middle keeps its background.
    QCOMPARE(pixel(QPoint(120, 90)), QColor("#606060"));
    m_window->unselect();
    QCOMPARE(pixel(QPoint(241, 90)), QColor(128, 128, 128));

    m_window->showNotice(1, true);
    QLabel *label = m_window->noticeLabel();
    QCOMPARE(label->text(), QStringLiteral("No record found!"));
    QVERIFY(label->isVisible());
    // The middle of columns 0 to 241 is 120, and one pixel is allowed for the rounding of odd and
    // even label sizes.
    QVERIFY(std::abs(label->geometry().center().x() - 120) <= 1);
    QVERIFY(std::abs(label->geometry().center().y() - 90) <= 1);
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    QCOMPARE(pixel(label->geometry().topLeft() + QPoint(1, 1)), QColor("#cccccc"));
    m_window->showNotice(1, false);
    QVERIFY(label->isHidden());

    m_window->showCaptureFlash(true);
    // 55 x 47 centred in 242 x 182: 93.5 and 67.5, both cut.
    QCOMPARE(m_window->captureFlash()->geometry(), QRect(93, 67, 55, 47));
    QVERIFY(m_window->captureFlash()->isVisible());
    // The flash's picture shows over the surface.
    const QImage shown = m_window->grab().toImage();
    int lit = 0;
    // Walks just the flash's rectangle, 2585 pixels. The sum binds before the comparison, so a
    // pixel adds 1 when its red and blue together lie more than 80 away from the background's
    // 0x60.
    for (int y = 67; y < 114; ++y)
        for (int x = 93; x < 148; ++x)
            lit += std::abs(qRed(shown.pixel(x, y)) - 0x60) + std::abs(qBlue(shown.pixel(x, y)) - 0x60)
                   > 80;
    // Over 50 clearly different pixels are enough to tell the flash's picture from the bare
    // surface.
    QVERIFY(lit > 50);
    m_window->showCaptureFlash(false);
    QVERIFY(m_window->captureFlash()->isHidden());
}

LIVEVIEW_TEST_MAIN(VideoWindowStateTest)
#include "tst_videowindow_state.moc"

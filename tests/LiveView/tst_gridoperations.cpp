// The grid's video operations against the fake engine behind the real facade: drops, double
// clicks, group drops, pushed records, stops and switches, the instant replay, saving a plan
// view, the sequence hold, the menus, toolbar and label, the notices and the window tools.

#include "LiveViewTest.h"

#include "PlayVideoWidget.h"
#include "RealTimeScreen.h"
#include "SingleCtrlBar.h"
#include "SingleScreen.h"
#include "SplitTemplates.h"
#include "VolumeSlider.h"

#include "ConfigKeys.h"
#include "DEVICENOTICE.h"
#include "Database/PlanViewDatabase.h"
#include "Managers/CDevManager.h"
#include "Managers/LiveScreenManager.h"
#include "NodeKey.h"
#include "Widgets/IrRegularButton.h"
#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

using namespace liveviewtest;

namespace {

// Runs a RealTimeScreen against a fake engine that logs requests and leaves the replies to the
// tests. playIn() and the grid's slots cause requests, notify() plays the engine's reply through
// the facade's signal, and the tests then compare the posted message numbers, each window's open
// state (0 closed, 1 asked for, 2 confirmed) and the tracker of opened videos. GridEngine also
// answers the grid's direct questions, such as who owns the sound, from plain fields that init()
// resets. The grid is new for each test, but the working folder and its store last for the whole
// class, so tests that add rows use fresh ids.
constexpr int kOffline = 8;

// QWidget::destroy and create, which the platform calls when it gives a widget a new window.
class WindowRemaker : public QWidget
{
public:
    // destroy() and create() are protected in QWidget. Naming them through a derived class is
    // allowed, and the resulting member pointers belong to QWidget, so they can be called on a
    // widget of another class.
    static void remake(QWidget *widget)
    {
        (widget->*(&WindowRemaker::destroy))(true, true);
        (widget->*(&WindowRemaker::create))(0, true, true);
    }
};

// The live-view engine with the answers the grid's tools read, and a log of the sound calls.
class GridEngine : public LiveViewEngine
{
public:
    // Lets LiveViewEngine answer first and then replaces just the playback flag, so the base's
    // fields for live, recording and talking keep working beside channelPlayback.
    int GetChannelState(const char *id, int channel, int stream, int *live, int *playback,
                        int *recording, int *talking) override
    {
        LiveViewEngine::GetChannelState(id, channel, stream, live, playback, recording,
                                        talking);
        *playback = channelPlayback;
        return 0;
    }
    // Reports the sound's owner from the owner fields. With a result other than 0 it returns
    // before writing, so the caller's outputs keep their old values.
    int GetSoundOwner(int *kind, int *, int *known, char *device, int *channel, int *playId,
                      int *) override
    {
        if (ownerResult != 0)
            return ownerResult;
        *kind = ownerKind;
        *known = ownerKnown;
        // The owner's device goes out as decimal text into the caller's buffer, while the channel
        // is turned from the tests' 1-based count into the engine's 0-based one.
        std::strcpy(device, QByteArray::number(ownerDevice).constData());
        *channel = ownerChannel - 1;
        *playId = ownerHandle;
        return 0;
    }
    // Gives the same answer for every window and writes the playing flag and the stream alone; the
    // other outputs stay as the caller set them.
    int GetPlayState(int, int, int *playing, int *, int *, int *, int *, int *stream) override
    {
        *playing = replayPlaying;
        *stream = playStream;
        return 0;
    }
    // The base supplies the data rate and the tests' fluxStream decides which stream it is said to
    // belong to.
    int GetStreamFlux(int window, const char *id, int channel, int *stream, int *flux) override
    {
        LiveViewEngine::GetStreamFlux(window, id, channel, stream, flux);
        *stream = fluxStream;
        return 0;
    }
    // Adds an entry to the log made of the word open, the device, the channel counted from 1 and
    // the window handle; the tests compare this text literally.
    int OpenSound(const char *id, int channel, int playId) override
    {
        sound << QStringLiteral("open %1 %2 %3").arg(id).arg(channel + 1).arg(playId);
        return 0;
    }
    // Logs the call and still passes it on, so the base sees it as well.
    int CloseSound() override
    {
        sound << QStringLiteral("close");
        return LiveViewEngine::CloseSound();
    }
    // Logged like OpenSound(), with the volume as the last number.
    int SetVolume(const char *id, int channel, int playId, int volume) override
    {
        sound << QStringLiteral("volume %1 %2 %3 %4").arg(id).arg(channel + 1).arg(playId)
                     .arg(volume);
        return 0;
    }

    int channelPlayback = 0;
    // A value other than 0 makes GetSoundOwner() fail.
    int ownerResult = 0;
    // 1 stands for a live video and 2 for a playback, the two kinds the sound tests set.
    int ownerKind = 0;
    // 0 means that nobody has the sound.
    int ownerKnown = 0;
    int ownerDevice = 0;
    // Counted from 1, as in the tests; GetSoundOwner() subtracts 1.
    int ownerChannel = 0;
    int ownerHandle = 0;
    int replayPlaying = 0;
    int playStream = 0;
    // 0 is the main stream and 1 the sub stream; -1, the value init() restores, is neither.
    int fluxStream = -1;
    // The sound calls in the order they came.
    QStringList sound;
};

// The cast is right only after installGridEngine(), since another installed engine would be of
// another type. Tests ask anew instead of keeping the pointer, because sequenceHold() installs a
// new engine after each row.
GridEngine *gridEngine()
{
    return static_cast<GridEngine *>(engine());
}

// Called once for the class, and again by sequenceHold() after it has destroyed the facade.
void installGridEngine()
{
    facadetest::installModelEngine<GridEngine, LiveViewEngine, &engine>();
}

// Sends a notice the way the engine's replies arrive. The device is text in the notice, which lets
// a test send one that is not a number, such as "7x".
void notify(int type, int state, const QString &device, int channel, int handle, int code = 0)
{
    auto *notice = new DEVICENOTICE;
    notice->type = type;
    notice->state = state;
    notice->deviceId = device;
    notice->channel = channel;
    notice->value1 = handle;
    notice->code = code;
    // A reference is held across the emit, so the notice stays alive while the slots read it.
    notice->AddRef();
    // The grid's slots run inside this emit in the same thread, so their effects can be checked as
    // soon as notify() returns.
    emit CCommon::instance()->signalDeviceNotice(notice);
    notice->Release();
}

// For the usual case of a numeric device id.
void notify(int type, int state, int device, int channel, int handle, int code = 0)
{
    notify(type, state, QString::number(device), channel, handle, code);
}

// Leaves the window handle at its default; playIn() fills it in, while drops and clicks leave that
// to the grid.
PLAYDATA playOf(int device, int channel, int stream, int index = 0)
{
    PLAYDATA p;
    p.deviceId = device;
    p.channel = channel;
    p.streamType = stream;
    p.wndIndex = index;
    return p;
}

// The ids of the posts, in order, as "201 203 ...".
QString postIds()
{
    // Numbers met in the tables: 201 and 203 start and stop a live video, 206 and 207 a recording,
    // 503 and 505 a replay. So "203 201" is a live video replaced by another.
    QStringList out;
    for (const Korv_Proto_t &r : engine()->posted())
        out << QString::number(r.id);
    return out.join(QLatin1Char(' '));
}

// Tells whether the tracker holds a video for this window handle. The tracker is one object for
// the process, so cleanup() has to empty it between tests.
bool tracked(int handle)
{
    const auto opened = LiveScreenManager::instance()->openedVideos();
    return std::any_of(opened.begin(), opened.end(),
                       [&](const PLAYDATA &p) { return p.hwnd == handle; });
}

void setConfig(const QString &key, const QVariant &value)
{
    QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
    config.setValue(key, value);
    // Writes the file at once, so that another QSettings object opened on it reads the new value.
    config.sync();
}

// The path of an action's picture is kept in a property; a finished QIcon could not be compared by
// name.
QString pictureOf(const QAction *action)
{
    return action->property("picture").toString();
}

} // namespace

class GridOperationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void drops_data();
    void drops();
    void doubleClicks_data();
    void doubleClicks();
    void doubleClicksFillTheSplit();
    void channelMenuStreamChange();
    void pushedRecord_data();
    void pushedRecord();
    void pushedRecordWaitsForTheStartItsWindowGaveUp_data();
    void pushedRecordWaitsForTheStartItsWindowGaveUp();
    void groupDrops_data();
    void groupDrops();
    void groupDropWithOfflineChannelsAndBindMode();
    void stopsArePostedSynchronously_data();
    void stopsArePostedSynchronously();
    void closeAllKeepsPollingWhilePlanViewRuns();
    void streamSwitch_data();
    void streamSwitch();
    void playbackPageStopOnlyReports();
    void instantReplay();
    void savePlanView();
    void savePlanViewRefusedLeavesNothing_data();
    void savePlanViewRefusedLeavesNothing();
    void sequenceHold_data();
    void sequenceHold();
    void menus_data();
    void menus();
    void bindMenu();
    void playbackPageMenuIsNotShown();
    void toolbarPlaces_data();
    void toolbarPlaces();
    void toolbarSoundButton_data();
    void toolbarSoundButton();
    void closeAndMaxButtonsAndLabel();
    void notices_data();
    void notices();
    void handleChangeMovesTheVideo();
    void startAnsweredAfterTheHandleChanged_data();
    void startAnsweredAfterTheHandleChanged();
    void snapshots();
    void recordingFromToolbar();
    void recordingAnsweredAfterItsWindowsClosed_data();
    void recordingAnsweredAfterItsWindowsClosed();
    void talkRefusalsAndStart();
    void soundAndVolume_data();
    void soundAndVolume();
    void ptzModeAndArrows_data();
    void ptzModeAndArrows();

private:
    // Plays a channel in a window of the grid; confirmed with a 201 success unless told not.
    SingleScreen *playIn(int index, int channel, int stream, bool confirm = true,
                         int device = kOnline);
    // Binds the toolbar to a window, as the mouse moving over it does. Slots without an index,
    // such as captureSlot() or switchStreamSlot(), then act on that window.
    void hover(int index) { m_grid->BindScreenCtrlBar(index); }
    void waitForLayout();

    // The working folder during the tests: config.ini and the databases are opened by relative
    // names and so land here. The folder is deleted together with this object.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldDir;
    // New for each test. A test that needs another kind of grid resets it and builds its own.
    std::unique_ptr<RealTimeScreen> m_grid;
    // Raised for each group that is added, because the device manager outlives a single row and no
    // row may meet an earlier row's group.
    int m_groupId = 100;
};

void GridOperationsTest::initTestCase()
{
    qRegisterMetaType<PLAYDATA>("PLAYDATA");
    m_oldDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Has to come before the engine and the store are set up, as their files are named relative to
    // the working folder.
    QDir::setCurrent(m_dir->path());
    installGridEngine();
    // From here on message boxes are collected in messages(); a real modal box would wait for a
    // click that no test gives.
    hookMessageBox();
    PlanViewDatabase store;
    QVERIFY(store.openDatabase());
    // The tables must exist before the tests insert bindings through their own PlanViewDatabase
    // objects.
    store.createTables();
}

void GridOperationsTest::cleanupTestCase()
{
    // The grid goes before the facade it is connected to.
    m_grid.reset();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
    // Leaves the temporary folder before m_dir deletes it, because some platforms refuse to remove
    // the current folder.
    QDir::setCurrent(m_oldDir);
}

void GridOperationsTest::init()
{
    setConfig(ConfigKeys::playProfile, 0);
    m_grid = std::make_unique<RealTimeScreen>();
    m_grid->setMonitorIndex(1);
    m_grid->resize(400, 400);
    m_grid->show();
    // The tests read positions and isVisible(), and both need a grid that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    // Four windows in 400 by 400 pixels: two columns, each window 200 wide.
    m_grid->setSplitNum(4);
    GridEngine *e = gridEngine();
    // Cleared after the split is set, so a test starts with an empty list whatever building the
    // grid has posted. The engine outlives the grid, so the fields a test may change are put back
    // here too.
    e->clearPosted();
    e->volume = 0;
    e->soundsClosed = 0;
    e->channelRecording = e->channelTalking = e->channelLive = e->channelPlayback = 0;
    e->ownerResult = e->ownerKind = e->ownerKnown = e->ownerDevice = e->ownerChannel = 0;
    e->ownerHandle = e->replayPlaying = e->playStream = 0;
    e->fluxStream = -1;
    e->sound.clear();
    messages().clear();
}

void GridOperationsTest::cleanup()
{
    m_grid.reset();
    // This is a copy of the list, so removing entries from the tracker inside the loop does not
    // disturb the iteration.
    const auto opened = LiveScreenManager::instance()->openedVideos();
    for (const PLAYDATA &p : opened)
        LiveScreenManager::instance()->removeOpenedVideo(p.hwnd);
}

// Opens the video directly, without the rules for drops and clicks. Without the confirmation the
// window stays in open state 1 and awaits an answer. The requests made here stay in the engine's
// list, so callers clear it before the step they want to measure.
SingleScreen *GridOperationsTest::playIn(int index, int channel, int stream, bool confirm,
                                         int device)
{
    SingleScreen *window = m_grid->getScreen(index);
    PLAYDATA play = playOf(device, channel, stream, index);
    // The start and its answer are matched by this handle, so it must be the one of the window
    // that plays.
    play.hwnd = window->getVideoHandle();
    m_grid->openLive(window, play);
    if (confirm)
        notify(LOT_Real_StartPlay, 1, device, channel, window->getVideoHandle());
    return window;
}

// The first call delivers the pending resize and layout events, and the second gives those a turn
// that were posted while the first ran.
void GridOperationsTest::waitForLayout()
{
    QApplication::processEvents();
    QTest::qWait(0);
}

// A channel dropped on window 2 in each open state of the window and mode of the grid.
void GridOperationsTest::drops_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("bind");
    // The requests in the order they are posted; an empty text means that the drop was refused.
    QTest::addColumn<QString>("posts");
    QTest::addColumn<int>("selected");
    // selected: the selection afterwards; -1 unchanged
    QTest::newRow("closed, live") << "closed" << false << "201" << 3;
    // A window that still awaits the answer to its start takes no drop, and the selection stays
    // where it was.
    QTest::newRow("requested, live") << "requested" << false << "" << -1;
    QTest::newRow("confirmed, live") << "confirmed" << false << "203 201" << 3;
    // A start given up by closing its window still awaits its answer: no second start.
    QTest::newRow("abandoned, live") << "abandoned" << false << "" << -1;
    // ... until ten seconds pass without an answer.
    QTest::newRow("abandoned 10 s ago, live") << "stale" << false << "201" << 3;
    // In bind mode the requests are the same as in the live rows; what differs is the binding
    // signal counted in drops().
    QTest::newRow("closed, bind") << "closed" << true << "201" << 3;
    QTest::newRow("requested, bind") << "requested" << true << "" << -1;
    QTest::newRow("confirmed, bind") << "confirmed" << true << "203 201" << 3;
    QTest::newRow("abandoned, bind") << "abandoned" << true << "" << -1;
}

void GridOperationsTest::drops()
{
    QFETCH(QString, state);
    QFETCH(bool, bind);
    QFETCH(QString, posts);
    QFETCH(int, selected);
    m_grid->setBindMode(bind);
    // The manual clock exists in the "stale" row alone; the other rows run on real time. It must
    // be made before playIn(), so that the start's age is measured by it.
    std::unique_ptr<lumora::ScopedManualClock> clock;
    if (state == QLatin1String("stale"))
        clock = std::make_unique<lumora::ScopedManualClock>();
    if (state != QLatin1String("closed"))
        playIn(2, 3, 0, state == QLatin1String("confirmed"));
    // Closing a window whose start is unanswered is what gives that start up. In the "stale" row
    // the same is done before the clock moves.
    if (state == QLatin1String("abandoned") || state == QLatin1String("stale"))
        m_grid->closeWindowVideo(2, false);
    if (clock) {
        (*clock)->advanceMs(9999);
        // Checks the limit exactly: after 9999 ms the window still refuses a start, and one more
        // millisecond makes the 10 seconds full.
        QVERIFY(m_grid->getScreen(2)->refusesStart());
        (*clock)->advanceMs(1);
    }
    engine()->clearPosted();
    const int before = m_grid->getSelectedIndex();
    QSignalSpy preset(m_grid.get(), &RealTimeScreen::presetPointMsg);
    // dragPlaySignal reports a new binding, so it is expected once in bind mode when the drop is
    // taken and not at all otherwise.
    QSignalSpy bound(m_grid.get(), &RealTimeScreen::dragPlaySignal);
    m_grid->onSlotPlaydata(playOf(kOnline, 5, 0, 2), true);
    QCOMPARE(postIds(), posts);
    QCOMPARE(m_grid->getSelectedIndex(), selected < 0 ? before : selected);
    // An accepted drop ends with a start, either as "201" or after the stop of the old video as
    // "203 201".
    const bool played = posts.endsWith(QLatin1String("201"));
    QCOMPARE(bound.size(), bind && played ? 1 : 0);
    if (!played)
        return;
    QCOMPARE(m_grid->getScreen(2)->getPlayData().channel, 5);
    // The new video is asked for but not confirmed, since no test step has answered it.
    QCOMPARE(m_grid->getScreen(2)->getOpenState(), 1);
    // The selection has moved on to window 3, which is empty, so the last preset message carries
    // 0.
    QCOMPARE(preset.last().at(0).toInt(), 0);
}

void GridOperationsTest::doubleClicks_data()
{
    QTest::addColumn<int>("split");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("stream"); // the record's stream (the play profile)
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("played"); // the stream asked; -1 nothing posted
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<int>("preset");
    // The preset message carries the channel's node key when the selection stays on the window
    // just filled, and 0 when it moves on to an empty one.
    const int key = nodeKey(kOnline, 5, 1);
    // With nine windows a record for the main stream (0) is played on the sub stream (1). With
    // four windows the stream is taken as it is.
    QTest::newRow("9 windows: sub stream, selection moves") << 9 << 3 << 0 << kOnline << 1 << 4
                                                          << 0;
    QTest::newRow("9 windows, last window: node key") << 9 << 9 << 0 << kOnline << 1 << 9 << key;
    QTest::newRow("4 windows keep the profile") << 4 << 2 << 1 << kOnline << 1 << 3 << 0;
    QTest::newRow("4 windows, main profile, last window") << 4 << 4 << 0 << kOnline << 0 << 4
                                                          << key;
    // For an offline device there is no request, no preset message (marked by -1) and no move of
    // the selection.
    QTest::newRow("offline device: nothing posted") << 4 << 4 << 0 << kOffline << -1 << 4 << -1;
}

void GridOperationsTest::doubleClicks()
{
    QFETCH(int, split);
    QFETCH(int, selected);
    QFETCH(int, stream);
    QFETCH(int, device);
    QFETCH(int, played);
    QFETCH(int, selectedAfter);
    QFETCH(int, preset);
    m_grid->setSplitNum(split);
    // Selecting a window may send messages of its own, so this is done before the list is cleared
    // and the spy connected.
    m_grid->selectWindow(selected);
    engine()->clearPosted();
    QSignalSpy presets(m_grid.get(), &RealTimeScreen::presetPointMsg);
    m_grid->doubleClickPlaySlot(playOf(device, 5, stream));
    const auto starts = postedOf(LOT_Real_StartPlay);
    QCOMPARE(int(starts.size()), played < 0 ? 0 : 1);
    if (played >= 0) {
        // A live start carries the stream in result and the window handle in param1.
        QCOMPARE(starts.front().result, played);
        QCOMPARE(starts.front().param1, m_grid->getScreen(selected)->getVideoHandle());
    } else {
        QCOMPARE(m_grid->getScreen(selected)->getOpenState(), 0);
        // The refusal is silent: no message box comes up.
        QVERIFY(messages().isEmpty());
    }
    QCOMPARE(m_grid->getSelectedIndex(), selectedAfter);
    if (preset < 0) {
        QVERIFY(presets.isEmpty());
    } else {
        QCOMPARE(presets.size(), 1);
        QCOMPARE(presets.at(0).at(0).toInt(), preset);
    }
}

void GridOperationsTest::doubleClicksFillTheSplit()
{
    m_grid->selectWindow(1);
    for (int channel = 1; channel <= 5; ++channel) {
        m_grid->doubleClickPlaySlot(playOf(kOnline, channel, 0));
        // Each start is confirmed before the next click, as the engine does.
        SingleScreen *window = m_grid->getScreen(std::min(channel, 4));
        // Without this answer window 4 would still be waiting when the fifth click comes and would
        // refuse it.
        notify(LOT_Real_StartPlay, 1, kOnline, channel, window->getVideoHandle());
    }
    for (int k = 1; k <= 3; ++k)
        QCOMPARE(m_grid->getScreen(k)->getPlayData().channel, k);
    // The last window's video is replaced by the fifth channel.
    QCOMPARE(m_grid->getScreen(4)->getPlayData().channel, 5);
    QCOMPARE(m_grid->getSelectedIndex(), 4);
}

void GridOperationsTest::channelMenuStreamChange()
{
    m_grid->setSplitNum(9);
    playIn(2, 3, 1);
    m_grid->selectWindow(2);
    engine()->clearPosted();
    // The same channel on the other stream is a real change: the running video is stopped and
    // started again in the selected window.
    m_grid->rightKeyPlaySlot(playOf(kOnline, 3, 0));
    QCOMPARE(postIds(), QStringLiteral("203 201"));
    // No stream rule on nine windows, and the selection stays.
    QCOMPARE(postedOf(LOT_Real_StartPlay).front().result, 0);
    QCOMPARE(m_grid->getSelectedIndex(), 2);
    QCOMPARE(m_grid->getScreen(2)->getPlayData().streamType, 0);
}

void GridOperationsTest::pushedRecord_data()
{
    QTest::addColumn<QString>("shown");       // what window 2 shows first
    // 1 makes the engine say that the channel is being recorded already.
    QTest::addColumn<int>("mainRecording");
    QTest::addColumn<QString>("videoFolder"); // config.ini FilePath/videofile
    QTest::addColumn<QString>("posts");
    QTest::addColumn<QString>("folder");      // the 206 folder, relative to the working dir
    // A window that shows the pushed channel already is left as it is, and no recording is asked
    // for either, although the push wants one.
    QTest::newRow("already showing: nothing") << "same" << 0 << "rec" << "" << "";
    QTest::newRow("other channel, recording started") << "other" << 0 << "rec"
                                                      << "203 201 206" << "rec/";
    // With or without a slash at the end of the setting, the folder is sent with exactly one.
    QTest::newRow("folder with its slash") << "none" << 0 << "rec/" << "201 206" << "rec/";
    QTest::newRow("empty key: the video folder") << "none" << 0 << "" << "201 206" << "video/";
    // The video is started, but a second recording of a channel that records already is not asked
    // for.
    QTest::newRow("main stream records already") << "none" << 1 << "rec" << "201" << "";
}

void GridOperationsTest::pushedRecord()
{
    QFETCH(QString, shown);
    QFETCH(int, mainRecording);
    QFETCH(QString, videoFolder);
    QFETCH(QString, posts);
    QFETCH(QString, folder);
    // An empty setting is written on purpose in one row; the folder "video/" is then expected
    // instead.
    setConfig(QStringLiteral("FilePath/videofile"),
              videoFolder.isEmpty() ? QString()
                                    : QString(m_dir->path() + QLatin1Char('/') + videoFolder));
    if (shown == QLatin1String("same"))
        playIn(2, 4, 0);
    else if (shown == QLatin1String("other"))
        playIn(2, 3, 0);
    engine()->channelRecording = mainRecording;
    engine()->clearPosted();
    // The last argument asks for a recording along with the video.
    m_grid->onPlanViewPlay(playOf(kOnline, 4, 0, 2), true);
    QCOMPARE(postIds(), posts);
    if (folder.isEmpty())
        return;
    const Korv_Proto_t record = postedOf(LOT_Real_StartRecord).front();
    const QString written = QString::fromUtf8(record.text2);
    // Comparing just the tail keeps the test independent of how the temporary folder's path is
    // spelled.
    QVERIFY2(written.endsWith(QLatin1Char('/') + folder), qPrintable(written));
    QVERIFY(!written.endsWith(QLatin1String("//")));
    QCOMPARE(record.result, 3); // channel 4, 0-based
}

// A record pushed into a window whose start is still unanswered (the alarm pop-up replacing a
// plan whose channels have not started yet) comes only once: it plays when that start is
// answered, unless the window was closed meanwhile.
void GridOperationsTest::pushedRecordWaitsForTheStartItsWindowGaveUp_data()
{
    // 1 is a start that succeeded and 0 one that was refused.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("posts");
    // The late stream belongs to the old channel, so it is stopped (203) before the pushed channel
    // starts (201) and records (206).
    QTest::newRow("given-up start succeeds: stopped, then the push")
        << 1 << "" << "203 201 206";
    // A refused start leaves no stream behind, so there is nothing to stop first.
    QTest::newRow("given-up start fails: the push") << 0 << "" << "201 206";
    // Closing the window drops the waiting push as well; what remains is to stop the late stream.
    QTest::newRow("all closed meanwhile: only the stop") << 1 << "close all" << "203";
    QTest::newRow("window closed meanwhile: only the stop") << 1 << "close" << "203";
    // The second push asks for no recording, so 206 is missing, and its channel 6 takes the place
    // of channel 4.
    QTest::newRow("a newer push replaces it") << 0 << "push channel 6" << "201";
    // -1: the engine never answers; the given-up start is forgotten after 10 s.
    QTest::newRow("no answer: the push after 10 s") << -1 << "" << "201 206";
}

void GridOperationsTest::pushedRecordWaitsForTheStartItsWindowGaveUp()
{
    QFETCH(int, answer);
    QFETCH(QString, meanwhile);
    QFETCH(QString, posts);
    // Made before playIn(), because the age of the unanswered start is measured on this clock.
    lumora::ScopedManualClock clock;
    SingleScreen *window = playIn(2, 3, 0, false);
    // Kept now, since the answer names the handle under which the old start was sent.
    const int handle = window->getVideoHandle();
    engine()->clearPosted();
    m_grid->onPlanViewPlay(playOf(kOnline, 4, 0, 2), true);
    // No stop is posted yet: the old start has not been answered, so the push has to wait.
    QCOMPARE(postIds(), QString());
    QVERIFY(!window->hasVideo());
    if (meanwhile == QLatin1String("close all"))
        m_grid->closeAllVideoSlot();
    else if (meanwhile == QLatin1String("close"))
        m_grid->closeWindowVideo(2, false);
    else if (meanwhile == QLatin1String("push channel 6"))
        m_grid->onPlanViewPlay(playOf(kOnline, 6, 0, 2), false);
    QCOMPARE(postIds(), QString());
    if (answer >= 0) {
        notify(LOT_Real_StartPlay, answer, kOnline, 3, handle);
    } else {
        clock->advanceMs(9000);
        // The manual clock does not drive Qt's timers, so the tick is made by hand. After 9
        // seconds it must do nothing.
        m_grid->deferredPushTimer()->tick();
        QCOMPARE(postIds(), QString());
        clock->advanceMs(1000);
        m_grid->deferredPushTimer()->tick();
        // With no push left waiting the timer has to stop, or it would go on ticking for nothing.
        QVERIFY(!m_grid->deferredPushTimer()->isActive());
    }
    QCOMPARE(postIds(), posts);
    const auto starts = postedOf(LOT_Real_StartPlay);
    // The rows that end with the stop alone have no new video to look at.
    if (starts.empty())
        return;
    // The start's channel is 0-based: a count of 3 is channel 4, the first push, and a count of 5
    // is channel 6, the newer one.
    QCOMPARE(starts.front().count + 1, meanwhile.isEmpty() ? 4 : 6);
    QCOMPARE(window->getOpenState(), 1);
    QCOMPARE(window->getPlayData().channel, meanwhile.isEmpty() ? 4 : 6);
}

void GridOperationsTest::groupDrops_data()
{
    QTest::addColumn<int>("dropIndex");
    QTest::addColumn<QList<int>>("playing");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("windows");
    QTest::addColumn<QList<int>>("started");
    // The numbers reported by signalScreenNumChanged. A split that grows reports its number twice,
    // as in 8, 8; a split that stays at 4 reports it once.
    QTest::addColumn<QList<int>>("screenNums");
    // The group plays on the main stream (0) in four windows and on the sub stream (1) in the
    // larger splits.
    QTest::addColumn<int>("stream");
    QTest::newRow("three fit: no growth") << 1 << QList<int>{} << 3 << 4 << QList<int>{1, 2, 3}
                                          << QList<int>{4} << 0;
    // The channels fill the windows from the drop onwards and pass over those that play: 2, then 4
    // to 7, as 3 is taken. Window 7 is the last one needed, and 8 is the smallest split that has
    // it.
    QTest::newRow("five on window 2, 1 and 3 play")
        << 2 << QList<int>{1, 3} << 5 << 8 << QList<int>{2, 4, 5, 6, 7} << QList<int>{8, 8} << 1;
    QList<int> ten = {3};
    for (int k = 5; k <= 13; ++k)
        ten << k;
    // Starts at window 3, passes over 4 and goes on from 5 to 13. That makes ten windows, and 16
    // is the smallest split that contains number 13. Window 2 lies before the drop and stays
    // empty.
    QTest::newRow("ten on window 3, 1 and 4 play")
        << 3 << QList<int>{1, 4} << 10 << 16 << ten << QList<int>{16, 16} << 1;
    QTest::newRow("five on empty: six") << 1 << QList<int>{} << 5 << 6
                                        << QList<int>{1, 2, 3, 4, 5} << QList<int>{6, 6} << 1;
    // The expected windows of the rows below, filled in one loop: 1 to 9, 1 to 17, 1 to 26 and 1
    // to 64.
    QList<int> nine, seventeen, twentySix, sixtyFour;
    for (int k = 1; k <= 64; ++k) {
        if (k <= 9)
            nine << k;
        if (k <= 17)
            seventeen << k;
        if (k <= 26)
            twentySix << k;
        sixtyFour << k;
    }
    QTest::newRow("nine: nine") << 1 << QList<int>{} << 9 << 9 << nine << QList<int>{9, 9} << 1;
    QTest::newRow("seventeen: 25") << 1 << QList<int>{} << 17 << 25 << seventeen
                                   << QList<int>{25, 25} << 1;
    QTest::newRow("twenty-six: 36") << 1 << QList<int>{} << 26 << 36 << twentySix
                                    << QList<int>{36, 36} << 1;
    // 64 windows is the largest split, so channels 65 to 70 are left out.
    QTest::newRow("seventy on empty: six cut") << 1 << QList<int>{} << 70 << 64 << sixtyFour
                                               << QList<int>{64, 64} << 1;
}

void GridOperationsTest::groupDrops()
{
    QFETCH(int, dropIndex);
    QFETCH(QList<int>, playing);
    QFETCH(int, channels);
    QFETCH(int, windows);
    QFETCH(QList<int>, started);
    QFETCH(QList<int>, screenNums);
    QFETCH(int, stream);
    GroupInfo group;
    group.groupId = ++m_groupId;
    group.name = QStringLiteral("group %1").arg(group.groupId);
    for (int c = 1; c <= channels; ++c) {
        ChannelInfo channel;
        channel.myGroup = group.groupId;
        channel.myDevice = kOnline;
        // Channels count from 1 here, while the requests checked below count from 0.
        channel.waynum = c;
        group.channels[kOnline].append(channel);
    }
    CDevManager::instance()->addGroup(group);
    // Windows that play beforehand show channels from 41 up, which the group in those rows does
    // not contain.
    for (int k : playing)
        playIn(k, 40 + k, 0);
    engine()->clearPosted();
    // Connected after the grid was set up, so the split made in init() is not among the reported
    // numbers.
    QSignalSpy screenNum(m_grid.get(), &RealTimeScreen::signalScreenNumChanged);
    m_grid->dragGroupPlaySlot(dropIndex, group.groupId);
    QCOMPARE(m_grid->getScreenNum(), windows);
    QList<int> got;
    for (int i = 0; i < screenNum.size(); ++i)
        got << screenNum.at(i).at(0).toInt();
    QCOMPARE(got, screenNums);
    const auto starts = postedOf(LOT_Real_StartPlay);
    QCOMPARE(int(starts.size()), started.size());
    for (int i = 0; i < started.size(); ++i) {
        // Checks the order too: the i-th start must go to the i-th expected window.
        QCOMPARE(starts[i].param1, m_grid->getScreen(started[i])->getVideoHandle());
        QCOMPARE(starts[i].count, i); // the group's channels in order, 0-based
        QCOMPARE(starts[i].result, stream);
    }
    // A group drop makes room by growing the split and does not replace a video that plays.
    QVERIFY(postedOf(LOT_Real_StopPlay).empty());
}

void GridOperationsTest::groupDropWithOfflineChannelsAndBindMode()
{
    GroupInfo group;
    group.groupId = ++m_groupId;
    group.name = QStringLiteral("mixed %1").arg(group.groupId);
    // Two channels of the online and two of the offline device, four in all, which fit the four
    // windows exactly.
    for (int device : {kOnline, kOffline}) {
        for (int c = 1; c <= 2; ++c) {
            ChannelInfo channel;
            channel.myGroup = group.groupId;
            channel.myDevice = device;
            channel.waynum = c;
            group.channels[device].append(channel);
        }
    }
    CDevManager::instance()->addGroup(group);
    // Normal mode: the offline channels use up windows 3 and 4, which stay empty.
    m_grid->dragGroupPlaySlot(1, group.groupId);
    QCOMPARE(int(postedOf(LOT_Real_StartPlay).size()), 2);
    QCOMPARE(m_grid->getScreen(1)->getOpenState(), 1);
    QCOMPARE(m_grid->getScreen(2)->getOpenState(), 1);
    QCOMPARE(m_grid->getScreen(3)->getOpenState(), 0);
    QCOMPARE(m_grid->getScreen(4)->getOpenState(), 0);
    QCOMPARE(m_grid->getScreenNum(), 4);

    // Bind mode: every channel bound to the window, only the first played.
    m_grid.reset();
    // The grid is gone already, so this call serves to empty the tracker of the videos left by the
    // first half.
    cleanup();
    m_grid = std::make_unique<RealTimeScreen>();
    m_grid->setBindMode(true);
    m_grid->setSplitNum(4);
    engine()->clearPosted();
    QSignalSpy bound(m_grid.get(), &RealTimeScreen::dragPlaySignal);
    m_grid->dragGroupPlaySlot(2, group.groupId);
    // Binding does not ask whether the device is online: all four channels are bound, though one
    // start is posted.
    QCOMPARE(bound.size(), 4);
    QCOMPARE(int(postedOf(LOT_Real_StartPlay).size()), 1);
    QList<PLAYDATA> bindings;
    m_grid->getScreen(2)->appendBindings(bindings);
    QCOMPARE(bindings.size(), 4);
    QCOMPARE(m_grid->getScreen(2)->getPlayData().channel, 1);
}

void GridOperationsTest::stopsArePostedSynchronously_data()
{
    QTest::addColumn<QString>("shows");
    // The request that must be posted synchronously when the window closes.
    QTest::addColumn<int>("stop");
    QTest::newRow("live") << "live" << int(LOT_Real_StopPlay);
    QTest::newRow("replay") << "replay" << int(LOT_PlayBack_Stop);
    QTest::newRow("recording") << "recording" << int(LOT_Real_StopRecord);
}

void GridOperationsTest::stopsArePostedSynchronously()
{
    QFETCH(QString, shows);
    QFETCH(int, stop);
    SingleScreen *window = playIn(2, 3, 0);
    // The two flags are set on the window directly, without a replay request; they are what makes
    // the close choose the replay's stop.
    if (shows == QLatin1String("replay")) {
        window->setPlaybackMode(true);
        window->setRecordPlaying(true);
    } else if (shows == QLatin1String("recording")) {
        // The window's recording flag comes from the notice, and the engine's channel state is
        // then made to say the same.
        notify(LOT_Real_StartRecord, 1, kOnline, 3, 0);
        QVERIFY(window->isRecording());
        engine()->channelRecording = 1;
    }
    engine()->clearPosted();
    m_grid->closeWindowVideo(2, false);
    const auto posted = engine()->posted();
    // This list runs parallel to the posted requests: entry i tells how request i was sent, with 1
    // for synchronous.
    const auto sync = engine()->postedSync();
    bool found = false;
    for (size_t i = 0; i < posted.size(); ++i) {
        // The close may post other requests too; the row looks at its own stop and passes over the
        // rest.
        if (posted[i].id == stop) {
            found = true;
            QCOMPARE(sync[i], 1);
        }
    }
    QVERIFY(found);
}

void GridOperationsTest::closeAllKeepsPollingWhilePlanViewRuns()
{
    // First with plan view 5 running, then with 0, which stands for none. Both rounds use the same
    // grid, which works because the videos were confirmed and so leave no awaited answer when
    // closed.
    for (int running : {5, 0}) {
        playIn(1, 3, 0);
        playIn(3, 4, 0);
        m_grid->setPolling(true);
        m_grid->setRunningPlanViewId(running);
        QSignalSpy status(m_grid.get(), &RealTimeScreen::signalUpdatePollingStatus);
        engine()->clearPosted();
        m_grid->closeAllVideoSlot();
        QCOMPARE(postIds(), QStringLiteral("203 203"));
        // Polling goes on while a plan view runs and ends otherwise. The status signal says false
        // in both rounds.
        QCOMPARE(m_grid->isPolling(), running != 0);
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0).at(0).toBool(), false);
        QVERIFY(!m_grid->hasAnyVideo());
    }
}

void GridOperationsTest::streamSwitch_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("bind");
    // Page 6 is the plan-view editor, the one case in which the cached bindings of a plan view
    // follow the switch.
    QTest::addColumn<int>("monitor");
    QTest::newRow("live main to sub") << 0 << false << 1;
    QTest::newRow("live sub to main") << 1 << false << 1;
    QTest::newRow("bind mode") << 0 << true << 1;
    QTest::newRow("plan-view editor") << 1 << true << 6;
}

void GridOperationsTest::streamSwitch()
{
    QFETCH(int, from);
    QFETCH(bool, bind);
    QFETCH(int, monitor);
    // The streams are 0 and 1, so 1 - from is the other one.
    const int to = 1 - from;
    m_grid->setMonitorIndex(monitor);
    m_grid->setBindMode(bind);
    m_grid->setSplitNum(9); // no stream rule on a switch
    SingleScreen *window = playIn(2, 3, from);
    // One binding for the channel that plays and one for another channel: in bind mode the switch
    // changes both, otherwise neither.
    window->addBinding(playOf(kOnline, 3, from, 2));
    window->addBinding(playOf(kOnline, 4, from, 2));
    // The store keeps its rows for the whole class, so each row of this test takes a new plan-view
    // id.
    static int planView = 900;
    ++planView;
    {
        PlanViewDatabase store;
        QVERIFY(store.openDatabase());
        // Inside this block bind is the database record and hides the bool fetched above.
        ChannelBindDBInfo bind;
        bind.planViewId = planView;
        bind.wndIndex = 2;
        bind.frameType = from;
        QVERIFY(store.addChannelBind(bind));
        bind.wndIndex = 3;
        QVERIFY(store.addChannelBind(bind));
    }
    // The rows were written straight to the store, so the facade has to load them before its cache
    // can be checked.
    CCommon::instance()->LoadPlanViewBinds();
    hover(2);
    engine()->clearPosted();
    m_grid->switchStreamSlot();
    QCOMPARE(postIds(), QStringLiteral("203 201"));
    QCOMPARE(postedOf(LOT_Real_StartPlay).front().result, to);
    QList<PLAYDATA> bindings;
    window->appendBindings(bindings);
    for (const PLAYDATA &b : qAsConst(bindings))
        QCOMPARE(b.streamType, bind ? to : from);
    QList<ChannelBindDBInfo> cached;
    CCommon::instance()->GetPlanViewBinds(planView, cached);
    QCOMPARE(cached.size(), 2);
    // Two bindings were stored, for windows 2 and 3. The one for window 2 may change, and just in
    // the editor; the one for window 3 keeps its stream.
    for (const ChannelBindDBInfo &b : qAsConst(cached))
        QCOMPARE(b.frameType, b.wndIndex == 2 && monitor == 6 ? to : from);
}

void GridOperationsTest::playbackPageStopOnlyReports()
{
    m_grid->enterPlaybackMode(true);
    SingleScreen *window = m_grid->getScreen(3);
    m_grid->setWindowPlayback(3, kOnline, 2, 0);
    // Makes this window's playback the owner of the sound, so the stop has a sound to close.
    gridEngine()->ownerKnown = 1;
    gridEngine()->ownerKind = 2;
    gridEngine()->ownerHandle = window->getVideoHandle();
    hover(3);
    QSignalSpy closed(m_grid.get(), &RealTimeScreen::closeWndVideo);
    QSignalSpy selected(m_grid.get(), &RealTimeScreen::wasSelected);
    engine()->clearPosted();
    m_grid->stopCurVideoSlot();
    // On the playback page the grid does not stop the replay itself: it reports the window handle
    // through closeWndVideo and leaves the video marked as playing.
    QVERIFY(engine()->posted().empty());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(int(closed.at(0).at(0).toLongLong()), window->getVideoHandle());
    QCOMPARE(selected.at(0).at(0).toInt(), 3);
    QCOMPARE(gridEngine()->sound, QStringList{QStringLiteral("close")});
    QVERIFY(window->isRecordPlaying());
}

void GridOperationsTest::instantReplay()
{
    // A fixed time makes the requested span predictable: a replay asked for now covers the last 60
    // seconds.
    lumora::ScopedManualClock clock(1767225600);
    SingleScreen *window = playIn(2, 3, 1);
    hover(2);
    engine()->clearPosted();
    m_grid->playbackSlot();
    QCOMPARE(postIds(), QStringLiteral("203 503"));
    const Korv_Proto_t start = postedOf(LOT_PlayBack_StartByTime).front();
    RecordAttribute record;
    // The record travels as raw bytes in text3. It is copied out because a cast pointer could be
    // misaligned.
    std::memcpy(&record, start.text3, sizeof record);
    // The size is checked since raw bytes are only understood while both sides agree on the
    // layout.
    QCOMPARE(sizeof record, size_t(616));
    QCOMPARE(record.mode, 2);
    QCOMPARE(record.kind, 1);
    QCOMPARE(record.recordType, 1);
    QCOMPARE(record.startTime, int64_t(1767225600 - 60));
    QCOMPARE(record.stopTime, int64_t(1767225600));
    QCOMPARE(start.param1, window->getVideoHandle());
    QCOMPARE(window->getOpenState(), 1);
    QVERIFY(window->isRecordPlaying());
    // This timer belongs to the window's limit on the length of a replay, whose end is tried out
    // further down.
    QVERIFY(window->playbackTimer()->isActive());

    notify(LOT_PlayBack_StartByTime, 1, kOnline, 3, window->getVideoHandle());
    QCOMPARE(window->getOpenState(), 2);
    // The mode is set by the engine's confirmation, whereas isRecordPlaying() was already true
    // when the replay was asked for.
    QCOMPARE(window->playbackMode(), 1);
    QVERIFY(m_grid->toolbar()->isReplayOn());

    // A second click on the playing replay ends it and returns to live on the same stream.
    gridEngine()->channelPlayback = 1;
    gridEngine()->replayPlaying = 1;
    engine()->clearPosted();
    m_grid->playbackSlot();
    QCOMPARE(postIds(), QStringLiteral("505 201"));
    // The live video comes back on the sub stream (1), the one it had before the replay.
    QCOMPARE(postedOf(LOT_Real_StartPlay).front().result, 1);
    QVERIFY(window->isLivePlaying());

    // The window's limit ends a replay the same way.
    gridEngine()->channelPlayback = 0;
    // The restarted live video is confirmed first; while it awaited its answer the window would
    // not be ready for the next replay.
    notify(LOT_Real_StartPlay, 1, kOnline, 3, window->getVideoHandle());
    m_grid->playbackSlot();
    notify(LOT_PlayBack_StartByTime, 1, kOnline, 3, window->getVideoHandle());
    engine()->clearPosted();
    // Emitted by hand in place of waiting for the limit.
    emit window->closePlaybackSignal(2);
    QCOMPARE(postIds(), QStringLiteral("505 201"));

    // A refused replay returns to live as well.
    notify(LOT_Real_StartPlay, 1, kOnline, 3, window->getVideoHandle());
    m_grid->playbackSlot();
    engine()->clearPosted();
    notify(LOT_PlayBack_StartByTime, 0, kOnline, 3, window->getVideoHandle());
    // No 505 here: the refused replay never ran, so there is nothing to stop.
    QCOMPARE(postIds(), QStringLiteral("201"));
    QCOMPARE(postedOf(LOT_Real_StartPlay).front().result, 1);
    QVERIFY(window->isLivePlaying());
    QVERIFY(!window->isRecordPlaying());
}

void GridOperationsTest::savePlanView()
{
    // The template is applied as a custom split, so its number is stored too: cuspid is expected
    // to be 9, like the window count.
    m_grid->onSlotApplyCustomWndSplitFunc(splittemplates::builtInSplit(9));
    QCOMPARE(m_grid->getScreenNum(), 9);
    playIn(2, 3, 1);
    playIn(5, 4, 1);
    playIn(7, 5, 0);
    QSignalSpy saved(m_grid.get(), &RealTimeScreen::addNewViewSuccessSignal);
    // Worked out before saving, because the new plan view raises the maximum.
    const int id = CCommon::instance()->MaxPlanViewId() + 1;
    QVERIFY(m_grid->savePlanView(QStringLiteral("Lobby")));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.at(0).at(0).toInt(), id);
    PlanViewDBInfo cached;
    // The new view must be in the facade's cache as well as in the store, which is read separately
    // below.
    QVERIFY(CCommon::instance()->FindPlanViewByName(QStringLiteral("Lobby"), cached));
    QCOMPARE(cached.planviewId, id);

    PlanViewDatabase store;
    QVERIFY(store.openDatabase());
    QList<PlanViewDBInfo> views;
    store.getPlanViews(id, views);
    QCOMPARE(views.size(), 1);
    QCOMPARE(views.front().wndNum, 9);
    QCOMPARE(views.front().cuspid, 9);
    QList<ChannelBindDBInfo> binds;
    store.getChannelBinds(id, binds);
    // Three of the nine windows have a video, and empty windows get no binding.
    QCOMPARE(binds.size(), 3);
    // The bindings come in window order: 2, 5 and 7, with channels 3, 4 and 5. A different field
    // is checked in each.
    QCOMPARE(binds[0].wndIndex, 2);
    QCOMPARE(binds[1].waynum, 4);
    QCOMPARE(binds[2].frameType, 0);
    for (const ChannelBindDBInfo &b : qAsConst(binds))
        QCOMPARE(b.playTime, 20);
}

void GridOperationsTest::savePlanViewRefusedLeavesNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("plan view refused") << "PlanViewTable";
    QTest::newRow("binding refused after the plan view") << "ChannelBindTable";
}

void GridOperationsTest::savePlanViewRefusedLeavesNothing()
{
    QFETCH(QString, table);
    {
        PlanViewDatabase store;
        QVERIFY(store.openDatabase());
        // The trigger below needs an existing table to attach to.
        store.createTables();
    }
    // A connection with its own name does not disturb the one the store uses. The query and
    // database objects live in inner blocks because removeDatabase() must not be called while one
    // of them still exists.
    const QString connection = QStringLiteral("refusing");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStringLiteral("db_viewplan.db"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The store refuses every insert into that table, as a read-only store does.
        QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN "
                                          "SELECT RAISE(ABORT, 'read-only'); END")
                               .arg(table)));
    }
    playIn(1, 3, 0);
    playIn(4, 5, 1);
    QSignalSpy saved(m_grid.get(), &RealTimeScreen::addNewViewSuccessSignal);
    const int id = CCommon::instance()->MaxPlanViewId() + 1;
    // The result is kept and checked later: a QVERIFY that failed here would return at once and
    // leave the trigger in the store for the tests that follow.
    const bool ok = m_grid->savePlanView(QStringLiteral("Refused"));
    {
        QSqlDatabase db = QSqlDatabase::database(connection);
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("DROP TRIGGER refuse")));
    }
    QSqlDatabase::removeDatabase(connection);
    QVERIFY(!ok);
    QVERIFY(saved.isEmpty());
    PlanViewDBInfo cached;
    QVERIFY(!CCommon::instance()->FindPlanViewByName(QStringLiteral("Refused"), cached));
    QCOMPARE(messages(), QStringList{QStringLiteral("The planview could not be saved!")});
    PlanViewDatabase store;
    QVERIFY(store.openDatabase());
    QList<PlanViewDBInfo> views;
    store.getPlanViews(id, views);
    // In the second row the plan view is inserted before its binding is refused, so it has to be
    // taken out again. Hence both tables are checked.
    QVERIFY(views.isEmpty());
    QList<ChannelBindDBInfo> binds;
    store.getChannelBinds(id, binds);
    QVERIFY(binds.isEmpty());
}

// What each operation and tool does to the window's place in the running plan view,
// read back from the page's binding marks (9: untouched).
void GridOperationsTest::sequenceHold_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("polling");
    // 0 lets the plan view go on with the window, 1 holds the window back, and 9 is the value put
    // in beforehand.
    QTest::addColumn<int>("mark");
    QTest::addColumn<bool>("sequence");
    QTest::newRow("close releases") << "close" << true << 0 << true;
    QTest::newRow("stream switch releases") << "switch" << true << 0 << true;
    QTest::newRow("instant replay holds") << "replay" << true << 1 << false;
    QTest::newRow("record holds") << "record" << true << 1 << false;
    QTest::newRow("zoom holds") << "zoom" << true << 1 << false;
    QTest::newRow("zoom off releases when idle") << "zoom off" << true << 0 << true;
    // Zoom and PTZ each hold the window: when zoom ends while PTZ is still on, the hold remains.
    QTest::newRow("zoom off with PTZ on stays held") << "zoom off, ptz" << true << 1 << false;
    QTest::newRow("PTZ from the menu holds") << "ptz" << true << 1 << false;
    QTest::newRow("sound holds") << "sound" << true << 1 << false;
    QTest::newRow("talk holds") << "talk" << true << 1 << false;
    // Without polling the mark is not written and the window's own flag stays true, whatever the
    // tool does.
    QTest::newRow("polling off: close") << "close" << false << 9 << true;
    QTest::newRow("polling off: record") << "record" << false << 9 << true;
    QTest::newRow("polling off: PTZ") << "ptz" << false << 9 << true;
}

void GridOperationsTest::sequenceHold()
{
    QFETCH(QString, operation);
    QFETCH(bool, polling);
    QFETCH(int, mark);
    QFETCH(bool, sequence);
    CCommon *common = CCommon::instance();
    // Live page 1 runs a plan view binding window 2, whose mark shows when it is left alone.
    static int planView = 800;
    ++planView;
    {
        PlanViewDatabase store;
        QVERIFY(store.openDatabase());
        ChannelBindDBInfo bind;
        bind.planViewId = planView;
        bind.wndIndex = 2;
        QVERIFY(store.addChannelBind(bind));
    }
    // PlayPlanView() and PageBindings() count the live pages from 0, SetPageWindowBindFlag() from
    // 1: page 0 here is page 1 in the next line.
    common->PlayPlanView(planView, 0);
    // 9 is neither a hold nor a release, so finding it later proves that nobody wrote the mark.
    common->SetPageWindowBindFlag(1, 2, 9);
    SingleScreen *window = playIn(2, 3, 0);
    m_grid->setPolling(polling);
    hover(2);
    // Zoom is switched on and off again. In the PTZ row the PTZ mode is set in between, so it is
    // on when the zoom ends.
    if (operation.startsWith(QLatin1String("zoom off"))) {
        m_grid->ditigalSlot();
        if (operation.endsWith(QLatin1String("ptz")))
            window->setPtzMode(true);
        m_grid->ditigalSlot();
    } else if (operation == QLatin1String("close")) {
        m_grid->closeWindowVideo(2, false);
    } else if (operation == QLatin1String("switch")) {
        m_grid->switchStreamSlot();
    } else if (operation == QLatin1String("replay")) {
        m_grid->playbackSlot();
    } else if (operation == QLatin1String("record")) {
        m_grid->recordSlot(true, 2);
    } else if (operation == QLatin1String("zoom")) {
        m_grid->ditigalSlot();
    } else if (operation == QLatin1String("ptz")) {
        m_grid->cloudSlot();
    } else if (operation == QLatin1String("sound")) {
        // Shows the slider for window 2; moving it to 30 is what turns the sound on and holds the
        // window.
        m_grid->volumeCtrlSlot(true, 2);
        m_grid->volumeSlider()->setValue(30);
    } else if (operation == QLatin1String("talk")) {
        m_grid->talkbackSlot();
    }
    const auto marks = common->PageBindings(0).value(2);
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.front().spare, mark);
    QCOMPARE(window->sequenceEnabled, sequence);
    // The page's plan leaves with the row's facade.
    m_grid.reset();
    CCommon::destroyInstance();
    installGridEngine();
}

// Every item of the normal menu per window state: enabled, text and picture.
void GridOperationsTest::menus_data()
{
    QTest::addColumn<QString>("state");
    // stop current, stream, capture, record, replay, platform, zoom, talk: "1" or "0"
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QStringList>("texts");    // stream, record, replay, platform, zoom, talk
    QTest::addColumn<QStringList>("pictures"); // record, replay, platform, zoom, talk
    const QStringList liveTexts = {"Switch to Sub Stream", "Open Record", "Instant replay",
                                   "Open Platform", "Open Electronic Amplification",
                                   "Open Talkback"};
    const QStringList livePictures = {"record", "playback", "cloud", "electronic", "talkback"};
    // Takes the list by value, so the changed copy leaves liveTexts and livePictures as they are
    // for the other rows.
    const auto with = [](QStringList list, int at, const QString &value) {
        list[at] = value;
        return list;
    };
    QTest::newRow("live main") << "live main" << "11111111" << liveTexts << livePictures;
    QTest::newRow("live sub") << "live sub" << "11111111"
                              << with(liveTexts, 0, "Switch to Main Stream") << livePictures;
    // The window shows a video that the engine does not report as live; the menu must look the
    // same as for a live one.
    QTest::newRow("not held by the engine") << "unknown" << "11111111" << liveTexts
                                            << livePictures;
    QTest::newRow("recording") << "recording" << "11111111"
                               << with(liveTexts, 1, "Close Record")
                               << with(livePictures, 0, "record_select");
    QTest::newRow("PTZ mode") << "ptz" << "11111111" << with(liveTexts, 3, "Close Platform")
                              << with(livePictures, 2, "cloud_select");
    QTest::newRow("zoom") << "zoom" << "11111111"
                          << with(liveTexts, 4, "Close Electronic Amplification")
                          << with(livePictures, 3, "electronic_select");
    QTest::newRow("talking") << "talking" << "11111111" << with(liveTexts, 5, "Close Talkback")
                             << with(livePictures, 4, "talkback_select");
    // The texts are compared to the letter, including the blank at the end of "Open Platform " in
    // this row and the next.
    QTest::newRow("replay") << "replay" << "00101010"
                            << QStringList{"Switch to Main Stream", "Record", "Close Playback",
                                           "Open Platform ", "Open Electronic Amplification",
                                           "Open Talkback"}
                            << QStringList{"record", "playback_select", "cloud", "electronic",
                                           "talkback"};
    QTest::newRow("no video") << "none" << "00000000"
                              << QStringList{"Switch to Main Stream", "Record", "Instant replay",
                                             "Open Platform ", "Open Electronic Amplification ",
                                             "Open Talkback"}
                              << livePictures;
}

void GridOperationsTest::menus()
{
    QFETCH(QString, state);
    QFETCH(QString, enabled);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, pictures);
    GridEngine *e = gridEngine();
    if (state != QLatin1String("none")) {
        SingleScreen *window = playIn(2, 3, state == QLatin1String("live sub") ? 1 : 0);
        // Recording, talking and the stream are answered by the engine, while PTZ, zoom and replay
        // are flags of the window, set below.
        e->channelLive = state == QLatin1String("unknown") ? 0 : 1;
        e->playStream = state == QLatin1String("live sub") ? 1 : 0;
        e->channelRecording = state == QLatin1String("recording") ? 1 : 0;
        e->channelTalking = state == QLatin1String("talking") ? 1 : 0;
        if (state == QLatin1String("ptz"))
            window->setPtzMode(true);
        if (state == QLatin1String("zoom"))
            window->setDigitalZoom(true);
        if (state == QLatin1String("replay"))
            window->setRecordPlaying(true);
    }
    hover(2);
    QSignalSpy selected(m_grid.get(), &RealTimeScreen::wasSelected);
    // Bringing the menu up to date also selects the window under the mouse, hence the signal and
    // the new selection.
    QMenu *menu = m_grid->updateContextMenu();
    QCOMPARE(menu, m_grid->contextMenu());
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 2);
    QCOMPARE(m_grid->getSelectedIndex(), 2);
    QList<QAction *> items;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            items << action;
    }
    // Without separators: item 0 stops all, 1 to 8 depend on the window, and 9 is the full screen.
    QCOMPARE(items.size(), 10);
    QCOMPARE(items[0]->isEnabled(), state != QLatin1String("none"));
    QCOMPARE(pictureOf(items[0]), QStringLiteral(":/contextMenu/stopall"));
    QString gotEnabled;
    for (int i = 1; i <= 8; ++i)
        gotEnabled += items[i]->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(gotEnabled, enabled);
    // Translates a position in the row's list into an item. Items 1 and 3 are not checked for a
    // text, so the list skips them.
    const QList<int> textItems = {2, 4, 5, 6, 7, 8};
    for (int i = 0; i < textItems.size(); ++i)
        QCOMPARE(items[textItems[i]]->text(), texts[i]);
    // Items 4 to 8 have a picture that can change to its "_select" form.
    const QList<int> pictureItems = {4, 5, 6, 7, 8};
    for (int i = 0; i < pictureItems.size(); ++i)
        QCOMPARE(pictureOf(items[pictureItems[i]]),
                 QStringLiteral(":/contextMenu/") + pictures[i]);
    QCOMPARE(items[9]->text(), QStringLiteral("Fullscreen"));
    QCOMPARE(pictureOf(items[9]), QStringLiteral(":/contextMenu/fullscreen"));
}

void GridOperationsTest::bindMenu()
{
    m_grid->setBindMode(true);
    SingleScreen *window = playIn(2, 3, 0);
    // playIn() does not bind the channel, so the binding is added by hand for the items that need
    // one.
    window->addBinding(playOf(kOnline, 3, 0, 2));
    hover(3);
    QMenu *menu = m_grid->updateContextMenu();
    QCOMPARE(menu, m_grid->bindMenu());
    QList<QAction *> items;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            items << action;
    }
    QCOMPARE(items.size(), 5);
    // Over window 3 (no video, no binding): only the grid-wide items.
    QVERIFY(!items[0]->isEnabled());
    QVERIFY(items[1]->isEnabled());
    QVERIFY(!items[2]->isEnabled());
    QVERIFY(items[3]->isEnabled());
    QVERIFY(!items[4]->isEnabled());
    hover(2);
    // The same menu object is refreshed, so the action pointers collected above stay valid.
    m_grid->updateContextMenu();
    for (QAction *item : qAsConst(items))
        QVERIFY(item->isEnabled());
    // The window plays the main stream, so the offer is to change to the sub stream.
    QCOMPARE(items[4]->text(), QStringLiteral("Change to Sub Stream"));
}

void GridOperationsTest::playbackPageMenuIsNotShown()
{
    m_grid->enterPlaybackMode(true);
    m_grid->setWindowPlayback(2, kOnline, 3, 0);
    hover(2);
    // A null menu tells the caller to show nothing.
    QVERIFY(!m_grid->updateContextMenu());
    QList<QAction *> items;
    for (QAction *action : m_grid->contextMenu()->actions()) {
        if (!action->isSeparator())
            items << action;
    }
    // Refreshed all the same: the replay's items.
    QCOMPARE(items[5]->text(), QStringLiteral("Close Playback"));
    QVERIFY(!items[1]->isEnabled());
}

void GridOperationsTest::toolbarPlaces_data()
{
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<bool>("shown");
    // The split has two columns, so a grid 326 wide gives windows of 163 pixels, one short of what
    // the toolbar needs; 328 gives 164.
    QTest::newRow("163 pixels: none") << 326 << false;
    QTest::newRow("164 pixels") << 328 << true;
}

void GridOperationsTest::toolbarPlaces()
{
    QFETCH(int, gridWidth);
    QFETCH(bool, shown);
    m_grid->resize(gridWidth, 300);
    waitForLayout();
    SingleScreen *window = playIn(4, 3, 0);
    QCOMPARE(window->width(), gridWidth / 2);
    gridEngine()->channelRecording = 1;
    // Zoom is a flag of the window and recording comes from the engine, so the buttons are checked
    // for both sources.
    window->setDigitalZoom(true);
    hover(4);
    m_grid->showBarSet(4);
    SingleCtrlBar *bar = m_grid->toolbar();
    QCOMPARE(bar->isVisible(), shown);
    // The buttons are set even in the row where the bar is too wide to be shown.
    QVERIFY(bar->isRecordOn());
    QVERIFY(bar->isZoomOn());
    QVERIFY(!bar->isPtzOn());
    if (shown) {
        // The bar is a strip 24 pixels high along the window's lower edge, as wide as the window.
        QCOMPARE(bar->size(), QSize(window->width(), 24));
        QCOMPARE(bar->pos(), QPoint(window->x(), window->y() + window->height() - 24));
    }
    // A window without video hides it.
    m_grid->closeWindowVideo(4, false);
    m_grid->showBarSet(4);
    QVERIFY(!bar->isVisible());
}

void GridOperationsTest::toolbarSoundButton_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("ownHandle");
    QTest::addColumn<bool>("on");
    // The channel and handle would fit, but the engine's failure (-1) alone turns the button off.
    QTest::newRow("owner unknown to the engine") << -1 << 1 << 3 << true << false;
    // A live owner is recognised by its channel: a foreign handle does not matter here, and the
    // right handle does not help in the next row.
    QTest::newRow("live owner of this channel") << 0 << 1 << 3 << false << true;
    QTest::newRow("live owner of another channel") << 0 << 1 << 4 << true << false;
    // A playback owner is recognised by its handle: channel 9 is not the window's channel 3, yet
    // the button is on.
    QTest::newRow("playback owner on this handle") << 0 << 2 << 9 << true << true;
    QTest::newRow("playback owner elsewhere") << 0 << 2 << 3 << false << false;
}

void GridOperationsTest::toolbarSoundButton()
{
    QFETCH(int, result);
    QFETCH(int, kind);
    QFETCH(int, channel);
    QFETCH(bool, ownHandle);
    QFETCH(bool, on);
    SingleScreen *window = playIn(1, 3, 0);
    GridEngine *e = gridEngine();
    e->ownerResult = result;
    e->ownerKnown = 1;
    e->ownerKind = kind;
    e->ownerDevice = kOnline;
    e->ownerChannel = channel;
    // 12345 stands for a handle that is not this window's.
    e->ownerHandle = ownHandle ? window->getVideoHandle() : 12345;
    // Set to the opposite first, so that the check proves showBarSet() changed the button.
    m_grid->toolbar()->setSoundOn(!on);
    hover(1);
    m_grid->showBarSet(1);
    QCOMPARE(m_grid->toolbar()->isSoundOn(), on);
}

void GridOperationsTest::closeAndMaxButtonsAndLabel()
{
    m_grid->resize(400, 400);
    waitForLayout();
    SingleScreen *window = playIn(4, 3, 1);
    const QRect area = window->geometry();
    m_grid->showCloseAndMaxButtonSlot(4);
    QVERIFY(m_grid->maxButton()->isVisible());
    // right() + 1 is the first column past the window. For a window ending at 400 the two buttons
    // start at 348 and 373, 25 pixels apart.
    QCOMPARE(m_grid->maxButton()->pos(), QPoint(area.right() + 1 - 52, area.y() + 3));
    QCOMPARE(m_grid->closeButton()->pos(), QPoint(area.right() + 1 - 27, area.y() + 3));
    m_grid->hideCloseAndMaxButtonSlot();
    QVERIFY(!m_grid->closeButton()->isVisible());
    m_grid->showCloseAndMaxButtonSlot(3); // no video there
    QVERIFY(!m_grid->maxButton()->isVisible());

    GridEngine *e = gridEngine();
    e->fluxStream = 1;
    // The rate is in bytes and the label in kilobits: 131072 * 8 / 1024 = 1024, and twice as much
    // gives 2048 further down.
    e->flux = 131072;
    e->videoWidth = 640;
    e->videoHeight = 360;
    hover(4);
    m_grid->onSlotShowFlux(1);
    QVERIFY(m_grid->fluxLabel()->isVisible());
    QCOMPARE(m_grid->fluxLabel()->text(), QStringLiteral("Sub: 1024Kb/s ( 640*360 )"));
    QCOMPARE(m_grid->fluxLabel()->pos(), area.topLeft());
    // 0 hides the label and 1 shows it.
    m_grid->onSlotShowFlux(0);
    QVERIFY(!m_grid->fluxLabel()->isVisible());
    e->fluxStream = 0;
    e->flux = 262144;
    m_grid->onSlotShowFlux(1);
    QCOMPARE(m_grid->fluxLabel()->text(), QStringLiteral("Main: 2048Kb/s ( 640*360 )"));
    m_grid->onSlotShowFlux(0);
    // Narrow windows and replays show no label.
    m_grid->resize(330, 300);
    waitForLayout();
    QVERIFY(window->width() <= 165);
    m_grid->onSlotShowFlux(1);
    QVERIFY(!m_grid->fluxLabel()->isVisible());
    // The width is restored, so that the missing label can be due to nothing but the replay.
    m_grid->resize(400, 400);
    waitForLayout();
    window->setRecordPlaying(true);
    m_grid->onSlotShowFlux(1);
    QVERIFY(!m_grid->fluxLabel()->isVisible());
}

// Windows 1 and 2 show channel 3 of the online device on main and sub stream, window 3
// channel 4; each row is one notice and the windows' state after it.
void GridOperationsTest::notices_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("channel");
    // "w1" and "w4" are the handles of those windows, "none" one that belongs to no window and
    // "zero" is 0. "abandoned" is window 4's handle after the window was closed.
    QTest::addColumn<QString>("target"); // whose handle the notice carries
    QTest::addColumn<int>("code");
    // per window 1..4: open state and flags R recording, T talking, S sound, P playback mode
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("posts");
    QTest::addColumn<QString>("trackedAfter"); // windows whose video the tracker keeps
    const QString dev = QString::number(kOnline);
    // The state before the notice: windows 1 and 2 confirmed with sound, 3 confirmed, 4 still
    // waiting for its answer.
    const QString base = "2S 2S 2 1";
    QTest::newRow("201 success") << 201 << 1 << dev << 9 << "w4" << 0 << "2S 2S 2 2" << ""
                                 << "1234";
    // A refused start closes the window and takes its video out of the tracker.
    QTest::newRow("201 failure closes") << 201 << 0 << dev << 9 << "w4" << 0 << "2S 2S 2 0"
                                        << "" << "123";
    QTest::newRow("201 of an unknown handle") << 201 << 1 << dev << 9 << "none" << 0 << base
                                              << "" << "1234";
    QTest::newRow("201 of a non-positive handle") << 201 << 0 << dev << 9 << "zero" << 0 << base
                                                  << "" << "1234";
    // A start that succeeds after its window was closed has opened a stream nobody shows, so the
    // grid stops it with 203.
    QTest::newRow("abandoned success is stopped") << 201 << 1 << dev << 9 << "abandoned" << 0
                                                  << "2S 2S 2 0" << "203" << "123";
    QTest::newRow("abandoned failure") << 201 << 0 << dev << 9 << "abandoned" << 0
                                       << "2S 2S 2 0" << "" << "123";
    QTest::newRow("203 repaints only") << 203 << 1 << dev << 3 << "w1" << 0 << base << ""
                                       << "1234";
    QTest::newRow("505 repaints only") << 505 << 1 << dev << 3 << "w1" << 0 << base << ""
                                       << "1234";
    // The fourth window got a replay in this row, and a replay is not kept in the tracker, which
    // leaves "123".
    QTest::newRow("503 success") << 503 << 1 << dev << 9 << "w4" << 0 << "2S 2S 2 2P" << ""
                                 << "123";
    // Talking marks both windows of channel 3, whichever stream they show, and their sound flags
    // go off.
    QTest::newRow("701 success") << 701 << 1 << dev << 3 << "none" << 0 << "2T 2T 2 1" << ""
                                 << "1234";
    QTest::newRow("701 failure") << 701 << 0 << dev << 3 << "none" << 0 << base << "" << "1234";
    QTest::newRow("702 success") << 702 << 1 << dev << 3 << "none" << 0 << base << "" << "1234";
    // A recording also belongs to the channel and not to a stream: windows 1 and 2 are both
    // marked.
    QTest::newRow("206 success, both streams") << 206 << 1 << dev << 3 << "none" << 0
                                               << "2RS 2RS 2 1" << "" << "1234";
    QTest::newRow("206 failure") << 206 << 0 << dev << 3 << "none" << 0 << base << "" << "1234";
    QTest::newRow("207 success") << 207 << 1 << dev << 3 << "none" << 0 << base << "" << "1234";
    // The three confirmed videos are stopped and forgotten. The start of window 4 is unanswered,
    // so it gets no stop and its entry stays.
    QTest::newRow("403 logout forgets") << 403 << 1 << dev << 0 << "none" << 0 << "0 0 0 0"
                                        << "203 203 203" << "4";
    // Here the tracker keeps all four entries although the windows close, unlike after a logout.
    // Just code 22 has this effect; the next row sends 5.
    QTest::newRow("801 offline keeps") << 801 << 1 << dev << 0 << "none" << 22 << "0 0 0 0"
                                       << "203 203 203" << "1234";
    QTest::newRow("801 of another type") << 801 << 1 << dev << 0 << "none" << 5 << base << ""
                                         << "1234";
    QTest::newRow("401 lost connection keeps") << 401 << -9993 << dev << 0 << "none" << 0
                                               << "0 0 0 0" << "203 203 203" << "1234";
    QTest::newRow("401 login changes nothing here") << 401 << 1 << dev << 0 << "none" << 0
                                                    << base << "" << "1234";
    // "7x" has to be refused as a whole and not be read as the number 7.
    QTest::newRow("device id not a number") << 801 << 1 << "7x" << 0 << "none" << 22 << base
                                            << "" << "1234";
    QTest::newRow("channel out of range") << 206 << 1 << dev << 99 << "none" << 0 << base << ""
                                          << "1234";
}

void GridOperationsTest::notices()
{
    QFETCH(int, type);
    QFETCH(int, state);
    QFETCH(QString, device);
    QFETCH(int, channel);
    QFETCH(QString, target);
    QFETCH(int, code);
    QFETCH(QString, windows);
    QFETCH(QString, posts);
    QFETCH(QString, trackedAfter);
    playIn(1, 3, 0)->setSoundOn(true);
    playIn(2, 3, 1)->setSoundOn(true);
    playIn(3, 4, 0);
    SingleScreen *fourth = m_grid->getScreen(4);
    // A replay's answer needs a window that has asked for a replay, so window 4 plays live first
    // and then switches. In the other rows it is left unanswered.
    if (type == LOT_PlayBack_StartByTime) {
        playIn(4, 9, 0);
        hover(4);
        m_grid->playbackSlot();
    } else {
        playIn(4, 9, 0, false);
    }
    // Read before the window is possibly closed, because the answer names the handle used in the
    // start.
    int handle = fourth->getVideoHandle();
    if (target == QLatin1String("w1"))
        handle = m_grid->getScreen(1)->getVideoHandle();
    else if (target == QLatin1String("none"))
        handle = 987654;
    else if (target == QLatin1String("zero"))
        handle = 0;
    else if (target == QLatin1String("abandoned"))
        m_grid->closeWindowVideo(4, false);
    engine()->clearPosted();
    notify(type, state, device, channel, handle, code);
    QStringList got;
    for (int k = 1; k <= 4; ++k) {
        SingleScreen *w = m_grid->getScreen(k);
        QString text = QString::number(w->getOpenState());
        if (w->isRecording())
            text += QLatin1Char('R');
        if (w->isTalking())
            text += QLatin1Char('T');
        if (w->isSoundOn())
            text += QLatin1Char('S');
        // The playback mode is set by a confirmed replay, so P tells confirmed from merely asked
        // for.
        if (w->playbackMode() == 1)
            text += QLatin1Char('P');
        got << text;
    }
    QCOMPARE(got.join(QLatin1Char(' ')), windows);
    QCOMPARE(postIds(), posts);
    QString kept;
    for (int k = 1; k <= 4; ++k) {
        // Looks each window up by its handle, so a closed window still counts if the tracker kept
        // its video.
        if (tracked(m_grid->getScreen(k)->getVideoHandle()))
            kept += QString::number(k);
    }
    QCOMPARE(kept, trackedAfter);
    if (type == LOT_Talk_Start)
        QCOMPARE(m_grid->isTalking(), state == 1);
}

void GridOperationsTest::handleChangeMovesTheVideo()
{
    SingleScreen *window = playIn(2, 3, 1);
    const int before = window->getVideoHandle();
    QVERIFY(tracked(before));
    engine()->clearPosted();
    // A number that differs from the old handle is enough, as the surface's own window does not
    // change here.
    const int after = before + 1000;
    // As the surface reports a new native window.
    QMetaObject::invokeMethod(window->surface(), "handleChanged", Qt::DirectConnection,
                              Q_ARG(int, before), Q_ARG(int, after));
    const auto stops = postedOf(LOT_Real_StopPlay);
    QCOMPARE(int(stops.size()), 1);
    // The old stream has to be stopped under the old handle, the one the player knows it by. The
    // new start keeps the sub stream.
    QCOMPARE(stops.front().param1, before);
    QCOMPARE(int(postedOf(LOT_Real_StartPlay).size()), 1);
    QCOMPARE(postedOf(LOT_Real_StartPlay).front().result, 1);
    QVERIFY(tracked(window->getVideoHandle()));
}

// A start answered after the window's native surface got a new window: the player presents
// to the handle the start named, so a started video is stopped there and asked again under the
// new handle; a refused one ends as usual.
void GridOperationsTest::startAnsweredAfterTheHandleChanged_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("answer");
    // The stop is sent under the old handle and the start under the new one, as checked near the
    // end of the test.
    QTest::addColumn<QString>("posts");
    QTest::addColumn<int>("openState");
    QTest::newRow("live started: stopped, started again") << "live" << 1 << "203 201" << 1;
    QTest::newRow("live refused: closed") << "live" << 0 << "" << 0;
    QTest::newRow("replay started: stopped, started again") << "replay" << 1 << "505 503" << 1;
    // A refused replay returns to live, and that new start has to use the new handle.
    QTest::newRow("replay refused: back to live") << "replay" << 0 << "201" << 1;
}

void GridOperationsTest::startAnsweredAfterTheHandleChanged()
{
    QFETCH(QString, start);
    QFETCH(int, answer);
    QFETCH(QString, posts);
    QFETCH(int, openState);
    const bool replay = start == QLatin1String("replay");
    // Only a native surface is given a new handle.
    nativewindow::VideoSurface::setNativeWindows(true);
    init();
    nativewindow::VideoSurface::setNativeWindows(false);
    // For a replay the live video is confirmed, so that the replay is the start still open. For
    // live the open start is this one.
    SingleScreen *window = playIn(2, 3, 1, replay);
    if (replay) {
        hover(2);
        m_grid->playbackSlot();
    }
    const int before = window->getVideoHandle();
    WindowRemaker::remake(window->surface());
    window->surface()->show();
    const int after = window->getVideoHandle();
    // Without a really changed handle the rest would test nothing.
    QVERIFY(after != before);
    engine()->clearPosted();
    // The answer names the old handle, as an engine would that was asked before the change.
    notify(replay ? LOT_PlayBack_StartByTime : LOT_Real_StartPlay, answer, kOnline, 3, before);
    QCOMPARE(postIds(), posts);
    QCOMPARE(window->getOpenState(), openState);
    QVERIFY(!tracked(before));
    for (const Korv_Proto_t &post : engine()->posted()) {
        const bool stop = post.id == LOT_Real_StopPlay || post.id == LOT_PlayBack_Stop;
        // Stops must name the old handle, where the stream runs, and starts the new one, where it
        // is to be shown.
        QCOMPARE(post.param1, stop ? before : after);
    }
    if (openState == 0)
        return;
    // The new start is the window's own: its answer confirms the window.
    notify(postedOf(LOT_Real_StartPlay).empty() ? LOT_PlayBack_StartByTime : LOT_Real_StartPlay,
           1, kOnline, 3, after);
    QCOMPARE(window->getOpenState(), 2);
    QVERIFY(window->hasVideo());
}

void GridOperationsTest::snapshots()
{
    setConfig(QStringLiteral("FilePath/capturefile"), QString(m_dir->path() + QStringLiteral("/shots")));
    SingleScreen *window = playIn(2, 3, 0);
    hover(2);
    m_grid->captureSlot();
    QVERIFY(window->captureFlash()->isVisible());
    // The flash is ended by ticking its timer by hand, without waiting.
    window->flashTimer()->tick();
    QVERIFY(!window->captureFlash()->isVisible());
    const auto live = postedOf(LOT_Real_CapturePicture);
    QCOMPARE(int(live.size()), 1);
    QCOMPARE(QString::fromUtf8(live.front().text2), m_dir->path() + QStringLiteral("/shots"));
    // In playback mode the same tool sends the replay's capture request instead of the live one.
    window->setPlaybackMode(true);
    m_grid->screenShortSlot(2);
    QCOMPARE(int(postedOf(LOT_PlayBack_CapturePicture).size()), 1);
    // No tool acts on a window without video.
    engine()->clearPosted();
    m_grid->screenShortSlot(3);
    QVERIFY(engine()->posted().empty());
}

void GridOperationsTest::recordingFromToolbar()
{
    playIn(2, 3, 1);
    hover(2);
    m_grid->recordSlot(true, 2);
    const auto starts = postedOf(LOT_Real_StartRecord);
    QCOMPARE(int(starts.size()), 1);
    // param1 of a record request is the stream, here the sub stream.
    QCOMPARE(starts.front().param1, 1);
    // Starting a recording is sent without waiting (0); stopping it, below, is synchronous (1).
    QCOMPARE(engine()->postedSync().back(), 0);
    m_grid->recordSlot(false, 2);
    QCOMPARE(int(postedOf(LOT_Real_StopRecord).size()), 1);
    QCOMPARE(engine()->postedSync().back(), 1);
    // The menu's item toggles by the channel's state; the flag waits for the notice.
    gridEngine()->channelRecording = 1;
    SingleScreen *window = m_grid->getScreen(2);
    window->setRecording(true);
    m_grid->recordSlot();
    // The list was not cleared, so this counts the toolbar's stop and the menu's.
    QCOMPARE(int(postedOf(LOT_Real_StopRecord).size()), 2);
    QVERIFY(window->isRecording());
}

// A recording the grid asked for whose windows were all closed before the engine started it
// (the pop-up replaced or closed at once) is stopped when it is reported started; one that a
// window still shows, or that this grid never asked for, is left alone.
void GridOperationsTest::recordingAnsweredAfterItsWindowsClosed_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("posts");
    QTest::newRow("pushed record, window still shows it") << "push" << "" << 1 << "";
    QTest::newRow("pushed record, all closed") << "push" << "close all" << 1 << "207";
    QTest::newRow("pushed record, refused") << "push" << "close all" << 0 << "";
    QTest::newRow("record tool, window closed") << "tool" << "close" << 1 << "207";
    // Window 3 shows channel 5, which does not keep a recording of channel 4 alive.
    QTest::newRow("another channel still shown") << "tool" << "close, other shown" << 1 << "207";
    // Window 3 shows channel 4 on the other stream. That is enough for the recording to go on.
    QTest::newRow("same channel shown elsewhere") << "tool" << "close, same shown" << 1 << "";
    // Without a request from this grid the recording may belong to somebody else and is not
    // stopped.
    QTest::newRow("not asked by this grid") << "none" << "close" << 1 << "";
}

void GridOperationsTest::recordingAnsweredAfterItsWindowsClosed()
{
    QFETCH(QString, asked);
    QFETCH(QString, meanwhile);
    QFETCH(int, answer);
    QFETCH(QString, posts);
    SingleScreen *window = playIn(2, 4, 1);
    if (meanwhile.contains(QLatin1String("other shown")))
        playIn(3, 5, 1);
    else if (meanwhile.contains(QLatin1String("same shown")))
        playIn(3, 4, 0);
    engine()->clearPosted();
    if (asked == QLatin1String("push")) {
        // The push goes to window 3 and asks for the recording; from here on window means that
        // one, so the close below hits it.
        m_grid->onPlanViewPlay(playOf(kOnline, 4, 1, 3), true);
        QCOMPARE(int(postedOf(LOT_Real_StartRecord).size()), 1);
        window = m_grid->getScreen(3);
        // Answering the live start leaves the recording as the only open request.
        notify(LOT_Real_StartPlay, 1, kOnline, 4, window->getVideoHandle());
    } else if (asked == QLatin1String("tool")) {
        hover(2);
        m_grid->recordSlot(true, 2);
        QCOMPARE(int(postedOf(LOT_Real_StartRecord).size()), 1);
    }
    if (meanwhile == QLatin1String("close all"))
        m_grid->closeAllVideoSlot();
    else if (meanwhile.startsWith(QLatin1String("close")))
        m_grid->closeWindowVideo(window->getIndex(), false);
    engine()->clearPosted();
    notify(LOT_Real_StartRecord, answer, kOnline, 4, 0);
    QCOMPARE(postIds(), posts);
    if (posts.isEmpty())
        return;
    const Korv_Proto_t stop = postedOf(LOT_Real_StopRecord).front();
    // A record stop carries the 0-based channel in result and the stream in param1.
    QCOMPARE(stop.result, 4 - 1);
    QCOMPARE(stop.param1, 1); // the stream the recording was asked on
    // Answered once: a later report of the same channel is not the grid's.
    engine()->clearPosted();
    // The first report used up the grid's memory of its request, so this one counts as somebody
    // else's recording.
    notify(LOT_Real_StartRecord, 1, kOnline, 4, 0);
    QCOMPARE(postIds(), QString());
}

void GridOperationsTest::talkRefusalsAndStart()
{
    SingleScreen *first = playIn(1, 3, 0);
    playIn(2, 4, 0);
    hover(1);
    gridEngine()->sound.clear();
    m_grid->talkBackSlot(true, 1);
    // Talking takes over the sound: whatever is heard is closed, then the volume of the talking
    // channel is set to 100.
    QCOMPARE(gridEngine()->sound,
             (QStringList{QStringLiteral("close"),
                          QStringLiteral("volume %1 3 %2 100").arg(kOnline)
                              .arg(first->getVideoHandle())}));
    QCOMPARE(int(postedOf(LOT_Talk_Start).size()), 1);
    // The talking flags are set by the engine's answer, not by the click.
    notify(LOT_Talk_Start, 1, kOnline, 3, 0);
    QVERIFY(m_grid->isTalking());
    QVERIFY(first->isTalking());

    hover(2);
    engine()->clearPosted();
    // Two slots whose names differ in one letter: talkbackSlot() is the menu's item and
    // talkBackSlot() the toolbar's button. Both must refuse, each with its own text.
    m_grid->talkbackSlot();
    m_grid->talkBackSlot(true, 2);
    QVERIFY(postedOf(LOT_Talk_Start).empty());
    // The button was pressed by the click, so the refusal has to release it again.
    QVERIFY(!m_grid->toolbar()->isTalkOn());
    QCOMPARE(messages().size(), 2);
    QCOMPARE(messages().at(0),
             QStringLiteral("The Talkback is already open, can't turn on the talk,Please shut "
                            "off the original voice intercom!"));
    // The toolbar's text has a run of 27 blanks in it, written with a count so that it can be
    // read.
    QCOMPARE(messages().at(1), QStringLiteral("The Talkback is already open, can't turn on the "
                                              "talk,")
                                   + QString(27, QLatin1Char(' '))
                                   + QStringLiteral("Please shut off the original voice "
                                                    "intercom!"));
    // The sound cannot be opened meanwhile, and the slider goes away again.
    m_grid->volumeCtrlSlot(true, 2);
    QVERIFY(!m_grid->volumeSlider()->isVisible());
    QCOMPARE(messages().last(),
             QStringLiteral("The Talkback is already open, can't turn on the audio!"));
    // The talking channel's menu item stops it.
    hover(1);
    // The menu's item goes by the engine's state of the hovered channel to tell a stop from a
    // start.
    gridEngine()->channelTalking = 1;
    m_grid->talkbackSlot();
    QCOMPARE(int(postedOf(LOT_Talk_Stop).size()), 1);
    // The flag goes off with the request and does not wait for a notice, unlike the recording
    // flag.
    QVERIFY(!first->isTalking());
}

void GridOperationsTest::soundAndVolume_data()
{
    QTest::addColumn<int>("value");
    // Who has the sound before the slider moves; "elsewhere" is the same channel under another
    // handle.
    QTest::addColumn<QString>("owner"); // none, other channel, this channel elsewhere, this
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("soundFlags"); // windows 1..3
    // Windows 1 and 2 both show channel 3 and lose their sound flag, while window 3 with channel 5
    // keeps its own: "001".
    QTest::newRow("zero closes") << 0 << "this" << QStringList{"close"} << "001";
    // Opening marks both windows of channel 3 and clears window 3, as there is a single sound:
    // "110".
    QTest::newRow("no owner opens") << 40 << "none" << QStringList{"open", "volume"} << "110";
    QTest::newRow("owner of another channel") << 40 << "other"
                                              << QStringList{"close", "open", "volume"}
                                              << "110";
    // The same channel is not enough: the sound must come from this window's handle, so it is
    // closed and opened anew.
    QTest::newRow("this channel on another handle")
        << 40 << "elsewhere" << QStringList{"close", "open", "volume"} << "110";
    QTest::newRow("this window owns it") << 40 << "this" << QStringList{"volume"} << "110";
}

void GridOperationsTest::soundAndVolume()
{
    QFETCH(int, value);
    QFETCH(QString, owner);
    QFETCH(QStringList, calls);
    QFETCH(QString, soundFlags);
    SingleScreen *first = playIn(1, 3, 0);
    // The flags start out opposite to what the row expects, so a flag that nobody touches is
    // noticed.
    playIn(2, 3, 1)->setSoundOn(value == 0);
    playIn(3, 5, 0)->setSoundOn(true);
    first->setSoundOn(value == 0);
    GridEngine *e = gridEngine();
    e->ownerKnown = owner == QLatin1String("none") ? 0 : 1;
    e->ownerKind = 1;
    e->ownerDevice = kOnline;
    e->ownerChannel = owner == QLatin1String("other") ? 5 : 3;
    e->ownerHandle = owner == QLatin1String("elsewhere") ? 4242 : first->getVideoHandle();
    hover(1);
    m_grid->volumeCtrlSlot(true, 1);
    QVERIFY(m_grid->volumeSlider()->isVisible());
    QVERIFY(m_grid->isVolumeArmed());
    // Showing the slider may have made calls of its own, which are not part of the row.
    e->sound.clear();
    // A slider reports a value only when it changes, so the zero row goes to 1 first and to 0
    // afterwards.
    m_grid->volumeSlider()->setValue(value == 0 ? 1 : value);
    if (value == 0) {
        // Another channel's window keeps its flag when this channel's sound closes.
        m_grid->getScreen(3)->setSoundOn(true);
        e->sound.clear();
        m_grid->volumeSlider()->setValue(0);
    }
    QStringList got;
    // Takes the first word of each entry; the full text of the open call is checked separately.
    for (const QString &call : qAsConst(e->sound))
        got << call.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(got, calls);
    if (calls.contains(QStringLiteral("open")))
        QVERIFY(e->sound.contains(QStringLiteral("open %1 3 %2").arg(kOnline)
                                      .arg(first->getVideoHandle())));
    QString flags;
    for (int k = 1; k <= 3; ++k)
        flags += m_grid->getScreen(k)->isSoundOn() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(flags, soundFlags);
    QCOMPARE(m_grid->toolbar()->isSoundOn(), value > 0);
}

void GridOperationsTest::ptzModeAndArrows_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("arrow");     // in creation order: lu ld ru rd u d l r
    // The number expected in the request: up is 1, left is 3 and down-right is 8.
    QTest::addColumn<int>("direction");
    QTest::newRow("menu, up arrow, page 3") << "menu" << 3 << 4 << 1;
    QTest::newRow("toolbar, down-right arrow, page 2") << "toolbar" << 2 << 3 << 8;
    QTest::newRow("panel, left arrow, page 1") << "panel" << 1 << 6 << 3;
}

void GridOperationsTest::ptzModeAndArrows()
{
    QFETCH(QString, from);
    QFETCH(int, page);
    QFETCH(int, arrow);
    QFETCH(int, direction);
    m_grid->setMonitorIndex(page);
    // A different speed for each page, such as 5 on page 3, shows that the request uses the speed
    // of its own page.
    CCommon::instance()->SetPtzSpeed(page, 2 + page);
    waitForLayout();
    SingleScreen *window = playIn(2, 3, 0);
    hover(2);
    // Window 2 is hovered and selected, so the menu, the toolbar and the panel all mean the same
    // window, by whichever of the two they go.
    m_grid->selectWindow(2);
    if (from == QLatin1String("menu"))
        m_grid->cloudSlot();
    else if (from == QLatin1String("toolbar"))
        m_grid->cloudTerraceSlot(true, 2);
    else
        m_grid->showPTZSlot(true);
    QVERIFY(window->isPtzMode());
    QVERIFY(m_grid->toolbar()->isPtzOn());
    const QList<IrRegularButton *> arrows = m_grid->ptzArrows();
    // Shown only once the 300 ms have passed.
    QVERIFY(!arrows[0]->isVisible());
    QVERIFY(m_grid->arrowTimer()->isActive());
    // Ticks the delay by hand in place of waiting for it.
    m_grid->arrowTimer()->tick();
    for (IrRegularButton *a : arrows)
        QVERIFY(a->isVisible());
    const QRect g = window->geometry();
    const int x = g.x(), y = g.y(), w = g.width(), h = g.height();
    // In creation order, from the window's rectangle. For a window of 200 by 200 at (200, 0) the
    // up arrow is at (200 + 100, 20) = (300, 20) and the left one at (201, (200 - 30) / 2) = (201,
    // 85).
    const QList<QPoint> places = {{x + 1, y + 20},      {x + 1, y + h - 54},
                                  {x + w - 25, y + 20}, {x + w - 25, y + h - 55},
                                  {x + w / 2, y + 20},  {x + w / 2, y + h - 55},
                                  {x + 1, y + (h - 30) / 2}, {x + w - 23, y + (h - 30) / 2}};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(arrows[i]->pos(), places[i]);
    engine()->clearPosted();
    // The arrow reports two phases, 0 and 1, and each must cause one request that passes the phase
    // on in param2.
    emit arrows[arrow]->mouseClicked(0);
    emit arrows[arrow]->mouseClicked(1);
    const auto moves = postedOf(LOT_PTZ_Direction);
    QCOMPARE(int(moves.size()), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(moves[i].result, direction);
        // Channel 3, counted from 0.
        QCOMPARE(moves[i].count, 2);
        QCOMPARE(moves[i].param1, 2 + page);
        QCOMPARE(moves[i].param2, i);
    }
    // Moving to another window carries the arrows only when that window is in PTZ mode.
    playIn(3, 4, 0);
    // Window 3 is not in PTZ mode, so the arrows disappear at once and do not wait for the timer.
    hover(3);
    for (IrRegularButton *a : arrows)
        QVERIFY(!a->isVisible());
    if (from == QLatin1String("menu")) {
        QCOMPARE(pictureOf(m_grid->contextMenu()->actions().at(7)),
                 QStringLiteral(":/contextMenu/cloud_select"));
        m_grid->cloudSlot(); // window 3: PTZ on there, arrows follow after 300 ms
        m_grid->arrowTimer()->tick();
        // The up arrow serves as a sample: it must now follow the place rule of window 3.
        QCOMPARE(arrows[4]->pos(), QPoint(m_grid->getScreen(3)->geometry().x()
                                              + m_grid->getScreen(3)->width() / 2,
                                          m_grid->getScreen(3)->geometry().y() + 20));
    }
}

LIVEVIEW_TEST_MAIN(GridOperationsTest)
#include "tst_gridoperations.moc"

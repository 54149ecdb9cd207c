// The alarm pop-up video window with the real event-plan manager over fresh stores and the
// live area the live-view module makes for it: geometry and painting, the details, the split
// for the plan's links, what a second alarm changes, the live and record bits, and closing.

#include "LiveViewTest.h"
#include "PopupPlanSupport.h"

#include "PushLiveAreaAdapter.h"
#include "RealCtrlBar.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include "DEVICENOTICE.h"
#include "Managers/EventPlanManage.h"
#include "Managers/PushDetails.h"
#include "Managers/PushLiveArea.h"
#include "Managers/PushVideoWindow.h"
#include "Widgets/PushButton.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTextEdit>


using namespace liveviewtest;

namespace {

// Raises alarms through showPlanAlarm() and reads the result in three places: the pop-up's own
// details and shown plan, the single screens of its live area, and the requests collected by the
// fake engine. That engine answers no request by itself, so a test that needs a reply sends one
// with answer() or sets the window's open state directly. init() gives each test a new manager
// over an empty store and an empty request list, while the engine and the live-area factory are
// installed once and stay until cleanupTestCase().
const QString kTime = QStringLiteral("2026-01-05 08:01:02");

// Destroys the old manager before deleting its store file, so that the next instance() starts
// without the plans of the previous test. Pointers taken from the old manager must be fetched
// again.
EventPlanManage *freshManager()
{
    EventPlanManage::destroyInstance();
    QFile::remove(QLatin1String(EventPlanManage::kFileName));
    return EventPlanManage::instance();
}

// A plan of video loss with links of the given bits to channels 1, 2, ... of the online
// device.
int savePlan(const QString &name, const QList<int> &linkBits, int level = 1)
{
    // The position in the list picks the channel and the value its bits: {1, 3} links channel 1
    // live (1) and channel 2 live and recorded (1 + 2).
    QList<popuptest::Link> links;
    for (int i = 0; i < linkBits.size(); ++i)
        links.append({kOnline, i + 1, linkBits.at(i)});
    return popuptest::savePlan(name, links, level);
}

// The engine's answer to a request of the online device.
void answer(int type, int state, int channel, int handle)
{
    auto *notice = new DEVICENOTICE;
    // The notice counts its references; this one is held across the emit, so the notice is still
    // there while the connected slots read it, and is given back afterwards.
    notice->AddRef();
    notice->type = type;
    notice->state = state;
    notice->deviceId = QString::number(kOnline);
    notice->channel = channel;
    notice->value1 = handle;
    // Slots connected in this thread run inside the emit, which is why a test can check the
    // effects as soon as answer() returns.
    emit CCommon::instance()->signalDeviceNotice(notice);
    notice->Release();
}

// The engine's answer to the start posted for a window's surface.
void answerStart(int state, int handle)
{
    // The channel is left at 0 because a start is matched to its window by the handle, not by the
    // channel.
    answer(LOT_Real_StartPlay, state, 0, handle);
}

// The cast holds only for a pop-up built while the adapter's factory was registered. A pop-up
// built without a factory has no live area and gives null here.
RealTimeMonitor *areaOf(PushVideoWindow *window)
{
    auto *adapter = static_cast<PushLiveAreaAdapter *>(window->liveArea());
    return adapter ? adapter->monitor() : nullptr;
}

} // namespace

class AlarmPopupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void geometryAndPainting();
    void detailsCaptionsAndTexts();
    void splitForTheLinkCount_data();
    void splitForTheLinkCount();
    void secondAlarmOfTheShownPlanUpdatesTimeAndChannel();
    void anotherPlanReplacesTheShownOneWhateverTheLevels();
    void aPlanReplacingOneStillStartingPlaysOnceItsStartsAreAnswered();
    void liveAndRecordBits();
    void unknownPlanAndNoLinks();
    void closingStopsEveryVideoAndForgetsThePlan();
    void closingBeforeTheRecordingStartedStopsIt();
    void draggingMovesTheWindow();
    void withoutAFactoryOnlyDetails();

private:
    PushVideoWindow *window() { return EventPlanManage::instance()->pushWindow(); }
};

void AlarmPopupTest::initTestCase()
{
    // QSignalSpy copies signal arguments through the meta-type system, so PLAYDATA must be
    // registered before signalPvPlay is watched.
    qRegisterMetaType<PLAYDATA>("PLAYDATA");
    installEngine();
    // The pop-up takes its live area while it is constructed, so the factory has to be in place
    // before the first manager makes its window.
    PushLiveAreaAdapter::registerPushLiveArea();
}

void AlarmPopupTest::init()
{
    freshManager();
    engine()->clearPosted();
}

void AlarmPopupTest::cleanupTestCase()
{
    // The manager goes first, while the factory, the facade and the engine its pop-up was built on
    // still exist.
    EventPlanManage::destroyInstance();
    PushLiveArea::setFactory({});
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

void AlarmPopupTest::geometryAndPainting()
{
    PushVideoWindow *w = window();
    QVERIFY(w->isWindow());
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w->size(), QSize(1080, 700));
    RealTimeMonitor *area = areaOf(w);
    QVERIFY(area);
    QCOMPARE(area->parentWidget(), w);
    QVERIFY(area->isEmbedded());
    // Nine windows is the split before any alarm; showing a plan replaces it by the one that suits
    // its links.
    QCOMPARE(area->getScreenNum(), 9);
    QVERIFY(area->ctrlBar()->isHidden());
    QCOMPARE(w->closeButton()->picName(), QStringLiteral(":/sysButton/close"));
    QCOMPARE(w->closeButton()->toolTip(), QStringLiteral("Close"));
    QCOMPARE(w->closeButton()->pos(), QPoint(1024 - w->closeButton()->width(), 0));
    w->show();
    // Positions and pixels are read after the window is exposed, when its layouts have run.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->titleBar()->geometry(), QRect(0, 0, 1080, 40));
    const QRect details = w->details()->geometry();
    QCOMPARE(details.width(), 250);
    // QRect::right() is left + width - 1, so a 6-pixel margin in a 1080-pixel window gives 1073,
    // and a panel 250 wide starts at x = 824.
    QCOMPARE(details.right(), 1080 - 6 - 1);
    QCOMPARE(details.top(), 40);
    QCOMPARE(details.bottom(), 700 - 6 - 1);
    QCOMPARE(area->geometry().left(), 6);
    // With the details starting at 824 the area ends at 817, which leaves the columns 818 to 823
    // as a 6-pixel gap.
    QCOMPARE(area->geometry().right() + 6 + 1, details.left());

    const QImage image = w->grab().toImage();
    QCOMPARE(image.pixelColor(300, 20), QColor(QStringLiteral("#0782ed")));
    // The probe points lie inside the margins: x = 2 in the left one (0 to 5), x = 821 in the gap
    // (818 to 823) and y = 697 in the bottom one (694 to 699).
    const QColor fill(208, 208, 208);
    QCOMPARE(image.pixelColor(2, 400), fill);                 // left margin
    QCOMPARE(image.pixelColor(details.left() - 3, 400), fill); // between area and details
    QCOMPARE(image.pixelColor(500, 697), fill);               // bottom margin
    QCOMPARE(image.pixelColor(details.left() + 2, details.top() + 300), QColor(Qt::white));
    // The details' heading line.
    QCOMPARE(image.pixelColor(details.left() + 120, details.top() + 40),
             QColor(QStringLiteral("#c8cacc")));
    // "Event Details" is written at the top left of the panel.
    const QImage heading = image.copy(details.left() + 5, details.top() + 18, 80, 14);
    // Text is judged by its contrast, not by its glyphs, because fonts differ between machines; an
    // empty strip of one colour would have no spread of greys.
    QVERIFY(greySpread(heading) > 100);
    w->hide();
}

void AlarmPopupTest::detailsCaptionsAndTexts()
{
    PushVideoWindow *w = window();
    QStringList captions;
    for (QLabel *label : w->details()->findChildren<QLabel *>())
        captions << label->text();
    for (const char *caption :
         {"Event Plan:", "Time:", "Alarm Channel:", "Event Type:", "Event Description:"})
        QVERIFY2(captions.contains(QLatin1String(caption)), caption);
    auto *description = w->details()->findChild<QTextEdit *>();
    QVERIFY(description);
    QVERIFY(description->isReadOnly());
    // The dots are what the description holds before the first alarm.
    QCOMPARE(description->toPlainText(), QStringLiteral("......"));

    const int id = savePlan(QStringLiteral("Gate watch"), {1});
    w->showPlanAlarm(id, kTime, 2, QStringLiteral("Gate camera"));
    // The plan's name and description are found through its id, while the time and the channel
    // name are taken from the call.
    QCOMPARE(w->detailTexts(),
             (QStringList{QStringLiteral("Gate watch"), kTime, QStringLiteral("Gate camera"),
                          QStringLiteral("Video Loss"),
                          QStringLiteral("Gate watch: call the guard")}));
    // Several channel names end up in the one channel field, a line for each, which is entry 2 of
    // detailTexts().
    w->details()->setDetails(QStringLiteral("P"), kTime,
                             {QStringLiteral("one"), QStringLiteral("two")}, QString(),
                             QStringLiteral("T"));
    QCOMPARE(w->detailTexts().at(2), QStringLiteral("one\ntwo"));
}

void AlarmPopupTest::splitForTheLinkCount_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("windows");
    // Each row expects the smallest split of 4, 6, 8, 9, 16, 25, 36 and 64 that holds the links.
    // The counts 5, 7, 10, 17, 26 and 37 lie just above a split and so need the next one.
    const QList<QPair<int, int>> table = {{1, 4}, {3, 4}, {5, 6}, {6, 6}, {7, 8}, {9, 9},
                                          {10, 16}, {17, 25}, {26, 36}, {37, 64}, {40, 64}};
    for (const auto &row : table)
        QTest::newRow(qPrintable(QStringLiteral("%1 links").arg(row.first)))
            << row.first << row.second;
}

void AlarmPopupTest::splitForTheLinkCount()
{
    QFETCH(int, links);
    QFETCH(int, windows);
    const int id = savePlan(QStringLiteral("Many"), QVector<int>(links, 1).toList());
    PushVideoWindow *w = window();
    // The signals are sent during showPlanAlarm(), so the spy has to be connected before the call.
    QSignalSpy plays(w, &PushVideoWindow::signalPvPlay);
    w->showPlanAlarm(id, kTime, 2, QStringLiteral("Gate camera"));
    QCOMPARE(w->splitCount(), windows);
    QCOMPARE(areaOf(w)->getScreenNum(), windows);
    QCOMPARE(plays.size(), links);
    // Link i goes to window i + 1.
    for (int i = 0; i < links; ++i)
        QCOMPARE(plays.at(i).at(0).value<PLAYDATA>().wndIndex, i + 1);
    // Even without links the pop-up keeps the smallest split.
    QCOMPARE(PushVideoWindow::splitFor(0), 4);
}

void AlarmPopupTest::secondAlarmOfTheShownPlanUpdatesTimeAndChannel()
{
    const int id = savePlan(QStringLiteral("Yard"), {1, 1});
    PushVideoWindow *w = window();
    w->showPlanAlarm(id, kTime, 2, QStringLiteral("Yard east"));
    // The requests are not cleared after this count, so finding the same number at the end shows
    // that the second alarm started nothing again.
    const int started = int(postedOf(LOT_Real_StartPlay).size());
    QCOMPARE(started, 2);
    QSignalSpy plays(w, &PushVideoWindow::signalPvPlay);
    w->showPlanAlarm(id, QStringLiteral("2026-01-05 08:09:00"), 5, QStringLiteral("Yard west"));
    QCOMPARE(plays.size(), 0);
    QCOMPARE(w->detailTexts(),
             (QStringList{QStringLiteral("Yard"), QStringLiteral("2026-01-05 08:09:00"),
                          QStringLiteral("Yard west"), QStringLiteral("Video Loss"),
                          QStringLiteral("Yard: call the guard")}));
    QCOMPARE(int(postedOf(LOT_Real_StartPlay).size()), started);
    // The engine has confirmed neither start, so isLivePlaying() is already true for a video that
    // is merely asked for.
    QVERIFY(areaOf(w)->getSingleScreen(1)->isLivePlaying());
    QVERIFY(areaOf(w)->getSingleScreen(2)->isLivePlaying());
}

void AlarmPopupTest::anotherPlanReplacesTheShownOneWhateverTheLevels()
{
    // The shown plan has level 0 and the newcomer level 3; the later alarm takes over all the
    // same.
    const int important = savePlan(QStringLiteral("Vault"), {1, 1, 1}, 0);
    const int notice = savePlan(QStringLiteral("Lobby"), {1}, 3);
    PushVideoWindow *w = window();
    w->showPlanAlarm(important, kTime, 2, QStringLiteral("Vault door"));
    QCOMPARE(w->shownPlan().id, important);
    // The engine confirms the vault's starts: a start closed unanswered would hold its window.
    for (int i : {1, 2, 3})
        areaOf(w)->getSingleScreen(i)->setOpenState(2);
    w->showPlanAlarm(notice, kTime, 2, QStringLiteral("Lobby door"));
    QCOMPARE(w->shownPlan().id, notice);
    QCOMPARE(w->shownPlan().level, 3);
    QCOMPARE(w->links().size(), 1);
    QCOMPARE(w->detailTexts().first(), QStringLiteral("Lobby"));
    // The vault's windows were closed before the lobby's channel played.
    RealTimeMonitor *area = areaOf(w);
    QVERIFY(area->getSingleScreen(1)->isLivePlaying());
    QCOMPARE(area->getSingleScreen(2)->getOpenState(), 0);
    QCOMPARE(area->getSingleScreen(3)->getOpenState(), 0);
}

// An alarm of another plan that comes before the engine has answered the shown plan's starts:
// its channels play in their windows as soon as those starts are answered.
void AlarmPopupTest::aPlanReplacingOneStillStartingPlaysOnceItsStartsAreAnswered()
{
    const int vault = savePlan(QStringLiteral("Vault"), {1, 1, 1});
    // Channels 5 and 6 do not occur in the vault's plan, so a request can be told by its channel
    // to belong to the lobby.
    const int lobby = popuptest::savePlan(QStringLiteral("Lobby"),
                                          {{kOnline, 5, 1}, {kOnline, 6, 3}});
    PushVideoWindow *w = window();
    RealTimeMonitor *area = areaOf(w);
    w->showPlanAlarm(vault, kTime, 2, QStringLiteral("Vault door"));
    QCOMPARE(int(postedOf(LOT_Real_StartPlay).size()), 3);
    engine()->clearPosted();
    w->showPlanAlarm(lobby, kTime, 2, QStringLiteral("Lobby door"));
    QCOMPARE(w->shownPlan().id, lobby);
    // The vault's three starts are still unanswered, and a window does not take a new start until
    // its old one is settled.
    QVERIFY(postedOf(LOT_Real_StartPlay).empty());

    answerStart(1, area->getWndHandle(1));
    // This start is refused. No stream exists in window 2, so only windows 1 and 3 need a stop,
    // which gives the two counted below.
    answerStart(0, area->getWndHandle(2));
    answerStart(1, area->getWndHandle(3));
    // The vault's late streams are stopped; the lobby's channels start, the second recorded.
    QCOMPARE(int(postedOf(LOT_Real_StopPlay).size()), 2);
    const auto starts = postedOf(LOT_Real_StartPlay);
    QCOMPARE(int(starts.size()), 2);
    QCOMPARE(starts.at(0).param1, area->getWndHandle(1));
    // A start request carries the 0-based channel in count, whereas a record request carries it in
    // result.
    QCOMPARE(starts.at(0).count + 1, 5);
    QCOMPARE(starts.at(1).param1, area->getWndHandle(2));
    QCOMPARE(starts.at(1).count + 1, 6);
    QCOMPARE(int(postedOf(LOT_Real_StartRecord).size()), 1);
    QCOMPARE(postedOf(LOT_Real_StartRecord).front().result, 6 - 1);
    // The lobby has two links, so window 3 stays empty once its late stream is stopped.
    QVERIFY(!area->getSingleScreen(3)->hasVideo());
}

void AlarmPopupTest::liveAndRecordBits()
{
    // Live; record only; live and record.
    const int id = savePlan(QStringLiteral("Bits"), {1, 2, 3});
    PushVideoWindow *w = window();
    w->showPlanAlarm(id, kTime, 2, QStringLiteral("Gate camera"));
    RealTimeMonitor *area = areaOf(w);
    QVERIFY(area->getSingleScreen(1)->isLivePlaying());
    // The link with value 2 still takes up its place: window 2 stays empty and the third link goes
    // to window 3, not to window 2.
    QCOMPARE(area->getSingleScreen(2)->getOpenState(), 0);
    QVERIFY(!area->getSingleScreen(2)->hasVideo());
    QVERIFY(area->getSingleScreen(3)->isLivePlaying());
    QCOMPARE(area->getSingleScreen(3)->getPlayData().channel, 3);
    const auto records = postedOf(LOT_Real_StartRecord);
    QCOMPARE(int(records.size()), 1);
    QCOMPARE(records.front().result, 3 - 1); // the third link's channel
    QCOMPARE(QByteArray(records.front().text1), QByteArray::number(kOnline));
    const auto starts = postedOf(LOT_Real_StartPlay);
    QCOMPARE(int(starts.size()), 2);
}

void AlarmPopupTest::unknownPlanAndNoLinks()
{
    PushVideoWindow *w = window();
    // No plan has links at all: the manager answers -1 after the plan was replaced.
    const int bare = savePlan(QStringLiteral("Bare"), {});
    // Details and split are noted before the alarm, because with no links they must stay as they
    // are although the shown plan changes.
    const QStringList before = w->detailTexts();
    const int split = w->splitCount();
    w->showPlanAlarm(bare, kTime, 2, QStringLiteral("Gate camera"));
    QCOMPARE(w->shownPlan().id, bare);
    QCOMPARE(w->detailTexts(), before);
    QCOMPARE(w->splitCount(), split);
    QVERIFY(postedOf(LOT_Real_StartPlay).empty());

    // A plan the cache does not know: an empty record with its id; no links of it.
    savePlan(QStringLiteral("Other"), {1});
    engine()->clearPosted();
    w->showPlanAlarm(9999, kTime, 2, QStringLiteral("Gate camera"));
    QCOMPARE(w->shownPlan().id, 9999);
    QCOMPARE(w->shownPlan().level, -1);
    // This time an empty list of links is an ordinary answer, so the split becomes the one for 0
    // links and the details are overwritten with the empty record's name.
    QCOMPARE(w->splitCount(), 4);
    QVERIFY(postedOf(LOT_Real_StartPlay).empty());
    QCOMPARE(w->detailTexts().first(), QString());
}

void AlarmPopupTest::closingStopsEveryVideoAndForgetsThePlan()
{
    const int id = savePlan(QStringLiteral("Dock"), {1, 3});
    PushVideoWindow *w = window();
    w->show();
    w->showPlanAlarm(id, kTime, 2, QStringLiteral("Dock camera"));
    RealTimeMonitor *area = areaOf(w);
    // The engine confirms both starts.
    for (int i : {1, 2})
        area->getSingleScreen(i)->setOpenState(2);
    // Drops the starts and the record request, so what is counted next comes from closing alone.
    engine()->clearPosted();
    w->closeButton()->click();
    QCOMPARE(int(postedOf(LOT_Real_StopPlay).size()), 2);
    for (SingleScreen *window : area->grid()->windows())
        QCOMPARE(window->getOpenState(), 0);
    // The id must go back to -1: if it stayed, the next alarm of this plan would be taken for a
    // repeat, which updates the time and channel but plays nothing.
    QCOMPARE(w->shownPlan().id, -1);
    QCOMPARE(w->shownPlan().level, -1);
    QCOMPARE(w->shownPlan().alarmType, -1);
    QVERIFY(w->links().isEmpty());
    QVERIFY(w->isHidden());
    // The next alarm of that plan is shown in full again.
    QSignalSpy plays(w, &PushVideoWindow::signalPvPlay);
    w->showPlanAlarm(id, kTime, 2, QStringLiteral("Dock camera"));
    QCOMPARE(plays.size(), 2);
    // The second argument of signalPvPlay is the record flag, true for the link with value 3.
    QCOMPARE(plays.at(1).at(1).toBool(), true);
}

// Closed before the engine reported the linked recording started: the recording does not
// outlive the pop-up.
void AlarmPopupTest::closingBeforeTheRecordingStartedStopsIt()
{
    PushVideoWindow *w = window();
    w->showPlanAlarm(savePlan(QStringLiteral("Gate"), {3}), kTime, 2, QStringLiteral("Gate"));
    // The live start is confirmed first, so that the recording is the one request still open when
    // the window closes.
    answerStart(1, areaOf(w)->getWndHandle(1));
    QCOMPARE(int(postedOf(LOT_Real_StartRecord).size()), 1);
    w->closeWindow();
    engine()->clearPosted();
    // The late report finds no window showing channel 1, and the stop is sent in response to it.
    answer(LOT_Real_StartRecord, 1, 1, 0);
    const auto stops = postedOf(LOT_Real_StopRecord);
    QCOMPARE(int(stops.size()), 1);
    QCOMPARE(stops.front().result, 1 - 1);
}

void AlarmPopupTest::draggingMovesTheWindow()
{
    PushVideoWindow *w = window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->move(50, 40);
    const QPoint start = w->pos();
    // A point 20 pixels down lies in the 40-pixel title bar. The events go to the pop-up itself.
    const QPoint press(300, 20);
    QMouseEvent down(QEvent::MouseButtonPress, press, w->mapToGlobal(press), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    const QPoint global = w->mapToGlobal(press) + QPoint(30, 12);
    // A move event names no button of its own; the held left button is in the buttons argument,
    // and that makes it a drag.
    QMouseEvent move(QEvent::MouseMove, press + QPoint(30, 12), global, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QCOMPARE(w->pos(), start + QPoint(30, 12));
    QMouseEvent up(QEvent::MouseButtonRelease, press, global, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &up);
    // After the release a move without a held button must leave the window where it is.
    QMouseEvent after(QEvent::MouseMove, press, global + QPoint(50, 50), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &after);
    QCOMPARE(w->pos(), start + QPoint(30, 12));
    w->hide();
}

void AlarmPopupTest::withoutAFactoryOnlyDetails()
{
    // The factory is empty just while this pop-up is constructed and is registered again at once,
    // so that the tests after this one get their live area.
    PushLiveArea::setFactory({});
    PushVideoWindow bare;
    PushLiveAreaAdapter::registerPushLiveArea();
    QVERIFY(bare.liveArea() == nullptr);
    const int id = savePlan(QStringLiteral("Plain"), {1, 1});
    QSignalSpy plays(&bare, &PushVideoWindow::signalPvPlay);
    bare.showPlanAlarm(id, kTime, 2, QStringLiteral("Gate camera"));
    // The play signals go out for both links even so, but with no live area to receive them no
    // start reaches the engine.
    QCOMPARE(plays.size(), 2);
    QCOMPARE(bare.detailTexts().first(), QStringLiteral("Plain"));
    QVERIFY(postedOf(LOT_Real_StartPlay).empty());
    bare.closeWindow();
    QCOMPARE(bare.shownPlan().id, -1);
}

LIVEVIEW_TEST_MAIN(AlarmPopupTest)
#include "tst_alarmpopup.moc"

// The facade driving video windows: plan views played and stopped on the live monitor pages,
// and the plan-view editor's one-second preview tour, over real monitor pages, the fake engine
// and the manual clock.

#include "LiveViewTest.h"

#include "RealMonitorWidget.h"
#include "RealTimeMonitor.h"
#include "SingleScreen.h"

#include "Database/PlanViewDatabase.h"
#include "Managers/LiveScreenManager.h"
#include "MetaTypes.h"
#include "Widgets/TickTimer.h"
#include "lumora/Clock.h"

#include <QFile>

#include <memory>

using namespace liveviewtest;

namespace {

// Stands opposite kOnline: the preview tour is expected to post no start for this device.
constexpr int kOffline = 8;

// The plan view number is left for storePlanView to fill in. Group 3 is fixed because previewTour
// expects it again in the window's play data; dwell is in seconds.
ChannelBindDBInfo bind(int window, int device, int channel, int stream = 0, int dwell = 0)
{
    ChannelBindDBInfo row;
    row.wndIndex = window;
    row.deviceId = device;
    row.waynum = channel;
    row.frameType = stream;
    row.playTime = dwell;
    row.groupid = 3;
    return row;
}

// A fresh plan-view store holding one plan view of these bindings.
void storePlanView(int planViewId, const QList<ChannelBindDBInfo> &binds)
{
    // Each call replaces the whole file, so a plan view stored earlier in the same test is gone
    // from disk afterwards. A failed QVERIFY in this helper returns only from the helper; the
    // calling test goes on, though it is marked as failed.
    QFile::remove(QLatin1String(PlanViewDatabase::kFileName));
    PlanViewDatabase store;
    QVERIFY(store.openDatabase());
    store.createTables();
    PlanViewDBInfo view;
    view.planviewId = planViewId;
    view.name = QStringLiteral("Tour");
    view.wndNum = 4;
    QVERIFY(store.addPlanView(view));
    // Each row is copied so that its plan view number can be set without touching the caller's
    // list.
    for (ChannelBindDBInfo row : binds) {
        row.planViewId = planViewId;
        QVERIFY(store.addChannelBind(row));
    }
}

QList<int> channelsOf(const QList<ChannelBindDBInfo> &binds)
{
    QList<int> channels;
    for (const ChannelBindDBInfo &row : binds)
        channels << row.waynum;
    return channels;
}

} // namespace

class PlanViewToursTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void emptyPlanViewLeavesThePage();
    void playHandsEveryWindowItsList_data();
    void playHandsEveryWindowItsList();
    void stopEndsEveryWindowsSequence();
    void pagesOutsideTheRangeDoNothing();
    void previewTour_data();
    void previewTour();
    void previewTourNeedsAPreviewId_data();
    void previewTourNeedsAPreviewId();

private:
    // Pages count from 0 and windows from 1, so window(3, 2) is the second window of live page 4.
    SingleScreen *window(int pageIndex, int index) const
    {
        return m_pages[pageIndex]->liveArea()->getSingleScreen(index);
    }

    // Owns the four pages and the preview monitor as their Qt parent; the raw pointers below are
    // valid only until cleanup resets it.
    std::unique_ptr<QWidget> m_host;
    RealMonitorWidget *m_pages[4] = {};
    RealTimeMonitor *m_preview = nullptr;
    // Replaces real time for one test, so that dwell times can pass without waiting.
    std::unique_ptr<lumora::ScopedManualClock> m_clock;
};

void PlanViewToursTest::initTestCase()
{
    registerMetaTypes();
    hookMessageBox();
}

void PlanViewToursTest::init()
{
    installEngine();
    // Makes the fake engine report channels as live; the "same, not live" row of previewTour sets
    // it to 0.
    engine()->channelLive = 1;
    m_clock = std::make_unique<lumora::ScopedManualClock>();
    messages().clear();
    m_host = std::make_unique<QWidget>();
    CCommon *facade = CCommon::instance();
    for (int n = 1; n <= 4; ++n) {
        // The page registered by the previous test died with its host, so the slot is cleared
        // before a new page is built and only then filled again.
        LiveScreenManager::instance()->setCurrentPage(n, nullptr);
        auto *page = new RealMonitorWidget(m_host.get());
        page->setMonitorIndex(n);
        LiveScreenManager::instance()->setCurrentPage(n, page);
        page->initMonitorPage(n);
        // Four windows per page, numbered 1 to 4, are what the window checks below count on.
        page->setSplitNum(4);
        m_pages[n - 1] = page;
        // The same page is number n for LiveScreenManager but index n - 1 for the facade, so page
        // 4 is index 3 in the calls below.
        facade->SetMonitorPage(n - 1, page);
    }
    m_preview = new RealTimeMonitor(m_host.get());
    m_preview->enterPlanViewEditMode();
    m_preview->setSplitNum(4);
    facade->SetPreviewMonitor(m_preview);
}

void PlanViewToursTest::cleanup()
{
    // The widgets go while the facade still exists, then the facade, and the manual clock stays in
    // place until both are gone.
    m_host.reset();
    CCommon::destroyInstance();
    m_clock.reset();
}

void PlanViewToursTest::cleanupTestCase()
{
    // Undoes the process-wide hook from initTestCase and the engine factory, so that neither
    // outlives the tests.
    NMessageBox::setTestHook({});
    CCommon::setEngineFactory({});
}

void PlanViewToursTest::emptyPlanViewLeavesThePage()
{
    CCommon *facade = CCommon::instance();
    storePlanView(4, {bind(1, kOnline, 2)});
    facade->PlayPlanView(4, 1);
    QCOMPARE(facade->RunningPlanView(1), 4);
    // Asks for a plan view with nothing to play and checks that the page refuses it with exactly
    // one message and goes on with plan view 4, its single binding in window 1 included. The
    // messages are cleared first so that each call is counted alone.
    const auto leftAsItWas = [facade](int id) {
        messages().clear();
        facade->PlayPlanView(id, 1);
        QCOMPARE(messages(), QStringList{QStringLiteral("View Plan is empty!")});
        QCOMPARE(facade->RunningPlanView(1), 4);
        QCOMPARE(facade->PageBindings(1).value(1).size(), 1);
        QCOMPARE(facade->PageBindings(1).keys(), QList<int>{1});
        QCOMPARE(facade->PagePlanView(1).planviewId, 4);
    };
    // Id 0, for which the store reads every binding, and an id the store does not hold.
    leftAsItWas(0);
    leftAsItWas(77);
    // A plan view without bindings.
    storePlanView(5, {});
    // Storing plan view 5 wiped plan view 4 from the file, yet the page must still report 4: what
    // it runs is held in memory and not read again from the store.
    leftAsItWas(5);
}

void PlanViewToursTest::playHandsEveryWindowItsList_data()
{
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<bool>("emptyWindowKeepsItsOwn");
    QTest::newRow("page 1") << 0 << false;
    QTest::newRow("page 2") << 1 << false;
    QTest::newRow("page 3") << 2 << false;
    // Live page 4 passes over a window whose bindings all went.
    QTest::newRow("page 4 skips empty windows") << 3 << true;
}

void PlanViewToursTest::playHandsEveryWindowItsList()
{
    QFETCH(int, pageIndex);
    QFETCH(bool, emptyWindowKeepsItsOwn);
    CCommon *facade = CCommon::instance();
    // Window 1 gets two channels, window 2 an offline device, window 3 one channel and window 4
    // nothing, so one run covers a list, a dead device, a single entry and an unused window.
    storePlanView(6, {bind(1, kOnline, 1), bind(1, kOnline, 2), bind(2, kOffline, 3),
                      bind(3, kOnline, 4)});
    facade->PlayPlanView(6, pageIndex);
    QVERIFY(messages().isEmpty());
    QCOMPARE(facade->RunningPlanView(pageIndex), 6);
    QCOMPARE(facade->PagePlanView(pageIndex).name, QStringLiteral("Tour"));
    QCOMPARE(channelsOf(window(pageIndex, 1)->planEntries()), (QList<int>{1, 2}));
    QCOMPARE(channelsOf(window(pageIndex, 2)->planEntries()), QList<int>{3});
    QCOMPARE(channelsOf(window(pageIndex, 3)->planEntries()), QList<int>{4});
    // The timer runs for window 2 as well: the offline device does not keep the sequence from
    // starting.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(window(pageIndex, i)->planTimer()->isActive());
    // Window 4 has no bindings in the plan view, so it gets neither entries nor a running timer.
    QVERIFY(window(pageIndex, 4)->planEntries().isEmpty());
    QVERIFY(!window(pageIndex, 4)->planTimer()->isActive());
    for (int other = 0; other < 4; ++other) {
        if (other != pageIndex)
            QVERIFY(!window(other, 1)->planTimer()->isActive());
    }

    // The offline device goes: window 2 keeps an empty entry in the page's map.
    facade->RemoveDeviceBindings(kOffline);
    QVERIFY(facade->PageBindings(pageIndex).value(2).isEmpty());
    window(pageIndex, 2)->stopPlanSequence();
    // Channel 9 is a marker placed directly in the window, past the facade. If the tour hands the
    // window its now empty list, the marker disappears; if the window is passed over, it stays.
    window(pageIndex, 2)->setPlanEntries({bind(2, kOnline, 9)});
    facade->StartPageTour(pageIndex, true);
    QCOMPARE(channelsOf(window(pageIndex, 2)->planEntries()),
             emptyWindowKeepsItsOwn ? QList<int>{9} : QList<int>{});
    // On the first three pages the timer starts even with an empty list. On page index 3 the
    // window is skipped, so the timer stopped above stays stopped.
    QCOMPARE(window(pageIndex, 2)->planTimer()->isActive(), !emptyWindowKeepsItsOwn);
    QCOMPARE(channelsOf(window(pageIndex, 1)->planEntries()), (QList<int>{1, 2}));
}

void PlanViewToursTest::stopEndsEveryWindowsSequence()
{
    CCommon *facade = CCommon::instance();
    storePlanView(6, {bind(1, kOnline, 1), bind(2, kOffline, 3)});
    // Index 3 is the page that skips empty windows when a tour starts; this test makes sure that
    // stopping does not skip them as well.
    facade->PlayPlanView(6, 3);
    // Window 2 loses its bindings but still holds its own copy: it stops all the same.
    facade->RemoveDeviceBindings(kOffline);
    facade->StopPlanView(3);
    // -1 means that no plan view runs on the page.
    QCOMPARE(facade->RunningPlanView(3), -1);
    QVERIFY(facade->PageBindings(3).isEmpty());
    QVERIFY(facade->IsPageBindingEmpty(4));
    for (int i = 1; i <= 2; ++i) {
        QVERIFY(window(3, i)->planEntries().isEmpty());
        QVERIFY(!window(3, i)->planTimer()->isActive());
    }
    // A second stop and a stop of an idle page change nothing.
    facade->StopPlanView(3);
    facade->StopPlanView(0);
    QCOMPARE(facade->RunningPlanView(0), -1);
}

void PlanViewToursTest::pagesOutsideTheRangeDoNothing()
{
    CCommon *facade = CCommon::instance();
    storePlanView(6, {bind(1, kOnline, 1)});
    facade->PlayPlanView(6, 2);
    // One below the range, the first index past it and one far beyond. Each must be ignored, while
    // page index 2 keeps playing.
    for (int outside : {-1, 4, 9}) {
        facade->PlayPlanView(6, outside);
        facade->StartPageTour(outside, false);
        facade->StopPlanView(outside);
        QCOMPARE(facade->RunningPlanView(outside), -1);
        QVERIFY(facade->PageBindings(outside).isEmpty());
    }
    QVERIFY(messages().isEmpty());
    QCOMPARE(facade->RunningPlanView(2), 6);
    QVERIFY(window(2, 1)->planTimer()->isActive());
    // A page that is gone is no longer driven, and stops without it.
    delete m_pages[2];
    // Cleared because window() would otherwise follow a dangling pointer. Deleting the page also
    // took it out of its Qt parent, so cleanup does not delete it twice.
    m_pages[2] = nullptr;
    facade->StartPageTour(2, true);
    facade->StopPlanView(2);
    // The running plan view must be reset even though no page is left to stop.
    QCOMPARE(facade->RunningPlanView(2), -1);
}

void PlanViewToursTest::previewTour_data()
{
    QTest::addColumn<QString>("shown"); // what window 1 shows before the tick
    QTest::addColumn<int>("skipFlag");
    QTest::addColumn<int>("dwell");
    QTest::addColumn<int>("sinceLastSwitch");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QList<int>>("order"); // window 1's channels after the tick

    // A tick that handles the head binding moves it to the tail, turning channels 2, 3 into 3, 2.
    // A tick that is skipped or comes too early leaves the order alone.
    const QList<int> moved{3, 2};
    const QList<int> kept{2, 3};
    QTest::newRow("idle window starts the head") << "nothing" << 0 << 0 << 0 << false << true
                                                 << moved;
    // The queue moves on although nothing is posted: the picture already matches the head binding.
    QTest::newRow("the same channel live is left running")
        << "same" << 0 << 0 << 0 << false << false << moved;
    QTest::newRow("the same channel not live is restarted")
        << "same, not live" << 0 << 0 << 0 << true << true << moved;
    QTest::newRow("another stream is stopped and started")
        << "other stream" << 0 << 0 << 0 << true << true << moved;
    QTest::newRow("another channel is stopped and started")
        << "other channel" << 0 << 0 << 0 << true << true << moved;
    QTest::newRow("a skipped binding is left alone") << "other channel" << 1 << 0 << 0 << false
                                                     << false << kept;
    QTest::newRow("within its dwell nothing changes")
        << "other channel" << 0 << 10 << 9 << false << false << kept;
    // The limit is inclusive: 10 seconds since the last switch satisfy a dwell of 10, while the 9
    // in the row before do not.
    QTest::newRow("once its dwell is over it switches")
        << "other channel" << 0 << 10 << 10 << true << true << moved;
    // The binding still takes its turn and moves to the tail, so one dead device does not block
    // the others.
    QTest::newRow("an offline device leaves the window empty")
        << "offline" << 0 << 0 << 0 << false << false << moved;
}

void PlanViewToursTest::previewTour()
{
    QFETCH(QString, shown);
    QFETCH(int, skipFlag);
    QFETCH(int, dwell);
    QFETCH(int, sinceLastSwitch);
    QFETCH(bool, stopped);
    QFETCH(bool, started);
    QFETCH(QList<int>, order);
    CCommon *facade = CCommon::instance();
    SingleScreen *first = m_preview->getSingleScreen(1);
    const int device = shown == QLatin1String("offline") ? kOffline : kOnline;
    // The head is always channel 2 on stream 1, and what the window shows beforehand is varied
    // against it.
    ChannelBindDBInfo head = bind(1, device, 2, 1, dwell);
    head.spare = skipFlag;
    facade->AddPreviewBinding(1, head);
    facade->AddPreviewBinding(1, bind(1, device, 3, 1, dwell));
    // Gives the preview the id 9; the timer does nothing for an id of 0 or -1, as
    // previewTourNeedsAPreviewId shows.
    facade->ReloadPlanViewBinds(9, 0);
    if (sinceLastSwitch > 0) {
        // A first switch, then the clock moves on.
        facade->ClearPlanViewBinds(1);
        facade->AddPreviewBinding(1, bind(1, device, 4, 0, dwell));
        // This tick on channel 4 only records a switch time. The bindings are then swapped for the
        // real pair, and the recorded time must survive the clearing, or the dwell would have
        // nothing to count from.
        facade->onPreviewTimer();
        facade->ClearPlanViewBinds(1);
        facade->AddPreviewBinding(1, head);
        facade->AddPreviewBinding(1, bind(1, device, 3, 1, dwell));
        (*m_clock)->advanceMs(sinceLastSwitch * 1000);
    }
    // Describes what the window appears to be playing. It is written straight into the window,
    // with no start through the engine, and each row changes just the one value it is about.
    PLAYDATA play;
    play.hwnd = first->getVideoHandle();
    play.deviceId = kOnline;
    play.channel = 2;
    play.streamType = 1;
    if (shown == QLatin1String("other stream"))
        play.streamType = 0;
    if (shown == QLatin1String("other channel"))
        play.channel = 5;
    if (shown == QLatin1String("same, not live"))
        engine()->channelLive = 0;
    if (shown != QLatin1String("nothing") && shown != QLatin1String("offline")) {
        first->setPlayData(play);
        first->setOpenState(2);
        first->setLivePlaying(true);
    }
    // Copied before the tick because a start overwrites the window's play data, while the stop has
    // to name the old channel and stream.
    const PLAYDATA before = first->getPlayData();
    // Drops what the warm-up tick posted, so that the counts below cover one tick only.
    engine()->clearPosted();

    facade->onPreviewTimer();

    const std::vector<Korv_Proto_t> stops = postedOf(LOT_Real_StopPlay);
    const std::vector<Korv_Proto_t> starts = postedOf(LOT_Real_StartPlay);
    QCOMPARE(stops.size(), size_t(stopped ? 1 : 0));
    QCOMPARE(starts.size(), size_t(started ? 1 : 0));
    if (stopped) {
        QCOMPARE(stops[0].param1, before.hwnd);
        // Channels count from 1 in the window but from 0 in the message: old channel 5 is stopped
        // as 4, and new channel 2 is started as 1 below.
        QCOMPARE(stops[0].count, before.channel - 1);
        QCOMPARE(stops[0].result, before.streamType);
        QCOMPARE(engine()->postedSync().front(), 1);
    }
    if (started) {
        QCOMPARE(starts[0].param1, first->getVideoHandle());
        QCOMPARE(starts[0].count, 1);
        QCOMPARE(starts[0].result, 1);
        QCOMPARE(QByteArray(starts[0].text1), QByteArray::number(kOnline));
        const PLAYDATA now = first->getPlayData();
        QCOMPARE(now.channel, 2);
        QCOMPARE(now.streamType, 1);
        QCOMPARE(now.wndIndex, 1);
        QCOMPARE(now.groupId, 3);
        // A window just started is in state 1; the test put it in state 2 for an established
        // picture, and an offline device leaves it at 0.
        QCOMPARE(first->getOpenState(), 1);
        QVERIFY(first->isLivePlaying());
        // The switch time comes from the manual clock in seconds, and the next dwell is measured
        // from it.
        QCOMPARE(facade->GetPreviewSwitchTimes().value(1), (*m_clock)->wallSeconds());
    }
    if (shown == QLatin1String("offline")) {
        QCOMPARE(first->getOpenState(), 0);
        QVERIFY(!first->isLivePlaying());
    }
    QMap<int, QList<ChannelBindDBInfo>> preview;
    facade->GetPreviewBindings(preview);
    QCOMPARE(channelsOf(preview.value(1)), order);
}

void PlanViewToursTest::previewTourNeedsAPreviewId_data()
{
    QTest::addColumn<int>("previewId");
    QTest::addColumn<bool>("monitor");
    QTest::newRow("no preview") << -1 << true;
    QTest::newRow("preview id 0") << 0 << true;
    QTest::newRow("no preview monitor") << 9 << false;
}

void PlanViewToursTest::previewTourNeedsAPreviewId()
{
    QFETCH(int, previewId);
    QFETCH(bool, monitor);
    CCommon *facade = CCommon::instance();
    facade->AddPreviewBinding(1, bind(1, kOnline, 2));
    facade->ReloadPlanViewBinds(previewId, 0);
    // The facade still holds preview id 9 and a binding, so only the vanished monitor can be what
    // stops the tick.
    if (!monitor)
        delete m_preview;
    engine()->clearPosted();
    facade->onPreviewTimer();
    QVERIFY(engine()->posted().empty());
    QMap<int, QList<ChannelBindDBInfo>> preview;
    facade->GetPreviewBindings(preview);
    QCOMPARE(preview.value(1).size(), 1);
}

// Real widgets are created here, so the tests need a full GUI application.
QTEST_MAIN(PlanViewToursTest)
#include "tst_planviewtours.moc"

// The playback page's device record search against the playback model: queries per channel,
// reply pages and final replies, when the busy indicator goes, which time line rows a reply
// redraws, which day the time line shows, day paging, marks, and the mends: the 60 s stall, a
// query the engine refuses, and the close on the query's own stream. Bad replies and
// conditions change nothing they must not.

#include "PlaybackPageTest.h"

#include "Database/SqlLogDatabase.h"
#include "Widgets/TickTimer.h"

#include <QPushButton>
#include <QSignalSpy>

#include <memory>
#include <utility>

using namespace playbacktest;

// Tests of the whole page against a scripted engine. A search posts one query per channel, the
// engine queues its replies, and the page handles them when the test drains them. Tests can
// therefore look at the state between two replies, hold replies back, or send one by hand. The
// engine is shared by all tests, so init() and cleanup() undo what a test leaves in it.
class PlaybackSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void threeChannelsCompleteOnTheirLastFinalReply();
    void replyRedrawsOnlyTheRowsItChanged();
    void earlyRecordIsShownFromTheSearchedStart();
    void firstDayWithRecordsIsShown();
    void dayPagingStaysInTheRange();
    void fiveChannelsGrowTheSplitOnTheSubStream();
    void openPlaybackIsStoppedBeforeItsQuery();
    void marksOfTheStartDayAreLoaded();
    void repliesAfterTheirBindingLandOnWindowZero();
    void dayPagingReloadsMarksAndStopsEveryWindow();
    void offlineDeviceShowsNoRecord();
    void stalledSearchGivesUpAfterOneMinute();
    void refusedQueryCountsAsAnswered();
    void finalReplyClosesTheQueryOnItsStream_data();
    void finalReplyClosesTheQueryOnItsStream();
    void badReplies_data();
    void badReplies();
    void conditionsThatPostNothing_data();
    void conditionsThatPostNothing();

private:
    PlaybackWidget *page() const { return m_page.get(); }
    DeviceVideoWidget *panel() const { return m_page->devicePanel(); }
    // Windows are numbered from 1 here, while the engine knows them by the handle this returns.
    int handle(int window) const { return m_page->grid()->getWndHandle(window); }
    // isVisible() is true only when the parents are shown as well, which is one reason why init()
    // shows the page.
    bool busy() const { return m_page->busyIndicator()->isVisible(); }
    // Ticks channels first .. first + count - 1 and searches from day `from` to day `to`.
    void search(int deviceId, int first, int count, int from, int to);

    std::unique_ptr<PlaybackWidget> m_page;
    std::unique_ptr<lumora::ScopedManualClock> m_clock;
};

void PlaybackSearchTest::initTestCase()
{
    installEngine();
    hookMessageBox();
    registerSite();
}

// The manual clock is set to 10:00 on day 0 before the page is built, so the page never sees the
// real time.
void PlaybackSearchTest::init()
{
    m_clock = std::make_unique<lumora::ScopedManualClock>(kToday + 10 * 3600);
    messages().clear();
    engine()->clearPlayStates();
    engine()->clearPosted();
    // refusedQueryCountsAsAnswered leaves the engine refusing posts, so accepting them is restored
    // here.
    engine()->setPostResult(0);
    m_page = std::make_unique<PlaybackWidget>();
    m_page->resize(1200, 800);
    m_page->show();
}

// The page is destroyed before held replies are released and drained, so late replies find no
// page. The clock goes last and thus outlives the page.
void PlaybackSearchTest::cleanup()
{
    m_page.reset();
    engine()->holdReplies(false);
    engine()->drainNotices();
    // Clears the records of recorder channels 1 to 6, which covers the channels the tests fill.
    // Otherwise a later search would find them.
    for (int channel = 1; channel <= 6; ++channel)
        engine()->setRecords(kRecorder, channel, {});
    m_clock.reset();
}

// The span covers whole days, with the last one included: from 0 to 0 is 00:00:00 to 23:59:59 of a
// single day. The queries have been posted by the time the click returns, but no reply has been
// handled yet.
void PlaybackSearchTest::search(int deviceId, int first, int count, int from, int to)
{
    tickChannels(panel(), deviceId, first, count);
    setSpan(panel(), at(from, 0), at(to, 23, 59, 59));
    QTest::mouseClick(panel()->searchButton(), Qt::LeftButton);
}

void PlaybackSearchTest::threeChannelsCompleteOnTheirLastFinalReply()
{
    // 150 records, one every 300 s, end before 12:30, so all of them lie in the searched day.
    for (int channel = 1; channel <= 3; ++channel)
        engine()->setRecordsEvery(kRecorder, channel, at(0, 0).toSecsSinceEpoch(), 120, 300, 150);
    search(kRecorder, 1, 3, 0, 0);
    QVERIFY(busy());
    QCOMPARE(page()->pendingQueries(), 3);
    QCOMPARE(postedOf(LOT_PlayBack_QueryRecord).size(), size_t(3));
    // Waits until the engine has queued all its replies, so the loop below can take them one at a
    // time.
    engine()->waitIdle();
    // Two pages and a final reply per channel.
    QCOMPARE(engine()->repliesOf(LOT_PlayBack_QueryRecord), 9);
    for (int reply = 1; reply <= 9; ++reply) {
        CCommon::instance()->drainRawMessage();
        // The indicator must stay through eight replies and go with the ninth.
        QCOMPARE(busy(), reply < 9);
        // Integer division turns the reply number into finished channels: the count stays 3 after
        // replies 1 and 2, then falls to 2 after the third, 1 after the sixth and 0 after the
        // ninth. This relies on the replies arriving channel by channel.
        QCOMPARE(page()->pendingQueries(), 3 - reply / 3);
    }
    for (int window = 1; window <= 3; ++window) {
        QCOMPARE(page()->records().recordCountOfWindow(window), 150);
        QCOMPARE(page()->records().binding(window)->answered, 1);
        QCOMPARE(rows(page())->records(window).size(), 150);
        QVERIFY(!showsNoRecord(page(), window));
    }
    QVERIFY(messages().isEmpty());
}

// Records which rows the page hands to the time line after each single reply, so that redrawing an
// unchanged row shows up as an extra entry.
void PlaybackSearchTest::replyRedrawsOnlyTheRowsItChanged()
{
    for (int channel = 1; channel <= 3; ++channel)
        engine()->setRecordsEvery(kRecorder, channel, at(0, 0).toSecsSinceEpoch(), 120, 300, 150);
    QList<int> given;
    connect(page(), &PlaybackWidget::refreshPlaybackRecord, this,
            [&given](int row, QList<RecordAttribute *> &) { given << row; });
    // Returns the rows collected so far and empties the list in one step, so each comparison sees
    // just the rows of the latest reply.
    const auto rowsGiven = [&given] { return std::exchange(given, {}); };
    search(kRecorder, 1, 3, 0, 0);
    engine()->waitIdle();
    // Each page of a window gives its row alone; the final replies change nothing.
    const QList<QList<int>> expected = {{1}, {1}, {}, {2}, {2}, {}, {3}, {3}, {}};
    // The list is not emptied after the search, so the first comparison also shows that starting a
    // search gives no row by itself. Inside the loop the name rows hides the helper function of
    // that name.
    for (const QList<int> &rows : expected) {
        CCommon::instance()->drainRawMessage();
        QCOMPARE(rowsGiven(), rows);
    }
    QCOMPARE(rows(page())->records(2).size(), 150);
    // A new search clears the rows, so the same records are given to them again.
    search(kRecorder, 1, 3, 0, 0);
    engine()->drainNotices();
    QCOMPARE(rows(page())->records(3).size(), 150);
    // If the page compared the new records with those of the previous search, equal data would
    // look unchanged and the cleared row would stay empty.
    QVERIFY(rowsGiven().contains(3));
}

// The record runs from 23:30 on the day before to 00:30 on the searched day. The row must show the
// part from 00:00 on.
void PlaybackSearchTest::earlyRecordIsShownFromTheSearchedStart()
{
    engine()->setRecords(kRecorder, 1, {recordAt(at(-1, 23, 30).toSecsSinceEpoch(),
                                                 at(0, 0, 30).toSecsSinceEpoch())});
    search(kRecorder, 1, 1, 0, 0);
    engine()->drainNotices();
    const QList<TimelineSegment> shown = rows(page())->records(1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().start, at(0, 0));
    QCOMPARE(shown.first().stop, at(0, 0, 30));
}

// Three days are searched, but the first record starts at 01:00 on day 1. The page must skip the
// empty day 0, and window 2, whose channel has no records, must say so.
void PlaybackSearchTest::firstDayWithRecordsIsShown()
{
    engine()->setRecordsEvery(kRecorder, 1, at(1, 1).toSecsSinceEpoch(), 600, 3600, 5);
    search(kRecorder, 1, 2, 0, 2);
    engine()->drainNotices();
    QCOMPARE(dateLabel(page()), QStringLiteral("2026-01-02"));
    QCOMPARE(page()->currentDay().date(), QDate(2026, 1, 2));
    QCOMPARE(rows(page())->records(1).size(), 5);
    QVERIFY(!showsNoRecord(page(), 1));
    QVERIFY(showsNoRecord(page(), 2));
}

// Pages through a three-day search and tries to leave it at both ends. The spy counts cleared time
// lines, so a refused step must leave both the count and the date as they were.
void PlaybackSearchTest::dayPagingStaysInTheRange()
{
    engine()->setRecordsEvery(kRecorder, 1, at(0, 1).toSecsSinceEpoch(), 600, 3600, 60);
    search(kRecorder, 1, 1, 0, 2);
    engine()->drainNotices();
    QCOMPARE(dateLabel(page()), QStringLiteral("2026-01-01"));
    // The signal is overloaded, and qOverload picks the version that takes an int.
    QSignalSpy cleared(page(), qOverload<int>(&PlaybackWidget::resetTimeLineSearchLogInfo));

    page()->onSlotPagePrevDay();
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(dateLabel(page()), QStringLiteral("2026-01-01"));
    page()->onSlotPageNextDay();
    page()->onSlotPageNextDay();
    QCOMPARE(dateLabel(page()), QStringLiteral("2026-01-03"));
    QCOMPARE(cleared.count(), 2);
    // Already on the last day of the range, so this step must do nothing.
    page()->onSlotPageNextDay();
    QCOMPARE(cleared.count(), 2);
    QCOMPARE(dateLabel(page()), QStringLiteral("2026-01-03"));
    // Hourly from 01:00 of the first day: 23, 24 and 13 records on the three days.
    QCOMPARE(rows(page())->records(1).size(), 13);
    page()->onSlotPagePrevDay();
    QCOMPARE(dateLabel(page()), QStringLiteral("2026-01-02"));
    QCOMPARE(rows(page())->records(1).size(), 24);
}

// Five channels do not fit a split of four, so the grid has to grow. The posted queries and the
// window bindings must then agree on stream 1.
void PlaybackSearchTest::fiveChannelsGrowTheSplitOnTheSubStream()
{
    search(kRecorder, 1, 5, 0, 0);
    QVERIFY(page()->grid()->getScreenNum() >= 5);
    const std::vector<Korv_Proto_t> queries = postedOf(LOT_PlayBack_QueryRecord);
    QCOMPARE(queries.size(), size_t(5));
    for (size_t k = 0; k < queries.size(); ++k) {
        QCOMPARE(int(queries[k].param3), 1);
        // The query carries its position counted from 0, while the windows and bindings below are
        // counted from 1, hence the k + 1.
        QCOMPARE(queries[k].count, int(k));
        QCOMPARE(queries[k].result, 1); // search type 0 in the high half, 1 in the low
        // The device id travels as text, not as a number.
        QCOMPARE(QByteArray(queries[k].text1), QByteArray("7"));
        QCOMPARE(int64_t(queries[k].param1), at(0, 0).toSecsSinceEpoch());
        QCOMPARE(int64_t(queries[k].param2), at(0, 23, 59, 59).toSecsSinceEpoch());
        QCOMPARE(page()->records().binding(int(k) + 1)->streamType, 1);
        QCOMPARE(page()->records().binding(int(k) + 1)->hwnd, handle(int(k) + 1));
    }
}

// Channel 2 is already open for playback, so its stop must be posted ahead of its own query, while
// channel 1 needs none.
void PlaybackSearchTest::openPlaybackIsStoppedBeforeItsQuery()
{
    engine()->setPlaybackOpen(kRecorder, 2, 0, true);
    search(kRecorder, 1, 2, 0, 0);
    const std::vector<Korv_Proto_t> posted = engine()->posted();
    // Runs parallel to the posted messages: entry i tells whether message i was posted
    // synchronously. The stop must be, so that it takes effect before the query that follows.
    const std::vector<int> sync = engine()->postedSync();
    std::vector<int> order;
    for (size_t i = 0; i < posted.size(); ++i) {
        if (posted[i].id == LOT_PlayBack_Stop) {
            QCOMPARE(posted[i].result, 1);     // channel 2
            QCOMPARE(int(posted[i].param1), 0); // whichever window plays it
            QCOMPARE(sync[i], 1);
        }
        // Packs the message id and the query position into one number: the id times 10 plus 0 or
        // 1. Dividing by 10 gives the id back, which is enough for the stop.
        if (posted[i].id == LOT_PlayBack_Stop || posted[i].id == LOT_PlayBack_QueryRecord)
            order.push_back(posted[i].id * 10 + posted[i].count);
    }
    // Channel 1's query, the stop of channel 2, then its query.
    QCOMPARE(order.size(), size_t(3));
    QCOMPARE(order[0], LOT_PlayBack_QueryRecord * 10 + 0);
    QCOMPARE(order[1] / 10, int(LOT_PlayBack_Stop));
    QCOMPARE(order[2], LOT_PlayBack_QueryRecord * 10 + 1);
    // init() does not reset this state, so the test closes the playback itself.
    engine()->setPlaybackOpen(kRecorder, 2, 0, false);
}

void PlaybackSearchTest::marksOfTheStartDayAreLoaded()
{
    SqlLogDatabase *store = SqlLogDatabase::instance();
    // Two marks fall on day 0 and one on day 1, all on channel 2. The search covers both days, but
    // just the two marks of the first day may be loaded.
    for (const char *time : {"2026-01-01 09:15:00", "2026-01-01 17:40:10",
                             "2026-01-02 09:15:00"}) {
        MarkDBInfo mark;
        mark.devid = kRecorder;
        mark.chanid = 2;
        qstrncpy(mark.time, time, sizeof mark.time);
        store->addMark(mark);
    }
    QSignalSpy marks(page(), &PlaybackWidget::signalRefreshMarkInfo);
    search(kRecorder, 1, 2, 0, 1);
    // One signal per channel goes out, even for channel 1, which has no marks and gets an empty
    // list.
    QCOMPARE(marks.count(), 2);
    QCOMPARE(marks.at(0).at(0).toInt(), 1);
    QVERIFY(marks.at(0).at(1).value<QList<QDateTime>>().isEmpty());
    QCOMPARE(marks.at(1).at(0).toInt(), 2);
    QCOMPARE(marks.at(1).at(1).value<QList<QDateTime>>(),
             QList<QDateTime>({at(0, 9, 15), at(0, 17, 40, 10)}));
    QCOMPARE(rows(page())->marks(2).size(), 2);
}

// The binding is removed while the reply is still held, so the reply no longer finds a window for
// its channel. The records are kept under window 0 and no row shows them.
void PlaybackSearchTest::repliesAfterTheirBindingLandOnWindowZero()
{
    engine()->setRecordsEvery(kRecorder, 1, at(0, 1).toSecsSinceEpoch(), 600, 3600, 3);
    engine()->holdReplies(true);
    search(kRecorder, 1, 1, 0, 0);
    page()->resetWindowBindInfomation(0);
    engine()->holdReplies(false);
    engine()->drainNotices();
    // The key is made of device, channel and window. For the bound window it would have been
    // 7,1,1.
    QCOMPARE(page()->records().recordKeys(), QStringList{QStringLiteral("7,1,0")});
    QCOMPARE(page()->records().recordCount(QStringLiteral("7,1,0")), 3);
    for (int window = 1; window <= 4; ++window)
        QVERIFY(rows(page())->records(window).isEmpty());
}

void PlaybackSearchTest::dayPagingReloadsMarksAndStopsEveryWindow()
{
    // Thirty hourly records from 01:00 put 23 on day 0 and leave 7 for day 1.
    engine()->setRecordsEvery(kRecorder, 1, at(0, 1).toSecsSinceEpoch(), 600, 3600, 30);
    search(kRecorder, 1, 1, 0, 1);
    engine()->drainNotices();
    PlaybackEngine::PlayState playing;
    playing.playing = 1;
    engine()->setPlayState(handle(1), playing);
    // Forgets what the search posted, so the checks below see just the messages caused by paging.
    engine()->clearPosted();
    QSignalSpy marks(page(), &PlaybackWidget::signalRefreshMarkInfo);

    page()->onSlotPageNextDay();

    QCOMPARE(marks.count(), 1);
    QCOMPARE(marks.first().first().toInt(), 1);
    QCOMPARE(rows(page())->records(1).size(), 7); // 00:00 to 06:00 of the second day
    // The records of the whole range are already stored, so turning to another day needs no new
    // query.
    QVERIFY(postedOf(LOT_PlayBack_QueryRecord).empty());
    const std::vector<Korv_Proto_t> stops = postedOf(LOT_PlayBack_Stop);
    QCOMPARE(stops.size(), size_t(1));
    QCOMPARE(int(stops.front().param1), handle(1));
    QCOMPARE(postedOf(LOT_PlayBack_CloseQuery).size(), size_t(1));
}

// An offline device must not leave the page waiting: the search starts as usual, and the reply for
// it completes the channel without records.
void PlaybackSearchTest::offlineDeviceShowsNoRecord()
{
    engine()->setOffline(kCamera);
    search(kCamera, 1, 1, 0, 0);
    QVERIFY(busy());
    engine()->drainNotices();
    QVERIFY(!busy());
    QVERIFY(showsNoRecord(page(), 1));
    QCOMPARE(page()->records().binding(1)->answered, 1);
    // The engine outlives this test and init() does not bring the device back online.
    engine()->setOffline(kCamera, false);
}

// Replies are held, so nothing but the stall timer can end this search. The test moves the manual
// clock and calls tick() itself, without any real waiting.
void PlaybackSearchTest::stalledSearchGivesUpAfterOneMinute()
{
    engine()->holdReplies(true);
    search(kRecorder, 1, 2, 0, 0);
    QVERIFY(busy());
    TickTimer *stall = page()->stallTimer();
    QVERIFY(stall->isActive());
    (*m_clock)->advanceMs(59000);
    // At 59 s the search is still alive. One more second reaches the limit exactly, and the next
    // tick gives up.
    stall->tick();
    QVERIFY(busy());
    QCOMPARE(page()->pendingQueries(), 2);
    (*m_clock)->advanceMs(1000);
    stall->tick();
    QVERIFY(!busy());
    QCOMPARE(page()->pendingQueries(), 0);
    QVERIFY(!stall->isActive());
    // The search's bindings stay for replies that may still come.
    QCOMPARE(page()->records().bindings().size(), 2);
}

// When the engine refuses a query, no reply will ever come for it. The page has to count the
// channel as answered at once, so the checks follow the search without draining anything.
void PlaybackSearchTest::refusedQueryCountsAsAnswered()
{
    engine()->setPostResult(-1);
    search(kRecorder, 1, 2, 0, 0);
    QVERIFY(!busy());
    QCOMPARE(page()->pendingQueries(), 0);
    for (int window = 1; window <= 2; ++window) {
        QCOMPARE(page()->records().binding(window)->answered, 1);
        QVERIFY(showsNoRecord(page(), window));
    }
}

// Two channels stay on stream 0, while five grow the grid and switch to stream 1. Closing must
// name the same stream as the query did.
void PlaybackSearchTest::finalReplyClosesTheQueryOnItsStream_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("stream");
    QTest::newRow("main stream") << 2 << 0;
    QTest::newRow("sub stream of a 9-window grid") << 5 << 1;
}

void PlaybackSearchTest::finalReplyClosesTheQueryOnItsStream()
{
    QFETCH(int, channels);
    QFETCH(int, stream);
    search(kRecorder, 1, channels, 0, 0);
    engine()->drainNotices();
    const std::vector<Korv_Proto_t> closes = postedOf(LOT_PlayBack_CloseQuery);
    // One close per channel, so each query that was opened is also closed.
    QCOMPARE(closes.size(), size_t(channels));
    for (const Korv_Proto_t &close : closes)
        QCOMPARE(int(close.param1), stream);
}

// Replies made by hand for a search with one pending query. The last row is a good reply, which
// shows that the other two fail because of their content and not because of how the test sends
// them.
void PlaybackSearchTest::badReplies_data()
{
    QTest::addColumn<QString>("deviceText");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pendingAfter");
    QTest::addColumn<bool>("answered");
    // A count without an array is a page of no records: nothing stored, nothing completed.
    QTest::newRow("count without records") << "7" << 3 << 1 << false;
    // A device id that is no number belongs to no binding: window 0.
    QTest::newRow("device id not a number") << "seven" << 0 << 0 << false;
    QTest::newRow("the real final reply") << "7" << 0 << 0 << true;
}

void PlaybackSearchTest::badReplies()
{
    QFETCH(QString, deviceText);
    QFETCH(int, count);
    QFETCH(int, pendingAfter);
    QFETCH(bool, answered);
    // The engine's own replies are held back, so the pending count can change through the handmade
    // one alone.
    engine()->holdReplies(true);
    search(kRecorder, 1, 1, 0, 0);
    DEVICENOTICE *n = notice(LOT_PlayBack_QueryRecord, 1, 0);
    n->deviceId = deviceText;
    // Reply channels count from 0, so this is the channel ticked as 1.
    n->channel = 0;
    n->count = count;
    emit CCommon::instance()->signalDeviceNotice(n);
    // A result of 0 means the test dropped the last reference, so the page has not kept the notice
    // after handling it.
    QCOMPARE(n->Release(), 0);
    QCOMPARE(page()->pendingQueries(), pendingAfter);
    // For the id that is no number, the pending count falls to 0 while the binding of window 1
    // stays unanswered. The two are therefore checked separately.
    QCOMPARE(page()->records().binding(1)->answered == 1, answered);
    QCOMPARE(page()->records().recordCountOfWindow(1), 0);
    QVERIFY(!page()->records().recordKeys().contains(QStringLiteral("7,1,1")));
}

void PlaybackSearchTest::conditionsThatPostNothing_data()
{
    QTest::addColumn<QVariant>("cond");
    RecordSearchCond empty;
    empty.startTime = uint(at(0, 0).toSecsSinceEpoch());
    empty.stopTime = uint(at(0, 23).toSecsSinceEpoch());
    QTest::newRow("no channels") << QVariant::fromValue(empty);
    RecordSearchCond window = empty;
    window.searchType = 1;
    QTest::newRow("a one-window condition") << QVariant::fromValue(window);
    QTest::newRow("not a condition") << QVariant(42);
}

// Calls the page's slot directly, past the panel's own checks. The page must ignore such a
// condition by itself: no message is posted, the indicator stays hidden and nothing is pending.
void PlaybackSearchTest::conditionsThatPostNothing()
{
    QFETCH(QVariant, cond);
    page()->onSlotSearchRecord(cond);
    QVERIFY(engine()->posted().empty());
    QVERIFY(!busy());
    QCOMPARE(page()->pendingQueries(), 0);
}

PLAYBACK_TEST_MAIN(PlaybackSearchTest)
#include "tst_playbacksearch.moc"

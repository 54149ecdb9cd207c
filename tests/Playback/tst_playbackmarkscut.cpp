// Marks, the clip cut and plan views on the playback page: marks stored and removed for a
// window's channel on the shown day, the cut range turned into a numbered download task, the
// end of cut mode, and a plan view's bindings searched one channel per window.

#include "PlaybackControlTest.h"

#include "LocalFilesTest.h"
#include "PlanViewBindings.h"

#include "Downloads/VideoDownloadWidget.h"

#include "Database/PlanViewDatabase.h"
#include "Database/SqlLogDatabase.h"
#include "Widgets/PushButton.h"
#include "Widgets/ViewWidget.h"

#include <QSignalSpy>
#include <QSqlQuery>

using namespace playbacktest;

namespace {

// planViewKeys_data() spells this number out in its keys, as 000012 followed by the kind digit 3,
// so the two have to be changed together.
constexpr int kPlanView = 12;

// Reads the database and not the page, so a test sees what was really stored. getMarks() hands
// back a buffer that the caller returns through freeBuffer() with the same count; the texts have
// been copied out by then. The times are written from year to second, so sorting them as text puts
// them in order of time.
QStringList storedMarks(int deviceId, int channel)
{
    MarkDBInfo filter;
    filter.devid = deviceId;
    filter.chanid = channel;
    MarkDBInfo *rows = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getMarks(filter, &rows, &count);
    QStringList out;
    for (int i = 0; rows && i < count; ++i)
        out << QString::fromLatin1(rows[i].time);
    SqlLogDatabase::freeBuffer(rows, count);
    out.sort();
    return out;
}

// Writes past the page, straight to the database. qstrncpy() cuts the text to the size of the
// field and ends it with a zero.
void storeMark(int deviceId, int channel, const char *time)
{
    MarkDBInfo mark;
    mark.devid = deviceId;
    mark.chanid = channel;
    qstrncpy(mark.time, time, sizeof mark.time);
    SqlLogDatabase::instance()->addMark(mark);
}

ChannelBindDBInfo bindOf(int window, int deviceId, int channel)
{
    ChannelBindDBInfo bind;
    bind.wndIndex = window;
    bind.deviceId = deviceId;
    bind.waynum = channel;
    bind.planViewId = kPlanView;
    return bind;
}

// The plan view of the tests with these bindings, written as the plan editor does.
void storePlanView(int windows, const QList<ChannelBindDBInfo> &binds)
{
    PlanViewDatabase store;
    QVERIFY(store.openDatabase());
    // The tables have to exist before the deletes run on them, also on the very first use of the
    // database.
    store.createTables();
    // The view and its bindings are removed first because the store outlives a test; bindings of
    // an earlier row would otherwise be searched along with the new ones.
    store.delPlanView(kPlanView);
    store.delChannelBindByPlanviewId(kPlanView);
    PlanViewDBInfo view;
    view.planviewId = kPlanView;
    view.name = QStringLiteral("Demo");
    view.wndNum = windows;
    view.switchState = 0;
    QVERIFY(store.addPlanView(view));
    // A failing QVERIFY leaves only this helper; the failure is recorded, but the calling test
    // goes on.
    for (const ChannelBindDBInfo &bind : binds)
        QVERIFY(store.addChannelBind(bind));
}

// "device:channel window stream" of each posted record query, in order.
QStringList queries()
{
    QStringList out;
    // The posted channel counts from 0, so 1 is added back: channel 5 of device 7 is posted with
    // count 4 and listed as "7:5". The texts hold the device and the channel only.
    for (const Korv_Proto_t &r : postedOf(LOT_PlayBack_QueryRecord))
        out << QStringLiteral("%1:%2").arg(QLatin1String(r.text1)).arg(r.count + 1);
    return out;
}

} // namespace

// Each test opens a new page through the fixture, while the engine, the message list and the mark
// database are shared by the run and are cleared between tests where that matters. Most input
// arrives as signals of the time line or the panel, and results are read from the posted requests,
// the mark table, the download queue and the page's rows.
class PlaybackMarksCutTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addMarkStoresTheShownDay();
    void deleteMarkRemovesTheSpanAroundIt();
    void markRefused_data();
    void markRefused();
    void cutOnAWindowWithoutRecords();
    void cutRangeWithoutARecordMakesNoTask();
    void cutTask_data();
    void cutTask();
    void cutTasksAreNumberedInTheRun();
    void endingCutMode_data();
    void endingCutMode();
    void planViewClickSetsTheSplit_data();
    void planViewClickSetsTheSplit();
    void planViewWithoutBindings();
    void planViewSearchesOneChannelPerWindow();
    void planViewOfMoreThanFourUsesTheSubStream();
    void planViewKeys_data();
    void planViewKeys();

private:
    PlaybackWidget *page() const { return m_fixture.page.get(); }
    DeviceVideoWidget *panel() const { return page()->devicePanel(); }
    void searchChannels(int count);
    // The same button starts and ends cut mode, so a test presses it once to enter and again to
    // leave.
    void pressCut() { QTest::mouseClick(panel()->cutButton(), Qt::LeftButton); }

    ControlFixture m_fixture;
};

void PlaybackMarksCutTest::initTestCase()
{
    installEngine();
    hookMessageBox();
    registerSite();
    // Opened once and left open; cleanup() empties the mark table through the same named
    // connection.
    SqlLogDatabase::instance()->openDatabase();
}

void PlaybackMarksCutTest::init()
{
    QVERIFY(m_fixture.open());
    grantDownloads(true);
    // Cleared after the page is open, so messages raised while it opens do not count in the tests.
    messages().clear();
}

void PlaybackMarksCutTest::cleanup()
{
    m_fixture.close();
    // Marks are stored for good, so those of one test would turn up in the next if they stayed.
    QSqlQuery(QSqlDatabase::database(QLatin1String(SqlLogDatabase::kConnectionName)))
        .exec(QStringLiteral("delete from table_mark"));
}

void PlaybackMarksCutTest::addMarkStoresTheShownDay()
{
    // Makes sure of the shown day first, because the expected mark below is built from it.
    QCOMPARE(dateLabel(page()), QStringLiteral("2026-01-01"));
    QSignalSpy redrawn(page(), &PlaybackWidget::signalRefreshMarkInfo);
    // The date of the mark time is not used: the shown day is.
    const QDateTime picked(QDate(2030, 7, 9), QTime(10, 15, 30));

    // The time of day is kept and the date replaced: 2030-07-09 10:15:30 becomes 2026-01-01
    // 10:15:30. Row 2 shows channel 2 of the recorder, so no other channel may get the mark.
    emit page()->timeLine()->signalMarkTimeMake(2, picked, true);

    QCOMPARE(storedMarks(kRecorder, 2), QStringList{"2026-01-01 10:15:30"});
    QVERIFY(storedMarks(kRecorder, 1).isEmpty());
    QCOMPARE(redrawn.count(), 1);
    QCOMPARE(redrawn.at(0).at(0).toInt(), 2);
    QCOMPARE(rows(page())->marks(2), QList<QDateTime>{at(0, 10, 15, 30)});
    QVERIFY(messages().isEmpty());
    // The same mark again is kept once.
    page()->onSlotNewMarkTime(2, picked, true);
    QCOMPARE(storedMarks(kRecorder, 2), QStringList{"2026-01-01 10:15:30"});
}

void PlaybackMarksCutTest::deleteMarkRemovesTheSpanAroundIt()
{
    // Deleting at 10:15:30 takes the marks from 60 seconds before to 120 seconds after, both ends
    // included: 10:14:30 to 10:17:30. The outer two of these marks lie one second beyond each end
    // and stay, and none of them stands at 10:15:30 itself.
    for (const char *time : {"2026-01-01 10:14:29", "2026-01-01 10:14:30", "2026-01-01 10:16:00",
                             "2026-01-01 10:17:30", "2026-01-01 10:17:31"})
        storeMark(kRecorder, 2, time);
    // Inside the span but on another channel, so it has to survive.
    storeMark(kRecorder, 1, "2026-01-01 10:16:00");

    page()->onSlotNewMarkTime(2, at(0, 10, 15, 30), false);

    QCOMPARE(storedMarks(kRecorder, 2),
             (QStringList{"2026-01-01 10:14:29", "2026-01-01 10:17:31"}));
    QCOMPARE(storedMarks(kRecorder, 1), QStringList{"2026-01-01 10:16:00"});
    // The row has to be reloaded as well, so that it shows the same two marks as the database.
    QCOMPARE(rows(page())->marks(2), (QList<QDateTime>{at(0, 10, 14, 29), at(0, 10, 17, 31)}));
}

void PlaybackMarksCutTest::markRefused_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("message");

    // A time of exactly 00:00:00 is taken as no mark at all, so a mark at midnight cannot be made,
    // and the operator gets the same message as for an invalid time.
    QTest::newRow("midnight exactly") << 2 << at(0, 0) << "Please select a mark at first!";
    QTest::newRow("invalid time") << 2 << QDateTime() << "Please select a mark at first!";
    // This row and the numbers outside the range are ignored without a message, because no channel
    // belongs to them.
    QTest::newRow("row without a binding") << 5 << at(0, 10) << "";
    QTest::newRow("row 0") << 0 << at(0, 10) << "";
    QTest::newRow("row 37") << 37 << at(0, 10) << "";
    QTest::newRow("row -1") << -1 << at(0, 10) << "";
}

void PlaybackMarksCutTest::markRefused()
{
    QFETCH(int, row);
    QFETCH(QDateTime, time);
    QFETCH(QString, message);
    QSignalSpy redrawn(page(), &PlaybackWidget::signalRefreshMarkInfo);
    page()->onSlotNewMarkTime(row, time, true);
    // Looks at several channels and not just the row's own, so a mark stored under a wrong one
    // would be found too.
    for (int channel = 1; channel <= 4; ++channel)
        QVERIFY(storedMarks(kRecorder, channel).isEmpty());
    QVERIFY(storedMarks(kCamera, 1).isEmpty());
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(redrawn.count(), 0);
}

void PlaybackMarksCutTest::cutOnAWindowWithoutRecords()
{
    m_fixture.select(4);
    QSignalSpy enabled(page(), &PlaybackWidget::signalEnableCutTimeLine);
    // Mark mode is switched on first so that its being off afterwards shows that pressing "Cut"
    // ends it even when the cut itself is refused.
    page()->timeLine()->setMarkMode(true);

    pressCut();

    QCOMPARE(messages(), QStringList{QStringLiteral("Channel has no records!")});
    QVERIFY(!panel()->cutFlag());
    QCOMPARE(panel()->cutButton()->text(), QStringLiteral("Cut"));
    QVERIFY(!page()->cutMode());
    QVERIFY(!rows(page())->cutMode());
    QVERIFY(!page()->timeLine()->markMode());
    // Cut mode is never announced to the time line, since the refusal comes before it is entered.
    QCOMPARE(enabled.count(), 0);
}

void PlaybackMarksCutTest::cutRangeWithoutARecordMakesNoTask()
{
    m_fixture.select(3);
    // Window 3 has records, so cut mode starts here; what fails later is the range and not the
    // window.
    pressCut();
    QVERIFY(page()->cutMode());
    QVERIFY(rows(page())->cutMode());

    // Window 3 records from 09:00 to 10:00 only.
    emit page()->timeLine()->signalCutTimeLine(at(0, 11), at(0, 11, 5));

    // A range outside the records still ends the cut and gives the button its text back; only the
    // task is left out.
    QVERIFY(!panel()->cutFlag());
    QCOMPARE(panel()->cutButton()->text(), QStringLiteral("Cut"));
    QVERIFY(panel()->downloadManager()->tasks().isEmpty());
}

void PlaybackMarksCutTest::cutTask_data()
{
    QTest::addColumn<QString>("configured"); // "FilePath/downfile", empty for the default
    QTest::newRow("configured folder") << "clips/cut";
    QTest::newRow("default folder") << "";
}

void PlaybackMarksCutTest::cutTask()
{
    QFETCH(QString, configured);
    {
        // The block destroys the settings object before the cut is made, which writes the value to
        // the file for the page to read.
        QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
        settings.setValue(ConfigKeys::downFile, configured);
    }
    // The counter is shared by the whole run, so without the reset the task number would depend on
    // which tests ran before.
    PlaybackWidget::resetCutTaskCounter();
    m_fixture.select(1);
    pressCut();
    // The range comes from the row's lines; the day from the label.
    emit page()->timeLine()->signalCutTimeLine(QDateTime(QDate(2030, 1, 1), QTime(10, 0)),
                                               QDateTime(QDate(2030, 1, 1), QTime(10, 5)));

    const QList<TaskDownInfo> tasks = panel()->downloadManager()->tasks();
    QCOMPARE(tasks.size(), 1);
    const TaskDownInfo &task = tasks.first();
    QCOMPARE(task.taskId, 1);
    QCOMPARE(task.devId, kRecorder);
    QCOMPARE(task.chanId, 1);
    QCOMPARE(task.streamType, 0);
    QCOMPARE(task.startTime, at(0, 10));
    QCOMPARE(task.stopTime, at(0, 10, 5));
    // An empty setting falls back to the "download" folder under the current directory; a
    // configured one is used as it is written.
    QCOMPARE(task.filePath, configured.isEmpty() ? QDir::currentPath() + QStringLiteral("/download")
                                                 : configured);
}

void PlaybackMarksCutTest::cutTasksAreNumberedInTheRun()
{
    PlaybackWidget::resetCutTaskCounter();
    m_fixture.select(1);
    // The span is queued already: the queue refuses the first cut.
    TaskDownInfo queued;
    // A number the counter does not reach here, so this task can be told from the page's own.
    queued.taskId = 99;
    queued.devId = kRecorder;
    queued.chanId = 1;
    queued.startTime = at(0, 10);
    queued.stopTime = at(0, 10, 5);
    panel()->newDownloadTask(queued);
    // The first cut takes number 1 and is refused as a duplicate of the queued span; the second
    // takes 2. The queue thus holds 99 and 2: a number used up by a refused task is not given out
    // again.
    page()->onSlotCutTimeLine(at(0, 10), at(0, 10, 5));
    page()->onSlotCutTimeLine(at(0, 11), at(0, 11, 5));

    QList<int> numbers;
    for (const TaskDownInfo &task : panel()->downloadManager()->tasks())
        numbers << task.taskId;
    QCOMPARE(numbers, (QList<int>{99, 2}));
}

// Runs a device search over the first channels of the recorder for the whole day, in place of the
// one the fixture made. The size of the channel list is what endingCutMode() varies.
void PlaybackMarksCutTest::searchChannels(int count)
{
    RecordSearchCond cond;
    for (int way = 1; way <= count; ++way) {
        ChannelInfo channel;
        channel.myGroup = kGroup;
        channel.myDevice = kRecorder;
        channel.waynum = way;
        cond.channelList << channel;
    }
    RecordSearchCond::toConditionTime(at(0, 0), &cond.startTime);
    RecordSearchCond::toConditionTime(at(0, 23, 59, 59), &cond.stopTime);
    page()->onSlotResetTimelineHistory();
    page()->onSlotSearchRecord(QVariant::fromValue(cond));
    // Handles the answers to the queries now, so the rows have their records before a test goes on
    // to cut.
    engine()->drainNotices();
}

// The limit lies at four channels: up to four, leaving cut mode stops the window; above that it
// keeps playing. Six and four are tested to show both sides. The stream column follows the same
// limit, with 1 for the larger search.
void PlaybackMarksCutTest::endingCutMode_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("stream");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("six channels keep the window playing") << 6 << 1 << false;
    QTest::newRow("three channels stop it") << 3 << 0 << true;
    QTest::newRow("four channels stop it") << 4 << 0 << true;
}

void PlaybackMarksCutTest::endingCutMode()
{
    QFETCH(int, channels);
    QFETCH(int, stream);
    QFETCH(bool, stopped);
    searchChannels(channels);
    m_fixture.select(1);
    // The state is put into the engine by hand, so the window counts as playing channel 1 without
    // a real playback having been started.
    PlaybackEngine::PlayState play;
    play.playing = 1;
    play.kind = 1;
    play.deviceId = kRecorder;
    play.channel = 1;
    play.stream = stream;
    engine()->setPlayState(m_fixture.handle(1), play);
    pressCut();
    QVERIFY(page()->cutMode());
    // Drops the requests of the search and of entering cut mode, so only those of the second press
    // are counted.
    engine()->clearPosted();

    pressCut();

    QVERIFY(!page()->cutMode());
    QVERIFY(!rows(page())->cutMode());
    const std::vector<Korv_Proto_t> stops = postedOf(LOT_PlayBack_Stop);
    const std::vector<Korv_Proto_t> closes = postedOf(LOT_PlayBack_CloseQuery);
    QCOMPARE(stops.size(), size_t(stopped ? 1 : 0));
    QCOMPARE(closes.size(), size_t(stopped ? 1 : 0));
    QCOMPARE(engine()->playOf(m_fixture.handle(1)).playing, stopped ? 0 : 1);
    if (stopped) {
        // The device number travels as text in these requests, so it is turned back into a number
        // before it is compared.
        QCOMPARE(QByteArray(stops.front().text1).toInt(), kRecorder);
        QCOMPARE(int(stops.front().param1), 0);
        QCOMPARE(int(stops.front().param2), stream);
        QCOMPARE(QByteArray(closes.front().text1).toInt(), kRecorder);
    }
}

void PlaybackMarksCutTest::planViewClickSetsTheSplit_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("viewId");
    QTest::addColumn<int>("split");
    QTest::newRow("nine windows") << 9 << kPlanView << 9;
    QTest::newRow("sixteen windows") << 16 << kPlanView << 16;
    // With no window count, an unknown view or view 0, the split stays at the page's four windows.
    QTest::newRow("no window count") << 0 << kPlanView << 4;
    QTest::newRow("unknown plan view") << 9 << kPlanView + 1 << 4;
    QTest::newRow("plan view 0") << 9 << 0 << 4;
}

void PlaybackMarksCutTest::planViewClickSetsTheSplit()
{
    QFETCH(int, windows);
    QFETCH(int, viewId);
    QFETCH(int, split);
    storePlanView(windows, {bindOf(1, kRecorder, 1)});
    // Window 3 is selected first, which tells the two outcomes apart: a new split selects window
    // 1, while a click that changes nothing leaves the selection on 3.
    m_fixture.select(3);
    emit panel()->currentSelectPlanviewId(viewId);
    QCOMPARE(page()->grid()->getScreenNum(), split);
    QCOMPARE(page()->grid()->getSelectedIndex(), split == 4 ? 3 : 1);
}

void PlaybackMarksCutTest::planViewWithoutBindings()
{
    storePlanView(4, {});
    QSignalSpy cleared(page()->timeLine(), &KVTimeLineWidget::resetSearchLogInfo);
    // planViewWithoutBindings() counts on the time line being cleared once even though nothing is
    // searched, so no rows of an earlier search stay on show.
    emit panel()->planviewDoubleClicked(ViewWidget::planViewCode(kPlanView));
    QCOMPARE(messages(), QStringList{QStringLiteral("No channels found!")});
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(cleared.at(0).at(0).toInt(), 0);
    QVERIFY(postedOf(LOT_PlayBack_QueryRecord).empty());
}

void PlaybackMarksCutTest::planViewSearchesOneChannelPerWindow()
{
    // Two channels on window 1; one channel on windows 3 and 4.
    storePlanView(4, {bindOf(1, kRecorder, 1), bindOf(1, kRecorder, 2), bindOf(3, kRecorder, 5),
                      bindOf(4, kRecorder, 5)});
    panel()->CollapseOrgTree();
    setSpan(panel(), at(0, 0), at(0, 23, 59, 59));
    // Window 2 is made to look busy from an earlier search, although the plan view does not use
    // it; the new search still has to stop it.
    PlaybackEngine::PlayState playing;
    playing.playing = 1;
    playing.kind = 1;
    engine()->setPlayState(m_fixture.handle(2), playing);
    // Channel 1 is also marked as open for playback, so that a stop sent on its account would show
    // up in the loop over the stops below.
    engine()->setPlaybackOpen(kRecorder, 1, 0, true);

    emit panel()->planviewDoubleClicked(ViewWidget::planViewCode(kPlanView));

    QVERIFY(messages().isEmpty());
    // Of window 1 only the first binding, channel 1, is searched. Window 3 brings channel 5, and
    // window 4 names the same channel again and is dropped, which leaves two queries for four
    // bindings.
    QCOMPARE(queries(), (QStringList{"7:1", "7:5"}));
    // The earlier search's windows were stopped and dropped.
    QCOMPARE(engine()->playOf(m_fixture.handle(2)).playing, 0);
    // The bindings keep their window numbers 1 and 3; they are not moved together, and window 4
    // has none.
    QCOMPARE(page()->records().bindings().size(), 2);
    const WndBindInfo *first = page()->records().binding(1);
    const WndBindInfo *third = page()->records().binding(3);
    QVERIFY(first && third);
    QCOMPARE(first->channel, 1);
    QCOMPARE(third->channel, 5);
    QCOMPARE(first->streamType, 0);
    QCOMPARE(first->hwnd, 0);
    QVERIFY(!page()->records().binding(4));
    // Queries of type 1: the pending count of a device search is not raised, the open
    // playback of channel 1 was not stopped for them.
    QCOMPARE(page()->pendingQueries(), 0);
    QCOMPARE(page()->searchCondition().searchType, 1);
    // Each stop has to carry the handle of window 2, which leaves none for the open playback of
    // channel 1.
    for (const Korv_Proto_t &stop : postedOf(LOT_PlayBack_Stop))
        QCOMPARE(int(stop.param1), m_fixture.handle(2));
    // The answers are handled only after the checks above, which look at the state between posting
    // the queries and receiving their records.
    engine()->drainNotices();
    QVERIFY(!rows(page())->records(1).isEmpty());
}

void PlaybackMarksCutTest::planViewOfMoreThanFourUsesTheSubStream()
{
    // Nine windows with five bound channels, past the limit of four up to which the main stream,
    // 0, is used.
    storePlanView(9, {bindOf(1, kRecorder, 1), bindOf(2, kRecorder, 2), bindOf(3, kRecorder, 3),
                      bindOf(4, kRecorder, 4), bindOf(5, kRecorder, 5)});
    panel()->CollapseOrgTree();
    // The single click sets the split to nine and the double click starts the search, in the order
    // in which a real double click delivers them.
    emit panel()->currentSelectPlanviewId(kPlanView);
    emit panel()->planviewDoubleClicked(ViewWidget::planViewCode(kPlanView));
    QCOMPARE(queries(), (QStringList{"7:1", "7:2", "7:3", "7:4", "7:5"}));
    for (int window = 1; window <= 5; ++window)
        QCOMPARE(page()->records().binding(window)->streamType, 1);
    QCOMPARE(page()->grid()->getScreenNum(), 9);
}

void PlaybackMarksCutTest::planViewKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("planView");
    // Seven characters: six digits for the view and one for the kind. "0000123" splits into 000012
    // and 3, which is plan view 12 of the accepted kind.
    QTest::newRow("plan view 12") << "0000123" << kPlanView;
    QTest::newRow("kind 1") << "0000121" << 0;
    QTest::newRow("kind 4") << "0000124" << 0;
    QTest::newRow("plan view 0") << "0000003" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("kind alone") << "3" << 0;
    // Without a check of the length this would still split into 00012 and 3 and pass as plan view
    // 12.
    QTest::newRow("five digits") << "000123" << 0;
    QTest::newRow("letters") << "00001x3" << 0;
    // The length is right here, but the sign is no digit; read as a number, the first six
    // characters would give -12.
    QTest::newRow("sign") << "-000123" << 0;
    QTest::newRow("trailing space") << "0000123 " << 0;
}

void PlaybackMarksCutTest::planViewKeys()
{
    QFETCH(QString, key);
    QFETCH(int, planView);
    // Checks the key's reading by itself first, then sends the same key through the page, where a
    // refused key must start no search and raise no message.
    QCOMPARE(planviewbindings::planViewOfKey(key), planView);
    // A key that names no plan view searches nothing; plan view 0 would be every binding.
    storePlanView(4, {bindOf(1, kRecorder, 1)});
    panel()->CollapseOrgTree();
    emit panel()->planviewDoubleClicked(key);
    // The view has a single binding, so an accepted key gives exactly one query.
    QCOMPARE(queries().size(), planView > 0 ? 1 : 0);
    QVERIFY(messages().isEmpty());
}

PLAYBACK_TEST_MAIN(PlaybackMarksCutTest)
#include "tst_playbackmarkscut.moc"

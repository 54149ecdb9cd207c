// The event detail panel over the fake engine and a fresh event store: what it shows of an
// event, its four actions and the star, the clip round the alarm with the force question,
// the clip download and its mark, capture, the play watch, device offline and deletion, and
// the store refusing a change.

#include "EventVideoTest.h"

#include "EventCardModule/PreviewEventWidget.h"
#include "EventCardModule/RLCarouselWidget.h"
#include "EventCardModule/rlcarousel_p.h"
#include "EventCenterWidget.h"
#include "EventDetailWidget.h"
#include "EventListWidget.h"
#include "EventPlayWidget.h"
#include "EventViewWidget.h"

#include "GlobalDataCenter.h"
#include "Managers/MessageCenter.h"
#include "Players/EventVideoArea.h"
#include "Widgets/IrRegularButton.h"
#include "Widgets/PushButton.h"
#include "Widgets/TickTimer.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

using namespace eventvideotest;

namespace {

// The two cameras differ only in id, name and the last argument init() gives addCamera, 0 or 1.
// That argument decides how a clip is asked for: LOT_PlayBack_StartByTime for kDevice,
// LOT_Alarm_StartAlarmRecord for kLocalDevice.
constexpr int kDevice = 5;
constexpr int kLocalDevice = 6;
constexpr int kChannel = 1;
// Expected clip limits in the tests are offsets from this time, so changing it means changing the
// literal times as well.
const QString kTime = QStringLiteral("2026-01-05 10:00:00");

// A panel that hears the store's announcements as the event centre hands them on.
struct Panel
{
    EventDetailWidget widget;

    Panel()
    {
        // The widget is the context object, so the connection ends with it and no announcement
        // reaches a destroyed panel.
        QObject::connect(CCommon::instance(), &CCommon::signalEventChanged, &widget,
                         [this](EventDBInfo e) { widget.eventChanged(e); });
    }
    // This handle identifies the panel towards the engine: requests carry it in param1, replies
    // are matched by it, and the playback time and play state are stored under it.
    int window() const { return widget.playWidget()->videoHandle(); }
    void clickPlay() { QTest::mouseClick(widget.playWidget()->playButton(), Qt::LeftButton); }
};

// sendEvent delivers at once instead of queueing, so a test can check button visibility on the
// very next line.
void hover(QWidget *widget, bool enter)
{
    QEvent event(enter ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class EventVideoDetailTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void sameEventShownOnce();
    void pictureAndControls_data();
    void pictureAndControls();
    void timeAndChannel();
    void raiseLevel_data();
    void raiseLevel();
    void raisingMovesTheCard();
    void markTwice();
    void ignoreClears();
    void handle_data();
    void handle();
    void starWithoutEvent();
    void failedStoreKeepsThePanel();
    void playsTheClip_data();
    void playsTheClip();
    void badEventAsksForNothing();
    void secondClickWithinASecond();
    void forceQuestion_data();
    void forceQuestion();
    void failedStartIsReported();
    void clipDownload();
    void capture_data();
    void capture();
    void playWatch_data();
    void playWatch();
    void deviceOfflineAndDeleted();
    void descriptionLength();
};

// Runs before every test and again before each data row, so rows cannot lean on what an earlier
// row stored.
void EventVideoDetailTest::init()
{
    freshSite();
    eventtest::freshEventStore();
    eventtest::freshPlans();
    addCamera(kDevice, QStringLiteral("cam-lobby"), 0);
    addCamera(kLocalDevice, QStringLiteral("cam-store"), 1);
    // Playback times live in a process-wide object and would outlast the panel that caused them.
    // playWatch() relies on none being known when its first ticks arrive.
    CCommon::instance()->ClearPlaybackTimes();
}

// Runs once, after the last test. Until then these singletons are shared by all the tests, and the
// event store is let go last.
void EventVideoDetailTest::cleanupTestCase()
{
    EventPlanManage::destroyInstance();
    MessageCenter::destroyInstance();
    SqlEventDatabase::release();
}

void EventVideoDetailTest::sameEventShownOnce()
{
    // The tests that use a recorder declare it before the panel, so it is already listening while
    // the panel is built and is destroyed only after it.
    Recorder recorder;
    Panel panel;
    const EventDBInfo e = storedAlarm(kDevice, kChannel, kTime);
    panel.widget.showEventInfo(e);
    panel.widget.showEventInfo(e);
    // Showing an event logs one wait of 100. Two calls with a single entry prove that the second
    // one returned before redoing the work.
    QCOMPARE(recorder.waits, QList<int>{100});
    QCOMPARE(panel.widget.shownEvent().id, e.id);
}

void EventVideoDetailTest::pictureAndControls_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("pictureExists");
    QTest::addColumn<bool>("controls");
    QTest::newRow("device alarm, missing picture") << 3 << false << true;
    QTest::newRow("intelligent alarm with its picture") << 100 << true << false;
    QTest::newRow("above the intelligent families") << 300 << false << true;
}

void EventVideoDetailTest::pictureAndControls()
{
    QFETCH(int, type);
    QFETCH(bool, pictureExists);
    QFETCH(bool, controls);
    Recorder recorder;
    Panel panel;
    panel.widget.show();
    // isVisible() is true only when the parents are visible too, so the panel has to be on screen
    // before the button checks mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x80, 0x40));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("alarm.jpg"));
    // The working directory is shared by the rows. The second row saves the picture, so without
    // this removal the third row, which expects none, would find it.
    QFile::remove(path);
    if (pictureExists)
        QVERIFY(picture.save(path));
    // The picture path goes only into this copy of the record. The panel takes the path from the
    // event it is handed.
    EventDBInfo e = storedAlarm(kDevice, kChannel, kTime, type);
    storetest::setText(e.picture, path);
    panel.widget.showEventInfo(e);
    EventPlayWidget *play = panel.widget.playWidget();
    // A path that names no file falls back to the built-in resource picture instead of leaving the
    // area empty.
    QCOMPARE(play->picturePath(), pictureExists ? path : QStringLiteral(":/event/alarm-test"));
    QCOMPARE(play->captureButton()->isVisible(), controls);
    QCOMPARE(play->downloadButton()->isVisible(), controls);
    // The play and close buttons are checked under the pointer, the capture and download buttons
    // without it. For the intelligent alarm even hovering brings up no buttons.
    hover(play, true);
    QCOMPARE(play->playButton()->isVisible(), controls);
    QCOMPARE(play->closeButton()->isVisible(), controls);
    hover(play, false);
    QVERIFY(!play->closeButton()->isVisible());
    QCOMPARE(panel.widget.descriptionBox()->toPlainText(),
             EventPlanManage::instance()->alarmTypeName(type));
}

void EventVideoDetailTest::timeAndChannel()
{
    Recorder recorder;
    Panel panel;
    const EventDBInfo e = storedAlarm(kDevice, kChannel, kTime);
    panel.widget.showEventInfo(e);
    // The label shows just the time of day, and the full stamp with its date is kept in the
    // tooltip.
    QCOMPARE(panel.widget.timeValue()->text(), QStringLiteral("10:00:00"));
    QCOMPARE(panel.widget.timeValue()->toolTip(), kTime);
    // The expected texts come from the plan manager rather than literals, so the test checks that
    // the panel uses the same lookup. Type 3 is what storedAlarm gives when no type is passed.
    const QString source = EventPlanManage::instance()->alarmSourceName(kDevice, kChannel, 3);
    QCOMPARE(panel.widget.channelValue()->toolTip(), source);
    QCOMPARE(panel.widget.typeValue()->text(), EventPlanManage::instance()->alarmTypeName(3));
    QVERIFY(!panel.widget.favoriteButton()->isChecked());
}

// The statistic column lists each announcement as level and change in count. Raising 3 to 4 gives
// "3 -1, 4 1": level 3 loses one event, then level 4 gains one. At level 4 there is nowhere to go,
// so a message box appears and nothing is announced.
void EventVideoDetailTest::raiseLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("statistic");
    QTest::newRow("highest level") << 4 << 4 << QStringList{"Event is the highest level!"}
                                   << "";
    QTest::newRow("important to alarm") << 3 << 4 << QStringList() << "3 -1, 4 1";
    QTest::newRow("notice to normal") << 1 << 2 << QStringList() << "1 -1, 2 1";
}

void EventVideoDetailTest::raiseLevel()
{
    QFETCH(int, level);
    QFETCH(int, stored);
    QFETCH(QStringList, boxes);
    QFETCH(QString, statistic);
    Recorder recorder;
    Panel panel;
    const EventDBInfo e = storedAlarm(kDevice, kChannel, kTime, 3, level);
    panel.widget.showEventInfo(e);
    QStringList moves;
    connect(CCommon::instance(), &CCommon::signalUpdateLevelStatistic,
            [&](int l, int count) { moves << QStringLiteral("%1 %2").arg(l).arg(count); });
    panel.widget.updateButton()->click();
    QCOMPARE(recorder.boxes, boxes);
    QCOMPARE(moves.join(QStringLiteral(", ")), statistic);
    // The new level must reach both the store and the panel's own copy, because a further click
    // works from the event shown.
    QCOMPARE(storedValue(QStringLiteral("alarmlevel"), e.id).toInt(), stored);
    QCOMPARE(panel.widget.shownEvent().alarmLevel, stored);
}

void EventVideoDetailTest::raisingMovesTheCard()
{
    Recorder recorder;
    EventCenterWidget window;
    const EventDBInfo e = storedAlarm(kDevice, kChannel, kTime, 3, 3);
    window.view()->addEvent(e);
    // A level 3 event lands on the Important page. The pointer is used for the click only, since
    // raising the event takes its card off this page.
    PreviewEventWidget *card =
        window.view()->page(EventViewWidget::Important)->carousel()->surface()->cards()[0];
    QTest::mouseClick(card, Qt::LeftButton);
    QTRY_COMPARE(window.detailPanel()->shownEvent().id, e.id);
    window.detailPanel()->updateButton()->click();
    // Reads the cards afresh on each call. QTRY_COMPARE evaluates it repeatedly while waiting,
    // which a list taken once would defeat.
    const auto ids = [&](int tab) {
        QList<int> out;
        for (PreviewEventWidget *c :
             window.view()->page(tab)->carousel()->surface()->cards())
            out << c->eventRecord().id;
        return out;
    };
    QTRY_COMPARE(ids(EventViewWidget::Alarm), QList<int>{e.id});
    // Checked without waiting: once the card is on the Alarm page it must already be gone from
    // Important, so it never counts on both.
    QVERIFY(ids(EventViewWidget::Important).isEmpty());
    QCOMPARE(window.detailPanel()->shownEvent().alarmLevel, 4);
}

// One button both sets and clears the mark, so the stored value goes from 0 to 1 and back to 0.
void EventVideoDetailTest::markTwice()
{
    Recorder recorder;
    Panel panel;
    const EventDBInfo e = storedAlarm(kDevice, kChannel, kTime);
    panel.widget.showEventInfo(e);
    panel.widget.markButton()->click();
    QCOMPARE(storedValue(QStringLiteral("marked"), e.id).toInt(), 1);
    panel.widget.markButton()->click();
    QCOMPARE(storedValue(QStringLiteral("marked"), e.id).toInt(), 0);
}

void EventVideoDetailTest::ignoreClears()
{
    Recorder recorder;
    Panel panel;
    EventDBInfo e = storedAlarm(kDevice, kChannel, kTime);
    // The event starts out marked, in the store as well as in the copy, so that the 0 found later
    // can only come from the ignore.
    e.marked = 1;
    SqlEventDatabase::instance()->modifyEvent(e, false);
    panel.widget.showEventInfo(e);
    QList<EventDBInfo> announced;
    connect(CCommon::instance(), &CCommon::signalEventChanged,
            [&](EventDBInfo changed) { announced << changed; });
    panel.widget.ignoreButton()->click();
    // Result, state and cleared mark arrive in a single announcement, so a listener does not see a
    // half-ignored event.
    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.front().dealResult, 1002);
    QCOMPARE(announced.front().dealState, 100);
    QCOMPARE(announced.front().marked, 0);
    QCOMPARE(storedValue(QStringLiteral("dealresult"), e.id).toInt(), 1002);
    QCOMPARE(storedValue(QStringLiteral("dealstate"), e.id).toInt(), 100);
    QCOMPARE(storedValue(QStringLiteral("marked"), e.id).toInt(), 0);
    // An ignored event leaves the panel. Id 0 stands for no event shown, and the type text and
    // picture return to their empty state with it.
    QCOMPARE(panel.widget.shownEvent().id, 0);
    QVERIFY(panel.widget.typeValue()->text().isEmpty());
    QCOMPARE(panel.widget.playWidget()->picturePath(), QStringLiteral(":/event/alarm-test"));
}

void EventVideoDetailTest::handle_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("sent");
    // 1002 is the result that the ignore button writes, as ignoreClears() checks. Such an event is
    // refused with a message, while 0 and 100 go on to the handling page.
    QTest::newRow("ignored") << 1002 << false;
    QTest::newRow("not receipt") << 0 << true;
    QTest::newRow("alarm receipt") << 100 << true;
}

void EventVideoDetailTest::handle()
{
    QFETCH(int, result);
    QFETCH(bool, sent);
    Recorder recorder;
    Panel panel;
    EventDBInfo e = storedAlarm(kDevice, kChannel, kTime);
    // Changed in the copy only, not in the store, so the outcome shows that the button decides by
    // the record the panel was given.
    e.dealResult = result;
    panel.widget.showEventInfo(e);
    QList<bool> pops;
    QList<int> ids;
    connect(&panel.widget,
            QOverload<EventDBInfo &, bool>::of(&EventDetailWidget::signalTurntoHandlePage),
            [&](EventDBInfo &info, bool pop) { ids << info.id; pops << pop; });
    panel.widget.handleButton()->click();
    // Exactly one of the two happens: either a message box or the signal to the handling page.
    QCOMPARE(recorder.boxes.isEmpty(), sent);
    if (!sent)
        QCOMPARE(recorder.boxes, QStringList{"Event has been ignored!"});
    QCOMPARE(ids, sent ? QList<int>{e.id} : QList<int>());
    QCOMPARE(pops, sent ? QList<bool>{true} : QList<bool>());
}

void EventVideoDetailTest::starWithoutEvent()
{
    Recorder recorder;
    Panel panel;
    QSignalSpy changed(CCommon::instance(), &CCommon::signalEventChanged);
    // The click checks the star by itself, being a checkable button. With no event shown the panel
    // has to uncheck it again, and must not announce a change.
    panel.widget.favoriteButton()->click();
    QCOMPARE(changed.count(), 0);
    QVERIFY(!panel.widget.favoriteButton()->isChecked());
    // With an event the star is stored and shown back.
    const EventDBInfo e = storedAlarm(kDevice, kChannel, kTime);
    panel.widget.showEventInfo(e);
    panel.widget.favoriteButton()->click();
    QCOMPARE(storedValue(QStringLiteral("favorate"), e.id).toInt(), 1);
    QVERIFY(panel.widget.favoriteButton()->isChecked());
    QCOMPARE(panel.widget.shownEvent().favorite, 1);
}

void EventVideoDetailTest::failedStoreKeepsThePanel()
{
    Recorder recorder;
    Panel panel;
    // Level 2 leaves room to raise. At level 4 the update button would stop at its message box and
    // never try the store.
    const EventDBInfo e = storedAlarm(kDevice, kChannel, kTime, 3, 2);
    panel.widget.showEventInfo(e);
    // Refusal starts only now, after the event has been stored and shown, so just the button
    // clicks run into it.
    refuseEventUpdates();
    QSignalSpy changed(CCommon::instance(), &CCommon::signalEventChanged);
    panel.widget.markButton()->click();
    panel.widget.updateButton()->click();
    panel.widget.favoriteButton()->click();
    // Nothing is announced for a change the store did not take, and the panel's copy keeps its old
    // values. Otherwise the panel would show a state that is lost on the next load.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(panel.widget.shownEvent().marked, 0);
    QCOMPARE(panel.widget.shownEvent().alarmLevel, 2);
    QCOMPARE(panel.widget.shownEvent().favorite, 0);
    QVERIFY(!panel.widget.favoriteButton()->isChecked());
    // An ignore the store refused leaves the event shown.
    panel.widget.ignoreButton()->click();
    QCOMPARE(panel.widget.shownEvent().id, e.id);
}

void EventVideoDetailTest::playsTheClip_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("from");
    // The two kinds of clip start at different distances from the alarm: 10:00:00 less 7 s for the
    // device recording, less 5 s for the local video. Both end 10 s after it, giving spans of 17 s
    // and 15 s.
    QTest::newRow("device recording") << kDevice << int(LOT_PlayBack_StartByTime)
                                      << "2026-01-05 09:59:53";
    QTest::newRow("local alarm video") << kLocalDevice << int(LOT_Alarm_StartAlarmRecord)
                                       << "2026-01-05 09:59:55";
}

void EventVideoDetailTest::playsTheClip()
{
    QFETCH(int, device);
    QFETCH(int, request);
    QFETCH(QString, from);
    Recorder recorder;
    Panel panel;
    panel.widget.showEventInfo(storedAlarm(device, kChannel, kTime));
    // Drops whatever showing the event may have posted, so the count below belongs to the click
    // alone.
    engine()->clearPosted();
    panel.clickPlay();
    const std::vector<Korv_Proto_t> starts = posted(request);
    QCOMPARE(int(starts.size()), 1);
    const RecordAttribute span = recordOf(starts.front());
    QCOMPARE(span.startTime, seconds(from));
    QCOMPARE(span.stopTime, seconds(QStringLiteral("2026-01-05 10:00:10")));
    QCOMPARE(span.fileValue, 616);
    QCOMPARE(starts.front().param1, panel.window());
    // The local request also carries the address of the detail widget itself, not that of the play
    // widget inside it.
    if (request == LOT_Alarm_StartAlarmRecord)
        QCOMPARE(starts.front().value, reinterpret_cast<intptr_t>(&panel.widget));
    // Both hold as soon as the request is posted; no reply has been given yet.
    QVERIFY(panel.widget.playTimer()->isActive());
    QVERIFY(panel.widget.playWidget()->isPlaying());
}

void EventVideoDetailTest::badEventAsksForNothing()
{
    Recorder recorder;
    Panel panel;
    // No event shown: id 0.
    panel.clickPlay();
    panel.widget.playWidget()->timeoutSlot();
    // A stored event whose time does not parse.
    EventDBInfo e = alarmEvent(42, kDevice, kChannel, QStringLiteral("10 o'clock"));
    // The id is not 0 here, so the unreadable time alone has to stop the request.
    panel.widget.showEventInfo(e);
    panel.clickPlay();
    QVERIFY(posted(LOT_PlayBack_StartByTime).empty());
    QVERIFY(posted(LOT_Alarm_StartAlarmRecord).empty());
    QVERIFY(!panel.widget.playTimer()->isActive());
    QVERIFY(!panel.widget.playWidget()->isPlaying());
    // The download span is worked out from the same alarm time, so it must fail the same way and
    // leave the saving flag unset.
    QTest::mouseClick(panel.widget.playWidget()->downloadButton(), Qt::LeftButton);
    QVERIFY(posted(LOT_PlayBack_StartDownload).empty());
    QVERIFY(!panel.widget.playWidget()->isSaving());
}

void EventVideoDetailTest::secondClickWithinASecond()
{
    Recorder recorder;
    Panel panel;
    panel.widget.showEventInfo(storedAlarm(kDevice, kChannel, kTime));
    panel.clickPlay();
    panel.clickPlay();
    QCOMPARE(int(posted(LOT_PlayBack_StartByTime).size()), 1);
    QVERIFY(panel.widget.playWidget()->isStartLocked());
    // tick() fires the lock timer by hand, so the test need not wait out the second. The click
    // made under the lock is dropped rather than kept for later: the count stays at 1 until the
    // third click makes it 2.
    panel.widget.playWidget()->startLockTimer()->tick();
    QVERIFY(!panel.widget.playWidget()->isStartLocked());
    panel.clickPlay();
    QCOMPARE(int(posted(LOT_PlayBack_StartByTime).size()), 2);
}

void EventVideoDetailTest::forceQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("stops");
    QTest::addColumn<int>("starts");
    QTest::newRow("yes stops the other playback") << int(NMessageBox::Yes) << 1 << 1;
    QTest::newRow("no leaves it") << int(NMessageBox::No) << 0 << 0;
}

void EventVideoDetailTest::forceQuestion()
{
    QFETCH(int, answer);
    QFETCH(int, stops);
    QFETCH(int, starts);
    Recorder recorder;
    // The answer must be set before the click, because the question is asked and answered inside
    // it.
    recorder.answer = answer;
    Panel panel;
    panel.widget.showEventInfo(storedAlarm(kDevice, kChannel, kTime));
    // Makes the engine report the channel as already playing, which is what brings up the
    // question.
    engine()->setChannelPlayback(kChannel, true);
    engine()->clearPosted();
    panel.clickPlay();
    QCOMPARE(recorder.boxes, QStringList{"Playing at the other places, Force to start?"});
    const std::vector<Korv_Proto_t> stopped = posted(LOT_PlayBack_Stop);
    QCOMPARE(int(stopped.size()), stops);
    if (stops)
        QCOMPARE(stopped.front().param1, 0);
    QCOMPARE(int(posted(LOT_PlayBack_StartByTime).size()), starts);
    QCOMPARE(panel.widget.playWidget()->isPlaying(), starts == 1);
}

void EventVideoDetailTest::failedStartIsReported()
{
    Recorder recorder;
    Panel panel;
    panel.widget.showEventInfo(storedAlarm(kDevice, kChannel, kTime));
    panel.clickPlay();
    // A failure for another window handle must stay silent, as several areas may hear the same
    // replies. Only the reply carrying this panel's own handle brings up the message.
    reply(playbackReply(LOT_PlayBack_StartByTime, -1, kDevice, kChannel, panel.window() + 3));
    QVERIFY(recorder.boxes.isEmpty());
    reply(playbackReply(LOT_PlayBack_StartByTime, -1, kDevice, kChannel, panel.window()));
    QCOMPARE(recorder.boxes, QStringList{"play record failed or have no record!"});
    QVERIFY(!panel.widget.playWidget()->isPlaying());
    // The end reply of the area stops the watch.
    reply(playbackReply(LOT_PlayBack_Stop, 0, kDevice, kChannel, panel.window()));
    QVERIFY(!panel.widget.playTimer()->isActive());
}

void EventVideoDetailTest::clipDownload()
{
    Recorder recorder;
    Panel panel;
    panel.widget.showEventInfo(storedAlarm(kDevice, kChannel, kTime));
    engine()->clearPosted();
    // Showing the event has already logged its own wait, which would otherwise stand in front of
    // the 200 expected from the download.
    recorder.waits.clear();
    EventPlayWidget *play = panel.widget.playWidget();
    QTest::mouseClick(play->downloadButton(), Qt::LeftButton);
    QCOMPARE(recorder.waits, QList<int>{200});
    const std::vector<Korv_Proto_t> downloads = posted(LOT_PlayBack_StartDownload);
    QCOMPARE(int(downloads.size()), 1);
    // The download takes a minute on each side of the alarm, 120 s in all, and so is much wider
    // than the 17 s that are played.
    const int64_t start = seconds(QStringLiteral("2026-01-05 09:59:00"));
    const int64_t stop = seconds(QStringLiteral("2026-01-05 10:01:00"));
    QCOMPARE(recordOf(downloads.front()).startTime, start);
    QCOMPARE(recordOf(downloads.front()).stopTime, stop);
    QString folder;
    GlobalDataCenter::instance()->videoFilePath(folder);
    QCOMPARE(QString::fromUtf8(downloads.front().text2), folder);
    QVERIFY(play->isSaving());
    // The mark follows the replies of that span only.
    reply(downloadReply(LOT_PlayBack_StartDownload, -1, kDevice, kChannel, start, stop + 1));
    // The mark is up since the click, and a failure whose stop time is one second off does not
    // take it down. isHidden() is used because the panel is never shown in this test, so
    // isVisible() would be false throughout.
    QVERIFY(!play->recordMark()->isHidden());
    reply(downloadReply(LOT_PlayBack_StartDownload, -1, kDevice, kChannel, start, stop));
    QVERIFY(play->recordMark()->isHidden());
    reply(downloadReply(LOT_PlayBack_StartDownload, 0, kDevice, kChannel, start, stop));
    QVERIFY(!play->recordMark()->isHidden());
    reply(downloadReply(LOT_PlayBack_StopDownload, 0, kDevice, kChannel, start, stop));
    QVERIFY(play->recordMark()->isHidden());
    // The stop reply took the mark down, so a new start reply brings it back before progress is
    // tested. At 60 it stays and nothing is posted.
    reply(downloadReply(LOT_PlayBack_StartDownload, 0, kDevice, kChannel, start, stop));
    reply(progressReply(60, kDevice, kChannel, start, stop));
    QVERIFY(!play->recordMark()->isHidden());
    QVERIFY(posted(LOT_PlayBack_StopDownload).empty());
    // On 100 the panel ends the download itself: it posts one stop for the same span and hides the
    // mark without waiting for the reply.
    reply(progressReply(100, kDevice, kChannel, start, stop));
    QVERIFY(play->recordMark()->isHidden());
    const std::vector<Korv_Proto_t> stops = posted(LOT_PlayBack_StopDownload);
    QCOMPARE(int(stops.size()), 1);
    QCOMPARE(recordOf(stops.front()).startTime, start);
    QCOMPARE(recordOf(stops.front()).stopTime, stop);
}

void EventVideoDetailTest::capture_data()
{
    QTest::addColumn<bool>("playing");
    QTest::newRow("playing") << true;
    QTest::newRow("not playing") << false;
}

void EventVideoDetailTest::capture()
{
    QFETCH(bool, playing);
    Recorder recorder;
    Panel panel;
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    panel.widget.showEventInfo(storedAlarm(kDevice, kChannel, kTime));
    // Whether a picture can be taken depends on the state the engine reports for this window. The
    // play button is not clicked in either row.
    if (playing) {
        PlayAnswer state;
        state.playing = 1;
        engine()->setState(1, panel.window(), state);
    }
    engine()->clearPosted();
    QTest::mouseClick(panel.widget.playWidget()->captureButton(), Qt::LeftButton);
    const std::vector<Korv_Proto_t> captures = posted(LOT_PlayBack_CapturePicture);
    QCOMPARE(int(captures.size()), playing ? 1 : 0);
    QCOMPARE(panel.widget.playWidget()->captureFlash()->isVisible(), playing);
    if (playing) {
        QString folder;
        GlobalDataCenter::instance()->captureFilePath(folder);
        // The request names the capture folder as UTF-8 text in text2, where the download request
        // carries its video folder.
        QCOMPARE(QString::fromUtf8(captures.front().text2), folder);
        QCOMPARE(captures.front().param1, panel.window());
    }
    // The timer starts even when nothing was captured and no flash is shown. Its tick hides the
    // flash, so in that row it changes nothing.
    QVERIFY(panel.widget.flashTimer()->isActive());
    QCOMPARE(panel.widget.flashTimer()->interval(), 300);
    panel.widget.flashTimer()->tick();
    QVERIFY(!panel.widget.playWidget()->captureFlash()->isVisible());
}

// The step column is how many seconds the reported time moves per tick. A stopTick of 5 is an
// early stop, by a stall at normal speed or by running past the clip. 21 means only the overall
// limit applies, which is also the case for a stall while paused, stepping or slower than 25
// frames.
void EventVideoDetailTest::playWatch_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("paused");
    QTest::addColumn<int>("stepping");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("stopTick");
    QTest::newRow("stalled at normal speed") << 0 << 0 << 0 << 25 << 5;
    QTest::newRow("stalled while paused, 20 ticks") << 0 << 1 << 0 << 25 << 21;
    QTest::newRow("stalled while stepping") << 0 << 0 << 1 << 25 << 21;
    QTest::newRow("stalled slower than normal") << 0 << 0 << 0 << 12 << 21;
    QTest::newRow("past 30 s of play") << 10 << 0 << 0 << 25 << 5;
    QTest::newRow("steady play, 20 ticks") << 1 << 0 << 0 << 25 << 21;
}

// Drives the watch by hand, one tick at a time, and notes the tick on which it stops its own
// timer. With step 10 the reported time is 30 s past the start at tick 4, which is still allowed,
// and 40 s at tick 5, which ends play. With step 0 the time first seen at tick 1 has repeated four
// times by tick 5.
void EventVideoDetailTest::playWatch()
{
    QFETCH(int, step);
    QFETCH(int, paused);
    QFETCH(int, stepping);
    QFETCH(int, rate);
    QFETCH(int, stopTick);
    Recorder recorder;
    Panel panel;
    panel.widget.showEventInfo(storedAlarm(kDevice, kChannel, kTime));
    panel.clickPlay();
    PlayAnswer state;
    state.playing = 1;
    state.paused = paused;
    state.stepping = stepping;
    state.frameRate = rate;
    engine()->setState(1, panel.window(), state);
    // No time reported yet: the watch has not started.
    for (int i = 0; i < 3; ++i)
        panel.widget.playTimer()->tick();
    // The clip begins 7 s before the alarm, so this is the first time a real playback would
    // report.
    const int64_t first = seconds(kTime) - 7;
    int stoppedAt = 0;
    // The bound of 30 keeps a watch that never stops from looping forever. stoppedAt then stays 0
    // and the comparison fails.
    for (int tick = 1; tick <= 30 && !stoppedAt; ++tick) {
        // The time has to be set before the tick, because the tick is what reads it.
        CCommon::instance()->SetPlaybackTime(panel.window(), first + step * (tick - 1));
        panel.widget.playTimer()->tick();
        if (!panel.widget.playTimer()->isActive())
            stoppedAt = tick;
    }
    // The three ticks before the first time count among the 20.
    QCOMPARE(stoppedAt, stopTick == 21 ? 18 : stopTick);
    QCOMPARE(int(posted(LOT_PlayBack_Stop).size()), 1);
    // Ending play posts a stop and a query close, one of each, so ticks and state changes must not
    // end it twice.
    QCOMPARE(int(posted(LOT_PlayBack_CloseQuery).size()), 1);
    QVERIFY(!panel.widget.playWidget()->isPlaying());
}

void EventVideoDetailTest::deviceOfflineAndDeleted()
{
    Recorder recorder;
    Panel panel;
    const EventDBInfo e = storedAlarm(kDevice, kChannel, kTime);
    panel.widget.showEventInfo(e);
    panel.clickPlay();
    PlayAnswer state;
    state.playing = 1;
    // The engine has to report this window as playing, so that the device message finds a playback
    // to stop.
    engine()->setState(1, panel.window(), state);
    engine()->clearPosted();
    // The same message for the other camera comes first and must leave this playback alone.
    reply(deviceAlarm(kLocalDevice, 22, 1));
    QVERIFY(posted(LOT_PlayBack_Stop).empty());
    reply(deviceAlarm(kDevice, 22, 1));
    QCOMPARE(int(posted(LOT_PlayBack_Stop).size()), 1);
    QVERIFY(!panel.widget.playTimer()->isActive());
    // Losing the device ends play but keeps the event on show. Only deletion of that device
    // empties the panel.
    QCOMPARE(panel.widget.shownEvent().id, e.id);
    recorder.waits.clear();
    panel.widget.deviceDeleted(kLocalDevice, true);
    QCOMPARE(panel.widget.shownEvent().id, e.id);
    panel.widget.deviceDeleted(kDevice, true);
    // Emptying the panel logs the same wait of 100 as showing an event does.
    QCOMPARE(recorder.waits, QList<int>{100});
    QCOMPARE(panel.widget.shownEvent().id, 0);
}

// The box holds 512 characters. 500 plus 20 inserted is 8 too many, and the cut falls on the
// inserted text: 12 of the 20 stay, the cursor ends at 250 + 12 = 262, and the 250 characters
// behind it are untouched. Cutting from the end of the text would pass the length check but lose
// what the user had already written.
void EventVideoDetailTest::descriptionLength()
{
    Panel panel;
    QTextEdit *box = panel.widget.descriptionBox();
    box->setPlainText(QString(500, QLatin1Char('a')));
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(250);
    box->setTextCursor(cursor);
    box->insertPlainText(QString(20, QLatin1Char('b')));
    QCOMPARE(box->toPlainText().size(), 512);
    QCOMPARE(box->toPlainText().count(QLatin1Char('b')), 12);
    QCOMPARE(box->textCursor().position(), 262);
    QVERIFY(box->toPlainText().endsWith(QString(250, QLatin1Char('a'))));
}

// The moc file is included below because the Q_OBJECT class is declared in this source file rather
// than in a header. Without it the class would have no meta-object code to link.
EVENTVIDEO_TEST_MAIN(EventVideoDetailTest)
#include "tst_eventvideo_detail.moc"

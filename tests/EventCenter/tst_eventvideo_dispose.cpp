// The dispose dialog over the fake engine and a fresh event store: "OK" by result and
// person, the cut of the typed texts, "Update", the two video tabs and closing, what the form
// shows of the device and channel, the picture, and a store that refuses the change.

#include "EventVideoTest.h"

#include "DealwithTabWidget.h"
#include "EventDealwithWidget.h"

#include "Managers/MessageCenter.h"
#include "Players/EventRealvideoWidget.h"
#include "Players/EventRecordvideoWidget.h"
#include "Players/EventVideoArea.h"
#include "Widgets/PushButton.h"
#include "Widgets/TickTimer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>

using namespace eventvideotest;

namespace {

constexpr int kDevice = 5;
constexpr int kChannel = 1;
const QString kTime = QStringLiteral("2026-01-05 10:00:00");

// The dialog with a stored, marked event of that level set, as the alarm table opens it.
struct Dialog
{
    // The dialog is its child, so it goes with this widget when a Dialog leaves scope and needs no
    // delete of its own.
    QWidget table;
    DealwithTabWidget *dialog;
    // The test's own copy of the event. Its id is the key for reading the row back, and its
    // address goes to setEvent again when a test reopens the dialog or changes a field.
    EventDBInfo stored;

    explicit Dialog(int level = 2)
    {
        dialog = new DealwithTabWidget(&table);
        stored = storedAlarm(kDevice, kChannel, kTime, 3, level);
        // The mark starts at 1 so that a cleared mark shows as a change. It is written to the
        // store before setEvent, so the dialog starts from the same values as the row.
        stored.marked = 1;
        SqlEventDatabase::instance()->modifyEvent(stored, false);
        dialog->setEvent(&stored);
        dialog->show();
    }
    EventDealwithWidget *form() const { return dialog->form(); }
    // Reads the column from the store, not from the form or from "stored", so a check sees what
    // was really saved.
    int stateOf(const char *column) const
    {
        return storedValue(QLatin1String(column), stored.id).toInt();
    }
};

} // namespace

// Each test builds its own Recorder and dialog. Qt Test pairs a slot ending in "_data" with the
// test of the same name and runs that test once for each row.
class EventVideoDisposeTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void okByResultAndPerson_data();
    void okByResultAndPerson();
    void textsCutOnCharacters();
    void failedStoreKeepsTheForm();
    void update_data();
    void update();
    void tabsStartAndStopTheViews();
    void closingFromRecord();
    void deviceAndChannelShown();
    void pictureFillsTheLabel();
    void fullScreenToggles();
};

// Qt Test calls this before each test and before each data row, so no row sees an event, a plan or
// a refused update left by the one before it.
void EventVideoDisposeTest::init()
{
    freshSite();
    eventtest::freshEventStore();
    eventtest::freshPlans();
    addCamera(kDevice, QStringLiteral("cam-lobby"), 0);
}

// Runs once after the last test, because these singletons are shared by all the tests in the
// program.
void EventVideoDisposeTest::cleanupTestCase()
{
    EventPlanManage::destroyInstance();
    MessageCenter::destroyInstance();
    SqlEventDatabase::release();
}

// The results 100 and 1001 need a person, while 0 and 1002 are stored without one. Marked is the
// value expected in the store after the click: the event starts at 1, a refused "OK" leaves it
// there, and only 1001 and 1002 bring it to 0 once they are stored.
void EventVideoDisposeTest::okByResultAndPerson_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("person");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("marked");
    QTest::newRow("Alarm Receipt without person") << 100 << "" << false << 1;
    QTest::newRow("Disposed without person") << 1001 << "" << false << 1;
    QTest::newRow("Not Receipt without person") << 0 << "" << true << 1;
    QTest::newRow("Ignored without person") << 1002 << "" << true << 0;
    QTest::newRow("Alarm Receipt keeps the mark") << 100 << "Li Wei" << true << 1;
    QTest::newRow("Disposed clears the mark") << 1001 << "Li Wei" << true << 0;
}

void EventVideoDisposeTest::okByResultAndPerson()
{
    QFETCH(int, result);
    QFETCH(QString, person);
    QFETCH(bool, stored);
    QFETCH(int, marked);
    Recorder recorder;
    Dialog d;
    d.form()->selectResult(result);
    d.form()->personEdit()->setText(person);
    d.form()->contactEdit()->setText(QStringLiteral("ext 4711"));
    d.form()->opinionEdit()->setPlainText(QStringLiteral("checked on site"));
    // Spied on only after the form is filled, so the count is that of the click alone.
    QSignalSpy closed(d.form(), &EventDealwithWidget::closeMe);
    d.form()->okButton()->click();
    // A refused "OK" gives exactly one box and a stored one gives none. The row thus fails on a
    // second message as well as on a missing one.
    QCOMPARE(recorder.boxes,
             stored ? QStringList() : QStringList{QStringLiteral("person must be offered!")});
    QCOMPARE(closed.count(), stored ? 1 : 0);
    QCOMPARE(d.dialog->isVisible(), !stored);
    // A stored event gets dealstate 100 whatever the result. This is what tells "Not Receipt" from
    // a refused change: both leave dealresult at 0, but only the stored one has moved dealstate
    // from 0 to 100.
    QCOMPARE(d.stateOf("dealstate"), stored ? 100 : 0);
    QCOMPARE(d.stateOf("dealresult"), stored ? result : 0);
    QCOMPARE(d.stateOf("marked"), marked);
    if (stored) {
        // In the rows without a person this expects an empty text, so nothing may be filled in for
        // the missing name.
        QCOMPARE(storedValue(QStringLiteral("deal_man"), d.stored.id).toString(), person);
        QCOMPARE(storedValue(QStringLiteral("link_info"), d.stored.id).toString(),
                 QStringLiteral("ext 4711"));
        QCOMPARE(storedValue(QStringLiteral("dealview"), d.stored.id).toString(),
                 QStringLiteral("checked on site"));
    }
}

// The limits count bytes of the encoded text, but a cut may only fall between characters. One, two
// and three-byte characters show both sides of that rule.
void EventVideoDisposeTest::textsCutOnCharacters()
{
    Recorder recorder;
    Dialog d;
    // 40 bytes of two-byte characters: 31 bytes would split the sixteenth.
    d.form()->personEdit()->setText(QString(20, QChar(0x00e9)));
    d.form()->contactEdit()->setText(QString(40, QLatin1Char('7')));
    d.form()->opinionEdit()->setPlainText(QString(300, QChar(0x4e2d)));
    // Result 100 is one that needs a person, and the long name given above satisfies it, so the
    // click does reach the store.
    d.form()->selectResult(100);
    d.form()->okButton()->click();
    // Fifteen characters take 30 bytes and the last of the 31 stays unused, because the next
    // character would need 32.
    QCOMPARE(storedValue(QStringLiteral("deal_man"), d.stored.id).toString(),
             QString(15, QChar(0x00e9)));
    // One-byte digits can use the limit to the full, so 40 typed digits leave exactly 31.
    QCOMPARE(storedValue(QStringLiteral("link_info"), d.stored.id).toString(),
             QString(31, QLatin1Char('7')));
    // Three bytes a character: 170 of them fill 510 of the 511 bytes.
    QCOMPARE(storedValue(QStringLiteral("dealview"), d.stored.id).toString(),
             QString(170, QChar(0x4e2d)));
}

void EventVideoDisposeTest::failedStoreKeepsTheForm()
{
    Recorder recorder;
    Dialog d;
    // This has to come after the Dialog, whose constructor itself updates the stored event to set
    // the mark.
    refuseEventUpdates();
    d.form()->selectResult(1001);
    d.form()->personEdit()->setText(QStringLiteral("Li Wei"));
    QSignalSpy closed(d.form(), &EventDealwithWidget::closeMe);
    d.form()->okButton()->click();
    QCOMPARE(recorder.boxes, QStringList{QStringLiteral("The event could not be saved!")});
    // Without closeMe the dialog stays open with the typed person and the chosen result, so the
    // user can press "OK" again without typing anything twice.
    QCOMPARE(closed.count(), 0);
    QVERIFY(d.dialog->isVisible());
    QCOMPARE(d.form()->personEdit()->text(), QStringLiteral("Li Wei"));
    QCOMPARE(d.form()->selectedResult(), 1001);
    // The row keeps the result it had before the click, not the 1001 still selected in the form.
    QCOMPARE(d.stateOf("dealresult"), 0);
}

// Level 2 is raised to 3 and announced once. Level 4 is already above that, so "Update" must
// neither lower it nor announce a change.
void EventVideoDisposeTest::update_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("announcements");
    QTest::newRow("normal to important") << 2 << 3 << 1;
    QTest::newRow("alarm stays") << 4 << 4 << 0;
}

void EventVideoDisposeTest::update()
{
    QFETCH(int, level);
    QFETCH(int, stored);
    QFETCH(int, announcements);
    Recorder recorder;
    Dialog d(level);
    // Created after the Dialog, so that storing and marking the event there does not count as an
    // announcement.
    QSignalSpy changed(CCommon::instance(), &CCommon::signalEventChanged);
    d.form()->updateButton()->click();
    QCOMPARE(changed.count(), announcements);
    QCOMPARE(d.stateOf("alarmlevel"), stored);
    // Unlike "OK", "Update" leaves the dialog open and asks for no person, although the field is
    // empty here.
    QVERIFY(d.dialog->isVisible());
    QVERIFY(recorder.boxes.isEmpty());
}

void EventVideoDisposeTest::tabsStartAndStopTheViews()
{
    Recorder recorder;
    Dialog d;
    // The two areas have handles of their own. They come back as param1 of the requests and show
    // which view a start or stop was meant for.
    const int live = d.dialog->liveView()->videoArea()->handle();
    const int record = d.dialog->recordView()->videoArea()->handle();
    engine()->clearPosted();
    // Choosing the tab is enough to open the live view, with no click on play.
    d.dialog->tabs()->setCurrentIndex(DealwithTabWidget::MonitorTab);
    const std::vector<Korv_Proto_t> opened = posted(LOT_Real_StartPlay);
    QCOMPARE(int(opened.size()), 1);
    QCOMPARE(opened.front().param1, live);
    // The event counts channels from 1 and the request from 0, so channel 1 is asked for as 0.
    QCOMPARE(opened.front().count, kChannel - 1);
    engine()->clearPosted();
    d.dialog->tabs()->setCurrentIndex(DealwithTabWidget::RecordTab);
    QCOMPARE(int(posted(LOT_Real_StopPlay).size()), 1);
    QCOMPARE(posted(LOT_Real_StopPlay).front().param1, live);
    // The record view only receives the event when its tab is chosen. Its clip starts with the
    // play click below.
    QCOMPARE(d.dialog->recordView()->event().id, d.stored.id);
    d.dialog->recordView()->onClickedPlay();
    QCOMPARE(int(posted(LOT_PlayBack_StartByTime).size()), 1);
    QCOMPARE(posted(LOT_PlayBack_StartByTime).front().param1, record);
    engine()->clearPosted();
    // Leaving the record tab has to stop the clip, or it would go on playing behind the form.
    d.dialog->tabs()->setCurrentIndex(DealwithTabWidget::HandleTab);
    const std::vector<Korv_Proto_t> stopped = posted(LOT_PlayBack_Stop);
    QCOMPARE(int(stopped.size()), 1);
    QCOMPARE(stopped.front().param1, record);
}

void EventVideoDisposeTest::closingFromRecord()
{
    Recorder recorder;
    Dialog d;
    d.dialog->tabs()->setCurrentIndex(DealwithTabWidget::RecordTab);
    d.dialog->recordView()->onClickedPlay();
    engine()->clearPosted();
    // Closing goes straight from the record tab, with no tab change first, so the exit path itself
    // has to stop the clip and its timer.
    QTest::mouseClick(d.dialog->exitButton(), Qt::LeftButton);
    QVERIFY(!d.dialog->isVisible());
    QVERIFY(!posted(LOT_PlayBack_Stop).empty());
    QCOMPARE(posted(LOT_PlayBack_Stop).front().param1,
             d.dialog->recordView()->videoArea()->handle());
    QVERIFY(!d.dialog->recordView()->playTimer()->isActive());
    // The next opening shows the form.
    d.dialog->setEvent(&d.stored);
    d.dialog->show();
    QCOMPARE(d.dialog->tabs()->currentIndex(), int(DealwithTabWidget::HandleTab));
    QCOMPARE(d.dialog->fullScreenButton()->picName(), QStringLiteral(":/singleScreen/fullscreen"));
}

void EventVideoDisposeTest::deviceAndChannelShown()
{
    Recorder recorder;
    addCamera(8, QStringLiteral("north-perimeter-fence-camera-number-eight"), 0);
    DealwithTabWidget dialog;
    // Device 77 is not registered, so there is no name to show and its number stands in for it, in
    // the text and in the tooltip.
    const EventDBInfo unknown = alarmEvent(3, 77, 1, kTime);
    dialog.setEvent(&unknown);
    QCOMPARE(dialog.form()->deviceValue()->text(), QStringLiteral("77"));
    QCOMPARE(dialog.form()->deviceValue()->toolTip(), QStringLiteral("77"));
    QCOMPARE(dialog.form()->timeValue()->text(), kTime);
    const EventDBInfo known = alarmEvent(4, 8, 2, kTime);
    dialog.setEvent(&known);
    const QString name = QStringLiteral("north-perimeter-fence-camera-number-eight");
    QCOMPARE(dialog.form()->deviceValue()->toolTip(), name);
    // The long name is cut with an ellipsis to fit kElideWidth pixels, while the tooltip keeps it
    // whole.
    QVERIFY(dialog.form()->deviceValue()->text().endsWith(QChar(0x2026)));
    QVERIFY(dialog.form()->deviceValue()->fontMetrics().horizontalAdvance(
                dialog.form()->deviceValue()->text()) <= EventDealwithWidget::kElideWidth);
    const QString channel = EventPlanManage::instance()->alarmSourceName(8, 2, 3);
    QCOMPARE(dialog.form()->channelValue()->toolTip(), channel);
    QCOMPARE(dialog.form()->typeValue()->text(), EventPlanManage::instance()->alarmTypeName(3));
    // For this event the details line repeats the name of the alarm type.
    QCOMPARE(dialog.form()->detailsValue()->text(), EventPlanManage::instance()->alarmTypeName(3));
}

void EventVideoDisposeTest::pictureFillsTheLabel()
{
    Recorder recorder;
    Dialog d;
    // The label is grabbed below, so the window must be laid out and on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(d.dialog));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0xd0, 0x40, 0x20));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("dispose.png"));
    QVERIFY(picture.save(path));
    QLabel *label = d.form()->pictureLabel();
    QCOMPARE(label->grab().toImage().pixelColor(10, 10), QColor(Qt::black));
    // Only the test's copy gets the path and the row in the store is left as it is, so the picture
    // has to come from the event handed to setEvent.
    storetest::setText(d.stored.picture, path);
    d.dialog->setEvent(&d.stored);
    // The picture is one plain colour, so this pixel matches however the 40 x 30 image is scaled
    // to the label.
    QCOMPARE(label->grab().toImage().pixelColor(10, 10), QColor(0xd0, 0x40, 0x20));
}

void EventVideoDisposeTest::fullScreenToggles()
{
    Recorder recorder;
    Dialog d;
    QTest::mouseClick(d.dialog->fullScreenButton(), Qt::LeftButton);
    // The button shows what the next click will do: "normalize" while full screen, "fullscreen"
    // otherwise.
    QCOMPARE(d.dialog->fullScreenButton()->picName(), QStringLiteral(":/singleScreen/normalize"));
    QTest::mouseClick(d.dialog->fullScreenButton(), Qt::LeftButton);
    QCOMPARE(d.dialog->fullScreenButton()->picName(), QStringLiteral(":/singleScreen/fullscreen"));
}

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it.
EVENTVIDEO_TEST_MAIN(EventVideoDisposeTest)
#include "tst_eventvideo_dispose.moc"

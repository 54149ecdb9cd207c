// The playback page's search panel, its section titles and the search condition: what the
// panel refuses and with which message, what it hands the page, folding, the cut and download
// buttons with and without the download right, and the reset.

#include "PlaybackPageTest.h"

#include "ContentTitleWidget.h"
#include "Downloads/DownloadFinishedWidget.h"
#include "Downloads/VideoDownloadWidget.h"
#include "RecordSearchCond.h"

#include "MainWindowPointer.h"
#include "Widgets/PushButton.h"
#include "Widgets/ViewWidget.h"

#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>

using namespace playbacktest;

Q_DECLARE_METATYPE(QMargins)

namespace {

constexpr int kPlanView = 12;

// Counts the focus each edit takes.
class FocusCounter : public QObject
{
public:
    // Each FocusIn event raises the count of the widget that receives it. Other event types pass
    // through without changing anything.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            ++counts[watched];
        // Returning false lets the event go on to the edit, so counting focus does not stop the
        // edit from taking it.
        return false;
    }
    // The counts are keyed by the watched object. An edit that never took focus has no entry, and
    // value() then gives 0, which the searchInput checks read as no focus.
    QHash<QObject *, int> counts;
};

// A sender of conditions through a queued connection.
class ConditionSender : public QObject
{
    Q_OBJECT
signals:
    // The condition is wrapped in a QVariant, a type Qt can copy into a queued event. The receiver
    // therefore gets its own copy once the event loop runs.
    void send(QVariant cond);
};

} // namespace

// Tests of one DeviceVideoWidget, driven through its buttons and slots and observed through its
// signals. The engine, the site and one plan view are set up once for the class, while init()
// builds a new panel for each test function and each data row, so ticks, folding and spans do not
// carry over. Messages are collected by the hook instead of being waited for, which lets a test
// compare the complete list of texts.
class PlaybackPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void searchInput_data();
    void searchInput();
    void cutAndDownNeedTheDownloadRight();
    void downOpensAndHidesTheManager();
    void newTasksAreKeptAsCopies();
    void folding_data();
    void folding();
    void resetConditions();
    void sectionTitle();
    void defaultCondition();
    void conditionTravelsThroughQueuedSignals();

private:
    std::unique_ptr<DeviceVideoWidget> m_panel;
    std::unique_ptr<QWidget> m_main;
};

// Runs once, before the first init(), so the site and the plan view with id 12 are already there
// when the first panel is built. The plan view rows of searchInput and resetConditions select that
// view through itemOf(kPlanView).
void PlaybackPanelTest::initTestCase()
{
    installEngine();
    hookMessageBox();
    registerSite();
    PlanViewDBInfo view;
    view.planviewId = kPlanView;
    view.switchState = 0;
    view.name = QStringLiteral("Gate");
    view.wndNum = 4;
    CCommon::instance()->AddPlanView(view);
    // defaultCondition looks the type up by name, and QMetaType::type() finds just those names
    // that have been registered.
    RecordSearchCond::registerMetaType();
}

void PlaybackPanelTest::init()
{
    messages().clear();
    // A test that withdraws the right may fail and return before giving it back, so each test
    // starts by granting it again.
    grantDownloads(true);
    m_panel = std::make_unique<DeviceVideoWidget>();
    m_panel->resize(230, 640);
    m_panel->show();
    // Qt sends FocusIn to widgets of the active window, so the focus counts in searchInput depend
    // on this panel being active. The wait below makes sure of it before a test begins.
    QApplication::setActiveWindow(m_panel.get());
    QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
}

// Runs after failed tests too. The panel goes first, and the main window pointer is cleared before
// the widget behind it is deleted, so the pointer never refers to a dead widget.
void PlaybackPanelTest::cleanup()
{
    m_panel.reset();
    setMainWindow(nullptr);
    m_main.reset();
}

// An empty message marks a row whose search must pass. The two focus columns tell which edits must
// take focus during the click, which is how the panel points at the wrong time.
void PlaybackPanelTest::searchInput_data()
{
    QTest::addColumn<bool>("planMode");
    QTest::addColumn<int>("ticked");
    QTest::addColumn<bool>("planSelected");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("stop");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("focusStart");
    QTest::addColumn<bool>("focusStop");

    const QDateTime d0 = at(0, 0), d1 = at(0, 23, 59, 59);
    const QDateTime before1970(QDate(1969, 12, 31), QTime(23, 0));
    // This row and the next fix the limit on both sides: 37 ticked channels are refused and 36 are
    // accepted.
    QTest::newRow("37 channels") << false << 37 << false << d0 << d1
                                 << "Unsupport great than 36 channels!" << false << false;
    QTest::newRow("36 channels pass") << false << 36 << false << d0 << d1 << "" << false << false;
    // The channel check comes before any time check.
    QTest::newRow("no channel, bad times") << false << 0 << false << before1970 << before1970
                                           << "Select channel,please!" << false << false;
    // Only the start is out of range here, so the start edit alone takes focus. The next row
    // spoils both times: both edits must then take focus, yet there is still a single message.
    QTest::newRow("start before 1970") << false << 2 << false << before1970 << d1
                                       << "Time is not a valid time!" << true << false;
    QTest::newRow("both before 1970") << false << 2 << false << before1970 << before1970
                                      << "Time is not a valid time!" << true << true;
    // A span of zero length is refused, so the stop must be strictly later than the start. The
    // focus goes to the stop edit.
    QTest::newRow("start equals stop") << false << 2 << false << d0 << d0
                                       << "End time must be greater than start time!" << false
                                       << true;
    // Forty days pass here, while the plan view rows below refuse eleven.
    QTest::newRow("channel mode has no day limit") << false << 2 << false << at(0, 0)
                                                   << at(40, 0) << "" << false << false;
    // Plan view rows tick no channel, since that mode asks for a selected view instead.
    QTest::newRow("plan view: none selected") << true << 0 << false << d0 << d1
                                              << "Select view,please!" << false << false;
    // The plan view text ends in two exclamation marks and the channel mode text in one. The test
    // compares whole strings, so the difference counts.
    QTest::newRow("plan view: start equals stop")
        << true << 0 << true << d0 << d0 << "End time must be greater than start time!!"
        << false << true;
    // From 23:00 on day 0 to 00:30 on day 10 the dates are ten apart, though just 9 days and 1.5
    // hours have elapsed.
    QTest::newRow("plan view: ten calendar days pass")
        << true << 0 << true << at(0, 23) << at(10, 0, 30) << "" << false << false;
    // One date further, to 00:30 on day 11, makes 10 days and 1.5 hours. That is refused, and the
    // focus goes to the start edit.
    QTest::newRow("plan view: eleven days")
        << true << 0 << true << at(0, 23) << at(11, 0, 30)
        << "Time between start and stop must less than 10 days!" << true << false;
}

// Sets the panel up from the row, clicks the search button, then checks either the one signal of
// an accepted search or the one message of a refused search, and finally the focus.
void PlaybackPanelTest::searchInput()
{
    QFETCH(bool, planMode);
    QFETCH(int, ticked);
    QFETCH(bool, planSelected);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, stop);
    QFETCH(QString, message);
    QFETCH(bool, focusStart);
    QFETCH(bool, focusStop);

    tickChannels(m_panel.get(), kRecorder, 1, ticked);
    // Folding the device tree is what switches the panel to plan view mode, as the mode column of
    // folding_data shows.
    if (planMode)
        m_panel->CollapseOrgTree();
    if (planSelected)
        m_panel->planViewList()->setCurrentItem(m_panel->planViewList()->itemOf(kPlanView));
    setSpan(m_panel.get(), start, stop);
    // The focus is parked on the button before the filters are installed. An edit that already had
    // focus would get no new FocusIn, and focus changes made during setup must not be counted.
    m_panel->searchButton()->setFocus();
    FocusCounter focus;
    m_panel->startEdit()->installEventFilter(&focus);
    m_panel->stopEdit()->installEventFilter(&focus);
    QSignalSpy reset(m_panel.get(), &DeviceVideoWidget::signalResetTimelineHistory);
    QSignalSpy searched(m_panel.get(), &DeviceVideoWidget::onSignalSearchRecord);
    QSignalSpy planSearched(m_panel.get(), &DeviceVideoWidget::planviewDoubleClicked);

    QTest::mouseClick(m_panel->searchButton(), Qt::LeftButton);

    // A refused search has still reset the time line first.
    QCOMPARE(reset.count(), 1);
    // An accepted search emits exactly one of the two signals, depending on the mode, and shows no
    // message.
    if (message.isEmpty()) {
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(QLatin1Char('|'))));
        if (planMode) {
            QCOMPARE(planSearched.count(), 1);
            QCOMPARE(planSearched.first().first().toString(), QStringLiteral("0000123"));
            QCOMPARE(searched.count(), 0);
        } else {
            QCOMPARE(searched.count(), 1);
            const auto cond = searched.first().first().value<RecordSearchCond>();
            // The condition must hold as many channels as were ticked, which is 36 in the boundary
            // row.
            QCOMPARE(cond.channelList.size(), ticked);
            QCOMPARE(cond.searchType, 0);
            QCOMPARE(cond.fileType, 1);
            // The times travel as whole seconds since the epoch. The cast gives both sides of the
            // comparison the same type, as QCOMPARE needs.
            QCOMPARE(qint64(cond.startTime), start.toSecsSinceEpoch());
            QCOMPARE(qint64(cond.stopTime), stop.toSecsSinceEpoch());
        }
    } else {
        // Comparing the whole list proves that the checks stop at the first failure: a second
        // message would make the lists differ.
        QCOMPARE(messages(), QStringList{message});
        QCOMPARE(searched.count() + planSearched.count(), 0);
    }
    // Compares whether focus was taken, not how often, because one refusal may move the focus more
    // than once.
    QCOMPARE(focus.counts.value(m_panel->startEdit()) > 0, focusStart);
    QCOMPARE(focus.counts.value(m_panel->stopEdit()) > 0, focusStop);
}

// Calls the two handlers directly, first without the right and then with it. A refused call must
// leave the flag, the button text, the manager and both signals untouched.
void PlaybackPanelTest::cutAndDownNeedTheDownloadRight()
{
    grantDownloads(false);
    QSignalSpy cut(m_panel.get(), &DeviceVideoWidget::onSignalCutRecord);
    QSignalSpy down(m_panel.get(), &DeviceVideoWidget::onSignalDownRecord);
    m_panel->onClickCutRecord();
    m_panel->onClickDownRecord();
    QCOMPARE(messages(), QStringList({QStringLiteral("you have not the download right!"),
                                      QStringLiteral("you have not the download right!")}));
    QVERIFY(!m_panel->cutFlag());
    QCOMPARE(m_panel->cutButton()->text(), QStringLiteral("Cut"));
    QVERIFY(!m_panel->downloadManager()->isVisible());
    QCOMPARE(cut.count() + down.count(), 0);

    grantDownloads(true);
    m_panel->onClickCutRecord();
    QVERIFY(m_panel->cutFlag());
    QCOMPARE(m_panel->cutButton()->text(), QStringLiteral("CutOk"));
    // The spy has been listening since before the refused calls, so a count of 1 also confirms
    // that the refusal emitted nothing.
    QCOMPARE(cut.count(), 1);
    QCOMPARE(cut.first().first().toBool(), true);
    // The reset must bring back both the flag and the button text, as they are changed together.
    m_panel->resetCutButton();
    QVERIFY(!m_panel->cutFlag());
    QCOMPARE(m_panel->cutButton()->text(), QStringLiteral("Cut"));
}

void PlaybackPanelTest::downOpensAndHidesTheManager()
{
    // The manager is centred over the main window, so the test supplies one with a known geometry.
    m_main = std::make_unique<QWidget>();
    m_main->setGeometry(100, 60, 1200, 900);
    setMainWindow(m_main.get());
    VideoDownloadWidget *manager = m_panel->downloadManager();
    QCOMPARE(manager->size(), QSize(640, 480));
    QVERIFY(manager->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(manager->windowModality(), Qt::ApplicationModal);
    QSignalSpy down(m_panel.get(), &DeviceVideoWidget::onSignalDownRecord);
    // Reloads are compared with this baseline because the finished view may have loaded before the
    // first opening.
    const int loadsBefore = manager->finishedView()->reloadCount();

    // Two rounds show that hiding does not reload: after the second opening the count is the
    // baseline plus 2, one for each opening.
    for (int opening = 1; opening <= 2; ++opening) {
        // Leaves the manager on its second page, so that finding index 0 afterwards shows that
        // opening it goes back to the first.
        manager->setCurrentIndex(1);
        m_panel->onClickDownRecord();
        QVERIFY(manager->isVisible());
        QCOMPARE(manager->currentIndex(), 0);
        QCOMPARE(manager->finishedView()->reloadCount(), loadsBefore + opening);
        // With a 1200 by 900 window at (100, 60) and a 640 by 480 manager, this gives 100 + 280 =
        // 380 and 60 + 210 = 270.
        QCOMPARE(manager->pos(), QPoint(100 + (1200 - 640) / 2, 60 + (900 - 480) / 2));
        m_panel->onClickDownRecord();
        QVERIFY(!manager->isVisible());
    }
    // The signal goes out on each of the four calls, whether the call shows the manager or hides
    // it.
    QCOMPARE(down.count(), 4);
}

// Hands over the same TaskDownInfo object twice with changes in between. The first kept task must
// still have id 1, which fails if the manager refers to the caller's object.
void PlaybackPanelTest::newTasksAreKeptAsCopies()
{
    TaskDownInfo task;
    task.taskId = 1;
    m_panel->newDownloadTask(task);
    task.taskId = 2;
    task.stopTime = task.stopTime.addSecs(60); // another span: the same span is one task
    m_panel->newDownloadTask(task);
    const QList<TaskDownInfo> kept = m_panel->downloadManager()->tasks();
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).taskId, 1);
    QCOMPARE(kept.at(1).taskId, 2);
}

// The four slots lead to two layouts: expanding the tree or collapsing the view list shows the
// tree in mode 0, and the other two show the list in mode 1. The other title is the one the slot
// does not belong to; it must follow along.
void PlaybackPanelTest::folding_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("treeShown");
    QTest::addColumn<QString>("otherTitle");
    QTest::addColumn<bool>("otherExpanded");
    QTest::addColumn<int>("mode");
    QTest::newRow("expand org tree") << "ExpandOrgTree" << true << "view" << false << 0;
    QTest::newRow("collapse org tree") << "CollapseOrgTree" << false << "view" << true << 1;
    QTest::newRow("expand view list") << "ExpandViewList" << false << "org" << false << 1;
    QTest::newRow("collapse view list") << "CollapseViewList" << true << "org" << true << 0;
}

void PlaybackPanelTest::folding()
{
    QFETCH(QString, slot);
    QFETCH(bool, treeShown);
    QFETCH(QString, otherTitle);
    QFETCH(bool, otherExpanded);
    QFETCH(int, mode);
    // Start from the opposite state, so that each row changes something.
    if (treeShown)
        m_panel->ExpandViewList();
    // The slot is called by name, and the result is false if no such slot can be invoked. The
    // temporary byte array lives until the end of the full expression, so the pointer stays valid
    // during the call.
    QVERIFY(QMetaObject::invokeMethod(m_panel.get(), slot.toLatin1().constData()));
    QCOMPARE(m_panel->deviceTree()->isVisible(), treeShown);
    QCOMPARE(m_panel->planViewList()->isVisible(), !treeShown);
    ContentTitleWidget *other =
        otherTitle == QLatin1String("org") ? m_panel->orgTitle() : m_panel->viewTitle();
    QCOMPARE(other->isExpanded(), otherExpanded);
    QCOMPARE(m_panel->mode(), mode);
    // The second item of the parent's layout is itself a layout. Its left margin is 5 while the
    // tree is shown and 0 while it is hidden.
    const int treeMargin = m_panel->deviceTree()->parentWidget()->layout()->itemAt(1)
                               ->layout()->contentsMargins().left();
    QCOMPARE(treeMargin, treeShown ? 5 : 0);
}

// First moves each condition away from its default: ticks, the view list and its selection, the
// span and the cut flag. A reset that forgets one of them is then noticed.
void PlaybackPanelTest::resetConditions()
{
    tickChannels(m_panel.get(), kRecorder, 1, 3);
    m_panel->ExpandViewList();
    m_panel->planViewList()->setCurrentItem(m_panel->planViewList()->itemOf(kPlanView));
    setSpan(m_panel.get(), at(-3, 8), at(-2, 9));
    m_panel->onClickCutRecord();
    QVERIFY(m_panel->cutFlag());

    // The clock jumps to 01:00 on day 5, after the panel was built. The expected span is the whole
    // of day 5, so the reset has to read the clock again instead of reusing the day of
    // construction.
    lumora::ScopedManualClock clock(kToday + 5 * 86400 + 3600);
    m_panel->resetConditions();
    QList<ChannelInfo> checked;
    m_panel->deviceTree()->getCheckedChannels(checked, true);
    QVERIFY(checked.isEmpty());
    QVERIFY(!m_panel->planViewList()->currentItem());
    QCOMPARE(m_panel->startEdit()->dateTime(), at(5, 0, 0, 0));
    QCOMPARE(m_panel->stopEdit()->dateTime(), at(5, 23, 59, 59));
    QVERIFY(m_panel->deviceTree()->isVisible());
    QVERIFY(!m_panel->planViewList()->isVisible());
    QVERIFY(!m_panel->viewTitle()->isExpanded());
    QCOMPARE(m_panel->mode(), 0);
    QVERIFY(!m_panel->cutFlag());
    QCOMPARE(m_panel->cutButton()->text(), QStringLiteral("Cut"));
}

// The button shows ">" while the section is expanded and "<" while it is collapsed. Setting the
// state from code changes the text and picture silently, whereas a user's click or release also
// emits a signal.
void PlaybackPanelTest::sectionTitle()
{
    ContentTitleWidget title;
    title.resize(200, 26);
    title.show();
    QCOMPARE(title.toggleButton()->text(), QStringLiteral(">"));
    QSignalSpy expanded(&title, &ContentTitleWidget::ExpandContent);
    QSignalSpy collapsed(&title, &ContentTitleWidget::CollapseContent);

    title.setExpanded(false);
    QCOMPARE(title.toggleButton()->text(), QStringLiteral("<"));
    QCOMPARE(title.toggleButton()->picName(), QStringLiteral(":/iconButton/icon-down"));
    // No signal may come from setExpanded(), so callers can adjust a title without setting off the
    // folding slots.
    QCOMPARE(expanded.count() + collapsed.count(), 0);

    // The button's click arrives queued.
    QTest::mouseClick(title.toggleButton(), Qt::LeftButton);
    // Nothing has arrived right after the click. The next line runs the event loop until the
    // queued call is delivered.
    QCOMPARE(expanded.count(), 0);
    QTRY_COMPARE(expanded.count(), 1);
    QCOMPARE(title.toggleButton()->text(), QStringLiteral(">"));
    QCOMPARE(title.toggleButton()->picName(), QStringLiteral(":/iconButton/icon-up"));

    // A left release anywhere on the title toggles at once.
    QTest::mouseRelease(title.titleLabel(), Qt::LeftButton);
    QCOMPARE(collapsed.count(), 1);
    QCOMPARE(title.toggleButton()->text(), QStringLiteral("<"));
    QTest::mouseRelease(&title, Qt::RightButton);
    // The total is still the one expansion and the one collapse from before, so the right button
    // toggles nothing.
    QCOMPARE(expanded.count() + collapsed.count(), 2);
}

void PlaybackPanelTest::defaultCondition()
{
    const RecordSearchCond cond;
    QCOMPARE(cond.searchType, 0);
    QVERIFY(cond.channelList.isEmpty());
    QCOMPARE(cond.startTime, 0u);
    QCOMPARE(cond.stopTime, 0u);
    QCOMPARE(cond.wndIndex + cond.deviceId + cond.channel + cond.fileType, 0);
    QVERIFY(QMetaType::type("RecordSearchCond") != QMetaType::UnknownType);
}

// Sends a fully filled condition through a queued connection and compares what arrives, which
// covers the QVariant conversion and the equality operators together.
void PlaybackPanelTest::conditionTravelsThroughQueuedSignals()
{
    RecordSearchCond cond;
    cond.searchType = 1;
    ChannelInfo channel;
    channel.myDevice = kRecorder;
    channel.waynum = 5;
    channel.name = QStringLiteral("nvr-5");
    cond.channelList = {channel};
    cond.wndIndex = 3;
    cond.deviceId = kRecorder;
    cond.channel = 5;
    cond.startTime = 4000000000u; // beyond the signed 32-bit range
    cond.stopTime = 4000003600u;
    cond.fileType = 2;

    ConditionSender sender;
    QVariant received;
    // The lambda writes to a local variable, so delivery has to happen while this function is
    // still running. The QTRY_VERIFY below waits for that.
    connect(&sender, &ConditionSender::send, this,
            [&received](QVariant v) { received = v; }, Qt::QueuedConnection);
    emit sender.send(QVariant::fromValue(cond));
    QTRY_VERIFY(received.isValid());
    QVERIFY(received.canConvert<RecordSearchCond>());
    const auto back = received.value<RecordSearchCond>();
    QVERIFY(back == cond);
    QCOMPARE(back.channelList.first().name, QStringLiteral("nvr-5"));
    RecordSearchCond other = back;
    // Changing a single field must be enough to make two conditions unequal.
    other.fileType = 1;
    QVERIFY(other != cond);
}

// Both Q_OBJECT classes are defined in this source file, so the moc output has to be included here
// for their signals and slots to link.
PLAYBACK_TEST_MAIN(PlaybackPanelTest)
#include "tst_playbackpanel.moc"

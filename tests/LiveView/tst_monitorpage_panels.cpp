// The tool column of a monitor page: the video source panel (its two modes, the plan-view
// search, the device-tree events, the channel menu) and the PTZ panel (its boxes and the
// fan-out of the selected window's channel), over the fake engine and a registry of two
// devices in temporary stores.

#include "LiveViewTest.h"

#include "PtzOperateWidget.h"
#include "RealVideoWidget.h"

#include "Managers/RecursiveReadWriteLock.h"
#include "Managers/SlaveManage.h"
#include "MetaTypes.h"
#include "NodeKey.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlDeviceDatabase.h"
#include "Ptz/PointPatroWidget.h"
#include "Ptz/PresetPointWidget.h"
#include "Ptz/PtzBasicWidget.h"
#include "Ptz/PtzLineScanWidget.h"
#include "Ptz/TrackLocusWidget.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/SearchButton.h"
#include "Widgets/ToolButton.h"
#include "Widgets/ViewWidget.h"

#include "NodeConfig.h"
#include "iisTaskBox.h"
#include "iisTaskPanel.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>

using namespace liveviewtest;

// Writes the login state straight into the registry's device table, so a test can put a device
// online without performing a login. Call it after the device has been added, as init does.
struct DevManagerTestAccess
{
    static void setLogin(int id, int state)
    {
        CDevManager *registry = CDevManager::instance();
        // The lock must be a named local: it then lasts to the closing brace and covers the
        // assignment below, whereas an unnamed temporary would be gone before it.
        RecursiveReadWriteLock::Writer lock(registry->deviceLock);
        registry->m_devices[id].loginState = state;
    }
};

namespace {

// The camera belongs to group 1 with two video inputs and is put online in init. The door belongs
// to group 2 with one input and is never logged in, which makes it the offline case.
constexpr int kCamera = 7;
constexpr int kDoor = 8;

// Derives the connection fields from the id, so a test can tell which device a value came from: id
// 7 gives port 37007 and user operator7. remoteConfigCallsNodeConfig compares against exactly
// these strings.
DeviceInfo device(int id, const QString &name, int group, int video)
{
    DeviceInfo d;
    d.deviceId = id;
    d.name = name;
    d.ip = QStringLiteral("127.0.0.%1").arg(id);
    d.port = 37000 + id;
    d.user = QStringLiteral("operator%1").arg(id);
    d.passwd = QStringLiteral("Dev-secret-%1").arg(id);
    d.myGroup = group;
    d.seqNum = QStringLiteral("S%1").arg(id);
    d.manufactory = 3;
    d.addingMode = 1;
    d.devclass = 1;
    d.videoInNum = video;
    return d;
}

// Builds the node that the tests put into the tree's signals in place of a real click. Going by
// the data rows below, kind 1 is a channel, 0 a group, 2 an alarm input, 3 a video output and 10 a
// device.
TreeNodeData node(int kind, int group, int deviceId, int channel)
{
    TreeNodeData data;
    data.nType = kind;
    data.nGroupId = group;
    data.nDevId = deviceId;
    data.nWayNum = channel;
    return data;
}

// Reads the items' own hidden flag, not their visibility on screen, so it also works for panels
// that a test never shows.
QStringList shownPlanViews(ViewWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (!list->topLevelItem(i)->isHidden())
            names << list->topLevelItem(i)->text(0);
    }
    return names;
}

// On the indicator: a radio button takes clicks on its indicator and text only.
void clickRadio(QRadioButton *radio)
{
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(6, radio->height() / 2));
}

} // namespace

class MonitorPanelsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void pointWhileTreeShownEmitsNothing();
    void switchingToTheListAndBack();
    void refusedSearchKeys_data();
    void refusedSearchKeys();
    void searchFiltersTheList();
    void treeSelection_data();
    void treeSelection();
    void doubleClickPlays_data();
    void doubleClickPlays();
    void gridFeedbackMakesTheNodeCurrent();
    void channelMenu_data();
    void channelMenu();
    void menuOnlyForChannels();
    void remoteConfigCallsNodeConfig();

    void ptzPanelLayout();
    void ptzFanOut();
    void ptzEmptyWindowClearsOnlyPresets_data();
    void ptzEmptyWindowClearsOnlyPresets();
    void virtualMouseReportsItsClick();

private:
    // Not owned here. init destroys the singleton and fetches a new one before each test, so a
    // pointer kept from an earlier test is no longer valid.
    CDevManager *m_registry = nullptr;
};

// Prepares what all tests of this class share: the stored stream setting, the fake engine, the
// message box hook and three plan views. The devices are not part of it, because init rebuilds
// them for each test.
void MonitorPanelsTest::initTestCase()
{
    registerMetaTypes();
    QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
    // doubleClickPlays expects this 1 as the stream type of the play request, so the two must
    // change together. The sync that follows writes the value to the file for readers that open it
    // themselves.
    config.setValue(QStringLiteral("system/playprofile"), 1);
    config.sync();
    CDevManager::setLogoutPauseMs(0);
    installEngine();
    hookMessageBox();
    {
        // The store object lives only inside this block, so it is gone before the facade loads the
        // rows it wrote.
        PlanViewDatabase db;
        QVERIFY(db.openDatabase());
        db.createTables();
        // Two of the three names contain "Gate" and one does not, so a search for "Gate" has
        // something to keep and something to hide.
        for (const auto &[id, name] : {std::pair<int, const char *>{1, "Gate"},
                                       {2, "Hall"}, {3, "Gate east"}}) {
            PlanViewDBInfo view;
            view.planviewId = id;
            view.name = QString::fromLatin1(name);
            view.wndNum = 4;
            view.switchState = 0;
            db.addPlanView(view);
        }
    }
    // Loaded once for the whole class. A test that adds a plan view has to remove it again, or the
    // later tests that expect exactly these three names fail.
    QVERIFY(CCommon::instance()->LoadPlanViews());
}

// Gives each test a new registry with the same two devices and clears what an earlier test may
// have left behind: recorded messages, the menu runner and the NodeConfig counter.
void MonitorPanelsTest::init()
{
    // The order matters: the registry goes first, then the database connection is released, and
    // only then is the file removed. The instance fetched afterwards starts from an empty store,
    // so adding ids 7 and 8 again meets no old rows.
    CDevManager::destroyInstance();
    SqlDeviceDatabase::release();
    QFile::remove(QLatin1String(SqlDeviceDatabase::kFileName));
    m_registry = CDevManager::instance();
    DeviceInfo camera = device(kCamera, QStringLiteral("Cam"), 1, 2);
    m_registry->addDevice(camera, true);
    DeviceInfo door = device(kDoor, QStringLiteral("Door"), 2, 1);
    m_registry->addDevice(door, true);
    DevManagerTestAccess::setLogin(kCamera, 1);
    messages().clear();
    // The runner is static and outlives the test that set it, while the lambdas set here capture
    // local variables of their test. Clearing it keeps a later test from calling into a finished
    // one.
    RealVideoWidget::setMenuRunner({});
    NodeConfig::setTestControl(true);
    NodeConfig::resetInitCalls();
}

// Takes back the process-wide state: the message box hook, the NodeConfig test control and the
// singletons the tests created.
void MonitorPanelsTest::cleanupTestCase()
{
    NMessageBox::setTestHook({});
    NodeConfig::setTestControl(false);
    CDevManager::destroyInstance();
    SlaveManage::destroyInstance();
    CCommon::destroyInstance();
}

void MonitorPanelsTest::pointWhileTreeShownEmitsNothing()
{
    RealVideoWidget panel;
    panel.resize(210, 500);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The panel itself writes 0 or 1 here, so 5 shows whether the click caused a write: had the
    // panel set its mode again, the value would now be 0.
    CCommon::instance()->SetLivePanelMode(5);
    QSignalSpy reports(&panel, &RealVideoWidget::currentSelectPlanviewId);
    clickRadio(panel.pointRadio());
    QCOMPARE(reports.count(), 0);
    QCOMPARE(panel.panelMode(), 0);
    QCOMPARE(CCommon::instance()->GetLivePanelMode(), 5);
    QVERIFY(panel.deviceTree()->isVisible());
    QVERIFY(!panel.planViewList()->isVisible());
    QVERIFY(!panel.searchEdit()->isVisible());
}

// Follows one panel from the tree to the list and back. The facade's mode has to follow each real
// change, and leaving the list has to drop its selection and report plan view 0.
void MonitorPanelsTest::switchingToTheListAndBack()
{
    RealVideoWidget panel;
    panel.resize(210, 500);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy reports(&panel, &RealVideoWidget::currentSelectPlanviewId);
    clickRadio(panel.viewRadio());
    QCOMPARE(panel.panelMode(), 1);
    QCOMPARE(CCommon::instance()->GetLivePanelMode(), 1);
    QVERIFY(!panel.deviceTree()->isVisible());
    QVERIFY(panel.planViewList()->isVisible());
    QVERIFY(panel.searchEdit()->isVisible());
    QVERIFY(panel.searchButton()->isVisible());
    // Showing the list selects nothing, so there is nothing to report yet.
    QCOMPARE(reports.count(), 0);
    // A second click on "view" changes nothing.
    CCommon::instance()->SetLivePanelMode(9);
    clickRadio(panel.viewRadio());
    QCOMPARE(CCommon::instance()->GetLivePanelMode(), 9);

    // The list's own selection report passes through the panel.
    ViewWidget *list = panel.planViewList();
    emit list->currentSelectPlanviewId(3);
    QCOMPARE(reports.count(), 1);
    // Makes an item current so that the switch back has a selection to clear. This step adds no
    // report of its own: the total checked at the end is 2, one for the emitted 3 and one for the
    // closing 0.
    list->setCurrentItem(list->itemOf(3));

    clickRadio(panel.pointRadio());
    QCOMPARE(panel.panelMode(), 0);
    QCOMPARE(CCommon::instance()->GetLivePanelMode(), 0);
    QVERIFY(panel.deviceTree()->isVisible());
    QVERIFY(!list->isVisible());
    QVERIFY(!panel.searchEdit()->isVisible());
    QVERIFY(!list->currentItem());
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(reports.count(), 2);
    // Zero stands for "no plan view", so whoever listens to the panel learns that the selection is
    // gone.
    QCOMPARE(reports.last().at(0).toInt(), 0);
}

void MonitorPanelsTest::refusedSearchKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString();
    QTest::newRow("Search") << QStringLiteral("Search");
    // Written as UTF-8 bytes, so the key does not depend on the encoding the compiler assumes for
    // the source file.
    QTest::newRow("the Chinese word") << QString::fromUtf8("\xe6\x90\x9c\xe7\xb4\xa2");
}

// A refused key must have no effect besides the message: the button stays untoggled, the list
// stays complete and the typed text is kept for correction.
void MonitorPanelsTest::refusedSearchKeys()
{
    QFETCH(QString, key);
    RealVideoWidget panel;
    clickRadio(panel.viewRadio());
    panel.searchEdit()->setText(key);
    QTest::mouseClick(panel.searchButton(), Qt::LeftButton);
    // Retried instead of compared once, because the message may be recorded only after the click
    // has returned.
    QTRY_COMPARE(messages(), QStringList({"The key can't be NULL!"}));
    QVERIFY(!panel.searchButton()->toggleState());
    QCOMPARE(shownPlanViews(panel.planViewList()), QStringList({"Gate", "Hall", "Gate east"}));
    QCOMPARE(panel.searchEdit()->text(), key);
}

// The search button works as a toggle: the first click filters by the typed text, the second
// empties the field and brings the whole list back.
void MonitorPanelsTest::searchFiltersTheList()
{
    RealVideoWidget panel;
    clickRadio(panel.viewRadio());
    // Close to a refused key but not one of them: searched as typed.
    panel.searchEdit()->setText(QStringLiteral("search"));
    QTest::mouseClick(panel.searchButton(), Qt::LeftButton);
    QTRY_VERIFY(panel.searchButton()->toggleState());
    QVERIFY(messages().isEmpty());
    // None of the three names contains "search", so an empty list proves that the key went through
    // the filter and was not refused.
    QCOMPARE(shownPlanViews(panel.planViewList()), QStringList());

    QTest::mouseClick(panel.searchButton(), Qt::LeftButton);
    QTRY_VERIFY(!panel.searchButton()->toggleState());
    QVERIFY(panel.searchEdit()->text().isEmpty());
    QCOMPARE(shownPlanViews(panel.planViewList()), QStringList({"Gate", "Hall", "Gate east"}));

    panel.searchEdit()->setText(QStringLiteral("Gate"));
    QTest::mouseClick(panel.searchButton(), Qt::LeftButton);
    QTRY_VERIFY(panel.searchButton()->toggleState());
    QCOMPARE(shownPlanViews(panel.planViewList()), QStringList({"Gate", "Gate east"}));
    // The filter stays stored: a new plan view that does not match stays hidden.
    PlanViewDBInfo yard;
    yard.planviewId = 4;
    yard.name = QStringLiteral("Yard");
    yard.switchState = 0;
    // The cache is changed first and the signal sent second, because the signal carries only the
    // id and the list has to look the plan view up.
    CCommon::instance()->AddPlanView(yard);
    emit CCommon::instance()->addNewViewSuccessSignal(4);
    QCOMPARE(shownPlanViews(panel.planViewList()), QStringList({"Gate", "Gate east"}));
    // Restores the three shared plan views, in the cache and in the list, for the tests that
    // follow.
    CCommon::instance()->DeletePlanView(4);
    emit CCommon::instance()->delPlanViewSignal(4);
}

void MonitorPanelsTest::treeSelection_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("asks");
    QTest::newRow("channel") << 1 << true;
    QTest::newRow("group") << 0 << false;
    QTest::newRow("alarm input") << 2 << false;
    QTest::newRow("video output") << 3 << false;
    QTest::newRow("device") << 10 << false;
}

// Selecting a channel node makes the panel send selectChannel exactly once; the other kinds of
// node send nothing.
void MonitorPanelsTest::treeSelection()
{
    QFETCH(int, kind);
    QFETCH(bool, asks);
    RealVideoWidget panel;
    // The stream pointer is stored as an integer, so all four arguments fit in one list and a null
    // pointer compares as 0.
    QList<QList<qintptr>> asked;
    connect(&panel, &RealVideoWidget::selectChannel, this,
            [&asked](int group, int device, int channel, int *stream) {
                asked.append({group, device, channel, qintptr(stream)});
            });
    emit panel.deviceTree()->signalItemSeleted(node(kind, 1, kCamera, 2));
    if (!asks) {
        QVERIFY(asked.isEmpty());
        return;
    }
    QCOMPARE(asked.size(), 1);
    // The last 0 is the null stream pointer: a plain selection expects no answer. The context menu
    // sends the same signal with a real pointer, which is why listeners have to test it before
    // writing.
    QCOMPARE(asked.at(0), (QList<qintptr>{1, kCamera, 2, 0}));
}

void MonitorPanelsTest::doubleClickPlays_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("plays");
    QTest::newRow("channel") << 1 << 1;
    QTest::newRow("group") << 0 << 0;
    QTest::newRow("alarm input") << 2 << 0;
}

void MonitorPanelsTest::doubleClickPlays()
{
    QFETCH(int, kind);
    QFETCH(int, plays);
    RealVideoWidget panel;
    QSignalSpy played(&panel, &RealVideoWidget::play);
    // The node says group 4 although the camera is registered in group 1. The request must
    // therefore carry the group of the clicked node, not the one in the registry.
    emit panel.deviceTree()->signalLeftDoubleClick(node(kind, 4, kCamera, 2));
    QCOMPARE(played.count(), plays);
    if (!plays)
        return;
    const PLAYDATA play = played.at(0).at(0).value<PLAYDATA>();
    // The panel does not choose a target window, so the handle, window index and screen id all
    // stay 0.
    QCOMPARE(play.hwnd, 0);
    QCOMPARE(play.streamType, 1); // config.ini system/playprofile
    QCOMPARE(play.channel, 2);
    QCOMPARE(play.deviceId, kCamera);
    QCOMPARE(play.wndIndex, 0);
    QCOMPARE(play.screenId, 0);
    QCOMPARE(play.groupId, 4);
}

void MonitorPanelsTest::gridFeedbackMakesTheNodeCurrent()
{
    RealVideoWidget panel;
    // Fills the tree from the registry. Without it there would be no node for the feedback below
    // to find.
    panel.initTree();
    DeviceTree *tree = panel.deviceTree()->tree();
    QVERIFY(tree->topLevelItemCount() >= 2);
    PLAYDATA play;
    // Group, device and channel together identify the node. Channel 2 exists because init gives
    // the camera two video inputs.
    play.groupId = 1;
    play.deviceId = kCamera;
    play.channel = 2;
    panel.slotWasWndPlay(play);
    QVERIFY(tree->currentItem());
    const TreeNodeData current = DeviceTree::nodeOf(tree->currentItem());
    QCOMPARE(current.nType, 1);
    QCOMPARE(current.nDevId, kCamera);
    QCOMPARE(current.nWayNum, 2);
    QCOMPARE(current.nGroupId, 1);
}

// The answer column is what the listener writes as the current stream: 1 for sub, 0 for main, -1
// for no answer, meaning the channel is not shown. The menu offers the opposite stream, so answer
// 1 leads to "Change to Main Stream" and a replay with 0. With -1 the action is disabled and
// nothing is replayed.
void MonitorPanelsTest::channelMenu_data()
{
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("streamEnabled");
    QTest::addColumn<QString>("streamText");
    QTest::addColumn<bool>("configEnabled");
    QTest::addColumn<int>("replayStream");
    QTest::newRow("shown on sub stream, online")
        << kCamera << 1 << true << "Change to Main Stream" << true << 0;
    QTest::newRow("shown on main stream, online")
        << kCamera << 0 << true << "Change to Sub Stream" << true << 1;
    QTest::newRow("not shown, online")
        << kCamera << -1 << false << "Play by Sub Stream" << true << -1;
    QTest::newRow("shown on main stream, offline")
        << kDoor << 0 << true << "Change to Sub Stream" << false << 1;
    // Id 99 was never added: the menu still opens, but both actions are disabled.
    QTest::newRow("not in the registry") << 99 << -1 << false << "Play by Sub Stream" << false
                                         << -1;
}

void MonitorPanelsTest::channelMenu()
{
    QFETCH(int, deviceId);
    QFETCH(int, answer);
    QFETCH(bool, streamEnabled);
    QFETCH(QString, streamText);
    QFETCH(bool, configEnabled);
    QFETCH(int, replayStream);
    RealVideoWidget panel;
    // Plays the part of the window grid. The connection is direct, as both objects live in one
    // thread, so the answer is already in the variable when the panel's emit returns.
    connect(&panel, &RealVideoWidget::selectChannel, this,
            [answer](int, int, int, int *stream) {
                if (stream && answer >= 0)
                    *stream = answer;
            });
    QSignalSpy replays(&panel, &RealVideoWidget::rightKeyPlay);
    bool ran = false;
    // Runs in place of the real popup, which would wait for a user. The action it returns is
    // treated as the one chosen.
    RealVideoWidget::setMenuRunner([&](QMenu *menu) -> QAction * {
        ran = true;
        // Remote Config first, then the stream action.
        const QList<QAction *> actions = menu->actions();
        // A failing QCOMPARE executes a plain return, which does not compile in a lambda that
        // returns a QAction pointer. The inner void lambda gives it a place to return from; a
        // failure there is still recorded.
        [&] {
            QCOMPARE(actions.size(), 2);
            QCOMPARE(actions.at(0)->text(), QStringLiteral("Remote Config"));
            QCOMPARE(actions.at(0)->isEnabled(), configEnabled);
            QCOMPARE(actions.at(1)->text(), streamText);
            QCOMPARE(actions.at(1)->isEnabled(), streamEnabled);
        }();
        // Returned even when the action is disabled, so the rows with -1 also check that choosing
        // a disabled action replays nothing.
        return panel.streamAction();
    });
    // Group 3 belongs to neither device, so finding it in the replay shows that it was taken from
    // the node.
    emit panel.deviceTree()->signalContextMenuReq(node(1, 3, deviceId, 2));
    QVERIFY(ran);
    QCOMPARE(panel.menu()->minimumWidth(), 120);
    if (replayStream < 0) {
        QCOMPARE(replays.count(), 0);
        return;
    }
    QCOMPARE(replays.count(), 1);
    const PLAYDATA play = replays.at(0).at(0).value<PLAYDATA>();
    QCOMPARE(play.streamType, replayStream);
    QCOMPARE(play.deviceId, deviceId);
    QCOMPARE(play.channel, 2);
    QCOMPARE(play.groupId, 3);
    QCOMPARE(play.wndIndex, 0);
    QCOMPARE(play.hwnd, 0);
    QCOMPARE(play.screenId, 0);
}

// Nodes that are not channels must open no menu and must not even ask which stream is shown.
void MonitorPanelsTest::menuOnlyForChannels()
{
    RealVideoWidget panel;
    int runs = 0;
    RealVideoWidget::setMenuRunner([&runs](QMenu *) -> QAction * {
        ++runs;
        // A null action is what the runner returns when the user closes the menu without choosing.
        return nullptr;
    });
    int asked = 0;
    connect(&panel, &RealVideoWidget::selectChannel, this, [&asked] { ++asked; });
    for (int kind : {0, 2, 3, 10})
        emit panel.deviceTree()->signalContextMenuReq(node(kind, 1, kCamera, 1));
    QCOMPARE(runs, 0);
    QCOMPARE(asked, 0);
    // A menu closed without a choice does nothing.
    QSignalSpy replays(&panel, &RealVideoWidget::rightKeyPlay);
    emit panel.deviceTree()->signalContextMenuReq(node(1, 1, kCamera, 1));
    QCOMPARE(runs, 1);
    QCOMPARE(replays.count(), 0);
    QCOMPARE(NodeConfig::initCalls(), 0);
}

// Chooses Remote Config for an online and then for an offline device. The hook records the
// arguments and the counter tells whether NodeConfig was reached at all.
void MonitorPanelsTest::remoteConfigCallsNodeConfig()
{
    RealVideoWidget panel;
    QStringList calls;
    NodeConfig::setTestControl(true, [&calls](const char *address, int port, const char *user,
                                              const char *password) {
        calls << QStringLiteral("%1 %2 %3 %4")
                     .arg(QString::fromUtf8(address))
                     .arg(port)
                     .arg(QString::fromUtf8(user), QString::fromUtf8(password));
    });
    RealVideoWidget::setMenuRunner([&panel](QMenu *) { return panel.remoteConfigAction(); });
    emit panel.deviceTree()->signalContextMenuReq(node(1, 1, kCamera, 1));
    QCOMPARE(NodeConfig::initCalls(), 1);
    // These are the values device() builds for id 7, the port being 37000 + 7. They have to come
    // from the registry, because the node carries only ids.
    QCOMPARE(calls, QStringList({"127.0.0.7 37007 operator7 Dev-secret-7"}));
    // An offline device's action is disabled: choosing it anyway does nothing.
    emit panel.deviceTree()->signalContextMenuReq(node(1, 2, kDoor, 1));
    QCOMPARE(NodeConfig::initCalls(), 1);
}

void MonitorPanelsTest::ptzPanelLayout()
{
    PtzOperateWidget panel;
    panel.resize(210, 700);
    panel.show();
    // The checks on positions, sizes and visibility below need a window that has been shown and
    // laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QList<iisTaskBox *> boxes = panel.taskBoxes();
    QStringList titles;
    QList<bool> folded;
    for (iisTaskBox *box : boxes) {
        titles << box->title();
        folded << box->isFolded();
        QVERIFY(box->isExpandable());
        // QCOMPARE needs the same type on both sides, hence the cast to QWidget.
        QCOMPARE(box->parentWidget(), static_cast<QWidget *>(panel.taskPanel()));
    }
    QCOMPARE(titles, QStringList({"preset point", "point patrol", "linear scan", "track locus",
                                  "mouse simulate"}));
    // Only the first box starts open. The two visibility checks at the end follow from this: the
    // preset list is visible, the line scan panel inside a folded box is not.
    QCOMPARE(folded, QList<bool>({false, true, true, true, true}));
    // In order from the top.
    for (int i = 1; i < boxes.size(); ++i)
        QVERIFY(boxes[i]->y() > boxes[i - 1]->y());
    QCOMPARE(panel.taskPanel()->width(), 200);
    QCOMPARE(panel.lineScanPanel()->height(), 30);
    QVERIFY(panel.pad()->y() < panel.taskPanel()->y());
    QVERIFY(boxes[0]->body()->isAncestorOf(panel.presetList()));
    QVERIFY(boxes[1]->body()->isAncestorOf(panel.patrolPanel()));
    QVERIFY(boxes[2]->body()->isAncestorOf(panel.lineScanPanel()));
    QVERIFY(boxes[3]->body()->isAncestorOf(panel.trackLocusPanel()));
    QVERIFY(boxes[4]->body()->isAncestorOf(panel.virtualMouseButton()));
    QVERIFY(panel.virtualMouseButton()->isCheckable());
    QCOMPARE(panel.virtualMouseButton()->toolTip(), QStringLiteral("virtual mouse"));
    QVERIFY(panel.presetList()->isVisible());
    QVERIFY(!panel.lineScanPanel()->isVisible());
}

// A single key sent to the panel must reach the pad and all four channel-bound boxes. If one were
// left out, its commands would go to a previously selected channel.
void MonitorPanelsTest::ptzFanOut()
{
    PtzOperateWidget panel;
    const int key = nodeKey(kCamera, 3, 1);
    // The panel listens to its own signal, so emitting it here takes the same path as a change of
    // the selected window.
    emit panel.presetPointMsg(key);
    QCOMPARE(panel.deviceId(), kCamera);
    QCOMPARE(panel.channel(), 3);
    QCOMPARE(panel.pad()->deviceId(), kCamera);
    QCOMPARE(panel.pad()->channel(), 3);
    QCOMPARE(panel.presetList()->deviceId(), kCamera);
    QCOMPARE(panel.presetList()->channel(), 3);
    QCOMPARE(panel.patrolPanel()->deviceId(), kCamera);
    QCOMPARE(panel.patrolPanel()->channel(), 3);
    // The patrol panel keeps the whole key in addition to the device and channel unpacked from it.
    QCOMPARE(panel.patrolPanel()->channelNodeKey(), key);
    QCOMPARE(panel.lineScanPanel()->deviceId(), kCamera);
    QCOMPARE(panel.lineScanPanel()->channel(), 3);
    QCOMPARE(panel.trackLocusPanel()->deviceId(), kCamera);
    QCOMPARE(panel.trackLocusPanel()->channel(), 3);
}

void MonitorPanelsTest::ptzEmptyWindowClearsOnlyPresets_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("0") << 0;
    QTest::newRow("negative") << -1;
}

void MonitorPanelsTest::ptzEmptyWindowClearsOnlyPresets()
{
    QFETCH(int, key);
    PtzOperateWidget panel;
    // A real channel comes first, so that a part which was reset (0) can be told from one that
    // kept its values (device 7, channel 2).
    emit panel.presetPointMsg(nodeKey(kCamera, 2, 1));
    emit panel.presetPointMsg(key);
    QCOMPARE(panel.deviceId(), 0);
    QCOMPARE(panel.channel(), 0);
    QCOMPARE(panel.presetList()->deviceId(), 0);
    QCOMPARE(panel.presetList()->channel(), 0);
    // The pad, patrol, line scan and track locus panels keep the last real channel; only the
    // panel's own ids and the preset list go back to 0.
    QCOMPARE(panel.pad()->channel(), 2);
    QCOMPARE(panel.patrolPanel()->channel(), 2);
    QCOMPARE(panel.lineScanPanel()->channel(), 2);
    QCOMPARE(panel.trackLocusPanel()->deviceId(), kCamera);
}

void MonitorPanelsTest::virtualMouseReportsItsClick()
{
    PtzOperateWidget panel;
    // The fifth box is folded at the start. It has to be opened before the panel is shown, or the
    // button has no place on screen to be clicked.
    panel.taskBoxes().at(4)->foldMe(false);
    panel.resize(210, 800);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy shows(&panel, &PtzOperateWidget::showPTZ);
    ToolButton *button = panel.virtualMouseButton();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    // A mouse press reports false and leaves the button unchecked.
    QCOMPARE(shows.count(), 1);
    QCOMPARE(shows.at(0).at(0).toBool(), false);
    QVERIFY(!button->isChecked());
    // click() sends no mouse events, so it skips the press handling above and toggles the
    // checkable button, which then reports true.
    button->click();
    QCOMPARE(shows.count(), 2);
    QCOMPARE(shows.at(1).at(0).toBool(), true);
}

// The .moc file included next holds the meta-object code for the Q_OBJECT class declared in this
// .cpp; without it the program does not link.
LIVEVIEW_TEST_MAIN(MonitorPanelsTest)
#include "tst_monitorpage_panels.moc"

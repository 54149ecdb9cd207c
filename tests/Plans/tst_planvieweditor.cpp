// The plan-view editor: the proposal and the id of a new plan view, the four refusals of a
// save, the repeat test, what a save writes to the store, the log and the cache, a wall's plan
// view with its virtual screens, a failing store write, the preview and the reset, bindings by
// double click and the removal of a device's bindings, and bad stored rows.

#include "FakeCoreEngine.h"
#include "KitTest.h"
#include "PlanViewTestSupport.h"
#include "PlansTestSupport.h"
#include "RegistryTestSupport.h"
#include "TvWallTestSupport.h"

#include "CCommon.h"
#include "Editors/PlanViewTable.h"
#include "Editors/SpinBox.h"
#include "Managers/CDevManager.h"
#include "PlanViews/PlanViewBar.h"
#include "PlanViews/PlanViewSetLeft.h"
#include "PlanViews/PlanViewSetRight.h"
#include "PlanViews/PlanViewSetWidget.h"
#include "PlanViews/PlanViewTableWidget.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

#include <memory>

using namespace planviewtest;
using planstest::MessageLog;

namespace {

constexpr int kGate = 11;
constexpr int kLobby = 12;
constexpr int kWall = 2;

PLAYDATA play(int window, int device, int way, int screenId = 0)
{
    PLAYDATA p;
    p.wndIndex = window;
    p.deviceId = device;
    p.channel = way;
    p.screenId = screenId;
    return p;
}

QString rowText(PlanViewSetWidget &editor, int window)
{
    // Windows count from 1 and table rows from 0; column 1 holds the bound channels. A cell
    // without an item reads as an empty string, the same as a window without bindings.
    const QTableWidgetItem *item = editor.leftPane()->tableHolder()->table()->item(window - 1, 1);
    return item ? item->text() : QString();
}

// The facade's edit bindings, "window:device/way t<playTime>".
QStringList editBindings()
{
    QMap<int, QList<ChannelBindDBInfo>> map;
    CCommon::instance()->GetPreviewBindings(map);
    QStringList out;
    // QMap runs through the windows in ascending order, so the expected lists can be written in
    // window order whatever order the bindings were made in; within a window the list order is
    // kept.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        for (const ChannelBindDBInfo &b : it.value())
            out << QStringLiteral("%1:%2/%3 t%4").arg(it.key()).arg(b.deviceId).arg(b.waynum)
                       .arg(b.playTime);
    }
    return out;
}

// The grid's bound lists, "window:device/way s<screen>".
QStringList gridBindings(PlanViewSetWidget &editor)
{
    QStringList out;
    // A window with an empty list adds no text, so an empty result means that nothing is bound.
    const QMap<int, QList<PLAYDATA>> map = editor.leftPane()->collectBindings();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        for (const PLAYDATA &p : it.value())
            out << QStringLiteral("%1:%2/%3 s%4").arg(it.key()).arg(p.deviceId).arg(p.channel)
                       .arg(p.screenId);
    }
    return out;
}

void addScreen(int id, int top, int bottom)
{
    storetest::RawFile raw(walltest::file());
    raw.exec(QStringLiteral("insert into virtualScreen values (?, ?, ?, ?, 0, ?, 8192, ?, "
                            "'#000', '')"),
             {id, QStringLiteral("screen %1").arg(id), QString::number(id), kWall, top, bottom});
}

} // namespace

// QTest::addColumn and QFETCH need a metatype for this list, and the declaration has to stand
// outside the anonymous namespace, before the class that uses it.
Q_DECLARE_METATYPE(QList<planviewtest::Bound>)

class PlanViewEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registrytest::installEngine<facadetest::FakeCoreEngine>();
        CDevManager::setLogoutPauseMs(0);
        CCommon *facade = CCommon::instance();
        facade->SetCurrentUser(QStringLiteral("op1"), QByteArray(), 0xFFFF);
        DeviceInfo gate = registrytest::device(kGate, QStringLiteral("cam-gate"), 1, 8, 0);
        DeviceInfo lobby = registrytest::device(kLobby, QStringLiteral("cam-lobby"), 2, 8, 0);
        // The two devices stay registered for the whole run and supply the names in the table,
        // such as cam-gate-3. The device ids 99 and 4242 used further down are not registered.
        CDevManager::instance()->addDevice(gate, true);
        CDevManager::instance()->addDevice(lobby, true);
        walltest::freshStore();
        {
            storetest::RawFile raw(walltest::file());
            walltest::addWall(raw, kWall, QStringLiteral("Hall wall"), 0);
        }
    }
    void cleanupTestCase()
    {
        TvWallManage::destroyInstance();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
    void init()
    {
        clearStores();
        // Starting a plan view sets this flag in the shared facade, and some tests end with the
        // editor still open.
        CCommon::instance()->SetPlanViewConfigOpen(false);
        {
            storetest::RawFile raw(walltest::file());
            raw.exec(QStringLiteral("delete from virtualScreen"));
        }
        m_messages = std::make_unique<MessageLog>();
        m_editor = std::make_unique<PlanViewSetWidget>();
        m_editor->resize(1000, 640);
    }
    void cleanup()
    {
        // The editor goes first, while messages are still recorded. The preview data and the timer
        // live in the facade, outlast the editor, and are stopped here for the next test.
        m_editor.reset();
        m_messages.reset();
        CCommon::instance()->ResetPreview();
        CCommon::instance()->StopPlanViewTimer();
    }

    void newPlanViewTakesTheNextIdAtSave_data()
    {
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<int>("interloper");
        QTest::addColumn<QString>("proposal");
        QTest::addColumn<int>("savedId");
        QTest::newRow("none stored") << QList<int>{} << 0 << "View Plan_00001" << 1;
        // The proposal is the largest stored id plus 1, filled up to five digits: 2 and 6 give
        // 00007, and the gap at 1 is not reused.
        QTest::newRow("2 and 6 stored") << QList<int>{2, 6} << 0 << "View Plan_00007" << 7;
        // A plan view stored after the proposal takes id 7. The save then looks for the next id
        // again and uses 8, while the proposed name stays as it is.
        QTest::newRow("7 stored meanwhile") << QList<int>{2, 6} << 7 << "View Plan_00007" << 8;
    }
    void newPlanViewTakesTheNextIdAtSave()
    {
        QFETCH(QList<int>, stored);
        QFETCH(int, interloper);
        QFETCH(QString, proposal);
        QFETCH(int, savedId);
        // Nine windows, unlike the editor's four, keep these from counting as a repeat of the plan
        // view that is saved.
        for (int id : stored)
            storePlanView(planView(id, QStringLiteral("Stored %1").arg(id), 9), {{1, kGate, 1}});
        PlanViewSetWidget &editor = *m_editor;
        editor.startNewPlanView();
        QCOMPARE(editor.leftPane()->planName(), proposal);
        QVERIFY(!editor.isIdle());
        QVERIFY(CCommon::instance()->IsPlanViewConfigOpen());
        if (interloper > 0)
            storePlanView(planView(interloper, QStringLiteral("Other page"), 9), {{1, kGate, 2}});
        QSignalSpy added(CCommon::instance(), &CCommon::addNewViewSuccessSignal);
        // Without a binding the save would end in the refusal for empty bind data.
        editor.initViewMonitorData({{1, {play(1, kGate, 1)}}});
        editor.rightPane()->saveButton()->click();
        QCOMPARE(m_messages->lines, QStringList());
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toInt(), savedId);
        QVERIFY(planViewRows().contains(QStringLiteral("%1 %2 4 tv0 c0").arg(savedId)
                                            .arg(proposal)));
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("windows");
        QTest::addColumn<QString>("title");
        // Only the first refusal that applies is reported. This row and the next bind the same
        // channel as the stored plan view, yet get the message about the name and not the one for
        // a repeat.
        QTest::newRow("empty name") << "" << QList<int>{1} << "Empty planview name";
        QTest::newRow("name in the cache") << "Demo" << QList<int>{1} << "Repeat planview name";
        // Names are compared with letter case, so this save passes; the empty title marks that.
        // Window 2 keeps the bindings different from the stored ones.
        QTest::newRow("other letter case") << "demo" << QList<int>{2} << "";
        QTest::newRow("only window 7 of 4") << "Seven" << QList<int>{7} << "Empty bind data";
        QTest::newRow("equal to a stored one") << "Again" << QList<int>{1} << "Planview repeat";
    }
    void saveRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, windows);
        QFETCH(QString, title);
        storePlanView(planView(1, QStringLiteral("Demo"), 4), {{1, kGate, 1}});
        PlanViewSetWidget &editor = *m_editor;
        editor.startNewPlanView();
        editor.leftPane()->setPlanName(name);
        QMap<int, QList<PLAYDATA>> map;
        for (int window : windows)
            map[window].append(play(window, kGate, 1));
        // Window 7 exists only while the grid has at least seven windows. It is bound under nine,
        // and the return to four below leaves the binding outside the plan view, so the save finds
        // nothing bound.
        if (windows.contains(7))
            editor.leftPane()->setSplitNum(9);
        editor.initViewMonitorData(map);
        editor.leftPane()->setSplitNum(4);
        const QStringList viewsBefore = planViewRows();
        editor.rightPane()->saveButton()->click();
        if (title.isEmpty()) {
            QCOMPARE(m_messages->lines, QStringList());
            QCOMPARE(planViewRows().size(), 2);
            return;
        }
        QCOMPARE(m_messages->lines.size(), 1);
        QVERIFY2(m_messages->lines.first().endsWith(QLatin1Char('|') + title),
                 qPrintable(m_messages->lines.first()));
        QCOMPARE(planViewRows(), viewsBefore);
        QCOMPARE(bindRows(0), QStringList({"1:11/1 t20 tv0 s0"}));
        QCOMPARE(logRows(), QStringList());
        QCOMPARE(cachedPlanViews().size(), 1);
        // A refusal keeps the editor open with what was entered, so that the user can correct it
        // and save again.
        QVERIFY(!editor.isIdle());
        QCOMPARE(editor.leftPane()->planName(), name);
    }

    void repeatTest_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<QList<Bound>>("mine");
        QTest::addColumn<QList<int>>("intervals");
        QTest::addColumn<bool>("repeated");
        // The fourth value is the interval, and both bindings of window 1 have the same one. A
        // Bound without it gets 20, as the stored rows with t20 in other tests show.
        const QList<Bound> stored{{1, kGate, 1, 15}, {1, kLobby, 2, 15}, {3, kGate, 4, 30}};
        QTest::newRow("same windows, order and intervals")
            << 4 << stored << QList<int>{15, 20, 30, 20} << true;
        // Intervals are listed by window, the first entry for window 1. Here window 3 has 31
        // against the stored 30, which is enough to make the plan views differ.
        QTest::newRow("one interval different")
            << 4 << stored << QList<int>{15, 20, 31, 20} << false;
        // The same channels in another order within a window make a different plan view.
        QTest::newRow("two channels of a window swapped")
            << 4 << QList<Bound>{{1, kLobby, 2}, {1, kGate, 1}, {3, kGate, 4}}
            << QList<int>{15, 20, 30, 20} << false;
        QTest::newRow("no stored plan view of that window count")
            << 9 << stored << QList<int>{15, 20, 30, 20, 20, 20, 20, 20, 20} << false;
        // Window 1 agrees with the stored six-window plan view, but that one also has a binding in
        // window 8, which has no counterpart here, so the two are not equal.
        QTest::newRow("stored bindings above n never match")
            << 6 << QList<Bound>{{1, kGate, 1}} << QList<int>{20, 20, 20, 20, 20, 20} << false;
    }
    void repeatTest()
    {
        QFETCH(int, windows);
        QFETCH(QList<Bound>, mine);
        QFETCH(QList<int>, intervals);
        QFETCH(bool, repeated);
        storePlanView(planView(1, QStringLiteral("Four"), 4),
                      {{1, kGate, 1, 15}, {1, kLobby, 2, 15}, {3, kGate, 4, 30}});
        // A six-window plan view with one binding beyond its windows.
        storePlanView(planView(3, QStringLiteral("Six"), 6), {{1, kGate, 1}, {8, kGate, 2}});
        QMap<int, QList<PLAYDATA>> bindings;
        // operator[] creates an entry even for a window without bindings, so the map has all
        // windows from 1 to n.
        for (int w = 1; w <= windows; ++w)
            bindings[w];
        // The interval inside a Bound is not passed on; the intervals column alone decides the
        // times.
        for (const Bound &b : mine)
            bindings[b.window].append(play(b.window, b.device, b.way));
        QCOMPARE(PlanViewSetWidget::isRepeatedPlanView(windows, bindings, intervals, 0),
                 repeated);
        // The last argument is the id to leave out. With 1 the stored plan view is not compared
        // with itself, so an unchanged modification can be saved.
        if (repeated)
            QVERIFY(!PlanViewSetWidget::isRepeatedPlanView(windows, bindings, intervals, 1));
    }

    void savedNewPlanView()
    {
        PlanViewSetWidget &editor = *m_editor;
        editor.startNewPlanView();
        editor.leftPane()->setPlanName(QStringLiteral("Entrance"));
        editor.rightPane()->setMemoText(QStringLiteral("gate and lobby"));
        editor.initViewMonitorData({{3, {play(3, kLobby, 2)}},
                                    {1, {play(1, kGate, 1), play(1, kLobby, 1)}}});
        PlanViewTable *table = editor.leftPane()->tableHolder()->table();
        // The boxes are indexed from 0: at(0) belongs to window 1 and at(2) to window 3. Both
        // bindings of window 1 are stored with its 12, and the one of window 3 with 40.
        table->spinBoxes().at(0)->setValue(12);
        table->spinBoxes().at(2)->setValue(40);
        QSignalSpy added(CCommon::instance(), &CCommon::addNewViewSuccessSignal);
        editor.rightPane()->saveButton()->click();
        QCOMPARE(m_messages->lines, QStringList());
        QCOMPARE(logRows(), QStringList({"1006|op1|User op1 add new planview config(Entrance)!"}));
        QCOMPARE(bindRows(1), QStringList({"1:11/1 t12 tv0 s0", "1:12/1 t12 tv0 s0",
                                           "3:12/2 t40 tv0 s0"}));
        QCOMPARE(planViewRows(), QStringList({"1 Entrance 4 tv0 c0"}));
        PlanViewDBInfo cached;
        QVERIFY(CCommon::instance()->FindPlanViewByName(QStringLiteral("Entrance"), cached));
        QCOMPARE(cached.planviewId, 1);
        QCOMPARE(cached.demo, QStringLiteral("gate and lobby"));
        QCOMPARE(cached.switchState, 0);
        QCOMPARE(added.count(), 1);
        QVERIFY(editor.isIdle());
        QVERIFY(editor.isHidden());
    }

    void modificationNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        QTest::newRow("another plan view's name") << "Lobby" << false;
        // The plan view under edit is left out of the name check, otherwise saving it without a
        // new name would be refused.
        QTest::newRow("its own name") << "Gate" << true;
        QTest::newRow("a new name") << "Gate west" << true;
    }
    void modificationNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, saved);
        storePlanView(planView(1, QStringLiteral("Gate"), 4), {{1, kGate, 1}});
        // Gate and Lobby bind different devices, so the outcome depends on the names alone.
        storePlanView(planView(2, QStringLiteral("Lobby"), 4), {{1, kLobby, 1}});
        PlanViewSetWidget &editor = *m_editor;
        QVERIFY(editor.loadPlanViewForModify(1));
        QCOMPARE(editor.leftPane()->planName(), QStringLiteral("Gate"));
        QCOMPARE(editor.rightPane()->memo()->toPlainText(), QStringLiteral("memo of Gate"));
        editor.leftPane()->setPlanName(name);
        QSignalSpy modified(CCommon::instance(), &CCommon::modifyPlanviewSuccessSignal);
        editor.rightPane()->saveButton()->click();
        if (!saved) {
            QCOMPARE(m_messages->lines.size(), 1);
            QVERIFY(m_messages->lines.first().endsWith(QStringLiteral("|Repeat planview name")));
            QCOMPARE(modified.count(), 0);
            return;
        }
        QCOMPARE(m_messages->lines, QStringList());
        QCOMPARE(modified.count(), 1);
        QCOMPARE(logRows(), QStringList({QStringLiteral(
                                "1006|op1|User op1 modify the planview config(%1)!").arg(name)}));
        QCOMPARE(planViewRows(), QStringList({QStringLiteral("1 %1 4 tv0 c0").arg(name),
                                              "2 Lobby 4 tv0 c0"}));
        QCOMPARE(bindRows(1), QStringList({"1:11/1 t20 tv0 s0"}));
    }

    void wallPlanView_data()
    {
        QTest::addColumn<QList<int>>("screens");
        QTest::addColumn<QList<Bound>>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<int>("screenRows");
        // A wall's plan view stores channels from 0 and the editor shows them from 1: 5 is shown
        // as 6 and saved as 5 again.
        QTest::newRow("first virtual screen selected")
            << QList<int>{11} << QList<Bound>{{1, kGate, 5, 20, 11}}
            << QStringList{"1:11/6 s11"} << QStringList{"1:11/5 t20 tv2 s11"} << 1;
        // Without a virtual screen the plan view is saved as a plain one: wall and screen become
        // 0, the screen row goes, and the channel is written as shown, 6, without taking 1 off.
        QTest::newRow("no virtual screen left")
            << QList<int>{} << QList<Bound>{{1, kGate, 5, 20, 11}}
            << QStringList{"1:11/6 s11"} << QStringList{"1:11/6 t20 tv0 s0"} << 0;
        // The bindings of the second screen survive the save although the first screen is the
        // selected one. Stored channel 0 is shown as 1.
        QTest::newRow("two screens keep their own bindings")
            << QList<int>{11, 12} << QList<Bound>{{1, kGate, 5, 20, 11}, {2, kLobby, 0, 20, 12}}
            << QStringList{"1:11/6 s11", "2:12/1 s12"}
            << QStringList{"1:11/5 t20 tv2 s11", "2:12/0 t20 tv2 s12"} << 2;
    }
    void wallPlanView()
    {
        QFETCH(QList<int>, screens);
        QFETCH(QList<Bound>, stored);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, saved);
        QFETCH(int, screenRows);
        for (int screen : screens)
            addScreen(screen, 0, 8192);
        storePlanView(planView(1, QStringLiteral("Wall view"), 4, kWall), stored);
        // In the case without screens a row for screen 11 is stored all the same, so the plan view
        // refers to a screen that the wall does not have.
        for (int screen : screens.isEmpty() ? QList<int>{11} : screens)
            storeScreenRow(1, kWall, screen, 4);
        PlanViewSetWidget &editor = *m_editor;
        QVERIFY(editor.loadPlanViewForModify(1));
        QComboBox *box = editor.leftPane()->bar()->screenBox();
        QVERIFY(box->isHidden());
        // The box has one entry more than the wall has screens. The selected id is the first
        // screen's, or 0 when there is none.
        QCOMPARE(box->count(), screens.size() + 1);
        QCOMPARE(editor.leftPane()->currentVirtualScreenId(), screens.value(0, 0));
        QCOMPARE(gridBindings(editor), shown);
        QCOMPARE(rowText(editor, 1), QStringLiteral("cam-gate-6"));
        editor.rightPane()->saveButton()->click();
        QCOMPARE(m_messages->lines, QStringList());
        QCOMPARE(bindRows(1), saved);
        QCOMPARE(planViewRows(), QStringList({QStringLiteral("1 Wall view 4 tv%1 c0")
                                                  .arg(screens.isEmpty() ? 0 : kWall)}));
        QCOMPARE(screenRowCount(1), screenRows);
        QCOMPARE(cachedPlanViews(), planViewRows());
    }

    void failingWriteKeepsEverything_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::newRow("new plan view") << false;
        QTest::newRow("modification") << true;
    }
    void failingWriteKeepsEverything()
    {
        QFETCH(bool, modify);
        storePlanView(planView(1, QStringLiteral("Gate"), 4), {{1, kGate, 1}});
        {
            // The trigger refuses the insert for device 99 only. SQLite's abort undoes just the
            // failing statement, so earlier changes of the same save disappear only if the code
            // rolls back its transaction.
            storetest::RawFile raw(QStringLiteral("db_viewplan.db"));
            QVERIFY(raw.exec(QStringLiteral(
                "create trigger refuse_bind before insert on ChannelBindTable when "
                "new.deviceId = 99 begin select raise(abort, 'refused'); end")));
        }
        PlanViewSetWidget &editor = *m_editor;
        if (modify)
            QVERIFY(editor.loadPlanViewForModify(1));
        else
            editor.startNewPlanView();
        editor.leftPane()->setPlanName(QStringLiteral("Broken"));
        // Window 1 is acceptable and window 2 is refused, so the failure can come after part of
        // the work is already done.
        editor.initViewMonitorData({{1, {play(1, kGate, 3)}}, {2, {play(2, 99, 1)}}});
        const QStringList cacheBefore = cachedPlanViews();
        editor.rightPane()->saveButton()->click();
        QCOMPARE(m_messages->lines, QStringList({"The planview could not be saved!|400|"}));
        QCOMPARE(planViewRows(), QStringList({"1 Gate 4 tv0 c0"}));
        QCOMPARE(bindRows(0), QStringList({"1:11/1 t20 tv0 s0"}));
        QCOMPARE(cachedPlanViews(), cacheBefore);
        QVERIFY(!editor.isIdle());
        QCOMPARE(editor.leftPane()->planName(), QStringLiteral("Broken"));
        QCOMPARE(gridBindings(editor), QStringList({"1:11/3 s0", "2:99/1 s0"}));
        // The log entry is written before the store: it stays.
        QCOMPARE(logRows().size(), 1);

        // Without the refusing trigger, and after another user of the store ended the shared
        // connection, the same save goes through.
        {
            storetest::RawFile raw(QStringLiteral("db_viewplan.db"));
            QVERIFY(raw.exec(QStringLiteral("drop trigger refuse_bind")));
        }
        { PlanViewDatabase other; other.openDatabase(); }
        m_messages->lines.clear();
        editor.rightPane()->saveButton()->click();
        QCOMPARE(m_messages->lines, QStringList());
        // The failed attempt uses up no id: the new plan view gets 2, next to the stored 1, and a
        // modification keeps its own.
        const int id = modify ? 1 : 2;
        QCOMPARE(bindRows(id), QStringList({"1:11/3 t20 tv0 s0", "2:99/1 t20 tv0 s0"}));
        QVERIFY(cachedPlanViews().contains(QStringLiteral("%1 Broken 4 tv0 c0").arg(id)));
    }

    void previewAndReset()
    {
        // Nine windows, so that the return to the default of four can be seen after the reset.
        storePlanView(planView(1, QStringLiteral("Gate"), 9), {{1, kGate, 1}, {5, kLobby, 2}});
        PlanViewSetWidget &editor = *m_editor;
        QVERIFY(editor.loadPlanViewForModify(1));
        CCommon *facade = CCommon::instance();
        // Cleared first, so that the grid found below must come from ticking the preview box.
        facade->SetPreviewMonitor(nullptr);
        QCOMPARE(editBindings(), QStringList({"1:11/1 t20", "5:12/2 t20"}));
        QCheckBox *preview = editor.leftPane()->bar()->previewBox();
        preview->setChecked(true);
        QCOMPARE(facade->GetPlanViewPreviewState(), 2);
        QCOMPARE(facade->GetPreviewMonitor(), static_cast<QWidget *>(editor.leftPane()->grid()));
        QVERIFY(facade->IsPlanViewTimerActive());
        preview->setChecked(false);
        QCOMPARE(facade->GetPlanViewPreviewState(), 0);
        QVERIFY(!facade->IsPlanViewTimerActive());

        // The preview is switched on again so that the reset has a running timer to stop.
        preview->setChecked(true);
        editor.resetEditor();
        QVERIFY(!preview->isChecked());
        QCOMPARE(facade->GetPlanViewPreviewState(), 0);
        QVERIFY(!facade->IsPlanViewTimerActive());
        QCOMPARE(editBindings(), QStringList());
        // -1 is the id for no plan view, here in the facade and below in the left pane.
        QCOMPARE(facade->GetPreviewId(), -1);
        QVERIFY(!facade->IsPlanViewConfigOpen());
        QVERIFY(editor.isIdle());
        QVERIFY(!editor.rightPane()->isModifyMode());
        QCOMPARE(editor.leftPane()->screenCount(), 4);
        QCOMPARE(editor.leftPane()->tableHolder()->table()->rowCount(), 4);
        QCOMPARE(editor.leftPane()->planName(), QString());
        QCOMPARE(editor.leftPane()->planViewId(), -1);
        QCOMPARE(gridBindings(editor), QStringList());
        QCOMPARE(rowText(editor, 1), QString());
    }

    void cancelResetsAndSignals()
    {
        storePlanView(planView(1, QStringLiteral("Gate"), 4), {{1, kGate, 1}});
        PlanViewSetWidget &editor = *m_editor;
        QVERIFY(editor.loadPlanViewForModify(1));
        QSignalSpy cancelled(&editor, &PlanViewSetWidget::cancel);
        editor.rightPane()->cancelButton()->click();
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(editor.isIdle());
        QCOMPARE(planViewRows(), QStringList({"1 Gate 4 tv0 c0"}));
        QCOMPARE(logRows(), QStringList());
    }

    void bindingByDoubleClickAndCancel()
    {
        PlanViewSetWidget &editor = *m_editor;
        editor.startNewPlanView();
        editor.leftPane()->selectWindow(2);
        // The interval is set before the binding is made and must be taken along: the edit binding
        // below shows t33.
        editor.leftPane()->tableHolder()->table()->spinBoxes().at(1)->setValue(33);
        // Only device and channel are filled in, as for a channel picked in the tree. The window
        // comes from the editor's selection, which is 2.
        PLAYDATA tree;
        tree.deviceId = kGate;
        tree.channel = 3;
        emit editor.rightPane()->play(tree);
        QCOMPARE(rowText(editor, 2), QStringLiteral("cam-gate-3"));
        QCOMPARE(editBindings(), QStringList({"2:11/3 t33"}));
        QCOMPARE(gridBindings(editor), QStringList({"2:11/3 s0"}));
        // The grid moved on to the next window, and the table with it.
        QCOMPARE(editor.leftPane()->selectedWindow(), 3);
        QCOMPARE(editor.leftPane()->tableHolder()->table()->currentWindow(), 3);
        // The signal names its window. Window 2 is cleared although the selection has moved on to
        // 3.
        emit editor.leftPane()->grid()->cancelBindSignal(2);
        QCOMPARE(rowText(editor, 2), QString());
        QCOMPARE(editBindings(), QStringList());
    }

    void removingADeviceDropsItsBindings()
    {
        storePlanView(planView(1, QStringLiteral("Gate"), 4),
                      {{1, kGate, 1}, {1, kLobby, 1}, {2, kGate, 2}, {3, kLobby, 4, 45}});
        PlanViewSetWidget &editor = *m_editor;
        QVERIFY(editor.loadPlanViewForModify(1));
        // The binding stored last stands first in the text: window 1 was stored as gate, then
        // lobby.
        QCOMPARE(rowText(editor, 1), QStringLiteral("cam-lobby-1,cam-gate-1"));
        editor.removeDeviceBindings(kGate);
        QCOMPARE(rowText(editor, 1), QStringLiteral("cam-lobby-1"));
        QCOMPARE(rowText(editor, 2), QString());
        QCOMPARE(rowText(editor, 3), QStringLiteral("cam-lobby-4"));
        QCOMPARE(editBindings(), QStringList({"1:12/1 t20", "3:12/4 t45"}));
    }

    void badStoredRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cuspid");
        QTest::addColumn<QList<Bound>>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("quotes in the name")
            << "It's \"quoted\"'; drop table PlanViewTable;--" << 0
            << QList<Bound>{{1, kGate, 1}} << QStringList{"1:11/1 s0"};
        // The NUL is added as a QChar, so the name has 8 characters. Code that passed it on as a C
        // string would end it after nul.
        QTest::newRow("NUL byte in the name") << QStringLiteral("nul") + QChar(0) + "byte" << 0
            << QList<Bound>{{1, kGate, 1}} << QStringList{"1:11/1 s0"};
        // The letter takes two bytes in UTF-8, so 150 characters make 300 bytes.
        QTest::newRow("300 bytes of name") << QString(150, QChar(0x00e9)) << 0
            << QList<Bound>{{1, kGate, 1}} << QStringList{"1:11/1 s0"};
        // The binding with window -1 is left out on loading; the save then leaves one row where
        // two were stored.
        QTest::newRow("negative window index") << "Negative" << 0
            << QList<Bound>{{-1, kGate, 1}, {2, kLobby, 1}} << QStringList{"2:12/1 s0"};
        QTest::newRow("unknown device") << "Unknown device" << 0
            << QList<Bound>{{1, 4242, 1}} << QStringList{"1:4242/1 s0"};
        QTest::newRow("unknown custom split") << "Unknown split" << 777
            << QList<Bound>{{1, kGate, 1}} << QStringList{"1:11/1 s0"};
    }
    void badStoredRows()
    {
        QFETCH(QString, name);
        QFETCH(int, cuspid);
        QFETCH(QList<Bound>, stored);
        QFETCH(QStringList, shown);
        storePlanView(planView(1, name, 4, 0, cuspid), stored);
        PlanViewSetWidget &editor = *m_editor;
        QVERIFY(editor.loadPlanViewForModify(1));
        QCOMPARE(editor.leftPane()->planName(), name);
        QCOMPARE(gridBindings(editor), shown);
        // The plan view is saved just as it was loaded. Its name must come back unchanged, and the
        // table must still hold its one row.
        editor.rightPane()->saveButton()->click();
        QCOMPARE(m_messages->lines, QStringList());
        PlanViewDBInfo saved;
        CCommon::instance()->GetPlanView(1, saved);
        QCOMPARE(saved.name, name);
        QCOMPARE(planViewRows().size(), 1);
        QCOMPARE(bindRows(1).size(), shown.size());
    }

    void planViewDeletedWhileEdited()
    {
        storePlanView(planView(1, QStringLiteral("Gate"), 4), {{1, kGate, 1}});
        PlanViewSetWidget &editor = *m_editor;
        QVERIFY(editor.loadPlanViewForModify(1));
        // This takes the plan view out of the facade's cache but not out of the store, as the rows
        // below show. The save is then refused before its log entry, unlike the failing store
        // write, which leaves one.
        CCommon::instance()->DeletePlanView(1);
        editor.rightPane()->saveButton()->click();
        QCOMPARE(m_messages->lines, QStringList({"The planview could not be saved!|400|"}));
        QCOMPARE(planViewRows(), QStringList({"1 Gate 4 tv0 c0"}));
        QCOMPARE(logRows(), QStringList());
        QVERIFY(!editor.isIdle());
    }

    void unknownPlanViewLoadsNothing()
    {
        PlanViewSetWidget &editor = *m_editor;
        // No plan view is stored, so 5 is unknown; the refused load must not mark the editor as
        // open.
        QVERIFY(!editor.loadPlanViewForModify(5));
        QVERIFY(editor.isIdle());
        QVERIFY(!CCommon::instance()->IsPlanViewConfigOpen());
    }

private:
    // Members are destroyed in reverse order, so the editor goes before the log of messages, as in
    // cleanup.
    std::unique_ptr<MessageLog> m_messages;
    std::unique_ptr<PlanViewSetWidget> m_editor;
};

KIT_TEST_MAIN(PlanViewEditorTest)
#include "tst_planvieweditor.moc"

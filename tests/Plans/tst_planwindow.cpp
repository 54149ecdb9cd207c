// The "Plan Config" window over temporary stores: navigation between its pages and the
// wizard's life, the proposal for a new plan view, deleting ticked event plans with their log
// entries, the device notice, the floating title bar and full screen, and the tab bar.

#include "EventPlanPagesTestSupport.h"
#include "KitTest.h"
#include "PlanViewTestSupport.h"
#include "PlansTestSupport.h"

#include "AlarmSubscribeUI.h"
#include "DEVICENOTICE.h"
#include "PlanConfigCtrlBar.h"
#include "PlanConfigTable.h"
#include "PlanConfigWidget.h"
#include "PlanEventWidget.h"
#include "PlanViews/PlanViewCardWidget.h"
#include "PlanViews/PlanViewSetLeft.h"
#include "PlanViews/PlanViewSetWidget.h"
#include "TaskPlans/TvWallTaskPlanWidget.h"
#include "Theme.h"
#include "Widgets/CheckBox.h"
#include "Widgets/PushButton.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

using pagestest::Answers;

namespace {

// Flattens the preview bindings into "key:device/waynum" strings that QCOMPARE can print. QMap
// iterates in ascending key order, so the output order is stable; entries under one key keep the
// order of their list. Waynum 2 of device 1 bound under key 2 reads "2:1/2".
QStringList editBindings()
{
    QMap<int, QList<ChannelBindDBInfo>> map;
    CCommon::instance()->GetPreviewBindings(map);
    QStringList out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        for (const ChannelBindDBInfo &b : it.value())
            out << QStringLiteral("%1:%2/%3").arg(it.key()).arg(b.deviceId).arg(b.waynum);
    }
    return out;
}

// Emits the notice the way a device event would arrive. The notice is reference counted: the
// reference taken here spans the emit, so the fields stay readable while directly connected slots
// run. Release gives it back, so nothing may touch the notice after that.
void sendNotice(int type, const QString &deviceId, int state)
{
    auto *notice = new DEVICENOTICE;
    notice->AddRef();
    notice->type = type;
    notice->deviceId = deviceId;
    notice->state = state;
    emit CCommon::instance()->signalDeviceNotice(notice);
    notice->Release();
}

// Tells which tab is highlighted by comparing each style sheet with the active one, in the fixed
// order View Plan, event plan, TV wall, alarm subscribe. "off" only means "not the active style".
QStringList tabStyles(PlanConfigCtrlBar *bar)
{
    QStringList out;
    for (QPushButton *tab : {bar->planViewButton(), bar->planEventButton(),
                             bar->tvwallTaskButton(), bar->alarmSubscribeButton()})
        out << (tab->styleSheet() == PlanConfigCtrlBar::activeStyle() ? "on" : "off");
    return out;
}

// isHidden() reads the button's own hidden flag, so this works on a window that was never shown,
// where isVisible() would be false for every child.
bool smallButtonsShown(PlanConfigCtrlBar *bar)
{
    return !bar->delAllButton()->isHidden() && !bar->newPlanButton()->isHidden();
}

// Not the negation of smallButtonsShown(): with one button shown and the other hidden both helpers
// return false, so a half-switched pair fails either check.
bool smallButtonsHidden(PlanConfigCtrlBar *bar)
{
    return bar->delAllButton()->isHidden() && bar->newPlanButton()->isHidden();
}

} // namespace

// Each case starts with cleared stores and a newly built window. The window is not shown by
// init(), so cases that depend on exposure or on-screen geometry show it themselves.
class PlanWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        pagestest::buildSite();
        planviewtest::clearStores();
        Theme::instance();
    }
    void cleanupTestCase() { pagestest::tearDownSite(); }
    // The two "config open" flags live in the CCommon singleton and would carry over from the case
    // before, so they are reset along with the stores before the window is constructed.
    void init()
    {
        pagestest::freshCase(0);
        planviewtest::clearStores();
        CCommon::instance()->SetPlanViewConfigOpen(false);
        CCommon::instance()->SetPlanEventConfigOpen(false);
        m_window.reset(new PlanConfigWidget);
        m_window->resize(1000, 640);
    }
    // The window goes first and the deferred deletes run after it, so objects handed to
    // deleteLater() during the case or by the destructor are gone before the next init().
    void cleanup()
    {
        m_window.reset();
        planstest::runDeferredDeletes();
    }

    // The proposed number is the largest stored id plus one, padded to five digits: 17 gives
    // 00018, and an empty store gives 00001.
    void newPlanViewIsProposed_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<QString>("name");
        QTest::newRow("none stored") << 0 << "View Plan_00001";
        QTest::newRow("largest 17") << 17 << "View Plan_00018";
    }
    void newPlanViewIsProposed()
    {
        QFETCH(int, largest);
        QFETCH(QString, name);
        // Plan 3 is stored beside the largest one to rule out other ways of counting: two plans by
        // count would propose 00003, and the first plan's id would propose 00004. The window is
        // built again because the one from init() was constructed over an empty store.
        if (largest > 0) {
            planviewtest::storePlanView(planviewtest::planView(3, QStringLiteral("Three"), 4));
            planviewtest::storePlanView(planviewtest::planView(largest, QStringLiteral("Big"), 4));
            m_window.reset(new PlanConfigWidget);
        }
        PlanConfigWidget &w = *m_window;
        QCOMPARE(w.stack()->currentWidget(), w.cardPage());
        // Emitting the card page's signal stands in for the operator's click there; the window
        // must answer by switching to the editor, filling in the name and raising the open flag.
        emit w.cardPage()->addNewPlanView();
        QCOMPARE(w.stack()->currentWidget(), w.editor());
        QCOMPARE(w.editor()->leftPane()->planName(), name);
        QVERIFY(CCommon::instance()->IsPlanViewConfigOpen());
        QVERIFY(!w.editor()->isIdle());

        // "View Plan" while editing shows the editor again, not the cards.
        w.ctrlBar()->planEventButton()->click();
        QCOMPARE(w.stack()->currentWidget(), w.planList());
        w.ctrlBar()->planViewButton()->click();
        QCOMPARE(w.stack()->currentWidget(), w.editor());

        // Closing the page leaves the editor idle; cancelling returns to the cards.
        w.resetOnClose();
        QVERIFY(w.editor()->isIdle());
        // The open flag has to fall with the close itself, before the cancel below; otherwise the
        // application would go on believing that a plan view is being edited.
        QVERIFY(!CCommon::instance()->IsPlanViewConfigOpen());
        w.cancelPlanViewSlot();
        QCOMPARE(w.stack()->currentWidget(), w.cardPage());
        QCOMPARE(tabStyles(w.ctrlBar()), QStringList({"on", "off", "off", "off"}));
    }

    // Pins the index of each permanent page, since code that switches by index would open the
    // wrong page after a reorder. The wizard is not one of the five; it exists only after "new
    // plan" has been clicked.
    void stackOrderAndStartPage()
    {
        PlanConfigWidget &w = *m_window;
        QCOMPARE(w.stack()->count(), 5);
        QCOMPARE(w.stack()->widget(0), w.editor());
        QCOMPARE(w.stack()->widget(1), w.planList());
        QCOMPARE(w.stack()->widget(2), w.cardPage());
        QCOMPARE(w.stack()->widget(3), w.alarmSubscribePage());
        QCOMPARE(w.stack()->widget(4), w.tvwallTaskPage());
        QVERIFY(!w.wizard());
    }

    void wizardLivesThroughTabs_data()
    {
        QTest::addColumn<QString>("leaveBy");
        QTest::newRow("View Plan") << "View Plan";
        QTest::newRow("AlarmSubscribe") << "AlarmSubscribe";
    }
    // The wizard survives a visit to the TV wall tab but ends when the operator goes to View Plan
    // or AlarmSubscribe. Both ways out must clear the same state: the wizard pointer, the open
    // flag, the edit mode and the extra stack page.
    void wizardLivesThroughTabs()
    {
        QFETCH(QString, leaveBy);
        PlanConfigWidget &w = *m_window;
        PlanConfigCtrlBar *bar = w.ctrlBar();
        bar->planEventButton()->click();
        QVERIFY(smallButtonsShown(bar));
        bar->newPlanButton()->click();
        // A QPointer turns null when its object is destroyed. That lets the end of the test tell a
        // wizard that was really deleted from one the window has merely let go of.
        QPointer<PlanEventWidget> wizard = w.wizard();
        QVERIFY(wizard);
        QCOMPARE(w.stack()->currentWidget(), wizard.data());
        QVERIFY(smallButtonsHidden(bar));
        QVERIFY(CCommon::instance()->IsPlanEventConfigOpen());

        bar->tvwallTaskButton()->click();
        QCOMPARE(w.stack()->currentWidget(), w.tvwallTaskPage());
        // The same pointer, not just a non-null one: a wizard rebuilt on the way back would have
        // lost what the operator had entered.
        QCOMPARE(w.wizard(), wizard.data());
        bar->planEventButton()->click();
        QCOMPARE(w.stack()->currentWidget(), wizard.data());

        // Mode 2 is set by hand so that the 1 read after leaving can only come from the leaving
        // itself.
        EventPlanManage::instance()->setEditMode(2);
        if (leaveBy == QLatin1String("View Plan"))
            bar->planViewButton()->click();
        else
            bar->alarmSubscribeButton()->click();
        QVERIFY(!w.wizard());
        QVERIFY(!CCommon::instance()->IsPlanEventConfigOpen());
        QCOMPARE(EventPlanManage::instance()->editMode(), 1);
        // The cast gives both branches of the conditional one pointer type, QWidget, which the
        // comparison with currentWidget() needs.
        QCOMPARE(w.stack()->currentWidget(), leaveBy == QLatin1String("View Plan")
                     ? static_cast<QWidget *>(w.cardPage()) : w.alarmSubscribePage());
        // Back to five pages: the wizard must be taken out of the stack at once, even if its
        // deletion is still waiting for the event loop.
        QCOMPARE(w.stack()->count(), 5);
        // Carries out pending deleteLater() calls, which a test body does not reach by itself;
        // only then can the QPointer be expected to be null.
        planstest::runDeferredDeletes();
        QVERIFY(!wizard);
    }

    void wizardEndsOnTheList_data()
    {
        QTest::addColumn<bool>("finish");
        QTest::newRow("finished") << true;
        QTest::newRow("cancelled") << false;
    }
    // Finishing and cancelling must leave the window in the same state: wizard gone, list in
    // front, its tab active, small buttons back. The wizard's signals are emitted directly, so no
    // step has to be filled in.
    void wizardEndsOnTheList()
    {
        QFETCH(bool, finish);
        PlanConfigWidget &w = *m_window;
        PlanConfigCtrlBar *bar = w.ctrlBar();
        bar->planEventButton()->click();
        bar->newPlanButton()->click();
        QVERIFY(w.wizard());
        // The window drops its wizard in answer to either signal, so w.wizard() is read afresh
        // afterwards rather than kept in a local pointer.
        if (finish)
            emit w.wizard()->finishNavigation();
        else
            emit w.wizard()->cancelNavigation();
        QVERIFY(!w.wizard());
        QCOMPARE(w.stack()->currentWidget(), w.planList());
        QCOMPARE(tabStyles(bar), QStringList({"off", "on", "off", "off"}));
        QVERIFY(smallButtonsShown(bar));
        QVERIFY(!CCommon::instance()->IsPlanEventConfigOpen());
    }

    // "ticked" holds row numbers in the order the plans are stored: Alpha 0, Beta 1, Gamma 2,
    // Delta 3. Rows {1, 3} therefore delete Beta and Delta, log one entry for each and leave Alpha
    // and Gamma.
    void deletingTickedPlans_data()
    {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QStringList>("left");
        const QString ask = QStringLiteral("Are you sure to delete the selected plan?");
        QTest::newRow("two ticked, Yes") << QList<int>{1, 3} << int(NMessageBox::Yes)
            << QStringList{ask}
            << QStringList{"1006|op1|User op1 delete the eventplanconfig(Beta)!",
                           "1006|op1|User op1 delete the eventplanconfig(Delta)!"}
            << QStringList{"Alpha", "Gamma"};
        // The box can return Yes combined with the LinkedInfo bit of its check box. The answer
        // must then still count as Yes, which a plain comparison with Yes would miss.
        QTest::newRow("Yes with the check box")
            << QList<int>{0} << int(NMessageBox::Yes | NMessageBox::LinkedInfo)
            << QStringList{ask}
            << QStringList{"1006|op1|User op1 delete the eventplanconfig(Alpha)!"}
            << QStringList{"Beta", "Gamma", "Delta"};
        QTest::newRow("No") << QList<int>{1, 3} << int(NMessageBox::No) << QStringList{ask}
            << QStringList{} << QStringList{"Alpha", "Beta", "Gamma", "Delta"};
        // Ok is the answer used for a box closed without a choice. It is not Yes, so nothing is
        // deleted or logged.
        QTest::newRow("closed box") << QList<int>{1} << int(NMessageBox::Ok) << QStringList{ask}
            << QStringList{} << QStringList{"Alpha", "Beta", "Gamma", "Delta"};
        // With no tick the only message is the hint, and the Yes waiting in the queue must not
        // delete anything.
        QTest::newRow("none ticked") << QList<int>{} << int(NMessageBox::Yes)
            << QStringList{"Please select an event plan first!"} << QStringList{}
            << QStringList{"Alpha", "Beta", "Gamma", "Delta"};
    }
    void deletingTickedPlans()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, left);
        // Each plan gets a way of its own, 1 to 4, so the four differ in more than their names.
        int way = 1;
        for (const char *name : {"Alpha", "Beta", "Gamma", "Delta"})
            pagestest::storeNamedPlan(QLatin1String(name), 1, 1, way++);
        PlanConfigWidget &w = *m_window;
        w.ctrlBar()->planEventButton()->click();
        // The window was built before the plans were stored, so the rows are loaded again before
        // any are ticked.
        w.planList()->reloadRows();
        QCOMPARE(w.planList()->rowCount(), 4);
        for (int row : ticked)
            w.planList()->rowCheckBoxes().at(row)->setCheckState(Qt::Checked);
        // The reply has to be queued before the click, because the question is asked and answered
        // inside click().
        Answers answers;
        answers.queued << answer;
        w.ctrlBar()->delAllButton()->click();
        QCOMPARE(answers.texts, messages);
        // Log entries follow row order, Beta before Delta, and the comparison is exact, so a case
        // that deletes nothing must also log nothing.
        QCOMPARE(pagestest::logRows(), logged);
        QStringList shown;
        // Reads the names back from the table, which shows that the list was refreshed after the
        // delete and not only the store.
        for (int row = 0; row < w.planList()->rowCount(); ++row)
            shown << w.planList()->item(row, PlanConfigTable::NameColumn)->text();
        QCOMPARE(shown, left);
    }

    // A plan whose record has vanished must not block the delete. Its name is unknown by then, so
    // the log entry is written with empty brackets, and the row disappears all the same.
    void planThatDoesNotLoadIsStillDeleted()
    {
        const int id = pagestest::storeNamedPlan(QStringLiteral("Gone"), 1, 1, 1);
        PlanConfigWidget &w = *m_window;
        w.planList()->reloadRows();
        w.planList()->rowCheckBoxes().at(0)->setCheckState(Qt::Checked);
        // The row outlives its plan: the load finds nothing.
        QVERIFY(pagestest::planSql(QStringLiteral("delete from EventPlan where ID=%1").arg(id)));
        Answers answers;
        answers.queued << NMessageBox::Yes;
        // Calls the slot directly, so the case does not depend on which tab is active or whether
        // the button is showing.
        w.delAllPlanSlot();
        QCOMPARE(pagestest::logRows(),
                 QStringList({"1006|op1|User op1 delete the eventplanconfig()!"}));
        QCOMPARE(w.planList()->rowCount(), 0);
    }

    // Bindings are dropped only when the type is 402, the state is 1 and the device id is a
    // number. Each remaining row breaks one of these conditions and expects all three bindings to
    // stay.
    void onlineDeviceNoticeDropsItsBindings_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("left");
        const QStringList all{"1:1/1", "1:2/1", "2:1/2"};
        // The gate is bound under keys 1 and 2, and both entries go; the yard's binding under key
        // 1 stays, leaving "1:2/1".
        QTest::newRow("402 online") << 402 << QString::number(wizardtest::kGate) << 1
                                    << QStringList{"1:2/1"};
        QTest::newRow("402 offline") << 402 << QString::number(wizardtest::kGate) << 0 << all;
        QTest::newRow("other id") << 401 << QString::number(wizardtest::kGate) << 1 << all;
        QTest::newRow("no device id") << 402 << QString() << 1 << all;
        QTest::newRow("device id not a number") << 402 << "gate" << 1 << all;
    }
    void onlineDeviceNoticeDropsItsBindings()
    {
        QFETCH(int, type);
        QFETCH(QString, deviceId);
        QFETCH(int, state);
        QFETCH(QStringList, left);
        using planviewtest::Bound;
        planviewtest::storePlanView(planviewtest::planView(1, QStringLiteral("Gate"), 4),
                                    {{1, wizardtest::kGate, 1}, {1, wizardtest::kYard, 1},
                                     {2, wizardtest::kGate, 2}});
        PlanConfigWidget &w = *m_window;
        // Opening plan 1 for modification is what loads its stored bindings into the set that
        // editBindings() reads.
        w.showModifyPlanViewSlot(1);
        QCOMPARE(w.stack()->currentWidget(), w.editor());
        // Checks the starting set, so that a difference found after the notice is known to come
        // from the notice.
        QCOMPARE(editBindings(), QStringList({"1:1/1", "1:2/1", "2:1/2"}));
        sendNotice(type, deviceId, state);
        QCOMPARE(editBindings(), left);
        // A null notice may arrive too; receivers must check the pointer before reading a field.
        // Coming through this line without a crash is the whole check.
        CCommon::instance()->signalDeviceNotice(nullptr);
        w.resetOnClose();
    }

    void titleBarFollowsTheWindowState()
    {
        PlanConfigWidget &w = *m_window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        QVERIFY(w.closeButton()->isHidden());
        QVERIFY(w.titleLabel()->isHidden());
        // click() acts on an enabled button whether or not it is visible, so this shows that the
        // docked page itself refuses full screen.
        w.maxButton()->click();
        QVERIFY(!w.isFullScreenShown());

        w.floatAsWindow();
        // Floating raises the top margin from 5 to 45, which reserves 40 pixels for the title row
        // above the pages.
        QCOMPARE(w.layout()->contentsMargins(), QMargins(5, 45, 5, 5));
        for (QWidget *item : {static_cast<QWidget *>(w.iconLabel()),
                              static_cast<QWidget *>(w.titleLabel()),
                              static_cast<QWidget *>(w.returnButton()),
                              static_cast<QWidget *>(w.maxButton()),
                              static_cast<QWidget *>(w.closeButton())})
            QVERIFY(!item->isHidden());
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("Plan Config"));
        // QRect::right() is x + width - 1, so a button flush with the edge of a 1000 pixel window
        // has right() 999. For the same reason two buttons touch when right() + 1 equals the x of
        // the next.
        QCOMPARE(w.closeButton()->geometry().right(), w.width() - 1);
        QCOMPARE(w.maxButton()->geometry().right() + 1, w.closeButton()->x());
        QCOMPARE(w.returnButton()->geometry().right() + 1, w.maxButton()->x());

        w.maxButton()->click();
        QVERIFY(w.isFullScreenShown());
        QCOMPARE(w.maxButton()->toolTip(), QStringLiteral("Restore"));
        w.maxButton()->click();
        QVERIFY(!w.isFullScreenShown());
        QCOMPARE(w.maxButton()->toolTip(), QStringLiteral("Max"));

        QSignalSpy closed(&w, &ModulePage::closeWindow);
        QSignalSpy returned(&w, &ModulePage::returnToWidget);
        // Full screen is entered again before closing, and once more before returning: both ways
        // out must first leave full screen and put the "Max" tip back, or the page would reappear
        // in the wrong state.
        w.maxButton()->click();
        w.closeButton()->click();
        QVERIFY(!w.isFullScreenShown());
        QCOMPARE(w.maxButton()->toolTip(), QStringLiteral("Max"));
        QCOMPARE(closed.count(), 1);
        w.maxButton()->click();
        w.returnButton()->click();
        QVERIFY(!w.isFullScreenShown());
        QCOMPARE(returned.count(), 1);

        w.dockToMainWindow();
        QCOMPARE(w.layout()->contentsMargins(), QMargins(5, 5, 5, 5));
        QVERIFY(w.closeButton()->isHidden());
        QVERIFY(w.iconLabel()->isHidden());
        // The recorded calls hold just the two changes of place, in order; maximising, closing and
        // returning add nothing to them.
        QCOMPARE(w.calls(), QStringList({"floatAsWindow", "dockToMainWindow"}));
    }

    void dockedPageIgnoresDrags()
    {
        PlanConfigWidget &w = *m_window;
        w.move(100, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The position is read after the window is exposed, since the window system may place it
        // somewhere other than (100, 100).
        const QPoint before = w.pos();
        planstest::press(&w, QPoint(20, 20));
        // Were the drag accepted, the window would shift by (100, 60), the distance between press
        // and move.
        planstest::move(&w, QPoint(120, 80));
        planstest::release(&w, QPoint(120, 80));
        QCOMPARE(w.pos(), before);
    }

    void skinSetsTheTitlePictures()
    {
        PlanConfigWidget &w = *m_window;
        // Before any skin signal the default skin's pictures stand.
        QCOMPARE(w.maxButton()->picName(), QStringLiteral(":/sysButton/max"));
        QCOMPARE(w.returnButton()->picName(), QStringLiteral(":/sysButton/returntowidget"));
        QCOMPARE(w.closeButton()->picName(), QStringLiteral(":/sysButton/close"));
        // False selects the ":/skin_sysButton" set and true goes back to the default one. The
        // return picture changes its file name as well, "dragreturn" against "returntowidget", so
        // swapping the folder alone would not find it.
        w.onSlotChangedSkin(false);
        QCOMPARE(w.maxButton()->picName(), QStringLiteral(":/skin_sysButton/max"));
        QCOMPARE(w.returnButton()->picName(), QStringLiteral(":/skin_sysButton/dragreturn"));
        w.onSlotChangedSkin(true);
        QCOMPARE(w.maxButton()->picName(), QStringLiteral(":/sysButton/max"));
        QCOMPARE(w.returnButton()->picName(), QStringLiteral(":/sysButton/returntowidget"));
    }

    // Runs the bar without a window around it, which shows that the bar keeps its own highlight
    // and small buttons and needs no receiver for its signals.
    void tabBarStyles()
    {
        PlanConfigCtrlBar bar;
        QCOMPARE(tabStyles(&bar), QStringList({"on", "off", "off", "off"}));
        QVERIFY(smallButtonsHidden(&bar));
        QSignalSpy view(&bar, &PlanConfigCtrlBar::planViewClicked);
        QSignalSpy event(&bar, &PlanConfigCtrlBar::planEventClicked);
        QSignalSpy wall(&bar, &PlanConfigCtrlBar::tvwallTaskClicked);
        QSignalSpy sub(&bar, &PlanConfigCtrlBar::alarmSubClicked);
        QSignalSpy add(&bar, &PlanConfigCtrlBar::addNewPlan);
        bar.planEventButton()->click();
        QCOMPARE(tabStyles(&bar), QStringList({"off", "on", "off", "off"}));
        QVERIFY(smallButtonsShown(&bar));
        // Starting a new plan hides both small buttons although the event tab stays the active
        // one, so their visibility cannot be worked out from the tab alone.
        bar.newPlanButton()->click();
        QVERIFY(smallButtonsHidden(&bar));
        bar.tvwallTaskButton()->click();
        QCOMPARE(tabStyles(&bar), QStringList({"off", "off", "on", "off"}));
        bar.alarmSubscribeButton()->click();
        QCOMPARE(tabStyles(&bar), QStringList({"off", "off", "off", "on"}));
        bar.planViewButton()->click();
        QCOMPARE(tabStyles(&bar), QStringList({"on", "off", "off", "off"}));
        QVERIFY(smallButtonsHidden(&bar));
        // Five buttons were clicked once each, so five signals are due in total; the spies were
        // connected after construction and count only the clicks.
        QCOMPARE(view.count() + event.count() + wall.count() + sub.count() + add.count(), 5);
    }

private:
    // Owns the window of the running case. QScopedPointer::reset() deletes the old object after
    // the new one has been constructed, so a case that calls it again briefly has two windows
    // alive.
    QScopedPointer<PlanConfigWidget> m_window;
};

KIT_TEST_MAIN(PlanWindowTest)
#include "tst_planwindow.moc"

// The "AlarmSubscribe" page over the real subscription store: checked nodes as rows with
// their names and states, the radio actions with the hosted dialog, modify, delete, the
// column widths, and rows and ids the registry or table no longer hold.

#include "EventPlanPagesTestSupport.h"
#include "KitTest.h"
#include "PlansTestSupport.h"

#include "AlarmSubscribeTable.h"
#include "AlarmSubscribeUI.h"
#include "Editors/AlarmParameterList.h"
#include "Editors/AlarmSubscribeSet.h"
#include "Editors/SingleParameter.h"
#include "Managers/AlarmSubscribeManage.h"
#include "RadioGroup.h"
#include "Widgets/OperatorGroupButton.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using pagestest::Answers;
using wizardtest::kGate;
using wizardtest::kYard;

namespace {

// The node kind written into the stored entries and passed to the lookups. Both sides have to use
// the same value for an entry to be found again.
constexpr int kVideo = 1;

// Builds an entry with two alarm types, each with its own schedule. The schedules are keyed by
// alarm type, so the count of 2 that the tests expect needs kMotion to differ from the second
// type. In the table, state 1 shows as "Subscribe" and 0 as "Undo".
AlarmSubscribeInfo subscription(int device, int way, int state)
{
    AlarmSubscribeInfo entry;
    entry.deviceId = device;
    entry.wayNum = way;
    entry.nodeKind = kVideo;
    entry.state = state;
    AlarmParameterInfo motion;
    motion.alarmType = wizardtest::kMotion;
    motion.schedule = QByteArray(672, char(0xAF));
    entry.schedules.insert(motion.alarmType, motion);
    AlarmParameterInfo loss;
    loss.alarmType = 2;
    loss.schedule = QByteArray(672, char(0xAF));
    entry.schedules.insert(loss.alarmType, loss);
    return entry;
}

// Asks for the instance on each call instead of keeping a pointer, because init() destroys the
// store before every test and a kept pointer would dangle.
AlarmSubscribeManage *subscriptions() { return AlarmSubscribeManage::instance(); }

// Gives 1 for subscribed, 0 for undone and -1 when the store holds no entry for the camera. The
// default group fits the Gate cameras only, so a Yard camera needs its group passed.
int stateOf(int device, int way, int group = pagestest::kGateEast)
{
    return subscriptions()->getSubscribeState(group, device, way, kVideo);
}

// Counts the alarm types of the first entry found, or 0 when there is none. Together with
// stateOf() it tells an undone subscription, which keeps its types, from a deleted one.
int typeCount(int device, int way, int group = pagestest::kGateEast)
{
    QList<AlarmSubscribeInfo> found;
    subscriptions()->getSubscribes(found, group, device, way, kVideo);
    return found.isEmpty() ? 0 : found.first().schedules.size();
}

// "Subscribe", "Undo" or "-" per row.
QStringList shownStates(AlarmSubscribeTable *table)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row) {
        // A row without a checked button gives neither 0 nor 1 and shows as "-", the sign for no
        // subscription.
        const int index = table->radioGroupOfRow(row)->checkedIndex();
        out << (index == 0 ? "Subscribe" : index == 1 ? "Undo" : "-");
    }
    return out;
}

// Goes through the real button, so the check mark changes and the table's handlers run before the
// call returns.
void clickRadio(AlarmSubscribeTable *table, int row, int index)
{
    table->radioGroupOfRow(row)->buttons().at(index)->click();
}

OperatorGroupButton *buttonsOf(AlarmSubscribeTable *table, int row)
{
    return qobject_cast<OperatorGroupButton *>(
        table->cellWidget(row, AlarmSubscribeTable::OperationColumn));
}

// Closes dialogs a test left open, for instance after a failed check, and then runs the pending
// deferred deletions so that none of them reaches into the next test.
void closeDialogs()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<AlarmSubscribeSet *>(widget))
            widget->close();
    }
    planstest::runDeferredDeletes();
}

} // namespace

// The tests act through the tree, the radio buttons and the row buttons, then compare two things:
// what the table shows and what the store holds. They share one site, while the store and the page
// are made anew for each test.
class SubscribePageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { pagestest::buildSite(); }
    void cleanupTestCase()
    {
        // The store goes first, while the site it was used with still stands.
        AlarmSubscribeManage::destroyInstance();
        pagestest::tearDownSite();
    }
    void init()
    {
        // The old store is destroyed before its database file is removed, and the next call
        // creates an empty one. The page comes last, so it starts on that new store. This runs
        // before every data row too.
        AlarmSubscribeManage::destroyInstance();
        QFile::remove(QStringLiteral("db_subscribe.db"));
        subscriptions();
        m_page.reset(new AlarmSubscribeUI);
        m_page->resize(1200, 500);
    }
    void cleanup()
    {
        // Dialogs go before the page whose table opened them. Qt Test calls cleanup() after a
        // failed test as well.
        closeDialogs();
        m_page.reset();
    }

    void checkedNodesBecomeRows()
    {
        // Stored before the nodes are checked, so that the rows have a state to show as soon as
        // they appear.
        subscriptions()->saveSubscribe(pagestest::kGateEast, subscription(kGate, 2, 0));
        subscriptions()->saveSubscribe(pagestest::kYardGroup, subscription(kYard, 1, 1));
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kGate, 1)));
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kGate, 2)));
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kYard, 1)));
        AlarmSubscribeTable *table = m_page->table();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(wizardtest::texts(table, AlarmSubscribeTable::NumberColumn),
                 QStringList({"1", "2", "3"}));
        QCOMPARE(wizardtest::texts(table, AlarmSubscribeTable::GroupColumn),
                 QStringList({"Gate", "Gate", "Yard"}));
        QCOMPARE(wizardtest::texts(table, AlarmSubscribeTable::DeviceColumn),
                 QStringList({"Gate", "Gate", "Yard"}));
        QCOMPARE(table->item(2, AlarmSubscribeTable::DeviceColumn)->toolTip(),
                 QStringLiteral("Yard"));
        // Camera 1 of Gate has no entry, camera 2 was saved with state 0 and the Yard camera with
        // state 1.
        QCOMPARE(shownStates(table), QStringList({"-", "Undo", "Subscribe"}));
        QCOMPARE(wizardtest::shownButtons(table->cellWidget(0,
                                                            AlarmSubscribeTable::OperationColumn)),
                 QStringList({"delete", "modify"}));
    }

    void subscribeOpensTheDialog()
    {
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kGate, 1)));
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kGate, 2)));
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kYard, 1)));
        AlarmSubscribeTable *table = m_page->table();
        clickRadio(table, 0, 0);
        // A QPointer turns null when the dialog is destroyed, which lets the test below prove that
        // it is really gone and not just hidden.
        QPointer<AlarmSubscribeSet> dialog = table->openDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        dialog->cancelButton()->click();
        planstest::runDeferredDeletes();
        QVERIFY(!dialog);
        // The click had checked "Subscribe" in the first row. Cancelling has to take that back,
        // and the store must stay without an entry.
        QCOMPARE(shownStates(table), QStringList({"-", "-", "-"}));
        QCOMPARE(stateOf(kGate, 1), -1);

        clickRadio(table, 0, 0);
        dialog = table->openDialog();
        QVERIFY(dialog);
        SingleParameter *row = dialog->parameterList()->rows().first();
        row->setAlarmType(wizardtest::kMotion);
        // The dialog belongs to camera 1, but with this scope the save reaches camera 2 of the
        // same device as well. The Yard row is another device and stays at "-".
        dialog->scopeCombo()->setCurrentIndex(AlarmSubscribeSet::SameDevice);
        dialog->saveButton()->click();
        planstest::runDeferredDeletes();
        QCOMPARE(stateOf(kGate, 2), 1);
        QCOMPARE(shownStates(table), QStringList({"Subscribe", "Subscribe", "-"}));
    }

    void undoAndSubscribeSwitchTheState()
    {
        subscriptions()->saveSubscribe(pagestest::kGateEast, subscription(kGate, 3, 1));
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kGate, 3)));
        AlarmSubscribeTable *table = m_page->table();
        QCOMPARE(shownStates(table), QStringList({"Subscribe"}));
        clickRadio(table, 0, 1);
        QCOMPARE(stateOf(kGate, 3), 0);
        // Undo changes the state alone; both alarm types stay stored. That is why "Subscribe"
        // below can switch the state back without opening the dialog.
        QCOMPARE(typeCount(kGate, 3), 2);
        clickRadio(table, 0, 0);
        QCOMPARE(stateOf(kGate, 3), 1);
        QVERIFY(!table->openDialog());
        QCOMPARE(typeCount(kGate, 3), 2);
    }

    void actionsWithoutSubscriptionAsk_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::newRow("Undo") << true;
        QTest::newRow("Modify") << false;
    }
    void actionsWithoutSubscriptionAsk()
    {
        QFETCH(bool, undo);
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kGate, 4)));
        AlarmSubscribeTable *table = m_page->table();
        // Stands ready before the action, since the message box comes up while the click or signal
        // is still being handled.
        Answers answers;
        if (undo)
            clickRadio(table, 0, 1);
        else
            emit buttonsOf(table, 0)->modifyClicked(0);
        QCOMPARE(answers.texts, QStringList({"Please subscribe first!"}));
        // The click on "Undo" checks that button first, so the table has to clear it again when
        // there is nothing to undo.
        QCOMPARE(shownStates(table), QStringList({"-"}));
        QVERIFY(!table->openDialog());
        QCOMPARE(stateOf(kGate, 4), -1);
    }

    void modifyRunsTheDialogForTheRow()
    {
        subscriptions()->saveSubscribe(pagestest::kGateEast, subscription(kGate, 5, 0));
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kGate, 5)));
        AlarmSubscribeTable *table = m_page->table();
        int shownRows = -1;
        // The modify signal does not return until the dialog is closed, so the timer is queued
        // beforehand and fires inside the dialog's own event loop. If no dialog is found the
        // lambda leaves early, and shownRows stays -1 and fails the check below.
        QTimer::singleShot(0, this, [&] {
            AlarmSubscribeSet *dialog = table->openDialog();
            QVERIFY(dialog);
            shownRows = dialog->parameterList()->rows().size();
            dialog->saveButton()->click();
        });
        emit buttonsOf(table, 0)->modifyClicked(0);
        QCOMPARE(shownRows, 2);
        // Saving without a change keeps the two alarm types; none is lost or doubled.
        QCOMPARE(typeCount(kGate, 5), 2);
    }

    void deleteRemovesTheSubscription_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(NMessageBox::Yes);
        QTest::newRow("No") << int(NMessageBox::No);
    }
    void deleteRemovesTheSubscription()
    {
        QFETCH(int, answer);
        const bool yes = answer == NMessageBox::Yes;
        subscriptions()->saveSubscribe(pagestest::kGateEast, subscription(kGate, 6, 1));
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kGate, 6)));
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kGate, 7)));
        AlarmSubscribeTable *table = m_page->table();
        Answers answers;
        // The answer has to be queued before the signal, as the question is asked and answered
        // within the emit.
        answers.queued << answer;
        emit buttonsOf(table, 0)->deleteClicked(0);
        QCOMPARE(answers.texts, QStringList({"Delete?"}));
        QCOMPARE(stateOf(kGate, 6), yes ? -1 : 1);
        QCOMPARE(typeCount(kGate, 6), yes ? 0 : 2);
        // Deleting also unchecks the camera in the tree, so tree and table keep showing the same
        // nodes. With "No" the check mark, the row and the entry all stay.
        QCOMPARE(pagestest::checkedKeys(m_page->tree()).contains(wizardtest::camera(kGate, 6)),
                 !yes);
        QCOMPARE(table->rowCount(), yes ? 1 : 2);
        // After "Yes" the first row is camera 7, which had number 2 before. The numbers are
        // counted again from 1 without a gap.
        QCOMPARE(table->item(0, AlarmSubscribeTable::NumberColumn)->text(), QStringLiteral("1"));
    }

    void columnsFollowTheWidth()
    {
        AlarmSubscribeTable table;
        table.resize(1000, 300);
        table.show();
        // The widths are read once the window is up and has its final size.
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QList<int> widths;
        for (int column = 0; column < table.columnCount(); ++column)
            widths << table.columnWidth(column);
        // The six widths add up to the table's 1000 pixels: 40 + 170 + 170 + 200 + 160 + 260.
        QCOMPARE(widths, (QList<int>{40, 170, 170, 200, 160, 260}));
    }

    void unknownNodesAndIdsDoNoHarm()
    {
        AlarmSubscribeTable *table = m_page->table();
        TreeNodeData gone;
        gone.nType = kVideo;
        gone.strName = QStringLiteral("Gone 1");
        gone.nGroupId = 77;
        gone.nDevId = 88;
        gone.nWayNum = 1;
        TreeNodeData input = gone;
        input.nType = 9;
        // Hands the nodes straight to the slot, since the tree has none with these ids. Both still
        // become rows, with an empty group name and no state.
        table->slotItemChecked({gone, input});
        QCOMPARE(wizardtest::texts(table, AlarmSubscribeTable::GroupColumn),
                 QStringList({"", ""}));
        QCOMPARE(shownStates(table), QStringList({"-", "-"}));
        Answers answers;
        // The signals are emitted by hand with the ids 99 and 42, which no row has. Each ends in
        // the same message as a camera without a subscription.
        emit table->radioGroupOfRow(0)->signalClick(1, 99, 0);
        emit buttonsOf(table, 0)->modifyClicked(42);
        QCOMPARE(answers.texts, QStringList({"Please subscribe first!", "Please subscribe first!"}));
        // A delete for an id without row asks nothing and unchecks nothing.
        answers.texts.clear();
        answers.queued << NMessageBox::Yes;
        // Checking a real node replaces the two rows passed in by hand, which is why a single row
        // is expected at the end.
        QVERIFY(pagestest::clickNode(m_page->tree(), wizardtest::camera(kGate, 8)));
        // A "Yes" is waiting, so if the table did ask, the delete would go ahead and the checks
        // below would notice it.
        emit buttonsOf(table, 0)->deleteClicked(42);
        QCOMPARE(answers.texts, QStringList());
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(pagestest::checkedKeys(m_page->tree()), QList<int>{wizardtest::camera(kGate, 8)});
    }

private:
    // Filled by init() and emptied by cleanup(), so it is null between tests.
    QScopedPointer<AlarmSubscribeUI> m_page;
};

KIT_TEST_MAIN(SubscribePageTest)
#include "tst_subscribepage.moc"

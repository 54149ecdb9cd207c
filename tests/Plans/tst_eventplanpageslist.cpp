// The "Event Plan" list over the real plan store and operation log: level texts and switches,
// the switch writing Active at once, check-all and the header state through refills, delete
// with its log entry (also when the store refuses the delete), modify, and the column widths.

#include "EventPlanPagesTestSupport.h"
#include "KitTest.h"
#include "EventPlanHost.h"
#include "PlanConfigTable.h"
#include "PlanEventWidget.h"
#include "PlansTestSupport.h"
#include "SwitchButton.h"
#include "Widgets/CheckBox.h"
#include "Widgets/NHeaderView.h"

#include <QCheckBox>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>

using namespace pagestest;

namespace {

// Clicks have to land on the QCheckBox inside the CheckBox, as an operator's would. The search
// goes by type alone, and the callers use the result without a null check.
QCheckBox *innerBox(CheckBox *box)
{
    return box->findChild<QCheckBox *>();
}

// The states come in row order and are compared as one list, so a missing or extra row fails the
// comparison as well as a wrong state.
QList<Qt::CheckState> rowStates(const PlanConfigTable &table)
{
    QList<Qt::CheckState> states;
    for (CheckBox *box : table.rowCheckBoxes())
        states << box->checkState();
    return states;
}

// Null when the row has no cell widget or one of another type. Fetch the switch again after a
// refill instead of keeping the pointer.
SwitchButton *switchOf(const PlanConfigTable &table, int row)
{
    return qobject_cast<SwitchButton *>(table.cellWidget(row, PlanConfigTable::SwitchColumn));
}

// Reads the column by SQL instead of asking EventPlanManage, so a change held only in memory would
// not pass. With no such plan, value(0) gives an empty string, which matches neither "0" nor "1".
QString activeInFile(int id)
{
    const QStringList rows = planRows(QStringLiteral("select Active from EventPlan where ID=%1").arg(id));
    return rows.value(0);
}

} // namespace

// The site is built once and shared, while the plans are set up anew for each case. The tests
// store their plans before they create a PlanConfigTable, because the table fills itself on
// construction; later changes to the store show after a refill.
class EventPlanPagesListTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { buildSite(); }
    void cleanupTestCase() { tearDownSite(); }
    // Qt Test runs this before each test function and each data row. The exact row counts and the
    // checks for an empty log rely on it.
    void init() { freshCase(0); }

    // Level and Active vary together, so each row checks the text and the switch independently of
    // one another.
    void rowsShowLevelsAndSwitches_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("levelText");
        QTest::addColumn<bool>("on");
        QTest::newRow("level 0 on") << 0 << 1 << "Alarm" << true;
        QTest::newRow("level 1 off") << 1 << 0 << "Important" << false;
        QTest::newRow("level 2") << 2 << 1 << "Normal" << true;
        QTest::newRow("level 3") << 3 << 1 << "Notification" << true;
        // Only Active 1 means on; a level outside the four reads "NULL".
        QTest::newRow("level 9, Active 2") << 9 << 2 << "NULL" << false;
        QTest::newRow("level -1") << -1 << 1 << "NULL" << true;
    }

    void rowsShowLevelsAndSwitches()
    {
        QFETCH(int, level);
        QFETCH(int, active);
        QFETCH(QString, levelText);
        QFETCH(bool, on);
        // This plan only takes up row 0, so the plan under test sits at row 1 and a mix-up of row
        // and id can show. Its double and single quotes must come back from the store unchanged.
        storeNamedPlan(QStringLiteral("Front \"door\" 'night'"), 1, 1, 1, QStringLiteral("first"));
        const int id = storeNamedPlan(QStringLiteral("Second"), level, active, 2,
                                      QStringLiteral("it's the second"));
        PlanConfigTable table;
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.columnCount(), 6);
        QCOMPARE(table.item(1, PlanConfigTable::LevelColumn)->text(), levelText);
        QCOMPARE(switchOf(table, 1)->isSwitchOn(), on);
        QCOMPARE(table.item(1, PlanConfigTable::NameColumn)->text(), QStringLiteral("Second"));
        // The name cell keeps the plan id in its user data, apart from the text shown.
        QCOMPARE(table.item(1, PlanConfigTable::NameColumn)->data(Qt::UserRole).toInt(), id);
        QCOMPARE(table.item(0, PlanConfigTable::NameColumn)->toolTip(),
                 QStringLiteral("Front \"door\" 'night'"));
        QCOMPARE(table.item(1, PlanConfigTable::DemoColumn)->text(),
                 QStringLiteral("it's the second"));
        // Row numbers are positions, the check box carries the plan id.
        QCOMPARE(table.rowCheckBoxes().at(1)->index(), 2);
        QCOMPARE(table.rowCheckBoxes().at(1)->data(0).toInt(), id);
        for (int column = 0; column < 6; ++column)
            QCOMPARE(table.item(1, column)->textAlignment(), int(Qt::AlignCenter));
    }

    void switchWritesActiveAtOnce()
    {
        // Takes the replies queued for message boxes and records the texts shown. Here nothing is
        // queued, and the empty list at the end proves that switching asks no question.
        Answers answers;
        const int id = storeNamedPlan(QStringLiteral("Off plan"), 2, 0, 1);
        PlanConfigTable table;
        SwitchButton *switcher = switchOf(table, 0);
        QVERIFY(!switcher->isSwitchOn());
        // The plan is stored with Active 0, so the first click turns the switch on and must give
        // one signal.
        QSignalSpy on(switcher, &SwitchButton::signalturnOn);
        switcher->button()->click();
        QCOMPARE(on.size(), 1);
        QVERIFY(switcher->isSwitchOn());
        QCOMPARE(activeInFile(id), QStringLiteral("1"));
        switcher->button()->click();
        QCOMPARE(activeInFile(id), QStringLiteral("0"));
        QVERIFY(answers.texts.isEmpty());
        QVERIFY(logRows().isEmpty());
        // Shown again, the refill reads what was written.
        switcher->button()->click();
        // The last click left Active at 1. The switch is fetched anew below, so the check looks at
        // the refilled row and not at the old button.
        table.reloadRows();
        QVERIFY(switchOf(table, 0)->isSwitchOn());
    }

    void checkAllOnEmptyTableChangesNothing()
    {
        PlanConfigTable table;
        QCOMPARE(table.rowCount(), 0);
        // Emits the header's own signal with a state and a section number; section 0 is the
        // check-all column. With no rows to tick, the check-all flag must stay false.
        emit table.checkHeader()->signalCheckBoxStateChange(Qt::Checked, 0);
        QVERIFY(!table.allChecked());
    }

    // The table's check-all flag and the header's drawn state are separate. A refill ticks the
    // rows from the flag but resets the header to unchecked.
    void checkAllSurvivesRefillsButTheHeaderDoesNot()
    {
        for (int way = 1; way <= 3; ++way)
            storeNamedPlan(QStringLiteral("Plan %1").arg(way), 1, 1, way);
        PlanConfigTable table;
        emit table.checkHeader()->signalCheckBoxStateChange(Qt::Checked, 1);
        QVERIFY(!table.allChecked()); // another section checks nothing
        emit table.checkHeader()->signalCheckBoxStateChange(Qt::Checked, 0);
        QVERIFY(table.allChecked());
        QCOMPARE(rowStates(table), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked}));
        // Unticking the middle of three rows makes the header partial but leaves the flag set,
        // which is why the refill below ticks that row again.
        innerBox(table.rowCheckBoxes().at(1))->click();
        QCOMPARE(table.checkHeader()->checkState(0), Qt::PartiallyChecked);
        QVERIFY(table.allChecked());
        table.reloadRows();
        QCOMPARE(rowStates(table), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked}));
        QCOMPARE(table.checkHeader()->checkState(0), Qt::Unchecked);
        // Every row ticked by hand checks the header; none leaves it unchecked.
        emit table.checkHeader()->signalCheckBoxStateChange(Qt::Unchecked, 0);
        QVERIFY(!table.allChecked());
        // Unchecking through the header has cleared all three rows, so one click on each ticks it,
        // and the third click completes the set.
        for (CheckBox *box : table.rowCheckBoxes())
            innerBox(box)->click();
        QCOMPARE(table.checkHeader()->checkState(0), Qt::Checked);
        innerBox(table.rowCheckBoxes().at(0))->click();
        innerBox(table.rowCheckBoxes().at(1))->click();
        innerBox(table.rowCheckBoxes().at(2))->click();
        QCOMPARE(table.checkHeader()->checkState(0), Qt::Unchecked);
        // Sets the header alone, with no row ticked, so that clearHeaderCheck has something to
        // clear.
        table.checkHeader()->setCheckState(Qt::Checked, 0);
        table.clearHeaderCheck();
        QCOMPARE(table.checkHeader()->checkState(0), Qt::Unchecked);
    }

    // Two answers other than Yes; both must keep the plan.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << int(NMessageBox::No);
        QTest::newRow("closed") << int(NMessageBox::Ok);
    }

    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        Answers answers;
        // The answer has to be queued before the click, because the question is asked and answered
        // while clickRowButton runs.
        answers.queued << answer;
        const int id = storeNamedPlan(QStringLiteral("Kept"), 1, 1, 1);
        PlanConfigTable table;
        QVERIFY(wizardtest::clickRowButton(&table, 0, PlanConfigTable::OperateColumn,
                                           QStringLiteral("delete")));
        QCOMPARE(answers.texts, QStringList{QStringLiteral("OK to delete this item?")});
        QCOMPARE(table.rowCount(), 1);
        // The row count shows only what the table holds; this checks that the plan is still in the
        // file too.
        QCOMPARE(planRows(QStringLiteral("select ID from EventPlan")),
                 QStringList{QString::number(id)});
        QVERIFY(logRows().isEmpty());
    }

    void deleteLogsThenDeletesAndRefills()
    {
        Answers answers;
        answers.queued << NMessageBox::Yes;
        storeNamedPlan(QStringLiteral("First"), 1, 1, 1);
        const int second = storeNamedPlan(QStringLiteral("Gate's \"second\""), 1, 1, 2);
        PlanConfigTable table;
        QVERIFY(wizardtest::clickRowButton(&table, 1, PlanConfigTable::OperateColumn,
                                           QStringLiteral("delete")));
        QCOMPARE(logRows(), QStringList{QStringLiteral(
                                "1006|op1|User op1 delete the eventplanconfig(Gate's \"second\")!")});
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.item(0, PlanConfigTable::NameColumn)->text(), QStringLiteral("First"));
        QVERIFY(planRows(QStringLiteral("select ID from EventPlan where ID=%1").arg(second))
                    .isEmpty());
        // The plan's source channels carry its id in parentSN and must go with it, or they would
        // be left without a plan.
        QVERIFY(planRows(QStringLiteral("select ID from EPChannel where parentSN=%1").arg(second))
                    .isEmpty());
    }

    void failedDeleteIsLoggedAndTheRefillShowsThePlan()
    {
        Answers answers;
        answers.queued << NMessageBox::Yes;
        storeNamedPlan(QStringLiteral("Stubborn"), 1, 1, 1);
        // The trigger aborts each delete on EventPlan, so SQLite refuses the statement and the row
        // stays. Storing the plan is not affected.
        QVERIFY(planSql(QStringLiteral("create trigger keep before delete on EventPlan "
                                       "begin select raise(abort, 'kept'); end")));
        PlanConfigTable table;
        // The argument is the plan id carried by the check box, not the row number.
        table.deleteSelectRow(table.rowCheckBoxes().at(0)->data(0).toInt());
        QCOMPARE(logRows(), QStringList{QStringLiteral(
                                "1006|op1|User op1 delete the eventplanconfig(Stubborn)!")});
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.item(0, PlanConfigTable::NameColumn)->text(), QStringLiteral("Stubborn"));
    }

    // Modify loads the stored plan into the working plan before the wizard needs it: id, level and
    // sources are all read back from EventPlanManage. The signal carries the plan id, not the row.
    void modifyMakesThePlanTheOneBeingEdited()
    {
        storeNamedPlan(QStringLiteral("First"), 1, 1, 1);
        const int second = storeNamedPlan(QStringLiteral("Second"), 2, 0, 2);
        PlanConfigTable table;
        QSignalSpy modify(&table, &PlanConfigTable::signalModify);
        QVERIFY(wizardtest::clickRowButton(&table, 1, PlanConfigTable::OperateColumn,
                                           QStringLiteral("modify")));
        EventPlanManage *plans = EventPlanManage::instance();
        QCOMPARE(plans->editMode(), 2);
        QCOMPARE(plans->currentPlanIdRaw(), second);
        QCOMPARE(plans->currentPlanLevel(), 2);
        QList<EPChannelInfo> sources;
        plans->getCurrentSources(sources);
        QCOMPARE(sources.size(), 1);
        QCOMPARE(modify.size(), 1);
        QCOMPARE(modify.at(0).at(0).toInt(), second);
        QCOMPARE(wizardtest::shownButtons(table.cellWidget(1, PlanConfigTable::OperateColumn)),
                 (QStringList{QStringLiteral("delete"), QStringLiteral("modify")}));
    }

    void columnsFollowTheWidth()
    {
        storeNamedPlan(QStringLiteral("First"), 1, 1, 1);
        PlanConfigTable table;
        table.resize(900, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QList<int> widths;
        for (int column = 0; column < 6; ++column)
            widths << table.columnWidth(column);
        // The widths fill the 900 pixels exactly: three columns of 100 and three of 200.
        QCOMPARE(widths, (QList<int>{100, 100, 200, 100, 200, 200}));
    }

    void hostOpensAndDropsTheWizard()
    {
        Answers answers;
        const int id = storeNamedPlan(QStringLiteral("Hosted"), 1, 1, 1);
        EventPlanHost host;
        host.newPlanButton()->click();
        // A QPointer turns null when the wizard is destroyed, which lets the test tell a dropped
        // wizard from a deleted one.
        QPointer<PlanEventWidget> wizard = host.wizard();
        QVERIFY(wizard);
        QVERIFY(CCommon::instance()->IsPlanEventConfigOpen());
        // The proposed name uses the next plan id: with the stored plan at id 1 it reads "Null
        // Name-2".
        QCOMPARE(wizard->nameEdit()->text(), QStringLiteral("Null Name-%1").arg(id + 1));
        answers.queued << NMessageBox::Yes;
        wizard->navigator()->sourcePage()->cancelButton()->click();
        // Still inside its own signal, the wizard goes only once control is back.
        QVERIFY(wizard);
        // The host forgets the wizard at once, but the object lives until the deferred deletes
        // run.
        QVERIFY(!host.wizard());
        planstest::runDeferredDeletes();
        QVERIFY(!wizard);
        QVERIFY(!CCommon::instance()->IsPlanEventConfigOpen());

        QVERIFY(wizardtest::clickRowButton(host.planList(), 0, PlanConfigTable::OperateColumn,
                                           QStringLiteral("modify")));
        QVERIFY(host.wizard());
        QCOMPARE(host.wizard()->nameEdit()->text(), QStringLiteral("Hosted"));
        host.wizard()->nameEdit()->setText(QStringLiteral("Hosted again"));
        PlanNavigationWidget *nav = host.wizard()->navigator();
        // The pages are walked in the wizard's order: sources, linkage, then rating, where confirm
        // saves the new name and closes the wizard.
        nav->sourcePage()->nextButton()->click();
        nav->linkagePage()->nextButton()->click();
        nav->ratingPage()->confirmButton()->click();
        planstest::runDeferredDeletes();
        QVERIFY(!host.wizard());
        QCOMPARE(host.planList()->item(0, PlanConfigTable::NameColumn)->text(),
                 QStringLiteral("Hosted again"));
    }

    void badStoredRowsShowWithoutHarm()
    {
        const int id = storeNamedPlan(QStringLiteral("Odd"), 1, 1, 1);
        // Gives the plan a schedule of just two bytes and the alarm type 999; the second statement
        // adds a plan whose name is NULL.
        QVERIFY(planSql(QStringLiteral("update EventPlan set Time=x'AFAF', AlarmType=999 "
                                       "where ID=%1").arg(id)));
        QVERIFY(planSql(QStringLiteral("insert into EventPlan values(60000, NULL, 0, 0, NULL, "
                                       "1, NULL)")));
        // The rows were changed by SQL, past the manager. Dropping it makes the table's next use
        // start from the file.
        EventPlanManage::destroyInstance();
        PlanConfigTable table;
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.item(0, PlanConfigTable::NameColumn)->text(), QStringLiteral("Odd"));
        QCOMPARE(table.item(1, PlanConfigTable::NameColumn)->text(), QString());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the generated .moc has to be included after
// it.
KIT_TEST_MAIN(EventPlanPagesListTest)
#include "tst_eventplanpageslist.moc"

// The event-plan wizard over the real plan store and operation log: opening in add and modify
// mode, the hand-over between steps, the name checks, cancelling, finishing with its log entry
// (also when the store refuses the insert), the modify mend that keeps stored links, and the
// step column as the video-wall wizard uses it.

#include "EventPlanPagesTestSupport.h"
#include "KitTest.h"
#include "Editors/TvWallPushChannelTable.h"
#include "Widgets/PlanEventNavigation.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>

using namespace pagestest;
using wizardtest::camera;
using wizardtest::kGate;
using wizardtest::kLongName;
using wizardtest::kMotion;
using wizardtest::kYard;

namespace {

constexpr int kGeneral = 1;

// A week with every quarter hour set to 0xAF, the fill a new plan shows, except for day 2. At 15
// minutes each, quarter 32 starts at 480 minutes (08:00) and quarter 39 ends at 600 minutes
// (10:00).
QByteArray tuesdayMorningOff()
{
    QByteArray week(WeekSchedule::kSize, char(0xAF));
    for (int q = 32; q <= 39; ++q)
        week[WeekSchedule::index(2, q)] = 0;
    return week;
}

// Four stored plans 50000 .. 50003 of video loss on Gate's first channels.
void storeFourPlans()
{
    // Way 1 gives the name ending in 50000 and way 4 the one ending in 50003, matching the ids the
    // store hands out, so the next free id is 50004.
    for (int way = 1; way <= 4; ++way)
        storeNamedPlan(QStringLiteral("Null Name-%1").arg(50000 + way - 1), 2, 1, way);
}

// The whole add: Motion Detect from three channels, two linked (the second recording),
// level Important, Enable Plan, Tuesday 08:00 to 10:00 cleared; then "Confirm".
void runAdd(PlanEventWidget &wizard)
{
    // QVERIFY and QCOMPARE leave by a plain return, so this function has to return void. Such a
    // return ends runAdd only; the calling test carries on with its own checks.
    PlanNavigationWidget *nav = wizard.navigator();
    QVERIFY(chooseType(nav->sourcePage(), kGeneral, kMotion));
    CSearchTree *sources = nav->sourcePage()->searchTree();
    QVERIFY(clickNode(sources, camera(kYard, 1)));
    QVERIFY(clickNode(sources, camera(kYard, 2)));
    QVERIFY(clickNode(sources, camera(kLongName, 1)));
    nav->sourcePage()->nextButton()->click();
    QCOMPARE(currentStep(wizard), 1);
    LinkageSetWidget *linkage = nav->linkagePage();
    QVERIFY(clickNode(linkage->tree(0), camera(kGate, 5)));
    QVERIFY(clickNode(linkage->tree(0), camera(kGate, 6)));
    // Row 1 is Gate's channel 6. Its tick is what later turns the stored link value from 1 into 3.
    setRecord(linkage, 1, true);
    linkage->nextButton()->click();
    QCOMPARE(currentStep(wizard), 2);
    EnableRatingWidget *rating = nav->ratingPage();
    rating->levelCombo()->setCurrentIndex(1);
    rating->enableBox()->setChecked(true);
    // Row 2 of the editor takes one day, so the 96 quarter hours of day 2 are cut out of the week,
    // starting at index(2, 0).
    rating->scheduleEditor()->row(2)->setDaySchedule(
        tuesdayMorningOff().mid(WeekSchedule::index(2, 0), 96).constData());
    // Nothing is checked after this click: whether the plan is stored or refused depends on the
    // name and the database the caller has prepared.
    rating->confirmButton()->click();
}

} // namespace

// Each case starts from freshCase(), with no stored plans and ids counting from 50000. The wizard
// is driven through its own buttons, and the outcome is read back from three sides: its signals,
// the plan manager's state, and rows queried from the plan and log databases.
class EventPlanPagesWizardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { buildSite(); }
    void cleanupTestCase() { tearDownSite(); }
    void init() { freshCase(1); }

    // The new id is taken as soon as the wizard opens, before anything is stored, and the
    // suggested name is built from it. With 50000 to 50003 in use, that is 50004.
    void opensANewPlan()
    {
        storeFourPlans();
        PlanEventWidget wizard;
        QCOMPARE(wizard.nameEdit()->text(), QStringLiteral("Null Name-50004"));
        QCOMPARE(EventPlanManage::instance()->currentPlanIdRaw(), 50004);
        QVERIFY(wizard.descriptionEdit()->text().isEmpty());
        EnableRatingWidget *rating = wizard.navigator()->ratingPage();
        QCOMPARE(rating->levelCombo()->currentText(), QStringLiteral("Notification"));
        QVERIFY(!rating->enableBox()->isChecked());
        // A new plan starts with the whole week filled, not with an empty schedule.
        QCOMPARE(shownSchedule(rating->scheduleEditor()),
                 QByteArray(WeekSchedule::kSize, char(0xAF)));
        QCOMPARE(currentStep(wizard), 0);
        // The page shown and the mark in the step column are held separately, so both are checked.
        QCOMPARE(wizard.navigator()->navigation()->activeStep(), 0);
    }

    // Follows one complete add into every table it touches, then checks that the manager is ready
    // for the next plan.
    void confirmStoresThePlanAfterItsLogEntry()
    {
        storeFourPlans();
        PlanEventWidget wizard;
        QSignalSpy finished(&wizard, &PlanEventWidget::finishNavigation);
        runAdd(wizard);
        QCOMPARE(logRows(), QStringList{QStringLiteral(
                                "1006|op1|User op1 add new eventplanconfig(Null Name-50004)!")});
        QCOMPARE(planRows(QStringLiteral("select Name, AlarmType, Level, Active from EventPlan "
                                         "where ID=50004")),
                 QStringList{QStringLiteral("Null Name-50004 3 1 1")});
        // Compared as hex text because the schedule is binary. SQLite's hex() writes capital
        // letters, hence toUpper() on the expected side.
        QCOMPARE(planRows(QStringLiteral("select hex(Time) from EventPlan where ID=50004")),
                 QStringList{QString::fromLatin1(tuesdayMorningOff().toHex().toUpper())});
        // Sorting by row ID shows the order of insertion, which must be the order of clicking.
        // Each source row repeats the plan's type, 3.
        QCOMPARE(planRows(QStringLiteral("select ChannelId, AlarmType from EPChannel "
                                         "where parentSN=50004 order by ID")),
                 (QStringList{QStringLiteral("%1 3").arg(camera(kYard, 1)),
                              QStringLiteral("%1 3").arg(camera(kYard, 2)),
                              QStringLiteral("%1 3").arg(camera(kLongName, 1))}));
        // Link is 1 for a plain linked channel and 3 for one with its record box ticked.
        QCOMPARE(planRows(QStringLiteral("select ChannelId, Link from EPLinkChannel "
                                         "where parentSN=50004 order by ID")),
                 (QStringList{QStringLiteral("%1 1").arg(camera(kGate, 5)),
                              QStringLiteral("%1 3").arg(camera(kGate, 6))}));
        QCOMPARE(EventPlanManage::instance()->editMode(), 1);
        QCOMPARE(finished.size(), 1);
        // No plan is being worked on any more: -1 replaces the id once the wizard is finished.
        QCOMPARE(EventPlanManage::instance()->currentPlanIdRaw(), -1);
        // The next wizard starts a new plan.
        PlanEventWidget next;
        QCOMPARE(next.nameEdit()->text(), QStringLiteral("Null Name-50005"));
    }

    // The trigger aborts each insert into EventPlan, so the store fails while the log can still be
    // written. The wizard finishes all the same, and the log entry is there without a plan row.
    void refusedInsertStillLeavesTheLogEntry()
    {
        QVERIFY(planSql(QStringLiteral("create trigger refuse before insert on EventPlan "
                                       "begin select raise(abort, 'refused'); end")));
        PlanEventWidget wizard;
        QSignalSpy finished(&wizard, &PlanEventWidget::finishNavigation);
        runAdd(wizard);
        QCOMPARE(logRows(), QStringList{QStringLiteral(
                                "1006|op1|User op1 add new eventplanconfig(Null Name-50000)!")});
        QVERIFY(planRows(QStringLiteral("select ID from EventPlan")).isEmpty());
        QCOMPARE(finished.size(), 1);
    }

    // The name is not checked until "Confirm", so runAdd gets through all three steps before the
    // message appears. The wizard then goes back to step 0 with the three sources and two links
    // still chosen, and neither log nor plan table has a new row.
    void emptyNameKeepsTheWizardOnStepOne()
    {
        // Has to exist before a message box can open; it collects the box texts that are compared
        // below.
        Answers answers;
        PlanEventWidget wizard;
        QSignalSpy finished(&wizard, &PlanEventWidget::finishNavigation);
        wizard.nameEdit()->clear();
        runAdd(wizard);
        QCOMPARE(answers.texts, QStringList{QStringLiteral(
                                    "The Event Plan name is empty,\n please input again !")});
        QCOMPARE(finished.size(), 0);
        QCOMPARE(currentStep(wizard), 0);
        QCOMPARE(wizard.navigator()->navigation()->activeStep(), 0);
        QCOMPARE(chosenKeys(wizard.navigator()->sourcePage()).size(), 3);
        QCOMPARE(linkKeys(wizard.navigator()->linkagePage()).size(), 2);
        QVERIFY(logRows().isEmpty());
        QVERIFY(planRows(QStringLiteral("select ID from EventPlan")).isEmpty());
    }

    // The stored plan has the id just below the wizard's, for example 50000 and 50001. A refused
    // name must not use up the wizard's id, or the renamed plan would be stored under another one.
    void takenNameKeepsTheIdForTheRename()
    {
        Answers answers;
        storeNamedPlan(QStringLiteral("Taken"), 1, 1, 9);
        PlanEventWidget wizard;
        const int id = EventPlanManage::instance()->currentPlanIdRaw();
        QSignalSpy finished(&wizard, &PlanEventWidget::finishNavigation);
        wizard.nameEdit()->setText(QStringLiteral("Taken"));
        runAdd(wizard);
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Event Plan name already exists!")});
        QCOMPARE(finished.size(), 0);
        QCOMPARE(EventPlanManage::instance()->currentPlanIdRaw(), id);
        QCOMPARE(currentStep(wizard), 0);
        // Renamed and passed through the steps again, it is stored under its first id.
        wizard.nameEdit()->setText(QStringLiteral("taken"));
        PlanNavigationWidget *nav = wizard.navigator();
        // The pages have kept their choices, so going through the steps again takes nothing but
        // the three buttons.
        nav->sourcePage()->nextButton()->click();
        nav->linkagePage()->nextButton()->click();
        nav->ratingPage()->confirmButton()->click();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(planRows(QStringLiteral("select ID, Name from EventPlan order by ID")),
                 (QStringList{QStringLiteral("%1 Taken").arg(id - 1),
                              QStringLiteral("%1 taken").arg(id)}));
        // The links were handed over twice, once in each pass; a count of 2 shows that the second
        // pass replaced the first list and did not add to it.
        QCOMPARE(planRows(QStringLiteral("select count(*) from EPLinkChannel where parentSN=%1")
                              .arg(id)),
                 QStringList{QStringLiteral("2")});
    }

    // Names are compared letter by letter: another case or a trailing space makes a different
    // name, and nothing is trimmed.
    void namesAreTakenExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("other letter case") << "null name-50000" << true;
        QTest::newRow("same text") << "Null Name-50000" << false;
        QTest::newRow("trailing space") << "Null Name-50000 " << true;
        // Quotes must not break the SQL statement. The NUL is added as a QChar because a plain C
        // string would end at it.
        QTest::newRow("quotes and NUL") << QStringLiteral("a'b\"c") + QChar(0) + "d" << true;
    }

    void namesAreTakenExactly()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        Answers answers;
        storeNamedPlan(QStringLiteral("Null Name-50000"), 1, 1, 9);
        PlanEventWidget wizard;
        QSignalSpy finished(&wizard, &PlanEventWidget::finishNavigation);
        wizard.nameEdit()->setText(name);
        runAdd(wizard);
        QCOMPARE(finished.size(), accepted ? 1 : 0);
        // One row is the plan stored at the start; an accepted name adds a second.
        QCOMPARE(planRows(QStringLiteral("select ID from EventPlan")).size(), accepted ? 2 : 1);
    }

    // Both fields are limited to 254 bytes of UTF-8, not to a number of characters, and text that
    // would go beyond that is not taken in.
    void editsHoldWhatTheFieldsHold()
    {
        PlanEventWidget wizard;
        QLineEdit *name = wizard.nameEdit();
        name->setText(QString(253, QLatin1Char('n')));
        // 253 bytes leave room for one more, so "x" is accepted and "y" is not: 254.
        QTest::keyClicks(name, QStringLiteral("xy"));
        QCOMPARE(name->text().toUtf8().size(), 254);
        name->setText(QString(253, QLatin1Char('n')));
        name->end(false);
        // "é" takes two bytes, and 253 + 2 = 255 is over the limit. It is refused whole, never cut
        // in half, so the size stays 253.
        name->insert(QString::fromUtf8("é"));
        QCOMPARE(name->text().toUtf8().size(), 253);
        QLineEdit *description = wizard.descriptionEdit();
        // 127 characters of two bytes each fill the field exactly: 254. Even a single-byte "z" no
        // longer fits.
        description->setText(QString(127, QChar(0xe9)));
        description->end(false);
        description->insert(QStringLiteral("z"));
        QCOMPARE(description->text().toUtf8().size(), 254);
        description->insert(QStringLiteral("z"));
        QCOMPARE(description->text().toUtf8().size(), 254);
    }

    // Writes a full plan through the manager, reopens it, adds one channel in two of the trees and
    // confirms. What was stored must survive next to what was added, in the pages first and then
    // in the database.
    void modifyOpensThePlanAndKeepsItsLinks()
    {
        EventPlanManage *plans = EventPlanManage::instance();
        const int id = wizardtest::beginPlan(kMotion, {camera(kYard, 1), camera(kYard, 2)});
        EventPlanInfo plan;
        // Fetches the working plan that beginPlan() made, so that the fields not set below keep
        // their values when it is written back.
        plans->getCurrentPlan(plan);
        store::setFieldText(plan.name, QStringLiteral("Lobby"));
        store::setFieldText(plan.description, QStringLiteral("after hours"));
        plan.level = 2;
        plan.active = 1;
        plan.time = WeekSchedule::allArmed();
        // One quarter hour is switched off, 02:30 to 02:45 of day 5, so the editor cannot pass by
        // showing its default week.
        plan.time.setArmed(5, 10, false);
        plans->setCurrentPlan(plan);
        EPLinkChannelInfo live;
        live.parentSN = id;
        live.channelId = camera(kGate, 1);
        live.deviceId = kGate;
        live.num = 1;
        live.link = 1;
        EPLinkChannelInfo recorded = live;
        recorded.channelId = camera(kGate, 2);
        recorded.num = 2;
        // 3 is the stored form of a ticked record box; the first link stays at 1.
        recorded.link = 3;
        plans->setCurrentLinkChannels({live, recorded});
        // The wall and slave targets hang on channels 3 and 4, which are not linked channels, so
        // each tree has to restore a selection of its own.
        plans->setTvTargets(camera(kGate, 3), {wizardtest::kWallA}, {25});
        plans->setSlaveTargets(camera(kGate, 4), {wizardtest::kEast});
        plans->saveNewPlan();
        const QByteArray schedule = plan.time.toByteArray();
        // Loads the saved plan back into the manager. The wizard reads it while being built, so
        // this must come first.
        plans->beginModify(id);

        PlanEventWidget wizard;
        PlanNavigationWidget *nav = wizard.navigator();
        QCOMPARE(wizard.nameEdit()->text(), QStringLiteral("Lobby"));
        QCOMPARE(wizard.descriptionEdit()->text(), QStringLiteral("after hours"));
        PlanEventSelectWidget *sources = nav->sourcePage();
        QCOMPARE(sources->categoryCombo()->currentIndex(), 1);
        QCOMPARE(sources->typeCombo()->currentData().toInt(), kMotion);
        QCOMPARE(chosenKeys(sources), (QList<int>{camera(kYard, 1), camera(kYard, 2)}));
        QCOMPARE(checkedKeys(sources->searchTree()),
                 (QList<int>{camera(kYard, 1), camera(kYard, 2)}));
        EnableRatingWidget *rating = nav->ratingPage();
        QCOMPARE(rating->levelCombo()->currentIndex(), 2);
        QVERIFY(rating->enableBox()->isChecked());
        QCOMPARE(shownSchedule(rating->scheduleEditor()), schedule);

        // One more channel in a tree keeps the stored ones, with their record ticks.
        LinkageSetWidget *linkage = nav->linkagePage();
        QCOMPARE(linkKeys(linkage), (QList<int>{camera(kGate, 1), camera(kGate, 2)}));
        QVERIFY(clickNode(linkage->tree(0), camera(kGate, 7)));
        QCOMPARE(linkKeys(linkage),
                 (QList<int>{camera(kGate, 1), camera(kGate, 2), camera(kGate, 7)}));
        // The new channel joins at the end without a record tick, and the tick of channel 2 stays
        // in its row.
        QCOMPARE(recordTicks(linkage), (QList<bool>{false, true, false}));
        // Ticked in the wall tree, but no wall is chosen for it. It gets a row in the table here
        // and yet leaves none in EPLinkTv, where only channel 3 is found further down.
        QVERIFY(clickNode(linkage->tree(2), camera(kGate, 8)));
        QCOMPARE(wizardtables::columnKeys(linkage->tvWallTable(), 0),
                 (QList<int>{camera(kGate, 3), camera(kGate, 8)}));
        QCOMPARE(checkedKeys(linkage->tree(1)), QList<int>{camera(kGate, 4)});

        // Each page writes its part to the working plan on its own button, so all three have to be
        // pressed in order.
        sources->nextButton()->click();
        linkage->nextButton()->click();
        rating->confirmButton()->click();
        QCOMPARE(logRows(), QStringList{QStringLiteral(
                                "1006|op1|User op1 modify the eventplan config(Lobby)!")});
        QCOMPARE(planRows(QStringLiteral("select ChannelId, Link from EPLinkChannel "
                                         "where parentSN=%1 order by ChannelId").arg(id)),
                 (QStringList{QStringLiteral("%1 1").arg(camera(kGate, 1)),
                              QStringLiteral("%1 3").arg(camera(kGate, 2)),
                              QStringLiteral("%1 1").arg(camera(kGate, 7))}));
        QCOMPARE(planRows(QStringLiteral("select ChannelId from EPLinkTv where PID=%1").arg(id)),
                 QStringList{QString::number(camera(kGate, 3))});
        QCOMPARE(planRows(QStringLiteral("select ChannelId from EPLinkSlave where PID=%1")
                              .arg(id)),
                 QStringList{QString::number(camera(kGate, 4))});
        // The plan was changed in place; an insert beside the old one would make this 2.
        QCOMPARE(planRows(QStringLiteral("select count(*) from EventPlan")),
                 QStringList{QStringLiteral("1")});
        QCOMPARE(plans->editMode(), 1);
    }

    // Level 9 has no entry in the combo, so the page falls back to "Notification". Confirming
    // without touching it stores what is shown, which turns 9 into 3.
    void modifyOfAPlanWithAnOddLevel()
    {
        Answers answers;
        const int id = storeNamedPlan(QStringLiteral("Odd level"), 9, 0, 1);
        EventPlanManage::instance()->beginModify(id);
        PlanEventWidget wizard;
        QCOMPARE(wizard.navigator()->ratingPage()->levelCombo()->currentText(),
                 QStringLiteral("Notification"));
        QSignalSpy finished(&wizard, &PlanEventWidget::finishNavigation);
        PlanNavigationWidget *nav = wizard.navigator();
        nav->sourcePage()->nextButton()->click();
        nav->linkagePage()->nextButton()->click();
        nav->ratingPage()->confirmButton()->click();
        // Its own name does not count as taken.
        QCOMPARE(finished.size(), 1);
        QVERIFY(answers.texts.isEmpty());
        QCOMPARE(planRows(QStringLiteral("select Name, Level from EventPlan")),
                 QStringList{QStringLiteral("Odd level 3")});
    }

    // Three pages with three answers each make nine rows. Of the answers tried only No keeps the
    // wizard open; Ok stands for a box closed without a choice and counts as Yes.
    void cancel_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cancelled");
        for (int page = 0; page < 3; ++page) {
            QTest::addRow("page %d, No", page) << page << int(NMessageBox::No) << false;
            QTest::addRow("page %d, Yes", page) << page << int(NMessageBox::Yes) << true;
            QTest::addRow("page %d, closed", page) << page << int(NMessageBox::Ok) << true;
        }
    }

    void cancel()
    {
        QFETCH(int, page);
        QFETCH(int, answer);
        QFETCH(bool, cancelled);
        Answers answers;
        PlanEventWidget wizard;
        QSignalSpy spy(&wizard, &PlanEventWidget::cancelNavigation);
        PlanNavigationWidget *nav = wizard.navigator();
        QVERIFY(chooseType(nav->sourcePage(), kGeneral, kMotion));
        QVERIFY(clickNode(nav->sourcePage()->searchTree(), camera(kYard, 1)));
        // The pages are reached through "Next", which is why a type and a source were chosen
        // first: without them the source page would not let go.
        if (page > 0)
            nav->sourcePage()->nextButton()->click();
        if (page > 1)
            nav->linkagePage()->nextButton()->click();
        QCOMPARE(currentStep(wizard), page);
        // Queued before the click, because the question opens and is answered while the click is
        // still being handled.
        answers.queued << answer;
        QPushButton *button = page == 0 ? nav->sourcePage()->cancelButton()
            : page == 1                 ? nav->linkagePage()->cancelButton()
                                        : nav->ratingPage()->cancelButton();
        button->click();
        QCOMPARE(answers.texts, QStringList{QStringLiteral("Are you sure to cancel?")});
        EventPlanManage *plans = EventPlanManage::instance();
        QCOMPARE(spy.size(), cancelled ? 1 : 0);
        // A cancelled wizard returns to its first step and gives up the plan id (-1). After No it
        // stays on the same page and still holds 50000.
        QCOMPARE(currentStep(wizard), cancelled ? 0 : page);
        QCOMPARE(plans->currentPlanIdRaw(), cancelled ? -1 : 50000);
        QCOMPARE(plans->editMode(), 1);
        // Holds for every answer: before "Confirm" nothing reaches the plan table or the log, so
        // cancelling has nothing to clean up.
        QVERIFY(planRows(QStringLiteral("select ID from EventPlan")).isEmpty());
        QVERIFY(logRows().isEmpty());
    }

    // Walks forward and back through the pages' own buttons. The step mark must follow in both
    // directions, and the source chosen at the start must still be there at the end.
    void stepsMoveTheStepColumn()
    {
        PlanEventWidget wizard;
        PlanNavigationWidget *nav = wizard.navigator();
        QVERIFY(chooseType(nav->sourcePage(), kGeneral, kMotion));
        QVERIFY(clickNode(nav->sourcePage()->searchTree(), camera(kYard, 1)));
        nav->sourcePage()->nextButton()->click();
        QCOMPARE(nav->navigation()->activeStep(), 1);
        nav->linkagePage()->nextButton()->click();
        QCOMPARE(nav->navigation()->activeStep(), 2);
        QCOMPARE(currentStep(wizard), 2);
        nav->ratingPage()->previousButton()->click();
        QCOMPARE(nav->navigation()->activeStep(), 1);
        nav->linkagePage()->previousButton()->click();
        QCOMPARE(nav->navigation()->activeStep(), 0);
        QCOMPARE(currentStep(wizard), 0);
        QCOMPARE(chosenKeys(nav->sourcePage()), QList<int>{camera(kYard, 1)});
    }

    // Uses the column without the wizard around it: its default texts first, then cleared and
    // relabelled for a wizard with fewer steps.
    void stepColumnAsTheVideoWallWizardUsesIt()
    {
        QWidget host;
        auto *steps = new PlanEventNavigation(&host);
        QCOMPARE(steps->stepButton(0)->text(), QStringLiteral("Alarm Sources"));
        // The "&" shows as written, not as a shortcut mark.
        QCOMPARE(steps->stepButton(2)->text(), QStringLiteral("Schedule&&Ratings"));
        // The blue in the style sheet is how the active step is told apart; a new column starts on
        // step 0.
        QVERIFY(steps->stepButton(0)->styleSheet().contains(QLatin1String("#429be8")));
        // Hides all steps and takes the mark away. After this a step shows again only once
        // setStepText() gives it a text.
        steps->hideSteps();
        steps->setStepText(0, QStringLiteral("Screens"));
        steps->setStepText(1, QStringLiteral("Decoders"));
        // The column has steps 0 to 2; a text for step 3 is ignored and must not disturb the
        // others.
        steps->setStepText(3, QStringLiteral("nothing"));
        // The buttons report isVisible() only when their window is shown, so this has to come
        // before the loop.
        host.show();
        QStringList shown;
        for (int step = 0; step < 3; ++step) {
            QPushButton *button = steps->stepButton(step);
            if (button->isVisible())
                shown << button->text();
            QVERIFY(!button->styleSheet().contains(QLatin1String("#429be8")));
        }
        QCOMPARE(shown, (QStringList{QStringLiteral("Screens"), QStringLiteral("Decoders")}));
        // Step 2 is still hidden at this point. Giving it a text brings it back while the window
        // is open, with the "&" doubled for the button.
        steps->setStepText(2, QStringLiteral("Save & close"));
        QVERIFY(steps->stepButton(2)->isVisible());
        QCOMPARE(steps->stepButton(2)->text(), QStringLiteral("Save && close"));
        // The second step has index 1, and the mark sits on that one alone.
        steps->activateSecondStep();
        QVERIFY(steps->stepButton(1)->styleSheet().contains(QLatin1String("#429be8")));
        QVERIFY(!steps->stepButton(0)->styleSheet().contains(QLatin1String("#429be8")));
    }
};

KIT_TEST_MAIN(EventPlanPagesWizardTest)
#include "tst_eventplanpageswizard.moc"

// The wizard's first two pages as tables beside their trees: the category and type combos
// with and without the intelligent families, the hint, the tree modes, the limit of 12
// sources, the hand-over on "Next"; the linkage page's three tabs, the limit of 16 per tree,
// tables and trees in step, and the decoders its video-wall window offers.

#include "EventPlanPagesTestSupport.h"
#include "KitTest.h"
#include "PlansTestSupport.h"
#include "Editors/SlavePushChannelTable.h"
#include "Editors/TopStep.h"
#include "Editors/TvWallPushChannelTable.h"
#include "Editors/TvWallSelectWidget.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>

using namespace pagestest;
using wizardtest::camera;
using wizardtest::kGate;
using wizardtest::kMotion;
using wizardtest::kYard;

namespace {

// The value kept with "General" in the category combo. It equals the entry's row there, since row
// 0 is "Please select".
constexpr int kGeneral = 1;

// Turns each entry into "data text", such as "3 Motion Detect", so a single comparison covers the
// order, the stored values and the labels. Data that is not a number would read as 0.
QStringList entries(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << QStringLiteral("%1 %2").arg(combo->itemData(i).toInt()).arg(combo->itemText(i));
    return list;
}

// Reads the linked channels from the plan manager's working copy, not from the page, so a test can
// tell what "Next" has handed over from what is merely ticked. The order of the list is kept.
QList<int> workingLinkKeys()
{
    QList<EPLinkChannelInfo> links;
    EventPlanManage::instance()->getCurrentLinkChannels(links);
    QList<int> keys;
    for (const EPLinkChannelInfo &link : qAsConst(links))
        keys << link.channelId;
    return keys;
}

// The same view of the working copy for the alarm sources; it is empty until the source page has
// passed its checks on "Next".
QList<int> workingSourceKeys()
{
    QList<EPChannelInfo> sources;
    EventPlanManage::instance()->getCurrentSources(sources);
    QList<int> keys;
    for (const EPChannelInfo &source : qAsConst(sources))
        keys << source.channelId;
    return keys;
}

// Both ends are included: gateKeys(1, 12) stands for twelve channels.
QList<int> gateKeys(int first, int last)
{
    return wizardtest::gate(first, last);
}

} // namespace

// All cases work on the one EventPlanManage instance, so each starts from freshCase(). A page
// fills its combos and its selection while it is constructed; the smart switch, stored plans and
// beginModify() therefore have to be in place before the page is declared.
class EventPlanPagesSourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { buildSite(); }
    void cleanupTestCase() { tearDownSite(); }
    void init() { freshCase(1); }
    // Carries out pending deleteLater() calls between cases, so that the dialog left by
    // wallWindowOffersEveryDecoder is not found among the top-level widgets of a later case.
    void cleanup() { planstest::runDeferredDeletes(); }

    void categoriesFollowTheSmartSwitch_data()
    {
        QTest::addColumn<int>("smart");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("off") << 0 << QStringList{"-1 Please select", "1 General"};
        // A plain test for nonzero would take 2 as on; this row pins that 2 behaves like 0.
        QTest::newRow("unset value 2") << 2 << QStringList{"-1 Please select", "1 General"};
        // The families keep their own order, not that of their values: 150 comes before 50, 75 and
        // 100.
        QTest::newRow("on") << 1
                            << QStringList{"-1 Please select", "1 General", "150 Face detect",
                                           "50 ATM detect", "75 Tank detect", "100 SSB detect",
                                           "180 BZS detect", "200 VQD detect"};
    }

    // Until a category is picked the type combo holds its placeholder alone, with the value -1,
    // whatever the switch says.
    void categoriesFollowTheSmartSwitch()
    {
        QFETCH(int, smart);
        QFETCH(QStringList, expected);
        setSmart(smart);
        PlanEventSelectWidget page;
        QCOMPARE(entries(page.categoryCombo()), expected);
        QCOMPARE(entries(page.typeCombo()), QStringList{"-1 Please select"});
    }

    // The category column is a row in the combo, not the value kept there. With the families on,
    // row 2 is "Face detect" (150) and row 7 is "VQD detect" (200).
    void typesOfACategory_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("expected");
        // Once a category is chosen, the placeholder carries the category's own value instead of
        // -1: 1 here, 150 and 200 below. The types are not sorted by number either, as 4 stands
        // before 3.
        QTest::newRow("General")
            << 1
            << QStringList{"1 Please select", "2 Video Loss", "4 Video Block", "3 Motion Detect",
                           "5 Out Alarm", "20 Disk Full", "21 Disk Error", "22 Device Offline"};
        QTest::newRow("faces") << 2
                               << QStringList{"150 Please select", "151 Face Unknown",
                                              "152 Except Face", "153 Face Known"};
        QTest::newRow("VQD") << 7
                             << QStringList{"200 Please select", "201 VQD BLUR", "202 VQD COLOR",
                                            "203 VQD COVER", "204 VQD SHIFT"};
    }

    void typesOfACategory()
    {
        QFETCH(int, category);
        QFETCH(QStringList, expected);
        // Has to come before the page is built, because rows 2 and 7 exist only with the families
        // switched on.
        setSmart(1);
        PlanEventSelectWidget page;
        page.categoryCombo()->setCurrentIndex(category);
        QCOMPARE(entries(page.typeCombo()), expected);
        // Refilling must not choose a type by itself; the user still has to pick one.
        QCOMPARE(page.typeCombo()->currentIndex(), 0);
    }

    // Each row names a type, the tree mode it leads to and a node that must then be found in the
    // tree. Type 5 gives mode 4, types 3 and 22 give mode 3.
    void typeChoosesTheTreeMode_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("firstKey");
        QTest::newRow("Out Alarm shows alarm inputs") << 5 << 4 << nodeKey(kDoor, 1, 2);
        QTest::newRow("Motion shows video channels") << 3 << 3 << camera(kGate, 1);
        QTest::newRow("Device Offline too") << 22 << 3 << camera(kGate, 1);
    }

    void typeChoosesTheTreeMode()
    {
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(int, firstKey);
        PlanEventSelectWidget page;
        // isVisible() is false for a child of a window that is not shown, so the visibility checks
        // below need the page on screen.
        page.show();
        QVERIFY(page.hintLabel()->isVisible());
        QCOMPARE(page.hintLabel()->text(), QStringLiteral("Plaese select event type!"));
        QVERIFY(!page.searchTree()->isVisible());
        QVERIFY(chooseType(&page, kGeneral, type));
        QCOMPARE(page.searchTree()->tree()->treeMode(), mode);
        QVERIFY(page.searchTree()->isVisible());
        QVERIFY(page.chosenTable()->isVisible());
        QVERIFY(!page.hintLabel()->isVisible());
        // Looked up before the click, so that a tree filled for the wrong mode fails here and not
        // as a missing row in the table.
        QVERIFY(nodeItem(page.searchTree(), firstKey));
        QVERIFY(clickNode(page.searchTree(), firstKey));
        QCOMPARE(chosenKeys(&page), QList<int>{firstKey});
        // Column 2 names the event type of the row, in the manager's own wording.
        QCOMPARE(page.chosenTable()->table()->item(0, 2)->text(),
                 EventPlanManage::instance()->alarmTypeName(type));
    }

    void backToPleaseSelectShowsTheHint_data()
    {
        QTest::addColumn<bool>("byCategory");
        QTest::newRow("type combo") << false;
        QTest::newRow("category combo") << true;
    }

    // Either combo going back to row 0 has to undo what choosing a type did: the hint returns, and
    // tree and table disappear together.
    void backToPleaseSelectShowsTheHint()
    {
        QFETCH(bool, byCategory);
        PlanEventSelectWidget page;
        page.show();
        QVERIFY(chooseType(&page, kGeneral, kMotion));
        if (byCategory)
            page.categoryCombo()->setCurrentIndex(0);
        else
            page.typeCombo()->setCurrentIndex(0);
        QVERIFY(page.hintLabel()->isVisible());
        QVERIFY(!page.searchTree()->isVisible());
        QVERIFY(!page.chosenTable()->isVisible());
    }

    // The placeholder alone clears nothing. Chosen sources are dropped when a type other than the
    // last real one is picked, so a detour over row 0 back to the same type loses no work.
    void anotherTypeEmptiesTableAndTree()
    {
        PlanEventSelectWidget page;
        QVERIFY(chooseType(&page, kGeneral, kMotion));
        QVERIFY(clickNode(page.searchTree(), camera(kYard, 1)));
        QVERIFY(clickNode(page.searchTree(), camera(kGate, 2)));
        QCOMPARE(chosenKeys(&page).size(), 2);
        // The same type again keeps both.
        page.typeCombo()->setCurrentIndex(0);
        QVERIFY(chooseType(&page, kGeneral, kMotion));
        QCOMPARE(chosenKeys(&page).size(), 2);
        QCOMPARE(checkedKeys(page.searchTree()).size(), 2);
        // Finds the row by its value, because the rows do not follow the type numbers.
        page.typeCombo()->setCurrentIndex(page.typeCombo()->findData(wizardtest::kVideoLoss));
        QVERIFY(chosenKeys(&page).isEmpty());
        QVERIFY(checkedKeys(page.searchTree()).isEmpty());
    }

    // One click on the group asks for 14 channels. The first 12 in tree order stay, the last two
    // are unchecked again, and the message appears once, not once for each surplus channel. Table
    // and tree must agree afterwards.
    void aGroupOf14KeepsTwelve()
    {
        planstest::MessageLog messages;
        PlanEventSelectWidget page;
        QVERIFY(chooseType(&page, kGeneral, kMotion));
        QVERIFY(click(page.searchTree(), groupItem(page.searchTree(), kGateEast)));
        QCOMPARE(chosenKeys(&page), gateKeys(1, 12));
        QCOMPARE(checkedKeys(page.searchTree()), gateKeys(1, 12));
        QCOMPARE(wizardtest::messageTexts(messages.lines), QStringList{"More than 12!"});
    }

    void sourceOfAStoredPlanIsRefused()
    {
        planstest::MessageLog messages;
        // Stored before the page opens, with the same type and the same channel that are then
        // chosen in the wizard.
        wizardtest::storePlan(kMotion, {camera(kYard, 3)});
        PlanEventSelectWidget page;
        QVERIFY(chooseType(&page, kGeneral, kMotion));
        QVERIFY(clickNode(page.searchTree(), camera(kYard, 3)));
        QVERIFY(chosenKeys(&page).isEmpty());
        // The click has already ticked the node, so refusing the channel means taking the tick
        // back as well as adding no row.
        QVERIFY(checkedKeys(page.searchTree()).isEmpty());
        QCOMPARE(wizardtest::messageTexts(messages.lines), QStringList{"Channel already exists!"});
    }

    void deleteInTheTableUnchecksTheTree()
    {
        PlanEventSelectWidget page;
        QVERIFY(chooseType(&page, kGeneral, kMotion));
        QVERIFY(clickNode(page.searchTree(), camera(kYard, 1)));
        QVERIFY(clickNode(page.searchTree(), camera(kYard, 2)));
        // Row 0 is the channel clicked first and column 3 holds its button, so Yard's channel 2 is
        // the one that remains.
        QVERIFY(wizardtest::clickRowButton(page.chosenTable()->table(), 0, 3,
                                           QStringLiteral("delete")));
        QCOMPARE(checkedKeys(page.searchTree()), QList<int>{camera(kYard, 2)});
        QCOMPARE(chosenKeys(&page), QList<int>{camera(kYard, 2)});
    }

    void nextNeedsATypeAndASource_data()
    {
        QTest::addColumn<bool>("withType");
        QTest::addColumn<QString>("message");
        QTest::newRow("no type") << false << "Please set an event type first!";
        QTest::newRow("no source") << true << "Please select some channel!";
    }

    // In the "no type" row the source is missing too, yet one message is expected: the type is
    // checked first and the check stops there. A refused "Next" neither emits nextStep nor writes
    // sources to the manager.
    void nextNeedsATypeAndASource()
    {
        QFETCH(bool, withType);
        QFETCH(QString, message);
        planstest::MessageLog messages;
        PlanEventSelectWidget page;
        QSignalSpy next(&page, &PlanEventSelectWidget::nextStep);
        if (withType)
            QVERIFY(chooseType(&page, kGeneral, kMotion));
        page.nextButton()->click();
        QCOMPARE(next.size(), 0);
        QCOMPARE(wizardtest::messageTexts(messages.lines), QStringList{message});
        QVERIFY(workingSourceKeys().isEmpty());
    }

    // Type 5 picks from the alarm input tree, so the key handed over is a door node and not a
    // camera. The type travels to the manager together with the sources.
    void nextHandsTheSourcesOver()
    {
        PlanEventSelectWidget page;
        QSignalSpy next(&page, &PlanEventSelectWidget::nextStep);
        QVERIFY(chooseType(&page, kGeneral, 5));
        QVERIFY(clickNode(page.searchTree(), nodeKey(kDoor, 3, 2)));
        page.nextButton()->click();
        QCOMPARE(next.size(), 1);
        QCOMPARE(workingSourceKeys(), QList<int>{nodeKey(kDoor, 3, 2)});
        QCOMPARE(EventPlanManage::instance()->currentPlanAlarmType(), 5);
    }

    // Type 152 belongs to the family with the value 150, which the first page does not list, so
    // both combos stay on row 0. The second page is built after the switch is on and restores
    // category, type and source from the same modify session.
    void smartPlanWithSmartOffShowsNoCategory()
    {
        EventPlanManage *plans = EventPlanManage::instance();
        const int id = wizardtest::storePlan(152, {camera(kYard, 1)});
        plans->beginModify(id);
        PlanEventSelectWidget page;
        QCOMPARE(page.categoryCombo()->currentIndex(), 0);
        QCOMPARE(page.typeCombo()->currentIndex(), 0);
        setSmart(1);
        PlanEventSelectWidget smart;
        QCOMPARE(smart.categoryCombo()->currentData().toInt(), 150);
        QCOMPARE(smart.typeCombo()->currentData().toInt(), 152);
        QCOMPARE(chosenKeys(&smart), QList<int>{camera(kYard, 1)});
    }

    // With every family switched on, 999 still matches none, so the empty combos cannot be put
    // down to the switch. The source on device 77 goes through the same opening.
    void storedTypeOutsideEveryCategoryOpensEmpty()
    {
        const int id = wizardtest::storePlan(999, {camera(kYard, 1), nodeKey(77, 1, 1)});
        EventPlanManage::instance()->beginModify(id);
        setSmart(1);
        PlanEventSelectWidget page;
        QCOMPARE(page.categoryCombo()->currentIndex(), 0);
        QCOMPARE(page.typeCombo()->currentIndex(), 0);
    }

    // The limit of 16 counts for each tree alone. The 14 Gate channels come first in the group, so
    // two Yard channels fill it up: 14 + 2 = 16. The other two trees and their tables must stay
    // untouched.
    void eighteenInTheWallTreeKeepSixteen()
    {
        planstest::MessageLog messages;
        LinkageSetWidget page;
        CSearchTree *walls = page.tree(LinkageSetWidget::TvWallTab);
        QVERIFY(click(walls, groupItem(walls, kPatrol)));
        QCOMPARE(wizardtest::messageTexts(messages.lines), QStringList{"More than 16!"});
        const QList<int> kept = gateKeys(1, 14) + QList<int>{camera(kYard, 1), camera(kYard, 2)};
        QCOMPARE(checkedKeys(walls), kept);
        QCOMPARE(wizardtables::columnKeys(page.tvWallTable(), 0), kept);
        QVERIFY(checkedKeys(page.tree(LinkageSetWidget::LinkTab)).isEmpty());
        QVERIFY(checkedKeys(page.tree(LinkageSetWidget::SlaveTab)).isEmpty());
        QCOMPARE(page.linkTable()->table()->rowCount(), 0);
        QCOMPARE(page.slaveTable()->rowCount(), 0);
    }

    // Tabs, trees and tables share one index: 0 for linked channels, 1 for slaves, 2 for the video
    // wall. Tree and table must switch together.
    void tabsPairTreesWithTables()
    {
        LinkageSetWidget page;
        QCOMPARE(page.tabStrip()->stepRects().size(), 3);
        QCOMPARE(page.treeStack()->currentIndex(), 0);
        // Emitting the strip's signal stands in for a mouse click on the third tab.
        emit page.tabStrip()->click(2);
        QCOMPARE(page.treeStack()->currentWidget(), page.tree(2));
        QCOMPARE(page.tableStack()->currentWidget(), page.tvWallTable());
        // There is no tab 7; an index out of range leaves the page on the tab it shows.
        page.showTab(7);
        QCOMPARE(page.treeStack()->currentIndex(), 2);
        page.showTab(1);
        QCOMPARE(page.tableStack()->currentWidget(), page.slaveTable());
        // A delete in a table unchecks the node in its own tree only.
        QVERIFY(clickNode(page.tree(1), camera(kYard, 1)));
        QVERIFY(clickNode(page.tree(0), camera(kYard, 1)));
        QVERIFY(wizardtest::clickRowButton(page.slaveTable(), 0, 3, QStringLiteral("delete")));
        QVERIFY(checkedKeys(page.tree(1)).isEmpty());
        QCOMPARE(checkedKeys(page.tree(0)), QList<int>{camera(kYard, 1)});
    }

    // Ticks live in the page until its "Next" writes them to the working plan. "Previous" leaves
    // the working plan without links, but the page keeps its rows and record ticks, so coming back
    // shows them unchanged.
    void onlyNextHandsTheLinkedChannelsOver()
    {
        PlanEventWidget wizard;
        PlanNavigationWidget *nav = wizard.navigator();
        QVERIFY(chooseType(nav->sourcePage(), kGeneral, kMotion));
        QVERIFY(clickNode(nav->sourcePage()->searchTree(), camera(kYard, 1)));
        nav->sourcePage()->nextButton()->click();
        LinkageSetWidget *linkage = nav->linkagePage();
        QVERIFY(clickNode(linkage->tree(0), camera(kGate, 3)));
        QVERIFY(clickNode(linkage->tree(0), camera(kGate, 4)));
        // Ticks row 0 only, so a tick that moved to the other row or got lost on the way back
        // would show.
        setRecord(linkage, 0, true);
        linkage->previousButton()->click();
        QVERIFY(workingLinkKeys().isEmpty());
        QCOMPARE(chosenKeys(nav->sourcePage()), QList<int>{camera(kYard, 1)});
        nav->sourcePage()->nextButton()->click();
        QCOMPARE(linkKeys(linkage), (QList<int>{camera(kGate, 3), camera(kGate, 4)}));
        QCOMPARE(recordTicks(linkage), (QList<bool>{true, false}));
        linkage->nextButton()->click();
        QCOMPARE(workingLinkKeys(), (QList<int>{camera(kGate, 3), camera(kGate, 4)}));
        QCOMPARE(currentStep(wizard), 2);
    }

    // Links are optional, unlike sources: an empty page still moves on and hands over an empty
    // list.
    void noLinkedChannelPassesNext()
    {
        LinkageSetWidget page;
        QSignalSpy next(&page, &LinkageSetWidget::nextStep);
        page.nextButton()->click();
        QCOMPARE(next.size(), 1);
        QVERIFY(workingLinkKeys().isEmpty());
    }

    void wallWindowOffersEveryDecoder()
    {
        LinkageSetWidget page;
        QVERIFY(clickNode(page.tree(2), camera(kYard, 2)));
        // Calls the slot directly with the channel's key instead of clicking in the row. The
        // window it opens does not block, so the test can look for it next.
        page.tvWallTable()->optSlot(camera(kYard, 2));
        TvWallSelectWidget *dialog = nullptr;
        // The test gets no pointer to the window, so it picks it out of the application's
        // top-level widgets by type.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<TvWallSelectWidget *>(top))
                dialog = found;
        }
        QVERIFY(dialog);
        QStringList names;
        for (int i = 0; i < dialog->targetCombo()->count(); ++i)
            names << dialog->targetCombo()->itemText(i);
        // Sorted because the test is about which decoders are offered, not about their order.
        names.sort();
        QCOMPARE(names, (QStringList{"Scene wall", "Wall A", "Wall B", "Wall C"}));
        dialog->close();
        dialog->deleteLater();
    }

    // Saves a plan with three links and opens it for modifying. The link on device 77 and the one
    // with key 0 have no node in the tree, so only Yard's channel 4 may show up, in the table as
    // in the tree.
    void storedLinksOfUnknownNodesAreLeftOut()
    {
        EventPlanManage *plans = EventPlanManage::instance();
        const int id = wizardtest::beginPlan(kMotion, {camera(kYard, 1)});
        EPLinkChannelInfo gone;
        gone.parentSN = id;
        gone.channelId = nodeKey(77, 1, 1);
        gone.deviceId = 77;
        gone.num = 1;
        gone.link = 1;
        // Copies keep the plan id and the link value, so the links differ only in the node they
        // point to.
        EPLinkChannelInfo zero = gone;
        zero.channelId = 0;
        zero.deviceId = 0;
        EPLinkChannelInfo kept = gone;
        kept.channelId = camera(kYard, 4);
        kept.deviceId = kYard;
        kept.num = 4;
        plans->setCurrentLinkChannels({gone, zero, kept});
        // A wall target under channel 0 puts the same case to the video-wall tree, which must stay
        // unchecked.
        plans->setTvTargets(0, {wizardtest::kWallA}, {20});
        plans->saveNewPlan();
        plans->beginModify(id);
        LinkageSetWidget page;
        QCOMPARE(linkKeys(&page), QList<int>{camera(kYard, 4)});
        QCOMPARE(checkedKeys(page.tree(0)), QList<int>{camera(kYard, 4)});
        QVERIFY(checkedKeys(page.tree(2)).isEmpty());
    }
};

KIT_TEST_MAIN(EventPlanPagesSourcesTest)
#include "tst_eventplanpagessources.moc"

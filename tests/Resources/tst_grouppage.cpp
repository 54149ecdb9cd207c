// The "Group Manage" tab, offscreen, over the registry on a temporary store: the group tree,
// the selected group's entries, add, change and delete.

#include "DeviceRegistrationFixture.h"

#include "Groups/ChannelTableManageWidget.h"
#include "Groups/GroupManage.h"
#include "Groups/GroupManageTable.h"
#include "Groups/GroupSetWidget.h"
#include "Groups/GroupView.h"
#include "Groups/ResourceInGroup.h"
#include "Widgets/DeviceTree.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace registrytest;

namespace {

// Leaves myGroup unset, because the group id is only drawn later; init() stamps it on the entries
// afterwards.
ChannelInfo entry(int device, int way, int kind, const QString &name)
{
    ChannelInfo c;
    c.myDevice = device;
    c.waynum = way;
    c.style = kind;
    c.name = name;
    return c;
}

// Flattens the three columns into one string per row, so a whole table is compared in a single
// QCOMPARE and a mismatch prints the row. Each of the three cells must hold an item, since item()
// gives null for an empty cell.
QStringList tableRows(const QTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows << QStringLiteral("%1|%2|%3").arg(table->item(row, 0)->text(),
                                                table->item(row, 1)->text(),
                                                table->item(row, 2)->text());
    return rows;
}

// Looks at top-level items only, so an entry below a group is not found even when its text
// matches. The null returned for a missing name is what deleteAsks() uses to prove a group has
// left the tree.
QTreeWidgetItem *topItem(DeviceTree *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

} // namespace

class GroupPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_fixture.start(); }
    void cleanupTestCase() { m_fixture.stop(); }
    void init();
    // Qt Test runs this after every test function and data row, so the old page is gone before the
    // next init() asks for a fresh registry.
    void cleanup() { m_page.reset(); }

    void treeListsGroups();
    void clickOnGroupFillsTable();
    void clickOnChannelChangesNothing();
    void addOpensEditorInAddMode();
    void doubleClickOpensEditorInEditMode();
    void deleteAsks();
    void columnWidths_data();
    void columnWidths();

private:
    void click(QTreeWidgetItem *item, bool twice = false);
    GroupView *view() const { return m_page->groupView(); }
    QTableWidget *table() const { return m_page->resources()->table(); }

    DeviceRegistrationFixture m_fixture;
    std::unique_ptr<GroupManage> m_page;
    // Ids handed out by the registry in init(); the tests compare against these instead of
    // assuming fixed numbers.
    int m_mixed = 0;
    int m_single = 0;
};

// Fills the registry first and creates the page last, so the page starts over a registry that
// already holds both devices and both groups. A failed check in here makes Qt Test skip the test
// function.
void GroupPageTest::init()
{
    CDevManager *registry = m_fixture.freshRegistry();
    DeviceInfo gate = device(3, QStringLiteral("Gate"), 0, 2, 1);
    registry->addDevice(gate, true);
    DeviceInfo yard = device(5, QStringLiteral("Yard"), 0, 2, 0);
    registry->addDevice(yard, true);
    GroupInfo mixed;
    mixed.groupId = registry->newGroupId();
    mixed.name = QStringLiteral("Perimeter");
    // The device with the larger id first in the record: the table still lists id 3 first.
    mixed.channels[5] = {entry(5, 2, 1, QStringLiteral("Yard east"))};
    mixed.channels[3] = {entry(3, 1, 1, QStringLiteral("Gate in")),
                         entry(3, 1, 2, QStringLiteral("Gate bell"))};
    // Each entry names the group it belongs to, which can only be filled in once newGroupId() has
    // given the id.
    for (QList<ChannelInfo> &list : mixed.channels) {
        for (ChannelInfo &c : list)
            c.myGroup = mixed.groupId;
    }
    registry->addGroup(mixed);
    m_mixed = mixed.groupId;
    GroupInfo single;
    single.groupId = registry->newGroupId();
    single.name = QStringLiteral("Lobby");
    single.channels[5] = {entry(5, 1, 1, QStringLiteral("Lobby cam"))};
    single.channels[5][0].myGroup = single.groupId;
    registry->addGroup(single);
    m_single = single.groupId;

    m_page.reset(new GroupManage);
    m_page->resize(900, 500);
    m_page->show();
    // The mouse clicks and the column widths depend on real item and viewport geometry, which
    // needs a window that is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

// Sends a real mouse click to the middle of the item, so the selection goes through the tree's own
// event handling. A child item needs an expanded parent, otherwise it has no rectangle to hit.
void GroupPageTest::click(QTreeWidgetItem *item, bool twice)
{
    DeviceTree *tree = view()->tree();
    // visualItemRect() is relative to the viewport, so an item scrolled out of view would yield a
    // point outside it.
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The view's double click after that press (a synthesized one carries no press of its own).
    if (twice)
        tree->onItemDoubleClicked(item, 0);
}

void GroupPageTest::treeListsGroups()
{
    DeviceTree *tree = view()->tree();
    QCOMPARE(tree->treeMode(), GroupView::kGroupTreeMode);
    QCOMPARE(tree->topLevelItemCount(), 2);
    QTreeWidgetItem *perimeter = topItem(tree, QStringLiteral("Perimeter"));
    QVERIFY(perimeter);
    // Its entries, video channels and alarm inputs.
    QCOMPARE(perimeter->childCount(), 3);
    QCOMPARE(view()->width(), 170);
    QCOMPARE(table()->columnCount(), 3);
    // No group has been clicked yet, so the table must start without rows.
    QCOMPARE(table()->rowCount(), 0);
}

void GroupPageTest::clickOnGroupFillsTable()
{
    QSignalSpy selected(view(), &GroupView::signalSelectGroup);
    click(topItem(view()->tree(), QStringLiteral("Perimeter")));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().toInt(), m_mixed);
    QVERIFY(view()->selectedGroup() != 0);
    // Rows follow the device id: both entries of device 3, then the one of device 5. The first
    // column counts from 0 over the whole table, not per device.
    QCOMPARE(tableRows(table()), (QStringList{"0|Gate|Gate in", "1|Gate|Gate bell",
                                              "2|Yard|Yard east"}));
    QCOMPARE(table()->item(1, 2)->textAlignment(), int(Qt::AlignCenter));
    // A second selection must replace the rows and restart the count at 0, not append to the three
    // already shown.
    click(topItem(view()->tree(), QStringLiteral("Lobby")));
    QCOMPARE(tableRows(table()), QStringList{"0|Yard|Lobby cam"});
}

void GroupPageTest::clickOnChannelChangesNothing()
{
    QTreeWidgetItem *lobby = topItem(view()->tree(), QStringLiteral("Lobby"));
    // Lobby is selected first so that "nothing changed" can be told apart from "nothing was ever
    // selected".
    click(lobby);
    QTreeWidgetItem *perimeter = topItem(view()->tree(), QStringLiteral("Perimeter"));
    perimeter->setExpanded(true);
    // Created after the click on Lobby, so that selection is not counted and the expected number
    // is 0.
    QSignalSpy selected(view(), &GroupView::signalSelectGroup);
    click(perimeter->child(0));
    QCOMPARE(selected.count(), 0);
    QCOMPARE(view()->selectedGroup(), m_single);
    QCOMPARE(tableRows(table()), QStringList{"0|Yard|Lobby cam"});
    // A group the registry no longer holds gives no rows.
    m_page->resources()->slotSelectGroupId(999);
    QCOMPARE(table()->rowCount(), 0);
}

void GroupPageTest::addOpensEditorInAddMode()
{
    // Asking for an id does not use it up: the editor must come up with this same number until a
    // group is stored under it.
    const int fresh = CDevManager::instance()->newGroupId();
    int mode = 0, id = 0;
    QString name;
    bool shown = false;
    GroupSetWidget *editor = view()->editor();
    // Queued before the click because the results are checked directly after click() returns, so
    // the lambda has to run while the modal editor is open. It records values instead of checking
    // them, as a failing QCOMPARE inside would only leave the lambda.
    QTimer::singleShot(0, editor, [&] {
        shown = editor->isVisible() && editor->isModal();
        mode = editor->mode();
        id = editor->groupId();
        // The suggested name has to be read before the next line overwrites it.
        name = editor->nameEdit()->text();
        editor->nameEdit()->setText(QStringLiteral("Car park"));
        editor->okSlot();
    });
    view()->addButton()->click();
    QVERIFY(shown);
    QCOMPARE(mode, 1);
    QCOMPARE(id, fresh);
    // With two groups registered, the suggested name carries the number 3.
    QCOMPARE(name, QStringLiteral("Group_3"));
    QVERIFY(!editor->isVisible());
    GroupInfo stored;
    QVERIFY(CDevManager::instance()->getGroup(fresh, &stored));
    QCOMPARE(stored.name, QStringLiteral("Car park"));
    QVERIFY(topItem(view()->tree(), QStringLiteral("Car park")));
}

void GroupPageTest::doubleClickOpensEditorInEditMode()
{
    int mode = 0, id = 0, rows = 0;
    GroupSetWidget *editor = view()->editor();
    QTimer::singleShot(0, editor, [&] {
        mode = editor->mode();
        id = editor->groupId();
        // Read while the editor is open and before the cancel, when the table holds the entries of
        // the edited group.
        rows = editor->channelTable()->rowCount();
        editor->cancelSlot();
    });
    // The press selects Perimeter and the double click then opens the editor; the queued lambda
    // closes it again, otherwise this call would not return.
    click(topItem(view()->tree(), QStringLiteral("Perimeter")), true);
    QCOMPARE(mode, 2);
    QCOMPARE(id, m_mixed);
    QCOMPARE(rows, 3);

    // A double click on an entry opens nothing.
    QTreeWidgetItem *perimeter = topItem(view()->tree(), QStringLiteral("Perimeter"));
    perimeter->setExpanded(true);
    mode = 0;
    TreeNodeData node;
    node.nType = 1;
    node.nGroupId = m_mixed;
    node.nDevId = 3;
    node.nWayNum = 1;
    view()->slotTreeDBClick(node);
    QVERIFY(!editor->isVisible());
    // Mode 1 and id 0 show that the editor no longer holds the edit above, which had mode 2 and
    // Perimeter's id.
    QCOMPARE(editor->mode(), 1);
    QCOMPARE(editor->groupId(), 0);
}

void GroupPageTest::deleteAsks()
{
    // Nothing selected: nothing asked.
    view()->deleteButton()->click();
    QVERIFY(m_fixture.messages.isEmpty());

    click(topItem(view()->tree(), QStringLiteral("Perimeter")));
    // The fixture gives this answer to the message box, so it must be set before the button is
    // clicked.
    m_fixture.answer = NMessageBox::No;
    view()->deleteButton()->click();
    // Comparing the full list also proves that the earlier click without a selection left no
    // message behind.
    QCOMPARE(m_fixture.messages, QStringList{"Delete group, really?|14000|"});
    GroupInfo stored;
    QVERIFY(CDevManager::instance()->getGroup(m_mixed, &stored));

    m_fixture.answer = NMessageBox::Yes;
    view()->deleteButton()->click();
    QVERIFY(!CDevManager::instance()->getGroup(m_mixed, &stored));
    QVERIFY(!topItem(view()->tree(), QStringLiteral("Perimeter")));
    QVERIFY(topItem(view()->tree(), QStringLiteral("Lobby")));
    // Its devices stay registered; a group stays selected.
    DeviceInfo d;
    QVERIFY(CDevManager::instance()->getDevice(3, &d));
    QVERIFY(CDevManager::instance()->getDevice(5, &d));
    QVERIFY(view()->selectedGroup() != 0);

    // Gone from the store too.
    CDevManager::destroyInstance();
    SqlDeviceDatabase::release();
    QVERIFY(!CDevManager::instance()->getGroup(m_mixed, &stored));
    QVERIFY(CDevManager::instance()->getGroup(m_single, &stored));
    // The page was built over the registry destroyed above, so it goes now; the reset in cleanup()
    // then does nothing.
    m_page.reset();
}

void GroupPageTest::columnWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 400;
    QTest::newRow("wide") << 1303;
}

void GroupPageTest::columnWidths()
{
    QFETCH(int, width);
    m_page->resize(width, 500);
    // Lets the layout work caused by the resize finish before the widths are read.
    QCoreApplication::processEvents();
    // The division rounds down before the doubling: a viewport of 523 pixels gives 104 and 208.
    const int fifth = table()->viewport()->width() / 5;
    QCOMPARE(table()->columnWidth(0), fifth);
    QCOMPARE(table()->columnWidth(1), fifth * 2);
}

QTEST_MAIN(GroupPageTest)
#include "tst_grouppage.moc"

// The permission tree: its nine right items, the bit set it reads and shows, and the click
// rules of the user mode (bounded by a role) and the role mode (free).

#include "UserRolesTest.h"

#include "AccountRules.h"
#include "PermissionTree.h"

#include <QSignalSpy>

using namespace userroles;

namespace {

// Clicking the check box flips the state before the click reaches the tree; clicking the text
// leaves it as it is.
enum class Click { CheckBox, Text };

// Stands for the "MenuRight" item in the item column; -1 cannot be mistaken for an index into
// rightItems().
constexpr int kTop = -1;
// The sum of the nine items' bits: 0xF for the first four, then 0x20, 0x100, 0x400, 0x800 and
// 0x2000. Compared with 0x3FFF it lacks 0x10, 0x40, 0x80, 0x200 and 0x1000, which have no item.
constexpr int kAllOffered = 0x2D2F;
const QString kNoRole = QStringLiteral("please select a role!");
const QString kAboveRole = QStringLiteral("user's rights can't greater than the role's!");

QTreeWidgetItem *itemAt(PermissionTree &tree, int index)
{
    return index == kTop ? tree.rightsItem() : tree.rightItems().at(index);
}

// A partially checked item turns Checked, since only Checked goes to Unchecked. The rows that
// click "MenuRight" over a partial set depend on this.
void click(PermissionTree &tree, QTreeWidgetItem *item, Click how)
{
    if (how == Click::CheckBox)
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    emit tree.itemClicked(item, 0);
}

} // namespace

Q_DECLARE_METATYPE(Click)
Q_DECLARE_METATYPE(Qt::CheckState)

class UserRolesTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void itemsStandForTheirBits();
    void rightOfData_data();
    void rightOfData();
    void deleteRules_data();
    void deleteRules();
    void clicks_data();
    void clicks();
    void setRights_data();
    void setRights();
    void mouseClickOnTheTextReachesTheRules();
    void doubleClickEmitsNothing();
};

// Each round sets a single bit and reads back exactly that bit, which also proves that setRights()
// unchecks the item of the round before. The lists of texts and bits run in the order of
// rightItems(), which other tests index by number.
void UserRolesTreeTest::itemsStandForTheirBits()
{
    PermissionTree tree(nullptr, PermissionTree::RoleMode);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.rightsItem()->text(0), QStringLiteral("MenuRight"));
    QCOMPARE(tree.rightsItem()->checkState(0), Qt::Unchecked);
    const QStringList texts{"Preview", "Playback", "AlarmManage", "LogSearch", "Emap",
                            "DeviceConfig", "PlanConfig", "UserManage", "VideoDownload"};
    const QList<int> bits{0x1, 0x2, 0x4, 0x8, 0x20, 0x100, 0x400, 0x800, 0x2000};
    QCOMPARE(tree.rightItems().size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QTreeWidgetItem *item = tree.rightItems().at(i);
        QCOMPARE(item->text(0), texts.at(i));
        QCOMPARE(item->flags(),
                 Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tree.setRights(bits.at(i));
        QCOMPARE(tree.getRights(), bits.at(i));
        QCOMPARE(item->checkState(0), Qt::Checked);
    }
    QCOMPARE(tree.width(), 200);
    QVERIFY(tree.isHeaderHidden());
    QVERIFY(tree.rightsItem()->isExpanded());
}

// Rights are numbered from 4, and number n stands for bit n - 4: 4 gives 0x1, 8 gives 0x10, 17
// gives 1 << 13 = 0x2000. Numbers below 4 or above 17 give 0, so no shift by a negative or too
// large amount may show in the result.
void UserRolesTreeTest::rightOfData_data()
{
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("bit");
    QTest::newRow("channel node 3") << 3 << 0;
    QTest::newRow("first right") << 4 << 0x1;
    QTest::newRow("TvWall without an item") << 8 << 0x10;
    QTest::newRow("last right") << 17 << 0x2000;
    QTest::newRow("beyond the numbering") << 18 << 0;
    QTest::newRow("negative") << -5 << 0;
}

void UserRolesTreeTest::rightOfData()
{
    QFETCH(int, data);
    QFETCH(int, bit);
    QCOMPARE(AccountRules::rightOfData(data), bit);
}

// The id decides before the number of users does: role 1 gets the default-role text with 0 users
// and with 3. For accounts the users column plays no part.
void UserRolesTreeTest::deleteRules_data()
{
    QTest::addColumn<bool>("isRole");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("users");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("first account") << false << 1 << 0 << "System manager can't delete!";
    QTest::newRow("another account") << false << 2 << 0 << "";
    QTest::newRow("default role, no user") << true << 1 << 0 << "Default role can't be deleted!";
    QTest::newRow("default role, held") << true << 1 << 3 << "Default role can't be deleted!";
    QTest::newRow("held role") << true << 4 << 1
                               << "Can't delete a role which holds a user accout!";
    QTest::newRow("free role") << true << 4 << 0 << "";
}

void UserRolesTreeTest::deleteRules()
{
    QFETCH(bool, isRole);
    QFETCH(int, id);
    QFETCH(int, users);
    QFETCH(QString, refusal);
    const char *text = isRole ? AccountRules::roleDeleteRefusal(id, users)
                              : AccountRules::userDeleteRefusal(id);
    // An allowed delete may come back as a null pointer or as an empty text: fromLatin1() makes an
    // empty string of either, and QString compares the two as equal.
    QCOMPARE(QString::fromLatin1(text), refusal);
    // The channel rights that go along: that id on its own side, 0 on the other.
    const ChanRightDBInfo filter = isRole ? AccountRules::roleChanRights(id)
                                          : AccountRules::userChanRights(id);
    QCOMPARE(filter.roleid, isRole ? id : 0);
    QCOMPARE(filter.userid, isRole ? 0 : id);
    QCOMPARE(filter.id, 0);
    QCOMPARE(filter.type, 0);
}

// The limit is the role's rights, shown is what the tree displays before the click, and rights,
// top and message are what must be found after it. An empty message means that no box may appear.
void UserRolesTreeTest::clicks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("item");
    QTest::addColumn<Click>("how");
    QTest::addColumn<int>("rights");
    QTest::addColumn<Qt::CheckState>("top");
    QTest::addColumn<QString>("message");

    const int user = PermissionTree::UserMode;
    const int role = PermissionTree::RoleMode;
    QTest::newRow("no role, check box") << user << 0 << 0 << 0 << Click::CheckBox << 0
                                        << Qt::Unchecked << kNoRole;
    // The refusal ends the click: the top item keeps the summary it showed.
    QTest::newRow("no role, even on the text")
        << user << 0 << 0x1 << 0 << Click::Text << 0 << Qt::PartiallyChecked << kNoRole;
    // Without a role the top item is refused like any other, so the check that the helper just set
    // has to be taken back.
    QTest::newRow("no role, top item") << user << 0 << 0 << kTop << Click::CheckBox << 0
                                       << Qt::Unchecked << kNoRole;
    // Item 1 is bit 0x2 and the role holds only 0x1, so the new check is undone and the rights
    // read 0 again.
    QTest::newRow("right outside the role")
        << user << 0x1 << 0 << 1 << Click::CheckBox << 0 << Qt::Unchecked << kAboveRole;
    QTest::newRow("right inside the role")
        << user << 0x3 << 0x1 << 1 << Click::CheckBox << 0x3 << Qt::PartiallyChecked << "";
    // The text click leaves bit 0x2 checked, and a checked item outside the role is refused even
    // if this click did not check it. So 0x3 shrinks to 0x1.
    QTest::newRow("text of a right shown beyond the role")
        << user << 0x1 << 0x3 << 1 << Click::Text << 0x1 << Qt::PartiallyChecked << kAboveRole;
    // The same start as the row above, but the click itself removes 0x2. The result is again 0x1,
    // this time without a message.
    QTest::newRow("unchecking outside the role is never refused")
        << user << 0x1 << 0x3 << 1 << Click::CheckBox << 0x1 << Qt::PartiallyChecked << "";
    // The refused top item keeps its children as they were.
    QTest::newRow("MenuRight, role lacks VideoDownload")
        << user << (kAllOffered & ~0x2000) << 0x5 << kTop << Click::CheckBox << 0x5
        << Qt::Unchecked << kAboveRole;
    // The top item starts partial over 0x5, the click makes it Checked, and the role covers all
    // nine bits, so every child follows.
    QTest::newRow("MenuRight, role holds all nine")
        << user << kAllOffered << 0x5 << kTop << Click::CheckBox << kAllOffered << Qt::Checked
        << "";
    // 0x8000 is a larger number than 0x2D2F but holds none of the nine bits. The role must be
    // tested bit by bit, not by size.
    QTest::newRow("MenuRight, a high bit alone") << user << 0x8000 << 0 << kTop
                                                 << Click::CheckBox << 0 << Qt::Unchecked
                                                 << kAboveRole;
    // 0x2D40 is also larger than 0x2D2F, yet it lacks 0x1, 0x2, 0x4, 0x8 and 0x20.
    QTest::newRow("MenuRight, above the nine but lacking some")
        << user << 0x2D40 << 0 << kTop << Click::CheckBox << 0 << Qt::Unchecked << kAboveRole;
    // With bit 31 set the limit is negative as an int, so a comparison by size would refuse a role
    // that holds all nine.
    QTest::newRow("MenuRight, all nine and bit 31")
        << user << int(0x80002D2Fu) << 0 << kTop << Click::CheckBox << kAllOffered
        << Qt::Checked << "";
    QTest::newRow("MenuRight, every bit up to 14")
        << user << 0x7FFF << 0 << kTop << Click::CheckBox << kAllOffered << Qt::Checked << "";
    QTest::newRow("unchecking MenuRight, user mode")
        << user << kAllOffered << kAllOffered << kTop << Click::CheckBox << 0 << Qt::Unchecked
        << "";
    // The limit of 0 would mean "no role" in user mode; in role mode it is ignored.
    QTest::newRow("unchecking MenuRight, role mode")
        << role << 0 << kAllOffered << kTop << Click::CheckBox << 0 << Qt::Unchecked << "";
    QTest::newRow("role mode checks freely")
        << role << 0 << 0 << 0 << Click::CheckBox << 0x1 << Qt::PartiallyChecked << "";
    QTest::newRow("role mode, MenuRight checks all")
        << role << 0 << 0 << kTop << Click::CheckBox << kAllOffered << Qt::Checked << "";
    // 0x2D2E plus the clicked 0x1 makes the full 0x2D2F, and the top item sums its children up as
    // Checked.
    QTest::newRow("last unchecked child turns MenuRight Checked")
        << role << 0 << (kAllOffered & ~0x1) << 0 << Click::CheckBox << kAllOffered
        << Qt::Checked << "";
    QTest::newRow("one child of a full set unchecked")
        << role << 0 << kAllOffered << 0 << Click::CheckBox << (kAllOffered & ~0x1)
        << Qt::PartiallyChecked << "";
    QTest::newRow("last checked child unchecked")
        << role << 0 << 0x1 << 0 << Click::CheckBox << 0 << Qt::Unchecked << "";
    // The helper does not flip the state for a text click, so the top item arrives partially
    // checked. That is neither an order to check all nine nor one to clear them.
    QTest::newRow("text of a partial MenuRight changes nothing")
        << role << 0 << 0x1 << kTop << Click::Text << 0x1 << Qt::PartiallyChecked << "";
}

// setRights() is not bounded by the role: a limit of 0x1 with 0x3 shown stays as it is until the
// click applies the rules. The list comparison also proves that a refusal brings up one box and
// not several.
void UserRolesTreeTest::clicks()
{
    QFETCH(int, mode);
    QFETCH(int, limit);
    QFETCH(int, shown);
    QFETCH(int, item);
    QFETCH(Click, how);
    QFETCH(int, rights);
    QFETCH(Qt::CheckState, top);
    QFETCH(QString, message);
    StoreFolder folder;
    PermissionTree tree(nullptr, mode);
    tree.setRoleRights(limit);
    tree.setRights(shown);
    click(tree, itemAt(tree, item), how);
    QCOMPARE(tree.getRights(), rights);
    QCOMPARE(tree.rightsItem()->checkState(0), top);
    QCOMPARE(folder.messages, message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(folder.masks, QList<int>{int(NMessageBox::Ok)});
}

// The top item sums up only the nine items, not the number passed in. 0x2010 keeps 0x2000 and is
// partial, while 0x1000 has no item at all and leaves the top unchecked.
void UserRolesTreeTest::setRights_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("read");
    QTest::addColumn<Qt::CheckState>("top");
    QTest::newRow("a bit without an item is dropped") << 0x2010 << 0x2000
                                                      << Qt::PartiallyChecked;
    QTest::newRow("every bit to 13") << 0x3FFF << kAllOffered << Qt::Checked;
    QTest::newRow("every bit") << -1 << kAllOffered << Qt::Checked;
    QTest::newRow("none") << 0 << 0 << Qt::Unchecked;
    QTest::newRow("only bits without items") << 0x1000 << 0 << Qt::Unchecked;
}

void UserRolesTreeTest::setRights()
{
    QFETCH(int, set);
    QFETCH(int, read);
    QFETCH(Qt::CheckState, top);
    PermissionTree tree(nullptr, PermissionTree::UserMode);
    // Starting from a full tree makes the second call prove that it clears items; from an empty
    // tree the rows that expect 0 would pass even if it only added checks.
    tree.setRights(kAllOffered);
    tree.setRights(set);
    QCOMPARE(tree.getRights(), read);
    QCOMPARE(tree.rightsItem()->checkState(0), top);
}

// Sends a real mouse click where the data rows emit the signal themselves, so this covers the way
// from the viewport to the rules. No role rights are set, so the tree refuses with the no-role
// message and takes the shown Playback check away.
void UserRolesTreeTest::mouseClickOnTheTextReachesTheRules()
{
    StoreFolder folder;
    PermissionTree tree(nullptr, PermissionTree::UserMode);
    tree.resize(200, 300);
    tree.show();
    // The item's rectangle is asked for only once the window is exposed, when the tree has been
    // laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.setRights(0x2);
    QTreeWidgetItem *playback = tree.rightItems().at(1);
    const QRect rect = tree.visualItemRect(playback);
    // Ten pixels from the right end of the item lies on its text side, away from the check box, so
    // the click itself flips nothing.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rect.right() - 10, rect.center().y()));
    QCOMPARE(folder.messages, QStringList{kNoRole});
    QCOMPARE(playback->checkState(0), Qt::Unchecked);
}

// Covers all nine rights and the top item. Neither signal may come from any of them, so both
// counters are read once after the whole loop.
void UserRolesTreeTest::doubleClickEmitsNothing()
{
    StoreFolder folder;
    PermissionTree tree(nullptr, PermissionTree::RoleMode);
    tree.resize(200, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy more(&tree, &PermissionTree::showMoreChanTree);
    QSignalSpy menu(&tree, &PermissionTree::showMenuRightMessage);
    // The top item last: a double click on it folds the tree.
    QList<QTreeWidgetItem *> items = tree.rightItems();
    items.append(tree.rightsItem());
    for (QTreeWidgetItem *item : items) {
        // Taken afresh for each item just before its click, so it matches the layout at that
        // moment.
        const QRect rect = tree.visualItemRect(item);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(rect.right() - 10, rect.center().y()));
    }
    QCOMPARE(more.count(), 0);
    QCOMPARE(menu.count(), 0);
}

KIT_TEST_MAIN(UserRolesTreeTest)
#include "tst_userroles_tree.moc"

// The user and role editors over a real "db_log.db": loading, the role choice, the character
// check, both saves with their messages, and what the store holds afterwards.

#include "UserRolesTest.h"

#include "AccountRules.h"
#include "PermissionTree.h"
#include "RoleAddWidget.h"
#include "StoreTestSupport.h"
#include "UserAddWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace userroles;

namespace {

// Differs from both QDialog::Rejected (0) and QDialog::Accepted (1), so a result that still holds
// it shows that the dialog was not ended.
constexpr int kStillOpen = -1;
const QString kAdded = QStringLiteral("user added successfully!");
const QString kModified = QStringLiteral("user modified successfully!");
const QString kExists = QStringLiteral("user exists already!");
const QString kSpecial = QStringLiteral("Can't contains special characters!");

// Flips an item's check box as a click on it does.
void toggle(PermissionTree *tree, int index)
{
    // A negative index picks the item above the rights, others pick an entry of rightItems().
    // Entries are numbered by position, not by bit: entry 4 stands for 0x20, entry 7 for 0x800 and
    // entry 8 for 0x2000. Changing the check state does not emit itemClicked, so the signal is
    // sent by hand for the tree to react.
    QTreeWidgetItem *item = index < 0 ? tree->rightsItem() : tree->rightItems().at(index);
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    emit tree->itemClicked(item, 0);
}

// Finds a role by the id kept as item data, since the position depends on what else is in the
// list. Entry 0 is the "Choose Role:" prompt and is skipped. An id that is not listed gives -1,
// which setCurrentIndex() would take as no selection.
int comboIndexOfRole(QComboBox *combo, int roleId)
{
    for (int i = 1; i < combo->count(); ++i) {
        if (combo->itemData(i).toInt() == roleId)
            return i;
    }
    return -1;
}

// Presses Save and tells how the dialog ended: Accepted, or kStillOpen.
int save(QDialog &dialog)
{
    // The result is reset first because several tests save twice with one dialog. Without this,
    // the Accepted of the first save would hide a refusal of the second.
    dialog.setResult(kStillOpen);
    dialog.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
    return dialog.result();
}

// Types as the keyboard does, character by character, any script.
void type(QLineEdit *entry, const QString &text)
{
    // The key code is 0 and the character travels as the event's text, so no key needs to exist
    // for it. The events go straight to the entry, which therefore needs neither focus nor a
    // visible window.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(entry, &press);
        QApplication::sendEvent(entry, &release);
    }
}

} // namespace

// Drives the user and role editors as a person would and compares three things: how the dialog
// ended, which messages came up, and what the store holds afterwards. Tests put roles and users
// straight into the store through StoreFolder, load one into an editor, change its widgets and
// press Save. An empty UserInfo or RoleInfo puts an editor into add mode, a stored one into modify
// mode. Rights are bit masks, and the tree has items for the bits in 0x2D2F only, which explains
// many of the expected numbers.
class UserRolesEditorsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void addThenModifyReadBack();
    void nameCheck_data();
    void nameCheck();
    void textsAreCutToTheirFields_data();
    void textsAreCutToTheirFields();
    void forbiddenCharacters_data();
    void forbiddenCharacters();
    void marksHoldAnyCharacter();
    void ownAccount();
    void choosingARoleChecksAllItsRights();
    void savedRightsStayWithinTheRole_data();
    void savedRightsStayWithinTheRole();
    void password_data();
    void password();
    void storeRefusals_data();
    void storeRefusals();
    void cancelWritesNothing();
    void roleRefusals_data();
    void roleRefusals();
    void roleModifyGivesItsUsersTheNewRights();
    void roleAddWritesTheIdBack();
    void roleStoreRefusalEndsWithoutMessage();
    void shownByEye();

private:
    // Holds the store of the running test and collects the messages, with their button masks, that
    // the editors raise. The lists keep growing until a test clears them or init() replaces the
    // folder.
    std::unique_ptr<StoreFolder> m_folder;
};

void UserRolesEditorsTest::init()
{
    // Qt Test calls init() before each test function and each data row. The old folder is
    // destroyed first on purpose: with the assignment alone, the new one would be built while the
    // old one still lives, and the old destructor would then run after the new setup.
    m_folder.reset();
    m_folder = std::make_unique<StoreFolder>();
}

// Uses one dialog for both modes, so it also shows that loading a stored user replaces what the
// add left behind.
void UserRolesEditorsTest::addThenModifyReadBack()
{
    const int operators = StoreFolder::addRole(QStringLiteral("Operators"), 0x7);
    UserAddWidget dialog;
    dialog.setUserInfo(UserInfo());
    QVERIFY(!dialog.isModifyMode());
    QCOMPARE(dialog.roleCombo()->itemText(0), QStringLiteral("Choose Role:"));
    QCOMPARE(dialog.roleCombo()->itemText(1), QStringLiteral("Operators"));
    type(dialog.nameEdit(), QStringLiteral("night"));
    type(dialog.passwordEdit(), QStringLiteral("pw1"));
    type(dialog.markEdit(), QStringLiteral("gate 2"));
    dialog.roleCombo()->setCurrentIndex(comboIndexOfRole(dialog.roleCombo(), operators));
    // Choosing the role has checked all of 0x7. Entry 2 stands for 0x4, so clearing it leaves the
    // 0x3 expected in the store.
    toggle(dialog.tree(), 2);
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    QCOMPARE(m_folder->messages, QStringList{kAdded});

    QList<UserInfo> users = StoreFolder::users();
    QCOMPARE(users.size(), 1);
    UserInfo stored = users.first();
    QCOMPARE(store::fieldText(stored.name), QStringLiteral("night"));
    QCOMPARE(store::fieldText(stored.mark), QStringLiteral("gate 2"));
    QCOMPARE(stored.role, operators);
    QCOMPARE(stored.right, 0x3);
    QCOMPARE(stored.remix, 0);
    QCOMPARE(stored.org, 0);
    QVERIFY(SqlLogDatabase::instance()->checkUserPassword(QStringLiteral("night"),
                                                          QStringLiteral("pw1")));

    // These two values are changed in the loaded copy only, not in the store. Finding them there
    // after the save proves that the editor writes back fields the user did not touch.
    stored.org = 7;
    stored.remix = 1;
    dialog.setUserInfo(stored);
    QVERIFY(dialog.isModifyMode());
    QVERIFY(dialog.multiplexBox()->isChecked());
    QVERIFY(!dialog.multiplexBox()->isVisible());
    // The field starts empty for an existing user. Left untouched it keeps the stored password, as
    // password() checks.
    QCOMPARE(dialog.passwordEdit()->text(), QString());
    QCOMPARE(dialog.tree()->getRights(), 0x3);
    QCOMPARE(dialog.tree()->roleRights(), 0x7);
    // Clears 0x1 from the 0x3 the user had, which leaves 0x2.
    toggle(dialog.tree(), 0);
    dialog.markEdit()->setText(QStringLiteral("gate 3"));
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    QCOMPARE(m_folder->messages, (QStringList{kAdded, kModified}));
    const UserInfo modified = StoreFolder::user(stored.id);
    QCOMPARE(modified.right, 0x2);
    QCOMPARE(store::fieldText(modified.mark), QStringLiteral("gate 3"));
    QCOMPARE(modified.org, 7);
    QCOMPARE(modified.remix, 1);
    QCOMPARE(StoreFolder::users().size(), 1);
}

// The expected message also tells the outcome: the two success messages mean an accepted save,
// others a dialog that stays open.
void UserRolesEditorsTest::nameCheck_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Alice's own name is in the store, so a name test that ran here would find her and refuse the
    // save.
    QTest::newRow("unchanged name skips the name test") << true << "alice" << kModified;
    QTest::newRow("another user's exact name") << true << "bob" << kExists;
    // Names are compared exactly, so "Bob" and "bob" can exist side by side.
    QTest::newRow("another letter case") << true << "Bob" << kModified;
    QTest::newRow("new user under a taken name") << false << "bob" << kExists;
    QTest::newRow("new user, other letter case") << false << "ALICE" << kAdded;
    QTest::newRow("empty name") << true << "" << "Username can't be empty!";
    // The name as the store would keep it clashes with a stored one.
    QTest::newRow("long name equal once cut") << false << QString(32, QLatin1Char('c'))
                                              << kExists;
}

void UserRolesEditorsTest::nameCheck()
{
    QFETCH(bool, modify);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const int role = StoreFolder::addRole(QStringLiteral("R"), 0x1);
    const int alice = StoreFolder::addUser(QStringLiteral("alice"), QStringLiteral("a"), role, 1);
    // Bob and the long name belong to a role id other than alice's, so the clashes show that a
    // name must be unique across roles. The stored long name has 31 characters; the 32 typed in
    // the last row are cut to the same 31 and therefore clash.
    StoreFolder::addUser(QStringLiteral("bob"), QStringLiteral("b"), role + 1, 1);
    StoreFolder::addUser(QString(31, QLatin1Char('c')), QStringLiteral("c"), role + 1, 1);
    UserAddWidget dialog;
    dialog.setUserInfo(modify ? StoreFolder::user(alice) : UserInfo());
    dialog.nameEdit()->setText(typed);
    const bool accepted = message == kAdded || message == kModified;
    QCOMPARE(save(dialog), accepted ? int(QDialog::Accepted) : kStillOpen);
    QCOMPARE(m_folder->messages, QStringList{message});
    // Three users were put in beforehand, and only a successful add makes a fourth.
    QCOMPARE(StoreFolder::users().size(), 3 + (message == kAdded ? 1 : 0));
    // An accepted name is stored as typed, letter case included; a refused one leaves "alice" in
    // place.
    if (modify)
        QCOMPARE(store::fieldText(StoreFolder::user(alice).name),
                 accepted ? typed : QStringLiteral("alice"));
}

void UserRolesEditorsTest::textsAreCutToTheirFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedMark");
    // This character takes three bytes in UTF-8. A mark of 22 makes 66 bytes, and the 21 that
    // remain fill exactly the 63 bytes that are kept. Cutting by bytes alone could split a
    // character in the name, where 31 is not a multiple of three.
    const QString han = QStringLiteral("\u4e2d");
    QTest::newRow("32 characters") << QString(32, QLatin1Char('n')) << QString(64, 'm')
                                   << QString(31, QLatin1Char('n')) << QString(63, 'm');
    // Three bytes each: 11 make 33 bytes, so the name keeps 10 whole characters.
    QTest::newRow("multi-byte on a character boundary")
        << han.repeated(11) << han.repeated(22) << han.repeated(10) << han.repeated(21);
    // Both kinds of quote in the mark must come back unchanged, which fails if the text is pasted
    // unescaped into an SQL statement.
    QTest::newRow("quotes") << QStringLiteral("o ne") << QStringLiteral("it's \"x\"")
                            << QStringLiteral("o ne") << QStringLiteral("it's \"x\"");
}

void UserRolesEditorsTest::textsAreCutToTheirFields()
{
    QFETCH(QString, name);
    QFETCH(QString, mark);
    QFETCH(QString, storedName);
    QFETCH(QString, storedMark);
    UserAddWidget users;
    users.setUserInfo(UserInfo());
    users.nameEdit()->setText(name);
    users.markEdit()->setText(mark);
    QCOMPARE(save(users), int(QDialog::Accepted));
    QCOMPARE(store::fieldText(StoreFolder::users().value(0).name), storedName);
    QCOMPARE(store::fieldText(StoreFolder::users().value(0).mark), storedMark);

    // The role editor has to cut at the same lengths, so the same row is run through it.
    RoleAddWidget roles;
    roles.setRoleInfo(RoleInfo());
    roles.nameEdit()->setText(name);
    roles.markEdit()->setText(mark);
    // A role without rights is refused, so one is checked to let the save reach the store.
    toggle(roles.tree(), 0);
    QCOMPARE(save(roles), int(QDialog::Accepted));
    QCOMPARE(store::fieldText(StoreFolder::roles().value(0).name), storedName);
    QCOMPARE(store::fieldText(StoreFolder::roles().value(0).mark), storedMark);
}

void UserRolesEditorsTest::forbiddenCharacters_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<bool>("forbidden");
    // Makes one row per character, so a failure names the character at fault.
    for (const QChar c : QStringLiteral("':;\"\\/*?<>|!@#$%^&()"))
        QTest::newRow(qPrintable(QStringLiteral("forbidden ") + c)) << QString(c) << true;
    for (const QString &c : {QStringLiteral(" "), QStringLiteral("-"), QStringLiteral("_"),
                             QStringLiteral("."), QStringLiteral(","), QStringLiteral("\u00e9"),
                             QStringLiteral("\u4e2d")})
        QTest::newRow(qPrintable(QStringLiteral("allowed ") + c)) << c << false;
}

void UserRolesEditorsTest::forbiddenCharacters()
{
    QFETCH(QString, character);
    QFETCH(bool, forbidden);
    UserAddWidget users;
    RoleAddWidget roles;
    users.setUserInfo(UserInfo());
    roles.setRoleInfo(RoleInfo());
    const QString typed = QStringLiteral("ab") + character;
    // The same rule holds for these three entries. Marks are exempt, as marksHoldAnyCharacter()
    // shows.
    for (QLineEdit *entry : {users.nameEdit(), users.passwordEdit(), roles.nameEdit()}) {
        m_folder->messages.clear();
        entry->setText(QStringLiteral("start"));
        type(entry, typed);
        // A forbidden character empties the whole entry, not just its last character: "start"
        // followed by "ab:" ends as an empty text with a single message. Allowed characters are
        // simply appended.
        QCOMPARE(entry->text(), forbidden ? QString() : QStringLiteral("start") + typed);
        QCOMPARE(m_folder->messages, forbidden ? QStringList{kSpecial} : QStringList());
    }
    // The data has 20 forbidden rows, so a character added to the rules without a row of its own
    // fails here.
    QCOMPARE(AccountRules::forbiddenCharacters().size(), 20);
}

// Types all the characters that names refuse into the mark and expects them to be kept, shown
// without a message and stored as they are.
void UserRolesEditorsTest::marksHoldAnyCharacter()
{
    UserAddWidget dialog;
    dialog.setUserInfo(UserInfo());
    dialog.nameEdit()->setText(QStringLiteral("m"));
    const QString mark = AccountRules::forbiddenCharacters();
    type(dialog.markEdit(), mark);
    QCOMPARE(dialog.markEdit()->text(), mark);
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    QCOMPARE(m_folder->messages, QStringList{kAdded});
    QCOMPARE(store::fieldText(StoreFolder::users().value(0).mark), mark);
}

// Editing the account that is logged in differs in two ways: its name is locked, and its saved
// rights take effect at once. A second account is loaded before and after it in the same dialog
// for comparison.
void UserRolesEditorsTest::ownAccount()
{
    const int role = StoreFolder::addRole(QStringLiteral("Administrator"), 0x3FFF);
    const int admin = StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("pw"), role,
                                           0x3FFF);
    const int other = StoreFolder::addUser(QStringLiteral("other"), QStringLiteral("pw"), role,
                                           0x1);
    StoreFolder::login(QStringLiteral("admin"), 0x3FFF);
    UserAddWidget dialog;
    dialog.setUserInfo(StoreFolder::user(other));
    QVERIFY(dialog.nameEdit()->isEnabled());
    dialog.setUserInfo(StoreFolder::user(admin));
    QVERIFY(!dialog.nameEdit()->isEnabled());
    // The stored 0x3FFF also has bits without an item in the tree. Dropping those, 0x12D0, leaves
    // 0x2D2F.
    QCOMPARE(dialog.tree()->getRights(), 0x2D2F);
    // Entry 7 stands for 0x800, so clearing it turns 0x2D2F into 0x252F, both in the store and in
    // the rights in effect.
    toggle(dialog.tree(), 7);
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    QCOMPARE(m_folder->messages, QStringList{kModified});
    QCOMPARE(StoreFolder::user(admin).right, 0x252F);
    QCOMPARE(CCommon::instance()->GetUserRight(), 0x252F);

    // Another user's change leaves the rights in effect alone.
    dialog.setUserInfo(StoreFolder::user(other));
    // Adds 0x2 to the 0x1 this user had, giving 0x3.
    toggle(dialog.tree(), 1);
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    QCOMPARE(StoreFolder::user(other).right, 0x3);
    QCOMPARE(CCommon::instance()->GetUserRight(), 0x252F);
}

// Tells loading apart from choosing. Loading a user shows the rights that user has, here 0x1 out
// of the role's 0x7, while picking a role in the list checks everything the role grants.
void UserRolesEditorsTest::choosingARoleChecksAllItsRights()
{
    const int narrow = StoreFolder::addRole(QStringLiteral("Narrow"), 0x7);
    const int wide = StoreFolder::addRole(QStringLiteral("Wide"), 0x920);
    const int user = StoreFolder::addUser(QStringLiteral("u"), QStringLiteral("pw"), narrow, 0x1);
    UserAddWidget dialog;
    dialog.setUserInfo(StoreFolder::user(user));
    QCOMPARE(dialog.roleCombo()->currentIndex(), comboIndexOfRole(dialog.roleCombo(), narrow));
    QCOMPARE(dialog.tree()->getRights(), 0x1);
    dialog.roleCombo()->setCurrentIndex(comboIndexOfRole(dialog.roleCombo(), wide));
    QCOMPARE(dialog.tree()->getRights(), 0x920);
    QCOMPARE(dialog.tree()->roleRights(), 0x920);
    // Going back to the prompt means no role, so both the checked rights and the rights on offer
    // drop to 0.
    dialog.roleCombo()->setCurrentIndex(0);
    QCOMPARE(dialog.tree()->getRights(), 0);
    QCOMPARE(dialog.tree()->roleRights(), 0);
    dialog.roleCombo()->setCurrentIndex(comboIndexOfRole(dialog.roleCombo(), wide));
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    QCOMPARE(StoreFolder::user(user).role, wide);
    QCOMPARE(StoreFolder::user(user).right, 0x920);
}

// The saved value is what the user's rights, the role's rights and the tree's items have in
// common. In the first row 0x7 within a role of 0x3 gives 0x3; in the third, two full masks still
// lose the bits without an item. Without a role nothing is left, whatever the user had.
void UserRolesEditorsTest::savedRightsStayWithinTheRole_data()
{
    QTest::addColumn<int>("roleRight");
    QTest::addColumn<bool>("withRole");
    QTest::addColumn<int>("userRight");
    QTest::addColumn<int>("saved");
    QTest::newRow("rights outside the role") << 0x3 << true << 0x7 << 0x3;
    QTest::newRow("rights inside the role") << 0x7 << true << 0x5 << 0x5;
    QTest::newRow("bits without an item") << 0x3FFF << true << 0x3FFF << 0x2D2F;
    QTest::newRow("no role") << 0x3 << false << 0x5 << 0;
}

void UserRolesEditorsTest::savedRightsStayWithinTheRole()
{
    QFETCH(int, roleRight);
    QFETCH(bool, withRole);
    QFETCH(int, userRight);
    QFETCH(int, saved);
    const int role = StoreFolder::addRole(QStringLiteral("R"), roleRight);
    const int user = StoreFolder::addUser(QStringLiteral("u"), QStringLiteral("pw"),
                                          withRole ? role : 0, userRight);
    UserAddWidget dialog;
    dialog.setUserInfo(StoreFolder::user(user));
    // On loading, the tree shows the user's rights before the role limits them: the first row
    // shows 0x7 here although the role allows 0x3. The limit is applied by the save.
    QCOMPARE(dialog.tree()->getRights(), userRight & 0x2D2F);
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    QCOMPARE(StoreFolder::user(user).right, saved);
    QCOMPARE(StoreFolder::user(user).role, withRole ? role : 0);
}

// The column "admitted" is a password that must work after the save, "refused" one that must not.
// An empty "refused" means there is nothing to test, since an empty password can itself be a valid
// one.
void UserRolesEditorsTest::password_data()
{
    QTest::addColumn<QString>("typing");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("admitted");
    QTest::addColumn<QString>("refused");
    QTest::newRow("untouched keeps the stored hash") << "" << 0 << "old" << "";
    // The entry ends up empty just as in the row above, but it was typed in. That counts as a
    // change, so the empty password replaces the old one.
    QTest::newRow("typed and cleared sets the empty password") << "x" << 1 << "" << "old";
    QTest::newRow("typed") << "new" << 0 << "new" << "old";
    // The password is not shortened as names and marks are: all 64 characters are needed to log
    // in.
    QTest::newRow("64 characters") << QString(64, QLatin1Char('p')) << 0
                                   << QString(64, QLatin1Char('p')) << "old";
}

void UserRolesEditorsTest::password()
{
    QFETCH(QString, typing);
    QFETCH(int, backspaces);
    QFETCH(QString, admitted);
    QFETCH(QString, refused);
    const int user = StoreFolder::addUser(QStringLiteral("u"), QStringLiteral("old"), 0, 0);
    UserAddWidget dialog;
    dialog.setUserInfo(StoreFolder::user(user));
    QCOMPARE(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    type(dialog.passwordEdit(), typing);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(dialog.passwordEdit(), Qt::Key_Backspace);
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    SqlLogDatabase *store = SqlLogDatabase::instance();
    QVERIFY(store->checkUserPassword(QStringLiteral("u"), admitted));
    if (!refused.isEmpty())
        QVERIFY(!store->checkUserPassword(QStringLiteral("u"), refused));

    // A new user's typed password is kept whole as well.
    dialog.setUserInfo(UserInfo());
    dialog.nameEdit()->setText(QStringLiteral("v"));
    // The backspaces are not repeated for the new user, so the password to expect is the typed
    // text itself, "x" in the second row.
    type(dialog.passwordEdit(), typing);
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    QVERIFY(store->checkUserPassword(QStringLiteral("v"), typing));
}

void UserRolesEditorsTest::storeRefusals_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("message");
    QTest::newRow("update refused") << true << "Failed to update user!";
    QTest::newRow("insert refused") << false << "Failed to add user, perhaps repeat!";
}

// When the store refuses the write, the user editor reports it in a box with an Ok button and
// closes as Accepted all the same.
void UserRolesEditorsTest::storeRefusals()
{
    QFETCH(bool, modify);
    QFETCH(QString, message);
    const int user = StoreFolder::addUser(QStringLiteral("u"), QStringLiteral("pw"), 0, 0);
    UserAddWidget dialog;
    dialog.setUserInfo(modify ? StoreFolder::user(user) : UserInfo());
    // The new name is neither empty nor taken, so the save gets past the name test and fails at
    // the write.
    dialog.nameEdit()->setText(QStringLiteral("w"));
    {
        // The table is dropped after the user was loaded, because loading needs it. The inner
        // scope ends the second access to the file before the editor saves.
        storetest::RawFile raw;
        QVERIFY(raw.exec(QStringLiteral("drop table table_user")));
    }
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    QCOMPARE(m_folder->messages, QStringList{message});
    QCOMPARE(m_folder->masks, QList<int>{int(NMessageBox::Ok)});
}

void UserRolesEditorsTest::cancelWritesNothing()
{
    const int role = StoreFolder::addRole(QStringLiteral("R"), 0x3);
    const int user = StoreFolder::addUser(QStringLiteral("u"), QStringLiteral("pw"), role, 0x1,
                                          QStringLiteral("m"));
    UserAddWidget users;
    users.setUserInfo(StoreFolder::user(user));
    users.nameEdit()->setText(QStringLiteral("changed"));
    toggle(users.tree(), 1);
    // A QDialog's result is 0 from the start, which equals Rejected. Setting another value first
    // proves that the button ended the dialog.
    users.setResult(kStillOpen);
    users.cancelButton()->click();
    QCOMPARE(users.result(), int(QDialog::Rejected));
    // Cancelling also empties the entries and returns the role list to its prompt, so nothing
    // carries over to the next use of the dialog.
    QCOMPARE(users.nameEdit()->text(), QString());
    QCOMPARE(users.markEdit()->text(), QString());
    QCOMPARE(users.roleCombo()->currentIndex(), 0);
    users.setResult(kStillOpen);
    users.closeButton()->click();
    QCOMPARE(users.result(), int(QDialog::Rejected));
    // The changed name and the toggled right must both be absent from the store.
    QCOMPARE(store::fieldText(StoreFolder::user(user).name), QStringLiteral("u"));
    QCOMPARE(StoreFolder::user(user).right, 0x1);

    RoleAddWidget roles;
    roles.setRoleInfo(StoreFolder::role(role));
    roles.nameEdit()->setText(QStringLiteral("changed"));
    roles.setResult(kStillOpen);
    roles.cancelButton()->click();
    QCOMPARE(roles.result(), int(QDialog::Rejected));
    QCOMPARE(roles.nameEdit()->text(), QString());
    QCOMPARE(store::fieldText(StoreFolder::role(role).name), QStringLiteral("R"));
    QVERIFY(m_folder->messages.isEmpty());
}

// Each row breaks one rule and expects that rule's own message, with the dialog still open and
// both stored roles unchanged.
void UserRolesEditorsTest::roleRefusals_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << false << "" << 0x1 << "Role's name can't be empty!";
    QTest::newRow("taken name") << false << "Taken" << 0x1 << "role exists already!";
    QTest::newRow("renamed to a taken name") << true << "Taken" << 0x1
                                             << "role exists already!";
    QTest::newRow("no right") << false << "Fresh" << 0 << "Role's privileges can't be empty!";
    // 0x1000 is not part of 0x2D2F, so no item in the tree shows it and the role counts as having
    // no rights.
    QTest::newRow("only bits without items") << true << "Mine" << 0x1000
                                             << "Role's privileges can't be empty!";
}

void UserRolesEditorsTest::roleRefusals()
{
    QFETCH(bool, modify);
    QFETCH(QString, name);
    QFETCH(int, right);
    QFETCH(QString, message);
    StoreFolder::addRole(QStringLiteral("Taken"), 0x1);
    const int mine = StoreFolder::addRole(QStringLiteral("Mine"), 0x1);
    RoleAddWidget dialog;
    RoleInfo loaded = modify ? StoreFolder::role(mine) : RoleInfo();
    // The rights are set in the loaded copy, which fills the tree without a click; the store keeps
    // 0x1 for both roles.
    loaded.right = right;
    dialog.setRoleInfo(loaded);
    dialog.nameEdit()->setText(name);
    QCOMPARE(save(dialog), kStillOpen);
    QCOMPARE(m_folder->messages, QStringList{message});
    QCOMPARE(StoreFolder::roles().size(), 2);
    QCOMPARE(store::fieldText(StoreFolder::role(mine).name), QStringLiteral("Mine"));
}

// Saving a role hands its new rights to the users who have it. Two members with different rights
// and one user of another role show who is affected.
void UserRolesEditorsTest::roleModifyGivesItsUsersTheNewRights()
{
    const int role = StoreFolder::addRole(QStringLiteral("Operators"), 0x7);
    const int other = StoreFolder::addRole(QStringLiteral("Other"), 0x7);
    const int narrow = StoreFolder::addUser(QStringLiteral("a"), QStringLiteral("pw"), role, 0x1);
    const int full = StoreFolder::addUser(QStringLiteral("b"), QStringLiteral("pw"), role, 0x7);
    const int outsider = StoreFolder::addUser(QStringLiteral("c"), QStringLiteral("pw"), other,
                                              0x7);
    StoreFolder::login(QStringLiteral("b"), 0x7);
    RoleAddWidget dialog;
    dialog.setRoleInfo(StoreFolder::role(role));
    QVERIFY(dialog.isModifyMode());
    QCOMPARE(dialog.tree()->getRights(), 0x7);
    // Clearing entry 2 takes away 0x4 and checking entry 4 adds 0x20, so 0x7 becomes 0x23.
    toggle(dialog.tree(), 2);
    toggle(dialog.tree(), 4);
    dialog.nameEdit()->setText(QStringLiteral("Watch"));
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    QCOMPARE(m_folder->messages, QStringList{QStringLiteral("Role modied successfully!")});
    QCOMPARE(StoreFolder::role(role).right, 0x23);
    QCOMPARE(store::fieldText(StoreFolder::role(role).name), QStringLiteral("Watch"));
    // This member had only 0x1 and still receives the full 0x23: the role's rights replace the
    // member's own selection and are not merely used to limit it.
    QCOMPARE(StoreFolder::user(narrow).right, 0x23);
    QCOMPARE(StoreFolder::user(full).right, 0x23);
    QCOMPARE(StoreFolder::user(outsider).right, 0x7);
    // The logged-in user's rights follow at the next login.
    QCOMPARE(CCommon::instance()->GetUserRight(), 0x7);
}

void UserRolesEditorsTest::roleAddWritesTheIdBack()
{
    StoreFolder::addRole(QStringLiteral("First"), 0x1);
    RoleAddWidget dialog;
    dialog.setRoleInfo(RoleInfo());
    QVERIFY(!dialog.isModifyMode());
    dialog.nameEdit()->setText(QStringLiteral("Guests"));
    dialog.markEdit()->setText(QStringLiteral("visitors' desk"));
    // Entries 0 and 8 stand for 0x1 and 0x2000, which together give the 0x2001 read back below.
    toggle(dialog.tree(), 0);
    toggle(dialog.tree(), 8);
    QCOMPARE(save(dialog), int(QDialog::Accepted));
    QCOMPARE(m_folder->messages, QStringList{QStringLiteral("Succeed to add new role!")});
    const QList<RoleInfo> roles = StoreFolder::roles();
    QCOMPARE(roles.size(), 2);
    // The id is given out by the store during the save, and the editor puts it into its RoleInfo
    // so that the caller can refer to the new role. The role added first makes sure the id is not
    // simply that of the only row.
    QCOMPARE(dialog.roleInfo().id, roles.at(1).id);
    QVERIFY(roles.at(1).id > roles.at(0).id);
    QCOMPARE(roles.at(1).right, 0x2001);
    QCOMPARE(store::fieldText(roles.at(1).mark), QStringLiteral("visitors' desk"));
}

// Unlike the user editor, the role editor raises no message when the store refuses the write; it
// just closes as Accepted. Both modes are run against the same store.
void UserRolesEditorsTest::roleStoreRefusalEndsWithoutMessage()
{
    const int role = StoreFolder::addRole(QStringLiteral("R"), 0x1);
    for (bool modify : {true, false}) {
        m_folder->messages.clear();
        RoleAddWidget dialog;
        dialog.setRoleInfo(modify ? StoreFolder::role(role) : RoleInfo());
        dialog.nameEdit()->setText(QStringLiteral("S"));
        // With a name and at least one right in place, the save passes the editor's own checks and
        // the failure can come only from the store.
        toggle(dialog.tree(), 1);
        {
            storetest::RawFile raw;
            // The table is renamed and not dropped, so that it can be put back with its rows at
            // the end of the pass for the next one to use.
            QVERIFY(raw.exec(QStringLiteral("alter table table_role rename to kept_role")));
        }
        QCOMPARE(save(dialog), int(QDialog::Accepted));
        QVERIFY(m_folder->messages.isEmpty());
        storetest::RawFile raw;
        QVERIFY(raw.exec(QStringLiteral("alter table kept_role rename to table_role")));
    }
}

// Leaves the two dialogs' pictures beside the test's output for a look by eye.
void UserRolesEditorsTest::shownByEye()
{
    // The role has four rights with an item, 0xF, and the bit 0x200, which has none, so the
    // pictures show a partly checked tree.
    const int role = StoreFolder::addRole(QStringLiteral("Operators"), 0x20F);
    UserAddWidget users;
    users.setUserInfo(UserInfo());
    users.nameEdit()->setText(QStringLiteral("night"));
    users.roleCombo()->setCurrentIndex(comboIndexOfRole(users.roleCombo(), role));
    users.show();
    // The picture and the sizes are taken once the window is on screen, when its layout has been
    // applied.
    QVERIFY(QTest::qWaitForWindowExposed(&users));
    QVERIFY(users.grab().save(QDir(kittest::outputDir()).filePath("user-edit.png")));
    // The size of the dialog and the width of its tree are fixed values, so a layout change shows
    // up here even if nobody looks at the picture.
    QCOMPARE(users.size(), QSize(535, 412));
    QCOMPARE(users.tree()->width(), 200);
    RoleAddWidget roles;
    roles.setRoleInfo(StoreFolder::role(role));
    roles.show();
    QVERIFY(QTest::qWaitForWindowExposed(&roles));
    QVERIFY(roles.grab().save(QDir(kittest::outputDir()).filePath("role-edit.png")));
}

KIT_TEST_MAIN(UserRolesEditorsTest)
#include "tst_userroles_editors.moc"

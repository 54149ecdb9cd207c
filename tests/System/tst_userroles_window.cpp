// The "User Manage" window over a real "db_log.db": the two tables, their reloads, the delete
// rules with the channel-right rows they take along, and the window's own title band.

#include "UserRolesTest.h"

#include "RoleAddWidget.h"
#include "RoleManagerWidget.h"
#include "StoreTestSupport.h"
#include "Theme.h"
#include "UserAddWidget.h"
#include "UserManagerTabWidget.h"
#include "UserManagerWidget.h"
#include "Widgets/OperatorGroupButton.h"
#include "Widgets/PushButton.h"
#include "Widgets/TabWidget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

using namespace userroles;

namespace {

// Both questions are compared letter for letter with the text the pages show, so a change of
// wording there has to be made here too.
const QString kConfirmUser = QStringLiteral("To delete this user, really?");
const QString kConfirmRole = QStringLiteral("Delete this role,reallly?");

// Rows of table_chanright as "roleid/userid", in store order.
QStringList chanRights()
{
    storetest::RawFile raw;
    QStringList rows;
    const int count = raw.count(QStringLiteral("table_chanright"));
    for (int i = 0; i < count; ++i) {
        // Each query fetches a single value, so the rows are read one by one by offset. Ordering
        // by id keeps the offsets steady from one query to the next.
        rows << raw.value(QStringLiteral("select roleid || '/' || userid from table_chanright "
                                         "order by id limit 1 offset ?"),
                          {i})
                    .toString();
    }
    return rows;
}

// Only roleid and userid differ between the rows; the other columns are the same for all. The rows
// are inserted in list order, which the comparisons with chanRights() rely on. A failing QVERIFY
// leaves just this helper, and the calling test runs on.
void addChanRights(const QStringList &rows)
{
    storetest::RawFile raw;
    for (const QString &row : rows) {
        const QStringList ids = row.split(QLatin1Char('/'));
        QVERIFY(raw.exec(QStringLiteral("insert into table_chanright (type,roleid,userid,chanid,"
                                        "devid,mark) values (1,?,?,3,4,'m')"),
                         {ids.at(0).toInt(), ids.at(1).toInt()}));
    }
}

// Gives the first match, or -1 if there is none. The delete tests read a negative result as "the
// row is gone".
int rowOfText(QTableWidget *table, const QString &text)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0) && table->item(row, 0)->text() == text)
            return row;
    }
    return -1;
}

// A cell without an item counts as an empty text, so the list has one entry for each row and
// positions stay comparable.
QStringList column(QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

// Takes both points in global coordinates, since a widget that follows the mouse changes its local
// ones on the way. As usual for a move event, the button that caused it is NoButton while the held
// buttons name the left one. Press, move and release go straight to the widget, one after the
// other.
void sendMove(QWidget *widget, const QPoint &from, const QPoint &to)
{
    kittest::sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    QMouseEvent move(QEvent::MouseMove, widget->mapFromGlobal(to), to, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    kittest::sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton);
}

} // namespace

// init() and cleanup() run around every data row, so each row starts from a newly filled store and
// may delete from it freely.
class UserRolesWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tablesShowTheStore();
    void deleteUser_data();
    void deleteUser();
    void deleteRole_data();
    void deleteRole();
    void addAndModifyReloadTheTable();
    void renamedRoleShowsInTheUserTable();
    void cancelledRoleDialogReloadsTheUserTableOnly();
    void emptyStoreLeavesOnlyTheAddButtons_data();
    void emptyStoreLeavesOnlyTheAddButtons();
    void rowHighlight();
    void floatingShowsTheTitleBand();
    void mouseMovesOnlyWhileFloatingNormal_data();
    void mouseMovesOnlyWhileFloatingNormal();
    void maxCloseAndReturn();
    void anotherSkin();

private:
    // Held by pointer so that cleanup() can end one store before init() makes the next.
    std::unique_ptr<StoreFolder> m_folder;
    int m_admins = 0;
    int m_operators = 0;
    int m_spare = 0;
    int m_admin = 0;
    int m_night = 0;
};

// Roles come first because the accounts need their ids. The store ends up with three roles and
// four accounts: two with a real role, one with role 0 and one with role 77, which does not exist.
// Several tests count on this order and on the number four.
void UserRolesWindowTest::init()
{
    m_folder = std::make_unique<StoreFolder>();
    m_admins = StoreFolder::addRole(QStringLiteral("Administrator"), 0x3FFF,
                                    QStringLiteral("system administrator"));
    m_operators = StoreFolder::addRole(QStringLiteral("Operators"), 0x7, QStringLiteral("desk"));
    m_spare = StoreFolder::addRole(QStringLiteral("Spare"), 0x1);
    m_admin = StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("pw"), m_admins,
                                   0x3FFF, QStringLiteral("first"));
    // The mark holds both kinds of quotation marks, so it shows that the text gets through the
    // store and into the table unchanged.
    m_night = StoreFolder::addUser(QStringLiteral("night"), QStringLiteral("pw"), m_operators,
                                   0x3, QStringLiteral("it's \"late\""));
    StoreFolder::addUser(QStringLiteral("loose"), QStringLiteral("pw"), 0, 0);
    StoreFolder::addUser(QStringLiteral("orphan"), QStringLiteral("pw"), 77, 0x1);
    StoreFolder::login(QStringLiteral("admin"), 0x3FFF);
}

// Runs after a failed test too. The Theme object is shared by all tests, so a skin left behind by
// a test that stopped halfway would change the button pictures in the next ones.
void UserRolesWindowTest::cleanup()
{
    Theme::instance()->setSkin(QString());
    m_folder.reset();
}

// Builds the window over the store from init() and compares whole columns, so missing, extra or
// reordered rows are noticed as well as wrong texts.
void UserRolesWindowTest::tablesShowTheStore()
{
    UserManagerTabWidget window;
    QTableWidget *users = window.userPage()->table();
    QCOMPARE(users->columnCount(), 6);
    QStringList headers;
    for (int i = 0; i < users->columnCount(); ++i)
        headers << users->horizontalHeaderItem(i)->text();
    QCOMPARE(headers, (QStringList{"UserName", "Role", "Status", "Mark", "Operate", "AddUser"}));
    QCOMPARE(column(users, 0), (QStringList{"admin", "night", "loose", "orphan"}));
    // Role 0 and the missing role 77 both show as "Unknown"; the accounts themselves stay in the
    // list.
    QCOMPARE(column(users, 1), (QStringList{"Administrator", "Operators", "Unknown", "Unknown"}));
    QCOMPARE(column(users, 2), (QStringList{"online", "online", "online", "online"}));
    QCOMPARE(column(users, 3), (QStringList{"first", "it's \"late\"", "", ""}));
    QCOMPARE(users->item(1, 3)->toolTip(), QStringLiteral("it's \"late\""));
    QCOMPARE(users->item(1, 0)->textAlignment(), int(Qt::AlignCenter));
    for (int row = 0; row < users->rowCount(); ++row) {
        OperatorGroupButton *buttons = window.userPage()->rowButtons(row);
        QVERIFY(buttons);
        // The buttons carry their own row number, and it has to match the row they sit in.
        QCOMPARE(buttons->row(), row);
        QVERIFY(buttons->findChild<QWidget *>(QStringLiteral("modify")));
        QVERIFY(buttons->findChild<QWidget *>(QStringLiteral("delete")));
        // The window is not shown here, so isVisible() would be false for every button. isHidden()
        // singles out the one that was hidden on purpose.
        QVERIFY(buttons->findChild<QWidget *>(QStringLiteral("operate"))->isHidden());
    }
    // The add button is a child of the header and not of a cell, so it remains when the table has
    // no rows.
    QCOMPARE(window.userPage()->addButton()->parentWidget(), users->horizontalHeader());
    QCOMPARE(window.userPage()->addButton()->text(), QStringLiteral("Add User"));

    QTableWidget *roles = window.rolePage()->table();
    QCOMPARE(roles->columnCount(), 4);
    QCOMPARE(column(roles, 0), (QStringList{"Administrator", "Operators", "Spare"}));
    QCOMPARE(column(roles, 1), (QStringList{"system administrator", "desk", ""}));
    QVERIFY(window.rolePage()->rowButtons(2));
    QCOMPARE(window.rolePage()->addButton()->text(), QStringLiteral("Add Role"));
}

// The answer is what the confirmation box gets. For the first account it is Yes and still has no
// effect, because the refusal comes before any question is asked.
void UserRolesWindowTest::deleteUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("the first account") << "admin" << true << int(NMessageBox::Yes)
                                       << QStringList{"System manager can't delete!"} << false;
    QTest::newRow("another account, Yes")
        << "night" << false << int(NMessageBox::Yes)
        << QStringList{kConfirmUser, "Succeed to delete this user!"} << true;
    QTest::newRow("another account, No") << "night" << false << int(NMessageBox::No)
                                         << QStringList{kConfirmUser} << false;
    // Being logged in does not protect an account: the expected messages and the result are the
    // same as for any other one that may be deleted.
    QTest::newRow("the logged-in account")
        << "night" << true << int(NMessageBox::Yes)
        << QStringList{kConfirmUser, "Succeed to delete this user!"} << true;
    QTest::newRow("an account without a role")
        << "loose" << false << int(NMessageBox::Yes)
        << QStringList{kConfirmUser, "Succeed to delete this user!"} << true;
}

// Follows one delete through the messages, the table, the stored account and the channel rights. A
// refused or declined delete must leave all of them as they were.
void UserRolesWindowTest::deleteUser()
{
    QFETCH(QString, name);
    QFETCH(bool, loggedIn);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);
    if (loggedIn)
        StoreFolder::login(name, 0x3);
    UserManagerTabWidget window;
    UserManagerWidget *page = window.userPage();
    const int row = rowOfText(page->table(), name);
    const int id = page->rowUser(row)->id;
    // Only roleid 0 with this userid goes with the user.
    const QString mine = QStringLiteral("0/%1").arg(id);
    // Near misses around the one row that may go. With id 2 that row is "0/2", and these are "2/0"
    // with the sides swapped, "5/2" with a role as well, "0/102" for another account and "0/0" for
    // nobody.
    const QStringList others{QStringLiteral("%1/0").arg(id), QStringLiteral("5/%1").arg(id),
                             QStringLiteral("0/%1").arg(id + 100), QStringLiteral("0/0")};
    addChanRights(QStringList{mine} + others);
    // Set before the call, because the confirmation is asked and answered inside
    // deleteSelectRow().
    m_folder->answers = {answer};
    page->deleteSelectRow(row);
    QCOMPARE(m_folder->messages, messages);
    // Two messages mean that a question came first, so the first mask must offer Yes and No. A
    // single message may be the plain refusal, which is left out here.
    if (messages.size() > 1)
        QCOMPARE(m_folder->masks.first(), int(NMessageBox::Yes | NMessageBox::No));
    QCOMPARE(rowOfText(page->table(), name) < 0, deleted);
    // For a deleted account the lookup yields a record with a different id, so comparing the ids
    // tells whether it is still stored.
    QCOMPARE(StoreFolder::user(id).id == id, !deleted);
    QCOMPARE(chanRights(), deleted ? others : QStringList{mine} + others);
    QCOMPARE(page->table()->rowCount(), 4 - (deleted ? 1 : 0));
}

void UserRolesWindowTest::deleteRole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withoutUsers");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("the default role") << "Administrator" << false << int(NMessageBox::Yes)
                                      << QStringList{"Default role can't be deleted!"} << false;
    // With no account left the role is free, and it is still refused: the protection goes with the
    // role itself and not with its users.
    QTest::newRow("the default role without users")
        << "Administrator" << true << int(NMessageBox::Yes)
        << QStringList{"Default role can't be deleted!"} << false;
    QTest::newRow("a role a user holds")
        << "Operators" << false << int(NMessageBox::Yes)
        << QStringList{"Can't delete a role which holds a user accout!"} << false;
    QTest::newRow("a free role, Yes") << "Spare" << false << int(NMessageBox::Yes)
                                      << QStringList{kConfirmRole, "Succeed to delete this role!"}
                                      << true;
    QTest::newRow("a free role, No") << "Spare" << false << int(NMessageBox::No)
                                     << QStringList{kConfirmRole} << false;
}

// The counterpart of deleteUser() for roles, with the sides of the channel rights swapped: here
// the row with this roleid and userid 0 goes along. In addition the page must announce the change.
void UserRolesWindowTest::deleteRole()
{
    QFETCH(QString, name);
    QFETCH(bool, withoutUsers);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);
    // The accounts are removed before the window is built, so both pages load the store in its
    // changed state.
    if (withoutUsers) {
        storetest::RawFile raw;
        QVERIFY(raw.exec(QStringLiteral("delete from table_user")));
    }
    UserManagerTabWidget window;
    RoleManagerWidget *page = window.rolePage();
    const int row = rowOfText(page->table(), name);
    const int id = page->rowRole(row)->id;
    const QString mine = QStringLiteral("%1/0").arg(id);
    // With id 3 the row that goes is "3/0". These must stay: "0/3" with the sides swapped, "3/5"
    // with an account as well, "103/0" for another role and "0/0".
    const QStringList others{QStringLiteral("0/%1").arg(id), QStringLiteral("%1/5").arg(id),
                             QStringLiteral("%1/0").arg(id + 100), QStringLiteral("0/0")};
    addChanRights(QStringList{mine} + others);
    QSignalSpy changed(page, &RoleManagerWidget::signalIsChange);
    m_folder->answers = {answer};
    page->deleteSelectRow(row);
    QCOMPARE(m_folder->messages, messages);
    QCOMPARE(rowOfText(page->table(), name) < 0, deleted);
    QCOMPARE(StoreFolder::role(id).id == id, !deleted);
    QCOMPARE(chanRights(), deleted ? others : QStringList{mine} + others);
    // A real delete is announced exactly once. A refusal or a No must be silent, as nothing has
    // changed for the user table.
    QCOMPARE(changed.count(), deleted ? 1 : 0);
}

// Runs the same dialog twice. The first time it must open with an empty name, the second time
// filled from the chosen row, so nothing of "day" may be left in it.
void UserRolesWindowTest::addAndModifyReloadTheTable()
{
    UserManagerTabWidget window;
    UserManagerWidget *page = window.userPage();
    UserAddWidget *dialog = page->dialog();
    // Stays false if the steps never run, so the check after the click also proves that the dialog
    // was opened. The comparisons inside a lambda leave only the lambda when they fail.
    bool shown = false;
    duringRun(dialog, [&] {
        shown = dialog->isVisible();
        QCOMPARE(dialog->nameEdit()->text(), QString());
        dialog->nameEdit()->setText(QStringLiteral("day"));
        dialog->saveButton()->click();
    });
    page->addButton()->click();
    QVERIFY(shown);
    QCOMPARE(column(page->table(), 0).last(), QStringLiteral("day"));

    const int row = rowOfText(page->table(), QStringLiteral("night"));
    // The row has to be current already while the dialog is open, not just after it closes.
    duringRun(dialog, [&] {
        QCOMPARE(page->table()->currentRow(), row);
        QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("night"));
        QVERIFY(dialog->isModifyMode());
        dialog->markEdit()->setText(QStringLiteral("morning"));
        dialog->saveButton()->click();
    });
    page->modifySelectRow(row);
    QCOMPARE(page->table()->item(row, 3)->text(), QStringLiteral("morning"));
    QCOMPARE(m_folder->messages, (QStringList{"user added successfully!",
                                              "user modified successfully!"}));
}

// The user table holds role names that belong to the other page, so a rename reaches it only if
// the tab window passes the change on. Nothing here reloads the user page by hand.
void UserRolesWindowTest::renamedRoleShowsInTheUserTable()
{
    UserManagerTabWidget window;
    RoleAddWidget *dialog = window.rolePage()->dialog();
    duringRun(dialog, [dialog] {
        dialog->nameEdit()->setText(QStringLiteral("Watch"));
        dialog->saveButton()->click();
    });
    window.rolePage()->modifySelectRow(rowOfText(window.rolePage()->table(), "Operators"));
    QCOMPARE(column(window.rolePage()->table(), 0),
             (QStringList{"Administrator", "Watch", "Spare"}));
    QCOMPARE(column(window.userPage()->table(), 1),
             (QStringList{"Administrator", "Watch", "Unknown", "Unknown"}));
}

// Item addresses tell whether a table was rebuilt, even though the texts are the same before and
// after. The role page keeps its item; the user page gets a new one. The old user item may be gone
// by then, so only its address is compared and it is not read.
void UserRolesWindowTest::cancelledRoleDialogReloadsTheUserTableOnly()
{
    UserManagerTabWidget window;
    QTableWidgetItem *roleItem = window.rolePage()->table()->item(0, 0);
    QTableWidgetItem *userItem = window.userPage()->table()->item(0, 0);
    RoleAddWidget *dialog = window.rolePage()->dialog();
    duringRun(dialog, [dialog] { dialog->cancelButton()->click(); });
    window.rolePage()->modifySelectRow(0);
    QCOMPARE(window.rolePage()->table()->item(0, 0), roleItem);
    QVERIFY(window.userPage()->table()->item(0, 0) != userItem);
    QCOMPARE(window.userPage()->table()->rowCount(), 4);

    // A row without a record does nothing at all.
    QSignalSpy changed(window.rolePage(), &RoleManagerWidget::signalIsChange);
    window.rolePage()->modifySelectRow(9);
    window.rolePage()->deleteSelectRow(-1);
    window.userPage()->modifySelectRow(9);
    window.userPage()->deleteSelectRow(9);
    QCOMPARE(changed.count(), 0);
    QVERIFY(m_folder->messages.isEmpty());
}

void UserRolesWindowTest::emptyStoreLeavesOnlyTheAddButtons_data()
{
    QTest::addColumn<bool>("garbage");
    QTest::newRow("no users or roles") << false;
    QTest::newRow("a store that does not open") << true;
}

// Replaces the store from init() before the window is built: once with no file, once with one that
// is not a database. Either way both tables must be empty and both dialogs must still open.
void UserRolesWindowTest::emptyStoreLeavesOnlyTheAddButtons()
{
    QFETCH(bool, garbage);
    // The database is released before its file is removed; a connection left open could block the
    // removal or go on serving the old data.
    SqlLogDatabase::release();
    QFile::remove(QStringLiteral("db_log.db"));
    if (garbage)
        storetest::writeGarbage(QStringLiteral("db_log.db"));
    UserManagerTabWidget window;
    QCOMPARE(window.userPage()->table()->rowCount(), 0);
    QCOMPARE(window.rolePage()->table()->rowCount(), 0);
    bool userShown = false;
    duringRun(window.userPage()->dialog(), [&] {
        userShown = window.userPage()->dialog()->isVisible();
        // With no roles to offer, the list holds just its one fixed entry, the one that the login
        // test skips at index 0.
        QCOMPARE(window.userPage()->dialog()->roleCombo()->count(), 1);
    });
    window.userPage()->addButton()->click();
    bool roleShown = false;
    duringRun(window.rolePage()->dialog(),
              [&] { roleShown = window.rolePage()->dialog()->isVisible(); });
    window.rolePage()->addButton()->click();
    QVERIFY(userShown);
    QVERIFY(roleShown);
    // A file that cannot be opened as a database must not be replaced by a new one: its first ten
    // bytes still have to be the ones written above.
    if (garbage)
        QCOMPARE(storetest::fileBytes(QStringLiteral("db_log.db")).left(10),
                 QByteArray("not an SQL"));
}

// The buttons are widgets in cells and get their background through a style sheet of their own.
// After row 1 and then row 2 were current, both carry the colour; row 3 was not current and does
// not.
void UserRolesWindowTest::rowHighlight()
{
    UserManagerTabWidget window;
    QTableWidget *table = window.userPage()->table();
    table->setCurrentCell(1, 0);
    table->setCurrentCell(2, 0);
    for (int row : {1, 2})
        QVERIFY(window.userPage()->rowButtons(row)->styleSheet().contains("#333333"));
    QVERIFY(!window.userPage()->rowButtons(3)->styleSheet().contains("#333333"));
}

// Goes from docked to floating and back in a single window, so the second docked state also shows
// that nothing of the band is left over.
void UserRolesWindowTest::floatingShowsTheTitleBand()
{
    UserManagerTabWidget window;
    ModulePage *page = &window;
    QWidget *titleItems[] = {window.iconLabel(), window.captionLabel(), window.closeButton(),
                             window.maxButton(), window.returnButton()};
    window.resize(1024, 768);
    window.show();
    // Children of a window that is not shown count as invisible, so without this wait the checks
    // for hidden title items would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (QWidget *item : titleItems)
        QVERIFY(!item->isVisible());
    QCOMPARE(window.tabs()->mapTo(&window, QPoint(0, 0)).y(), 0);

    page->floatAsWindow();
    QVERIFY(page->isFloating());
    for (QWidget *item : titleItems)
        QVERIFY(item->isVisible());
    QCOMPARE(window.captionLabel()->text(), QStringLiteral("User Manage"));
    // QRect::right() is the last column inside the rectangle, hence width() - 1 here and the + 1
    // below. A button at x 10 that is 20 wide has right() 29, and its neighbour starts at 30. From
    // the right edge the order is close, max, return, without gaps.
    QCOMPARE(window.closeButton()->geometry().topRight(), QPoint(window.width() - 1, 0));
    QCOMPARE(window.maxButton()->geometry().right() + 1, window.closeButton()->x());
    QCOMPARE(window.returnButton()->geometry().right() + 1, window.maxButton()->x());
    QCOMPARE(window.closeButton()->picName(), QStringLiteral(":/sysButton/close"));
    QCOMPARE(window.returnButton()->picName(), QStringLiteral(":/sysButton/returntowidget"));
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/sysButton/max"));
    QVERIFY(!window.iconLabel()->pixmap(Qt::ReturnByValue).isNull());
    // The tabs move down when the layout is next worked through, so the check is repeated while
    // events are served.
    QTRY_COMPARE(window.tabs()->mapTo(&window, QPoint(0, 0)).y(),
                 UserManagerTabWidget::kTitleBarHeight);
    const QImage grab = kittest::grab(&window);
    const QColor band = Theme::instance()->color();
    KIT_COMPARE_REGIONS(grab,
                        (QVector<kittest::Region>{{"band", QRect(200, 0, 400, 40), band}}),
                        8, QStringLiteral("floating"));
    QVERIFY(grab.save(QDir(kittest::outputDir()).filePath("floating.png")));

    page->dockToMainWindow();
    QVERIFY(!page->isFloating());
    for (QWidget *item : titleItems)
        QVERIFY(!item->isVisible());
    QTRY_COMPARE(window.tabs()->mapTo(&window, QPoint(0, 0)).y(), 0);
    // The pixel (300, 10) lies inside the region that was compared with the band colour above, so
    // the same spot must now look different.
    QVERIFY(!kittest::near(kittest::grab(&window).pixel(300, 10), band, 8));
    QCOMPARE(page->calls(), (QStringList{"floatAsWindow", "dockToMainWindow"}));
    QVERIFY(kittest::grab(&window).save(QDir(kittest::outputDir()).filePath("docked.png")));
}

// Only the floating window of normal size may follow the mouse. Docked, its place belongs to the
// main window; maximised, it has to stay put.
void UserRolesWindowTest::mouseMovesOnlyWhileFloatingNormal_data()
{
    QTest::addColumn<bool>("floating");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("moves");
    QTest::newRow("docked") << false << false << false;
    QTest::newRow("floating") << true << false << true;
    QTest::newRow("floating maximised") << true << true << false;
}

// The drag starts 20 pixels below the top edge, inside the title band of a floating window. Only
// whether the window moved is checked, not how far.
void UserRolesWindowTest::mouseMovesOnlyWhileFloatingNormal()
{
    QFETCH(bool, floating);
    QFETCH(bool, maximised);
    QFETCH(bool, moves);
    UserManagerTabWidget window;
    window.resize(640, 480);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (floating)
        window.floatAsWindow();
    if (maximised)
        window.minAndMaxClicked();
    QCOMPARE(window.isMaximized(), maximised);
    // Read after floating and maximising, since either may move the window and would be taken for
    // the drag.
    const QPoint before = window.pos();
    const QPoint from = window.mapToGlobal(QPoint(300, 20));
    sendMove(&window, from, from + QPoint(30, 40));
    QCOMPARE(window.pos() != before, moves);
}

// Return and close both have to leave the maximised state, so the window is maximised again
// between them. Each click must give its signal exactly once.
void UserRolesWindowTest::maxCloseAndReturn()
{
    UserManagerTabWidget window;
    window.floatAsWindow();
    window.show();
    QSignalSpy closed(&window, &ModulePage::closeWindow);
    QSignalSpy returned(&window, &ModulePage::returnToWidget);
    window.maxButton()->click();
    QVERIFY(window.isMaximized());
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/sysButton/restore"));
    QCOMPARE(window.maxButton()->toolTip(), QStringLiteral("Restore"));
    window.returnButton()->click();
    QCOMPARE(returned.count(), 1);
    QVERIFY(!window.isMaximized());
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/sysButton/max"));
    window.maxButton()->click();
    // Closing also resets the picture and tool tip of the max button and hides the window, so it
    // is ready to be shown at normal size again.
    window.closeButton()->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!window.isMaximized());
    QCOMPARE(window.maxButton()->toolTip(), QStringLiteral("Max"));
    QVERIFY(!window.isVisible());
}

// The window is built under the other skin first and then lives through the change back, so both
// the first choice of pictures and their later update are covered.
void UserRolesWindowTest::anotherSkin()
{
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_2"));
    QVERIFY(!Theme::instance()->isDefaultSkin());
    UserManagerTabWidget window;
    QCOMPARE(window.returnButton()->picName(), QStringLiteral(":/skin_sysButton/dragreturn"));
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/skin_sysButton/max"));
    // Toggled twice, because the picture for restoring comes from the skin as well as the one for
    // maximising.
    window.minAndMaxClicked();
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/skin_sysButton/restore"));
    window.minAndMaxClicked();
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/skin_sysButton/max"));
    // No new window is made after this: the existing buttons have to change their pictures when
    // the skin does.
    Theme::instance()->setSkin(QString());
    QVERIFY(Theme::instance()->isDefaultSkin());
    QCOMPARE(window.returnButton()->picName(), QStringLiteral(":/sysButton/returntowidget"));
    QCOMPARE(window.maxButton()->picName(), QStringLiteral(":/sysButton/max"));
}

KIT_TEST_MAIN(UserRolesWindowTest)
#include "tst_userroles_window.moc"

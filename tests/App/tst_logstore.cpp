/*
 * Runs the log store against a real SQLite file in the working directory and checks its file
 * format, filters, password handling and behaviour on failure. A typical test takes a store from
 * freshLogStore, fills fixed-width records through the small make functions, passes them to the
 * store and reads the result back. RawFile reaches the same file with its own SQL, to see what the
 * store hides or to plant rows and damage that the store would not write. The tests share the file
 * db_log.db, the connection name sqlite_logs and the iteration count of PasswordHash. The store
 * therefore has to be released before the file is removed or replaced, and a changed iteration
 * count has to be put back.
 */
#include "Database/PasswordHash.h"
#include "Database/SqlLogDatabase.h"
#include "StoreTestSupport.h"

#include <QtTest>

using storetest::RawFile;
using storetest::setText;

namespace {

// Leaves the id as constructed; the store fills it in when the row is added, and several tests
// read it from the record afterwards.
UserInfo makeUser(const QString &name, int role, const QString &password, int right = 0)
{
    UserInfo user;
    setText(user.name, name);
    setText(user.password, password);
    user.role = role;
    user.right = right;
    return user;
}

RoleInfo makeRole(const QString &name, int right)
{
    RoleInfo role;
    setText(role.name, name);
    role.right = right;
    return role;
}

// The user is fixed to "admin", which logSearch expects to find in each row it gets back.
LogDBInfo makeLog(int type, const QString &time, const QString &text)
{
    LogDBInfo log;
    log.type = type;
    setText(log.alarmtime, time);
    setText(log.user, QStringLiteral("admin"));
    setText(log.log, text);
    return log;
}

// Reads the column directly, because records returned by getUsers have the password blanked. The
// lookup goes by name alone, so it suits tests in which the name occurs once.
QString storedPassword(const QString &name)
{
    RawFile raw;
    return raw.value(QStringLiteral("select password from table_user where name=?"), {name})
        .toString();
}

} // namespace

class TestLogStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void createStatementsAreTheFileFormat();
    void reopenReusesTheConnectionWithoutCreating();
    void getFollowsTheOutPointerRules_data();
    void getFollowsTheOutPointerRules();
    void deleteMatchesItsFilterLiterally_data();
    void deleteMatchesItsFilterLiterally();

    void duplicateUsersCountNameAndRoleTogether_data();
    void duplicateUsersCountNameAndRoleTogether();
    void namesAreCaseSensitive();
    void passwordsAreStoredAsSaltedHashes();
    void passwordCheck_data();
    void passwordCheck();
    void plainPasswordIsUpgradedAtFirstCheck();
    void hashUsesPbkdf2Sha256();
    void defaultCostIsOneHundredThousandIterations();
    void modifyUserKeepsOrReplacesThePassword();
    void givenPasswordReplacesTheHash_data();
    void givenPasswordReplacesTheHash();
    void roleRightsBoundTheUsersOfTheRole();
    void duplicateRoleNameIsRefused();

    void logSearch_data();
    void logSearch();
    void favouriteIsSetById();
    void deleteChanRightSelectsUserOrRole();
    void clearRecordTablesKeepsUsersAndRoles();

    void textsAreCutOnACharacterBoundary();
    void nulAndOverlongInputStaysBounded();
    void fileThatIsNotADatabaseFailsClearly();
};

// Runs once before the first test, so the lowered count applies to the later hashes as well. The
// test that needs the full cost raises it and then sets 1000 again.
void TestLogStore::initTestCase()
{
    // Full cost is pinned by one test; the others stay fast.
    PasswordHash::setIterations(1000);
}

void TestLogStore::cleanup()
{
    // Releasing first closes the connection and drops its name. An open SQLite file cannot be
    // deleted on Windows, and a surviving connection would carry over into the next test.
    SqlLogDatabase::release();
    QFile::remove(QStringLiteral("db_log.db"));
}

void TestLogStore::createStatementsAreTheFileFormat()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    QVERIFY(store->createTables());
    QVERIFY(QFile::exists(QStringLiteral("db_log.db")));
    QVERIFY(QSqlDatabase::contains(QStringLiteral("sqlite_logs")));
    // The second argument false stops Qt from opening a closed connection as a side effect of
    // looking it up.
    QCOMPARE(QSqlDatabase::database(QStringLiteral("sqlite_logs"), false).databaseName(),
        QStringLiteral("db_log.db"));

    // SQLite keeps the text of each CREATE statement, and it is compared here character by
    // character. A changed space, default or column order fails the test even if the table would
    // behave the same.
    const QMap<QString, QString> expected{
        {"table_log", "CREATE TABLE table_log (id integer primary key autoincrement,devid "
            "integer,chanid integer,type integer not null,alarmtime varchar(32) not null,user "
            "varchar(32),log varchar(512),favorite integer)"},
        {"table_role", "CREATE TABLE table_role (id integer primary key autoincrement,name "
            "varchar(32) not null,right integer not null default 0,org integer not null "
            "default 0,mark varchar(64))"},
        {"table_user", "CREATE TABLE table_user (id integer primary key autoincrement,name "
            "varchar(32) not null,password varchar(64),remix integer default 0,role integer not "
            "null default 0,right integer not null default 0,org integer not null default 0,"
            "mark varchar(64))"},
        {"table_chanright", "CREATE TABLE table_chanright (id integer primary key "
            "autoincrement,type integer default 0,roleid integer default 0,userid integer "
            "default 0,chanid integer default 0,devid integer default 0,mark varchar(64))"},
        {"table_download", "CREATE TABLE table_download (id integer primary key autoincrement,"
            "name varchar(256) not null,time varchar(64) not null,start integer not null "
            "default 0,stop integer not null default 0,pos integer default 0,chanid integer "
            "default 0,devid integer default 0,path varchar(64))"},
        {"table_mark", "CREATE TABLE table_mark (id integer primary key autoincrement,devid "
            "integer not null default 0,chanid integer not null default 0,time varchar(64) not "
            "null default '',mark varchar(256))"},
        {"table_searchlog", "CREATE TABLE table_searchlog (id integer primary key "
            "autoincrement,devid integer not null default 0,chanid integer not null default 0,"
            "tmbegin varchar(64) not null default '',tmend varchar(64) not null default '',"
            "alarmtype integer not null default 0,dealtype integer not null default 0,mark "
            "varchar(256))"},
        {"table_keep", "CREATE TABLE table_keep (id integer primary key autoincrement,name "
            "varchar(256) not null,time varchar(64) not null,path varchar(64))"},
        // The remembered login: only a salted hash of the workstation's token.
        {"table_remember", "CREATE TABLE table_remember (userid integer primary key,salt blob "
            "not null,hash blob not null)"},
    };
    RawFile raw;
    QMap<QString, QString> schema = raw.schema();
    // SQLite creates this table itself for autoincrement columns, so it is no part of the expected
    // set. What remains must match exactly: an extra table fails just as a missing one does.
    schema.remove(QStringLiteral("sqlite_sequence"));
    QCOMPARE(schema, expected);
}

void TestLogStore::reopenReusesTheConnectionWithoutCreating()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    // With the connection already there, a different file name is accepted but has no effect: the
    // call succeeds, no second connection appears and no file is created.
    QVERIFY(store->openDatabase(QStringLiteral("elsewhere.db")));
    QCOMPARE(QSqlDatabase::connectionNames().count(QStringLiteral("sqlite_logs")), 1);
    QVERIFY(!QFile::exists(QStringLiteral("elsewhere.db")));

    // Someone closes the connection and a table goes missing meanwhile.
    QSqlDatabase::database(QStringLiteral("sqlite_logs"), false).close();
    {
        // Scoped so that this helper is gone before the store opens the file again.
        RawFile raw;
        QVERIFY(raw.exec(QStringLiteral("drop table table_keep")));
    }
    // Asking for the instance reopens the closed connection and hands back the same object, so
    // pointers that callers hold stay valid.
    QCOMPARE(SqlLogDatabase::instance(), store);
    QVERIFY(QSqlDatabase::database(QStringLiteral("sqlite_logs"), false).isOpen());
    RawFile raw;
    // The dropped table is still missing after the reopening, which shows that the create
    // statements run only when createTables is called.
    QVERIFY(!raw.schema().contains(QStringLiteral("table_keep")));

    SqlLogDatabase::release();
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("sqlite_logs")));
}

// countIn is what the caller's counter holds before the call. It is 5 in several rows so that a
// counter set to zero can be told from one that was left alone.
void TestLogStore::getFollowsTheOutPointerRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<bool>("pointerSet");
    QTest::addColumn<int>("countIn");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("countOut");

    // A caller's pointer is never overwritten (that array would leak or be freed twice).
    QTest::newRow("non-null out pointer changes nothing") << QString() << "" << true << 5 << 0
                                                          << 5;
    // Here the statement runs and finds nothing, so the counter goes from 5 to 0. Compare the
    // closed connection below, which also returns 0 but leaves the 5 standing.
    QTest::newRow("no match leaves null and zero") << "nobody" << "" << false << 5 << 0 << 0;
    QTest::newRow("empty filter returns every row") << QString() << "" << false << 0 << 3 << 3;
    QTest::newRow("apostrophe matched literally") << "o'brien" << "" << false << 0 << 1 << 1;
    QTest::newRow("double quote matched literally") << "say \"hi\"" << "" << false << 0 << 1
                                                    << 1;
    // Pasted between quotes, this text would turn the condition into name='x' or '1'='1', which is
    // true for each row and would return all three. Passed as a value it is just a name that
    // nobody has.
    QTest::newRow("injected condition matches nothing") << "x' or '1'='1" << "" << false << 0
                                                        << 0 << 0;
    QTest::newRow("closed connection gives zero") << QString() << "closed" << false << 5 << 0
                                                  << 5;
    // The return value 5 is merely the caller's own number handed back and the pointer stays null,
    // so a caller has to test the pointer before reading any rows.
    QTest::newRow("failed statement returns the count passed") << QString() << "dropped"
                                                               << false << 5 << 5 << 5;
}

void TestLogStore::getFollowsTheOutPointerRules()
{
    QFETCH(QString, name);
    QFETCH(QString, breakage);
    QFETCH(bool, pointerSet);
    QFETCH(int, countIn);
    QFETCH(int, expected);
    QFETCH(int, countOut);

    SqlLogDatabase *store = storetest::freshLogStore();
    for (const char *stored : {"plain", "o'brien", "say \"hi\""}) {
        UserInfo user = makeUser(stored, 1, QStringLiteral("pw"));
        QVERIFY(store->addUser(user));
    }
    if (breakage == QLatin1String("closed")) {
        QSqlDatabase::database(QStringLiteral("sqlite_logs"), false).close();
    } else if (breakage == QLatin1String("dropped")) {
        RawFile raw;
        // The table is dropped behind the store's back, so its connection is still open and the
        // query itself is what fails.
        QVERIFY(raw.exec(QStringLiteral("drop table table_user")));
    }
    UserInfo filter;
    setText(filter.name, name);
    UserInfo sentinel;
    // The sentinel only lends its address. The store must see a non-null pointer and leave it as
    // it is.
    UserInfo *rows = pointerSet ? &sentinel : nullptr;
    int count = countIn;
    QCOMPARE(store->getUsers(filter, &rows, &count), expected);
    QCOMPARE(count, countOut);
    if (pointerSet) {
        QCOMPARE(rows, &sentinel);
        // Leaves before freeUsers, since the sentinel is on the stack and must not be handed to a
        // function that frees it.
        return;
    }
    // In the two broken rows the pointer must be null whatever the call returned; otherwise it is
    // null exactly when no row matched.
    QCOMPARE(rows == nullptr, breakage.isEmpty() ? expected == 0 : true);
    // The pointer is tested as well as the count, because after the dropped table the count is 5
    // while there are no rows to read.
    for (int i = 0; rows && i < count; ++i) {
        if (!name.isEmpty())
            QCOMPARE(store::fieldText(rows[i].name), name);
    }
    // Also reached with a null pointer, once together with a count of 5, so the free function has
    // to accept that pair.
    SqlLogDatabase::freeUsers(rows, count);
}

void TestLogStore::deleteMatchesItsFilterLiterally_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("apostrophe deletes only that role") << "o'brien"
        << QStringList{"plain", "say \"hi\""};
    QTest::newRow("double quote deletes only that role") << "say \"hi\""
        << QStringList{"plain", "o'brien"};
    QTest::newRow("injected condition deletes nothing") << "x' or '1'='1"
        << QStringList{"plain", "o'brien", "say \"hi\""};
    // An empty name means no condition at all, so the delete takes each row. A caller that wants
    // to delete one role must make sure the filter is filled.
    QTest::newRow("empty filter empties the table") << QString() << QStringList();
}

void TestLogStore::deleteMatchesItsFilterLiterally()
{
    QFETCH(QString, name);
    QFETCH(QStringList, left);

    SqlLogDatabase *store = storetest::freshLogStore();
    for (const char *stored : {"plain", "o'brien", "say \"hi\""}) {
        RoleInfo role = makeRole(stored, 1);
        QVERIFY(store->addRole(role));
        QVERIFY(store->hasRoleName(stored));
    }
    RoleInfo filter;
    setText(filter.name, name);
    // Deleting counts as a success even when no row matched, as in the injected row, so true does
    // not tell a caller that something was removed.
    QVERIFY(store->deleteRole(filter));
    // Names are collected in the order in which they were stored, so the expected lists have to
    // keep that order too.
    QStringList remaining;
    for (const char *stored : {"plain", "o'brien", "say \"hi\""}) {
        if (store->hasRoleName(stored))
            remaining << stored;
    }
    QCOMPARE(remaining, left);
}

void TestLogStore::duplicateUsersCountNameAndRoleTogether_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("same name and role refused") << "alice" << 1 << false;
    QTest::newRow("same name other role accepted") << "alice" << 2 << true;
    QTest::newRow("other name same role accepted") << "bob" << 1 << true;
    // Upper and lower case make two different names, so "Alice" may stand beside "alice" in the
    // same role.
    QTest::newRow("name differing in case accepted") << "Alice" << 1 << true;
}

void TestLogStore::duplicateUsersCountNameAndRoleTogether()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(bool, accepted);

    SqlLogDatabase *store = storetest::freshLogStore();
    UserInfo first = makeUser(QStringLiteral("alice"), 1, QStringLiteral("pw"));
    QVERIFY(store->addUser(first));
    // addUser writes the new row's id into the record passed to it, which is why the tests pass a
    // variable and not a temporary.
    QVERIFY(first.id > 0);

    UserInfo second = makeUser(name, role, QStringLiteral("other"));
    QCOMPARE(store->isUserExist(second), !accepted);
    QCOMPARE(store->addUser(second), accepted);
    // When the user is refused the record's id is not raised above the first one, so this
    // comparison doubles as a check that no new id was handed out.
    QCOMPARE(second.id > first.id, accepted);
    RawFile raw;
    QCOMPARE(raw.count(QStringLiteral("table_user")), accepted ? 2 : 1);
}

void TestLogStore::namesAreCaseSensitive()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    UserInfo user = makeUser(QStringLiteral("Admin"), 1, QStringLiteral("pw"));
    QVERIFY(store->addUser(user));
    QVERIFY(store->hasUserName(QStringLiteral("Admin")));
    QVERIFY(!store->hasUserName(QStringLiteral("admin")));
    // For this lookup an empty name is simply a name nobody has, whereas in a getUsers or
    // deleteRole filter it means every row.
    QVERIFY(!store->hasUserName(QString()));
    QVERIFY(!store->checkUserPassword(QStringLiteral("admin"), QStringLiteral("pw")));
    QVERIFY(store->checkUserPassword(QStringLiteral("Admin"), QStringLiteral("pw")));
}

void TestLogStore::passwordsAreStoredAsSaltedHashes()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    UserInfo first = makeUser(QStringLiteral("one"), 1, QStringLiteral("secret"));
    UserInfo second = makeUser(QStringLiteral("two"), 1, QStringLiteral("secret"));
    QVERIFY(store->addUser(first));
    QVERIFY(store->addUser(second));

    const QString a = storedPassword(QStringLiteral("one"));
    const QString b = storedPassword(QStringLiteral("two"));
    QVERIFY(a.startsWith(QStringLiteral("$pbkdf2-sha256$")));
    QVERIFY(!a.contains(QStringLiteral("secret")));
    // Both users have the same password, so the two texts can differ only through the salt; equal
    // texts would reveal that the passwords are equal.
    QVERIFY(a != b);

    // Nothing that leaves the store carries the password or its hash.
    UserInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getUsers(UserInfo(), &rows, &count), 2);
    for (int i = 0; i < count; ++i) {
        // The role is checked next to the blank password, which shows that the row really was read
        // and that only the password was held back.
        QCOMPARE(rows[i].password[0], '\0');
        QCOMPARE(rows[i].role, 1);
    }
    SqlLogDatabase::freeUsers(rows, count);
}

void TestLogStore::passwordCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("admitted");

    QTest::newRow("right password") << "op" << "Pa55word" << true;
    QTest::newRow("password in other case") << "op" << "pa55word" << false;
    // A trailing space counts as part of the password, so the input must not be trimmed before it
    // is hashed.
    QTest::newRow("password with a character more") << "op" << "Pa55word " << false;
    QTest::newRow("empty password") << "op" << QString() << false;
    QTest::newRow("unknown user") << "nobody" << "Pa55word" << false;
    QTest::newRow("empty name") << QString() << "Pa55word" << false;
    // The explicit length 4 keeps the characters o, p, NUL and x. Without it the conversion would
    // end at the NUL and give "op", which is the existing user.
    QTest::newRow("name with NUL is another name") << QString::fromUtf8("op\0x", 4) << "Pa55word"
                                                   << false;
}

void TestLogStore::passwordCheck()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, admitted);

    SqlLogDatabase *store = storetest::freshLogStore();
    UserInfo user = makeUser(QStringLiteral("op"), 1, QStringLiteral("Pa55word"));
    QVERIFY(store->addUser(user));
    QCOMPARE(store->checkUserPassword(name, password), admitted);
}

void TestLogStore::plainPasswordIsUpgradedAtFirstCheck()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    {
        // Inserted directly, since addUser would hash the password and there would be no plain
        // text left to upgrade.
        RawFile raw;
        QVERIFY(raw.exec(QStringLiteral("insert into table_user (name,password,role) values "
                                        "('old','typed pw',1)")));
    }
    // A wrong attempt must be refused and must also leave the stored text alone; only a successful
    // check has the right password to hash.
    QVERIFY(!store->checkUserPassword(QStringLiteral("old"), QStringLiteral("Typed pw")));
    QCOMPARE(storedPassword(QStringLiteral("old")), QStringLiteral("typed pw"));

    QVERIFY(store->checkUserPassword(QStringLiteral("old"), QStringLiteral("typed pw")));
    const QString upgraded = storedPassword(QStringLiteral("old"));
    QVERIFY(PasswordHash::isHashed(upgraded));
    // The first successful check compared plain text and this one compares against the hash, so
    // both ways through the check admit the same password.
    QVERIFY(store->checkUserPassword(QStringLiteral("old"), QStringLiteral("typed pw")));
    // The stored hash typed in as a password must fail. It would pass if a hashed entry were still
    // compared as plain text.
    QVERIFY(!store->checkUserPassword(QStringLiteral("old"), upgraded));
}

void TestLogStore::hashUsesPbkdf2Sha256()
{
    // PBKDF2-HMAC-SHA256, P "passwd", S "salt", c 1: the published first 32 bytes.
    const QByteArray digest = QByteArray::fromHex(
        "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    // A stored password consists of the scheme, the iteration count, the salt and the digest, each
    // preceded by a dollar sign, with salt and digest in Base64.
    const QString stored = QStringLiteral("$pbkdf2-sha256$1$")
        + QString(QByteArray("salt").toBase64())
        + QLatin1Char('$') + QString(digest.toBase64());
    QVERIFY(PasswordHash::verify(QStringLiteral("passwd"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("passwe"), stored));

    // Damaged hashes never match and never run for long.
    const QString salt = QString(QByteArray("salt").toBase64());
    const QString good = QString(digest.toBase64());
    // The cases are, in order: nothing after the scheme, no digest, a count that is no number, a
    // huge count, a digest that is not Base64, and a digest cut to 16 bytes. The huge count still
    // fits a 32-bit int, so parsing alone would let it through. The short digest equals the start
    // of the right one, so comparing only the bytes present would accept it.
    const QStringList damagedHashes{QStringLiteral("$pbkdf2-sha256$"),
        QStringLiteral("$pbkdf2-sha256$1$") + salt,
        QStringLiteral("$pbkdf2-sha256$x$") + salt + '$' + good,
        QStringLiteral("$pbkdf2-sha256$2000000000$") + salt + '$' + good,
        QStringLiteral("$pbkdf2-sha256$1$") + salt + QStringLiteral("$!!!!"),
        QStringLiteral("$pbkdf2-sha256$1$") + salt + '$' + QString(digest.left(16).toBase64())};
    for (const QString &damaged : damagedHashes)
        QVERIFY2(!PasswordHash::verify(QStringLiteral("passwd"), damaged), qPrintable(damaged));
}

void TestLogStore::defaultCostIsOneHundredThousandIterations()
{
    PasswordHash::setIterations(PasswordHash::kDefaultIterations);
    SqlLogDatabase *store = storetest::freshLogStore();
    UserInfo user = makeUser(QStringLiteral("pinned"), 1, QStringLiteral("pw"));
    QVERIFY(store->addUser(user));
    // The text begins with a dollar sign, so splitting gives an empty first part, then the scheme,
    // the count at index 2, the salt at 3 and the digest at 4.
    const QStringList parts = storedPassword(QStringLiteral("pinned")).split('$');
    // Set back before the comparisons below, because a failing QCOMPARE leaves the function at
    // once and the remaining tests would then run at full cost.
    PasswordHash::setIterations(1000);
    QCOMPARE(parts.size(), 5);
    QCOMPARE(parts.at(2), QStringLiteral("100000"));
    QVERIFY(QByteArray::fromBase64(parts.at(3).toLatin1()).size() >= 16);
    // The current setting is 1000 again while this hash was made with 100000, so the check only
    // succeeds if it takes the count from the stored text.
    QVERIFY(store->checkUserPassword(QStringLiteral("pinned"), QStringLiteral("pw")));
}

void TestLogStore::modifyUserKeepsOrReplacesThePassword()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    UserInfo user = makeUser(QStringLiteral("op"), 1, QStringLiteral("first"));
    QVERIFY(store->addUser(user));

    // The empty password field means "leave the password as it is" in this form of modifyUser,
    // while name, role, rights and mark are replaced.
    UserInfo renamed = makeUser(QStringLiteral("op2"), 2, QString(), 0x3);
    // The id picks the row to change. Since the name changes here as well, it could not serve to
    // find the user.
    renamed.id = user.id;
    setText(renamed.mark, QStringLiteral("night shift"));
    QVERIFY(store->modifyUser(renamed));
    QVERIFY(store->checkUserPassword(QStringLiteral("op2"), QStringLiteral("first")));

    setText(renamed.password, QStringLiteral("second"));
    QVERIFY(store->modifyUser(renamed));
    QVERIFY(!store->checkUserPassword(QStringLiteral("op2"), QStringLiteral("first")));
    QVERIFY(store->checkUserPassword(QStringLiteral("op2"), QStringLiteral("second")));

    UserInfo filter;
    filter.id = user.id;
    UserInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getUsers(filter, &rows, &count), 1);
    QCOMPARE(store::fieldText(rows[0].mark), QStringLiteral("night shift"));
    QCOMPARE(rows[0].role, 2);
    QCOMPARE(rows[0].right, 0x3);
    SqlLogDatabase::freeUsers(rows, count);
}

// The column "refused" holds a password that must no longer work; an empty text there means there
// is nothing to try.
void TestLogStore::givenPasswordReplacesTheHash_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("admitted");
    QTest::addColumn<QString>("refused");
    QTest::newRow("none given keeps the hash") << false << "" << "first" << "";
    // Differs from the row above only in that a password is given. The optional argument can tell
    // an empty password from none, which the record's own field cannot.
    QTest::newRow("an empty text is a password") << true << "" << "" << "first";
    QTest::newRow("a new text") << true << "second" << "second" << "first";
    // Longer than the record's field: the typed text is hashed whole.
    QTest::newRow("64 characters") << true << QString(64, QLatin1Char('p'))
                                   << QString(64, QLatin1Char('p'))
                                   << QString(63, QLatin1Char('p'));
}

void TestLogStore::givenPasswordReplacesTheHash()
{
    QFETCH(bool, given);
    QFETCH(QString, password);
    QFETCH(QString, admitted);
    QFETCH(QString, refused);
    SqlLogDatabase *store = storetest::freshLogStore();
    UserInfo user = makeUser(QStringLiteral("op"), 1, QString(), 0x3);
    QVERIFY(store->addUser(user, QStringLiteral("first")));
    // The record's password field is empty in each row, so the outcome depends on the second
    // argument alone: nullopt keeps "first", any text replaces it.
    QVERIFY(store->modifyUser(user, given ? std::optional<QString>(password) : std::nullopt));
    QVERIFY(store->checkUserPassword(QStringLiteral("op"), admitted));
    if (!refused.isEmpty())
        QVERIFY(!store->checkUserPassword(QStringLiteral("op"), refused));

    UserInfo added = makeUser(QStringLiteral("long"), 1, QString());
    // Each of these characters takes two bytes in UTF-8, so the password is 64 characters but 128
    // bytes long and must still be hashed whole.
    const QString longPassword(64, QChar(0x00e9));
    QVERIFY(store->addUser(added, longPassword));
    QVERIFY(store->checkUserPassword(QStringLiteral("long"), longPassword));
}

void TestLogStore::roleRightsBoundTheUsersOfTheRole()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    RoleInfo role = makeRole(QStringLiteral("Operators"), 0x1 | 0x2 | 0x4);
    RoleInfo other = makeRole(QStringLiteral("Admins"), 0x800);
    QVERIFY(store->addRole(role));
    QVERIFY(store->addRole(other));
    for (const char *name : {"a", "b"}) {
        // The id that addRole wrote into the role ties the user to it, so the roles have to be
        // added first.
        UserInfo user = makeUser(name, role.id, QStringLiteral("pw"), 0x7);
        QVERIFY(store->addUser(user));
    }
    UserInfo admin = makeUser(QStringLiteral("root"), other.id, QStringLiteral("pw"), 0x800);
    QVERIFY(store->addUser(admin));

    role.right = 0x1;
    QVERIFY(store->modifyRole(role));
    // Changing the role does not count as changing its users here; this second call brings them
    // into line. Both arguments are numbers, with the rights first and the role id second, so
    // swapping them would still compile.
    QVERIFY(store->modifyUserRightByRole(role.right, role.id));

    UserInfo filter;
    filter.role = role.id;
    UserInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getUsers(filter, &rows, &count), 2);
    for (int i = 0; i < count; ++i)
        QCOMPARE(rows[i].right, 0x1);
    SqlLogDatabase::freeUsers(rows, count);

    UserInfo adminFilter;
    adminFilter.id = admin.id;
    // Has to be null again after the free, because getUsers does nothing when it is given a
    // pointer that is already set.
    rows = nullptr;
    QCOMPARE(store->getUsers(adminFilter, &rows, &count), 1);
    // The user of the other role keeps 0x800, so the update was limited to the given role id.
    QCOMPARE(rows[0].right, 0x800);
    SqlLogDatabase::freeUsers(rows, count);
}

void TestLogStore::duplicateRoleNameIsRefused()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    RoleInfo role = makeRole(QStringLiteral("Administrator"), 0x2fff);
    QVERIFY(store->addRole(role));
    RoleInfo again = makeRole(QStringLiteral("Administrator"), 0x1);
    QVERIFY(!store->addRole(again));
    // A refused record keeps the id 0, which lets a caller tell it from a stored one.
    QCOMPARE(again.id, 0);

    RoleInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getRoles(RoleInfo(), &rows, &count), 1);
    QCOMPARE(rows[0].id, role.id);
    // The first role still has its own rights, so the refused one did not overwrite them with 0x1.
    QCOMPARE(rows[0].right, 0x2fff);
    SqlLogDatabase::freeRoles(rows, count);
}

void TestLogStore::logSearch_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QStringList>("expected");

    // Ordered by time and not by id: logSearch adds login 1, login 3 and then ptz 2, so sorting by
    // id would put ptz 2 first.
    const QStringList all{"login 3", "ptz 2", "login 1"};
    QTest::newRow("empty filter gives every row newest first") << 0 << "" << "" << "" << all;
    // The end time lies before all three logs, yet they are all returned: with neither a type nor
    // a begin time, the end time is ignored.
    QTest::newRow("only tmend counts for nothing") << 0 << "" << "2017-03-01 00:00:00" << ""
                                                   << all;
    // Together with a type the end time does count. The type leaves login 1 and login 3, and the
    // end on 2 March then removes login 3.
    QTest::newRow("type and tmend") << 1001 << "" << "2017-03-02 23:00:00" << ""
                                    << QStringList{"login 1"};
    QTest::newRow("tmbegin and tmend") << 0 << "2017-03-02 00:00:00" << "2017-03-02 23:59:59"
                                       << "" << QStringList{"ptz 2"};
    QTest::newRow("exact alarmtime") << 0 << "" << "" << "2017-03-03 10:00:00"
                                     << QStringList{"login 3"};
    // The same kind of text as in the name filters, tried on the time field: it has to be compared
    // as a value and so matches no log.
    QTest::newRow("quoted time matches nothing") << 0 << "" << "" << "2017-03-03' or '1'='1"
                                                 << QStringList();
}

void TestLogStore::logSearch()
{
    QFETCH(int, type);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, at);
    QFETCH(QStringList, expected);

    SqlLogDatabase *store = storetest::freshLogStore();
    LogDBInfo first = makeLog(1001, QStringLiteral("2017-03-01 10:00:00"),
        QStringLiteral("login 1"));
    LogDBInfo second = makeLog(1005, QStringLiteral("2017-03-02 10:00:00"),
        QStringLiteral("ptz 2"));
    LogDBInfo third = makeLog(1001, QStringLiteral("2017-03-03 10:00:00"),
        QStringLiteral("login 3"));
    // Added out of time order on purpose, so that the expected order can only come from sorting by
    // time.
    for (LogDBInfo *log : {&first, &third, &second}) {
        store->addLog(*log);
        QVERIFY(log->id > 0);
    }

    LogDBInfo filter;
    filter.type = type;
    setText(filter.tmbegin, begin);
    setText(filter.tmend, end);
    setText(filter.alarmtime, at);
    LogDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getLogs(filter, &rows, &count), expected.size());
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        texts << store::fieldText(rows[i].log);
        QCOMPARE(rows[i].favorite, 0);
        // tmbegin and tmend serve only as search limits and have no column in table_log, so they
        // come back empty in a result row.
        QCOMPARE(rows[i].tmbegin[0], '\0');
        QCOMPARE(store::fieldText(rows[i].user), QStringLiteral("admin"));
    }
    QCOMPARE(texts, expected);
    SqlLogDatabase::freeBuffer(rows, count);
}

void TestLogStore::favouriteIsSetById()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    LogDBInfo kept = makeLog(1003, QStringLiteral("2017-03-01 10:00:00"), QStringLiteral("a"));
    LogDBInfo other = makeLog(1003, QStringLiteral("2017-03-01 11:00:00"), QStringLiteral("b"));
    store->addLog(kept);
    store->addLog(other);
    kept.favorite = 1;
    QVERIFY(store->setLogFavorite(kept));

    LogDBInfo filter;
    filter.type = 1003;
    LogDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getLogs(filter, &rows, &count), 2);
    // The other log is an hour later and so comes first, which puts the marked one at index 1.
    // Both have the same type, so only the id can have told them apart.
    QCOMPARE(rows[0].id, other.id);
    QCOMPARE(rows[0].favorite, 0);
    QCOMPARE(rows[1].favorite, 1);
    SqlLogDatabase::freeBuffer(rows, count);
}

void TestLogStore::deleteChanRightSelectsUserOrRole()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    RawFile raw;
    // The values are type, roleid, userid, chanid and devid: two channels for user 7, then one
    // channel each for roles 3 and 4.
    for (const char *row : {"(0,0,7,1,1)", "(0,0,7,2,1)", "(0,3,0,1,1)", "(0,4,0,1,1)"})
        QVERIFY(raw.exec(QStringLiteral("insert into table_chanright (type,roleid,userid,"
                                        "chanid,devid) values ") + QLatin1String(row)));
    ChanRightDBInfo userRights;
    userRights.userid = 7;
    // Only the user id is set, so both rows of user 7 go, and the role rows, whose userid is 0,
    // stay.
    QVERIFY(store->deleteChanRight(userRights));
    QCOMPARE(raw.count(QStringLiteral("table_chanright")), 2);

    ChanRightDBInfo roleRights;
    roleRights.roleid = 3;
    QVERIFY(store->deleteChanRight(roleRights));
    // One row is left at this point, so reading a single value is enough to show that role 4 was
    // spared.
    QCOMPARE(raw.value(QStringLiteral("select roleid from table_chanright")).toInt(), 4);
    QCOMPARE(raw.count(QStringLiteral("table_chanright")), 1);
}

void TestLogStore::clearRecordTablesKeepsUsersAndRoles()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    RoleInfo role = makeRole(QStringLiteral("r"), 1);
    QVERIFY(store->addRole(role));
    UserInfo user = makeUser(QStringLiteral("u"), role.id, QStringLiteral("pw"));
    QVERIFY(store->addUser(user));
    LogDBInfo log = makeLog(1001, QStringLiteral("2017-03-01 10:00:00"), QStringLiteral("x"));
    store->addLog(log);
    MarkDBInfo mark;
    mark.devid = 1;
    setText(mark.time, QStringLiteral("2017-03-01 10:00:00"));
    store->addMark(mark);
    SearchLogDBInfo search;
    search.devid = 1;
    store->addSearchLog(search);
    DownloadDBInfo download;
    setText(download.name, QStringLiteral("d"));
    setText(download.time, QStringLiteral("2017-03-01 10:00:00"));
    store->addDownload(download);
    RawFile raw;
    // The tables for kept files and channel rights are filled with plain SQL, so that all six
    // tables checked below hold a row before the clearing.
    QVERIFY(raw.exec(
        QStringLiteral("insert into table_keep (name,time,path) values ('k','t','p')")));
    QVERIFY(raw.exec(QStringLiteral("insert into table_chanright (userid) values (1)")));

    store->clearRecordTables();
    for (const char *table : {"table_chanright", "table_download", "table_keep", "table_log",
             "table_mark", "table_searchlog"})
        QVERIFY2(raw.count(QLatin1String(table)) == 0, table);
    QCOMPARE(raw.count(QStringLiteral("table_user")), 1);
    QCOMPARE(raw.count(QStringLiteral("table_role")), 1);
    // Besides the row count, the login still works, so the user's stored hash came through
    // unchanged.
    QVERIFY(store->checkUserPassword(QStringLiteral("u"), QStringLiteral("pw")));
}

void TestLogStore::textsAreCutOnACharacterBoundary()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    // 10 x "ab" then three-byte characters: byte 31 falls inside a character.
    const QString longName = QString(QStringLiteral("ab")).repeated(10)
        + QString(QChar(0x20AC)).repeated(10);
    RawFile raw;
    // Written past the store, so the column holds the full name and the cutting has to happen when
    // the store reads it into the record.
    QVERIFY(raw.exec(QStringLiteral("insert into table_role (name,right) values (?,1)"),
        {longName}));
    RoleInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getRoles(RoleInfo(), &rows, &count), 1);
    const QByteArray cut(rows[0].name);
    // The field has room for 31 bytes and a NUL. The 20 letters and three characters of 3 bytes
    // make 29; a fourth would need 32, so it is dropped whole. That leaves 20 + 3 = 23 characters,
    // as the next check expects.
    QCOMPARE(cut.size(), 29);
    QCOMPARE(QString::fromUtf8(cut), longName.left(23));
    SqlLogDatabase::freeRoles(rows, count);
}

void TestLogStore::nulAndOverlongInputStaysBounded()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    // A name field filled to its last byte with no NUL is read within its width.
    UserInfo user;
    // Fills all 32 bytes, so a read that looked for a terminating NUL would run on into the next
    // field.
    std::memset(user.name, 'n', sizeof user.name);
    setText(user.password, QStringLiteral("pw"));
    user.role = 1;
    QVERIFY(store->addUser(user));
    QVERIFY(store->hasUserName(QString(32, QLatin1Char('n'))));

    UserInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getUsers(UserInfo(), &rows, &count), 1);
    // The column holds all 32 letters, but a record read back reserves its last byte for the NUL,
    // so 31 remain.
    QCOMPARE(QByteArray(rows[0].name), QByteArray(31, 'n'));
    SqlLogDatabase::freeUsers(rows, count);

    // A text with a NUL in it ends there.
    LogDBInfo log;
    log.type = 1001;
    setText(log.alarmtime, QStringLiteral("2017-03-01 10:00:00"));
    // The length 14 covers "visible", the NUL and "hidden" (7 + 1 + 6). Without it the text would
    // already end at the NUL before setText saw it.
    setText(log.log, QString::fromUtf8("visible\0hidden", 14));
    store->addLog(log);
    RawFile raw;
    QCOMPARE(raw.value(QStringLiteral("select log from table_log")).toString(),
        QStringLiteral("visible"));
}

void TestLogStore::fileThatIsNotADatabaseFailsClearly()
{
    SqlLogDatabase::release();
    const QByteArray garbage("this is not an SQLite file, just text written by someone else\n");
    {
        // Scoped so that the file is written out and closed before the store opens it.
        QFile file(QStringLiteral("db_log.db"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage.repeated(100));
    }
    SqlLogDatabase *store = SqlLogDatabase::instance();
    // The instance exists although the file is no database: SQLite looks at the contents only when
    // the first statement runs, so the failure shows up in createTables and not here.
    QVERIFY(store);
    QVERIFY(!store->createTables());

    UserInfo user = makeUser(QStringLiteral("u"), 1, QStringLiteral("pw"));
    QVERIFY(!store->addUser(user));
    // The record keeps the id 0, so a caller does not take the failed insert for a stored user.
    QCOMPARE(user.id, 0);
    QVERIFY(!store->checkUserPassword(QStringLiteral("u"), QStringLiteral("pw")));
    UserInfo *rows = nullptr;
    int count = 0;
    // A failed statement hands back the count passed in, which is 0 here, so the result is 0 and
    // the pointer stays null.
    QCOMPARE(store->getUsers(UserInfo(), &rows, &count), 0);
    QVERIFY(!rows);
    LogDBInfo log = makeLog(1001, QStringLiteral("2017-03-01 10:00:00"), QStringLiteral("x"));
    store->addLog(log);
    QCOMPARE(log.id, 0);
    // Returns nothing to check; the call is here so that the comparison of the file at the end
    // covers it too.
    store->clearRecordTables();
    QVERIFY(!store->deleteRole(RoleInfo()));
    // Closes the connection before the file is read again, so that nothing the store might still
    // write is missed.
    SqlLogDatabase::release();

    QFile file(QStringLiteral("db_log.db"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // After all the failed calls the file is the same byte for byte, so a file the store cannot
    // read is neither overwritten nor replaced by a new database.
    QCOMPARE(file.readAll(), garbage.repeated(100));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestLogStore)
#include "tst_logstore.moc"

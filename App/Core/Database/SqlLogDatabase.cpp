/*
 * Keeps accounts and activity records in one SQLite database: users, roles, channel rights, the
 * operation log, playback marks, searches, downloads and kept files. Callers reach the single
 * object through instance(), which opens the connection and creates the tables on first use;
 * release() closes it. Reads turn a filter record into bound conditions and hand back an array of
 * records with its count, to be returned through the matching free method. Logins go through
 * firstUser, which supplies the id and stored password that both the password check and the
 * remembered token rest on. That token is tied to the stored password, so changing one invalidates
 * the other.
 */
#include "Database/SqlLogDatabase.h"

#include "Database/PasswordHash.h"
#include "Database/StoreCommon.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QRandomGenerator>
#include <QSqlQuery>

using store::fieldText;
using store::intAt;
using store::SqlFilter;
using store::textAt;

const char *const SqlLogDatabase::kFileName = "db_log.db";
const char *const SqlLogDatabase::kConnectionName = "sqlite_logs";

namespace {

// Made and dropped without a lock. A Qt SQL connection may be used only in the thread that created
// it, so the calls belong on one thread.
SqlLogDatabase *g_instance = nullptr;

QString where(const char *operation)
{
    return QStringLiteral("SqlLogDatabase::") + QLatin1String(operation);
}

const QStringList &createStatements()
{
    // The readers further down take columns by position in the order declared here, with id at 0.
    // A column put in the middle would shift each later one: in table_log, type is read at 3 and
    // alarmtime at 4. "If not exists" also means that a changed column list has no effect on a
    // table that is already there.
    static const QStringList statements{
        QStringLiteral("create table if not exists table_log (id integer primary key "
            "autoincrement,devid integer,chanid integer,type integer not null,alarmtime "
            "varchar(32) not null,user varchar(32),log varchar(512),favorite integer)"),
        QStringLiteral("create table if not exists table_role (id integer primary key "
            "autoincrement,name varchar(32) not null,right integer not null default 0,org "
            "integer not null default 0,mark varchar(64))"),
        QStringLiteral("create table if not exists table_user (id integer primary key "
            "autoincrement,name varchar(32) not null,password varchar(64),remix integer "
            "default 0,role integer not null default 0,right integer not null default 0,org "
            "integer not null default 0,mark varchar(64))"),
        QStringLiteral("create table if not exists table_chanright (id integer primary key "
            "autoincrement,type integer default 0,roleid integer default 0,userid integer "
            "default 0,chanid integer default 0,devid integer default 0,mark varchar(64))"),
        QStringLiteral("create table if not exists table_download (id integer primary key "
            "autoincrement,name varchar(256) not null,time varchar(64) not null,start integer "
            "not null default 0,stop integer not null default 0,pos integer default 0,chanid "
            "integer default 0,devid integer default 0,path varchar(64))"),
        QStringLiteral("create table if not exists table_mark (id integer primary key "
            "autoincrement,devid integer not null default 0,chanid integer not null default "
            "0,time varchar(64) not null default '',mark varchar(256))"),
        QStringLiteral("create table if not exists table_searchlog (id integer primary key "
            "autoincrement,devid integer not null default 0,chanid integer not null default "
            "0,tmbegin varchar(64) not null default '',tmend varchar(64) not null default '',"
            "alarmtype integer not null default 0,dealtype integer not null default 0,mark "
            "varchar(256))"),
        QStringLiteral("create table if not exists table_keep (id integer primary key "
            "autoincrement,name varchar(256) not null,time varchar(64) not null,path "
            "varchar(64))"),
        QStringLiteral("create table if not exists table_remember (userid integer primary "
            "key,salt blob not null,hash blob not null)"),
        // The log is listed and ranged by its time; an older file gains the index at open.
        QStringLiteral("create index if not exists index_log_alarmtime on table_log "
            "(alarmtime)"),
    };
    return statements;
}

// The width is passed separately because the array arrives as a bare pointer, whose sizeof would
// be that of the pointer. An id and a name given together must both match; with neither, the
// filter stays empty and selects every row.
SqlFilter nameFilter(int id, const char *name, size_t nameWidth)
{
    SqlFilter filter;
    if (id >= 1)
        filter.add(QStringLiteral("id=?"), id);
    filter.addText(QStringLiteral("name=?"), fieldText(name, nameWidth));
    return filter;
}

// The row and device conditions that lead the record filters.
SqlFilter idAndDevice(int id, double devid)
{
    // Ids start at 1, so 0 or a negative number means that the caller does not ask for a
    // particular row.
    SqlFilter filter;
    if (id >= 1)
        filter.add(QStringLiteral("id=?"), id);
    if (devid > 0)
        filter.add(QStringLiteral("devid=?"), devid);
    return filter;
}

SqlFilter searchLogFilter(const SearchLogDBInfo &search)
{
    SqlFilter filter = idAndDevice(search.id, search.devid);
    // The remaining fields only narrow a row or a device. A record with alarmtype 3 but no id and
    // no devid gives an empty filter, not "alarmtype=3"; with devid 7 it gives "devid=? and
    // alarmtype=?".
    if (filter.isEmpty())
        return filter;
    if (search.chanid > 0)
        filter.add(QStringLiteral("chanid=?"), search.chanid);
    filter.addText(QStringLiteral("tmbegin=?"), fieldText(search.tmbegin));
    filter.addText(QStringLiteral("tmend=?"), fieldText(search.tmend));
    if (search.alarmtype > 0)
        filter.add(QStringLiteral("alarmtype=?"), search.alarmtype);
    if (search.dealtype > 0)
        filter.add(QStringLiteral("dealtype=?"), search.dealtype);
    return filter;
}

// LIKE treats % and _ as wildcards; a typed text must match only itself.
QString likePrefix(const QString &text)
{
    QString escaped = text;
    // Backslashes must be doubled first; done last, this step would also double the ones put
    // before % and _. For example, 5%_ becomes 5\%\_ and then gains the one live wildcard at its
    // end. The statement using the result has to name the backslash as its escape character.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return escaped + QLatin1Char('%');
}

// Both sizes must be multiples of 4, because randomBytes fills whole 32-bit words: 32 bytes take 8
// words and 16 bytes take 4.
const int kTokenBytes = 32;
const int kRememberSaltBytes = 16;

QByteArray randomBytes(int size)
{
    // The buffer starts uninitialized, so a size such as 18 would leave its last 2 bytes unset: 18
    // / 4 gives 4 words, or 16 bytes. The system generator is used because the bytes serve as
    // secrets and must not be predictable.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Binds a token to one user and to the password text stored at that moment. A new stored password
// gives another hash, which ends the token without touching its row. The order of the parts is
// fixed, since rememberUser and checkRememberedUser must arrive at the same digest.
QByteArray rememberHash(const QByteArray &salt, const QByteArray &token, int userId,
    const QString &stored)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(token);
    // The zero byte closes the digits, so user 1 with a stored text starting with "2" cannot feed
    // the same bytes as user 12.
    hash.addData(QByteArray::number(userId) + '\0');
    hash.addData(stored.toUtf8());
    return hash.result();
}

} // namespace

// Gives null before the first instance() and after release(), and creates nothing.
SqlLogDatabase *SqlLogDatabase::existing()
{
    return g_instance;
}

SqlLogDatabase *SqlLogDatabase::instance()
{
    // Tables are created only together with the object. A later call that finds the connection
    // closed just opens it again, under the default file name, even if openDatabase was last given
    // another one.
    if (!g_instance) {
        g_instance = new SqlLogDatabase;
        g_instance->openDatabase();
        g_instance->createTables();
    } else if (!store::isOpen(g_instance->m_db)) {
        g_instance->openDatabase();
    }
    return g_instance;
}

void SqlLogDatabase::release()
{
    if (!g_instance)
        return;
    // The connection is closed while m_db still exists. Clearing the pointer afterwards lets a
    // later instance() start afresh instead of using a deleted object.
    store::closeConnection(g_instance->m_db, QLatin1String(kConnectionName));
    delete g_instance;
    g_instance = nullptr;
}

bool SqlLogDatabase::openDatabase(const QString &fileName)
{
    return store::openConnection(m_db, QLatin1String(kConnectionName),
        fileName.isEmpty() ? QLatin1String(kFileName) : fileName);
}

// Can be repeated on a filled database, since each statement skips what already exists. It reports
// success only when the result of runAll equals the full number of statements, so a partly built
// schema counts as failure.
bool SqlLogDatabase::createTables()
{
    const QStringList &statements = createStatements();
    return store::runAll(m_db, statements, where("createTables")) == statements.size();
}

// ---- Operation log

void SqlLogDatabase::addLog(LogDBInfo &log)
{
    // The id is written back only after a successful insert, so a failed one leaves the caller's
    // record as it was. The favorite column is not filled here and stays null until setLogFavorite
    // sets it.
    int id = 0;
    if (store::insert(m_db, QStringLiteral("table_log"),
            QStringLiteral("insert into table_log (devid,chanid,type,alarmtime,user,log) "
                "values (?,?,?,?,?,?)"),
            {log.devid, log.chanid, log.type, fieldText(log.alarmtime), fieldText(log.user),
                fieldText(log.log)},
            where("addLog"), &id)
        && id > 0)
        log.id = id;
}

int SqlLogDatabase::getLogs(const LogDBInfo &filter, LogDBInfo **rows, int *count)
{
    SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    if (filter.type > 0)
        conditions.add(QStringLiteral("type=?"), filter.type);
    // Times are stored and compared as text, so a range works only when its bounds are written in
    // the same form as the stored times. Both bounds are inclusive.
    conditions.addText(QStringLiteral("alarmtime=?"), fieldText(filter.alarmtime));
    conditions.addText(QStringLiteral("alarmtime>=?"), fieldText(filter.tmbegin));
    // The end bound counts only beside another condition. With tmbegin and tmend both set the
    // range is closed; with tmend alone no condition is added and the whole log is listed.
    if (!conditions.isEmpty())
        conditions.addText(QStringLiteral("alarmtime<=?"), fieldText(filter.tmend));
    return store::fetch(m_db, QStringLiteral("table_log"), conditions,
        QStringLiteral(" order by alarmtime desc"), rows, count, where("getLogs"),
        [](const QSqlQuery &query, LogDBInfo &log) {
            log.id = intAt(query, 0);
            log.devid = intAt(query, 1);
            log.chanid = intAt(query, 2);
            log.type = intAt(query, 3);
            textAt(query, 4, log.alarmtime);
            textAt(query, 5, log.user);
            textAt(query, 6, log.log);
            log.favorite = intAt(query, 7);
        });
}

bool SqlLogDatabase::setLogFavorite(const LogDBInfo &log)
{
    return store::run(m_db, QStringLiteral("update table_log set favorite=? where id=?"),
        {log.favorite, log.id}, where("setLogFavorite"));
}

// ---- Users

bool SqlLogDatabase::addUser(UserInfo &user)
{
    return addUser(user, fieldText(user.password));
}

// Takes the password beside the record, so the caller need not put it into user.password, which is
// ignored here. Only its hash reaches the table.
bool SqlLogDatabase::addUser(UserInfo &user, const QString &password)
{
    // A user is a duplicate only when name and role both match. The name "anna" under role 1 does
    // not stop an "anna" under role 2, which is why lookups by name alone need a fixed order.
    if (isUserExist(user) || !store::isOpen(m_db))
        return false;
    int id = 0;
    if (!store::insert(m_db, QStringLiteral("table_user"),
            QStringLiteral("insert into table_user (name,password,remix,role,right,org,mark) "
                "values (?,?,?,?,?,?,?)"),
            {fieldText(user.name), PasswordHash::hash(password), user.remix,
                user.role, user.right, user.org, fieldText(user.mark)},
            where("addUser"), &id))
        return false;
    // The insert has succeeded by now, so the answer is true even when no usable id came back;
    // user.id then keeps its old value.
    if (id > 0)
        user.id = id;
    return true;
}

bool SqlLogDatabase::isUserExist(const UserInfo &user)
{
    return store::hasRow(m_db, QStringLiteral("select * from table_user where name=? and role=?"),
        {fieldText(user.name), user.role}, where("isUserExist"));
}

// Looks at the name under all roles, unlike isUserExist, and answers false for an empty name
// without a query.
bool SqlLogDatabase::hasUserName(const QString &name)
{
    return !name.isEmpty()
        && store::hasRow(m_db, QStringLiteral("select id from table_user where name=?"), {name},
            where("hasUserName"));
}

// Judges the first user of that name, the one with the lowest id, and no other. An unknown name
// and a wrong password give the same false.
bool SqlLogDatabase::checkUserPassword(const QString &name, const QString &password)
{
    int id = 0;
    QString stored;
    if (!firstUser(name, &id, &stored))
        return false;
    if (PasswordHash::isHashed(stored))
        return PasswordHash::verify(password, stored);
    // A password kept as typed by an older file: admit it once more and store its hash.
    if (!PasswordHash::equalConstantTime(password.toUtf8(), stored.toUtf8()))
        return false;
    // The result is not checked: the password was right, so the login stands even if the write
    // fails. The text then remains as it was, and the next login takes this branch again.
    storePassword(id, password);
    return true;
}

// Replaces the stored text, which is part of the remembered hash, so a token handed out against
// the old text no longer matches.
bool SqlLogDatabase::storePassword(int userId, const QString &password)
{
    return store::run(m_db, QStringLiteral("update table_user set password=? where id=?"),
        {PasswordHash::hash(password), userId}, where("storePassword"));
}

// Names can repeat across roles, so ordering by id settles which user a login means: with ids 4
// and 9 under one name it is 4. The outputs are written only on success; after false they hold
// what the caller put there.
bool SqlLogDatabase::firstUser(const QString &name, int *id, QString *stored)
{
    if (name.isEmpty() || !store::isOpen(m_db))
        return false;
    QSqlQuery query(m_db);
    if (!store::run(m_db, QStringLiteral("select id,password from table_user where name=? "
                "order by id"),
            {name}, where("firstUser"), &query)
        || !query.next())
        return false;
    *id = query.value(0).toInt();
    *stored = query.value(1).toString();
    return true;
}

// Returns the raw token to the caller and stores only its salted hash, so the token cannot be read
// back from the table. An empty array means that nothing was remembered.
QByteArray SqlLogDatabase::rememberUser(const QString &name)
{
    int id = 0;
    QString stored;
    if (!firstUser(name, &id, &stored))
        return QByteArray();
    const QByteArray token = randomBytes(kTokenBytes);
    const QByteArray salt = randomBytes(kRememberSaltBytes);
    // The delete has no condition, so at most one user is remembered at a time, and it clears the
    // way for the same userid, which is the primary key. It must come before the insert. If the
    // insert then fails, the previous user is forgotten as well.
    if (!store::run(m_db, QStringLiteral("delete from table_remember"), {}, where("rememberUser"))
        || !store::run(m_db, QStringLiteral("insert into table_remember (userid,salt,hash) "
                "values (?,?,?)"),
            {id, salt, rememberHash(salt, token, id, stored)}, where("rememberUser")))
        return QByteArray();
    return token;
}

bool SqlLogDatabase::checkRememberedUser(const QString &name, const QByteArray &token)
{
    int id = 0;
    QString stored;
    // A token of the wrong length is turned away before any query; that includes the empty array
    // rememberUser returns on failure.
    if (token.size() != kTokenBytes || !firstUser(name, &id, &stored))
        return false;
    QSqlQuery query(m_db);
    if (!store::run(m_db, QStringLiteral("select salt,hash from table_remember where userid=?"),
            {id}, where("checkRememberedUser"), &query)
        || !query.next())
        return false;
    const QByteArray salt = query.value(0).toByteArray();
    const QByteArray expected = query.value(1).toByteArray();
    // The hash is built from the id and password text as they are now, not as they were when the
    // token was made. The comparison takes constant time, so its duration does not tell how many
    // leading bytes agree.
    return PasswordHash::equalConstantTime(rememberHash(salt, token, id, stored), expected);
}

void SqlLogDatabase::forgetRememberedUser(const QString &name)
{
    // Rows of users that no longer exist go too.
    store::run(m_db, QStringLiteral("delete from table_remember where userid in (select id from "
            "table_user where name=?) or userid not in (select id from table_user)"),
        {name}, where("forgetRememberedUser"));
}

// Role 0 in the filter means any role, so users whose role is 0 cannot be asked for on their own.
// The array goes back through freeUsers.
int SqlLogDatabase::getUsers(const UserInfo &filter, UserInfo **rows, int *count)
{
    SqlFilter conditions = nameFilter(filter.id, filter.name, sizeof filter.name);
    if (filter.role > 0)
        conditions.add(QStringLiteral("role=?"), filter.role);
    return store::fetch(m_db, QStringLiteral("table_user"), conditions, QString(), rows, count,
        where("getUsers"), [](const QSqlQuery &query, UserInfo &user) {
            user.id = intAt(query, 0);
            textAt(query, 1, user.name);
            // Column 2, the password hash, never leaves the store.
            user.remix = intAt(query, 3);
            user.role = intAt(query, 4);
            user.right = intAt(query, 5);
            user.org = intAt(query, 6);
            textAt(query, 7, user.mark);
        });
}

bool SqlLogDatabase::modifyUser(const UserInfo &user)
{
    const QString password = fieldText(user.password);
    // An empty password field means "keep the stored one". Since getUsers leaves the password out,
    // a record read there can be changed and passed back without losing the login.
    return modifyUser(user, password.isEmpty() ? std::nullopt : std::optional<QString>(password));
}

// Without a value the password column is not touched. A value that is present is hashed and stored
// even when it is an empty string, unlike in the overload that reads the record.
bool SqlLogDatabase::modifyUser(const UserInfo &user, const std::optional<QString> &newPassword)
{
    QVariantList values{fieldText(user.name), user.remix, user.role, user.right, user.org,
        fieldText(user.mark)};
    QString sql = QStringLiteral("update table_user set name=?, remix=?, role=?, right=?, "
                                 "org=?, mark=?");
    if (newPassword) {
        sql += QStringLiteral(", password=?");
        values.append(PasswordHash::hash(*newPassword));
    }
    // Placeholders are filled by position, so the id has to come last, after the optional
    // password: 7 values without a new password, 8 with one.
    values.append(user.id);
    return store::run(m_db, sql + QStringLiteral(" where id=?"), values, where("modifyUser"));
}

// Each user row carries its own copy of the rights, so a change to a role reaches its users only
// through this call. It overwrites rights that were set for a single user.
bool SqlLogDatabase::modifyUserRightByRole(int right, int roleId)
{
    return store::run(m_db, QStringLiteral("update table_user set right=? where role=?"),
        {right, roleId}, where("modifyUserRightByRole"));
}

// A row in table_remember may outlive its user until forgetRememberedUser or the next rememberUser
// removes it. Autoincrement does not hand out an id again, so that row cannot pass to a new user.
bool SqlLogDatabase::deleteUser(const UserInfo &filter)
{
    return store::deleteRows(m_db, QStringLiteral("table_user"),
        nameFilter(filter.id, filter.name, sizeof filter.name), where("deleteUser"));
}

void SqlLogDatabase::freeUsers(UserInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

// ---- Roles

bool SqlLogDatabase::addRole(RoleInfo &role)
{
    // A role is unique by name alone, whereas a user is unique by name and role together.
    if (isRoleExist(role) || !store::isOpen(m_db))
        return false;
    int id = 0;
    if (!store::insert(m_db, QStringLiteral("table_role"),
            QStringLiteral("insert into table_role (name,right,org,mark) values (?,?,?,?)"),
            {fieldText(role.name), role.right, role.org, fieldText(role.mark)}, where("addRole"),
            &id))
        return false;
    if (id > 0)
        role.id = id;
    return true;
}

bool SqlLogDatabase::isRoleExist(const RoleInfo &role)
{
    return store::hasRow(m_db, QStringLiteral("select * from table_role where name=?"),
        {fieldText(role.name)}, where("isRoleExist"));
}

bool SqlLogDatabase::hasRoleName(const QString &name)
{
    return !name.isEmpty()
        && store::hasRow(m_db, QStringLiteral("select id from table_role where name=?"), {name},
            where("hasRoleName"));
}

int SqlLogDatabase::getRoles(const RoleInfo &filter, RoleInfo **rows, int *count)
{
    return store::fetch(m_db, QStringLiteral("table_role"),
        nameFilter(filter.id, filter.name, sizeof filter.name), QString(), rows, count,
        where("getRoles"), [](const QSqlQuery &query, RoleInfo &role) {
            role.id = intAt(query, 0);
            textAt(query, 1, role.name);
            role.right = intAt(query, 2);
            role.org = intAt(query, 3);
            textAt(query, 4, role.mark);
        });
}

// Changes the role row only; the rights copied into the users of that role stay until
// modifyUserRightByRole is called.
bool SqlLogDatabase::modifyRole(const RoleInfo &role)
{
    return store::run(m_db,
        QStringLiteral("update table_role set name=?, right=?, org=?, mark=? where id=?"),
        {fieldText(role.name), role.right, role.org, fieldText(role.mark), role.id},
        where("modifyRole"));
}

// Users keep the number of the deleted role, and its entries in table_chanright stay until
// deleteChanRight removes them.
bool SqlLogDatabase::deleteRole(const RoleInfo &filter)
{
    return store::deleteRows(m_db, QStringLiteral("table_role"),
        nameFilter(filter.id, filter.name, sizeof filter.name), where("deleteRole"));
}

void SqlLogDatabase::freeRoles(RoleInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

bool SqlLogDatabase::deleteChanRight(const ChanRightDBInfo &filter)
{
    SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    if (filter.type > 0)
        conditions.add(QStringLiteral("type=?"), filter.type);
    // Here 0 is a real value, the column default for an entry not tied to a role or user, so a
    // negative number is what leaves the condition out. Role 2 with userid -1 gives " where
    // roleid=?", while userid 0 adds "and userid=?" and narrows the delete. The caller must
    // therefore set both fields on purpose.
    if (filter.roleid >= 0)
        conditions.add(QStringLiteral("roleid=?"), filter.roleid);
    if (filter.userid >= 0)
        conditions.add(QStringLiteral("userid=?"), filter.userid);
    const QString sql = QStringLiteral("delete from table_chanright") + conditions.clause();
    // Prints the statement with its question marks; the bound values do not appear.
    qDebug().noquote() << "----SqlLogDatabase::deleteChanRight----" << sql;
    return store::run(m_db, sql, conditions.values(), where("deleteChanRight"));
}

void SqlLogDatabase::clearRecordTables()
{
    if (!store::isOpen(m_db))
        return;
    // An empty filter stands for every row. Users, roles and the remembered login are not in the
    // list, so accounts survive. The results are not checked, so a failure on one table does not
    // keep the others from being emptied.
    for (const char *table : {"table_chanright", "table_download", "table_keep", "table_log",
             "table_mark", "table_searchlog"})
        store::deleteRows(m_db, QLatin1String(table), SqlFilter(), where("clearRecordTables"));
}

// ---- Playback marks

void SqlLogDatabase::addMark(const MarkDBInfo &mark)
{
    // A mark is identified by device, channel and time. A second one at the same moment is dropped
    // even when its text differs, so this call cannot change an existing mark.
    if (isMarkExist(mark))
        return;
    store::insert(m_db, QStringLiteral("table_mark"),
        QStringLiteral("insert into table_mark (devid,chanid,time,mark) values (?,?,?,?)"),
        {mark.devid, mark.chanid, fieldText(mark.time), fieldText(mark.mark)}, where("addMark"));
}

bool SqlLogDatabase::isMarkExist(const MarkDBInfo &mark)
{
    return store::hasRow(m_db,
        QStringLiteral("select * from table_mark where devid=? and chanid=? and time=?"),
        {mark.devid, mark.chanid, fieldText(mark.time)}, where("isMarkExist"));
}

int SqlLogDatabase::getMarks(const MarkDBInfo &filter, MarkDBInfo **rows, int *count)
{
    SqlFilter conditions = idAndDevice(filter.id, filter.devid);
    // Channel and time count only beside an id or a device, because channel numbers repeat from
    // one device to the next.
    if (!conditions.isEmpty()) {
        if (filter.chanid > 0)
            conditions.add(QStringLiteral("chanid=?"), filter.chanid);
        // The time is matched as a prefix: given only up to the day, it finds all marks of that
        // day. The escape clause names the backslash that likePrefix puts before typed wildcards.
        const QString time = fieldText(filter.time);
        if (!time.isEmpty())
            conditions.add(QStringLiteral("time like ? escape '\\'"), likePrefix(time));
    }
    return store::fetch(m_db, QStringLiteral("table_mark"), conditions, QString(), rows, count,
        where("getMarks"), [](const QSqlQuery &query, MarkDBInfo &mark) {
            mark.id = intAt(query, 0);
            mark.devid = intAt(query, 1);
            mark.chanid = intAt(query, 2);
            textAt(query, 3, mark.time);
            textAt(query, 4, mark.mark);
        });
}

bool SqlLogDatabase::deleteMark(const MarkDBInfo &filter)
{
    SqlFilter conditions = idAndDevice(filter.id, filter.devid);
    if (!conditions.isEmpty()) {
        if (filter.chanid >= 1)
            conditions.add(QStringLiteral("chanid=?"), filter.chanid);
        const QString time = fieldText(filter.time);
        if (!time.isEmpty()) {
            // From one minute before to two minutes after the moment; a malformed moment
            // gives empty bounds, which match only marks without a time.
            const QDateTime moment = store::storeTime(time);
            // One condition carries two placeholders, so its two values must stand in the same
            // order. For a mark at 10:00:00 the bounds are 09:59:00 and 10:02:00, both included,
            // so near neighbours on the same channel go with it.
            conditions.add(QStringLiteral("time>=? and time<=?"),
                {store::storeTimeText(moment.addSecs(-60)),
                    store::storeTimeText(moment.addSecs(120))});
        }
    }
    return store::deleteRows(m_db, QStringLiteral("table_mark"), conditions, where("deleteMark"));
}

// ---- Search history

void SqlLogDatabase::addSearchLog(const SearchLogDBInfo &search)
{
    // All fields except mark decide whether a search is already known; repeating it with another
    // mark text keeps the first row.
    if (isSearchLogExist(search))
        return;
    store::insert(m_db, QStringLiteral("table_searchlog"),
        QStringLiteral("insert into table_searchlog (devid,chanid,tmbegin,tmend,alarmtype,"
            "dealtype,mark) values (?,?,?,?,?,?,?)"),
        {search.devid, search.chanid, fieldText(search.tmbegin), fieldText(search.tmend),
            search.alarmtype, search.dealtype, fieldText(search.mark)},
        where("addSearchLog"));
}

bool SqlLogDatabase::isSearchLogExist(const SearchLogDBInfo &search)
{
    return store::hasRow(m_db,
        QStringLiteral("select * from table_searchlog where devid=? and chanid=? and tmbegin=? "
            "and tmend=? and alarmtype=? and dealtype=?"),
        {search.devid, search.chanid, fieldText(search.tmbegin), fieldText(search.tmend),
            search.alarmtype, search.dealtype}, where("isSearchLogExist"));
}

// Each call builds its conditions with searchLogFilter, the same as deleteSearchLog, so a filter
// shown here picks the same rows there.
int SqlLogDatabase::getSearchLogs(const SearchLogDBInfo &filter, SearchLogDBInfo **rows,
    int *count)
{
    return store::fetch(m_db, QStringLiteral("table_searchlog"), searchLogFilter(filter),
        QString(), rows, count, where("getSearchLogs"),
        [](const QSqlQuery &query, SearchLogDBInfo &search) {
            search.id = intAt(query, 0);
            search.devid = intAt(query, 1);
            search.chanid = intAt(query, 2);
            textAt(query, 3, search.tmbegin);
            textAt(query, 4, search.tmend);
            search.alarmtype = intAt(query, 5);
            search.dealtype = intAt(query, 6);
            textAt(query, 7, search.mark);
        });
}

bool SqlLogDatabase::deleteSearchLog(const SearchLogDBInfo &filter)
{
    return store::deleteRows(m_db, QStringLiteral("table_searchlog"), searchLogFilter(filter),
        where("deleteSearchLog"));
}

// ---- Finished downloads

void SqlLogDatabase::addDownload(const DownloadDBInfo &download)
{
    // Device, channel, start and stop identify a download. The same stretch saved again under
    // another name or path is not recorded a second time.
    if (isDownloadExist(download))
        return;
    store::insert(m_db, QStringLiteral("table_download"),
        QStringLiteral("insert into table_download (name,time,start,stop,pos,chanid,devid,path) "
            "values (?,?,?,?,?,?,?,?)"),
        {fieldText(download.name), fieldText(download.time), download.start, download.stop,
            download.pos, download.chanid, download.devid, fieldText(download.path)},
        where("addDownload"));
}

bool SqlLogDatabase::isDownloadExist(const DownloadDBInfo &download)
{
    return store::hasRow(m_db,
        QStringLiteral("select * from table_download where chanid=? and devid=? and start=? "
            "and stop=?"),
        {download.chanid, download.devid, download.start, download.stop}, where("isDownloadExist"));
}

int SqlLogDatabase::getDownloads(const DownloadDBInfo &filter, DownloadDBInfo **rows, int *count)
{
    SqlFilter conditions = idAndDevice(filter.id, filter.devid);
    // The channel narrows only a given row or device. deleteDownload differs: there a channel
    // counts by itself.
    if (!conditions.isEmpty() && filter.chanid > 0)
        conditions.add(QStringLiteral("chanid=?"), filter.chanid);
    return store::fetch(m_db, QStringLiteral("table_download"), conditions, QString(), rows,
        count, where("getDownloads"), [](const QSqlQuery &query, DownloadDBInfo &download) {
            download.id = intAt(query, 0);
            textAt(query, 1, download.name);
            textAt(query, 2, download.time);
            download.start = intAt(query, 3);
            download.stop = intAt(query, 4);
            download.pos = intAt(query, 5);
            download.chanid = intAt(query, 6);
            download.devid = intAt(query, 7);
            textAt(query, 8, download.path);
        });
}

bool SqlLogDatabase::deleteDownload(const DownloadDBInfo &filter)
{
    // Each condition stands on its own, so a delete without an id removes only the rows it
    // names instead of every finished download.
    SqlFilter conditions = idAndDevice(filter.id, filter.devid);
    if (filter.chanid > 0)
        conditions.add(QStringLiteral("chanid=?"), filter.chanid);
    // A start or stop of 0 is left out of the conditions. Device 7 with start 100 and stop 200
    // gives three conditions, and a row must meet all of them.
    if (filter.start > 0)
        conditions.add(QStringLiteral("start=?"), filter.start);
    if (filter.stop > 0)
        conditions.add(QStringLiteral("stop=?"), filter.stop);
    return store::deleteRows(m_db, QStringLiteral("table_download"), conditions,
        where("deleteDownload"));
}

// ---- Kept files

int SqlLogDatabase::getKeeps(const KeepDBInfo &filter, KeepDBInfo **rows, int *count)
{
    // Only the id is looked at; a name, time or path in the filter has no effect on the list.
    SqlFilter conditions;
    if (filter.id > 0)
        conditions.add(QStringLiteral("id=?"), filter.id);
    return store::fetch(m_db, QStringLiteral("table_keep"), conditions, QString(), rows, count,
        where("getKeeps"), [](const QSqlQuery &query, KeepDBInfo &keep) {
            keep.id = intAt(query, 0);
            textAt(query, 1, keep.name);
            textAt(query, 2, keep.time);
            textAt(query, 3, keep.path);
        });
}

bool SqlLogDatabase::deleteKeep(const KeepDBInfo &filter)
{
    SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    // The path must match exactly, and when an id is given too, both have to fit the same row.
    // Only the table row is deleted here, not the file at that path.
    conditions.addText(QStringLiteral("path=?"), fieldText(filter.path));
    return store::deleteRows(m_db, QStringLiteral("table_keep"), conditions, where("deleteKeep"));
}

// Overloaded by record type, so the pointer type picks the right release. Pass the array and the
// count exactly as getLogs gave them, and do not use the rows afterwards.
void SqlLogDatabase::freeBuffer(LogDBInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

void SqlLogDatabase::freeBuffer(MarkDBInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

void SqlLogDatabase::freeBuffer(SearchLogDBInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

void SqlLogDatabase::freeBuffer(DownloadDBInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

void SqlLogDatabase::freeBuffer(KeepDBInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

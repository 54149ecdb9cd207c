/*
 * Stores organisations, persons and visits in three tables of one SQLite file, behind a single
 * instance that release can end and instance can make anew. Organisations form a tree through
 * parentId, and persons point to one by its orgId; these numbers are kept apart from each table's
 * own row id. Callers get a free number from getNextOrgId or getNextPersonId and pass it in when
 * adding. A visit holds its own copy of the visitor's details, so it stays complete when the
 * person is deleted. Most organisation and person calls run through guestRun, visits straight
 * through the store helpers.
 */
#include "Database/SqlVisitorDatabase.h"

#include "Database/StoreCommon.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstring>

using store::fieldText;
using store::intAt;
using store::SqlFilter;
using store::textAt;

const char *const SqlVisitorDatabase::kFileName = "db_vistor.db";
const char *const SqlVisitorDatabase::kConnectionName = "sqlite_vistor";

namespace {

SqlVisitorDatabase *g_instance = nullptr;

QString where(const char *operation)
{
    return QStringLiteral("SqlVisitorDatabase::") + QLatin1String(operation);
}

// Runs a statement; a failure also gets the line the profile pages' logs look for.
bool guestRun(QSqlDatabase &db, const QString &sql, const QVariantList &values,
    const char *operation, QSqlQuery *query = nullptr)
{
    // Callers that read rows pass their own query; the rest use the local one. The error text
    // below has to come from the very statement that ran, hence the single reference to either.
    QSqlQuery local(db);
    QSqlQuery &statement = query ? *query : local;
    if (store::run(db, sql, values, where(operation), &statement))
        return true;
    qDebug().noquote() << "guest_db_error:" << statement.lastError().text();
    return false;
}

void appendOrgs(QSqlQuery &query, QList<OrgInfo> &orgs)
{
    // Column 0 is the row's own id and is skipped. Rows are added to whatever the list already
    // holds.
    while (query.next()) {
        OrgInfo org;
        org.orgId = intAt(query, 1);
        org.parentId = intAt(query, 2);
        org.name = query.value(3).toString();
        orgs.append(org);
    }
}

// The largest of a column (never below 0) plus one.
int nextNumber(QSqlDatabase &db, const QString &sql, const char *operation)
{
    QSqlQuery query(db);
    // A failed query also gives 1, so that result alone does not prove the table empty.
    if (!store::run(db, sql, {}, where(operation), &query) || !query.next())
        return 1;
    // On an empty table max() still returns one row, holding null, which counts as 0 and gives 1.
    // A largest value of 7 gives 8, and one of -5 gives 1.
    return std::max(0, intAt(query, 0)) + 1;
}

// Reads the columns that the single lookup and the list by organisation share. The feature values
// and the picture path are left to the caller.
void fillPersonBasics(const QSqlQuery &query, PersonDBInfo &person)
{
    person.personId = intAt(query, 1);
    textAt(query, 2, person.name);
    person.sex = intAt(query, 3);
    person.org = intAt(query, 4);
    person.type = intAt(query, 5);
    textAt(query, 6, person.certificate);
    textAt(query, 7, person.company);
}

} // namespace

// Unlike instance, this creates and opens nothing: the result is null before the first instance
// call and after release.
SqlVisitorDatabase *SqlVisitorDatabase::existing()
{
    return g_instance;
}

// A new object opens the file and creates the tables in its constructor; one found closed is only
// reopened.
SqlVisitorDatabase *SqlVisitorDatabase::instance()
{
    if (!g_instance)
        g_instance = new SqlVisitorDatabase;
    else if (!store::isOpen(g_instance->m_db))
        g_instance->openDatabase(QString());
    return g_instance;
}

void SqlVisitorDatabase::release()
{
    // Pointers obtained earlier are invalid from here on. Clearing the variable lets the next
    // instance call build a new object, and calling release twice does no harm.
    delete g_instance;
    g_instance = nullptr;
}

SqlVisitorDatabase::SqlVisitorDatabase()
{
    // Opening has to come first, because createTables gives up on a closed connection.
    openDatabase(QString());
    createTables();
}

SqlVisitorDatabase::~SqlVisitorDatabase()
{
    closeDatabase();
}

bool SqlVisitorDatabase::openDatabase(const QString &fileName)
{
    return store::openConnection(m_db, QLatin1String(kConnectionName),
        fileName.isEmpty() ? QLatin1String(kFileName) : fileName);
}

void SqlVisitorDatabase::openDatabase()
{
    openDatabase(QString());
}

void SqlVisitorDatabase::closeDatabase()
{
    store::closeConnection(m_db, QLatin1String(kConnectionName));
}

// The result depends on the person and visit tables alone; the index and orgtable do not affect
// it. The index names vistorInfoTable, so it has to follow that table.
bool SqlVisitorDatabase::createTables()
{
    if (!store::isOpen(m_db))
        return false;
    const QString op = where("createTables");
    const bool persons = store::run(m_db,
        QStringLiteral("create table if not exists table_person (id integer primary key "
            "autoincrement,personId integer,name varchar(64) not null,sex integer not null,org "
            "integer not null,type integer not null,certificate varchar(64) not null,company "
            "varchar(255) not null default '',characterCode BLOB,picturePath varchar(512),mark "
            "varchar(255) default '')"),
        {}, op);
    const bool visits = store::run(m_db,
        QStringLiteral("create table if not exists vistorInfoTable (id integer primary key "
            "autoincrement,personId integer,name varchar(32),sex integer,type integer,"
            "certificate varchar(64),company varchar(255) default '',tovistorName varchar(32) "
            "default '',passReason integer default '',visitReason varchar(512) default '',"
            "visitTime varchar(32),picturePath varchar(256))"),
        {}, op);
    // Visits are listed and ranged by their time; an older file gains the index at open.
    store::run(m_db,
        QStringLiteral("create index if not exists index_visitor_visittime on vistorInfoTable "
            "(visitTime)"),
        {}, op);
    store::run(m_db,
        QStringLiteral("create table if not exists orgtable (id integer primary key "
            "autoincrement,orgId integer,parentId integer,name varchar(128) not null,note "
            "varchar(128))"),
        {}, op);
    return persons && visits;
}

// ---- Organisations

int SqlVisitorDatabase::addOrg(const QString &name, int orgId, int parentId)
{
    return guestRun(m_db,
               QStringLiteral("insert into orgtable(orgId,parentId,name) "
                   "values(:orgid,:parentid,:name)"),
               {orgId, parentId, name}, "addOrg")
        ? 0 : -1;
}

// Deletes the whole subtree, not just one row. Persons assigned to a deleted organisation stay in
// table_person and keep its number.
int SqlVisitorDatabase::deleteOrg(int orgId)
{
    QList<int> path;
    return deleteOrgBelow(orgId, path);
}

// Goes depth first, so an organisation's row is deleted after those below it. The result covers
// only the organisation's own row; failures further down are not passed up.
int SqlVisitorDatabase::deleteOrgBelow(int orgId, QList<int> &path)
{
    // A tree stored with a loop would otherwise recurse without end.
    path.append(orgId);
    // The children are collected into a list first, so no select is still stepping through
    // orgtable while its rows are deleted.
    QList<OrgInfo> children;
    getChildOrgs(children, orgId);
    for (const OrgInfo &child : children) {
        // The path holds the organisations from the starting one down to this one. If 1 is the
        // parent of 2 and 2 the parent of 1, deleting 1 visits 2, skips 1 there because it is on
        // the path, then deletes 2 and finally 1.
        if (!path.contains(child.orgId))
            deleteOrgBelow(child.orgId, path);
    }
    path.removeLast();
    return guestRun(m_db, QStringLiteral("delete from orgtable where orgId = :id"), {orgId},
               "deleteOrg")
        ? 0 : -1;
}

void SqlVisitorDatabase::getOrgs(QList<OrgInfo> &orgs)
{
    QSqlQuery query(m_db);
    if (guestRun(m_db, QStringLiteral("select * from orgtable order by id"), {}, "getOrgs",
            &query))
        appendOrgs(query, orgs);
}

// Gives direct children only; deleteOrgBelow reaches deeper levels by calling it once per
// organisation.
void SqlVisitorDatabase::getChildOrgs(QList<OrgInfo> &orgs, int parentId)
{
    QSqlQuery query(m_db);
    if (guestRun(m_db, QStringLiteral("select * from orgtable where parentId = :pid"),
            {parentId}, "getChildOrgs", &query))
        appendOrgs(query, orgs);
}

// Nothing is reserved: two calls with no addOrg between them give the same number.
int SqlVisitorDatabase::getNextOrgId()
{
    return nextNumber(m_db, QStringLiteral("select max(orgId) from orgtable"), "getNextOrgId");
}

// ---- Persons

int SqlVisitorDatabase::addPerson(const PersonDBInfo &person, int featureCount)
{
    // The count decides how many bytes are read from person.feature below, so it is checked before
    // any of them are touched.
    if (featureCount < 0 || featureCount > PersonDBInfo::kMaxFeatureValues) {
        qDebug().noquote() << "guest_db_error:"
                           << QStringLiteral("feature of %1 values").arg(featureCount);
        return -1;
    }
    // The floats are stored as raw bytes: a count of 4 stores 16 bytes.
    const QByteArray feature(reinterpret_cast<const char *>(person.feature),
        int(sizeof(float)) * featureCount);
    return guestRun(m_db,
               QStringLiteral("insert into table_person (personId,name,sex,org,type,"
                   "certificate,company,characterCode,picturePath) VALUES(:personid, :name, "
                   ":sex, :org, :type, :certificate, :company, :characterCode, :picturePath )"),
               {person.personId, fieldText(person.name), person.sex, person.org, person.type,
                   fieldText(person.certificate), fieldText(person.company), feature,
                   fieldText(person.picturePath)},
               "addPerson")
        ? 0 : -1;
}

// The table does not force personId to be unique, so this removes every row with that number. A
// number that no row has still gives 0, as the statement itself succeeds.
int SqlVisitorDatabase::deletePerson(int personId)
{
    return guestRun(m_db, QStringLiteral("delete from table_person where personId = :id"),
               {personId}, "deletePerson")
        ? 0 : -1;
}

bool SqlVisitorDatabase::getPersonById(PersonDBInfo &person, int personId)
{
    // Should several rows share the number, the one added first is taken.
    QSqlQuery query(m_db);
    if (!guestRun(m_db,
            QStringLiteral("select * from table_person where personId = ? order by id limit 1"),
            {personId}, "getPersonById", &query)
        || !query.next())
        return false;
    fillPersonBasics(query, person);
    // Values beyond the stored ones keep what the caller's record held.
    const QByteArray feature = query.value(8).toByteArray();
    // Copying the smaller of the two sizes keeps a longer stored value from running past the
    // array. A stored value of 16 bytes replaces the first four floats, and an empty one replaces
    // none.
    std::memcpy(person.feature, feature.constData(),
        std::min(size_t(feature.size()), sizeof(person.feature)));
    textAt(query, 9, person.picturePath);
    return true;
}

// An organisation without persons gives 0 and adds nothing to the list; -1 means that the query
// failed.
int SqlVisitorDatabase::getPersonsByOrg(QList<PersonDBInfo> &persons, int org)
{
    QSqlQuery query(m_db);
    if (!guestRun(m_db, QStringLiteral("select * from table_person where org = :org"), {org},
            "getPersonsByOrg", &query))
        return -1;
    while (query.next()) {
        // The record is appended first and filled in place. Its feature values and picture path
        // stay as a new PersonDBInfo has them, so getPersonById is needed for those.
        persons.append(PersonDBInfo());
        fillPersonBasics(query, persons.last());
    }
    return 0;
}

// The number of a deleted person can come back: with persons 1, 2 and 3, deleting 3 makes 3 the
// next number again.
int SqlVisitorDatabase::getNextPersonId()
{
    return nextNumber(m_db, QStringLiteral("select max(personId) from table_person"),
        "getNextPersonId");
}

// ---- Visits

void SqlVisitorDatabase::addVisitor(const VisitorRegisterInfo &visit)
{
    // Nothing is returned, so the caller cannot tell whether the visit was stored.
    store::run(m_db,
        QStringLiteral("INSERT INTO vistorInfoTable( personId, name, sex, type, certificate, "
            "company, tovistorName, passReason, visitReason, visitTime,picturePath) "
            "VALUES(:personId, :name, :sex, :type, :certificate, :company, :tovistorName, "
            ":passReason, :visitReason, :visitTime, :picturePath)"),
        {visit.personId, fieldText(visit.name), visit.sex, visit.type,
            fieldText(visit.certificate), fieldText(visit.company), fieldText(visit.tovistorName),
            visit.passReason, fieldText(visit.visitReason), fieldText(visit.visitTime),
            fieldText(visit.picturePath)},
        where("addVisitor"));
}

int SqlVisitorDatabase::getVisitors(const VisitorDBInfo &filter, VisitorDBInfo **rows,
    int *count)
{
    SqlFilter conditions;
    conditions.addPositive(QStringLiteral("id=?"), filter.id);
    conditions.addText(QStringLiteral("name=?"), fieldText(filter.name));
    conditions.addPositive(QStringLiteral("passReason=?"), filter.passReason);
    // Both limits are inclusive and compared as text, since visitTime is a varchar. This matches
    // the order of time only if all values share one zero-padded form: "09:30" sorts before
    // "10:00", but "9:30" sorts after it.
    conditions.addText(QStringLiteral("visitTime>=?"), fieldText(filter.tmbegin));
    conditions.addText(QStringLiteral("visitTime<=?"), fieldText(filter.tmend));
    // The leading space is needed because the text is joined directly to the end of the
    // conditions.
    const QString order = QStringLiteral(" order by visitTime desc");
    qDebug().noquote() << QStringLiteral("select * from vistorInfoTable") + conditions.clause()
            + order;
    return store::fetch(m_db, QStringLiteral("vistorInfoTable"), conditions, order, rows, count,
        where("getVisitors"), [](const QSqlQuery &query, VisitorDBInfo &visit) {
            // Only these five fields are read from the row; personId, certificate, company and the
            // rest of the visit are not passed on. The positions follow vistorInfoTable in
            // createTables.
            visit.id = intAt(query, 0);
            textAt(query, 2, visit.name);
            visit.passReason = intAt(query, 8);
            textAt(query, 9, visit.visitReason);
            textAt(query, 10, visit.visitTime);
        });
}

void SqlVisitorDatabase::freeQueryBuffer(VisitorDBInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

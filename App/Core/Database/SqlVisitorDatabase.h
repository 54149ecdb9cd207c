#pragma once

#include "Records/OrgInfo.h"
#include "Records/PersonDBInfo.h"
#include "Records/VisitorDBInfo.h"
#include "Records/VisitorRegisterInfo.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The store of "db_vistor.db": the organisation tree, the persons of the guest lists and the
// blacklist with their face features, and the visits registered at the gate. Used as the
// process-wide object and as a page's own member; both share one connection, so a close by
// one is followed by a reopen in the other before its next use. GUI thread only.
class SqlVisitorDatabase
{
public:
    static const char *const kFileName;
    static const char *const kConnectionName;

    static SqlVisitorDatabase *instance();
    // The object when it exists, without ever making one (teardown paths use it).
    static SqlVisitorDatabase *existing();
    static void release();

    SqlVisitorDatabase();
    ~SqlVisitorDatabase();

    bool openDatabase(const QString &fileName);
    void openDatabase();
    void closeDatabase();
    bool createTables();

    // Organisations.
    int addOrg(const QString &name, int orgId, int parentId);
    // Removes the organisation and everything below it, deepest first.
    int deleteOrg(int orgId);
    void getOrgs(QList<OrgInfo> &orgs);
    void getChildOrgs(QList<OrgInfo> &orgs, int parentId);
    int getNextOrgId();

    // Persons; only the first `featureCount` feature values are stored.
    int addPerson(const PersonDBInfo &person, int featureCount);
    int deletePerson(int personId);
    bool getPersonById(PersonDBInfo &person, int personId);
    int getPersonsByOrg(QList<PersonDBInfo> &persons, int org);
    int getNextPersonId();

    // Visits.
    void addVisitor(const VisitorRegisterInfo &visit);
    int getVisitors(const VisitorDBInfo &filter, VisitorDBInfo **rows, int *count);
    static void freeQueryBuffer(VisitorDBInfo *rows, int count);

private:
    SqlVisitorDatabase(const SqlVisitorDatabase &) = delete;
    SqlVisitorDatabase &operator=(const SqlVisitorDatabase &) = delete;

    int deleteOrgBelow(int orgId, QList<int> &path);

    QSqlDatabase m_db;
};

#pragma once

// Shared by the profile page's tests: a fresh "db_vistor.db" in the working folder, the
// organisations and persons written through the store and read back on a connection of the
// test's own, the messages the page shows (through the message box's test hook), and the
// scripted face engine behind the real facade.

#include "RegistryTestSupport.h"
#include "VisitorGateTestSupport.h"

#include "CCommon.h"
#include "Database/SqlVisitorDatabase.h"
#include "Database/StoreCommon.h"
#include "Managers/MessageCenter.h"
#include "Records/PersonDBInfo.h"
#include "Widgets/NMessageBox.h"

#include <QByteArray>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace profiletest {

// Every message shown, in order; each box is answered with `answer`.
struct Messages
{
    QStringList texts;
    QList<int> masks;
    int answer = NMessageBox::Ok;

    void install()
    {
        NMessageBox::setTestHook([this](const QString &text, int mask, const QString &, int) {
            texts << text;
            masks << mask;
            return answer;
        });
    }
    static void uninstall() { NMessageBox::setTestHook({}); }
};

inline void freshStore()
{
    SqlVisitorDatabase::release();
    QFile::remove(QLatin1String(SqlVisitorDatabase::kFileName));
    SqlVisitorDatabase::instance();
}

inline void addOrg(int orgId, int parentId, const QString &name)
{
    SqlVisitorDatabase::instance()->addOrg(name, orgId, parentId);
}

inline bool addPerson(int personId, int org, const QString &name, int sex = 0,
                      const QString &picturePath = QString())
{
    auto person = std::make_unique<PersonDBInfo>();
    person->personId = personId;
    person->org = org;
    person->sex = sex;
    person->type = 1;
    store::setFieldText(person->name, name);
    store::setFieldText(person->certificate, QStringLiteral("ID-%1").arg(personId));
    store::setFieldText(person->company, QStringLiteral("Unit %1").arg(personId));
    store::setFieldText(person->picturePath, picturePath);
    return SqlVisitorDatabase::instance()->addPerson(*person, 0) == 0;
}

struct PersonRow
{
    int personId = 0;
    QString name;
    int sex = 0;
    int org = 0;
    int type = 0;
    QString certificate;
    QString company;
    QByteArray characterCode;
    QString picturePath;
};

// The rows of a table of "db_vistor.db", read on a second connection.
inline QList<PersonRow> personRows()
{
    QList<PersonRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("profile-test-reader"));
        db.setDatabaseName(QLatin1String(SqlVisitorDatabase::kFileName));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("select personId, name, sex, org, type, certificate, "
                                      "company, characterCode, picturePath from table_person "
                                      "order by id"));
            while (query.next()) {
                PersonRow row;
                row.personId = query.value(0).toInt();
                row.name = query.value(1).toString();
                row.sex = query.value(2).toInt();
                row.org = query.value(3).toInt();
                row.type = query.value(4).toInt();
                row.certificate = query.value(5).toString();
                row.company = query.value(6).toString();
                row.characterCode = query.value(7).toByteArray();
                row.picturePath = query.value(8).toString();
                rows.append(row);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("profile-test-reader"));
    return rows;
}

// "orgId parentId name" for every organisation row, in store order.
inline QStringList orgRows()
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("profile-test-orgs"));
        db.setDatabaseName(QLatin1String(SqlVisitorDatabase::kFileName));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("select orgId, parentId, name from orgtable order by id"));
            while (query.next())
                rows << QStringLiteral("%1 %2 %3")
                            .arg(query.value(0).toInt())
                            .arg(query.value(1).toInt())
                            .arg(query.value(2).toString());
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("profile-test-orgs"));
    return rows;
}

// The facade over the scripted face engine; each test sets the engine's answers.
inline void installFaceEngine(int featureSize = 128, int extractResult = 1)
{
    visitortest::ScriptedFaceEngine::featureSize() = featureSize;
    visitortest::ScriptedFaceEngine::extractResult() = extractResult;
    visitortest::ScriptedFaceEngine::extractions().clear();
    registrytest::installEngine<visitortest::ScriptedFaceEngine>();
    CCommon::instance();
}

inline void tearDown()
{
    Messages::uninstall();
    MessageCenter::destroyInstance();
    SqlVisitorDatabase::release();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
    QFile::remove(QLatin1String(SqlVisitorDatabase::kFileName));
}

// What every profile test starts from and ends with: a fresh store and the message hook.
struct Session
{
    std::unique_ptr<Messages> messages;

    void start()
    {
        freshStore();
        messages = std::make_unique<Messages>();
        messages->install();
    }
    void stop()
    {
        tearDown();
        messages.reset();
    }
};

} // namespace profiletest

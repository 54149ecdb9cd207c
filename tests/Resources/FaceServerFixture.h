#pragma once

// What the face-server page tests share: the device registration fixture (fake engine behind
// the real facade, message boxes recorded), a fresh "db_faceserver.db", login replies of the
// face-server manager and a second connection that reads the store back.

#include "DeviceRegistrationFixture.h"

#include "Database/SqlVerifyServDatabase.h"
#include "Managers/FaceCompareDataManager.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/stat.h>

namespace faceservertest {

inline intptr_t managerTag()
{
    return reinterpret_cast<intptr_t>(FaceCompareDataManager::instance());
}

// The manager's 908 reply for that server: a handle on success, else a failure code.
inline void deliverLogin(const QString &ip, int port, int handle, int result = 0)
{
    Korv_Proto_t r = facadetest::record(LOT_FServer_Login);
    r.result = result;
    r.param1 = handle;
    r.count = port;
    r.value = managerTag();
    std::strncpy(r.text1, ip.toUtf8().constData(), sizeof r.text1 - 1);
    std::strcpy(r.text2, "face-user");
    std::strcpy(r.text3, "Face-secret");
    registrytest::deliver(r);
    // The queued status signals reach the pages.
    QCoreApplication::processEvents();
}

// The posted records of that id; the library search blocks of logins are given back.
inline std::vector<Korv_Proto_t> takePosted(int id)
{
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : registrytest::engine()->takePosted()) {
        if (r.id == id)
            out.push_back(r);
        if (r.id == LOT_FServer_SearchGroups)
            delete[] static_cast<char *>(r.rects);
    }
    return out;
}

struct FaceServerFixture : DeviceRegistrationFixture
{
    // An empty store of that file name, as the program opens it.
    void freshStore()
    {
        QSqlDatabase::database(QLatin1String(SqlVerifyServDatabase::kConnectionName), false)
            .close();
        const QString file = QLatin1String(SqlVerifyServDatabase::kFileName);
        ::chmod(QFile::encodeName(file).constData(), 0600);
        QFile::remove(file);
        SqlVerifyServDatabase::instance()->createTables();
        messages.clear();
        answer = NMessageBox::Ok;
    }

    // Every server the manager lists is logged out, so each case starts with none.
    void logoutAll(const QList<QPair<QString, int>> &servers)
    {
        for (const auto &server : servers)
            FaceCompareDataManager::instance()->logoutServer(server.first, server.second);
        takePosted(0);
    }

    static VerifyServerInfo addServer(const QString &name, const QString &ip, int port,
                                      const QString &mark = QString())
    {
        VerifyServerInfo server;
        server.name = name;
        server.ip = ip;
        server.port = port;
        server.user = QStringLiteral("face-user");
        server.pass = QStringLiteral("Face-secret");
        server.mark = mark;
        SqlVerifyServDatabase::instance()->addVerifyServer(server);
        return server;
    }

    static void bindChannel(int serverId, const QString &device, int channel)
    {
        VerifyServerChannel binding;
        binding.name = QStringLiteral("cam %1").arg(device);
        binding.device = device;
        binding.channel = channel;
        binding.srctype = 2;
        binding.serverid = serverId;
        SqlVerifyServDatabase::instance()->addVerifyChannel(binding);
    }

    // One column of a table of the store's file, read through a connection of its own.
    static QStringList readBack(const QString &statement)
    {
        QStringList values;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("faceserver_readback"));
            db.setDatabaseName(QLatin1String(SqlVerifyServDatabase::kFileName));
            if (db.open()) {
                QSqlQuery query(db);
                query.exec(statement);
                while (query.next())
                    values << query.value(0).toString();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("faceserver_readback"));
        return values;
    }

    // The store's connection opened again read-only, as SQLite opens a file its user may not
    // write (file modes do not hold back root, who runs the tests here).
    static void makeStoreReadOnly()
    {
        const QString file = QLatin1String(SqlVerifyServDatabase::kFileName);
        ::chmod(QFile::encodeName(file).constData(), 0400);
        QSqlDatabase db =
            QSqlDatabase::database(QLatin1String(SqlVerifyServDatabase::kConnectionName), false);
        db.close();
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }

    static void makeStoreWritable()
    {
        const QString file = QLatin1String(SqlVerifyServDatabase::kFileName);
        QSqlDatabase db =
            QSqlDatabase::database(QLatin1String(SqlVerifyServDatabase::kConnectionName), false);
        db.close();
        db.setConnectOptions(QString());
        ::chmod(QFile::encodeName(file).constData(), 0600);
        db.open();
    }
};

} // namespace faceservertest

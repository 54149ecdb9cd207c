#pragma once

#include "Records/VerifyServerChannel.h"
#include "Records/VerifyServerInfo.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The process-wide store of "db_faceserver.db": face-verification servers and the channels each
// analyses with their face libraries. Lives until the process ends (no release). The file
// holds the servers' passwords, so it is kept readable by its owner alone. GUI thread only.
class SqlVerifyServDatabase
{
public:
    static const char *const kFileName;
    static const char *const kConnectionName;
    // A libraryid BLOB above this is taken as damaged, not as that many libraries.
    static const int kMaxLibraryBytes = 64 * 1024;

    static SqlVerifyServDatabase *instance();

    bool openDatabase(const QString &fileName = QString());
    bool createTables();

    // Servers are unique by address and port, and by name.
    bool addVerifyServer(VerifyServerInfo &server);
    bool modifyVerifyServer(const VerifyServerInfo &server);
    // Leaves the server's channel bindings in place.
    bool deleteVerifyServer(const VerifyServerInfo &filter);
    int getVerifyServers(const VerifyServerInfo &filter, VerifyServerInfo **rows, int *count);
    bool getVerifyServerById(VerifyServerInfo &server, int id);
    static void freeVerifyServers(VerifyServerInfo *rows, int count);
    bool isVerifyServerExist(const VerifyServerInfo &server);

    // Bindings are unique by server, device, channel and source kind.
    bool addVerifyChannel(VerifyServerChannel &channel);
    bool modifyVerifyChannel(const VerifyServerChannel &channel);
    bool deleteVerifyChannel(const VerifyServerChannel &filter);
    int getVerifyChannels(const VerifyServerChannel &filter, VerifyServerChannel **rows,
        int *count);
    static void freeVerifyChannels(VerifyServerChannel *rows, int count);
    bool isVerifyChannelExist(const VerifyServerChannel &channel);

private:
    SqlVerifyServDatabase() = default;
    SqlVerifyServDatabase(const SqlVerifyServDatabase &) = delete;
    SqlVerifyServDatabase &operator=(const SqlVerifyServDatabase &) = delete;

    // The libraryid column: whole 132-byte entries back to back; no libraries is a null value.
    static QVariant libraryBlob(const QList<FaceLibraryRef> &libraries);
    static QList<FaceLibraryRef> librariesOfBlob(const QByteArray &blob);

    QSqlDatabase m_db;
};

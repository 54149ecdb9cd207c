#pragma once

#include "Records/ChanRightDBInfo.h"
#include "Records/DownloadDBInfo.h"
#include "Records/KeepDBInfo.h"
#include "Records/LogDBInfo.h"
#include "Records/MarkDBInfo.h"
#include "Records/RoleInfo.h"
#include "Records/SearchLogDBInfo.h"
#include "Records/UserInfo.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The process-wide store of "db_log.db": the operation log, users and roles, playback marks,
// search history, finished downloads and kept files. GUI thread only. Arrays handed out by
// the get operations belong to the caller until given back to the matching free operation.
class SqlLogDatabase
{
public:
    static const char *const kFileName;
    static const char *const kConnectionName;

    static SqlLogDatabase *instance();
    // The object when it exists, without ever making one (teardown paths use it).
    static SqlLogDatabase *existing();
    static void release();

    bool openDatabase(const QString &fileName = QString());
    bool createTables();

    // Operation log.
    void addLog(LogDBInfo &log);
    int getLogs(const LogDBInfo &filter, LogDBInfo **rows, int *count);
    bool setLogFavorite(const LogDBInfo &log);

    // Users and roles. No operation returns a password or its hash.
    // The one-argument forms take the password from `user.password` (a text the field can
    // hold); the others take the typed text whole.
    bool addUser(UserInfo &user);
    bool addUser(UserInfo &user, const QString &password);
    bool isUserExist(const UserInfo &user);
    bool hasUserName(const QString &name);
    bool checkUserPassword(const QString &name, const QString &password);
    int getUsers(const UserInfo &filter, UserInfo **rows, int *count);
    // Without a new password the stored hash stays; an empty new password is a password.
    bool modifyUser(const UserInfo &user);
    bool modifyUser(const UserInfo &user, const std::optional<QString> &newPassword);
    bool modifyUserRightByRole(int right, int roleId);
    bool deleteUser(const UserInfo &filter);
    static void freeUsers(UserInfo *rows, int count);

    bool addRole(RoleInfo &role);
    bool isRoleExist(const RoleInfo &role);
    bool hasRoleName(const QString &name);
    int getRoles(const RoleInfo &filter, RoleInfo **rows, int *count);
    bool modifyRole(const RoleInfo &role);
    bool deleteRole(const RoleInfo &filter);
    static void freeRoles(RoleInfo *rows, int count);

    // The remembered login. Only a salted hash of the workstation's token is kept, bound to
    // the user's id and stored password, so a changed password or a deleted user ends it.
    // Remembering gives a fresh 32-byte token for the first user of that name (empty when
    // there is none) and forgets every older one.
    QByteArray rememberUser(const QString &name);
    bool checkRememberedUser(const QString &name, const QByteArray &token);
    void forgetRememberedUser(const QString &name);

    bool deleteChanRight(const ChanRightDBInfo &filter);
    void clearRecordTables();

    // Playback marks.
    void addMark(const MarkDBInfo &mark);
    bool isMarkExist(const MarkDBInfo &mark);
    int getMarks(const MarkDBInfo &filter, MarkDBInfo **rows, int *count);
    bool deleteMark(const MarkDBInfo &filter);

    // Search history.
    void addSearchLog(const SearchLogDBInfo &search);
    bool isSearchLogExist(const SearchLogDBInfo &search);
    int getSearchLogs(const SearchLogDBInfo &filter, SearchLogDBInfo **rows, int *count);
    bool deleteSearchLog(const SearchLogDBInfo &filter);

    // Finished downloads.
    void addDownload(const DownloadDBInfo &download);
    bool isDownloadExist(const DownloadDBInfo &download);
    int getDownloads(const DownloadDBInfo &filter, DownloadDBInfo **rows, int *count);
    bool deleteDownload(const DownloadDBInfo &filter);

    // Kept files.
    int getKeeps(const KeepDBInfo &filter, KeepDBInfo **rows, int *count);
    bool deleteKeep(const KeepDBInfo &filter);

    static void freeBuffer(LogDBInfo *rows, int count);
    static void freeBuffer(MarkDBInfo *rows, int count);
    static void freeBuffer(SearchLogDBInfo *rows, int count);
    static void freeBuffer(DownloadDBInfo *rows, int count);
    static void freeBuffer(KeepDBInfo *rows, int count);

private:
    SqlLogDatabase() = default;
    SqlLogDatabase(const SqlLogDatabase &) = delete;
    SqlLogDatabase &operator=(const SqlLogDatabase &) = delete;

    bool storePassword(int userId, const QString &password);
    // The id and stored password value of the first user of a name; false when there is none.
    bool firstUser(const QString &name, int *id, QString *stored);

    QSqlDatabase m_db;
};

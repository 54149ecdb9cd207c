/*
 * Takes a face server from a stored row to a logged-in state by playing the engine's side of the
 * exchange: storeServer() writes the row, bringOnline() answers the login and then the library
 * search that follows it. After that a test picks the panel's requests out of the engine's posted
 * list with postedOf() and answers them through replyOf(). That list is shared state, and
 * bringOnline() and bringOffline() both empty it, so read what you need before calling them.
 * storedChannels() looks at the file itself and not at what the program holds in memory.
 */
#pragma once

// What the compare tests share: a face server in the store that the face-server manager holds
// online with its libraries, replies to the panel's requests built as the engine sends them,
// the store's channel rows read back through a second connection, and a count of the panel's
// buffers.

#include "DeviceRegistrationFixture.h"

#include "Compare/RightConfigWidget.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Managers/FaceCompareDataManager.h"
#include "Records/FaceLibraryRef.h"

#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>
#include <vector>

namespace comparetest {

using registrytest::engine;

inline FaceServer_Groups library(const char *id, const char *name, int threshold = 75)
{
    FaceServer_Groups g;
    // The zeroed struct supplies the terminators: each strncpy below stops one byte short of its
    // field, so a longer text is cut but still ends in 0.
    std::memset(&g, 0, sizeof g);
    std::strncpy(g.group_id, id, sizeof g.group_id - 1);
    std::strncpy(g.group_name, name, sizeof g.group_name - 1);
    g.threshold = threshold;
    return g;
}

inline FaceServer_Device serverDevice(const char *id, const QString &address, int port,
                                      int wireChannel)
{
    FaceServer_Device d;
    std::memset(&d, 0, sizeof d);
    std::strncpy(d.device_id, id, sizeof d.device_id - 1);
    // The temporary byte array lives until the end of this statement, which is just long enough
    // for the copy.
    std::strncpy(d.address, address.toUtf8().constData(), sizeof d.address - 1);
    d.port = port;
    d.channel_no = wireChannel; // 0-based, as the server lists it
    d.protocol = 1;
    return d;
}

inline std::vector<Korv_Proto_t> postedOf(int id)
{
    // Copies in posting order that leave the engine's list as it is. A record's rects pointer
    // still leads to the requester's own block.
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == id)
            out.push_back(r);
    }
    return out;
}

inline QList<int> postedIds()
{
    QList<int> ids;
    for (const Korv_Proto_t &r : engine()->posted()) {
        // Keeps the order of posting but leaves out ids outside 911 to 920, such as the login.
        if (r.id >= 911 && r.id <= 920)
            ids << r.id;
    }
    return ids;
}

// The reply the engine sends to a posted request, with its result.
inline Korv_Proto_t replyOf(const Korv_Proto_t &request, int result)
{
    Korv_Proto_t r = facadetest::record(request.id);
    r.value = request.value;
    r.result = result;
    r.param1 = request.param1;
    // The reply carries the requester's own block and tag back, not copies, so whatever is written
    // through rects lands in the requester's buffer.
    r.rects = request.rects;
    std::memcpy(r.text1, request.text1, sizeof r.text1);
    return r;
}

// The panel's buffers that are allocated and not yet freed, and every free of a buffer that
// was not (a double free or another requester's buffer).
struct BufferCount
{
    QSet<const void *> live;
    QSet<const void *> freed;
    // Lets a test tell "everything was freed" from "nothing was ever allocated", since balanced()
    // is true for both.
    int allocations = 0;
    int badFrees = 0;

    void install()
    {
        // The observer keeps a pointer to this object, so uninstall() must run before the object
        // goes out of scope.
        RightConfigWidget::setBufferObserver([this](const void *block, bool made) {
            if (made) {
                ++allocations;
                live.insert(block);
                // The allocator may hand out an address again, and a block in use must not count
                // as freed.
                freed.remove(block);
            } else {
                // Making a block once and freeing it twice gives one bad free, because the second
                // removal finds nothing in the live set.
                if (!live.remove(block))
                    ++badFrees;
                freed.insert(block);
            }
        });
    }
    static void uninstall() { RightConfigWidget::setBufferObserver({}); }
    bool balanced() const { return live.isEmpty() && badFrees == 0; }
};

struct StoredChannel
{
    int serverid = 0;
    QString name;
    QString device;
    int channel = 0;
    int srctype = 0;
    QStringList libraries; // ids
    // The full size of the blob, so a test can notice stray bytes that do not make up a whole
    // library entry.
    int blobBytes = 0;
};

// The rows of table_channel, read through a connection of the test's own.
inline QList<StoredChannel> storedChannels()
{
    QList<StoredChannel> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("readback"));
        db.setDatabaseName(QLatin1String(SqlVerifyServDatabase::kFileName));
        // If the file cannot be opened the list stays empty, which looks the same as a table
        // without rows.
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("select serverid, name, device, channel, srctype, "
                                      "libraryid from table_channel order by id"));
            while (query.next()) {
                StoredChannel row;
                row.serverid = query.value(0).toInt();
                row.name = query.value(1).toString();
                row.device = query.value(2).toString();
                row.channel = query.value(3).toInt();
                row.srctype = query.value(4).toInt();
                const QByteArray blob = query.value(5).toByteArray();
                row.blobBytes = blob.size();
                // Reads whole entries only; a shorter rest at the end is skipped. The bytes are
                // copied out because the blob need not be aligned for the struct.
                for (int at = 0; at + int(sizeof(FaceLibraryRef)) <= blob.size();
                     at += int(sizeof(FaceLibraryRef))) {
                    FaceLibraryRef ref;
                    std::memcpy(&ref, blob.constData() + at, sizeof ref);
                    row.libraries << QString::fromUtf8(ref.id);
                }
                rows << row;
            }
        }
    }
    // The connection and its query must be gone before the name is removed, which is why they live
    // in the inner block.
    QSqlDatabase::removeDatabase(QStringLiteral("readback"));
    return rows;
}

inline void clearFaceStore()
{
    QSqlDatabase db = QSqlDatabase::database(
        QLatin1String(SqlVerifyServDatabase::kConnectionName));
    QSqlQuery query(db);
    query.exec(QStringLiteral("delete from table_channel"));
    query.exec(QStringLiteral("delete from table_device"));
}

inline VerifyServerInfo storeServer(const QString &name, int port)
{
    VerifyServerInfo server;
    server.name = name;
    server.ip = QStringLiteral("127.0.0.1");
    // The address is the same for each server, and logout finds a server by address and port, so
    // two servers in one test need different ports.
    server.port = port;
    server.user = QStringLiteral("guard");
    server.pass = QStringLiteral("guard-pass");
    SqlVerifyServDatabase::instance()->addVerifyServer(server);
    return server;
}

// Logs the manager in to the server with that handle and hands it the libraries.
inline void bringOnline(const VerifyServerInfo &server, int handle,
                        const QList<FaceServer_Groups> &libraries)
{
    FaceCompareDataManager *faces = FaceCompareDataManager::instance();
    faces->loginServer(server.ip, server.port, server.user, server.pass);
    Korv_Proto_t login = facadetest::record(LOT_FServer_Login);
    login.param1 = handle;
    login.count = server.port;
    // The manager's address serves as the tag of its requests; the search below is matched by this
    // tag and the handle.
    login.value = reinterpret_cast<intptr_t>(faces);
    std::strncpy(login.text1, server.ip.toUtf8().constData(), sizeof login.text1 - 1);
    std::strncpy(login.text2, server.user.toUtf8().constData(), sizeof login.text2 - 1);
    std::strncpy(login.text3, server.pass.toUtf8().constData(), sizeof login.text3 - 1);
    registrytest::deliver(login);
    // Works on a copy of the list, so records posted while a reply is being delivered do not
    // disturb the loop.
    for (const Korv_Proto_t &search : postedOf(LOT_FServer_SearchGroups)) {
        if (search.value != login.value || search.param1 != handle)
            continue;
        Korv_Proto_t r = replyOf(search, 0);
        r.count = libraries.size();
        r.param2 = 3;
        // This is the block the manager allocated for its search. The libraries must fit into it,
        // and they are written before the reply is delivered.
        auto *groups = static_cast<FaceServer_Groups *>(search.rects);
        for (int i = 0; i < libraries.size(); ++i)
            groups[i] = libraries[i];
        registrytest::deliver(r);
    }
    // Drops the login traffic, so a test that follows sees only its own requests.
    engine()->clearPosted();
}

inline void bringOffline(const VerifyServerInfo &server)
{
    FaceCompareDataManager::instance()->logoutServer(server.ip, server.port);
    engine()->clearPosted();
}

} // namespace comparetest

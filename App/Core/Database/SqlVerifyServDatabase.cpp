/*
 * Keeps two tables, table_device for servers and table_channel for the channels bound to them by
 * serverid, behind one lazily made instance. Adding a record first looks for a duplicate, then
 * inserts and writes the new id back into the caller's record. Passwords are sealed on their way
 * into table_device and opened again when a row is read. A binding's face libraries travel as one
 * BLOB, packed by libraryBlob and unpacked by librariesOfBlob. Lists are handed out as arrays that
 * go back through the matching free method.
 */
#include "Database/SqlVerifyServDatabase.h"

#include "Database/StoreCommon.h"
#include "Database/StoredSecret.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <cstring>

using store::intAt;
using store::stringAt;
using store::SqlFilter;

const char *const SqlVerifyServDatabase::kFileName = "db_faceserver.db";
const char *const SqlVerifyServDatabase::kConnectionName = "sqlite_verify";

namespace {

SqlVerifyServDatabase *g_instance = nullptr;

QString where(const char *operation)
{
    return QStringLiteral("SqlVerifyServDatabase::") + QLatin1String(operation);
}

void noteDuplicate(const char *operation)
{
    store::logError(where(operation), QStringLiteral("记录已存在！"));
}

// Shared by the list and the single lookup, so both read the same column order: that of
// table_device in createTables.
void fillServer(const QSqlQuery &query, VerifyServerInfo &server)
{
    // The id has to be read before the password, because the label passed to StoredSecret::open is
    // built from it.
    server.id = intAt(query, 0);
    server.name = stringAt(query, 1);
    server.ip = stringAt(query, 2);
    server.port = intAt(query, 3);
    server.user = stringAt(query, 4);
    server.pass = StoredSecret::open(stringAt(query, 5),
        QStringLiteral("face server %1").arg(server.id));
    server.mark = stringAt(query, 6);
}

} // namespace

// The first call opens the file and creates the tables; later calls only reopen a connection found
// closed. The pointer is returned even when opening failed, so a non-null result does not mean
// that the database can be used.
SqlVerifyServDatabase *SqlVerifyServDatabase::instance()
{
    if (!g_instance) {
        g_instance = new SqlVerifyServDatabase;
        g_instance->openDatabase();
        g_instance->createTables();
    } else if (!store::isOpen(g_instance->m_db)) {
        g_instance->openDatabase();
    }
    return g_instance;
}

bool SqlVerifyServDatabase::openDatabase(const QString &fileName)
{
    // An open connection is kept as it is and the file name is ignored, so this cannot switch to
    // another file.
    if (store::isOpen(m_db))
        return true;
    const QString file = fileName.isEmpty() ? QLatin1String(kFileName) : fileName;
    // Comes before the connection is opened, so the file is dealt with before this object writes
    // any password to it.
    store::keepOwnerOnly(file);
    return store::openConnectionNotingDriver(m_db, QLatin1String(kConnectionName), file,
        where("openDatabase"));
}

bool SqlVerifyServDatabase::createTables()
{
    // An existing table is left untouched by "if not exists", so a column added here does not
    // reach a file that already has the table. The readers fetch columns by position, which ties
    // them to this order.
    const QStringList statements{
        QStringLiteral("create table if not exists table_device (id integer primary key "
            "autoincrement,name varchar(32),ip varchar(32) not null,port integer not null,user "
            "varchar(32) not null,pass varchar(32) not null,mark varchar(64))"),
        QStringLiteral("create table if not exists table_channel (id integer primary key "
            "autoincrement,serverid integer not null,name varchar(256),device varchar(64) not "
            "null,channel integer not null,srctype integer not null default 0,libraryid blob,"
            "mark varchar(64))"),
    };
    // True only when the count from runAll covers both statements.
    return store::runAll(m_db, statements, where("createTables")) == statements.size();
}

// ---- Servers

bool SqlVerifyServDatabase::isVerifyServerExist(const VerifyServerInfo &server)
{
    // A stored server must not clash with itself. When server 3 gets a new name but keeps its
    // address, row 3 matches on ip and port, and "id != 3" drops it; without that the change would
    // be refused as a duplicate. The outer brackets make the exclusion cover the name match as
    // well as the address match.
    if (server.id > 0)
        return store::hasRow(m_db,
            QStringLiteral("select * from table_device where ((ip=? and port=?) or name=?) and "
                "id != ?"),
            {server.ip, server.port, server.name, server.id}, where("isVerifyServerExist"));
    return store::hasRow(m_db,
        QStringLiteral("select * from table_device where (ip=? and port=?) or name=?"),
        {server.ip, server.port, server.name}, where("isVerifyServerExist"));
}

// The caller's record gets its id only on success; after a duplicate or a failed insert it is
// unchanged.
bool SqlVerifyServDatabase::addVerifyServer(VerifyServerInfo &server)
{
    if (isVerifyServerExist(server)) {
        noteDuplicate("addVerifyServer");
        return false;
    }
    int id = 0;
    if (!store::insert(m_db, QStringLiteral("table_device"),
            QStringLiteral("insert into table_device (name, ip, port, user, pass, mark) "
                "values (?, ?, ?, ?, ?, ?)"),
            {server.name, server.ip, server.port, server.user, StoredSecret::seal(server.pass),
                server.mark},
            where("addVerifyServer"), &id)
        || id <= 0)
        return false;
    server.id = id;
    return true;
}

bool SqlVerifyServDatabase::modifyVerifyServer(const VerifyServerInfo &server)
{
    qDebug().noquote() << QStringLiteral("----SqlVerifyServDatabase::modifyVerifyServer----")
                       << server.mark << server.id;
    if (isVerifyServerExist(server)) {
        noteDuplicate("modifyVerifyServer");
        return false;
    }
    // The duplicate check has already run by now, so on a closed connection this line decides the
    // result only if no duplicate was reported.
    if (!store::isOpen(m_db)) {
        store::logError(where("modifyVerifyServer"), m_db.lastError().text());
        return false;
    }
    // Every column but the id is overwritten, the password included, so the caller has to pass a
    // complete record and not just the changed fields.
    return store::run(m_db,
        QStringLiteral("update table_device set name=?, ip=?, port=?, user=?, pass=?, mark=? "
            "where id=?"),
        {server.name, server.ip, server.port, server.user, StoredSecret::seal(server.pass),
            server.mark, server.id},
        where("modifyVerifyServer"));
}

bool SqlVerifyServDatabase::deleteVerifyServer(const VerifyServerInfo &filter)
{
    if (!store::isOpen(m_db))
        return false;
    // The name plays no part here, although getVerifyServers filters by it. Only id, ip and port
    // can narrow the deletion, and with none of them set every server goes.
    SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    conditions.addTextWithPositive(QStringLiteral("ip=?"), filter.ip, QStringLiteral("port=?"), filter.port);
    return store::deleteRows(m_db, QStringLiteral("table_device"), conditions,
        where("deleteVerifyServer"));
}

int SqlVerifyServDatabase::getVerifyServers(const VerifyServerInfo &filter,
    VerifyServerInfo **rows, int *count)
{
    SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    conditions.addText(QStringLiteral("name=?"), filter.name);
    conditions.addTextWithPositive(QStringLiteral("ip=?"), filter.ip, QStringLiteral("port=?"), filter.port);
    // The two flags leave it to fetch to note a buffer already in use or a closed database, so
    // neither is tested here. Each returned record carries its password in opened form.
    return store::fetch(m_db, QStringLiteral("table_device"), conditions, QString(), rows, count,
        where("getVerifyServers"), fillServer, store::NoteBuffer | store::NoteClosed);
}

bool SqlVerifyServDatabase::getVerifyServerById(VerifyServerInfo &server, int id)
{
    if (id <= 0) {
        qDebug().noquote() << QStringLiteral(
            "SqlVerifyServDatabase::getVerifyServerById invalid param");
        return false;
    }
    if (!store::isOpen(m_db)) {
        store::logError(where("getVerifyServerById"),
            QStringLiteral("database is not prepared ok"));
        return false;
    }
    // The id is an int above 0 by now, so it can be put into the text without quoting. The
    // caller's record is written only once a row has been found.
    QSqlQuery query(m_db);
    if (!store::run(m_db, QStringLiteral("select * from table_device where id=%1").arg(id), {},
            where("getVerifyServerById"), &query)
        || !query.next())
        return false;
    fillServer(query, server);
    return true;
}

void SqlVerifyServDatabase::freeVerifyServers(VerifyServerInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

// ---- Channel bindings

QVariant SqlVerifyServDatabase::libraryBlob(const QList<FaceLibraryRef> &libraries)
{
    // An empty list is stored as null, which reads back as an empty byte array and so as no
    // libraries again.
    if (libraries.isEmpty())
        return QVariant(QVariant::ByteArray);
    QByteArray blob;
    // The bytes of the struct are the stored format: two libraries make 264 bytes. Changing the
    // fields, sizes or order in FaceLibraryRef would make BLOBs already in the file read back
    // wrongly.
    blob.reserve(libraries.size() * int(sizeof(FaceLibraryRef)));
    for (const FaceLibraryRef &library : libraries)
        blob.append(reinterpret_cast<const char *>(&library), int(sizeof(FaceLibraryRef)));
    return QVariant(blob);
}

QList<FaceLibraryRef> SqlVerifyServDatabase::librariesOfBlob(const QByteArray &blob)
{
    QList<FaceLibraryRef> libraries;
    // The limit of 65536 bytes has room for 496 whole entries, which take 65472 bytes. Above it
    // the whole value is dropped and the binding reads as having no libraries.
    if (blob.size() > kMaxLibraryBytes) {
        store::logError(where("librariesOfBlob"),
            QStringLiteral("libraryid of %1 bytes ignored").arg(blob.size()));
        return libraries;
    }
    // The division rounds down, so an incomplete entry at the end is ignored: 300 bytes give 2
    // entries and the last 36 bytes are skipped.
    const int entries = blob.size() / int(sizeof(FaceLibraryRef));
    for (int i = 0; i < entries; ++i) {
        FaceLibraryRef library;
        // Copied out and not read through a cast pointer, since bytes inside a QByteArray need not
        // be aligned for the struct.
        std::memcpy(&library, blob.constData() + i * int(sizeof(FaceLibraryRef)),
            sizeof(FaceLibraryRef));
        // A damaged entry may lack its terminators.
        library.name[sizeof(library.name) - 1] = '\0';
        library.id[sizeof(library.id) - 1] = '\0';
        libraries.append(library);
    }
    return libraries;
}

// The record's own row is not excluded here, unlike in isVerifyServerExist, so a binding already
// stored matches itself.
bool SqlVerifyServDatabase::isVerifyChannelExist(const VerifyServerChannel &channel)
{
    return store::hasRow(m_db,
        QStringLiteral("select * from table_channel where serverid=? and device=? and channel=? "
            "and srctype=?"),
        {channel.serverid, channel.device, channel.channel, channel.srctype},
        where("isVerifyChannelExist"));
}

bool SqlVerifyServDatabase::addVerifyChannel(VerifyServerChannel &channel)
{
    if (isVerifyChannelExist(channel)) {
        noteDuplicate("addVerifyChannel");
        return false;
    }
    int id = 0;
    if (!store::insert(m_db, QStringLiteral("table_channel"),
            QStringLiteral("insert into table_channel (serverid, name, device, channel, srctype, "
                "libraryid, mark) values (?, ?, ?, ?, ?, ?, ?)"),
            {channel.serverid, channel.name, channel.device, channel.channel, channel.srctype,
                libraryBlob(channel.libraries), channel.mark},
            where("addVerifyChannel"), &id)
        || id <= 0)
        return false;
    channel.id = id;
    return true;
}

bool SqlVerifyServDatabase::modifyVerifyChannel(const VerifyServerChannel &channel)
{
    if (!store::isOpen(m_db)) {
        store::logError(where("modifyVerifyChannel"), m_db.lastError().text());
        return false;
    }
    // The libraries are replaced as a whole: an empty list clears the stored ones.
    return store::run(m_db,
        QStringLiteral("update table_channel set serverid=?, name=?, device=?, channel=?, "
            "srctype=?, libraryid=?, mark=? where id=?"),
        {channel.serverid, channel.name, channel.device, channel.channel, channel.srctype,
            libraryBlob(channel.libraries), channel.mark, channel.id},
        where("modifyVerifyChannel"));
}

bool SqlVerifyServDatabase::deleteVerifyChannel(const VerifyServerChannel &filter)
{
    if (!store::isOpen(m_db))
        return false;
    // The name is not used here, and the channel goes through a different helper than in
    // getVerifyChannels, so one filter need not select the same rows in both. With nothing set,
    // every binding is deleted.
    SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    conditions.addPositive(QStringLiteral("serverid=?"), filter.serverid);
    conditions.addTextWithNonNegative(QStringLiteral("device=?"), filter.device,
        QStringLiteral("channel=?"), filter.channel);
    return store::deleteRows(m_db, QStringLiteral("table_channel"), conditions,
        where("deleteVerifyChannel"));
}

int SqlVerifyServDatabase::getVerifyChannels(const VerifyServerChannel &filter,
    VerifyServerChannel **rows, int *count)
{
    SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    conditions.addPositive(QStringLiteral("serverid=?"), filter.serverid);
    conditions.addText(QStringLiteral("name=?"), filter.name);
    conditions.addTextWithPositive(QStringLiteral("device=?"), filter.device,
        QStringLiteral("channel=?"), filter.channel);
    return store::fetch(m_db, QStringLiteral("table_channel"), conditions, QString(), rows,
        count, where("getVerifyChannels"),
        [](const QSqlQuery &query, VerifyServerChannel &channel) {
            // The positions follow table_channel in createTables, with the library BLOB at 6.
            // librariesOfBlob is static, so the lambda can call it without capturing this object.
            channel.id = intAt(query, 0);
            channel.serverid = intAt(query, 1);
            channel.name = stringAt(query, 2);
            channel.device = stringAt(query, 3);
            channel.channel = intAt(query, 4);
            channel.srctype = intAt(query, 5);
            channel.libraries = librariesOfBlob(query.value(6).toByteArray());
            channel.mark = stringAt(query, 7);
        },
        store::NoteBuffer | store::NoteClosed);
}

void SqlVerifyServDatabase::freeVerifyChannels(VerifyServerChannel *rows, int count)
{
    store::freeRecords(rows, count);
}

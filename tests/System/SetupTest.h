/*
 * Gives a test a disk area of its own and the means to fill it and look at it again. A WorkFolder
 * is the current directory for as long as it lives, so code that opens files by relative name
 * works inside it. Stores are written and read over short-lived SQLite connections, RawZip builds
 * archive bytes that writeAll() puts on disk, and tree() taken before and after a call shows what
 * the call touched. The current directory and the message box hook belong to the whole process, so
 * keep one WorkFolder alive at a time.
 */
#pragma once

// Shared by the system setup tests: a fresh working folder, the message boxes answered and
// recorded, small SQLite stores, a zip writer of our own for hostile archives (names, links,
// duplicates and checksums exactly as a test wants them), and listings of a folder tree.

#include "CCommon.h"
#include "Widgets/NMessageBox.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

#include <zlib.h>

namespace setuptest {

// Memory-backed where the machine has it: the stores' many small synced commits cost
// seconds on a busy disk.
inline QString scratchBase()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

class WorkFolder
{
public:
    WorkFolder() : m_dir(scratchBase() + QStringLiteral("/lumora-setup-XXXXXX"))
    {
        m_old = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        // The lambda captures `this`, so the hook must not outlive the object. Each box takes the
        // front of `answers`: queue the codes in the order the boxes will come.
        NMessageBox::setTestHook([this](const QString &text, int mask, const QString &, int) {
            messages << text;
            masks << mask;
            return answers.isEmpty() ? int(NMessageBox::Ok) : answers.takeFirst();
        });
    }
    ~WorkFolder()
    {
        NMessageBox::setTestHook(nullptr);
        // Leaves the folder before m_dir, which is destroyed after this body, deletes it.
        QDir::setCurrent(m_old);
    }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QStringList messages;
    QList<int> masks;
    QList<int> answers;

private:
    QTemporaryDir m_dir;
    QString m_old;
};

// Runs statements on a connection of its own.
inline bool runSql(const QString &path, const QStringList &statements)
{
    // A new UUID as connection name cannot replace a connection that is already open, the default
    // one included.
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            // After the first failure, a failed open included, && skips exec(), so no later
            // statement runs and the result stays false.
            ok = ok && query.exec(statement);
        }
        db.close();
    }
    // Must come after the block above has destroyed `db` and its queries, or Qt reports the
    // connection as still in use.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A store with one table "t" holding `marker`.
inline bool makeStore(const QString &path, const QString &marker)
{
    // Fails on a file that already has a table t, since CREATE TABLE then errors and the insert is
    // skipped. The marker goes into the SQL text as it is, so it must not hold a single quote.
    return runSql(path, {QStringLiteral("CREATE TABLE t (v TEXT)"),
                            QStringLiteral("INSERT INTO t VALUES ('%1')").arg(marker)});
}

// Returns the first column of each row as text. A failed open or query gives an empty list, just
// as a query without rows does.
inline QStringList tableValues(const QString &path, const QString &sql)
{
    const QString name = QUuid::createUuid().toString();
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql)) {
                while (query.next())
                    values << query.value(0).toString();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

// A file that cannot be opened gives the same empty array as an empty file.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// Every file below `root` with a digest of its bytes, so a test sees any change.
inline QMap<QString, QByteArray> tree(const QString &root)
{
    QMap<QString, QByteArray> files;
    // Hidden brings in dot files and System brings in broken links and sockets, so leftovers of
    // these kinds change the result too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // What is not a regular file gets "dir", which cannot equal a 20-byte SHA-1 digest, so a
        // file replaced by a folder of the same name shows as a change.
        files.insert(QDir(root).relativeFilePath(path),
                     info.isFile() ? QCryptographicHash::hash(readAll(path),
                                                              QCryptographicHash::Sha1)
                                   : QByteArray("dir"));
    }
    return files;
}

// A zip written byte by byte: stored or deflated entries, any name, links and checksums as
// given.
class RawZip
{
public:
    struct Entry {
        QByteArray name;
        QByteArray data;
        bool deflate = true;
        bool link = false;
        quint32 crcXor = 0; // a wrong checksum when not 0
    };

    // Adds a deflated entry with a correct checksum. Equal names are not merged; for a link or a
    // wrong checksum, change the item in `entries` before calling bytes().
    void add(const QByteArray &name, const QByteArray &data) { entries.append({name, data}); }

    // Writes each local header with its name and data, collects the matching directory records on
    // the side, then appends them and the end record. A local header is 30 bytes, so after a
    // stored 8-byte "config" the next entry's offset is 30 + 6 + 8 = 44.
    QByteArray bytes() const
    {
        QByteArray out;
        QByteArray directory;
        for (const Entry &entry : entries) {
            const QByteArray stored = entry.deflate ? deflated(entry.data) : entry.data;
            // Taken over the unpacked data, as zip requires. Both headers get the same altered
            // value, so they agree with each other and only the data contradicts them.
            const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(
                                                     entry.data.constData()),
                                        uInt(entry.data.size())))
                ^ entry.crcXor;
            const quint32 offset = quint32(out.size());
            QByteArray local;
            put32(local, 0x04034b50);
            put16(local, 20);
            put16(local, 0);
            put16(local, entry.deflate ? 8 : 0);
            put32(local, 0);
            put32(local, crc);
            put32(local, quint32(stored.size()));
            put32(local, quint32(entry.data.size()));
            put16(local, quint16(entry.name.size()));
            put16(local, 0);
            out += local + entry.name + stored;
            QByteArray central;
            put32(central, 0x02014b50);
            put16(central, quint16((3 << 8) | 20));
            put16(central, 20);
            put16(central, 0);
            put16(central, entry.deflate ? 8 : 0);
            put32(central, 0);
            put32(central, crc);
            put32(central, quint32(stored.size()));
            put32(central, quint32(entry.data.size()));
            put16(central, quint16(entry.name.size()));
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            // The Unix mode goes in the upper 16 bits of the external attributes: 0100644 is
            // 0x81A4, written as 0x81A40000. The 3 in the high byte of the "made by" field above
            // marks these bits as Unix ones.
            const quint32 mode = entry.link ? 0120777 : (entry.name.endsWith('/') ? 040755
                                                                                    : 0100644);
            put32(central, mode << 16);
            put32(central, offset);
            directory += central + entry.name;
        }
        // Read before the directory is appended, because the end record has to point at the
        // directory's first byte.
        const quint32 directoryOffset = quint32(out.size());
        out += directory;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, quint16(entries.size()));
        put16(out, quint16(entries.size()));
        put32(out, quint32(directory.size()));
        put32(out, directoryOffset);
        put16(out, 0);
        return out;
    }

    QList<Entry> entries;

private:
    static void put16(QByteArray &out, quint16 v)
    {
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    }
    static void put32(QByteArray &out, quint32 v)
    {
        // Low half first makes the number little-endian: 0x04034b50 becomes the bytes 50 4B 03 04.
        put16(out, quint16(v & 0xFFFF));
        put16(out, quint16(v >> 16));
    }
    static QByteArray deflated(const QByteArray &data)
    {
        z_stream stream{};
        // Negative window bits give a raw deflate stream without zlib's header and trailer, which
        // is what zip method 8 holds.
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // deflateBound() covers the worst case, so the single Z_FINISH call below has room to end
        // the stream; the buffer is then cut to total_out.
        QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(int(stream.total_out));
        deflateEnd(&stream);
        return out;
    }
};

} // namespace setuptest

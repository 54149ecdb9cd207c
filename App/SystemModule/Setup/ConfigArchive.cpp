/*
 * Exports chosen SQLite stores and a small "config" entry to a zip, and brings such a zip back in
 * without touching the live stores until the last step. write() takes snapshots, packs them into a
 * partial file and renames it to the target. read() checks the zip's directory, inflates it into a
 * temporary folder, tests each store and moves the files to the extract folder. From there stage()
 * copies them beside the live stores and commit() renames them into place, so the calls go read,
 * stage, commit. m_staged carries the pending copies between the last two, and discard() drops
 * them.
 */
#include "Setup/ConfigArchive.h"

#include <KZip>
#include <KZipFileEntry>

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

// The first number is the bit position in the content flags. "groups" has no file of its own, so
// its bit adds nothing to storeFiles: flags 7 set bits 0, 1 and 2 but yield only db_device.db and
// db_subscribe.db.
const ConfigArchive::Kind ConfigArchive::kKinds[kKindCount] = {
    {0, "devices", "db_device.db"},
    {1, "groups", nullptr},
    {2, "alarmsub", "db_subscribe.db"},
    {3, "eventplan", "db_eventplan.db"},
    {4, "tvwall", "db_tvwall.db"},
    {5, "viewplan", "db_viewplan.db"},
    {6, "alarmevent", "db_alarm.db"},
    {7, "User", "db_log.db"},
};
const char *const ConfigArchive::kConfigEntry = "config";
const char *const ConfigArchive::kExtractFolder = "extractdir";

namespace {

// The cast comes before the shift because 4 << 30, which is 4 GiB, does not fit a 32-bit int.
constexpr qint64 kMaxStore = qint64(4) << 30;
// Disk space of 64 MiB that storeBound leaves free when it works out how much an import may
// unpack.
constexpr qint64 kFreeReserve = qint64(64) << 20;
constexpr qint64 kChunk = 256 * 1024;
// The text has 15 characters; with its terminating zero it makes the 16 bytes that isSoundStore
// compares.
const char kSqliteHeader[] = "SQLite format 3";

// While empty, stage() uses copyFile. It is shared by all ConfigArchive objects and has no lock.
ConfigArchive::CopyHook g_copyHook;

// Zip fields are little-endian, and reading them byte by byte works at any alignment and on any
// host. The bytes 50 4b 01 02 give 0x4b50 and 0x0201, together 0x02014b50, the signature tested
// for each directory entry.
quint16 le16(const uchar *p) { return quint16(p[0] | (p[1] << 8)); }
quint32 le32(const uchar *p) { return quint32(le16(p)) | (quint32(le16(p + 2)) << 16); }

// One entry as the zip's central directory names it, read by ourselves: the library's tree
// view folds duplicates and folders away, which the checks must see.
struct RawEntry {
    QByteArray name;
    quint32 crc = 0;
    quint32 size = 0;
    bool link = false;
};

// Finds the end record, takes the directory's place from it and walks the entries. On false,
// entries may already hold some of them, so the caller must not use the list.
bool readCentralDirectory(QFile &file, QVector<RawEntry> *entries)
{
    const qint64 fileSize = file.size();
    // The end record has 22 fixed bytes and a comment of at most 65535, so it must start within
    // this tail.
    const qint64 tailSize = qMin<qint64>(fileSize, 22 + 65535);
    if (tailSize < 22 || !file.seek(fileSize - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    if (tail.size() != tailSize)
        return false;
    int end = -1;
    // Searches backwards, so the signature nearest the end of the file wins.
    for (int i = tail.size() - 22; i >= 0; --i) {
        if (tail.at(i) == 'P' && tail.at(i + 1) == 'K' && tail.at(i + 2) == 5
            && tail.at(i + 3) == 6) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return false;
    const auto *e = reinterpret_cast<const uchar *>(tail.constData()) + end;
    const quint16 count = le16(e + 10);
    const quint32 directorySize = le32(e + 12);
    const quint32 directoryOffset = le32(e + 16);
    // Turns the position in the tail into one in the file. With 100000 bytes the tail starts at
    // 34443, and an end record at 65535 in it lies at 99978, which is 22 bytes before the end.
    const qint64 endOffset = fileSize - tailSize + end;
    // Multi-disk and zip64 archives are not ours; a store never needs them below the bound.
    if (le16(e + 4) != 0 || le16(e + 6) != 0 || le16(e + 8) != count || count == 0xFFFF
        || count > ConfigArchive::kKindCount || directoryOffset == 0xFFFFFFFFu
        || qint64(directoryOffset) + directorySize > endOffset)
        return false;
    // The sum of offset and size was checked in 64 bits against the end record's position, so the
    // directory lies wholly before it.
    if (!file.seek(directoryOffset))
        return false;
    const QByteArray directory = file.read(directorySize);
    if (directory.size() != int(directorySize))
        return false;
    const auto *p = reinterpret_cast<const uchar *>(directory.constData());
    qint64 at = 0;
    for (int i = 0; i < count; ++i) {
        // An entry has 46 fixed bytes followed by name, extra field and comment, whose lengths
        // stand at 28, 30 and 32. Both the fixed part and the sum are checked before anything
        // beyond them is read.
        if (at + 46 > directory.size() || le32(p + at) != 0x02014b50u)
            return false;
        const uchar *h = p + at;
        const int nameLength = le16(h + 28);
        const qint64 next = at + 46 + nameLength + le16(h + 30) + le16(h + 32);
        if (next > directory.size())
            return false;
        RawEntry entry;
        entry.crc = le32(h + 16);
        entry.size = le32(h + 24);
        // For entries made on Unix, host number 3, the upper 16 bits of the external attributes
        // hold the file mode. 0120777 masked with 0170000 gives 0120000, a symbolic link; 0100600
        // gives 0100000, a regular file.
        const quint32 unixMode = le32(h + 38) >> 16;
        entry.link = (h[5] == 3) && (unixMode & 0170000) == 0120000;
        entry.name = QByteArray(reinterpret_cast<const char *>(h + 46), nameLength);
        entries->append(entry);
        at = next;
    }
    return true;
}

// Compares whole names, so a store name with a folder in front of it is not accepted.
bool isStoreName(const QByteArray &name)
{
    for (const auto &kind : ConfigArchive::kKinds) {
        if (kind.storeFile && name == kind.storeFile)
            return true;
    }
    return false;
}

// Runs `use` on a connection of its own to the store at `path`, opened with `options`;
// false when it does not open.
bool withStore(const QString &path, const QString &options,
               const std::function<bool(QSqlDatabase &)> &use)
{
    // Connection names are global to the process, so a random one keeps this from replacing a
    // connection that is in use elsewhere.
    const QString connection = QStringLiteral("config-archive-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(options);
        ok = db.open() && use(db);
        db.close();
    }
    // The inner block has already destroyed the QSqlDatabase; removing a connection while a handle
    // to it lives makes Qt warn that it is still in use. For the same reason `use` must not keep a
    // query or a copy of the handle.
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// A sound SQLite file: its header, opened read-only, quick_check "ok".
bool isSoundStore(const QString &path)
{
    {
        // SQLite opens an empty file as a valid empty database, so the header has to be tested
        // separately.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray(kSqliteHeader, 16))
            return false;
    }
    return withStore(path, QStringLiteral("QSQLITE_OPEN_READONLY"), [](QSqlDatabase &db) {
        QSqlQuery query(db);
        // A sound store gives exactly one row, "ok"; damage is reported in other rows, hence the
        // test that no second one follows.
        return query.exec(QStringLiteral("PRAGMA quick_check")) && query.next()
            && query.value(0).toString() == QLatin1String("ok") && !query.next();
    });
}

// Inflates one entry into `to`, counting the bytes as they come; false past `bound`, on a
// short or damaged entry and on a checksum that differs from the directory's.
bool inflateEntry(const KArchiveFile *entry, const RawEntry &raw, const QString &to, qint64 bound)
{
    std::unique_ptr<QIODevice> in(entry->createDevice());
    // NewOnly makes the open fail if the file already exists, so nothing is overwritten.
    QFile out(to);
    if (!in || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray buffer(int(kChunk), '\0');
    qint64 total = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        const qint64 got = in->read(buffer.data(), kChunk);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += got;
        // Tested before the write, so no more than the bound ever reaches the disk, whatever size
        // the directory states.
        if (total > bound || total > raw.size)
            return false;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), uInt(got));
        if (out.write(buffer.constData(), got) != got)
            return false;
    }
    // A short entry is caught here by its total, and flush reports write errors that Qt's buffer
    // has held back so far.
    return total == raw.size && quint32(crc) == raw.crc && out.flush();
}

// Forces the file's data to disk. Callers do this before a rename, so that after a power loss the
// final name does not stand for data that was never written.
bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// May leave a partial file behind on failure; stage() removes it through discard().
bool copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray buffer(int(kChunk), '\0');
    for (;;) {
        const qint64 got = in.read(buffer.data(), kChunk);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got)
            return false;
    }
    return out.flush();
}

// A consistent copy of a store that its owner may hold open and write meanwhile.
bool snapshotStore(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isFile())
        return false;
    // The store is opened for reading only, and a lock held by its owner is waited for up to 5000
    // ms.
    const QString options = QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000");
    return withStore(from, options, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // VACUUM INTO reads within one transaction, so the copy shows a single state, including
        // changes still in the write-ahead log. Copying the bytes could mix two states.
        bool ok = query.prepare(QStringLiteral("VACUUM INTO ?"));
        query.addBindValue(to);
        ok = ok && query.exec();
        if (!ok)
            qWarning().noquote() << "----ConfigArchive---- copy of" << from
                                 << "failed:" << query.lastError().text();
        return ok;
    });
}

bool addFileEntry(KZip &zip, const QString &name, const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The mode marks a regular file that only its owner can read and write.
    if (!zip.prepareWriting(name, QString(), QString(), in.size(), 0100600))
        return false;
    QByteArray buffer(int(kChunk), '\0');
    qint64 total = 0;
    for (;;) {
        const qint64 got = in.read(buffer.data(), kChunk);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!zip.writeData(buffer.constData(), got))
            return false;
        total += got;
    }
    return zip.finishWriting(total);
}

} // namespace

ConfigArchive::ConfigArchive(const QString &storeFolder) : m_storeFolder(storeFolder) {}

// Lies below the store folder, as do the temporary folders of write() and read(), so moving files
// between them is normally a plain rename.
QString ConfigArchive::extractFolder() const
{
    return QDir(m_storeFolder).filePath(QLatin1String(kExtractFolder));
}

QString ConfigArchive::storePath(const QString &name) const
{
    return QDir(m_storeFolder).filePath(name);
}

// A bound of 0 or more in m_storeBound takes precedence; otherwise it follows from the free space.
// With 1 GiB free the result is 960 MiB, with 10 GiB it is capped at 4 GiB, and with 50 MiB it is
// 0, which makes any import fail.
qint64 ConfigArchive::storeBound() const
{
    if (m_storeBound >= 0)
        return m_storeBound;
    const QStorageInfo storage(m_storeFolder);
    const qint64 free = storage.isValid() ? storage.bytesAvailable() - kFreeReserve : 0;
    return qBound<qint64>(0, free, kMaxStore);
}

QByteArray ConfigArchive::configStream(int contentFlags)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // readConfig sets the same version; the two must change together, or the bytes may be read
    // differently.
    stream.setVersion(QDataStream::Qt_5_2);
    stream << kMagic << qint32(contentFlags & kContentMask);
    return bytes;
}

// contentFlags is set only on Accepted. Bits outside kContentMask are dropped and do not lead to a
// refusal.
ConfigArchive::Result ConfigArchive::readConfig(const QByteArray &bytes, int *contentFlags)
{
    if (bytes.size() != kConfigSize)
        return Invalid;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_2);
    qint32 magic = 0;
    qint32 flags = 0;
    stream >> magic >> flags;
    if (magic == kOldMagic)
        return OldVersion;
    if (magic != kMagic || stream.status() != QDataStream::Ok)
        return Invalid;
    *contentFlags = flags & kContentMask;
    return Accepted;
}

QStringList ConfigArchive::storeFiles(int contentFlags)
{
    QStringList files;
    for (const auto &kind : kKinds) {
        if ((contentFlags & (1 << kind.bit)) && kind.storeFile)
            files << QLatin1String(kind.storeFile);
    }
    return files;
}

// The target appears only when complete: on any failure the partial file is deleted and an
// existing target stays as it was.
bool ConfigArchive::write(const QString &archivePath, int contentFlags) const
{
    const QFileInfo target(archivePath);
    if (!QDir().mkpath(extractFolder()))
        return false;
    // Deleted with its contents on every return, so no snapshot outlives the call.
    QTemporaryDir snapshots(QDir(extractFolder()).filePath(QStringLiteral(".export-XXXXXX")));
    if (!snapshots.isValid())
        return false;
    const QString configPath = snapshots.filePath(QLatin1String(kConfigEntry));
    {
        QFile config(configPath);
        const QByteArray stream = configStream(contentFlags);
        if (!config.open(QIODevice::WriteOnly) || config.write(stream) != stream.size())
            return false;
    }
    QStringList names{QLatin1String(kConfigEntry)};
    for (const QString &store : storeFiles(contentFlags)) {
        if (!snapshotStore(storePath(store), snapshots.filePath(store)))
            return false;
        names << store;
    }

    // Owner-only from its first byte: the stores hold device passwords and password hashes.
    const QString partial = target.absoluteFilePath() + QStringLiteral(".part-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    const QByteArray partialName = QFile::encodeName(partial);
    // O_EXCL fails if the name is already taken, so the file with mode 0600 is certain to be a new
    // one.
    const int fd = ::open(partialName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    bool ok = false;
    {
        // Given a device, KZip writes into the file just created and its mode is kept. The block
        // ends the life of both before the file is synced and renamed.
        QFile device(partial);
        KZip zip(&device);
        zip.setCompression(KZip::DeflateCompression);
        if (zip.open(QIODevice::WriteOnly)) {
            ok = true;
            for (const QString &name : names)
                ok = ok && addFileEntry(zip, name, snapshots.filePath(name));
            // close() stands first so that it runs even after a failed entry.
            ok = zip.close() && ok;
        }
    }
    // The partial file lies in the target's folder, so rename replaces the target in one step.
    // Syncing has to come before it.
    ok = ok && syncFile(partial) && ::rename(partialName.constData(),
                                             QFile::encodeName(target.absoluteFilePath())
                                                 .constData()) == 0;
    if (!ok)
        ::unlink(partialName.constData());
    return ok;
}

// Works from the cheap checks to the costly ones: names and sizes first, then the contents, then
// the databases. The extract folder's previous files are replaced only after all of them pass.
ConfigArchive::Result ConfigArchive::read(const QString &archivePath, int *contentFlags) const
{
    QVector<RawEntry> raw;
    {
        QFile file(archivePath);
        if (!QFileInfo(archivePath).isFile() || !file.open(QIODevice::ReadOnly)
            || !readCentralDirectory(file, &raw))
            return Invalid;
    }
    QHash<QByteArray, RawEntry> byName;
    // A repeated name is refused, because the two entries could be told apart only by their
    // position and the library shows just one of them.
    for (const RawEntry &entry : raw) {
        const bool known = entry.name == kConfigEntry || isStoreName(entry.name);
        if (!known || entry.link || byName.contains(entry.name))
            return Invalid;
        byName.insert(entry.name, entry);
    }
    if (!byName.contains(kConfigEntry) || byName.value(kConfigEntry).size != kConfigSize)
        return Invalid;

    KZip zip(archivePath);
    if (!zip.open(QIODevice::ReadOnly))
        return Invalid;
    const KArchiveDirectory *root = zip.directory();
    const QStringList rootNames = root ? root->entries() : QStringList();
    // Equal counts, together with the lookup of each name below, prove that the library sees the
    // same entries as the directory that was checked.
    if (rootNames.size() != byName.size())
        return Invalid;
    for (const QString &name : rootNames) {
        const KArchiveEntry *entry = root->entry(name);
        if (!byName.contains(name.toUtf8()) || !entry || !entry->isFile()
            || !entry->symLinkTarget().isEmpty())
            return Invalid;
    }

    if (!QDir().mkpath(extractFolder()))
        return Invalid;
    QTemporaryDir incoming(QDir(extractFolder()).filePath(QStringLiteral(".import-XXXXXX")));
    if (!incoming.isValid())
        return Invalid;
    // One budget covers all entries together. With 960 MiB, a first store of 600 MiB leaves 360,
    // and a second one of 400 is refused.
    qint64 budget = storeBound();
    for (const QString &name : rootNames) {
        const auto *file = static_cast<const KArchiveFile *>(root->entry(name));
        const RawEntry &entry = byName[name.toUtf8()];
        if (!inflateEntry(file, entry, incoming.filePath(name), qMin(budget, kMaxStore)))
            return Invalid;
        budget -= entry.size;
    }

    QByteArray stream;
    {
        QFile config(incoming.filePath(QLatin1String(kConfigEntry)));
        if (!config.open(QIODevice::ReadOnly))
            return Invalid;
        stream = config.readAll();
    }
    // Decoded into a local variable, so the caller's value changes only when the whole import is
    // accepted.
    int flags = 0;
    const Result result = readConfig(stream, &flags);
    if (result != Accepted)
        return result;
    const QStringList stores = storeFiles(flags);
    // The flags must name exactly the stores in the archive. Flags 5 ask for two, so with "config"
    // there must be three entries; the loop then checks that they are the right ones.
    if (stores.size() != byName.size() - 1)
        return Invalid;
    for (const QString &store : stores) {
        if (!byName.contains(store.toUtf8()) || !isSoundStore(incoming.filePath(store)))
            return Invalid;
    }

    // Only what this archive holds stays in "extractdir" for the import.
    QDir extract(extractFolder());
    // The previous files have to go first, since QFile::rename does not overwrite an existing one.
    extract.remove(QLatin1String(kConfigEntry));
    for (const auto &kind : kKinds) {
        if (kind.storeFile)
            extract.remove(QLatin1String(kind.storeFile));
    }
    for (const QString &name : rootNames) {
        if (!QFile::rename(incoming.filePath(name), extract.filePath(name)))
            return Invalid;
    }
    *contentFlags = flags;
    return Accepted;
}

// An empty hook brings copyFile back. A hook has to create the target file itself, as stage()
// syncs it afterwards and counts a failure there as a failed copy.
void ConfigArchive::setCopyHook(CopyHook hook)
{
    g_copyHook = std::move(hook);
}

// Expects the files that read() left in the extract folder. Copies from an earlier call are
// dropped first, and one failed copy drops them all, so commit() never finds half a set.
bool ConfigArchive::stage(const QStringList &storeFiles)
{
    discard();
    const QDir extract(extractFolder());
    for (const QString &store : storeFiles) {
        // The copy lies beside its store, under a name such as ".db_device.db.import-1a2b3c4d", so
        // that commit() only needs a rename within one folder.
        const QString to = storePath(QStringLiteral(".%1.import-%2")
                                         .arg(store, QUuid::createUuid()
                                                         .toString(QUuid::WithoutBraces)
                                                         .left(8)));
        // Entries go in pairs, the copy at an even index and its store after it. They are recorded
        // before copying, so that discard() also finds a partly written file.
        m_staged << to << storePath(store);
        const QString from = extract.filePath(store);
        const bool copied = QFileInfo(from).isFile()
            && (g_copyHook ? g_copyHook(from, to) : copyFile(from, to)) && syncFile(to);
        if (!copied) {
            qWarning().noquote() << "----ConfigArchive---- copy of" << from << "to" << to
                                 << "failed";
            discard();
            return false;
        }
    }
    return true;
}

// Replaces each store by a rename and goes on after a failure, so false can mean that some stores
// are already new. A connection still open would keep working on the replaced file, so the stores
// should be closed before this call.
bool ConfigArchive::commit()
{
    bool ok = true;
    for (int i = 0; i + 1 < m_staged.size(); i += 2) {
        const QString &store = m_staged.at(i + 1);
        // SQLite would apply the old file's journal to the new one.
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(store + QLatin1String(suffix));
        const bool renamed = ::rename(QFile::encodeName(m_staged.at(i)).constData(),
                                      QFile::encodeName(store).constData())
            == 0;
        qDebug().noquote() << "----ConfigArchive---- replaced" << store << renamed;
        ok = ok && renamed;
    }
    m_staged.clear();
    return ok;
}

// Deletes only the copies at the even indices; the live stores at the odd ones are not touched.
// With nothing staged it has no effect.
void ConfigArchive::discard()
{
    for (int i = 0; i + 1 < m_staged.size(); i += 2)
        QFile::remove(m_staged.at(i));
    m_staged.clear();
}

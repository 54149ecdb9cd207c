#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The configuration archive ".cfg": a zip holding the eight-byte "config" stream (magic, then
// the content word) and the store files of the kinds the word names. Reading never extracts
// blindly: an archive is accepted only when every entry is a regular file of a known name, at
// most once, within the size bound, and every store is a sound SQLite file; only then are its
// files put into "extractdir". Replacing live stores never deletes one first.
class ConfigArchive
{
public:
    struct Kind {
        int bit;
        const char *boxText;
        const char *storeFile; // nullptr: the kind travels inside another store
    };
    static constexpr int kKindCount = 8;
    static const Kind kKinds[kKindCount];
    static const char *const kConfigEntry;
    static const char *const kExtractFolder;
    static constexpr qint32 kMagic = qint32(0xE1E2E3E5);
    static constexpr qint32 kOldMagic = qint32(0xE1E2E3E4);
    static constexpr int kConfigSize = 8;
    static constexpr int kContentMask = 0xFF;

    enum Result { Accepted, OldVersion, Invalid };

    // `storeFolder`: where the live stores lie (the working folder).
    explicit ConfigArchive(const QString &storeFolder = QStringLiteral("."));

    QString storeFolder() const { return m_storeFolder; }
    QString extractFolder() const;
    // The largest store an archive may hold: 4 GiB, less when the working folder's free space
    // (less 64 MiB) is smaller; tests set a small one.
    void setStoreBound(qint64 bytes) { m_storeBound = bytes; }

    // The "config" stream of a content word.
    static QByteArray configStream(int contentFlags);
    // The word of a stream (bits 8 to 31 dropped).
    static Result readConfig(const QByteArray &bytes, int *contentFlags);
    // Store file names of a word, in bit order.
    static QStringList storeFiles(int contentFlags);

    // Writes the archive: "config" first, then each store as a consistent copy taken on a
    // connection of its own. Written beside the path under another name, owner-only, and
    // renamed when complete; false leaves no file at the path.
    bool write(const QString &archivePath, int contentFlags) const;

    // Checks the archive and, when it is accepted, replaces the known files of "extractdir" by
    // its own; anything refused leaves "extractdir" as it was.
    Result read(const QString &archivePath, int *contentFlags) const;

    // Replacing stores, in two steps: stage() copies every named store from "extractdir" to a
    // file beside its live store and syncs it; false when any copy fails, with the copies
    // removed. commit() then renames them over the live stores, each after the old store's
    // journal files are removed. discard() removes staged copies.
    bool stage(const QStringList &storeFiles);
    bool commit();
    void discard();

    // For tests: replaces the copy of one staged store (source, destination).
    using CopyHook = std::function<bool(const QString &from, const QString &to)>;
    static void setCopyHook(CopyHook hook);

private:
    qint64 storeBound() const;
    QString storePath(const QString &name) const;

    QString m_storeFolder;
    qint64 m_storeBound = -1;
    QStringList m_staged; // staged copy, then its store, pairwise
};

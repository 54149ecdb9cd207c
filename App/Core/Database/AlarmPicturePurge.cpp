/*
 * Walks storage root, source folders and day folders, and deletes day folders that have passed
 * their age limit, entry by entry. The walk and the recursive removal share one mutex-guarded
 * cancel flag, which pause() checks before each entry; nothing here resets it, so a cancelled
 * object stays cancelled. Canonical paths are compared before anything is removed, which keeps the
 * deletion below the picture folder.
 */
#include "Database/AlarmPicturePurge.h"

#include "Database/StoreCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>

namespace {

// A day folder's date from its name; invalid for any other name.
QDate dayFolderDate(const QString &name)
{
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    if (!eightDigits.match(name).hasMatch())
        return QDate();
    // Eight digits may still be no date: "20241301" has month 13 and gives an invalid QDate.
    return QDate::fromString(name, QStringLiteral("yyyyMMdd"));
}

// Real folders below a folder, without links.
QFileInfoList subFolders(const QString &folder)
{
    QFileInfoList folders;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink())
            folders.append(entry);
    }
    return folders;
}

} // namespace

int AlarmPicturePurge::entryPauseMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entryPauseMs;
}

void AlarmPicturePurge::setEntryPauseMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entryPauseMs = ms < 0 ? 0 : ms;
}

void AlarmPicturePurge::cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    // The flag is set under the mutex that pause() waits with, so a wait about to begin cannot
    // miss it.
    m_wake.notify_all();
}

bool AlarmPicturePurge::isCancelled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled;
}

bool AlarmPicturePurge::pause()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate ends the wait at once if the flag is already set and ignores spurious wakeups.
    if (m_entryPauseMs > 0)
        m_wake.wait_for(lock, std::chrono::milliseconds(m_entryPauseMs),
            [this] { return m_cancelled; });
    return !m_cancelled;
}

void AlarmPicturePurge::clearAlarmPictures(int days, const QString &storageRoot,
    const QDate &today)
{
    if (days <= 0 || !today.isValid())
        return;
    QString root = storageRoot;
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const QFileInfo pictures(root + QStringLiteral("alarmpic"));
    if (!pictures.isDir() || pictures.isSymLink())
        return;
    const QString rootPath = QFileInfo(root.isEmpty() ? QStringLiteral(".") : root)
                                 .canonicalFilePath();
    const QString picturesPath = pictures.canonicalFilePath();
    if (!store::isPathInside(picturesPath, rootPath))
        return;

    for (const QFileInfo &source : subFolders(picturesPath)) {
        for (const QFileInfo &day : subFolders(source.absoluteFilePath())) {
            if (isCancelled())
                return;
            const QDate date = dayFolderDate(day.fileName());
            // With days = 30, folder "20240101" reaches 31 January: it is kept on that day and
            // removed from 1 February.
            if (!date.isValid() || date.addDays(days) >= today)
                continue;
            if (store::isPathInside(day.canonicalFilePath(), picturesPath))
                removeDir(day.absoluteFilePath());
        }
    }
}

bool AlarmPicturePurge::removeDir(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        return true;
    QDir folder(path);
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Dirs);
    for (const QFileInfo &entry : entries) {
        if (!pause())
            return false;
        const QString name = entry.fileName();
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // The link test comes first because isDir() follows links; a linked folder would otherwise
        // be emptied at its target.
        if (entry.isSymLink() || !entry.isDir())
            QFile::remove(entry.absoluteFilePath());
        else if (!removeDir(path + QLatin1Char('/') + name))
            return false;
    }
    // rmdir removes only an empty folder; its result is ignored, as true here means only "not
    // cancelled".
    QDir().rmdir(path);
    return true;
}

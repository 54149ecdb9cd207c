#pragma once

#include <QDate>
#include <QString>

#include <condition_variable>
#include <mutex>

// Deletes alarm-picture day folders older than a number of days. Runs on a pool thread and
// may outlive the object that started it, so it is shared and touches nothing else. A
// pause before every folder entry spares the disk; cancel() ends the pause and the purge.
class AlarmPicturePurge
{
public:
    static constexpr int kDefaultEntryPauseMs = 100;

    int entryPauseMs() const;
    void setEntryPauseMs(int ms);
    // Thread-safe; a purge stops at its next entry.
    void cancel();
    bool isCancelled() const;

    // In every source folder of storageRoot + "alarmpic", removes the day folders
    // ("yyyyMMdd") whose date plus `days` lies before `today`. Nothing outside that folder is
    // touched and no symbolic link is followed.
    void clearAlarmPictures(int days, const QString &storageRoot, const QDate &today);
    // Removes a folder with what it holds (hidden entries stay, and so does the folder then);
    // a link inside is removed as a link. False when cancelled.
    bool removeDir(const QString &path);

private:
    // Waits the entry pause; false when cancelled.
    bool pause();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
    int m_entryPauseMs = kDefaultEntryPauseMs;
};

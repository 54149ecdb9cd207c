#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class AlarmPicturePurge;
class QTimer;

// Keeps the operation log and the alarm pictures from growing without end: the log purge
// once at start-up on a connection of its own, the picture purge every four hours on a pool
// thread. One object per process, made and deleted by the main window on the GUI thread.
class ClearLogs : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPictureIntervalMs = 14400000;
    static const char *const kConnectionName;

    // The process-wide object: made on first use, deleted by the main window's teardown.
    static ClearLogs *instance();
    static ClearLogs *existing();
    static void destroyInstance();

    explicit ClearLogs(QObject *parent = nullptr);
    // Stops a running picture purge at its next entry; exit does not wait for it.
    ~ClearLogs() override;

    // Deletes the log rows older than "system/logkeep" allows.
    void clearLogs();
    void openDatabase();
    // Starts a picture purge when "system/alarmpicover" asks for one.
    void onTimeout();
    void clearAlarmPictures(int days, const QString &storageRoot);
    void removeDir(const QString &path);

    // Days a "system/logkeep" value keeps; -1 for no purge.
    static int logKeepDays(int setting);

    QTimer *timer() const { return m_timer; }
    // The pictures' purge state, shared with the purges it started.
    AlarmPicturePurge &picturePurge() const { return *m_picturePurge; }

private:
    QTimer *m_timer;
    QSqlDatabase m_db;
    std::shared_ptr<AlarmPicturePurge> m_picturePurge;
};

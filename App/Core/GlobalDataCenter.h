#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

// The process-wide settings object: typed answers about single keys of "config.ini" in the
// working folder, and the alarm sounds. Every getter reads the file anew, so a change counts
// at its next use. Made on the GUI thread; the sounds play on SDL's audio thread.
class GlobalDataCenter : public QObject
{
    Q_OBJECT

public:
    static GlobalDataCenter *instance();
    // The object when it exists, without ever making one (teardown paths use it).
    static GlobalDataCenter *existing();
    // Closes the audio device, releases a held sound and shuts SDL down.
    static void destroyInstance();
    // The folder the defaults are built on; the executable's folder unless a test set one
    // before the object is made. Without a trailing slash.
    static void setApplicationDirectory(const QString &directory);
    QString applicationDirectory() const { return m_applicationDirectory; }
    // The working folder, where "config.ini" and the stores are: the snapshot, recording,
    // download and configuration folders default below it, never beside the executable,
    // which one installation shares between its operators. Without a trailing slash.
    static QString dataDirectory();

    // Integer getters: a missing or unreadable value gives 0.
    bool isSmartEnabled() const;
    int alarmPicOver() const;
    void logKeep(int &value) const;
    void aspectMode(int &value) const;
    void sysLang(int &value) const;
    void sysLayout(int &value) const;
    void passTip(int &value) const;
    void playProfile(int &value) const;
    void timeFormat(int &value) const;
    void windowSize(int &width, int &height) const;
    // "system/storepath", always ending with "/" so that folder names can follow it; a
    // missing key gives an empty text.
    void storePath(QString &path) const;
    // Folders and sounds: an empty value gives the fallback below the data directory (folders)
    // or the application directory (sounds).
    void captureFilePath(QString &path) const;
    void videoFilePath(QString &path) const;
    void downFilePath(QString &path) const;
    void faceDetectSound(QString &path) const;
    void lineBreakSound(QString &path) const;
    void motionDetectSound(QString &path) const;
    void outAlarmSound(QString &path) const;
    void videoBlockSound(QString &path) const;
    void videoLostSound(QString &path) const;
    void zoneBreakSound(QString &path) const;

    // Starts one WAV file, cutting off the sound before it. At most one sound starts in any
    // 3000 ms, the first no sooner than 3000 ms after construction; a refused one is dropped.
    void playSound(const QString &path);
    // SDL's fill callback, on the audio thread: the rest of the sound, then silence.
    static void audioCallback(void *user, uint8_t *stream, int length);

    // For tests: the held sound's length and play position in bytes (0 and 0 without one).
    static uint32_t soundLength();
    static uint32_t soundPosition();
    // For tests: how many sounds have started in this process.
    static int startedSoundCount();

private:
    GlobalDataCenter();
    ~GlobalDataCenter() override;

    void writeSoundDefaults();
    void soundPath(const QString &key, QString &path) const;
    // Closes the device and releases the held buffer.
    static void releaseSound();

    QString m_applicationDirectory;
};

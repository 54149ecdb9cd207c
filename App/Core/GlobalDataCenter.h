#pragma once

#include <QObject>
#include <QString>

// The process-wide settings object: typed answers about single keys of "config.ini" in the
// working folder. Every getter reads the file anew, so a change counts at its next use.
class GlobalDataCenter : public QObject
{
    Q_OBJECT

public:
    static GlobalDataCenter *instance();

    // "system/logkeep"; a missing key gives 0.
    void logKeep(int &value) const;
    // "system/alarmpicover"; a missing key gives 0.
    int alarmPicOver() const;
    // "system/storepath", always ending with "/" so that folder names can follow it; a
    // missing key gives an empty text.
    void storePath(QString &path) const;

private:
    GlobalDataCenter() = default;
};

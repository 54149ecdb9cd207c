#pragma once

#include "Records/CruisePathDBInfo.h"
#include "Records/PRESETPOINTBIND.h"
#include "Records/PresetPointDBInfo.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The store of "db_preset.db": PTZ presets, cruise paths and the points of each path. Made on
// the stack for one action: open, operate, close. All instances share one connection, which
// the destructor of any of them ends. GUI thread only; no operation reports failure.
class SqlPresetDatabase
{
public:
    static const char *const kFileName;
    static const char *const kConnectionName;

    SqlPresetDatabase();
    ~SqlPresetDatabase();

    bool openDatabase();
    void createTables();
    void closeDatabase();

    void addPresetPoint(const PresetPointDBInfo &preset);
    // Device 0 or less, or a negative channel: every preset point.
    void getPresetPoints(QList<PresetPointDBInfo> &presets, int deviceId, int channel);
    void delPresetPoint(int presetPointId);
    void delPresetPointByDevice(int deviceId);

    void addCruisePath(const CruisePathDBInfo &path);
    // Names match exactly, letter case and leading zeros included.
    bool getCruisePath(CruisePathDBInfo &path, const QString &name, int deviceId, int channel);
    bool getCruisePathByChannel(CruisePathDBInfo &path, const QString &name, int channelId);
    int getMaxCruisePathId();
    void delCruisePathByDevice(int deviceId);

    void addPresetPointBind(const PRESETPOINTBIND &bind);
    void getPresetPointBind(int presetPointId, PRESETPOINTBIND &bind);
    void getPresetPointBindsByPath(QList<PRESETPOINTBIND> &binds, int pathId);
    bool isPresetPointBindExist(int presetPointId);
    // Whether a stop of any cruise path moves to that preset number.
    bool isPresetPointUsedByBind(int presetNumber);
    int getMaxPresetPointBindId();
    void modifyPresetPointBind(int presetPointId, const PRESETPOINTBIND &bind);
    void delPresetPointBind(int presetPointId);
    void delPresetPointBindByPreset(int presetId);
    void delPresetPointBindByDevice(int deviceId);

private:
    SqlPresetDatabase(const SqlPresetDatabase &) = delete;
    SqlPresetDatabase &operator=(const SqlPresetDatabase &) = delete;

    bool findCruisePath(CruisePathDBInfo &path, const QString &sql, const QVariantList &values);
    int maxNumber(const QString &sql);

    QSqlDatabase m_db;
};

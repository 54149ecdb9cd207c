#pragma once

#include "Records/SlaveLinkChannelData.h"
#include "Records/SlaveStationInfo.h"
#include "Records/SlaveUserData.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QTimer;

// The sub-stations in "db_substation.db" with the channels linked to each and the users set up
// for each; logs them in one after the other and holds the working copy of the sub-station
// dialog, which pushConfigToSlave stores and sends. GUI thread only; lives until the process
// ends. The store holds the sub-stations' passwords, so it is readable by its owner alone.
class SlaveManage : public QObject
{
    Q_OBJECT

public:
    static const char *const kFileName;
    static const char *const kConnectionName;
    static constexpr int kLoginIntervalMs = 20000;
    // Channel entries of the configuration block.
    static constexpr int kMaxPushedLinks = 32;

    static SlaveManage *instance();
    // For tests: the registry when it exists, and its deletion.
    static SlaveManage *existing();
    static void destroyInstance();

    void openDatabase();
    bool isDatabaseOpen() const { return m_db.isOpen(); }
    void loadAll();

    void getSlaves(QList<SlaveStationInfo> &out) const;
    bool getSlave(int id, SlaveStationInfo &out) const;
    QString slaveName(int id) const;
    int maxSlaveId() const;

    // The working copy of the sub-station dialog; mode 1 add, 2 modify.
    void setEditMode(int mode) { m_editMode = mode; }
    int editMode() const { return m_editMode; }
    void setEditSlave(const SlaveStationInfo &slave) { m_editSlave = slave; }
    void getEditSlave(SlaveStationInfo &out) const { out = m_editSlave; }
    void loadEditSlave(int id);
    void clearEdit();
    void setLinkChannels(const QList<int> &keys);
    void getLinkChannels(QList<SlaveLinkChannelData> &out) const { out = m_pendingLinks; }
    void addPendingUser(const SlaveUserData &user) { m_pendingUsers.append(user); }
    void modifyPendingUser(const SlaveUserData &user);
    void removePendingUser(int id);
    bool getPendingUser(SlaveUserData &out, int id) const;
    void getPendingUsers(QList<SlaveUserData> &out) const { out = m_pendingUsers; }
    int maxPendingUserId() const;

    // Ends the dialog: stores the working copy, sends its users and channels to the
    // sub-station and clears the copy.
    void pushConfigToSlave();
    // Stores the working copy as a new sub-station with its links and users (the first half
    // of the push, for callers without an engine); the copy stays.
    void saveEditSlave();
    void deleteSlave(int id);
    // The links of a deleted device's channels 1..channelCount leave every sub-station.
    void removeDeviceLinks(int deviceId, int channelCount);

    void startLoginTimer();
    bool isLoginTimerActive() const;
    // One visit of the round robin; the timer fires it, tests call it.
    void onLoginTimer();

    // For tests: the stored links and users of every sub-station.
    QList<SlaveLinkChannelData> links() const { return m_links; }
    QList<SlaveUserData> users() const { return m_users; }

signals:
    void signalSlaveInfo(int deviceid, int info);

private:
    SlaveManage();
    ~SlaveManage() override;

    void onDeviceNotice(void *p);
    bool exec(const QString &sql, const QList<QPair<QString, QVariant>> &values);

    QSqlDatabase m_db;
    QList<SlaveStationInfo> m_slaves;
    QList<SlaveLinkChannelData> m_links;
    QList<SlaveUserData> m_users;
    SlaveStationInfo m_editSlave;
    QList<SlaveLinkChannelData> m_pendingLinks;
    QList<SlaveUserData> m_pendingUsers;
    int m_editMode = 1;
    QTimer *m_loginTimer = nullptr;
    int m_loginIndex = 0;
};

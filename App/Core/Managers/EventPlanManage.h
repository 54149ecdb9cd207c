#pragma once

#include "Records/EPChannelInfo.h"
#include "Records/EPLinkChannelInfo.h"
#include "Records/EPLinkSlaveInfo.h"
#include "Records/EPLinkTvInfo.h"
#include "Records/EventPlanInfo.h"

#include <QList>
#include <QMap>
#include <mutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The event plans in "db_eventplan.db" with their sources and links, cached in file order.
// One process-wide object on the GUI thread; alarmLevel and the source cache's locked
// operations may also be reached from elsewhere.
class EventPlanManage : public QObject
{
    Q_OBJECT

public:
    static const char *const kFileName;
    static const char *const kConnectionName;

    static EventPlanManage *instance();
    static void destroyInstance();

    // The family of an alarm type: 1, 50, 75, 100, 150, 180, 200, or 0 (no family). Stateless,
    // so the alarm gate calls it from the engine's thread.
    static int alarmCategory(int alarmType);

    // 0 open; 1 the file cannot be opened; -1 .. -5 the create statement of that table failed.
    int openDatabase();
    void loadAll();

    int loadPlan(EventPlanInfo &plan);
    int updatePlan(const EventPlanInfo &plan);
    int replaceCachedPlan(const EventPlanInfo &plan);
    void setPlanActive(int id, bool active);
    int deletePlan(int id);
    void deleteDevice(int deviceId, int channelCount);

    int newPlanId();
    int newSourceId();
    int newLinkChannelId();
    int maxSlaveLinkId() const;
    int maxTvLinkId() const;

    int getAllPlans(QList<EventPlanInfo> &out) const;
    int getPlan(EventPlanInfo &plan) const;
    int planLevel(int id) const;
    int alarmLevel(int alarmType, int deviceId, int channel);
    bool hasSource(int channelKey, int alarmType) const;
    int getPlanSources(int id, QList<EPChannelInfo> &out);
    int getPlanLinkChannels(int id, QList<EPLinkChannelInfo> &out) const;
    void getPlanSlaveLinks(int id, QList<EPLinkSlaveInfo> &out) const;
    void getPlanTvLinks(int id, QList<EPLinkTvInfo> &out) const;
    int slaveLinkChannelsOfTarget(int targetId, QList<int> &out) const;

    int insertSourceRows(const QList<EPChannelInfo> &rows);
    int insertLinkChannelRows(const QList<EPLinkChannelInfo> &rows);
    int insertPlanRow(const EventPlanInfo &plan);
    int insertSlaveLinkRow(const EPLinkSlaveInfo &row);
    int insertTvLinkRow(const EPLinkTvInfo &row);
    int deleteSourceRowsOfPlan(int id);
    int deleteLinkChannelRowsOfPlan(int id);
    int deleteSlaveLinkRowsOfPlan(int id);
    int deleteTvLinkRowsOfPlan(int id);
    int deleteSlaveLinkRowsOfChannel(int key);
    int deleteTvLinkRowsOfChannel(int key);
    int deleteSourcesOfDevice(int deviceId);
    int deleteLinkChannelsOfDevice(int deviceId);

    int removeCachedPlan(int id);
    int removeCachedSourcesOfPlan(int id);
    int removeCachedSourcesOfDevice(int deviceId);
    int removeCachedLinkChannelsOfPlan(int id);
    int removeCachedLinkChannelsOfDevice(int deviceId);
    int removeCachedSlaveLinksOfPlan(int id);
    int removeCachedSlaveLinksOfChannel(int key);
    int removeCachedTvLinksOfPlan(int id);
    int removeCachedTvLinksOfChannel(int key);

signals:
    void signalRecyncScene();

private:
    EventPlanManage();
    ~EventPlanManage() override;

    bool exec(const QString &sql, const QVariantList &values, bool noteFailure);
    int freeId(const QList<int> &ids);

    QMap<int, QString> m_alarmTypeNames; // built on the first name request
    mutable std::mutex m_sourceMutex; // std::mutex, so that sanitizers see the guard
    QList<EventPlanInfo> m_plans;
    QList<EPChannelInfo> m_sources;
    QList<EPLinkChannelInfo> m_linkChannels;
    QList<EPLinkSlaveInfo> m_slaveLinks;
    QList<EPLinkTvInfo> m_tvLinks;
    QSqlDatabase m_db;
};

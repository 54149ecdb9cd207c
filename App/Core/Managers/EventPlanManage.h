#pragma once

#include "Records/EPChannelInfo.h"
#include "Records/EPLinkChannelInfo.h"
#include "Records/EPLinkSlaveInfo.h"
#include "Records/EPLinkTvInfo.h"
#include "Records/EventPlanInfo.h"
#include "Managers/MessageDispatcher.h"

#include <QList>
#include <QMap>
#include <mutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The event plans in "db_eventplan.db" with their sources and links, cached in file order.
// One process-wide object on the GUI thread; alarmLevel and the source cache's locked
// operations may also be reached from elsewhere.
class PushVideoWindow;
class TvWallPushLinkAlarmThread;
struct WindowBatchPlan;

class EventPlanManage : public QObject, public MessageDispatcher
{
    Q_OBJECT

public:
    static const char *const kFileName;
    static const char *const kConnectionName;

    static EventPlanManage *instance();
    // The object when it exists, without ever making one (teardown paths use it).
    static EventPlanManage *existing();
    static void destroyInstance();

    // The family of an alarm type: 1, 50, 75, 100, 150, 180, 200, or 0 (no family). Stateless,
    // so the alarm gate calls it from the engine's thread.
    static int alarmCategory(int alarmType);
    // The display text of an alarm type, translated once at the first request.
    QString alarmTypeName(int code);
    // The small icon of an alarm type (or family base) at an event level.
    static QString alarmTypeIcon(int type, int level);
    // The device (disk and offline alarms), alarm input (type 5) or video channel an alarm
    // comes from.
    QString alarmSourceName(int deviceId, int channel, int alarmType);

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

    // Alarm linkage, GUI thread.
    void dispatch(DEVICENOTICE *notice) override { dispatchMessage(*notice); }
    void dispatchMessage(const DEVICENOTICE &notice);
    int findPlanId(int deviceId, int channel, int alarmType) const;
    bool isPlanArmed(int planId, int minuteOfDay) const;
    void executeSlavePush(int planId);
    void executeTvWallPush(int planId, int level);
    void removeTvWallPushTasks(int wallId, const QString &screenId, int window);
    void clearPushedWindows();
    TvWallPushLinkAlarmThread *pushThread() const { return m_pushThread; }
    PushVideoWindow *pushWindow() const { return m_pushWindow; }

    // The plan being edited by the wizard, GUI thread.
    int currentPlanId();
    int currentPlanIdRaw() const;
    void getCurrentPlan(EventPlanInfo &out);
    void setCurrentPlan(const EventPlanInfo &plan);
    int currentPlanAlarmType() const;
    int currentPlanLevel() const;
    int currentPlanActive() const;
    void setCurrentAlarmType(int type);
    void setCurrentLevel(int level);
    void setCurrentActive(bool active);
    void getCurrentSchedule(unsigned char (&out)[672]) const;
    void setCurrentSchedule(const unsigned char (&in)[672]);
    int editMode() const { return m_editMode; }
    void setEditMode(int mode) { m_editMode = mode; }
    bool isPlanNameUsed(const QString &name, int exceptId) const;

    void setCurrentSources(const QList<EPChannelInfo> &list);
    void setCurrentLinkChannels(const QList<EPLinkChannelInfo> &list);
    void getCurrentSources(QList<EPChannelInfo> &out) const;
    void getCurrentLinkChannels(QList<EPLinkChannelInfo> &out) const;
    // Copies of the working pushes, in ascending channel key.
    void getCurrentSlaveLinks(QList<EPLinkSlaveInfo> &out) const;
    void getCurrentTvLinks(QList<EPLinkTvInfo> &out) const;
    void setSlaveTargets(int channelKey, const QList<int> &targets);
    bool getSlaveLink(int channelKey, EPLinkSlaveInfo &out) const;
    void removeSlaveLink(int channelKey);
    void setTvTargets(int channelKey, const QList<int> &decoders, const QList<int> &seconds);
    bool getTvLink(int channelKey, EPLinkTvInfo &out) const;
    void removeTvLink(int channelKey);

    void beginModify(int id);
    void saveNewPlan();
    void saveModifiedPlan();
    void resetCurrentPlan();

signals:
    void signalRecyncScene();

public slots:
    // Holds each converted notice for the call; the play-batch blocks are the facade's.
    void onSlotReceiveNoticeFunc(void *notice);

private:
    EventPlanManage();
    ~EventPlanManage() override;

    // Fills item k of a batch with the camera of a channel key.
    static void fillBatchItem(WindowBatchPlan &block, int k, int channelKey, int dwell,
                              int linkFlag);
    static void postBatch(WindowBatchPlan *block, int windowCount, int decoderId);
    void storeSlaveLinks(int planId);
    void storeTvLinks(int planId);

    bool exec(const QString &sql, const QVariantList &values, bool noteFailure);
    int freeId(const QList<int> &ids);

    TvWallPushLinkAlarmThread *m_pushThread = nullptr; // child; stopped before it goes
    QMap<int, QString> m_alarmTypeNames; // built on the first name request
    mutable std::mutex m_sourceMutex; // std::mutex, so that sanitizers see the guard
    QList<EPLinkSlaveInfo> m_workSlaveLinks;
    QList<EPLinkTvInfo> m_workTvLinks;
    PushVideoWindow *m_pushWindow = nullptr; // no parent; deleted later at destruction
    QList<EventPlanInfo> m_plans;
    QList<EPChannelInfo> m_sources;
    QList<EPLinkChannelInfo> m_linkChannels;
    QList<EPLinkSlaveInfo> m_slaveLinks;
    QList<EPLinkTvInfo> m_tvLinks;
    int m_editMode = 0;
    QSqlDatabase m_db;
};

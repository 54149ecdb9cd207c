/*
 * Holds the working copy of the plan that the wizard edits and writes it to the cache and the
 * database when it is saved. The plan, its sources and its link channels live in file-level
 * variables, while the slave and TV pushes live in members of the manager. An edit starts from
 * resetCurrentPlan or beginModify, goes through the setters, and ends in saveNewPlan or
 * saveModifiedPlan, which both clear the working copy again. Until a save, the cached plans and
 * their rows stay as they were.
 */
#include "Managers/EventPlanManage.h"

#include "Database/StoreCommon.h"

#include <algorithm>
#include <cstring>

namespace {

// The wizard edits one plan for the whole process.
EventPlanInfo s_currentPlan;
QList<EPChannelInfo> s_currentSources;
// Like the plan and the sources, this list has no lock, so it must be used from one thread.
QList<EPLinkChannelInfo> s_currentLinkChannels;

// Capacity used when filling the slaveId, tvId and time arrays of a link; longer lists are cut to
// it.
const int kTargetSlots = 32;

// Returns a pointer into the list itself, or null when the key has no entry. Adding or removing
// entries can invalidate it, so use it before the list changes.
template <typename Link>
Link *workingLink(QList<Link> &links, int channelKey)
{
    for (Link &link : links) {
        if (link.channelId == channelKey)
            return &link;
    }
    return nullptr;
}

// The -1 values are placeholders: storeSlaveLinks and storeTvLinks replace id, pid and deviceId on
// saving. The target slots are not set here, so the caller has to fill them.
template <typename Link>
Link newWorkingLink(int channelKey)
{
    Link link;
    link.id = -1;
    link.pid = -1;
    link.channelId = channelKey;
    link.deviceId = -1;
    return link;
}

// The list in ascending channel key; entries of one key keep their order.
template <typename Link>
QList<Link> byChannelKey(QList<Link> links)
{
    // The sort works on the by-value parameter, so the working list keeps the order in which
    // entries were added, and that is the order they are stored in.
    std::stable_sort(links.begin(), links.end(), [](const Link &a, const Link &b) {
        return a.channelId < b.channelId;
    });
    return links;
}

template <typename Link>
void removeFirst(QList<Link> &links, int channelKey)
{
    for (int i = 0; i < links.size(); ++i) {
        if (links.at(i).channelId == channelKey) {
            links.removeAt(i);
            // Returning right after the removal keeps the loop from going on with shifted indexes;
            // a second entry with the same key would stay.
            return;
        }
    }
}

} // namespace

// Takes a new id on the first call that finds -1 and keeps it for the rest of the edit.
// saveNewPlan uses the stored id without this step, so the id has to be settled before saving.
int EventPlanManage::currentPlanId()
{
    if (s_currentPlan.id == -1)
        s_currentPlan.id = newPlanId();
    return s_currentPlan.id;
}

// Can return -1 where currentPlanId would assign an id, so a check through this method does not
// use one up.
int EventPlanManage::currentPlanIdRaw() const
{
    return s_currentPlan.id;
}

void EventPlanManage::getCurrentPlan(EventPlanInfo &out)
{
    // Called for its side effect: the copy made next then carries a real id instead of -1.
    currentPlanId();
    out = s_currentPlan;
}

void EventPlanManage::setCurrentPlan(const EventPlanInfo &plan)
{
    s_currentPlan = plan;
}

int EventPlanManage::currentPlanAlarmType() const { return s_currentPlan.alarmType; }
int EventPlanManage::currentPlanLevel() const { return s_currentPlan.level; }
int EventPlanManage::currentPlanActive() const { return s_currentPlan.active; }
void EventPlanManage::setCurrentAlarmType(int type) { s_currentPlan.alarmType = type; }
void EventPlanManage::setCurrentLevel(int level) { s_currentPlan.level = level; }
void EventPlanManage::setCurrentActive(bool active) { s_currentPlan.active = active ? 1 : 0; }

void EventPlanManage::getCurrentSchedule(unsigned char (&out)[672]) const
{
    // sizeof out is the full 672 bytes because the parameter is a reference to an array; with a
    // plain pointer it would be the size of the pointer. 672 is 7 days of 96 quarter hours.
    std::memcpy(out, s_currentPlan.time.bytes, sizeof out);
}

void EventPlanManage::setCurrentSchedule(const unsigned char (&in)[672])
{
    std::memcpy(s_currentPlan.time.bytes, in, sizeof in);
}

bool EventPlanManage::isPlanNameUsed(const QString &name, int exceptId) const
{
    for (const EventPlanInfo &plan : m_plans) {
        // An exceptId of 0 excludes no plan. Passing the id of the plan being edited lets it keep
        // its own name.
        if (store::fieldText(plan.name) == name && (exceptId == 0 || plan.id != exceptId))
            return true;
    }
    return false;
}

void EventPlanManage::setCurrentSources(const QList<EPChannelInfo> &list)
{
    s_currentSources = list;
}

void EventPlanManage::setCurrentLinkChannels(const QList<EPLinkChannelInfo> &list)
{
    s_currentLinkChannels = list;
}

void EventPlanManage::getCurrentSources(QList<EPChannelInfo> &out) const
{
    // Adds to whatever the caller's list already holds, unlike getCurrentSlaveLinks and
    // getCurrentTvLinks, which replace it.
    out.append(s_currentSources);
}

void EventPlanManage::getCurrentLinkChannels(QList<EPLinkChannelInfo> &out) const
{
    out.append(s_currentLinkChannels);
}

void EventPlanManage::getCurrentSlaveLinks(QList<EPLinkSlaveInfo> &out) const
{
    out = byChannelKey(m_workSlaveLinks);
}

void EventPlanManage::getCurrentTvLinks(QList<EPLinkTvInfo> &out) const
{
    out = byChannelKey(m_workTvLinks);
}

// Replaces the whole target list of a channel, creating its entry when there is none. An empty
// list leaves an entry with all slots 0; removeSlaveLink is what drops the entry.
void EventPlanManage::setSlaveTargets(int channelKey, const QList<int> &targets)
{
    EPLinkSlaveInfo *link = workingLink(m_workSlaveLinks, channelKey);
    if (!link) {
        m_workSlaveLinks.append(newWorkingLink<EPLinkSlaveInfo>(channelKey));
        // The pointer is taken after the append, since appending may move the list's storage.
        link = &m_workSlaveLinks.last();
    }
    // Clearing first keeps targets of a longer, earlier list from surviving behind a shorter new
    // one; 0 marks a free slot. With 40 targets, the first 32 are kept.
    std::fill(std::begin(link->slaveId), std::end(link->slaveId), 0);
    const int count = std::min(int(targets.size()), kTargetSlots);
    for (int i = 0; i < count; ++i)
        link->slaveId[i] = targets.at(i);
}

// When the channel has no entry, out is left untouched, so callers must check the result.
bool EventPlanManage::getSlaveLink(int channelKey, EPLinkSlaveInfo &out) const
{
    for (const EPLinkSlaveInfo &link : m_workSlaveLinks) {
        if (link.channelId == channelKey) {
            out = link;
            return true;
        }
    }
    return false;
}

void EventPlanManage::removeSlaveLink(int channelKey)
{
    removeFirst(m_workSlaveLinks, channelKey);
}

void EventPlanManage::setTvTargets(int channelKey, const QList<int> &decoders,
                                   const QList<int> &seconds)
{
    EPLinkTvInfo *link = workingLink(m_workTvLinks, channelKey);
    if (!link) {
        m_workTvLinks.append(newWorkingLink<EPLinkTvInfo>(channelKey));
        link = &m_workTvLinks.last();
    }
    // executeTvWallPush stops at the first 0 in tvId, so the slots after the last decoder have to
    // be zeroed.
    std::fill(std::begin(link->tvId), std::end(link->tvId), 0);
    std::fill(std::begin(link->time), std::end(link->time), 0);
    // Lists of unequal length pair up only as far as the shorter one reaches.
    const int count = std::min({int(decoders.size()), int(seconds.size()), kTargetSlots});
    // Three decoders with two durations give two pairs, and the third decoder is dropped.
    for (int i = 0; i < count; ++i) {
        link->tvId[i] = decoders.at(i);
        link->time[i] = seconds.at(i);
    }
}

bool EventPlanManage::getTvLink(int channelKey, EPLinkTvInfo &out) const
{
    for (const EPLinkTvInfo &link : m_workTvLinks) {
        if (link.channelId == channelKey) {
            out = link;
            return true;
        }
    }
    return false;
}

void EventPlanManage::removeTvLink(int channelKey)
{
    removeFirst(m_workTvLinks, channelKey);
}

// Leaves m_editMode alone; beginModify and saveModifiedPlan set it themselves.
void EventPlanManage::resetCurrentPlan()
{
    s_currentPlan.reset();
    s_currentSources.clear();
    s_currentLinkChannels.clear();
    m_workSlaveLinks.clear();
    m_workTvLinks.clear();
}

void EventPlanManage::beginModify(int id)
{
    m_editMode = 2;
    // Has to come before the loading steps: the source and link lists are appended to, so
    // leftovers of an earlier edit would mix with this plan's rows.
    resetCurrentPlan();
    // The id is set first because getPlan receives no other key than the plan passed to it.
    s_currentPlan.id = id;
    getPlan(s_currentPlan);
    getPlanLinkChannels(id, s_currentLinkChannels);
    getPlanSources(id, s_currentSources);
    for (const EPLinkSlaveInfo &link : qAsConst(m_slaveLinks)) {
        if (link.pid == id)
            m_workSlaveLinks.append(link);
    }
    for (const EPLinkTvInfo &link : qAsConst(m_tvLinks)) {
        if (link.pid == id)
            m_workTvLinks.append(link);
    }
}

// Writes copies, so the working entries keep their placeholders. Each row is cached and inserted
// before the next id is asked for. The same pattern serves storeTvLinks.
void EventPlanManage::storeSlaveLinks(int planId)
{
    for (const EPLinkSlaveInfo &entry : qAsConst(m_workSlaveLinks)) {
        EPLinkSlaveInfo row = entry;
        row.id = maxSlaveLinkId() + 1;
        row.pid = planId;
        // A channel key carries the device id above its last four digits: 120031 / 10000 gives
        // device 12.
        row.deviceId = entry.channelId / 10000;
        m_slaveLinks.append(row);
        insertSlaveLinkRow(row);
    }
}

void EventPlanManage::storeTvLinks(int planId)
{
    for (const EPLinkTvInfo &entry : qAsConst(m_workTvLinks)) {
        EPLinkTvInfo row = entry;
        row.id = maxTvLinkId() + 1;
        row.pid = planId;
        row.deviceId = entry.channelId / 10000;
        m_tvLinks.append(row);
        insertTvLinkRow(row);
    }
}

// Adds the plan and its rows to the cache and, in one transaction, to the database. The sources
// and link channels get new ids here but keep the parentSN they came with, so it must already be
// the plan's id; the pushes get theirs from the store methods.
void EventPlanManage::saveNewPlan()
{
    m_db.transaction();
    m_plans.append(s_currentPlan);
    insertPlanRow(s_currentPlan);
    for (const EPChannelInfo &working : qAsConst(s_currentSources)) {
        EPChannelInfo row = working;
        row.id = newSourceId();
        {
            // Held just for the append. std::mutex is not recursive, so calls to other methods of
            // the manager stay outside the lock.
            std::lock_guard<std::mutex> lock(m_sourceMutex);
            m_sources.append(row);
        }
        insertSourceRows({row});
    }
    for (const EPLinkChannelInfo &working : qAsConst(s_currentLinkChannels)) {
        EPLinkChannelInfo row = working;
        row.id = newLinkChannelId();
        m_linkChannels.append(row);
        insertLinkChannelRows({row});
    }
    storeSlaveLinks(s_currentPlan.id);
    storeTvLinks(s_currentPlan.id);
    m_db.commit();
    resetCurrentPlan();
}

// Replaces the rows of the plan instead of comparing old with new, so its sources, link channels
// and pushes get new ids on each save.
void EventPlanManage::saveModifiedPlan()
{
    const int planId = s_currentPlan.id;
    replaceCachedPlan(s_currentPlan);
    updatePlan(s_currentPlan);
    // The old cached rows go before the new ones are appended; both carry the same plan id, so the
    // reverse order would remove the new rows too.
    removeCachedLinkChannelsOfPlan(planId);
    removeCachedSourcesOfPlan(planId);
    for (EPChannelInfo &working : s_currentSources) {
        working.id = newSourceId();
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        m_sources.append(working);
    }
    for (EPLinkChannelInfo &working : s_currentLinkChannels) {
        working.id = newLinkChannelId();
        m_linkChannels.append(working);
    }
    // Delete and insert share a transaction, so the old source rows are not committed as gone
    // before the new ones are in. The link channels get the same treatment in a transaction of
    // their own.
    m_db.transaction();
    deleteSourceRowsOfPlan(planId);
    insertSourceRows(s_currentSources);
    m_db.commit();
    m_db.transaction();
    deleteLinkChannelRowsOfPlan(planId);
    insertLinkChannelRows(s_currentLinkChannels);
    m_db.commit();
    // Clearing the cached pushes loses nothing, as beginModify copied them into the working lists
    // that storeSlaveLinks reads.
    removeCachedSlaveLinksOfPlan(planId);
    deleteSlaveLinkRowsOfPlan(planId);
    storeSlaveLinks(planId);
    removeCachedTvLinksOfPlan(planId);
    deleteTvLinkRowsOfPlan(planId);
    storeTvLinks(planId);
    resetCurrentPlan();
    m_editMode = 1;
}

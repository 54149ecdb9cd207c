/*
 * Registers record types with Qt's meta-type system under the exact text that signal signatures
 * use. A queued connection looks up its argument types by name and cannot deliver a call whose
 * type is unknown, so this has to run before such connections are used.
 */
#include "MetaTypes.h"

#include "Records/CUS_RECT.h"
#include "Records/EventDBInfo.h"
#include "Records/LoginVantorDeviceInfo.h"
#include "Records/MapDBInfo.h"
#include "Records/MapDevDBInfo.h"
#include "Records/PLAYDATA.h"
#include "Records/PRESETPOINTBIND.h"
#include "Records/SearchEventInfo.h"
#include "Records/TaskDownInfo.h"
#include "Records/TreeNodeData.h"
#include "Records/VerifyAlarmInfo.h"
#include "Records/VerifyServerInfo.h"
#include "Records/WndSplit.h"

#include "EngineRecords.h"

#include <QMetaType>
#include <QTableWidgetItem>
#include <QTreeWidgetItem>

namespace {

// Both names lead to the same type. Qt normalises "const T &" to "T" but keeps the ampersand of a
// non-const reference, so that form needs its own entry. A queued call still passes a copy, so a
// receiver's changes do not reach the sender.
template <typename T>
void registerBoth(const char *name, const char *referenceName)
{
    qRegisterMetaType<T>(name);
    qRegisterMetaType<T>(referenceName);
}

} // namespace

// These must stand at global scope and ahead of the function that uses them, and a type may be
// declared only once per translation unit.
Q_DECLARE_METATYPE(MapDevDBInfo)
Q_DECLARE_METATYPE(SearchEventInfo)
Q_DECLARE_METATYPE(RecordAttribute)
Q_DECLARE_METATYPE(QTreeWidgetItem)
Q_DECLARE_METATYPE(QTableWidgetItem)

void registerMetaTypes()
{
    registerBoth<PRESETPOINTBIND>("PRESETPOINTBIND", "PRESETPOINTBIND&");
    registerBoth<CUS_RECT>("CUS_RECT", "CUS_RECT&");
    registerBoth<EventDBInfo>("EventDBInfo", "EventDBInfo&");
    registerBoth<QTreeWidgetItem>("QTreeWidgetItem", "QTreeWidgetItem&");
    registerBoth<MapDevDBInfo>("MapDevDBInfo", "MapDevDBInfo&");
    registerBoth<MapDBInfo>("MapDBInfo", "MapDBInfo&");
    registerBoth<SearchEventInfo>("SearchEventInfo", "SearchEventInfo&");
    registerBoth<QTableWidgetItem>("QTableWidgetItem", "QTableWidgetItem&");
    registerBoth<PLAYDATA>("PLAYDATA", "PLAYDATA&");
    registerBoth<RecordAttribute>("RecordAttribute", "RecordAttribute&");
    registerBoth<TaskDownInfo>("TaskDownInfo", "TaskDownInfo&");
    qRegisterMetaType<TreeNodeData>("TreeNodeData");
    qRegisterMetaType<QList<TreeNodeData>>("QList<TreeNodeData>");
    registerBoth<WndSplit>("WndSplit", "WndSplit&");
    qRegisterMetaType<QVariant>("QVariant");
    // The scope is part of the name and must match the spelling in the signal.
    registerBoth<VerifyAlarmInfo::VerifyPersonInfo>("VerifyAlarmInfo::VerifyPersonInfo",
                                                     "VerifyAlarmInfo::VerifyPersonInfo&");
    registerBoth<VerifyServerInfo>("VerifyServerInfo", "VerifyServerInfo&");
    qRegisterMetaType<LoginVantorDeviceInfo>("LoginVantorDeviceInfo");
    qRegisterMetaType<QList<LoginVantorDeviceInfo>>("QList<LoginVantorDeviceInfo>");
}

#pragma once

// What the event-plan wizard table tests share: a registry of named cameras and decoders and
// three sub-stations over the fake engine, a fresh plan store, stored plans, the tables'
// signalAddDelete calls in order and the row buttons clicked as the operator clicks them.

#include "CCommon.h"
#include "Editors/WizardTableKit.h"
#include "Database/StoreCommon.h"
#include "FakeCoreEngine.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "Managers/SlaveManage.h"
#include "NodeKey.h"
#include "Records/SlaveStationInfo.h"
#include "Records/TreeNodeData.h"
#include "RegistryTestSupport.h"
#include "Widgets/OperateButton.h"
#include "Widgets/OperatorGroupButton.h"

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>

namespace wizardtest {

enum Device { kGate = 1, kYard = 2, kWallA = 3, kLongName = 4, kWallB = 5, kWallC = 7 };
enum Station { kEast = 10001, kWest = 10002, kHarbour = 10003 };
const int kMotion = 3;
const int kVideoBlock = 4;
const int kVideoLoss = 2;

inline int camera(int device, int way) { return nodeKey(device, way, 1); }

inline void addStation(int id, const QString &name)
{
    SlaveManage *slaves = SlaveManage::instance();
    SlaveStationInfo station;
    station.id = id;
    store::setFieldText(station.name, name);
    slaves->setEditMode(1);
    slaves->setEditSlave(station);
    slaves->pushConfigToSlave();
    slaves->clearEdit();
}

inline void addDecoder(int id, const QString &name)
{
    DeviceInfo decoder = registrytest::device(id, name, 0, 0, 0);
    decoder.devclass = 2;
    decoder.devstyle = QStringLiteral("KV_VDU_5810-16");
    CDevManager::instance()->addDevice(decoder, true);
}

// Cameras Gate (16 channels), Yard (4) and one with a long name (2); decoders added out of id
// order; sub-stations West, East, Harbour in that registry order.
inline void buildSite()
{
    registrytest::installEngine<facadetest::FakeCoreEngine>();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    CDevManager *registry = CDevManager::instance();
    DeviceInfo gate = registrytest::device(kGate, QStringLiteral("Gate"), 1, 16, 0);
    registry->addDevice(gate, true);
    DeviceInfo yard = registrytest::device(kYard, QStringLiteral("Yard"), 2, 4, 0);
    registry->addDevice(yard, true);
    DeviceInfo wordy =
        registrytest::device(kLongName, QStringLiteral("Warehouse loading bay north"), 4, 2, 0);
    registry->addDevice(wordy, true);
    addDecoder(kWallC, QStringLiteral("Wall C"));
    addDecoder(kWallA, QStringLiteral("Wall A"));
    addDecoder(kWallB, QStringLiteral("Wall B"));
    QFile::remove(QLatin1String(SlaveManage::kFileName));
    addStation(kWest, QStringLiteral("West"));
    addStation(kEast, QStringLiteral("East"));
    addStation(kHarbour, QStringLiteral("Harbour"));
}

inline void tearDownSite()
{
    EventPlanManage::destroyInstance();
    SlaveManage::destroyInstance();
    CDevManager::destroyInstance();
    MessageCenter::destroyInstance();
    CCommon::destroyInstance();
}

// An empty plan store with no plan being edited, at the edit mode of a fresh start.
inline EventPlanManage *freshPlans()
{
    EventPlanManage::destroyInstance();
    QFile::remove(QLatin1String(EventPlanManage::kFileName));
    EventPlanManage *plans = EventPlanManage::instance();
    plans->resetCurrentPlan();
    plans->setEditMode(0);
    return plans;
}

// The working plan of that type with those source keys; the caller adds links and saves.
inline int beginPlan(int alarmType, const QList<int> &sourceKeys)
{
    EventPlanManage *plans = EventPlanManage::instance();
    plans->resetCurrentPlan();
    const int id = plans->currentPlanId();
    plans->setCurrentAlarmType(alarmType);
    plans->setCurrentLevel(1);
    plans->setCurrentActive(true);
    QList<EPChannelInfo> sources;
    for (int key : sourceKeys) {
        EPChannelInfo source;
        source.parentSN = id;
        int way = 0;
        int kind = 0;
        splitNodeKey(key, source.deviceId, way, kind);
        source.num = way;
        source.channelId = key;
        source.alarmType = alarmType;
        sources << source;
    }
    plans->setCurrentSources(sources);
    return id;
}

// Stores such a plan through the wizard's save; the edit mode is left as it was.
inline int storePlan(int alarmType, const QList<int> &sourceKeys)
{
    const int id = beginPlan(alarmType, sourceKeys);
    EventPlanManage::instance()->saveNewPlan();
    return id;
}

// The registry's node of a channel key, as the device tree hands it over (empty when the
// registry names no such channel).
inline TreeNodeData node(int key)
{
    TreeNodeData n;
    wizardtables::nodeOfKey(key, n, "wizardtest::node");
    return n;
}

inline QList<TreeNodeData> nodes(const QList<int> &keys)
{
    QList<TreeNodeData> list;
    for (int key : keys)
        list << node(key);
    return list;
}

// Gate's channels first .. last.
inline QList<int> gate(int first, int last)
{
    QList<int> keys;
    for (int way = first; way <= last; ++way)
        keys << camera(kGate, way);
    return keys;
}

// "key state" per signalAddDelete call, in order.
class AddDeleteLog : public QObject
{
public:
    template <typename Table>
    explicit AddDeleteLog(Table *table)
    {
        connect(table, &Table::signalAddDelete, this,
                [this](int key, int state) { lines << QStringLiteral("%1 %2").arg(key).arg(state); });
    }

    QStringList lines;
};

inline QString tick(int key, int state) { return QStringLiteral("%1 %2").arg(key).arg(state); }

inline QStringList texts(const QTableWidget *table, int column)
{
    QStringList list;
    for (int row = 0; row < table->rowCount(); ++row)
        list << (table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("-"));
    return list;
}

inline QList<int> keys(const QTableWidget *table, int column)
{
    QList<int> list;
    for (int row = 0; row < table->rowCount(); ++row)
        list << table->item(row, column)->data(Qt::UserRole).toInt();
    return list;
}

// The visible buttons of a row cell, by object name ("delete", "modify", "operate").
inline QStringList shownButtons(QWidget *cell)
{
    QStringList names;
    for (OperateButton *button : cell->findChildren<OperateButton *>()) {
        if (!button->isHidden())
            names << button->objectName();
    }
    return names;
}

// Clicks the picture of that button in the row cell and runs the queued click.
inline bool clickRowButton(QTableWidget *table, int row, int column, const QString &name)
{
    QWidget *cell = table->cellWidget(row, column);
    auto *button = cell ? cell->findChild<OperateButton *>(name) : nullptr;
    auto *picture = button ? button->findChild<QPushButton *>(QStringLiteral("picture")) : nullptr;
    if (!picture)
        return false;
    picture->click();
    QCoreApplication::processEvents();
    return true;
}

inline int linesWith(const QStringList &lines, const QString &text)
{
    int count = 0;
    for (const QString &line : lines)
        count += line.contains(text) ? 1 : 0;
    return count;
}

// Message texts without their masks and titles.
inline QStringList messageTexts(const QStringList &lines)
{
    QStringList list;
    for (const QString &line : lines)
        list << line.section(QLatin1Char('|'), 0, 0);
    return list;
}

} // namespace wizardtest

#pragma once

// What the event-plan list and wizard tests share: the wizard tables' site with device groups
// for the trees (one of 14 Gate channels, one of 18 channels, a door with alarm inputs), a
// scene decoder beside the split-mode ones, the operator "op1", the rows of the operation log
// and of the plan store read straight from their files, and tree clicks as the operator
// makes them.

#include "CCommon.h"
#include "ConfigKeys.h"
#include "Database/SqlLogDatabase.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "NodeKey.h"
#include "Records/GroupInfo.h"
#include "RegistryTestSupport.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/DeviceTree.h"
#include "WizardTestSupport.h"
#include "Widgets/NMessageBox.h"
#include "Database/StoreCommon.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTreeWidgetItemIterator>

namespace pagestest {

enum { kDoor = 9, kSceneWall = 8 };
enum Group { kGateEast = 1, kYardGroup = 2, kGateWest = 3, kWarehouse = 4, kPatrol = 5,
             kDoorGroup = 9 };

inline ChannelInfo entry(int device, int way, int kind)
{
    ChannelInfo channel;
    CDevManager::instance()->getChannelName(device, way, kind, &channel);
    channel.myDevice = device;
    channel.waynum = way;
    channel.style = kind;
    return channel;
}

inline void addGroup(int id, const QString &name, const QList<ChannelInfo> &channels)
{
    GroupInfo group;
    group.groupId = id;
    group.name = name;
    for (ChannelInfo channel : channels) {
        channel.myGroup = id;
        group.channels[channel.myDevice] << channel;
    }
    CDevManager::instance()->addGroup(group);
}

inline QList<ChannelInfo> videos(int device, int first, int last)
{
    QList<ChannelInfo> list;
    for (int way = first; way <= last; ++way)
        list << entry(device, way, 1);
    return list;
}

inline void setSmart(int value)
{
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    config.setValue(ConfigKeys::enableSmart, value);
    config.sync();
}

inline void buildSite()
{
    using namespace wizardtest;
    QFile::remove(QLatin1String(SqlLogDatabase::kFileName));
    QFile::remove(ConfigKeys::fileName);
    wizardtest::buildSite();
    CDevManager *registry = CDevManager::instance();
    DeviceInfo door = registrytest::device(kDoor, QStringLiteral("Door"), kDoorGroup, 2, 4);
    registry->addDevice(door, true);
    DeviceInfo scene = registrytest::device(kSceneWall, QStringLiteral("Scene wall"), 0, 0, 0);
    scene.devclass = 2;
    scene.devstyle = QStringLiteral("VDU4470");
    registry->addDevice(scene, true);
    addGroup(kGateEast, QStringLiteral("Gate east"), videos(kGate, 1, 14));
    addGroup(kYardGroup, QStringLiteral("Yard"), videos(kYard, 1, 4));
    addGroup(kGateWest, QStringLiteral("Gate west"), videos(kGate, 15, 16));
    addGroup(kWarehouse, QStringLiteral("Warehouse"), videos(kLongName, 1, 2));
    addGroup(kPatrol, QStringLiteral("Patrol"), videos(kGate, 1, 14) + videos(kYard, 1, 4));
    QList<ChannelInfo> doorNodes = videos(kDoor, 1, 2);
    for (int input = 1; input <= 4; ++input)
        doorNodes << entry(kDoor, input, 2);
    addGroup(kDoorGroup, QStringLiteral("Door"), doorNodes);
    CCommon::instance()->SetCurrentUser(QStringLiteral("op1"), QByteArray(), 0);
}

inline void tearDownSite()
{
    SqlLogDatabase::release();
    wizardtest::tearDownSite();
}

// A fresh plan store at that edit mode, an empty operation log, the smart families off.
inline void freshCase(int editMode)
{
    wizardtest::freshPlans();
    EventPlanManage::instance()->setEditMode(editMode);
    SqlLogDatabase::release();
    QFile::remove(QLatin1String(SqlLogDatabase::kFileName));
    setSmart(0);
}

// "type|user|text" per operation-log row, oldest first.
inline QStringList logRows()
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("pagestest-log"));
        db.setDatabaseName(QLatin1String(SqlLogDatabase::kFileName));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("select type, user, log from table_log order by id"),
                            db);
            while (query.next()) {
                rows << QStringLiteral("%1|%2|%3").arg(query.value(0).toString(),
                                                        query.value(1).toString(),
                                                        query.value(2).toString());
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pagestest-log"));
    return rows;
}

// Rows of a query on the plan store's file, each as its columns joined by " ".
inline QStringList planRows(const QString &sql)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("pagestest-plans"));
        db.setDatabaseName(QLatin1String(EventPlanManage::kFileName));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(sql);
            while (query.next()) {
                QStringList columns;
                for (int c = 0; c < query.record().count(); ++c)
                    columns << query.value(c).toString();
                rows << columns.join(QLatin1Char(' '));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pagestest-plans"));
    return rows;
}

inline bool planSql(const QString &sql)
{
    bool ran = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("pagestest-sql"));
        db.setDatabaseName(QLatin1String(EventPlanManage::kFileName));
        ran = db.open() && QSqlQuery(db).exec(sql);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pagestest-sql"));
    return ran;
}

inline QTreeWidgetItem *groupItem(CSearchTree *tree, int groupId)
{
    DeviceTree *view = tree->tree();
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        if (DeviceTree::nodeOf(view->topLevelItem(i)).nGroupId == groupId)
            return view->topLevelItem(i);
    }
    return nullptr;
}

// The first item of the node anywhere in the tree.
inline QTreeWidgetItem *nodeItem(CSearchTree *tree, int key)
{
    for (QTreeWidgetItemIterator it(tree->tree()); *it; ++it) {
        const TreeNodeData node = DeviceTree::nodeOf(*it);
        if (node.nWayNum > 0 && nodeKey(node.nDevId, node.nWayNum, node.nType) == key)
            return *it;
    }
    return nullptr;
}

// Ticks or unticks an item's box and lets the tree react as to the operator's click.
inline bool click(CSearchTree *tree, QTreeWidgetItem *item, bool checked = true)
{
    if (!item)
        return false;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    tree->tree()->onItemClicked(item, 0);
    return true;
}

inline bool clickNode(CSearchTree *tree, int key, bool checked = true)
{
    return click(tree, nodeItem(tree, key), checked);
}

// Node keys of the tree's checked channels, each once, in tree order.
inline QList<int> checkedKeys(CSearchTree *tree)
{
    QList<ChannelInfo> channels;
    tree->getCheckedChannels(channels, true);
    QList<int> keys;
    for (const ChannelInfo &c : qAsConst(channels))
        keys << nodeKey(c.myDevice, c.waynum, c.style);
    return keys;
}

} // namespace pagestest

namespace pagestest {

// Every message as its text; each box is answered with the next answer queued (Ok, as a box
// closed without a button, when none is left).
class Answers
{
public:
    Answers()
    {
        NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
            texts << text;
            return queued.isEmpty() ? int(NMessageBox::Ok) : queued.takeFirst();
        });
    }
    ~Answers() { NMessageBox::setTestHook(nullptr); }
    Answers(const Answers &) = delete;
    Answers &operator=(const Answers &) = delete;

    QStringList texts;
    QList<int> queued;
};

// Stores a plan of that name, level and Active value with one Gate source per plan.
inline int storeNamedPlan(const QString &name, int level, int active, int way,
                          const QString &description = QString())
{
    EventPlanManage *plans = EventPlanManage::instance();
    const int id = wizardtest::beginPlan(wizardtest::kMotion, {wizardtest::camera(wizardtest::kGate, way)});
    EventPlanInfo plan;
    plans->getCurrentPlan(plan);
    store::setFieldText(plan.name, name);
    store::setFieldText(plan.description, description);
    plan.level = level;
    plan.active = active;
    plan.time = WeekSchedule::allArmed();
    plans->setCurrentPlan(plan);
    plans->saveNewPlan();
    return id;
}

} // namespace pagestest

#include "EnableRatingWidget.h"
#include "Editors/DisarmSetBar.h"
#include "Editors/DisarmSetWidget.h"
#include "Editors/HaveChosenPointTable.h"
#include "Editors/LinkageSetTable.h"
#include "Editors/LinkageSetTableWidget.h"
#include "Editors/PointTable.h"
#include "LinkageSetWidget.h"
#include "PlanEventSelectWidget.h"
#include "PlanEventWidget.h"
#include "PlanNavigationWidget.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>

namespace pagestest {

// Chooses the category entry of that index, then the type entry of that code.
inline bool chooseType(PlanEventSelectWidget *page, int categoryIndex, int type)
{
    page->categoryCombo()->setCurrentIndex(categoryIndex);
    const int entry = page->typeCombo()->findData(type);
    if (entry <= 0)
        return false;
    page->typeCombo()->setCurrentIndex(entry);
    return true;
}

inline QList<int> chosenKeys(PlanEventSelectWidget *page)
{
    return wizardtables::columnKeys(page->chosenTable()->table(), 1);
}

inline QList<int> linkKeys(LinkageSetWidget *page)
{
    return wizardtables::columnKeys(page->linkTable()->table(), 0);
}

inline QList<bool> recordTicks(LinkageSetWidget *page)
{
    QList<bool> ticks;
    const QTableWidget *table = page->linkTable()->table();
    for (int row = 0; row < table->rowCount(); ++row)
        ticks << (table->item(row, 2)->checkState() == Qt::Checked);
    return ticks;
}

inline void setRecord(LinkageSetWidget *page, int row, bool on)
{
    page->linkTable()->table()->item(row, 2)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The week as the editor shows it: 672 bytes, 0xAF armed.
inline QByteArray shownSchedule(DisarmSetWidget *editor)
{
    WeekSchedule week;
    for (int day = 1; day <= WeekSchedule::kDays; ++day) {
        int cells[DisarmSetBarBack::kCells];
        editor->row(day)->getCells(cells);
        week.setDayCells(day, cells);
    }
    return week.toByteArray();
}

inline int currentStep(PlanEventWidget &wizard)
{
    return wizard.navigator()->pages()->currentIndex();
}

} // namespace pagestest

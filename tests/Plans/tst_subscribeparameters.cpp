// The alarm subscription dialog: its rows, their schedules and the three scopes of "Save",
// over the real subscription store and a registry of two groups.

#include "PlansTestSupport.h"

#include "CCommon.h"
#include "ConfigKeys.h"
#include "Editors/AlarmParameterList.h"
#include "Editors/AlarmSubscribeSet.h"
#include "Editors/SingleParameter.h"
#include "FakeCoreEngine.h"
#include "KitTest.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "NodeKey.h"
#include "RegistryTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeEdit>
#include <QToolTip>

using namespace planstest;

namespace {

// Group 1 holds devices 11 and 12, group 2 holds device 13 and again device 11.
constexpr int kNorth = 1;
constexpr int kSouth = 2;
// Never added to the registry, for the cases where a node names a group that cannot be looked up.
constexpr int kMissingGroup = 9;

// A registry channel; style 1 is a video channel and 2 an alarm input. For example channel(1, 11,
// 2, 1) is named "D11 Cam 2".
ChannelInfo channel(int group, int device, int way, int style)
{
    ChannelInfo c;
    c.myGroup = group;
    c.myDevice = device;
    c.waynum = way;
    c.style = style;
    c.name = QStringLiteral("D%1 %2 %3").arg(device).arg(style == 1 ? "Cam" : "In").arg(way);
    return c;
}

// The tree node a dialog is opened for. The kind uses the same numbers as a channel's style: 1 for
// video, 2 for alarm input.
TreeNodeData node(int kind, int group, int device, int way)
{
    TreeNodeData n;
    n.nType = kind;
    n.strName = QStringLiteral("node");
    n.nGroupId = group;
    n.nDevId = device;
    n.nWayNum = way;
    return n;
}

// Switches the intelligent alarm categories in the config.ini of the working directory. Call it
// before opening the dialog whose combos should follow it.
void setSmart(bool on)
{
    QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
    config.setValue(ConfigKeys::enableSmart, on ? 1 : 0);
    config.sync();
}

// A week with one armed stretch on one day. Days run from 1 (Monday) to 7 and quarter hours from 0
// to 95, both ends included: armedOn(1, 32, 47) is Monday 08:00 to 12:00, as 32 * 15 minutes is
// 08:00 and quarter 47 ends at 12:00.
WeekSchedule armedOn(int day, int first, int last)
{
    WeekSchedule schedule;
    for (int q = first; q <= last; ++q)
        schedule.setArmed(day, q, true);
    return schedule;
}

// A subscribed entry (state 1) as the store takes it, with one parameter per alarm type. The group
// is not part of it here; it is passed to saveSubscribe() separately.
AlarmSubscribeInfo stored(int device, int way, int kind,
                          const QList<QPair<int, WeekSchedule>> &types)
{
    AlarmSubscribeInfo entry;
    entry.deviceId = device;
    entry.wayNum = way;
    entry.nodeKind = kind;
    entry.state = 1;
    for (const auto &type : types) {
        AlarmParameterInfo parameter;
        parameter.alarmType = type.first;
        parameter.schedule = type.second.toByteArray();
        entry.schedules.insert(type.first, parameter);
    }
    return entry;
}

// "group device way kind state" per AlarmSubscribe row, and "group device way type" with a
// schedule tag per AlarmParameter row, read with a connection of the test's own.
QStringList storedRows(QMap<QString, QByteArray> *schedules = nullptr)
{
    QStringList rows;
    {
        // The inner block ends the lives of the query and the database handle before
        // removeDatabase(), which Qt requires; otherwise it warns that the connection is still in
        // use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("check"));
        db.setDatabaseName(QStringLiteral("db_subscribe.db"));
        if (!db.open())
            return {QStringLiteral("cannot open")};
        QSqlQuery query(db);
        query.exec(QStringLiteral("select PGroup, PDevice, WayNum, Type, State from "
                                  "AlarmSubscribe order by PGroup, PDevice, Type, WayNum"));
        while (query.next()) {
            rows << QStringLiteral("node %1 %2 %3 %4 %5")
                        .arg(query.value(0).toInt()).arg(query.value(1).toInt())
                        .arg(query.value(2).toInt()).arg(query.value(3).toInt())
                        .arg(query.value(4).toInt());
        }
        query.exec(QStringLiteral("select PGroup, PDevice, ChanID, AlarmType, Times from "
                                  "AlarmParameter order by PGroup, PDevice, ChanID, AlarmType"));
        while (query.next()) {
            int device = 0;
            int way = 0;
            int kind = 0;
            // ChanID packs device, channel number and kind into one integer. The unpacked device
            // is compared with the PDevice column, and a mismatch adds " bad key" to the text, so
            // any exact comparison of the rows also checks the key.
            splitNodeKey(query.value(2).toInt(), device, way, kind);
            const QString key = QStringLiteral("type %1 %2 %3 %4%5")
                                    .arg(query.value(0).toInt()).arg(query.value(1).toInt())
                                    .arg(way).arg(query.value(3).toInt())
                                    .arg(device == query.value(1).toInt() ? "" : " bad key");
            rows << key;
            // Stored under the same text as the row, so a test can look up a schedule as "type 1
            // 12 2 3": group 1, device 12, channel 2, alarm type 3.
            if (schedules)
                schedules->insert(key, query.value(4).toByteArray());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

// Each row as the user reads it, number first, such as "3 General/Motion Detect".
QStringList rowTexts(AlarmParameterList *list)
{
    QStringList texts;
    for (SingleParameter *row : list->rows()) {
        texts << QStringLiteral("%1 %2/%3").arg(row->numberText(),
                                               row->categoryCombo()->currentText(),
                                               row->typeCombo()->currentText());
    }
    return texts;
}

QList<bool> addButtonsShown(AlarmParameterList *list)
{
    // isHidden() reports whether the button itself was hidden, and so does not depend on whether
    // its parents are on screen, as isVisible() would.
    QList<bool> shown;
    for (SingleParameter *row : list->rows())
        shown << !row->addButton()->isHidden();
    return shown;
}

} // namespace

// The tests share one registry, built once, but each gets an empty subscription store of its own
// from init(). cleanup() removes the windows a test leaves open.
class SubscribeParametersTest : public QObject
{
    Q_OBJECT

private:
    // Creates the store on first use, which is how init() gets a new one after destroying the old.
    AlarmSubscribeManage *store() { return AlarmSubscribeManage::instance(); }

    // A shown dialog for that node; the caller keeps the guard.
    AlarmSubscribeSet *open(const TreeNodeData &n, int rowId = 4)
    {
        // The dialog has no parent and deletes itself once it is closed, so callers hold it in a
        // QPointer and must not delete it.
        auto *dialog = new AlarmSubscribeSet;
        dialog->setTitle(QStringLiteral("Set the parameter area"));
        // Loads the node's stored subscription into the rows, so a test has to store its data
        // before calling open(). The row id comes back unchanged as the argument of signalSave and
        // signalCancel.
        dialog->setNodeData(rowId, n);
        dialog->show();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        // The fake engine is installed before the facade is first created, so no test here talks
        // to a real device.
        registrytest::installEngine<facadetest::FakeCoreEngine>();
        CDevManager::setLogoutPauseMs(0);
        CCommon::instance();
        CDevManager *registry = CDevManager::instance();
        GroupInfo north;
        north.groupId = kNorth;
        north.name = QStringLiteral("North");
        north.channels[11] = {channel(kNorth, 11, 1, 1), channel(kNorth, 11, 2, 1),
                              channel(kNorth, 11, 1, 2), channel(kNorth, 11, 2, 2)};
        // Device 12 has two video channels but one alarm input, so that the two kinds give
        // different node lists when a scope covers the whole group.
        north.channels[12] = {channel(kNorth, 12, 1, 1), channel(kNorth, 12, 2, 1),
                              channel(kNorth, 12, 1, 2)};
        registry->addGroup(north);
        GroupInfo south;
        south.groupId = kSouth;
        south.name = QStringLiteral("South");
        south.channels[13] = {channel(kSouth, 13, 1, 1), channel(kSouth, 13, 1, 2)};
        // Device 11 appears here with channel 2 alone. A save for the whole device therefore
        // reaches different channels in each group, which shows whether every group is searched.
        south.channels[11] = {channel(kSouth, 11, 2, 1), channel(kSouth, 11, 2, 2)};
        registry->addGroup(south);
    }
    void cleanupTestCase()
    {
        AlarmSubscribeManage::destroyInstance();
        EventPlanManage::destroyInstance();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
    void init()
    {
        // The old store has to let go of the file before it is removed. The store() call that
        // follows then creates an empty one.
        AlarmSubscribeManage::destroyInstance();
        QFile::remove(QStringLiteral("db_subscribe.db"));
        store();
        setSmart(true);
    }
    void cleanup()
    {
        // A failing check returns from its test at once and leaves the dialog or time picker open.
        // Closing them here keeps the next test from finding them, for instance among
        // openPickers().
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<AlarmSubscribeSet *>(widget)
                || qobject_cast<SelectTimeWidget *>(widget))
                widget->close();
        }
        runDeferredDeletes();
    }

    // Qt Test runs the function of the same name without "_data" once for each row added here.
    void noSubscriptionGivesOneDefaultRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("video channel") << 1 << "1 Please select/Please select" << true;
        QTest::newRow("alarm input") << 2 << "1 General/Out Alarm" << false;
    }
    // With nothing stored the dialog still offers one row. For a video channel it is unset and
    // editable; for an alarm input it is fixed to "Out Alarm" with both combos disabled.
    void noSubscriptionGivesOneDefaultRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, row);
        QFETCH(bool, enabled);
        QPointer<AlarmSubscribeSet> dialog = open(node(kind, kNorth, 11, 1));
        AlarmParameterList *list = dialog->parameterList();
        QCOMPARE(rowTexts(list), QStringList{row});
        QCOMPARE(addButtonsShown(list), QList<bool>{true});
        SingleParameter *only = list->rows().first();
        QCOMPARE(only->categoryCombo()->isEnabled(), enabled);
        QCOMPARE(only->typeCombo()->isEnabled(), enabled);
        // 672 bytes are 7 days of 96 quarter hours. This fill is the schedule a new row starts
        // with, and later tests compare against it to recognise an untouched row.
        QCOMPARE(only->schedule().toByteArray(), QByteArray(672, char(0xAF)));
        QCOMPARE(dialog->size(), QSize(600, 400));
        QCOMPARE(dialog->scopeCombo()->count(), 3);
    }

    void storedTypesComeBackInOrder_data()
    {
        QTest::addColumn<bool>("smart");
        QTest::newRow("intelligent categories on") << true;
        QTest::newRow("intelligent categories off") << false;
    }
    // Covers load and save together: rows come back ordered by type number, whatever order they
    // were given in, and saving them unedited must not lose a type or a schedule.
    void storedTypesComeBackInOrder()
    {
        QFETCH(bool, smart);
        setSmart(smart);
        const WeekSchedule motion = armedOn(1, 32, 47);
        const WeekSchedule face = armedOn(6, 0, 95);
        const WeekSchedule none;
        // Given as 150, 3, -1, 0, 204 and expected as -1, 0, 3, 150, 204. Both -1 and 0 stand for
        // a row with no type chosen, hence two "Please select" rows at the top.
        store()->saveSubscribe(kNorth, stored(12, 2, 1,
                                              {{150, face}, {3, motion}, {-1, none}, {0, none},
                                               {204, motion}}));
        QPointer<AlarmSubscribeSet> dialog = open(node(1, kNorth, 12, 2));
        AlarmParameterList *list = dialog->parameterList();
        QCOMPARE(rowTexts(list), (QStringList{"1 Please select/Please select",
                                              "2 Please select/Please select",
                                              "3 General/Motion Detect",
                                              "4 Face detect/All",
                                              "5 VQD detect/VQD SHIFT"}));
        QCOMPARE(addButtonsShown(list), (QList<bool>{false, false, false, false, true}));
        QCOMPARE(list->rows().at(2)->schedule().toByteArray(), motion.toByteArray());
        QCOMPARE(list->rows().at(3)->schedule().toByteArray(), face.toByteArray());
        QCOMPARE(list->rows().at(3)->alarmType(), 150);
        QCOMPARE(list->rows().at(4)->alarmType(), 204);
        // The category combo offers the intelligent families only when they are on; a stored
        // one is kept on its own row either way.
        QCOMPARE(list->rows().at(2)->categoryCombo()->count(), smart ? 8 : 2);
        // With the families off, this row has a third entry for its own family, Face detect,
        // because its stored type 150 belongs there.
        QCOMPARE(list->rows().at(3)->categoryCombo()->count(), smart ? 8 : 3);

        // "Save" without edits keeps every type and schedule (the two unset rows become -1).
        dialog->saveButton()->click();
        QMap<QString, QByteArray> schedules;
        const QStringList rows = storedRows(&schedules);
        // Five rows give four stored types: the rows loaded from -1 and 0 are both saved as -1 and
        // share one entry.
        QCOMPARE(rows, (QStringList{"node 1 12 2 1 1", "type 1 12 2 -1", "type 1 12 2 3",
                                    "type 1 12 2 150", "type 1 12 2 204"}));
        QCOMPARE(schedules.value("type 1 12 2 150"), face.toByteArray());
        QCOMPARE(schedules.value("type 1 12 2 204"), motion.toByteArray());
        QCOMPARE(schedules.value("type 1 12 2 3"), motion.toByteArray());
    }

    // The category column is the index in the category combo, which does not follow the type
    // numbers: the face types around 150 are at index 2, while the ATM types from 50 are at index
    // 3.
    void categoryOfAStoredType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1 general") << 1 << 1 << "General/All";
        QTest::newRow("4 video block") << 4 << 1 << "General/Video Block";
        // A number inside a family's range but without an entry of its own falls back to the
        // family's "All". 49 is the last number that counts as General, as 50 already belongs to
        // ATM.
        QTest::newRow("49 not listed") << 49 << 1 << "General/All";
        QTest::newRow("50 ATM") << 50 << 3 << "ATM detect/All";
        QTest::newRow("60 multiple facial") << 60 << 3 << "ATM detect/Multiple Facial";
        QTest::newRow("83 tank") << 83 << 4 << "Tank detect/Flame Detection";
        QTest::newRow("110 SSB") << 110 << 5 << "SSB detect/SSB FIGHT";
        QTest::newRow("153 face") << 153 << 2 << "Face detect/Face Known";
        QTest::newRow("189 BZS") << 189 << 6 << "BZS detect/BZS RETROGRADE";
        // 299 is the upper end of the last family; 300 below already belongs to none.
        QTest::newRow("299 VQD range") << 299 << 7 << "VQD detect/All";
        // Zero, negative numbers and numbers past the last family all show the unset row, so an
        // unexpected stored value cannot select a wrong alarm.
        QTest::newRow("0") << 0 << 0 << "Please select/Please select";
        QTest::newRow("-1") << -1 << 0 << "Please select/Please select";
        QTest::newRow("300") << 300 << 0 << "Please select/Please select";
        QTest::newRow("100000") << 100000 << 0 << "Please select/Please select";
    }
    void categoryOfAStoredType()
    {
        QFETCH(int, type);
        QFETCH(int, category);
        QFETCH(QString, shown);
        // The static lookup and the combos are checked separately, so that the category a row
        // displays cannot drift from the one the lookup computes.
        QCOMPARE(SingleParameter::categoryIndexOf(type), category);
        SingleParameter row;
        row.setAlarmType(type);
        QCOMPARE(row.categoryCombo()->currentIndex(), category);
        QCOMPARE(row.categoryCombo()->currentText() + '/' + row.typeCombo()->currentText(),
                 shown);
    }

    // Walks through the categories of a single row and collects the type numbers each one offers.
    // It relies on init() having switched the intelligent families on, otherwise there would not
    // be eight.
    void typeListsOfTheFamilies()
    {
        SingleParameter row;
        QList<QList<int>> lists;
        for (int index = 0; index < row.categoryCombo()->count(); ++index) {
            // Changing the category refills the type combo, so the types are read after this line
            // and not before.
            row.categoryCombo()->setCurrentIndex(index);
            QList<int> items;
            const QFontMetrics metrics(row.typeCombo()->font());
            for (int i = 0; i < row.typeCombo()->count(); ++i) {
                items << row.typeCombo()->itemData(i).toInt();
                // The closed combo shows the whole name beside its arrow.
                const QString text = row.typeCombo()->itemText(i);
                // The 20 pixels leave room for the arrow; a longer name added to a list fails here
                // with its text as the message.
                QVERIFY2(metrics.horizontalAdvance(text) + 20 <= row.typeCombo()->width(),
                         qPrintable(text));
            }
            lists << items;
        }
        QCOMPARE(lists.size(), 8);
        // The unset category holds the single value -1, which is also what "Save" stores for such
        // a row.
        QCOMPARE(lists.at(0), QList<int>{-1});
        // The order is that of the combo, not of the numbers: "Video Block" (4) stands before
        // "Motion Detect" (3). Likewise 60 follows 52 in the ATM list.
        QCOMPARE(lists.at(1), (QList<int>{1, 2, 4, 3}));
        QCOMPARE(lists.at(2), (QList<int>{150, 151, 152, 153}));
        QCOMPARE(lists.at(3), (QList<int>{50, 51, 52, 60, 53, 54, 55, 56, 57, 58, 59}));
        QCOMPARE(lists.at(4), (QList<int>{75, 76, 77, 78, 79, 80, 81, 82, 83}));
        QCOMPARE(lists.at(5), (QList<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}));
        QCOMPARE(lists.at(6), (QList<int>{180, 181, 182, 183, 184, 185, 186, 187, 188, 189}));
        QCOMPARE(lists.at(7), (QList<int>{200, 201, 202, 203, 204}));
        row.setAlarmInputMode();
        // Type 5 is in none of the lists above; alarm input mode adds it as the last entry and
        // selects it.
        QCOMPARE(row.typeCombo()->itemData(row.typeCombo()->count() - 1).toInt(), 5);
        QCOMPARE(row.alarmType(), 5);
    }

    // A row added to an alarm input's dialog has to be locked to "Out Alarm" just like the loaded
    // one. It takes the initial schedule and not a copy of the row above.
    void alarmInputRowsStayAtOutAlarm()
    {
        store()->saveSubscribe(kNorth, stored(11, 1, 2, {{5, armedOn(2, 4, 8)}}));
        QPointer<AlarmSubscribeSet> dialog = open(node(2, kNorth, 11, 1));
        AlarmParameterList *list = dialog->parameterList();
        list->rows().first()->addButton()->click();
        QCOMPARE(rowTexts(list), (QStringList{"1 General/Out Alarm", "2 General/Out Alarm"}));
        for (SingleParameter *row : list->rows()) {
            QVERIFY(!row->categoryCombo()->isEnabled());
            QVERIFY(!row->typeCombo()->isEnabled());
        }
        QCOMPARE(list->rows().at(0)->schedule().toByteArray(), armedOn(2, 4, 8).toByteArray());
        QCOMPARE(list->rows().at(1)->schedule().toByteArray(), QByteArray(672, char(0xAF)));
    }

    // The scope column is the index in the scope combo: 0 for this channel, 1 for the same group,
    // 2 for the same device. The nodes column lists the node rows expected in the store;
    // saveScopes() derives the type rows from them.
    void saveScopes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("nodes");
        QTest::newRow("this channel") << 1 << kNorth << 11 << 2 << 0
                                      << QStringList{"node 1 11 2 1 1"};
        QTest::newRow("this alarm input") << 2 << kSouth << 13 << 1 << 0
                                          << QStringList{"node 2 13 1 2 1"};
        // Saved from device 11, channel 1. The scope covers both devices of the group but stays
        // with the kind of the opened node, so the alarm inputs are left out.
        QTest::newRow("same group video channels")
            << 1 << kNorth << 11 << 1 << 1
            << QStringList{"node 1 11 1 1 1", "node 1 11 2 1 1", "node 1 12 1 1 1",
                           "node 1 12 2 1 1"};
        QTest::newRow("same group alarm inputs")
            << 2 << kNorth << 12 << 1 << 1
            << QStringList{"node 1 11 1 2 1", "node 1 11 2 2 1", "node 1 12 1 2 1"};
        // Device 11 has video channels 1 and 2 in group 1 and channel 2 in group 2, which makes
        // three nodes. The group of the opened node does not limit this scope.
        QTest::newRow("same device video channels in every group")
            << 1 << kNorth << 11 << 1 << 2
            << QStringList{"node 1 11 1 1 1", "node 1 11 2 1 1", "node 2 11 2 1 1"};
        QTest::newRow("same device alarm inputs in every group")
            << 2 << kSouth << 11 << 2 << 2
            << QStringList{"node 1 11 1 2 1", "node 1 11 2 2 1", "node 2 11 2 2 1"};
        // This scope takes its channels from the registry, so an unknown group gives nothing to
        // store.
        QTest::newRow("same group of a group the registry lacks")
            << 1 << kMissingGroup << 11 << 1 << 1 << QStringList{};
        // This scope uses the opened node itself and asks nothing of the registry, so the node is
        // stored even though group 9 is unknown.
        QTest::newRow("this channel of a group the registry lacks")
            << 1 << kMissingGroup << 11 << 1 << 0 << QStringList{"node 9 11 1 1 1"};
        QTest::newRow("same device of a device the registry lacks")
            << 1 << kNorth << 77 << 1 << 2 << QStringList{};
    }
    // Sets up one or two rows, saves them with the given scope and compares the whole content of
    // the store, so a node written by mistake fails as well as one left out.
    void saveScopes()
    {
        QFETCH(int, kind);
        QFETCH(int, group);
        QFETCH(int, device);
        QFETCH(int, way);
        QFETCH(int, scope);
        QFETCH(QStringList, nodes);
        QPointer<AlarmSubscribeSet> dialog = open(node(kind, group, device, way), 6);
        QSignalSpy saved(dialog.data(), &AlarmSubscribeSet::signalSave);
        QSignalSpy cancelled(dialog.data(), &AlarmSubscribeSet::signalCancel);
        AlarmParameterList *list = dialog->parameterList();
        // A video channel gets two rows with types 3 and 2, to show that every node in the scope
        // receives all the types. An alarm input's type is fixed, so its single row stays at 5.
        if (kind == 1) {
            list->rows().first()->setAlarmType(3);
            list->rows().first()->addButton()->click();
            list->rows().at(1)->setAlarmType(2);
        }
        WeekSchedule chosen = armedOn(3, 10, 20);
        // Only the first row gets a schedule of its own. The second keeps the initial one, so that
        // swapped schedules would show in the last loop.
        list->rows().first()->setSchedule(chosen);
        dialog->scopeCombo()->setCurrentIndex(scope);
        dialog->saveButton()->click();
        // The signal is sent once with the row id given to open(), even where the scope matched no
        // node and nothing was stored.
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.first().first().toInt(), 6);
        QCOMPARE(cancelled.count(), 0);
        runDeferredDeletes();
        QVERIFY(dialog.isNull());

        QMap<QString, QByteArray> schedules;
        QStringList expected = nodes;
        for (const QString &n : nodes) {
            // "node 1 11 2 1 1" splits so that f[1] is group 1, f[2] device 11 and f[3] channel 2.
            // The prefix becomes "type 1 11 2 ", to which each type number is added.
            const QStringList f = n.split(' ');
            const QString prefix = QStringLiteral("type %1 %2 %3 ").arg(f[1], f[2], f[3]);
            if (kind == 1)
                expected << prefix + "2" << prefix + "3";
            else
                expected << prefix + "5";
        }
        QStringList rows = storedRows(&schedules);
        // Both lists are sorted as text, since storedRows() gives all nodes before all types while
        // the expected list is put together in another order.
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(rows, expected);
        for (auto it = schedules.cbegin(); it != schedules.cend(); ++it) {
            // Type 3 is the first row of a video channel, and an alarm input has just the one row;
            // both carry the chosen schedule. The keys that remain belong to type 2.
            const bool first = kind == 2 || it.key().endsWith(QLatin1String(" 3"));
            QCOMPARE(it.value(), first ? chosen.toByteArray() : QByteArray(672, char(0xAF)));
        }
    }

    // Loading and the default scope work from the node's own numbers, so a subscription of a
    // device that is gone from the registry can still be opened and saved without loss.
    void nodeTheRegistryLacksLoadsAndSaves()
    {
        const WeekSchedule nights = armedOn(5, 80, 95);
        store()->saveSubscribe(kNorth, stored(77, 3, 1, {{2, nights}}));
        QPointer<AlarmSubscribeSet> dialog = open(node(1, kNorth, 77, 3));
        AlarmParameterList *list = dialog->parameterList();
        QCOMPARE(rowTexts(list), QStringList{"1 General/Video Loss"});
        QCOMPARE(list->rows().first()->schedule().toByteArray(), nights.toByteArray());
        dialog->saveButton()->click();
        QMap<QString, QByteArray> schedules;
        QCOMPARE(storedRows(&schedules), (QStringList{"node 1 77 3 1 1", "type 1 77 3 2"}));
        QCOMPARE(schedules.first(), nights.toByteArray());
    }

    // Types are unique within a node, so two rows of type 3 end as one stored entry. Rows are
    // applied from top to bottom and the second schedule, Sunday 00:00 to 00:15, replaces the
    // first.
    void aLaterRowOfTheSameTypeWins()
    {
        QPointer<AlarmSubscribeSet> dialog = open(node(1, kNorth, 12, 1));
        AlarmParameterList *list = dialog->parameterList();
        list->rows().first()->setAlarmType(3);
        list->rows().first()->addButton()->click();
        list->rows().at(1)->setAlarmType(3);
        list->rows().at(1)->setSchedule(armedOn(7, 0, 0));
        dialog->saveButton()->click();
        QMap<QString, QByteArray> schedules;
        QCOMPARE(storedRows(&schedules), (QStringList{"node 1 12 1 1 1", "type 1 12 1 3"}));
        QCOMPARE(schedules.first(), armedOn(7, 0, 0).toByteArray());
    }

    void cancelAndTitleCloseStoreNothing_data()
    {
        QTest::addColumn<bool>("titleClose");
        QTest::newRow("Cancel") << false;
        QTest::newRow("title close button") << true;
    }
    // Both ways out have to behave alike: signalCancel once with the row id, no signalSave, the
    // dialog gone and the store empty.
    void cancelAndTitleCloseStoreNothing()
    {
        QFETCH(bool, titleClose);
        QPointer<AlarmSubscribeSet> dialog = open(node(1, kNorth, 11, 1), 8);
        QSignalSpy saved(dialog.data(), &AlarmSubscribeSet::signalSave);
        QSignalSpy cancelled(dialog.data(), &AlarmSubscribeSet::signalCancel);
        // An edit is made first, so that there is something that could wrongly be stored.
        dialog->parameterList()->rows().first()->setAlarmType(3);
        if (titleClose)
            dialog->titleCloseButton()->click();
        else
            dialog->cancelButton()->click();
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(cancelled.first().first().toInt(), 8);
        QCOMPARE(saved.count(), 0);
        runDeferredDeletes();
        QVERIFY(dialog.isNull());
        QCOMPARE(storedRows(), QStringList{});
    }

    // Follows the row numbers, the ids and the add button through a series of adds and deletes.
    // The numbers are positions and close up after a delete; the ids have to stay distinct.
    void addDeleteAndRenumber()
    {
        QPointer<AlarmSubscribeSet> dialog = open(node(1, kNorth, 11, 1));
        AlarmParameterList *list = dialog->parameterList();
        // last() is looked up again for each click, because the add button moves to the newly
        // added row.
        list->rows().last()->addButton()->click();
        list->rows().last()->addButton()->click();
        QCOMPARE(list->rowCount(), 3);
        QList<SingleParameter *> rows = list->rows();
        // Three different types make the rows recognisable, so the texts below show which row was
        // removed and not just how many remain.
        rows.at(0)->setAlarmType(2);
        rows.at(1)->setAlarmType(3);
        rows.at(2)->setAlarmType(4);
        QCOMPARE(addButtonsShown(list), (QList<bool>{false, false, true}));
        // Delete row 2, add one, delete the new last row: exactly the pressed rows go.
        rows.at(1)->deleteButton()->click();
        QCOMPARE(rowTexts(list), (QStringList{"1 General/Video Loss", "2 General/Video Block"}));
        list->rows().last()->addButton()->click();
        QCOMPARE(rowTexts(list), (QStringList{"1 General/Video Loss", "2 General/Video Block",
                                              "3 Please select/Please select"}));
        // A row was deleted and another added before this point. Ids taken from the row count
        // would repeat here: the survivor of three rows could hold the same id as the row added
        // after the delete.
        QSet<int> ids;
        for (SingleParameter *row : list->rows())
            ids.insert(row->rowId());
        QCOMPARE(ids.size(), 3);
        list->rows().last()->deleteButton()->click();
        QCOMPARE(rowTexts(list), (QStringList{"1 General/Video Loss", "2 General/Video Block"}));
        QCOMPARE(addButtonsShown(list), (QList<bool>{false, true}));
        // Deleted rows remain children of the list until their deferred deletion runs. Without
        // this line findChildren() could still count them.
        runDeferredDeletes();
        QCOMPARE(list->findChildren<SingleParameter *>().size(), 2);
    }

    void onlyRowIsResetNotRemoved_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("video channel") << 1 << "1 Please select/Please select" << true;
        QTest::newRow("alarm input") << 2 << "1 General/Out Alarm" << false;
    }
    // The list never becomes empty: deleting its only row puts that row back to its initial type
    // and schedule. An alarm input returns to "Out Alarm" and stays locked.
    void onlyRowIsResetNotRemoved()
    {
        QFETCH(int, kind);
        QFETCH(QString, row);
        QFETCH(bool, enabled);
        // The stored type and schedule both differ from the initial ones, so that the reset can be
        // seen.
        store()->saveSubscribe(kNorth, stored(11, 1, kind, {{kind == 1 ? 153 : 5,
                                                             armedOn(4, 1, 2)}}));
        QPointer<AlarmSubscribeSet> dialog = open(node(kind, kNorth, 11, 1));
        AlarmParameterList *list = dialog->parameterList();
        SingleParameter *only = list->rows().first();
        only->deleteButton()->click();
        runDeferredDeletes();
        // Compares pointers: the same row object stays in place and is not replaced by a new one.
        QCOMPARE(list->rows(), QList<SingleParameter *>{only});
        QCOMPARE(rowTexts(list), QStringList{row});
        QCOMPARE(only->categoryCombo()->isEnabled(), enabled);
        QCOMPARE(only->schedule().toByteArray(), QByteArray(672, char(0xAF)));
    }

    // The list is 500 high until its rows need more, at 40 for each row: 12 rows need 480 and stay
    // at 500, 13 give 520 and 14 give 560. The width must not change along the way.
    void heightFollowsTheRows()
    {
        QPointer<AlarmSubscribeSet> dialog = open(node(1, kNorth, 11, 1));
        AlarmParameterList *list = dialog->parameterList();
        const int width = list->width();
        QCOMPARE(list->height(), 500);
        while (list->rowCount() < 12)
            list->rows().last()->addButton()->click();
        QCOMPARE(list->height(), 500);
        list->rows().last()->addButton()->click();
        QCOMPARE(list->rowCount(), 13);
        QCOMPARE(list->height(), 520);
        list->rows().last()->addButton()->click();
        QCOMPARE(list->height(), 560);
        list->rows().at(5)->deleteButton()->click();
        QCOMPARE(list->rowCount(), 13);
        // Going down differs from going up: the delete from 14 to 13 rows leaves the height at
        // 560, where growing to 13 gave 520. The next delete, to 12 rows, returns it to 500.
        QCOMPARE(list->height(), 560);
        list->rows().at(5)->deleteButton()->click();
        QCOMPARE(list->height(), 500);
        QCOMPARE(list->width(), width);
    }

    // Ten types from 101 to 110 and four from 181 to 184 make 14 rows, so the height has to be 14
    // * 40 = 560 straight after loading, without a click on an add button.
    void loadOfManyRowsGrowsTheList()
    {
        QList<QPair<int, WeekSchedule>> types;
        for (int type = 101; type <= 110; ++type)
            types.append({type, armedOn(1, 0, 0)});
        for (int type = 181; type <= 184; ++type)
            types.append({type, armedOn(1, 0, 0)});
        store()->saveSubscribe(kNorth, stored(12, 1, 1, types));
        QPointer<AlarmSubscribeSet> dialog = open(node(1, kNorth, 12, 1));
        QCOMPARE(dialog->parameterList()->rowCount(), 14);
        QCOMPARE(dialog->parameterList()->height(), 560);
    }

    // Takes the schedule from a row into the time picker and back in three states: some days
    // armed, none, and all.
    void setOpensThePickerOnTheArmedDays()
    {
        QPointer<AlarmSubscribeSet> dialog = open(node(1, kNorth, 11, 1));
        SingleParameter *row = dialog->parameterList()->rows().first();
        WeekSchedule schedule = armedOn(1, 32, 47);
        for (int q = 36; q <= 39; ++q)
            schedule.setArmed(2, q, true); // Tuesday 09:00-10:00
        row->setSchedule(schedule);
        row->setButton()->click();
        QList<SelectTimeWidget *> pickers = openPickers();
        QCOMPARE(pickers.size(), 1);
        SelectTimeWidget *picker = pickers.first();
        // The picker shows one set of times for all ticked days. Here it comes from Monday,
        // quarters 32 to 47, giving 08:00 to 12:00; Tuesday's own 09:00 to 10:00 is not shown.
        QCOMPARE(picker->startEdit(0)->time(), QTime(8, 0));
        QCOMPARE(picker->endEdit(0)->time(), QTime(12, 0));
        for (int day = 1; day <= 7; ++day)
            QCOMPARE(picker->dayBox(day)->isChecked(), day <= 2);
        QCOMPARE(picker->onOkClicked(), 0);
        WeekSchedule expected = armedOn(1, 32, 47);
        // "OK" writes the shown times to every ticked day, so Tuesday's block becomes a copy of
        // Monday's.
        expected.setDayBlock(2, expected.dayBlock(1).constData());
        QCOMPARE(row->schedule().toByteArray(), expected.toByteArray());
        // The picker is deleted later, not at once, so the deletion has to run before
        // openPickers() can be expected to be empty.
        runDeferredDeletes();
        QVERIFY(openPickers().isEmpty());

        // Nothing armed: an empty picker, and "OK" with no day leaves nothing armed.
        row->setSchedule(WeekSchedule());
        row->setButton()->click();
        picker = openPickers().first();
        for (int day = 1; day <= 7; ++day)
            QVERIFY(!picker->dayBox(day)->isChecked());
        // A valid time range is entered without ticking a day, which shows that times alone arm
        // nothing.
        picker->startEdit(0)->setTime(QTime(1, 0));
        picker->endEdit(0)->setTime(QTime(2, 0));
        QCOMPARE(picker->onOkClicked(), 0);
        QCOMPARE(row->schedule().toByteArray(), QByteArray(672, '\0'));

        // Every day armed: "all week" comes ticked, and the result arms the whole week.
        runDeferredDeletes();
        row->setSchedule(WeekSchedule::allArmed());
        row->setButton()->click();
        QCOMPARE(openPickers().size(), 1);
        picker = openPickers().first();
        QVERIFY(picker->allWeekBox()->isChecked());
        QVERIFY(picker->allDayBox()->isChecked());
        // It came ticked, so this click clears it and lets the times entered next take effect.
        // "All week" stays ticked, which is why every day is expected below.
        picker->allDayBox()->click();
        picker->startEdit(0)->setTime(QTime(6, 0));
        picker->endEdit(0)->setTime(QTime(6, 30));
        QCOMPARE(picker->onOkClicked(), 0);
        WeekSchedule week;
        for (int day = 1; day <= 7; ++day) {
            // 06:00 is quarter 6 * 4 = 24. The end time is exclusive, so 06:30, where quarter 26
            // begins, arms 24 and 25.
            week.setArmed(day, 24, true);
            week.setArmed(day, 25, true);
        }
        QCOMPARE(row->schedule().toByteArray(), week.toByteArray());
    }

    // Emits the signal directly, so no popup has to be opened. Entry 2 is "Video Block" while the
    // row is set to "Motion Detect" at entry 3, so the tooltip has to follow the highlighted entry
    // and not the selected one.
    void highlightedEntriesShowTheirText()
    {
        SingleParameter row;
        row.show();
        row.setAlarmType(3);
        emit row.typeCombo()->highlighted(2);
        QCOMPARE(QToolTip::text(), row.typeCombo()->itemText(2));
        emit row.categoryCombo()->highlighted(1);
        QCOMPARE(QToolTip::text(), QStringLiteral("General"));
    }

    void dialogHasItsShadow()
    {
        QPointer<AlarmSubscribeSet> dialog = open(node(1, kNorth, 11, 1));
        const QImage image = kittest::grab(dialog);
        // Saved ahead of the checks, so that a failing run leaves the picture to look at.
        image.save(kittest::outputDir() + QStringLiteral("/dialog.png"));
        // Sampled along one line halfway down the left side: mostly transparent at the edge,
        // denser at 3 pixels, and the plain white dialog at 20.
        QVERIFY(qAlpha(image.pixel(0, 200)) < 128);
        QVERIFY(qAlpha(image.pixel(3, 200)) > qAlpha(image.pixel(0, 200)));
        QCOMPARE(QColor(image.pixel(20, 200)), QColor(Qt::white));
    }

    void dragMovesTheDialog()
    {
        QPointer<AlarmSubscribeSet> dialog = open(node(1, kNorth, 11, 1));
        dialog->move(50, 50);
        const QPoint start = dialog->pos();
        const QPoint free(300, 38);
        // The point must lie on the dialog itself. A child widget placed there later would take
        // the press in real use, so the test stops here if one appears.
        QVERIFY(dialog->childAt(free) == nullptr);
        kittest::sendMouse(dialog, QEvent::MouseButtonPress, dialog->mapToGlobal(free),
                           Qt::LeftButton);
        // Positions are global, so they keep their meaning while the dialog moves under the
        // pointer. An offset of (-20, 15) takes the dialog from (50, 50) to (30, 65).
        kittest::sendMouse(dialog, QEvent::MouseMove, dialog->mapToGlobal(free) + QPoint(-20, 15),
                           Qt::LeftButton);
        kittest::sendMouse(dialog, QEvent::MouseButtonRelease,
                           dialog->mapToGlobal(free) + QPoint(-20, 15), Qt::LeftButton);
        QCOMPARE(dialog->pos(), start + QPoint(-20, 15));
    }
};

KIT_TEST_MAIN(SubscribeParametersTest)
#include "tst_subscribeparameters.moc"

// The "Selected" alarm-source table over the real plan store and a registry of named
// cameras: the limit of 12, the reuse test for new and modified plans, the event type, the
// row's delete, the load of a stored plan and "Next".

#include "DebugLines.h"
#include "Editors/HaveChosenPointTable.h"
#include "Editors/PointTable.h"
#include "KitTest.h"
#include "PlansTestSupport.h"
#include "WizardTestSupport.h"

#include <QObject>
#include <QPointer>

using namespace planstest;
using namespace wizardtest;

namespace {

// A plan to put into the store before a data row runs. In mode 2 the first one in the list is the
// plan that gets modified, and the others act as its rivals.
struct StoredPlan
{
    int type;
    QList<int> sources;
};

// Column indices of the chosen-sources table, in the order of its headers "No.", "Channel", "Event
// Type", "Operation".
enum Column { NumberColumn, ChannelColumn, TypeColumn, OperationColumn };

// Builds the expected signals for a run of keys that share one state. The data rows join such runs
// with + to spell out the whole sequence.
QStringList ticks(const QList<int> &keys, int state)
{
    QStringList list;
    for (int key : keys)
        list << tick(key, state);
    return list;
}

// Covers six fields. The last two members of the structure, which the tests pass as {}, are not
// part of the text and so are not compared.
QString sourceText(const EPChannelInfo &s)
{
    return QStringLiteral("id %1 plan %2 key %3 device %4 num %5 type %6")
        .arg(s.id).arg(s.parentSN).arg(s.channelId).arg(s.deviceId).arg(s.num).arg(s.alarmType);
}

// Takes a snapshot of the manager's working sources in their order. Comparing one taken earlier
// with a later one shows whether a step wrote anything.
QStringList workingSources()
{
    QList<EPChannelInfo> sources;
    EventPlanManage::instance()->getCurrentSources(sources);
    QStringList list;
    for (const EPChannelInfo &s : qAsConst(sources))
        list << sourceText(s);
    return list;
}

} // namespace

// QTest columns of QList<StoredPlan> need this. It must stand outside the namespace and after the
// full definition of the type.
Q_DECLARE_METATYPE(StoredPlan)

class PlanWizardSourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { buildSite(); }
    void cleanupTestCase() { tearDownSite(); }
    // Runs before each data row as well, so a plan stored for one row cannot refuse a channel in
    // the next.
    void init() { freshPlans(); }

    // The "calls" column fixes the order of the signals: nodes over the limit are unticked first,
    // from the end of the list backwards, then the accepted ones are ticked, then the reused ones
    // are unticked in list order.
    void ticksAgainstRows_data()
    {
        QTest::addColumn<QList<StoredPlan>>("stored");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("calls");
        const QString tooMany = QStringLiteral("More than 12!");
        const QString used = QStringLiteral("Channel already exists!");
        const int yard1 = camera(kYard, 1);
        const int yard2 = camera(kYard, 2);
        const int yard3 = camera(kYard, 3);
        // Mode 2 modifies the first stored plan with the type of the row.
        QTest::newRow("thirteen nodes keep the first twelve")
            << QList<StoredPlan>{} << 0 << kMotion << gate(1, 13) << gate(1, 12)
            << QStringList{tooMany}
            << QStringList{tick(camera(kGate, 13), 0)} + ticks(gate(1, 12), 1);
        // Fourteen nodes with number 14 in seventh place. Twelve stay, namely 1 to 6, 14 and 7 to
        // 11, while 13 and 12 are unticked in that order. The position decides, not the number.
        const QList<int> newestInside = gate(1, 6) + QList<int>{camera(kGate, 14)} + gate(7, 13);
        QTest::newRow("the last ones in list order go, not the newest")
            << QList<StoredPlan>{} << 0 << kMotion << newestInside << newestInside.mid(0, 12)
            << QStringList{tooMany}
            << QStringList{tick(camera(kGate, 13), 0), tick(camera(kGate, 12), 0)}
                   + ticks(newestInside.mid(0, 12), 1);
        // The limit is applied before the reuse test. Numbers 14 and 13 go first, then 1 is
        // refused, which leaves 11 rows; the free place is not given back to 13.
        QTest::newRow("fourteen with the first used by another plan of the type")
            << QList<StoredPlan>{{kMotion, {camera(kGate, 1)}}} << 0 << kMotion << gate(1, 14)
            << gate(2, 12) << QStringList{tooMany, used}
            << QStringList{tick(camera(kGate, 14), 0), tick(camera(kGate, 13), 0)}
                   + ticks(gate(2, 12), 1) + QStringList{tick(camera(kGate, 1), 0)};
        QTest::newRow("new plan at edit mode 0, as after start-up")
            << QList<StoredPlan>{{kMotion, {yard2}}} << 0 << kMotion
            << QList<int>{yard1, yard2, yard3} << QList<int>{yard1, yard3} << QStringList{used}
            << QStringList{tick(yard1, 1), tick(yard3, 1), tick(yard2, 0)};
        // Two channels are refused but the message comes once. Their unticks follow the order of
        // the given list, so yard3 comes before yard2.
        QTest::newRow("new plan at edit mode 1")
            << QList<StoredPlan>{{kMotion, {yard2, yard3}}} << 1 << kMotion
            << QList<int>{yard3, yard1, yard2} << QList<int>{yard1} << QStringList{used}
            << QStringList{tick(yard1, 1), tick(yard3, 0), tick(yard2, 0)};
        QTest::newRow("a plan of another type refuses nothing")
            << QList<StoredPlan>{{kVideoLoss, {yard2}}} << 1 << kMotion
            << QList<int>{yard1, yard2} << QList<int>{yard1, yard2} << QStringList{}
            << QStringList{tick(yard1, 1), tick(yard2, 1)};
        // Yard-1 belongs to the plan being modified and stays, though another plan of the type has
        // it too. Yard-2 belongs to the other plan alone and is refused.
        QTest::newRow("modified plan keeps its own source that another plan shares")
            << QList<StoredPlan>{{kMotion, {yard1}}, {kMotion, {yard1, yard2}}} << 2 << kMotion
            << QList<int>{yard1, yard2, yard3} << QList<int>{yard1, yard3} << QStringList{used}
            << QStringList{tick(yard1, 1), tick(yard3, 1), tick(yard2, 0)};
        // The plan's own sources are exempt just while its type is unchanged. Moved to
        // kVideoBlock, its yard1 collides with the second plan and is refused.
        QTest::newRow("modified plan with a changed type tests its own sources too")
            << QList<StoredPlan>{{kMotion, {yard1}}, {kVideoBlock, {yard1}}} << 2 << kVideoBlock
            << QList<int>{yard1, yard2} << QList<int>{yard2} << QStringList{used}
            << QStringList{tick(yard2, 1), tick(yard1, 0)};
        QTest::newRow("modified plan, its type, a source only another plan has")
            << QList<StoredPlan>{{kMotion, {yard1}}, {kMotion, {yard3}}} << 2 << kMotion
            << QList<int>{yard3, yard1} << QList<int>{yard1} << QStringList{used}
            << QStringList{tick(yard1, 1), tick(yard3, 0)};
        QTest::newRow("no type chosen") << QList<StoredPlan>{} << 1 << 0 << QList<int>{yard1}
                                        << QList<int>{}
                                        << QStringList{QStringLiteral("Please select an event type!")}
                                        << QStringList{};
        // The limit is checked even without a type, so number 13 is unticked and both messages
        // appear. The remaining twelve get neither a row nor a signal.
        QTest::newRow("no type chosen and too many")
            << QList<StoredPlan>{} << 1 << 0 << gate(1, 13) << QList<int>{}
            << QStringList{tooMany, QStringLiteral("Please select an event type!")}
            << QStringList{tick(camera(kGate, 13), 0)};
        QTest::newRow("a node listed twice gets one row")
            << QList<StoredPlan>{} << 1 << kMotion << QList<int>{yard1, yard2, yard1}
            << QList<int>{yard1, yard2} << QStringList{}
            << QStringList{tick(yard1, 1), tick(yard2, 1)};
        // The key holds the kind of node too. Input 1 of the yard therefore differs from camera 1
        // of the same device, and the stored camera does not block it.
        QTest::newRow("an alarm input keeps its kind in the key")
            << QList<StoredPlan>{{kMotion, {yard1}}} << 1 << kMotion
            << QList<int>{nodeKey(kYard, 1, 2)} << QList<int>{nodeKey(kYard, 1, 2)}
            << QStringList{} << QStringList{tick(nodeKey(kYard, 1, 2), 1)};
    }
    void ticksAgainstRows()
    {
        QFETCH(QList<StoredPlan>, stored);
        QFETCH(int, mode);
        QFETCH(int, type);
        QFETCH(QList<int>, ticked);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, calls);
        EventPlanManage *plans = EventPlanManage::instance();
        QList<int> ids;
        for (const StoredPlan &plan : qAsConst(stored))
            ids << storePlan(plan.type, plan.sources);
        plans->setEditMode(mode);
        HaveChosenPointTable table;
        table.show();
        // A modification begins with the stored type and the stored rows, as the reuse test needs
        // to know what the plan had.
        if (mode == 2) {
            plans->beginModify(ids.first());
            table.setAlarmType(plans->currentPlanAlarmType(), QStringLiteral("Stored type"));
            table.loadCurrentPlan();
        }
        // With an unchanged type the loaded rows stay and just the type text is replaced. With a
        // changed type the table is emptied before the ticks arrive.
        table.setAlarmType(type, QStringLiteral("Chosen type"));
        // Both logs start after the loading and the type change, whose own signals would otherwise
        // mix with the expected calls.
        MessageLog log;
        AddDeleteLog signalled(&table);
        QList<TreeNodeData> given = nodes(ticked);
        // An alarm input: the registry names no such node here, the tree hands it over all
        // the same.
        for (TreeNodeData &n : given) {
            // An empty name marks a node the registry could not describe. Its key is already set;
            // the remaining fields are filled in to match that key.
            if (n.strName.isEmpty()) {
                n.nType = 2;
                n.nDevId = kYard;
                n.nWayNum = 1;
                n.strName = QStringLiteral("Yard-alarm1");
            }
        }
        table.setCheckedChannels(given);
        QCOMPARE(keys(table.table(), ChannelColumn), rows);
        QCOMPARE(messageTexts(log.lines), messages);
        QCOMPARE(signalled.lines, calls);
        // Rows are numbered from 1 without gaps, even where refused channels stood between the
        // accepted ones.
        QStringList numbers;
        for (int i = 1; i <= rows.size(); ++i)
            numbers << QString::number(i);
        QCOMPARE(texts(table.table(), NumberColumn), numbers);
        QCOMPARE(texts(table.table(), TypeColumn),
                 QVector<QString>(rows.size(), QStringLiteral("Chosen type")).toList());
    }

    void rowCellsCarryTheNodeAndOnlyADeleteButton()
    {
        HaveChosenPointTable table;
        table.setAlarmType(kMotion, QStringLiteral("Motion Detect"));
        MessageLog log;
        const int longName = camera(kLongName, 2);
        table.setCheckedChannels(nodes({camera(kYard, 3), longName}));
        QTableWidget *t = table.table();
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(t->columnCount(), 4);
        QStringList headers;
        for (int c = 0; c < 4; ++c)
            headers << t->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"No.", "Channel", "Event Type", "Operation"}));
        QTableWidgetItem *channel = t->item(1, ChannelColumn);
        QCOMPARE(channel->text(), QStringLiteral("Warehouse loading bay north-2"));
        QCOMPARE(channel->toolTip(), channel->text());
        // The item stores the full key, the device and the channel number under three roles, so
        // each can be read without taking the key apart.
        QCOMPARE(channel->data(Qt::UserRole).toInt(), longName);
        QCOMPARE(channel->data(Qt::UserRole + 1).toInt(), int(kLongName));
        QCOMPARE(channel->data(Qt::UserRole + 2).toInt(), 2);
        // The fourth column is left out because it holds a widget with the button.
        for (int c = 0; c < 3; ++c)
            QCOMPARE(t->item(1, c)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(t->item(0, TypeColumn)->text(), QStringLiteral("Motion Detect"));
        QCOMPARE(shownButtons(t->cellWidget(1, OperationColumn)), QStringList{"delete"});
        QCOMPARE(t->verticalHeader()->defaultSectionSize(), 35);
        QVERIFY(t->alternatingRowColors());
        // Eliding on the left keeps the end of a long name, where the channel number stands. The
        // tooltip checked above gives the whole text.
        QCOMPARE(t->textElideMode(), Qt::ElideLeft);
        QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(t->verticalHeader()->isHidden());
        QCOMPARE(t->font().pixelSize(), 12);
        QVERIFY(log.lines.isEmpty());
    }

    void deleteUnticksAndKeepsTheOtherNumbers()
    {
        HaveChosenPointTable table;
        table.show();
        table.setAlarmType(kMotion, QStringLiteral("Motion Detect"));
        table.setCheckedChannels(nodes(gate(1, 3)));
        AddDeleteLog signalled(&table);
        QVERIFY(clickRowButton(table.table(), 1, OperationColumn, QStringLiteral("delete")));
        // Deleting the middle row does not renumber the rest, so a gap remains between 1 and 3
        // until the list is set again.
        QCOMPARE(texts(table.table(), NumberColumn), (QStringList{"1", "3"}));
        QCOMPARE(keys(table.table(), ChannelColumn),
                 (QList<int>{camera(kGate, 1), camera(kGate, 3)}));
        QCOMPARE(signalled.lines, QStringList{tick(camera(kGate, 2), 0)});
        // The rebuild numbers them anew.
        table.setCheckedChannels(nodes({camera(kGate, 1), camera(kGate, 3)}));
        QCOMPARE(texts(table.table(), NumberColumn), (QStringList{"1", "2"}));
    }

    void typeChangeEmptiesTableAndTree()
    {
        HaveChosenPointTable table;
        table.setAlarmType(kMotion, QStringLiteral("Motion Detect"));
        table.setCheckedChannels(nodes(gate(1, 2)));
        AddDeleteLog signalled(&table);
        // Setting the same type again must be harmless: both rows stay and nothing is signalled.
        table.setAlarmType(kMotion, QStringLiteral("Motion Detect"));
        QCOMPARE(table.table()->rowCount(), 2);
        QVERIFY(signalled.lines.isEmpty());
        table.setAlarmType(kVideoBlock, QStringLiteral("Video Block"));
        QCOMPARE(table.table()->rowCount(), 0);
        // One signal with key 0 and state 0 covers the whole tree, in place of one untick for each
        // of the two rows.
        QCOMPARE(signalled.lines, QStringList{tick(0, 0)});
        table.setCheckedChannels(nodes(gate(1, 1)));
        QCOMPARE(texts(table.table(), TypeColumn), QStringList{"Video Block"});
    }

    void aPageThatIsGoneHearsNothing()
    {
        HaveChosenPointTable table;
        table.setAlarmType(kMotion, QStringLiteral("Motion Detect"));
        auto *page = new QObject;
        int heard = 0;
        // The page is the context object of the connection, so Qt drops the connection when the
        // page is deleted. Without it the lambda would go on counting.
        connect(&table, &HaveChosenPointTable::signalAddDelete, page, [&heard] { ++heard; });
        table.setCheckedChannels(nodes(gate(1, 1)));
        QCOMPARE(heard, 1);
        delete page;
        // This call and the type change after it both signal, so an unchanged count of 1 shows
        // that the deleted page is no longer reached.
        table.setCheckedChannels(nodes(gate(1, 2)));
        table.setAlarmType(kVideoLoss, QStringLiteral("Video Loss"));
        QCOMPARE(heard, 1);
    }

    void loadListsTheStoredSourcesUnderTheirType()
    {
        EventPlanManage *plans = EventPlanManage::instance();
        // A second plan of the same type has Yard-2 as well. Loading must not run into the reuse
        // refusal for the plan's own source.
        const int other = storePlan(kMotion, {camera(kYard, 2)});
        const int id = storePlan(kMotion, {camera(kYard, 2), camera(kGate, 5)});
        QVERIFY(other != id);
        plans->beginModify(id);
        HaveChosenPointTable table;
        MessageLog log;
        AddDeleteLog signalled(&table);
        // The table has been given no type before this, so the load has to take the type and its
        // name from the stored plan.
        table.loadCurrentPlan();
        QCOMPARE(table.alarmType(), kMotion);
        QCOMPARE(keys(table.table(), ChannelColumn), (QList<int>{camera(kYard, 2), camera(kGate, 5)}));
        QCOMPARE(texts(table.table(), TypeColumn),
                 (QStringList{plans->alarmTypeName(kMotion), plans->alarmTypeName(kMotion)}));
        QCOMPARE(signalled.lines, (QStringList{tick(camera(kYard, 2), 1), tick(camera(kGate, 5), 1)}));
        QVERIFY(log.lines.isEmpty());
    }

    void loadLeavesOutWhatTheRegistryCannotName()
    {
        EventPlanManage *plans = EventPlanManage::instance();
        // Device 77 is not in the registry, so the plan holds a source that cannot be given a
        // name.
        const int gone = camera(77, 1);
        const int id = storePlan(kMotion, {gone, camera(kYard, 4)});
        plans->beginModify(id);
        const QStringList before = workingSources();
        HaveChosenPointTable table;
        storetest::DebugLines debug;
        table.loadCurrentPlan();
        QCOMPARE(keys(table.table(), ChannelColumn), QList<int>{camera(kYard, 4)});
        // The skipped source leaves exactly one debug line containing its key.
        QCOMPARE(linesWith(debug.lines(), QString::number(gone)), 1);
        // The working copy keeps the entry until "Next" writes the rows.
        QCOMPARE(workingSources(), before);
        QCOMPARE(table.saveDataToManage(), 0);
        // "Next" writes what the table shows, so the unnamed source is gone from the working copy
        // and just the row for Yard-4 remains, with the plan's id and type.
        QCOMPARE(workingSources(),
                 QStringList{sourceText({-1, id, camera(kYard, 4), kYard, 4, kMotion, {}, {}})});
    }

    void nextRefusesWithoutTypeOrRows_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("no type") << 0 << "Please set an event type first!";
        QTest::newRow("no rows") << kMotion << "Please select some channel!";
    }
    void nextRefusesWithoutTypeOrRows()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        EventPlanManage *plans = EventPlanManage::instance();
        // The manager starts with a type and a source that differ from the table's. A refusal that
        // wrote even one of them would show up in the last two checks.
        plans->setCurrentAlarmType(kVideoLoss);
        EPChannelInfo kept;
        kept.channelId = camera(kYard, 1);
        plans->setCurrentSources({kept});
        const QStringList before = workingSources();
        HaveChosenPointTable table;
        table.setAlarmType(type, QStringLiteral("Motion Detect"));
        MessageLog log;
        // A refusal returns -1, whereas a successful save returns 0.
        QCOMPARE(table.saveDataToManage(), -1);
        QCOMPARE(messageTexts(log.lines), QStringList{message});
        QCOMPARE(log.lines.first().section(QLatin1Char('|'), 1, 1), QStringLiteral("400"));
        QCOMPARE(workingSources(), before);
        QCOMPARE(plans->currentPlanAlarmType(), kVideoLoss);
    }

    void nextReplacesTheWorkingSources()
    {
        EventPlanManage *plans = EventPlanManage::instance();
        EPChannelInfo old;
        old.channelId = camera(kGate, 9);
        // This source is not among the rows, so it must be gone after "Next": the list is
        // replaced, not extended.
        plans->setCurrentSources({old});
        HaveChosenPointTable table;
        table.setAlarmType(kVideoBlock, QStringLiteral("Video Block"));
        table.setCheckedChannels(nodes({camera(kYard, 2), camera(kGate, 11)}));
        MessageLog log;
        QCOMPARE(table.saveDataToManage(), 0);
        const int id = plans->currentPlanId();
        QVERIFY(id > 0);
        // The order is that of the rows, Yard before Gate. Each source gets the current plan's id,
        // its device and number, the chosen type and -1 as its own id.
        QCOMPARE(workingSources(),
                 (QStringList{sourceText({-1, id, camera(kYard, 2), kYard, 2, kVideoBlock, {}, {}}),
                              sourceText({-1, id, camera(kGate, 11), kGate, 11, kVideoBlock, {}, {}})}));
        QCOMPARE(plans->currentPlanAlarmType(), kVideoBlock);
        QVERIFY(log.lines.isEmpty());
    }

    void columnWidthsFollowTheTable_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("600") << 600;
        QTest::newRow("757") << 757;
        QTest::newRow("1001") << 1001;
    }
    void columnWidthsFollowTheTable()
    {
        QFETCH(int, width);
        PointTable table;
        table.resize(width, 300);
        table.show();
        // Integer division cuts the remainder. A width of 757 gives 126, 189 and 151, and the last
        // column takes what is left of the viewport after those 466 pixels.
        QCOMPARE(table.columnWidth(0), width / 6);
        QCOMPARE(table.columnWidth(1), width / 4);
        QCOMPARE(table.columnWidth(2), width / 5);
        // The last section stretches to the edge.
        QCOMPARE(table.columnWidth(0) + table.columnWidth(1) + table.columnWidth(2)
                     + table.columnWidth(3),
                 table.viewport()->width());
    }
};

// As the test class is defined in this source file, its moc output has to be included after it.
KIT_TEST_MAIN(PlanWizardSourcesTest)
#include "tst_planwizardsources.moc"

// The "Link Channel" table over the real plan store and a registry of named cameras: the rows
// built from the tree and from a modified plan, "Enable Record" through rebuilds, delete and
// the link values that "Next" writes.

#include "DebugLines.h"
#include "Editors/LinkageSetTable.h"
#include "Editors/LinkageSetTableWidget.h"
#include "KitTest.h"
#include "PlansTestSupport.h"
#include "WizardTestSupport.h"

#include <QStyle>
#include <QStyleOptionViewItem>

using namespace planstest;
using namespace wizardtest;

namespace {

// Left unscoped so that the names convert to the int column numbers QTableWidget takes. The order
// must match the table's headers: LinkChannel, Live, Record, Operation.
enum Column { ChannelColumn, LiveColumn, RecordColumn, OperationColumn };

// Puts all six fields into one string, so a failed comparison prints the whole record and a
// difference in any field is caught.
QString linkText(const EPLinkChannelInfo &l)
{
    return QStringLiteral("id %1 plan %2 key %3 device %4 num %5 link %6")
        .arg(l.id).arg(l.parentSN).arg(l.channelId).arg(l.deviceId).arg(l.num).arg(l.link);
}

// Reads the links of the plan being edited from the manager, in their stored order, so comparing
// the result also checks the order.
QStringList workingLinks()
{
    QList<EPLinkChannelInfo> links;
    EventPlanManage::instance()->getCurrentLinkChannels(links);
    QStringList list;
    for (const EPLinkChannelInfo &l : qAsConst(links))
        list << linkText(l);
    return list;
}

// Builds a link as the table is expected to write it, with id -1. Device and number are split out
// of the key so that they cannot disagree with it; the kind is needed for the call but not kept.
EPLinkChannelInfo link(int planId, int key, int value)
{
    EPLinkChannelInfo l;
    l.id = -1;
    l.parentSN = planId;
    l.channelId = key;
    int kind = 0;
    splitNodeKey(key, l.deviceId, l.num, kind);
    l.link = value;
    return l;
}

// One entry per row from the top; any state other than Checked counts as unticked.
QList<bool> recordTicks(const LinkageSetTableWidget &widget)
{
    QList<bool> ticks;
    for (int row = 0; row < widget.table()->rowCount(); ++row)
        ticks << (widget.table()->item(row, RecordColumn)->checkState() == Qt::Checked);
    return ticks;
}

// Sets the state on the item directly, so it works on a table that is not shown and ignores the
// item's flags.
void setRecord(LinkageSetTableWidget &widget, int row, bool on)
{
    widget.table()->item(row, RecordColumn)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// A stored plan whose linked channels have those link values, opened for modification.
int modifyPlanWithLinks(const QList<QPair<int, int>> &linked)
{
    EventPlanManage *plans = EventPlanManage::instance();
    // The order matters: the plan must exist before its id can go into the links, the links must
    // be set before the save that stores them, and only a saved plan can be opened for
    // modification.
    const int id = beginPlan(kMotion, {camera(kGate, 1)});
    QList<EPLinkChannelInfo> links;
    for (const auto &entry : linked)
        links << link(id, entry.first, entry.second);
    plans->setCurrentLinkChannels(links);
    plans->saveNewPlan();
    plans->beginModify(id);
    return id;
}

} // namespace

// A LinkageSetTableWidget decides on loading stored channels while it is constructed, so each case
// prepares the plan and edit mode before creating the widget.
class PlanWizardLinkageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { buildSite(); }
    void cleanupTestCase() { tearDownSite(); }
    void init() { freshPlans(); }

    void builtRowsShowLiveFixedAndRecordOff()
    {
        LinkageSetTableWidget widget;
        // The channels are given in neither device nor number order, so the checks below also show
        // that rows keep the order they were passed in.
        widget.setCheckedChannels(nodes({camera(kYard, 1), camera(kLongName, 1), camera(kGate, 4)}));
        LinkageSetTable *table = widget.table();
        QStringList headers;
        for (int c = 0; c < 4; ++c)
            headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"LinkChannel", "Live", "Record", "Operation"}));
        for (int c : {LiveColumn, RecordColumn}) {
            QCOMPARE(table->horizontalHeaderItem(c)->textAlignment(),
                     int(Qt::AlignLeft | Qt::AlignVCenter));
        }
        QCOMPARE(keys(table, ChannelColumn),
                 (QList<int>{camera(kYard, 1), camera(kLongName, 1), camera(kGate, 4)}));
        QCOMPARE(texts(table, ChannelColumn),
                 (QStringList{"Yard-1", "Warehouse loading bay north-1", "Gate-4"}));
        for (int row = 0; row < 3; ++row) {
            QTableWidgetItem *channel = table->item(row, ChannelColumn);
            QCOMPARE(channel->toolTip(), channel->text());
            QCOMPARE(channel->textAlignment(), int(Qt::AlignCenter));
            QTableWidgetItem *live = table->item(row, LiveColumn);
            QCOMPARE(live->text(), QStringLiteral("Enable Live"));
            QCOMPARE(live->checkState(), Qt::Checked);
            // Selectable is the only flag: without the enabled and user-checkable flags the
            // operator cannot change the Live tick, while the Record item below has both.
            QCOMPARE(live->flags(), Qt::ItemFlags(Qt::ItemIsSelectable));
            QCOMPARE(live->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
            QTableWidgetItem *record = table->item(row, RecordColumn);
            QCOMPARE(record->text(), QStringLiteral("Enable Record"));
            QCOMPARE(record->checkState(), Qt::Unchecked);
            QVERIFY(record->flags() & Qt::ItemIsUserCheckable);
            QVERIFY(record->flags() & Qt::ItemIsEnabled);
            QCOMPARE(shownButtons(table->cellWidget(row, OperationColumn)), QStringList{"delete"});
        }
        // The channel item also carries its device id and its number in two extra data roles, so
        // Gate-4 yields kGate and 4 without splitting the key.
        QCOMPARE(table->item(2, ChannelColumn)->data(Qt::UserRole + 1).toInt(), int(kGate));
        QCOMPARE(table->item(2, ChannelColumn)->data(Qt::UserRole + 2).toInt(), 4);
        QCOMPARE(table->verticalHeader()->defaultSectionSize(), 35);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void aClickOnTheBoxTicksRecordNotLive()
    {
        LinkageSetTableWidget widget;
        widget.resize(700, 300);
        widget.show();
        widget.setCheckedChannels(nodes({camera(kYard, 1)}));
        LinkageSetTable *table = widget.table();
        for (int column : {LiveColumn, RecordColumn}) {
            QTableWidgetItem *item = table->item(0, column);
            // Rebuilds the option a delegate would use, because only the style knows where the
            // check box lies. The check and text features must be set, as they enter into the
            // layout of the cell.
            QStyleOptionViewItem option;
            option.initFrom(table->viewport());
            option.rect = table->visualItemRect(item);
            option.features = QStyleOptionViewItem::HasCheckIndicator
                              | QStyleOptionViewItem::HasDisplay;
            option.text = item->text();
            const QRect box = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator,
                                                             &option, table);
            // Item rectangles are in viewport coordinates, so the click goes to the viewport and
            // not to the table.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
        }
        // Both boxes received the same click: Live keeps its tick and Record gains one.
        QCOMPARE(table->item(0, LiveColumn)->checkState(), Qt::Checked);
        QCOMPARE(recordTicks(widget), QList<bool>{true});
    }

    void nextWritesLinkValuesInRowOrder()
    {
        EventPlanManage *plans = EventPlanManage::instance();
        LinkageSetTableWidget widget;
        widget.setCheckedChannels(nodes({camera(kGate, 3), camera(kYard, 2), camera(kGate, 1)}));
        // The link value is a sum of bits: 1 for live, which every row has, and 2 for record.
        // Ticking the middle row gives it 1 + 2 = 3, and its neighbours stay at 1.
        setRecord(widget, 1, true);
        widget.saveDataToManage();
        const int id = plans->currentPlanId();
        QVERIFY(id > 0);
        QCOMPARE(workingLinks(), (QStringList{linkText(link(id, camera(kGate, 3), 1)),
                                              linkText(link(id, camera(kYard, 2), 3)),
                                              linkText(link(id, camera(kGate, 1), 1))}));
    }

    void nextWithAnEmptyTableStoresAnEmptyList()
    {
        EventPlanManage *plans = EventPlanManage::instance();
        // A link is left in the working copy first. The empty result then shows that "Next"
        // overwrites the list even when there are no rows, instead of skipping the write.
        plans->setCurrentLinkChannels({link(5, camera(kYard, 4), 3)});
        LinkageSetTableWidget widget;
        widget.saveDataToManage();
        QCOMPARE(workingLinks(), QStringList{});
    }

    void deleteFirstThenLastOfThree()
    {
        LinkageSetTableWidget widget;
        widget.show();
        widget.setCheckedChannels(nodes(gate(1, 3)));
        // Created after the rows are filled, so it records only the signals of the two deletes.
        AddDeleteLog signalled(&widget);
        QVERIFY(clickRowButton(widget.table(), 0, OperationColumn, QStringLiteral("delete")));
        // Rows move up after a delete: with channel 1 gone, row 1 is channel 3, the last one, and
        // channel 2 remains.
        QVERIFY(clickRowButton(widget.table(), 1, OperationColumn, QStringLiteral("delete")));
        QCOMPARE(keys(widget.table(), ChannelColumn), QList<int>{camera(kGate, 2)});
        QCOMPARE(signalled.lines,
                 (QStringList{tick(camera(kGate, 1), 0), tick(camera(kGate, 3), 0)}));
    }

    void recordTicksSurviveRebuildsWhileTheChannelStays()
    {
        LinkageSetTableWidget widget;
        widget.setCheckedChannels(nodes(gate(1, 2)));
        setRecord(widget, 0, true);
        // A rebuild with one more channel must carry over the tick of channel 1; the newcomer
        // starts unticked.
        widget.setCheckedChannels(nodes(gate(1, 3)));
        QCOMPARE(recordTicks(widget), (QList<bool>{true, false, false}));
        // Ticked in a new order: the tick goes with its channel.
        setRecord(widget, 2, true);
        widget.setCheckedChannels(nodes({camera(kGate, 3), camera(kGate, 2), camera(kGate, 1)}));
        // Channels 1 and 3 are ticked at this point, so the order 3, 2, 1 reads true, false, true.
        // Ticks kept by row would give the same pattern here.
        QCOMPARE(recordTicks(widget), (QList<bool>{true, false, true}));
        // Once out of the table a channel comes back unticked.
        widget.setCheckedChannels(nodes(gate(2, 3)));
        widget.setCheckedChannels(nodes(gate(1, 3)));
        // Channel 1 was absent for one rebuild and lost its tick; channel 3 stayed in the table
        // throughout and keeps it.
        QCOMPARE(recordTicks(widget), (QList<bool>{false, false, true}));
        // An untick by the operator holds too.
        setRecord(widget, 2, false);
        widget.setCheckedChannels(nodes(gate(1, 4)));
        QCOMPARE(recordTicks(widget), (QList<bool>{false, false, false, false}));
    }

    void modifyModeLoadsStoredChannelsWithTheirRecordBit()
    {
        const int yard = camera(kYard, 3);
        const int gate2 = camera(kGate, 2);
        // The yard's value 3 has the record bit (2) set and the gate's value 1 does not, so the
        // loaded rows must read true, false.
        modifyPlanWithLinks({{yard, 3}, {gate2, 1}});
        LinkageSetTableWidget widget;
        widget.show();
        QCOMPARE(keys(widget.table(), ChannelColumn), (QList<int>{yard, gate2}));
        QCOMPARE(texts(widget.table(), ChannelColumn), (QStringList{"Yard-3", "Gate-2"}));
        QCOMPARE(recordTicks(widget), (QList<bool>{true, false}));
        // The tree ticks the loaded channels and one more: the stored tick stays.
        widget.setCheckedChannels(nodes({gate2, yard, camera(kGate, 9)}));
        // The new order is gate 2, yard 3, gate 9: the yard's tick follows it from row 0 to row 1,
        // and the added channel starts unticked.
        QCOMPARE(recordTicks(widget), (QList<bool>{false, true, false}));
        AddDeleteLog signalled(&widget);
        QVERIFY(clickRowButton(widget.table(), 1, OperationColumn, QStringLiteral("delete")));
        QCOMPARE(signalled.lines, QStringList{tick(yard, 0)});
    }

    void modifyModeAndAThirdChannelLeaveTheThirdOnly()
    {
        modifyPlanWithLinks({{camera(kYard, 1), 1}, {camera(kYard, 2), 3}});
        LinkageSetTableWidget widget;
        QCOMPARE(widget.table()->rowCount(), 2);
        // The list passed in is the complete set and not an addition, so both loaded rows go
        // because neither of them is in it.
        widget.setCheckedChannels(nodes({camera(kGate, 6)}));
        QCOMPARE(keys(widget.table(), ChannelColumn), QList<int>{camera(kGate, 6)});
        QCOMPARE(recordTicks(widget), QList<bool>{false});
    }

    void modifyModeLeavesOutWhatTheRegistryCannotName()
    {
        // Device 77 is not among the registered ones, so no name can be found for this channel.
        const int gone = camera(77, 2);
        const int id = modifyPlanWithLinks({{gone, 3}, {camera(kYard, 4), 3}});
        // Must be in place before the widget is constructed, since the stored channels are loaded,
        // and the skipped one reported, in the constructor.
        storetest::DebugLines debug;
        LinkageSetTableWidget widget;
        QCOMPARE(keys(widget.table(), ChannelColumn), QList<int>{camera(kYard, 4)});
        QCOMPARE(linesWith(debug.lines(), QString::number(gone)), 1);
        // The working copy keeps the entry until "Next".
        QCOMPARE(workingLinks().size(), 2);
        widget.saveDataToManage();
        // "Next" builds the list from the table's rows, so a channel that got no row drops out of
        // the plan at this point: two entries become one.
        QCOMPARE(workingLinks(), QStringList{linkText(link(id, camera(kYard, 4), 3))});
    }

    void onlyModifyModeLoads_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("start-up") << 0;
        QTest::newRow("new plan") << 1;
    }
    void onlyModifyModeLoads()
    {
        QFETCH(int, mode);
        EventPlanManage *plans = EventPlanManage::instance();
        // A link is waiting in the working copy, so an empty table can only be due to the edit
        // mode and not to a lack of data.
        plans->setCurrentLinkChannels({link(3, camera(kYard, 1), 3)});
        plans->setEditMode(mode);
        LinkageSetTableWidget widget;
        QCOMPARE(widget.table()->rowCount(), 0);
    }

    // The odd widths make the cut to whole pixels visible: 0.3 of 1003 is 300.9 and must give 300,
    // not 301.
    void columnWidthsFollowTheTable_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("600") << 600;
        QTest::newRow("757") << 757;
        QTest::newRow("1003") << 1003;
    }
    void columnWidthsFollowTheTable()
    {
        QFETCH(int, width);
        LinkageSetTable table;
        table.resize(width, 300);
        // A hidden widget gets its resize event only when it is shown, so the columns are measured
        // after show().
        table.show();
        QCOMPARE(table.columnWidth(0), int(0.3 * width));
        QCOMPARE(table.columnWidth(1), int(0.2 * width));
        QCOMPARE(table.columnWidth(2), int(0.2 * width));
        // The last column takes what the others leave, including the pixels lost in truncation. At
        // width 757 the first three are 227, 151 and 151, so it gets the viewport width less 529.
        QCOMPARE(table.columnWidth(0) + table.columnWidth(1) + table.columnWidth(2)
                     + table.columnWidth(3),
                 table.viewport()->width());
    }
};

KIT_TEST_MAIN(PlanWizardLinkageTest)
#include "tst_planwizardlinkage.moc"

// The sub-station and video-wall push steps over the real plan store, a registry of named
// cameras and decoders and three sub-stations: the channel tables, their dialogs opened by
// "Operate", the targets that "Save" writes, reopening, removed targets, delete, "Cancel",
// the manager's copies of its working pushes and empty registries.

#include "DebugLines.h"
#include "Editors/SlaveListTable.h"
#include "Editors/SlavePushChannelTable.h"
#include "Editors/SlaveSelectWidget.h"
#include "Editors/TvWallListTable.h"
#include "Editors/TvWallPushChannelTable.h"
#include "Editors/TvWallSelectWidget.h"
#include "KitTest.h"
#include "PlansTestSupport.h"
#include "WizardTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace planstest;
using namespace wizardtest;

namespace {

// The values double as column indices of the channel tables, so their order has to match the
// headers "linkchannel", "live", "alarm push", "operator" that the first test reads.
enum Column { ChannelColumn, LiveColumn, PushColumn, OperatorColumn };
// Data rows carry a step as a plain int and the tests cast it back with Step(step), so the enum
// needs no metatype declaration for QFETCH.
enum Step { SlaveStep, TvStep };

// Filters the application's top-level widgets by class and visibility. A dialog that has been
// closed but still waits for its deferred delete is hidden, so it is not counted as open.
template <typename Dialog>
QList<Dialog *> openDialogs()
{
    QList<Dialog *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<Dialog *>(widget);
        if (dialog && dialog->isVisible())
            found << dialog;
    }
    return found;
}

// Closes push dialogs of both steps, visible or not, and then lets the pending deletes run. A test
// also needs this in its middle when it wants operate() to work again, because that accepts just
// one open dialog.
void closeDialogs()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<PushSelectDialog *>(widget))
            widget->close();
    }
    runDeferredDeletes();
}

// Joins the text and the number stored with each item, such as "West 10002", so one comparison
// covers names, ids and order. An item whose data is not a number would read as 0.
QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << QStringLiteral("%1 %2").arg(combo->itemText(i)).arg(combo->itemData(i).toInt());
    return items;
}

// The 32 slots, trailing zeros cut off, with "zeros N" for how many there were.
QString slotText(const int *values, int count = 32)
{
    // Counts back from the end and stops at the last value that is not zero. A zero before it
    // stays visible: times 0, 9 and then thirty zeros give "[0 9] zeros 30", while 32 zeros give
    // "[] zeros 32".
    int used = count;
    while (used > 0 && values[used - 1] == 0)
        --used;
    QStringList list;
    for (int i = 0; i < used; ++i)
        list << QString::number(values[i]);
    return QStringLiteral("[%1] zeros %2").arg(list.join(QLatin1Char(' '))).arg(count - used);
}

// Reads the manager's working push for the channel. "none" means there is no entry at all, which
// differs from an entry whose 32 slots are zero; the delete test and the empty save depend on that
// difference.
QString slaveEntry(int key)
{
    EPLinkSlaveInfo link;
    if (!EventPlanManage::instance()->getSlaveLink(key, link))
        return QStringLiteral("none");
    return QStringLiteral("id %1 pid %2 device %3 key %4 %5")
        .arg(link.id).arg(link.pid).arg(link.deviceId).arg(link.channelId)
        .arg(slotText(link.slaveId));
}

// Ids and times are two parallel arrays, where the same index belongs to the same wall. Each is
// trimmed on its own, so a wall saved with time 0 reads "[5] zeros 31 time [] zeros 32".
QString tvEntry(int key)
{
    EPLinkTvInfo link;
    if (!EventPlanManage::instance()->getTvLink(key, link))
        return QStringLiteral("none");
    return QStringLiteral("id %1 pid %2 device %3 key %4 %5 time %6")
        .arg(link.id).arg(link.pid).arg(link.deviceId).arg(link.channelId)
        .arg(slotText(link.tvId), slotText(link.time));
}

QString entry(Step step, int key) { return step == SlaveStep ? slaveEntry(key) : tvEntry(key); }

// Writes targets straight into the manager without a dialog. The wall step needs one time per id,
// so it passes a list of equal length filled with 9: two ids come with {9, 9}.
void giveTargets(Step step, int key, const QList<int> &ids)
{
    if (step == SlaveStep)
        EventPlanManage::instance()->setSlaveTargets(key, ids);
    else
        EventPlanManage::instance()->setTvTargets(key, ids, QVector<int>(ids.size(), 9).toList());
}

// The caller owns the table; the tests hold it in a QScopedPointer so that an early return from a
// failed check still frees it.
PushChannelTable *makeTable(Step step)
{
    if (step == SlaveStep)
        return new SlavePushChannelTable;
    return new TvWallPushChannelTable;
}

// Clicks "Operate" of the row and hands back the one dialog it opened.
PushSelectDialog *operate(PushChannelTable *table, int row)
{
    // A null result covers both failures, a button that could not be clicked and a count of open
    // dialogs other than one, so callers check the pointer before they use it.
    if (!clickRowButton(table, row, PushColumn, QStringLiteral("operate")))
        return nullptr;
    const QList<PushSelectDialog *> open = openDialogs<PushSelectDialog>();
    // With two dialogs visible there is no telling which one the click opened, so null comes back.
    // An earlier dialog has to be closed before the next call.
    return open.size() == 1 ? open.first() : nullptr;
}

// Selects by text and then clicks "Add", which works on the current combo entry. An unknown name
// makes findText return -1 and clears the selection. For a wall the elapse field has to be filled
// before this call, since the add takes its text.
void chooseAndAdd(PushSelectDialog *dialog, const QString &name)
{
    dialog->targetCombo()->setCurrentIndex(dialog->targetCombo()->findText(name));
    dialog->addButton()->click();
}

// Answers every message with the given button and records the texts.
class Answer
{
public:
    // The hook captures this object, so it must stay installed no longer than the object lives.
    // Messages before construction are not recorded, which lets a test set up first and then
    // count.
    explicit Answer(int code)
    {
        NMessageBox::setTestHook([this, code](const QString &text, int mask, const QString &,
                                              int) {
            // The mask is written in hexadecimal, so a mask of 0x14000 is recorded as
            // "Cancel?|14000".
            lines << QStringLiteral("%1|%2").arg(text).arg(mask, 0, 16);
            return code;
        });
    }
    // Without this reset the next message would run a lambda that points to a destroyed object.
    ~Answer() { NMessageBox::setTestHook(nullptr); }
    // A copy would remove the hook in its own destructor while the original still expects to
    // record, and the hook would go on writing to the original.
    Answer(const Answer &) = delete;
    Answer &operator=(const Answer &) = delete;

    QStringList lines;
};

} // namespace

// The registries are built once for the whole class, while plans are renewed before each test and
// each data row. A change to the registries therefore reaches the tests that follow, which decides
// the place of the last one.
class PlanWizardPushesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { buildSite(); }
    void cleanupTestCase() { tearDownSite(); }
    void init() { freshPlans(); }
    // A failed check just returns from the test function, and this slot still runs afterwards.
    // Dialogs left open would otherwise be counted by openDialogs() in the next test.
    void cleanup() { closeDialogs(); }

    void channelRowsCarryTheKeyAndTheirButtons_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("sub-stations") << int(SlaveStep);
        QTest::newRow("video wall") << int(TvStep);
    }
    void channelRowsCarryTheKeyAndTheirButtons()
    {
        QFETCH(int, step);
        QScopedPointer<PushChannelTable> table(makeTable(Step(step)));
        // Yard-2 is given twice and must yield one row, at its first position. The rows follow the
        // order of the input, so Yard comes before Gate here.
        table->setCheckedChannels(nodes({camera(kYard, 2), camera(kGate, 7), camera(kYard, 2)}));
        QStringList headers;
        for (int c = 0; c < 4; ++c)
            headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"linkchannel", "live", "alarm push", "operator"}));
        QCOMPARE(keys(table.data(), ChannelColumn), (QList<int>{camera(kYard, 2), camera(kGate, 7)}));
        QCOMPARE(texts(table.data(), ChannelColumn), (QStringList{"Yard-2", "Gate-7"}));
        for (int row = 0; row < 2; ++row) {
            QTableWidgetItem *live = table->item(row, LiveColumn);
            QCOMPARE(live->text(), QStringLiteral("Enable Live"));
            QCOMPARE(live->checkState(), Qt::Checked);
            // Selectable is the sole flag. Without the enabled and user-checkable flags the tick
            // in the "live" column cannot be changed by clicking, so it stays checked.
            QCOMPARE(live->flags(), Qt::ItemFlags(Qt::ItemIsSelectable));
            QCOMPARE(table->item(row, ChannelColumn)->textAlignment(), int(Qt::AlignCenter));
            QCOMPARE(shownButtons(table->cellWidget(row, PushColumn)), QStringList{"operate"});
            QCOMPARE(shownButtons(table->cellWidget(row, OperatorColumn)), QStringList{"delete"});
        }
    }

    void operateOpensAModalDialogOfTheChannel_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("title");
        QTest::newRow("sub-stations") << int(SlaveStep) << QSize(400, 300) << "Sub-station Select";
        QTest::newRow("video wall") << int(TvStep) << QSize(500, 300) << "TvSelect";
    }
    void operateOpensAModalDialogOfTheChannel()
    {
        QFETCH(int, step);
        QFETCH(QSize, size);
        QFETCH(QString, title);
        QScopedPointer<PushChannelTable> table(makeTable(Step(step)));
        table->show();
        table->setCheckedChannels(nodes({camera(kGate, 1), camera(kYard, 2)}));
        // Row 1 is used because a dialog that took the key of the first row would pass unnoticed
        // with row 0.
        PushSelectDialog *dialog = operate(table.data(), 1);
        QVERIFY(dialog);
        QCOMPARE(dialog->channelKey(), camera(kYard, 2));
        // Having no parent, the dialog is not destroyed together with the table. It depends on
        // delete-on-close for its end, which is why the attribute is checked as well.
        QCOMPARE(dialog->parentWidget(), nullptr);
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog->size(), size);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), title);
        // Comparing two booleans tests both directions: the dialog must be of this class for its
        // own step and must not be of it for the other step. The next line does the same for
        // walls.
        QCOMPARE(step == SlaveStep, qobject_cast<SlaveSelectWidget *>(dialog) != nullptr);
        QCOMPARE(step == TvStep, qobject_cast<TvWallSelectWidget *>(dialog) != nullptr);
        // A second "Operate" opens a dialog of its own.
        QVERIFY(clickRowButton(table.data(), 0, PushColumn, QStringLiteral("operate")));
        // The first dialog is still open, so two are expected. operate() would return null in this
        // state, hence the direct click above.
        QCOMPARE(openDialogs<PushSelectDialog>().size(), 2);
    }

    void combosListTheRegistry()
    {
        SlaveSelectWidget slaves;
        // The expected order follows neither the names nor the numbers, since East 10001 would
        // come before West 10002 in both. A combo that sorted its entries would fail here.
        QCOMPARE(comboItems(slaves.targetCombo()),
                 (QStringList{"West 10002", "East 10001", "Harbour 10003"}));
        QCOMPARE(slaves.targetCombo()->size(), QSize(170, 22));
        QCOMPARE(slaves.listTable()->size(), QSize(340, 158));
        TvWallSelectWidget walls;
        QCOMPARE(comboItems(walls.targetCombo()),
                 (QStringList{"Wall A 3", "Wall B 5", "Wall C 7"}));
        QCOMPARE(walls.targetCombo()->size(), QSize(140, 22));
        // This is the text before anyone types. The next test adds a wall without touching the
        // field and expects "20" in its row.
        QCOMPARE(walls.elapseEdit()->text(), QStringLiteral("20"));
        QCOMPARE(walls.elapseEdit()->size(), QSize(60, 22));
        for (QPushButton *button : {walls.addButton(), walls.saveButton(), walls.cancelButton()})
            QCOMPARE(button->size(), QSize(66, 24));
    }

    void aRepeatedTargetIsRefused()
    {
        MessageLog log;
        SlaveSelectWidget slaves;
        slaves.setChannel(camera(kYard, 1));
        chooseAndAdd(&slaves, QStringLiteral("East"));
        chooseAndAdd(&slaves, QStringLiteral("West"));
        // The third add repeats the first target. It has to leave the two rows as they are and
        // produce one message.
        chooseAndAdd(&slaves, QStringLiteral("East"));
        QCOMPARE(texts(slaves.listTable(), 0), (QStringList{"East", "West"}));
        TvWallSelectWidget walls;
        walls.setChannel(camera(kYard, 1));
        chooseAndAdd(&walls, QStringLiteral("Wall B"));
        // The elapse text changes before the repeated add to show that a refusal does not update
        // the existing row either: its time stays 20 and does not become 45.
        walls.elapseEdit()->setText(QStringLiteral("45"));
        chooseAndAdd(&walls, QStringLiteral("Wall B"));
        QCOMPARE(texts(walls.listTable(), 0), QStringList{"Wall B"});
        QCOMPARE(texts(walls.listTable(), 1), QStringList{"20"});
        QCOMPARE(log.lines, (QStringList{"existed!|400|", "existed!|400|"}));
    }

    void slaveSaveWritesTheSlots_data()
    {
        // "chosen" names go through the combo and the add button. "direct" is a number of rows put
        // into the list table itself, because the registry has three sub-stations and cannot fill
        // 32 slots.
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<int>("direct");
        QTest::addColumn<QString>("filled");
        QTest::newRow("none") << QStringList{} << 0 << "[] zeros 32";
        QTest::newRow("several in row order") << QStringList{"Harbour", "West", "East"} << 0
                                              << "[10003 10002 10001] zeros 29";
        QStringList first32;
        for (int id = 1; id <= 32; ++id)
            first32 << QString::number(id);
        QTest::newRow("33 keep the first 32") << QStringList{} << 33
                                              << QStringLiteral("[%1] zeros 0").arg(first32.join(' '));
    }
    void slaveSaveWritesTheSlots()
    {
        QFETCH(QStringList, chosen);
        QFETCH(int, direct);
        QFETCH(QString, filled);
        const int key = camera(kGate, 5);
        // The dialog is held by a plain pointer and not used after "Save", since it may be deleted
        // once the deferred deletes have run.
        auto *dialog = new SlaveSelectWidget;
        dialog->setChannel(key);
        dialog->show();
        for (const QString &name : chosen)
            chooseAndAdd(dialog, name);
        // Ids count from 1, so 33 direct rows hold ids 1 to 33. The slots take 1 to 32 and id 33
        // is left out.
        for (int id = 1; id <= direct; ++id)
            dialog->listTable()->addSlave(QStringLiteral("S%1").arg(id), id);
        dialog->saveButton()->click();
        runDeferredDeletes();
        QVERIFY(openDialogs<SlaveSelectWidget>().isEmpty());
        // "Save" with an empty list still creates an entry, "[] zeros 32" and not "none". It fills
        // in the channel key and the slots, while id, plan id and device stay at -1.
        QCOMPARE(slaveEntry(key), QStringLiteral("id -1 pid -1 device -1 key %1 %2").arg(key).arg(filled));
    }

    void tvSaveWritesPairs_data()
    {
        QTest::addColumn<QStringList>("chosen"); // "name=elapse text"
        QTest::addColumn<int>("direct");
        QTest::addColumn<QString>("pairs");
        QTest::newRow("none") << QStringList{} << 0 << "[] zeros 32 time [] zeros 32";
        QTest::newRow("the default elapse") << QStringList{"Wall A=20"} << 0
                                            << "[3] zeros 31 time [20] zeros 31";
        // The text "abc" gives time 0 and the wall is still saved. As Wall C comes first, its zero
        // stands before the 9 and so stays visible in "[0 9] zeros 30".
        QTest::newRow("letters store 0") << QStringList{"Wall C=abc", "Wall A=9"} << 0
                                         << "[7 3] zeros 30 time [0 9] zeros 30";
        // No lower bound is applied to the time: "-5" is stored as -5.
        QTest::newRow("a negative number as it reads") << QStringList{"Wall B=-5"} << 0
                                                       << "[5] zeros 31 time [-5] zeros 31";
        // The id is kept and its time is 0. That leaves the whole time array zero, so it prints as
        // empty although one wall is saved.
        QTest::newRow("an empty text stores 0") << QStringList{"Wall B="} << 0
                                                << "[5] zeros 31 time [] zeros 32";
        QStringList ids;
        QStringList times;
        // Each time is twice its id, so a save that shifted or swapped the pairs would give a
        // different text. Pair 32 is 32 and 64; pair 33 is dropped from both arrays together.
        for (int id = 1; id <= 32; ++id) {
            ids << QString::number(id);
            times << QString::number(id * 2);
        }
        QTest::newRow("33 keep the first 32 pairs")
            << QStringList{} << 33
            << QStringLiteral("[%1] zeros 0 time [%2] zeros 0").arg(ids.join(' '), times.join(' '));
    }
    void tvSaveWritesPairs()
    {
        QFETCH(QStringList, chosen);
        QFETCH(int, direct);
        QFETCH(QString, pairs);
        const int key = camera(kYard, 4);
        auto *dialog = new TvWallSelectWidget;
        dialog->setChannel(key);
        dialog->show();
        for (const QString &choice : chosen) {
            // The part after the first "=" goes into the elapse field, and for "Wall B=" that part
            // is empty. It must be set before the add, because a row keeps the time that was in
            // the field when it was added.
            dialog->elapseEdit()->setText(choice.section(QLatin1Char('='), 1));
            chooseAndAdd(dialog, choice.section(QLatin1Char('='), 0, 0));
        }
        // addTvWall takes the time before the id, so row 3 is called with 6 and then 3.
        for (int id = 1; id <= direct; ++id)
            dialog->listTable()->addTvWall(QStringLiteral("D%1").arg(id), id * 2, id);
        // Capturing starts right before the click, so the count of 1 below belongs to this save
        // and not to the opening of the dialog.
        storetest::DebugLines debug;
        dialog->saveButton()->click();
        QCOMPARE(linesWith(debug.lines(), QStringLiteral("TvWallSelectWidget::saveDataToManage------")), 1);
        runDeferredDeletes();
        QVERIFY(openDialogs<TvWallSelectWidget>().isEmpty());
        QCOMPARE(tvEntry(key), QStringLiteral("id -1 pid -1 device -1 key %1 %2").arg(key).arg(pairs));
    }

    void reopeningListsTheSavedTargets()
    {
        const int key = camera(kGate, 2);
        QScopedPointer<SlavePushChannelTable> slaves(new SlavePushChannelTable);
        slaves->setCheckedChannels(nodes({key}));
        auto *first = qobject_cast<SlaveSelectWidget *>(operate(slaves.data(), 0));
        QVERIFY(first);
        chooseAndAdd(first, QStringLiteral("Harbour"));
        chooseAndAdd(first, QStringLiteral("West"));
        first->saveButton()->click();
        runDeferredDeletes();
        // "Save" has closed the first dialog, so operate() again finds one open dialog. Had it
        // stayed visible, the pointer here would be null.
        auto *again = qobject_cast<SlaveSelectWidget *>(operate(slaves.data(), 0));
        QVERIFY(again);
        // Harbour was added before West, the reverse of their order in the combo. The reopened
        // list must keep the saved order, and the next check makes sure that the ids travel with
        // the names.
        QCOMPARE(texts(again->listTable(), 0), (QStringList{"Harbour", "West"}));
        QCOMPARE(keys(again->listTable(), 0), (QList<int>{kHarbour, kWest}));
        // The second sub-station dialog is still open here. operate() counts push dialogs of
        // either step, so the wall part below would get null without this.
        closeDialogs();

        QScopedPointer<TvWallPushChannelTable> walls(new TvWallPushChannelTable);
        walls->setCheckedChannels(nodes({key}));
        auto *wall = qobject_cast<TvWallSelectWidget *>(operate(walls.data(), 0));
        QVERIFY(wall);
        // The two walls get different times, and Wall C goes in before Wall A. A reopened list
        // that sorted the walls or reused one time for both would be noticed.
        wall->elapseEdit()->setText(QStringLiteral("15"));
        chooseAndAdd(wall, QStringLiteral("Wall C"));
        wall->elapseEdit()->setText(QStringLiteral("20"));
        chooseAndAdd(wall, QStringLiteral("Wall A"));
        wall->saveButton()->click();
        runDeferredDeletes();
        auto *wallAgain = qobject_cast<TvWallSelectWidget *>(operate(walls.data(), 0));
        QVERIFY(wallAgain);
        QCOMPARE(texts(wallAgain->listTable(), 0), (QStringList{"Wall C", "Wall A"}));
        QCOMPARE(texts(wallAgain->listTable(), 1), (QStringList{"15", "20"}));
        QCOMPARE(wallAgain->listTable()->elapseTimes(), (QList<int>{15, 20}));
    }

    void removedTargetsAreLeftOutAndDropped()
    {
        EventPlanManage *plans = EventPlanManage::instance();
        const int key = camera(kYard, 3);
        // The registry has no sub-station 10099, and 0 marks an empty slot. Of four entries two
        // remain as rows, and the save packs them into the first two slots without gaps.
        plans->setSlaveTargets(key, {10099, kEast, 0, kHarbour});
        auto *slaves = new SlaveSelectWidget;
        slaves->setChannel(key);
        slaves->show();
        QCOMPARE(texts(slaves->listTable(), 0), (QStringList{"East", "Harbour"}));
        slaves->saveButton()->click();
        QCOMPARE(slaveEntry(key),
                 QStringLiteral("id -1 pid -1 device -1 key %1 [10001 10003] zeros 30").arg(key));
        // The device class is not tested when reopening: a camera id shows by its name.
        plans->setTvTargets(key, {99, kGate, kWallB}, {10, 20, 30});
        // Id 99 is unknown and takes its time 10 with it. The times left are 20 and 30; if they
        // were matched by row instead of by slot, they would read 10 and 20.
        auto *walls = new TvWallSelectWidget;
        walls->setChannel(key);
        walls->show();
        QCOMPARE(texts(walls->listTable(), 0), (QStringList{"Gate", "Wall B"}));
        QCOMPARE(texts(walls->listTable(), 1), (QStringList{"20", "30"}));
        walls->saveButton()->click();
        // The camera survives the save as well: kGate is 1, so the slots hold [1 5] with the times
        // [20 30].
        QCOMPARE(tvEntry(key), QStringLiteral("id -1 pid -1 device -1 key %1 [1 5] zeros 30 "
                                              "time [20 30] zeros 30").arg(key));
    }

    void deleteDropsTheTargetsUntickingKeepsThem_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("sub-stations") << int(SlaveStep);
        QTest::newRow("video wall") << int(TvStep);
    }
    void deleteDropsTheTargetsUntickingKeepsThem()
    {
        QFETCH(int, step);
        const int gate1 = camera(kGate, 1);
        const int yard2 = camera(kYard, 2);
        // The setters take these ids for either step, although kEast is a sub-station and kWallA a
        // decoder. The test compares entries before and after, so it does not matter whether an id
        // fits its step.
        giveTargets(Step(step), gate1, {kEast});
        giveTargets(Step(step), yard2, {kWallA});
        QScopedPointer<PushChannelTable> table(makeTable(Step(step)));
        table->show();
        table->setCheckedChannels(nodes({gate1, yard2}));
        const QString yardBefore = entry(Step(step), yard2);
        // Unticking Yard-2 removes its row, yet its entry in the manager must stay exactly as it
        // was. Only the delete button drops targets.
        table->setCheckedChannels(nodes({gate1}));
        QCOMPARE(entry(Step(step), yard2), yardBefore);
        // The log starts after the table has been filled, so the single line expected below comes
        // from the delete click.
        AddDeleteLog signalled(table.data());
        QVERIFY(clickRowButton(table.data(), 0, OperatorColumn, QStringLiteral("delete")));
        // State 0 tells the listener to untick the channel, so the tree and the table agree after
        // the delete.
        QCOMPARE(signalled.lines, QStringList{tick(gate1, 0)});
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(entry(Step(step), gate1), QStringLiteral("none"));
        QCOMPARE(entry(Step(step), yard2), yardBefore);
        // Ticked again, the channel starts with no targets.
        table->setCheckedChannels(nodes({gate1}));
        PushSelectDialog *dialog = operate(table.data(), 0);
        QVERIFY(dialog);
        // The base dialog is asked for nothing but its common parts, so the list comes from the
        // concrete class. The cast gives both branches of the conditional one common pointer type.
        QTableWidget *list = step == SlaveStep
                                 ? static_cast<QTableWidget *>(
                                       qobject_cast<SlaveSelectWidget *>(dialog)->listTable())
                                 : qobject_cast<TvWallSelectWidget *>(dialog)->listTable();
        QCOMPARE(list->rowCount(), 0);
    }

    void cancelAsksTheTitleCloseDoesNot_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("stays");
        const QStringList asked{QStringLiteral("Cancel?|14000")};
        // Each step gets three rows, so both dialogs go through refusing, confirming and closing
        // by the title button. The last of these expects no question at all.
        for (int step : {int(SlaveStep), int(TvStep)}) {
            const char *name = step == SlaveStep ? "sub-stations" : "video wall";
            QTest::addRow("%s, Cancel answered No", name) << step << "no" << asked << true;
            QTest::addRow("%s, Cancel answered Yes", name) << step << "yes" << asked << false;
            QTest::addRow("%s, title close", name) << step << "close" << QStringList{} << false;
        }
    }
    void cancelAsksTheTitleCloseDoesNot()
    {
        QFETCH(int, step);
        QFETCH(QString, how);
        QFETCH(QStringList, messages);
        QFETCH(bool, stays);
        const int key = camera(kGate, 8);
        giveTargets(Step(step), key, {kWallC, kHarbour});
        const QString before = entry(Step(step), key);
        QScopedPointer<PushChannelTable> table(makeTable(Step(step)));
        table->setCheckedChannels(nodes({key}));
        PushSelectDialog *dialog = operate(table.data(), 0);
        QVERIFY(dialog);
        // Each registry knows just one of the two targets given above, so the dialog opens with
        // one row. The add takes the combo's current entry, which is the first one, and brings the
        // list to two rows that are not saved.
        dialog->addButton()->click();
        // Installed after the dialog is open and edited, so the recorded lines belong to the way
        // it is left. For the title close the answer is Yes but nothing may ask for it.
        Answer answer(how == QLatin1String("no") ? NMessageBox::No : NMessageBox::Yes);
        if (how == QLatin1String("close"))
            dialog->titleCloseButton()->click();
        else
            dialog->cancelButton()->click();
        runDeferredDeletes();
        QCOMPARE(answer.lines, messages);
        const QList<PushSelectDialog *> open = openDialogs<PushSelectDialog>();
        QCOMPARE(open.size(), stays ? 1 : 0);
        // After "No" the dialog must stay with both rows, including the one just added.
        if (stays)
            QCOMPARE(static_cast<QTableWidget *>(open.first()->findChild<PushTargetTable *>())
                         ->rowCount(),
                     2);
        // Even a confirmed cancel or a title close leaves the manager's entry as it was before the
        // edit.
        QCOMPARE(entry(Step(step), key), before);
    }

    void modifyModeLoadsThePlansChannels_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("rows");
        // These are the expected rows in key order. The test gives the targets to Yard-1 first, so
        // Gate-3 in front shows that the rows follow the sorted pushes.
        const QList<int> named{camera(kGate, 3), camera(kYard, 1)};
        QTest::newRow("sub-stations, modify") << int(SlaveStep) << 2 << named;
        QTest::newRow("video wall, modify") << int(TvStep) << 2 << named;
        QTest::newRow("sub-stations, new plan") << int(SlaveStep) << 1 << QList<int>{};
        QTest::newRow("video wall, start-up") << int(TvStep) << 0 << QList<int>{};
    }
    void modifyModeLoadsThePlansChannels()
    {
        QFETCH(int, step);
        QFETCH(int, mode);
        QFETCH(QList<int>, rows);
        EventPlanManage *plans = EventPlanManage::instance();
        // Device 77 is not in the registry, so this channel has a stored push but no name to show.
        const int gone = camera(77, 1);
        const int id = beginPlan(kMotion, {camera(kGate, 1)});
        for (int key : {camera(kYard, 1), gone, camera(kGate, 3)})
            giveTargets(Step(step), key, {kWest, kWallB});
        plans->saveNewPlan();
        // Modify mode loads the saved plan back into the working data. In modes 0 and 1 the table
        // must start empty, even though a plan with pushes has just been stored.
        if (mode == 2)
            plans->beginModify(id);
        else
            plans->setEditMode(mode);
        // The table loads its rows while it is being constructed, so the mode has to be set and
        // the capture running before makeTable().
        storetest::DebugLines debug;
        QScopedPointer<PushChannelTable> table(makeTable(Step(step)));
        QCOMPARE(keys(table.data(), ChannelColumn), rows);
        QCOMPARE(linesWith(debug.lines(), QString::number(gone)), mode == 2 ? 1 : 0);
        // The channel without a row is reported once but not removed: its push is still in the
        // working data.
        if (mode == 2)
            QCOMPARE(entry(Step(step), gone).contains(QStringLiteral("key %1").arg(gone)), true);
    }

    void workingPushesComeAsSortedCopies()
    {
        EventPlanManage *plans = EventPlanManage::instance();
        // The keys go in out of order, Yard-1 before Gate-4 before Gate-2, to show that the
        // sorting is done by the manager.
        plans->setSlaveTargets(camera(kYard, 1), {kEast});
        plans->setSlaveTargets(camera(kGate, 4), {kWest, kHarbour});
        plans->setSlaveTargets(camera(kGate, 2), {kHarbour});
        plans->setTvTargets(camera(kYard, 3), {kWallA}, {5});
        plans->setTvTargets(camera(kGate, 9), {kWallC}, {6});
        QList<EPLinkSlaveInfo> slaves;
        // The list starts with a blank entry to show that the call replaces what the caller passes
        // in. Appending would give four keys instead of three.
        slaves << EPLinkSlaveInfo();
        plans->getCurrentSlaveLinks(slaves);
        QList<int> slaveKeys;
        for (const EPLinkSlaveInfo &l : qAsConst(slaves))
            slaveKeys << l.channelId;
        QCOMPARE(slaveKeys, (QList<int>{camera(kGate, 2), camera(kGate, 4), camera(kYard, 1)}));
        QList<EPLinkTvInfo> walls;
        walls << EPLinkTvInfo() << EPLinkTvInfo();
        plans->getCurrentTvLinks(walls);
        // The two blanks put in beforehand must be gone. Had they been kept, the size would be 4.
        QCOMPARE(walls.size(), 2);
        QCOMPARE(walls.at(0).channelId, camera(kGate, 9));
        QCOMPARE(walls.at(1).tvId[0], int(kWallA));
        // The copies are the caller's.
        slaves[0].slaveId[0] = 4242;
        walls[0].time[0] = 99;
        // The value 4242 went into the caller's list, and the manager still answers 10003. The
        // wall's time likewise stays 6 and does not become 99.
        QCOMPARE(slaveEntry(camera(kGate, 2)),
                 QStringLiteral("id -1 pid -1 device -1 key %1 [10003] zeros 31").arg(camera(kGate, 2)));
        QVERIFY(tvEntry(camera(kGate, 9)).endsWith(QStringLiteral("time [6] zeros 31")));
    }

    void columnWidthsFollowTheTable_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("width");
        for (int width : {500, 733, 1001}) {
            QTest::addRow("sub-stations at %d", width) << int(SlaveStep) << width;
            QTest::addRow("video wall at %d", width) << int(TvStep) << width;
        }
    }
    void columnWidthsFollowTheTable()
    {
        QFETCH(int, step);
        QFETCH(int, width);
        QScopedPointer<PushChannelTable> table(makeTable(Step(step)));
        // A hidden widget gets its resize event when it is shown, so the widths are right only
        // after show().
        table->resize(width, 300);
        table->show();
        // Fractions are cut off, not rounded. At width 733 the first column gets 249 and the other
        // three 161 each, 732 in total, so one pixel is left over.
        QCOMPARE(table->columnWidth(0), int(0.34 * width));
        for (int column = 1; column < 4; ++column)
            QCOMPARE(table->columnWidth(column), int(0.22 * width));
    }

    void targetListsHaveFixedColumns()
    {
        SlaveListTable slaves;
        QCOMPARE(slaves.size(), QSize(340, 158));
        QCOMPARE(slaves.columnWidth(0), 170);
        QCOMPARE(slaves.columnWidth(1), 170);
        QCOMPARE(slaves.horizontalHeaderItem(0)->text(), QStringLiteral("SlaveName"));
        TvWallListTable walls;
        walls.show();
        QCOMPARE((QList<int>{walls.columnWidth(0), walls.columnWidth(1), walls.columnWidth(2)}),
                 (QList<int>{150, 150, 130}));
        QCOMPARE(walls.horizontalHeaderItem(1)->text(), QStringLiteral("TimeElaspe"));
        walls.addTvWall(QStringLiteral("Wall A"), 12, kWallA);
        walls.addTvWall(QStringLiteral("Wall B"), 30, kWallB);
        QCOMPARE(shownButtons(walls.cellWidget(1, 2)), QStringList{"delete"});
        // Deleting the first row must remove its id and its time together. What remains is the
        // pair Wall B and 30, not a mix of the two rows.
        QVERIFY(clickRowButton(&walls, 0, 2, QStringLiteral("delete")));
        QCOMPARE(walls.targetIds(), QList<int>{kWallB});
        QCOMPARE(walls.elapseTimes(), QList<int>{30});
    }

    // Last: it empties the sub-station registry and removes the decoders.
    void emptyRegistriesLeaveTheCombosEmpty()
    {
        // Qt Test runs the slots in the order of their declaration, so this test has to stay at
        // the end of the class. The instance is destroyed and its file removed, which leaves the
        // next instance nothing to read.
        SlaveManage::destroyInstance();
        QFile::remove(QLatin1String(SlaveManage::kFileName));
        for (int decoder : {kWallA, kWallB, kWallC})
            CDevManager::instance()->deleteDevice(decoder, false);
        MessageLog log;
        const int key = camera(kYard, 1);
        auto *slaves = new SlaveSelectWidget;
        slaves->setChannel(key);
        slaves->show();
        QCOMPARE(slaves->targetCombo()->count(), 0);
        // With an empty combo nothing is selected. The click adds no row and shows no message,
        // unlike the refusal of a repeated target.
        slaves->addButton()->click();
        QCOMPARE(slaves->listTable()->rowCount(), 0);
        auto *walls = new TvWallSelectWidget;
        walls->setChannel(key);
        walls->show();
        QCOMPARE(walls->targetCombo()->count(), 0);
        walls->addButton()->click();
        QCOMPARE(walls->listTable()->rowCount(), 0);
        QVERIFY(log.lines.isEmpty());
        // Saving still works without targets and creates an entry full of zeros.
        walls->saveButton()->click();
        QCOMPARE(tvEntry(key), QStringLiteral("id -1 pid -1 device -1 key %1 [] zeros 32 "
                                              "time [] zeros 32").arg(key));
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output is included below, where
// the class is already complete.
KIT_TEST_MAIN(PlanWizardPushesTest)
#include "tst_planwizardpushes.moc"

// The cruise path editor: rows from the stored stops with their row codes, the first stop
// making the path row, refusals while the path cruises, renumbering, a deleted preset's stops
// leaving, the dialogs' ranges and the dwell-time change, and the cell button.
#include "PtzTestSupport.h"

#include "Widgets/KitTest.h"

#include "Ptz/AddCruisePointWidget.h"
#include "Ptz/CruiseRouteTable.h"
#include "Widgets/DeleteButton.h"
#include "Ptz/ModifyCruisePoint.h"

#include "NodeKey.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

using namespace ptztest;

namespace {

// Checks the cruise path table and its two dialogs against a real preset store. Most tests build
// an Editor, add stops through the add dialog's own save slot, and then compare three things: the
// table's rows, the hidden row codes and what the store holds. The helpers read the store
// separately from the table, so a row that is shown but not saved, or saved but not shown, is
// noticed. Every test starts from the two presets stored in init(), and the expected stop numbers
// depend on that fresh start.
constexpr int kDevice = 12;
constexpr int kChannel = 3;
// The channel's key as the table takes it for loading and for cruise states. The first saved stop
// also writes it to the path row as channelId.
const int kKey = nodeKey(kDevice, kChannel, 1);

// Two different numbers are easily mixed up here: presetPointId is the number of the stop itself,
// while myPresetPointId is the preset that the stop visits. The same preset may be visited by
// several stops. The stop belongs to path 0 until the caller sets myPath.
PRESETPOINTBIND stop(int bindId, int presetNumber, const QString &name, int time)
{
    PRESETPOINTBIND bind;
    bind.presetPointId = bindId;
    bind.name = name;
    bind.myDevice = kDevice;
    bind.waynum = kChannel;
    bind.myPath = 0;
    bind.myTime = time;
    bind.mySpeed = 30;
    bind.myPresetPointId = presetNumber;
    return bind;
}

void storePreset(int number, const QString &name)
{
    PresetPointDBInfo p;
    p.presetPointId = number;
    p.name = name;
    p.myDevice = kDevice;
    p.waynum = kChannel;
    withPresetStore([&](SqlPresetDatabase &store) {
        store.addPresetPoint(p);
    });
}

// Finds the path by name, device and channel, then reads its stops by the path's own id. A path
// that does not exist and a path without stops both give an empty list, so a caller that must tell
// them apart passes pathFound.
QList<PRESETPOINTBIND> storedStops(const QString &pathName, bool *pathFound = nullptr,
                                   CruisePathDBInfo *pathRow = nullptr)
{
    QList<PRESETPOINTBIND> binds;
    CruisePathDBInfo path;
    bool found = false;
    withPresetStore([&](SqlPresetDatabase &store) {
        found = store.getCruisePath(path, pathName, kDevice, kChannel);
        if (found)
            store.getPresetPointBindsByPath(binds, path.pathId);
    });
    if (pathFound)
        *pathFound = found;
    if (pathRow)
        *pathRow = path;
    return binds;
}

// A table showing path `path` of the test channel, with the dialog's choice of presets.
struct Editor
{
    // The path's name is its number as text, so path 3 is stored under "3". The table gets its
    // path and channel first and is then filled from the store, which means a new Editor shows
    // whatever an earlier one has saved.
    explicit Editor(int path = 3)
    {
        table.setPath(path);
        table.setPathName(QString::number(path));
        table.setChannel(kDevice, kChannel, kKey);
        table.reloadPath(QString::number(path), kDevice, kChannel, kKey);
    }
    // Adds a stop through the dialog as the operator does.
    void addStop(int presetIndex, int time)
    {
        AddCruisePointWidget *dialog = table.addDialog();
        // Refills the choice from the store, so index 0 is Gate (preset 4) and index 1 is Yard
        // (preset 5), in the order init() stored them.
        dialog->reloadPresets();
        dialog->presetChoice()->setCurrentIndex(presetIndex);
        dialog->timeBox()->setValue(time);
        // The slot is called directly, so the dialog is never shown and no click has to be
        // simulated.
        dialog->saveSlot();
    }
    // The code sits in the first column's item as user data, while the visible stop number belongs
    // to the button widget in the same cell.
    QString code(int row) const { return table.item(row, 0)->data(Qt::UserRole).toString(); }
    QString label(int row) const { return table.rowButton(row)->text(); }
    CruiseRouteTable table;
};

} // namespace

class CruiseEditorTest : public QObject
{
    Q_OBJECT

private slots:
    // The fresh store makes stop numbers begin at 1 again, which tests rely on when they delete or
    // modify stop 1 by number.
    void init()
    {
        freshFacade();
        storePreset(4, QStringLiteral("Gate"));
        storePreset(5, QStringLiteral("Yard"));
    }
    void cleanup() { dropFacade(); }

    void rowCodes_data();
    void rowCodes();
    void rowsFromStoredStops();
    void numbersBeyondSixDigitsAreSkipped();
    void firstStopMakesThePathRow();
    void refusedWhileThePathCruises();
    void deletingRenumbers();
    void deletingTheOnlyStopKeepsThePath();
    void deletedPresetLeavesTheTable();
    void dialogRangesAndDefaults();
    void saveWithoutPresetStaysOpen();
    void modifyWritesTheNewDwellTime();
    void deleteButtonModesAndLabel();
};

// A row code is twelve digits: the stop's number padded to six, then the preset's number padded to
// six. Stop 1 of preset 4 gives 000001 and 000004, joined as 000001000004. All zeros marks the add
// row at the end of the table.
void CruiseEditorTest::rowCodes_data()
{
    QTest::addColumn<int>("bindId");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("code");
    QTest::newRow("small numbers") << 1 << 4 << QStringLiteral("000001000004");
    QTest::newRow("six digits each") << 123456 << 654321 << QStringLiteral("123456654321");
    QTest::newRow("the largest") << 999999 << 999999 << QStringLiteral("999999999999");
    QTest::newRow("the add row") << 0 << 0 << QStringLiteral("000000000000");
}

void CruiseEditorTest::rowCodes()
{
    QFETCH(int, bindId);
    QFETCH(int, preset);
    QFETCH(QString, code);
    // The code is built and then taken apart again, so padding and splitting must agree for both
    // halves.
    QCOMPARE(CruiseRouteTable::rowCode(bindId, preset), code);
    QCOMPARE(CruiseRouteTable::codeBindId(code), bindId);
    QCOMPARE(CruiseRouteTable::codePresetNumber(code), preset);
}

void CruiseEditorTest::rowsFromStoredStops()
{
    {
        // This editor only writes the stops and is gone before the next one is built, so the rows
        // checked below can have come only from the store.
        Editor editor;
        editor.addStop(0, 10);
        editor.addStop(1, 20);
    }
    Editor editor;
    CruiseRouteTable &table = editor.table;
    // Two stops and the add row, which is always the last one here and whose button is not in
    // delete mode.
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(editor.code(0), QStringLiteral("000001000004"));
    QCOMPARE(editor.code(1), QStringLiteral("000002000005"));
    QCOMPARE(editor.label(0), QStringLiteral("1"));
    QCOMPARE(editor.label(1), QStringLiteral("2"));
    QCOMPARE(table.rowButton(1)->bindId(), 2);
    QVERIFY(table.rowButton(1)->deleteMode());
    QCOMPARE(table.item(0, 1)->text(), QStringLiteral("Gate"));
    QCOMPARE(table.item(1, 2)->text(), QStringLiteral("20"));
    QCOMPARE(int(table.item(0, 2)->textAlignment()), int(Qt::AlignCenter));
    QCOMPARE(editor.code(2), QStringLiteral("000000000000"));
    QVERIFY(!table.rowButton(2)->deleteMode());
    QCOMPARE(table.horizontalHeaderItem(2)->text(), QStringLiteral("Time(S)"));
}

void CruiseEditorTest::numbersBeyondSixDigitsAreSkipped()
{
    Editor editor;
    // 1000000 and 1000001 have seven digits and do not fit a half of the row code, so those two
    // stops get no row. The others leave two rows plus the add row.
    editor.table.showBindings({stop(1, 4, QStringLiteral("Gate"), 10),
                               stop(1000000, 5, QStringLiteral("Yard"), 10),
                               stop(2, 1000001, QStringLiteral("Far"), 10),
                               stop(999999, 999999, QStringLiteral("Last"), 10)});
    QCOMPARE(editor.table.rowCount(), 3);
    QCOMPARE(editor.code(0), QStringLiteral("000001000004"));
    QCOMPARE(editor.code(1), QStringLiteral("999999999999"));
    // The stop was fourth in the list but is labelled 2, since labels count the rows shown and not
    // the positions in the list.
    QCOMPARE(editor.label(1), QStringLiteral("2"));
}

void CruiseEditorTest::firstStopMakesThePathRow()
{
    // Another channel's path and stop hold the largest numbers so far.
    {
        withPresetStore([&](SqlPresetDatabase &store) {
            CruisePathDBInfo other;
            other.pathId = 6;
            other.name = QStringLiteral("1");
            other.myDevice = 99;
            other.waynum = 1;
            store.addCruisePath(other);
            PRESETPOINTBIND far = stop(40, 9, QStringLiteral("Far"), 10);
            far.myDevice = 99;
            far.myPath = 6;
            store.addPresetPointBind(far);
        });
    }
    Editor editor(3);
    // Starts as true so that the check below proves the lookup really reported a missing path.
    bool found = true;
    storedStops(QStringLiteral("3"), &found);
    QVERIFY(!found);
    editor.addStop(1, 15);
    CruisePathDBInfo path;
    QList<PRESETPOINTBIND> binds = storedStops(QStringLiteral("3"), &found, &path);
    QVERIFY(found);
    // New numbers are one past the largest in the whole store, not in this channel alone: path 6
    // of the other device leads to 7, and its stop 40 leads to 41.
    QCOMPARE(path.pathId, 7);
    QCOMPARE(path.channelId, kKey);
    QCOMPARE(binds.size(), 1);
    QCOMPARE(binds[0].presetPointId, 41);
    QCOMPARE(binds[0].myPresetPointId, 5);
    QCOMPARE(binds[0].name, QStringLiteral("Yard"));
    QCOMPARE(binds[0].myTime, 15);
    // The test never sets a speed, so this is the add dialog's default.
    QCOMPARE(binds[0].mySpeed, 30);
    QCOMPARE(editor.table.rowCount(), 2);
    QCOMPARE(editor.label(0), QStringLiteral("1"));
    QCOMPARE(editor.code(1), QStringLiteral("000000000000"));
    // The second stop reuses the path and is listed after the first.
    editor.addStop(0, 25);
    binds = storedStops(QStringLiteral("3"), &found, &path);
    QCOMPARE(path.pathId, 7);
    QCOMPARE(binds.size(), 2);
    QCOMPARE(binds[1].presetPointId, 42);
    QCOMPARE(binds[1].myPath, 7);
    QCOMPARE(editor.table.rowCount(), 3);
    QCOMPARE(editor.table.item(1, 1)->text(), QStringLiteral("Gate"));
    QCOMPARE(editor.label(1), QStringLiteral("2"));
}

void CruiseEditorTest::refusedWhileThePathCruises()
{
    Messages messages;
    Editor editor(3);
    editor.addStop(0, 10);
    // Marks path 3 of the channel as cruising. From here both adding and deleting must be refused
    // with a message, and neither the rows nor the store may change.
    editor.table.setCruiseState(kKey, 3, 1);
    editor.table.add_buttonSlot();
    QVERIFY(!editor.table.addDialog()->isVisible());
    editor.table.delBindPrepointSlot(1);
    QCOMPARE(messages.texts, QStringList({QStringLiteral("The path3 is cruising!"),
                                          QStringLiteral("The path3 is cruising!")}));
    QCOMPARE(editor.table.rowCount(), 2);
    QCOMPARE(storedStops(QStringLiteral("3")).size(), 1);
    // Another path of the channel is free to change.
    editor.table.setCruiseState(kKey, 3, 0);
    // With path 3 back in state 0 the same slot now opens the dialog.
    editor.table.add_buttonSlot();
    QVERIFY(editor.table.addDialog()->isVisible());
    editor.table.addDialog()->cancelSlot();
}

void CruiseEditorTest::deletingRenumbers()
{
    Editor editor;
    // Makes stops 1, 2 and 3, visiting Gate, Yard and Gate again.
    editor.addStop(0, 10);
    editor.addStop(1, 20);
    editor.addStop(0, 30);
    // The second stop's own button, as the operator clicks it.
    QTest::mouseClick(editor.table.rowButton(1)->button(), Qt::LeftButton);
    // Waits with the event loop running, which allows for the row being removed after the click
    // itself has returned.
    QTRY_COMPARE(editor.table.rowCount(), 3);
    QCOMPARE(editor.label(0), QStringLiteral("1"));
    QCOMPARE(editor.label(1), QStringLiteral("2"));
    // Only the label moves up from 3 to 2; the stop keeps its own number 3, both in the row code
    // and in the store.
    QCOMPARE(editor.code(1), QStringLiteral("000003000004"));
    const QList<PRESETPOINTBIND> binds = storedStops(QStringLiteral("3"));
    QCOMPARE(binds.size(), 2);
    QCOMPARE(binds[0].presetPointId, 1);
    QCOMPARE(binds[1].presetPointId, 3);
}

void CruiseEditorTest::deletingTheOnlyStopKeepsThePath()
{
    Editor editor;
    editor.addStop(0, 10);
    // Selects the stop first, so that the test can see the selection fall back to 0 when the
    // selected stop is deleted.
    editor.table.itemPressedSlot(editor.table.item(0, 1));
    QCOMPARE(editor.table.selectedBindId(), 1);
    editor.table.delBindPrepointSlot(1);
    QCOMPARE(editor.table.rowCount(), 1);
    QCOMPARE(editor.table.selectedBindId(), 0);
    bool found = false;
    QCOMPARE(storedStops(QStringLiteral("3"), &found).size(), 0);
    // The path row outlives its last stop, so a later stop can be added to it again.
    QVERIFY(found);
}

void CruiseEditorTest::deletedPresetLeavesTheTable()
{
    Editor editor;
    editor.addStop(0, 10);
    editor.addStop(1, 20);
    editor.addStop(0, 30);
    // Takes a preset number, unlike delBindPrepointSlot, which takes a stop number. Both visits to
    // Gate go at once, leaving Yard and the add row.
    editor.table.delPrepointSlot(4);
    QCOMPARE(editor.table.rowCount(), 2);
    QCOMPARE(editor.table.item(0, 1)->text(), QStringLiteral("Yard"));
    // The choice's items carry preset numbers as data, so -1 means the deleted preset can no
    // longer be picked.
    QCOMPARE(editor.table.addDialog()->presetChoice()->findData(4), -1);
    QCOMPARE(editor.table.selectedBindId(), 0);
}

void CruiseEditorTest::dialogRangesAndDefaults()
{
    AddCruisePointWidget add;
    QCOMPARE(add.timeBox()->value(), 5);
    QCOMPARE(add.timeBox()->minimum(), 5);
    QCOMPARE(add.timeBox()->maximum(), 99);
    QCOMPARE(add.speedBox()->value(), 30);
    QCOMPARE(add.speedBox()->minimum(), 1);
    QCOMPARE(add.speedBox()->maximum(), 99);
    QCOMPARE(add.size(), QSize(280, 200));
    add.timeBox()->setValue(60);
    add.speedBox()->setValue(2);
    // Cancelling puts both boxes back to their defaults, so the next stop does not start from
    // abandoned values.
    add.cancelSlot();
    QCOMPARE(add.timeBox()->value(), 5);
    QCOMPARE(add.speedBox()->value(), 30);

    ModifyCruisePoint modify;
    QCOMPARE(modify.timeBox()->value(), 5);
    QCOMPARE(modify.timeBox()->minimum(), 5);
    QCOMPARE(modify.timeBox()->maximum(), 99);
    QVERIFY(!modify.nameField()->isEnabled());
    QCOMPARE(modify.size(), QSize(180, 140));
    // A spin box pulls a value into its range instead of rejecting it: 200 becomes 99 and 1
    // becomes 5.
    modify.timeBox()->setValue(200);
    QCOMPARE(modify.timeBox()->value(), 99);
    modify.timeBox()->setValue(1);
    QCOMPARE(modify.timeBox()->value(), 5);
    modify.setBinding(3, QStringLiteral("Gate"), 30);
    modify.cancelSlot();
    // After cancelling, 0 means that the dialog holds no stop.
    QCOMPARE(modify.getBindId(), 0);
    QCOMPARE(modify.nameField()->text(), QString());
    QCOMPARE(modify.timeValue(), 5);
}

void CruiseEditorTest::saveWithoutPresetStaysOpen()
{
    Messages messages;
    AddCruisePointWidget add;
    // No preset is stored for this device, so the choice stays empty.
    add.setChannel(77, 1, nodeKey(77, 1, 1));
    add.setPathName(QStringLiteral("1"));
    add.reloadPresets();
    QCOMPARE(add.presetChoice()->count(), 0);
    add.show();
    QSignalSpy added(&add, &AddCruisePointWidget::addPresetPointBind);
    add.saveSlot();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("The presetpoint is empty!")});
    QVERIFY(add.isVisible());
    QCOMPARE(added.count(), 0);
    bool found = true;
    SqlPresetDatabase store;
    store.openDatabase();
    CruisePathDBInfo path;
    found = store.getCruisePath(path, QStringLiteral("1"), 77, 1);
    store.closeDatabase();
    // The refusal has to come before the path row is made, or an empty path would be left in the
    // store.
    QVERIFY(!found);
}

void CruiseEditorTest::modifyWritesTheNewDwellTime()
{
    Editor editor;
    editor.addStop(0, 10);
    ModifyCruisePoint modify;
    // The dialog is not connected to the table here. It is given the stop's number, name and time,
    // and writes the new time to the store by itself.
    modify.setBinding(1, QStringLiteral("Gate"), 10);
    modify.show();
    modify.timeBox()->setValue(42);
    QSignalSpy saved(&modify, &ModifyCruisePoint::saveData);
    modify.saveSlot();
    QCOMPARE(saved.count(), 1);
    QVERIFY(!modify.isVisible());
    const QList<PRESETPOINTBIND> binds = storedStops(QStringLiteral("3"));
    QCOMPARE(binds.size(), 1);
    QCOMPARE(binds[0].myTime, 42);
    QCOMPARE(binds[0].myPresetPointId, 4);
    // Saving does not touch this table; the shown time changes when it is passed on by stop
    // number.
    editor.table.setBindTime(modify.getBindId(), modify.timeValue());
    QCOMPARE(editor.table.item(0, 2)->text(), QStringLiteral("42"));
}

void CruiseEditorTest::deleteButtonModesAndLabel()
{
    DeleteButton button;
    button.show();
    button.setBindId(9);
    QSignalSpy deleted(&button, &DeleteButton::delBindData);
    QSignalSpy added(&button, &DeleteButton::addClicked);
    // A new button is in delete mode, so the click reports the stop number it was given.
    QTest::mouseClick(button.button(), Qt::LeftButton);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toInt(), 9);
    button.setDeleteMode(false);
    QTest::mouseClick(button.button(), Qt::LeftButton);
    QCOMPARE(added.count(), 1);
    // In add mode a click sends addClicked alone, so the delete count stays where it was.
    QCOMPARE(deleted.count(), 1);

    button.setText(QStringLiteral("1"));
    QVERIFY(button.label()->isVisible());
    button.setText(QString());
    QVERIFY(!button.label()->isVisible());
    // Hidden for good: a later text does not bring the label back.
    button.setText(QStringLiteral("2"));
    QVERIFY(!button.label()->isVisible());
    QCOMPARE(button.text(), QStringLiteral("2"));
}

KIT_TEST_MAIN(CruiseEditorTest)
#include "tst_cruiseeditor.moc"

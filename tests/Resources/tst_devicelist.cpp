// The managed device list, offscreen, over the registry on the fake engine behind the real
// facade, with every message box recorded.

#include "DeviceRegistrationFixture.h"

#include "DeviceManage.h"
#include "Devices/AddDevicePage.h"
#include "Devices/HasManageDeviceWidget.h"
#include "Devices/ManageDeviceTable.h"
#include "Managers/VideoWallPages.h"
#include "NodeConfig.h"
#include "Widgets/CheckBox.h"
#include "Widgets/NHeaderView.h"
#include "Widgets/OperateButton.h"
#include "Widgets/OperatorGroupButton.h"
#include "Widgets/SearchButton.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace registrytest;

namespace {

// Turns the fixture's plain device into a decoder. The class decides which table lists it, and the
// style text is what the Type column shows and what configure() results depend on.
DeviceInfo decoder(int id, const QString &name, const QString &style)
{
    DeviceInfo d = device(id, name, 0, 0, 0);
    d.devclass = 2;
    d.devstyle = style;
    d.videoOutNum = 1;
    return d;
}

} // namespace

// Each test runs two widgets over one registry, one for encoders and one for decoders, so a change
// can be checked both where it belongs and where it must have no effect. Tests change the registry
// or call the table's slots, then read the rows back through texts(). Message boxes do not wait
// for a user: their text goes to messages and their result comes from answer.
class DeviceListTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rowsOfOneClassInIdOrder();
    void statusTexts_data();
    void statusTexts();
    void changeRebuildsRowInPlace();
    void otherClassChangeLeavesTable();
    void deletionRenumbers();
    void headerCheckBox();
    void sortToggleShared();
    void search_data();
    void search();
    void planEditorGuard_data();
    void planEditorGuard();
    void bulkDelete_data();
    void bulkDelete();
    void singleDelete();
    void configure_data();
    void configure();
    void columnWidths_data();
    void columnWidths();
    void deviceManageShowsBothClasses();
    void operateButtonsOfTheRowsInView();

private:
    QString texts(ManageDeviceTable *table, int column) const;
    void fill();

    CDevManager *registry = nullptr;
    DeviceRegistrationFixture fixture;
    // This and answer refer into fixture, so both must stay declared after it; members are
    // initialised in declaration order.
    QStringList &messages = fixture.messages;
    // What the next message box returns. A test has to set it before the click that opens the box.
    int &answer = fixture.answer;
    std::unique_ptr<HasManageDeviceWidget> encoders;
    std::unique_ptr<HasManageDeviceWidget> decoders;
};

void DeviceListTest::initTestCase()
{
    fixture.start();
    // Stays on for the whole run. configure() installs a recorder over it for a moment and then
    // puts this plain setting back for the tests that follow.
    NodeConfig::setTestControl(true);
}

void DeviceListTest::cleanupTestCase()
{
    NodeConfig::setTestControl(false);
    fixture.stop();
}

void DeviceListTest::init()
{
    registry = fixture.freshRegistry();
    // The registry is filled before the widgets exist, so their first rows come from reading the
    // stored devices and not from change signals.
    fill();
    encoders.reset(new HasManageDeviceWidget);
    encoders->setDeviceClass(1);
    decoders.reset(new HasManageDeviceWidget);
    decoders->setDeviceClass(2);
}

void DeviceListTest::cleanup()
{
    encoders.reset();
    decoders.reset();
    // These flags sit in a shared object that outlives the test. A failed check leaves
    // planEditorGuard() at once, so they are reset here, or the guard would still block the next
    // test.
    CCommon::instance()->SetPlanViewConfigOpen(false);
    CCommon::instance()->SetPlanEventConfigOpen(false);
}

// Encoders 3 "Gate" and 1 "Hall" (added out of order), decoders 2 and 4 and 5.
void DeviceListTest::fill()
{
    DeviceInfo gate = device(3, QStringLiteral("Gate"), 0);
    gate.ip = QStringLiteral("10.0.0.3");
    registry->addDevice(gate, true);
    DeviceInfo hall = device(1, QStringLiteral("Hall"), 0);
    hall.ip = QStringLiteral("10.0.0.1");
    registry->addDevice(hall, true);
    // The three styles are chosen for configure(): the first opens a node dialog, the second is
    // answered with "No support!", and the third does nothing visible.
    DeviceInfo wall = decoder(2, QStringLiteral("Wall"), QStringLiteral("VDU4470-master"));
    registry->addDevice(wall, true);
    DeviceInfo old = decoder(4, QStringLiteral("Old"), QStringLiteral("KV_VDU_5810"));
    registry->addDevice(old, true);
    DeviceInfo other = decoder(5, QStringLiteral("Other"), QStringLiteral("X100"));
    registry->addDevice(other, true);
}

QString DeviceListTest::texts(ManageDeviceTable *table, int column) const
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (column == 0) {
            // Column 0 holds a check box, so it is reported as device id and box index. Indexes
            // count from 1, which makes a 0 in the result the sign of a row without a box.
            const CheckBox *box = table->checkBoxAt(row);
            out << QStringLiteral("%1:%2").arg(table->deviceIdAt(row)).arg(box ? box->index() : 0);
        } else {
            out << table->item(row, column)->text();
        }
    }
    // Rows are joined by single spaces, so a text with spaces in it runs on: "Hall East 東 Gate" is
    // two rows, not four.
    return out.join(QLatin1Char(' '));
}

void DeviceListTest::rowsOfOneClassInIdOrder()
{
    ManageDeviceTable *table = encoders->table();
    QCOMPARE(table->columnCount(), 9);
    QCOMPARE(table->horizontalHeaderItem(7)->text(), QStringLiteral("Status"));
    // Device 3 was added before 1, yet 1 comes first: the order follows the id, not the time of
    // adding.
    QCOMPARE(texts(table, 0), QStringLiteral("1:1 3:2"));
    QCOMPARE(texts(table, 1), QStringLiteral("10.0.0.1 10.0.0.3"));
    QCOMPARE(texts(table, 2), QStringLiteral("Hall Gate"));
    QCOMPARE(texts(table, 3), QStringLiteral("encoder encoder"));
    QCOMPARE(texts(table, 4), QStringLiteral("4 4"));
    QCOMPARE(texts(table, 5), QStringLiteral("2 2"));
    QCOMPARE(texts(table, 6), QStringLiteral("37001 37003"));
    QCOMPARE(texts(table, 7), QStringLiteral("Offline Offline"));
    QCOMPARE(table->item(0, 2)->toolTip(), QStringLiteral("Hall"));
    QCOMPARE(int(table->item(0, 1)->textAlignment()), int(Qt::AlignCenter));

    ManageDeviceTable *walls = decoders->table();
    // Decoders have two columns fewer than encoders, so their status stands in column 5 instead of
    // 7. statusTexts() depends on that.
    QCOMPARE(walls->columnCount(), 7);
    QCOMPARE(walls->horizontalHeaderItem(3)->text(), QStringLiteral("Type"));
    QCOMPARE(texts(walls, 0), QStringLiteral("2:1 4:2 5:3"));
    QCOMPARE(texts(walls, 3), QStringLiteral("VDU4470-master KV_VDU_5810 X100"));
    QCOMPARE(texts(walls, 4), QStringLiteral("1 1 1"));
    // No password anywhere in the table.
    for (int row = 0; row < walls->rowCount(); ++row)
        for (int column = 1; column < walls->columnCount(); ++column)
            QVERIFY(!walls->item(row, column)->text().contains(QLatin1String("secret")));
}

// Only 1 counts as online. Two codes share the Timeout text, and a state without a reason of its
// own, such as 0 or -1, shows plain Offline.
void DeviceListTest::statusTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("online") << 1 << "Online";
    QTest::newRow("wrong password") << -9998 << "Offline/Wrong Passwd";
    QTest::newRow("timeout") << -9997 << "Offline/Timeout";
    QTest::newRow("network timeout") << -9930 << "Offline/Timeout";
    QTest::newRow("locked") << -9996 << "Offline/Device is locked";
    QTest::newRow("blacklist") << -9995 << "Offline/Join the blacklist";
    QTest::newRow("busy") << -9994 << "Offline/System Busy";
    QTest::newRow("never logged in") << 0 << "Offline";
    QTest::newRow("unknown code") << -1 << "Offline";
}

void DeviceListTest::statusTexts()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QCOMPARE(ManageDeviceTable::statusText(state), text);
    // After the static function the same text is checked in the cells. Device 3 is encoder row 1,
    // because 1 sorts ahead of it, and device 2 is the first decoder row.
    DevManagerTestAccess::setLogin(3, state);
    QCOMPARE(encoders->table()->item(1, 7)->text(), text);
    DevManagerTestAccess::setLogin(2, state);
    QCOMPARE(decoders->table()->item(0, 5)->text(), text);
}

void DeviceListTest::changeRebuildsRowInPlace()
{
    ManageDeviceTable *table = encoders->table();
    // Ticked before the changes, to show that a row rebuilt after a rename or a login keeps its
    // check mark.
    table->checkBoxAt(0)->setCheckState(Qt::Checked);
    DeviceInfo hall;
    QVERIFY(registry->getDevice(1, &hall));
    hall.name = QStringLiteral("Hall East 東");
    QVERIFY(registry->modifyDevice(hall));
    QCOMPARE(texts(table, 0), QStringLiteral("1:1 3:2"));
    QCOMPARE(texts(table, 2), QStringLiteral("Hall East 東 Gate"));
    QCOMPARE(table->checkBoxAt(0)->checkState(), Qt::Checked);
    QCOMPARE(table->checkBoxAt(1)->checkState(), Qt::Unchecked);

    DevManagerTestAccess::setLogin(1, 1);
    QCOMPARE(texts(table, 7), QStringLiteral("Online Offline"));
    QCOMPARE(table->checkBoxAt(0)->checkState(), Qt::Checked);

    DeviceInfo added = device(6, QStringLiteral("Yard"), 0);
    registry->addDevice(added, true);
    QCOMPARE(texts(table, 0), QStringLiteral("1:1 3:2 6:3"));
    QCOMPARE(table->item(2, 7)->text(), QStringLiteral("Offline"));
    // A new row starts unchecked and the header is worked out again: one box of three is ticked,
    // so it shows the partial state.
    QCOMPARE(table->checkHeader()->checkState(0), Qt::PartiallyChecked);
}

void DeviceListTest::otherClassChangeLeavesTable()
{
    ManageDeviceTable *table = encoders->table();
    DeviceInfo more = decoder(7, QStringLiteral("More"), QStringLiteral("VDU4470"));
    registry->addDevice(more, true);
    // A login change of a decoder must not reach the encoder table either. The added decoder does
    // appear in its own table, as row 4.
    DevManagerTestAccess::setLogin(2, 1);
    QCOMPARE(texts(table, 0), QStringLiteral("1:1 3:2"));
    QCOMPARE(texts(decoders->table(), 0), QStringLiteral("2:1 4:2 5:3 7:4"));
    // A change for an id nobody holds changes nothing.
    emit registry->signalDeviceChange(77, 1);
    QCOMPARE(texts(table, 0), QStringLiteral("1:1 3:2"));
}

void DeviceListTest::deletionRenumbers()
{
    ManageDeviceTable *table = decoders->table();
    registry->deleteDevice(2, false);
    // The ids stay while the indexes are counted anew: device 4 moves from index 2 to 1 and device
    // 5 from 3 to 2.
    QCOMPARE(texts(table, 0), QStringLiteral("4:1 5:2"));
    registry->deleteDevice(5, false);
    QCOMPARE(texts(table, 0), QStringLiteral("4:1"));
}

void DeviceListTest::headerCheckBox()
{
    ManageDeviceTable *table = decoders->table();
    NHeaderView *header = table->checkHeader();
    QCOMPARE(header->checkState(0), Qt::Unchecked);
    for (int row = 0; row < table->rowCount(); ++row) {
        // These three calls stand in for a user's click on the box. The table's slot takes the box
        // index, which counts from 1, hence row + 1.
        table->checkBoxAt(row)->stateChangedSlot(true);
        table->checkBoxAt(row)->setCheckState(Qt::Checked);
        table->selectItemListSlot(row + 1, true);
    }
    QCOMPARE(header->checkState(0), Qt::Checked);
    table->checkBoxAt(1)->setCheckState(Qt::Unchecked);
    // Index 2 is the box in row 1, cleared just above. Two of three ticked gives the partial
    // state.
    table->selectItemListSlot(2, false);
    QCOMPARE(header->checkState(0), Qt::PartiallyChecked);
    table->selectAllItemSlot(Qt::Checked, 0);
    QCOMPARE(table->checkBoxAt(1)->checkState(), Qt::Checked);
    table->selectAllItemSlot(Qt::Unchecked, 0);
    // No box has index 0, so this call changes no row and leaves only the header to be brought in
    // line with the boxes.
    table->selectItemListSlot(0, false);
    QCOMPARE(header->checkState(0), Qt::Unchecked);
    for (int row = 0; row < table->rowCount(); ++row)
        QCOMPARE(table->checkBoxAt(row)->checkState(), Qt::Unchecked);

    // A table that lost its last row shows the header unchecked.
    ManageDeviceTable *cams = encoders->table();
    cams->selectAllItemSlot(Qt::Checked, 0);
    registry->deleteDevice(1, false);
    // The one row left is still ticked, so the header stays checked. With no rows at all it must
    // not count as "all checked", which is why the next deletion turns it off.
    QCOMPARE(cams->checkHeader()->checkState(0), Qt::Checked);
    registry->deleteDevice(3, false);
    QCOMPARE(cams->rowCount(), 0);
    QCOMPARE(cams->checkHeader()->checkState(0), Qt::Unchecked);
}

void DeviceListTest::sortToggleShared()
{
    ManageDeviceTable *walls = decoders->table();
    ManageDeviceTable *cams = encoders->table();
    walls->checkBoxAt(0)->setCheckState(Qt::Checked); // "Wall"
    // The toggle may stand either way after earlier tests; find the turn from the first sort.
    emit walls->checkHeader()->sectionClicked(2);
    // The direction of the first sort decides what each later step must give, so every expectation
    // below is derived from it.
    const bool ascending = texts(walls, 2) == QLatin1String("Old Other Wall");
    QCOMPARE(texts(walls, 2),
             ascending ? QStringLiteral("Old Other Wall") : QStringLiteral("Wall Other Old"));
    // Wall sorts last going up and first going down. Its check mark has to move with device 2 and
    // not stay in the old row.
    const int wallRow = ascending ? 2 : 0;
    QCOMPARE(walls->deviceIdAt(wallRow), 2);
    QCOMPARE(walls->checkBoxAt(wallRow)->checkState(), Qt::Checked);
    // The other table takes the next turn.
    emit cams->checkHeader()->sectionClicked(2);
    QCOMPARE(texts(cams, 2),
             ascending ? QStringLiteral("Hall Gate") : QStringLiteral("Gate Hall"));
    // One toggle serves both tables: if the first click sorted up, the encoders' click sorts down
    // and this one up again. With a toggle per table this click would have reversed the first
    // order.
    emit walls->checkHeader()->sectionClicked(2);
    QCOMPARE(texts(walls, 2),
             ascending ? QStringLiteral("Old Other Wall") : QStringLiteral("Wall Other Old"));
}

void DeviceListTest::search_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("selectedIds");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << "" << "The key can't be NULL!|400|";
    // The placeholder word, in either language, counts as an empty key and gives the same message
    // as no text at all.
    QTest::newRow("placeholder word") << "Search" << "" << "The key can't be NULL!|400|";
    QTest::newRow("chinese placeholder") << "搜索" << "" << "The key can't be NULL!|400|";
    QTest::newRow("address in every row") << "10.0.0" << "1 3" << "";
    // Matches any part of a text, so this finds the address ending in 0.3, which is Gate's, and
    // not Hall's. Letter case does not matter, as the next row shows.
    QTest::newRow("one address") << "0.3" << "3" << "";
    QTest::newRow("name, other case") << "hALL" << "1" << "";
    QTest::newRow("no match") << "nowhere" << "" << "No match record!|400|";
}

void DeviceListTest::search()
{
    QFETCH(QString, key);
    QFETCH(QString, selectedIds);
    QFETCH(QString, message);
    ManageDeviceTable *table = encoders->table();
    // Selects Gate's row beforehand, so the search for Hall must also drop the old selection to
    // give id 1 alone.
    table->selectRow(1);
    encoders->searchEdit()->setText(key);
    emit encoders->searchButton()->searchButtonClicked(true);
    QStringList ids;
    // When a message is expected, the selection is not looked at and the ids stay empty, so the
    // rows with a message leave selectedIds blank.
    if (message.isEmpty()) {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->selectionModel()->isRowSelected(row, QModelIndex()))
                ids << QString::number(table->deviceIdAt(row));
    }
    QCOMPARE(ids.join(QLatin1Char(' ')), selectedIds);
    QCOMPARE(messages.join(QLatin1Char(';')), message);
}

void DeviceListTest::planEditorGuard_data()
{
    QTest::addColumn<bool>("planView");
    QTest::addColumn<bool>("planEvent");
    QTest::addColumn<QString>("message");
    QTest::newRow("plan view") << true << false << "Please close the Planview first!|400|";
    QTest::newRow("event plan") << false << true << "Please close the Planevent first!|400|";
    // The plan view is checked first, and only one message appears even though both editors are
    // open.
    QTest::newRow("both") << true << true << "Please close the Planview first!|400|";
}

void DeviceListTest::planEditorGuard()
{
    QFETCH(bool, planView);
    QFETCH(bool, planEvent);
    QFETCH(QString, message);
    CCommon::instance()->SetPlanViewConfigOpen(planView);
    CCommon::instance()->SetPlanEventConfigOpen(planEvent);
    ManageDeviceTable *table = encoders->table();
    QSignalSpy modify(table, &ManageDeviceTable::modify);
    // With Yes as the answer and every box ticked, a delete that got past the guard would really
    // remove rows, and the count of 2 below would show it.
    answer = NMessageBox::Yes;
    table->selectAllItemSlot(Qt::Checked, 0);

    table->slotBnClickedDelete(1);
    encoders->deleteSelectDeviceSlot();
    table->slotBnClickedModify(1);
    // One message for each of the three calls and nothing more: the guard comes before the delete
    // question, so that question is not asked.
    QCOMPARE(messages, QStringList({message, message, message}));
    QCOMPARE(modify.count(), 0);
    QVERIFY(encoders->dialog()->isHidden());
    QCOMPARE(table->rowCount(), 2);

    // Configure is not guarded.
    messages.clear();
    table->slotDeviceConfig(1);
    QCOMPARE(messages, QStringList({QStringLiteral("device is offline!|400|")}));

    CCommon::instance()->SetPlanViewConfigOpen(false);
    CCommon::instance()->SetPlanEventConfigOpen(false);
    table->slotBnClickedModify(3);
    QCOMPARE(modify.count(), 1);
    QVERIFY(encoders->dialog()->isVisible());
    QCOMPARE(encoders->dialog()->mode(), 2);
    QCOMPARE(encoders->dialog()->nameEdit()->text(), QStringLiteral("Gate"));
    encoders->dialog()->hide();
    // The dialog last held Gate. Adding has to switch it back to mode 1 with an empty name, so
    // that nothing of the edited device carries over.
    encoders->addButton()->click();
    QVERIFY(encoders->dialog()->isVisible());
    QCOMPARE(encoders->dialog()->mode(), 1);
    QCOMPARE(encoders->dialog()->nameEdit()->text(), QString());
    encoders->dialog()->hide();
}

void DeviceListTest::bulkDelete_data()
{
    QTest::addColumn<bool>("checkAll");
    // The value the message box returns, made of flags: LinkedInfo can be joined to Yes, and then
    // signalDeleteAlarm carries true for each deleted device.
    QTest::addColumn<int>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("alarmDeletes");
    QTest::newRow("none checked") << false << int(NMessageBox::Yes)
                                  << "No device is selected,please select again !|400|"
                                  << "1:1 3:2" << "";
    QTest::newRow("no") << true << int(NMessageBox::No) << "Delete Selected Devices?|10014000|"
                        << "1:1 3:2" << "";
    QTest::newRow("yes") << true << int(NMessageBox::Yes) << "Delete Selected Devices?|10014000|"
                         << "" << "1:false 3:false";
    QTest::newRow("yes with linked info")
        << true << int(NMessageBox::Yes | NMessageBox::LinkedInfo)
        << "Delete Selected Devices?|10014000|" << "" << "1:true 3:true";
}

void DeviceListTest::bulkDelete()
{
    QFETCH(bool, checkAll);
    QFETCH(int, reply);
    QFETCH(QString, message);
    QFETCH(QString, remaining);
    QFETCH(QString, alarmDeletes);
    ManageDeviceTable *table = encoders->table();
    QStringList deletes;
    // The lambda holds a reference to a local list, but its context object lives on after this
    // function. It must be disconnected before the first check, since a failed QCOMPARE returns at
    // once.
    connect(registry, &CDevManager::signalDeleteAlarm, this, [&deletes](int id, bool linked) {
        deletes << QStringLiteral("%1:%2").arg(id).arg(linked ? "true" : "false");
    });
    if (checkAll) {
        table->selectAllItemSlot(Qt::Checked, 0);
        table->selectItemListSlot(0, true);
    }
    answer = reply;
    encoders->deleteButton()->click();
    disconnect(registry, &CDevManager::signalDeleteAlarm, this, nullptr);
    QCOMPARE(messages, QStringList({message}));
    QCOMPARE(texts(table, 0), remaining);
    QCOMPARE(deletes.join(QLatin1Char(' ')), alarmDeletes);
    // Holds after a No as well: both rows are still there, but their boxes and the header have
    // been cleared.
    for (int row = 0; row < table->rowCount(); ++row)
        QCOMPARE(table->checkBoxAt(row)->checkState(), Qt::Unchecked);
    QCOMPARE(table->checkHeader()->checkState(0), Qt::Unchecked);
}

void DeviceListTest::singleDelete()
{
    ManageDeviceTable *table = decoders->table();
    answer = NMessageBox::No;
    table->slotBnClickedDelete(4);
    QCOMPARE(texts(table, 0), QStringLiteral("2:1 4:2 5:3"));
    answer = NMessageBox::Yes;
    table->slotBnClickedDelete(4);
    // The row went only after the Yes, and device 5 moved up to index 2. The question was asked
    // both times, so it is recorded twice.
    QCOMPARE(texts(table, 0), QStringLiteral("2:1 5:2"));
    QCOMPARE(messages, QStringList({QStringLiteral("delete it,really?|10014000|"),
                                    QStringLiteral("delete it,really?|10014000|")}));
}

void DeviceListTest::configure_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("initCalls");
    QTest::addColumn<QString>("nodeDialogs");
    QTest::newRow("offline encoder") << 1 << 1 << false << "device is offline!|400|" << 0 << "";
    // An id that no device has is treated like an offline one; it gives the message and goes no
    // further.
    QTest::newRow("unknown device") << 1 << 99 << false << "device is offline!|400|" << 0 << "";
    QTest::newRow("online encoder") << 1 << 1 << true << "" << 1 << "";
    QTest::newRow("offline decoder") << 2 << 2 << false << "device is offline!|400|" << 0 << "";
    QTest::newRow("scene decoder") << 2 << 2 << true << "" << 0 << "2";
    QTest::newRow("5810 decoder") << 2 << 4 << true << "No support!|400|" << 0 << "";
    // A decoder of some other style ends quietly, with no message, no dialog and no init call.
    QTest::newRow("other model") << 2 << 5 << true << "" << 0 << "";
}

void DeviceListTest::configure()
{
    QFETCH(int, deviceClass);
    QFETCH(int, deviceId);
    QFETCH(bool, online);
    QFETCH(QString, message);
    QFETCH(int, initCalls);
    QFETCH(QString, nodeDialogs);
    if (online)
        DevManagerTestAccess::setLogin(deviceId, 1);
    QStringList opened;
    QStringList inits;
    // The call counter is shared by the whole run, so it starts from zero for each row of data.
    NodeConfig::resetInitCalls();
    NodeConfig::setTestControl(true, [&inits](const char *address, int port, const char *user,
                                              const char *) {
        inits << QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(address)).arg(port)
                     .arg(QString::fromUtf8(user));
    });
    VideoWallPages::setNodeDialogFactory([&opened](int id) {
        opened << QString::number(id);
        auto *dialog = new QDialog;
        // Closes the dialog on the next pass of the event loop, so the test does not hang if it is
        // run modally. With the dialog as context, the timer does not fire once the dialog is
        // deleted.
        QTimer::singleShot(0, dialog, &QDialog::accept);
        return dialog;
    });
    // Both operands are existing unique_ptrs, so the condition yields a reference to one of them
    // and ownership does not move.
    ManageDeviceTable *table = (deviceClass == 1 ? encoders : decoders)->table();
    table->slotDeviceConfig(deviceId);
    // Both hooks hold references to local lists, so they are replaced before the checks below, any
    // of which can leave the function early.
    VideoWallPages::setNodeDialogFactory({});
    NodeConfig::setTestControl(true);
    QCOMPARE(messages.join(QLatin1Char(';')), message);
    QCOMPARE(NodeConfig::initCalls(), initCalls);
    if (initCalls)
        QCOMPARE(inits, QStringList({QStringLiteral("10.0.0.1 37001 admin")}));
    QCOMPARE(opened.join(QLatin1Char(' ')), nodeDialogs);
}

void DeviceListTest::columnWidths_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("widths");
    // R = width - 90, shared in sixteenths.
    QTest::newRow("encoders 890") << 1 << 890 << "90 100 100 100 50 100 50 100 200";
    // R is 910 here. One sixteenth is 56.875 and is cut to 56, two give 113.75 and 113, four give
    // 227.5 and 227. Each share is multiplied before it is cut; doubling 56 would give 112.
    QTest::newRow("encoders 1000") << 1 << 1000 << "90 113 113 113 56 113 56 113 227";
    QTest::newRow("decoders 890") << 2 << 890 << "90 100 100 100 100 150 250";
    // R is 510: shares of 2, 3 and 5 sixteenths are 63.75, 95.625 and 159.375, cut to 63, 95 and
    // 159.
    QTest::newRow("decoders 600") << 2 << 600 << "90 63 63 63 63 95 159";
}

void DeviceListTest::columnWidths()
{
    QFETCH(int, deviceClass);
    QFETCH(int, width);
    QFETCH(QString, widths);
    // A table without a parent has no layout to override the size, so resize() alone decides the
    // width.
    ManageDeviceTable standalone;
    ManageDeviceTable *table = &standalone;
    table->setDeviceClass(deviceClass);
    table->show();
    table->resize(width, 300);
    QStringList out;
    for (int column = 0; column < table->columnCount(); ++column)
        out << QString::number(table->columnWidth(column));
    // The last section stretches; every other one is fixed.
    out.removeLast();
    QStringList expected = widths.split(QLatin1Char(' '));
    expected.removeLast();
    QCOMPARE(out, expected);
}

void DeviceListTest::deviceManageShowsBothClasses()
{
    // The page makes both lists itself and gives each its class; the test only supplies the
    // registry, with two encoders and three decoders.
    DeviceManage page;
    QCOMPARE(page.encoderDevices()->table()->rowCount(), 2);
    QCOMPARE(page.decoderDevices()->table()->rowCount(), 3);
    QCOMPARE(page.decoderDevices()->deviceClass(), 2);
}


// Rows get their operate buttons when they come into view, and each row's buttons act on the
// device of that row, however it got there: added, scrolled to, changed or sorted.
void DeviceListTest::operateButtonsOfTheRowsInView()
{
    // Sixty more encoders make 62 rows, far more than the window can show, so some rows must stay
    // out of view.
    for (int id = 10; id < 70; ++id) {
        DeviceInfo camera = device(id, QStringLiteral("cam %1").arg(id), 0);
        registry->addDevice(camera, true);
    }
    ManageDeviceTable *table = encoders->table();
    QCOMPARE(table->rowCount(), 62);
    const int column = table->columnCount() - 1;
    const auto buttonsAt = [&](int row) {
        return qobject_cast<OperatorGroupButton *>(table->cellWidget(row, column));
    };
    // Nothing has been shown yet, so even the first row has no buttons.
    QVERIFY(!buttonsAt(0));
    encoders->resize(900, 500);
    encoders->show();
    QVERIFY(QTest::qWaitForWindowExposed(encoders.get()));

    // Returns an empty text when every row in view has its own buttons, otherwise the first thing
    // wrong, so that a failed QCOMPARE names the row.
    const auto checkView = [&]() -> QString {
        const int first = table->rowAt(0);
        const int last = table->rowAt(table->viewport()->height() - 1);
        if (first < 0 || last < first)
            return QStringLiteral("no rows in view");
        for (int row = first; row <= last; ++row) {
            // Despite its name, row() is compared with the device id and not with the position in
            // the table. That is what keeps the buttons right after a sort or an insertion.
            const OperatorGroupButton *buttons = buttonsAt(row);
            if (!buttons || buttons->row() != table->deviceIdAt(row))
                return QStringLiteral("row %1 has %2").arg(row).arg(buttons ? buttons->row() : 0);
        }
        return QString();
    };
    QCOMPARE(checkView(), QString());
    QVERIFY(!buttonsAt(61));

    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    QCOMPARE(checkView(), QString());
    QVERIFY(buttonsAt(61));
    // Its Modify picture names its own device.
    QSignalSpy modify(table, &ManageDeviceTable::modify);
    auto *picture = buttonsAt(61)->findChild<OperateButton *>(QStringLiteral("modify"))
                        ->findChild<QPushButton *>(QStringLiteral("picture"));
    picture->click();
    // Waits for the signal, so the check also holds if the click is passed on through the event
    // loop.
    QTRY_COMPARE(modify.count(), 1);
    QCOMPARE(modify.first().first().toInt(), table->deviceIdAt(61));
    encoders->dialog()->hide();

    // A changed row in view is rebuilt with its buttons; one added at the top pushes rows down.
    DeviceInfo changed;
    // The ids run 1, 3, 10 to 69, so from row 2 on the id is the row plus 8: row 60 is device 68
    // and row 61 is device 69.
    QVERIFY(registry->getDevice(table->deviceIdAt(60), &changed));
    changed.name = QStringLiteral("renamed");
    QVERIFY(registry->modifyDevice(changed));
    QCOMPARE(table->item(60, 2)->text(), QStringLiteral("renamed"));
    QCOMPARE(checkView(), QString());
    DeviceInfo early = device(2, QStringLiteral("early"), 0);
    registry->addDevice(early, true);
    QCOMPARE(checkView(), QString());

    table->verticalScrollBar()->setValue(0);
    // Sorts twice to cover both directions, since the shared toggle may stand either way when this
    // test begins.
    emit table->checkHeader()->sectionClicked(2);
    QCOMPARE(checkView(), QString());
    emit table->checkHeader()->sectionClicked(2);
    QCOMPARE(checkView(), QString());
}

QTEST_MAIN(DeviceListTest)
#include "tst_devicelist.moc"

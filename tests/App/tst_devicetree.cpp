// The device tree and the searchable tree, offscreen, over the registry on the fake engine.

#include "KitTest.h"
#include "RegistryTestSupport.h"

#include "Database/SqlDeviceDatabase.h"
#include "Managers/SlaveManage.h"
#include "MetaTypes.h"
#include "PictureManifest.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SearchButton.h"

#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>

#include <memory>

using namespace registrytest;

// Builds trees in each mode from a small set of devices and groups, then compares their rows,
// icons, node data and signals with expected values. Before each test or data row, init() discards
// the registry and its database file and fill() writes the same set again, so a test may delete or
// rename entries freely. Trees are created inside the tests, after that, and read the registry
// when a mode is set. Later changes reach them through the registry's signals, while the tests act
// as the user by sending mouse events or calling the tree's slots directly. Message boxes and
// drags go through hooks, which must be cleared before whatever they capture goes away.
struct DevManagerTestAccess
{
    // Writes the login state straight into the registry under the writer lock and emits nothing
    // itself, so call it before the tree that should show the state is built.
    static void setLogin(int id, int state)
    {
        CDevManager *registry = CDevManager::instance();
        RecursiveReadWriteLock::Writer lock(registry->deviceLock);
        registry->m_devices[id].loginState = state;
    }
};

namespace {

// Channel 2 of device 2 is live in the engine; everything else idle.
class TreeEngine : public facadetest::FakeCoreEngine
{
public:
    // The channel argument counts from zero while way numbers count from one: index 1 here is way
    // 2, the row named "NVR-2". Only the live flag is written; the other outputs stay as the
    // caller set them.
    int GetChannelState(const char *id, int channel, int, int *live, int *, int *,
                        int *) override
    {
        *live = QByteArray(id) == "2" && channel == 1 ? 1 : 0;
        return 0;
    }
};


// Builds one line of a group's channel list. The style is 1 for a video channel and 2 for an alarm
// input, which is how fill() tells the two kinds of NVR entry apart.
ChannelInfo entry(int device, int way, int style, const QString &name)
{
    ChannelInfo c;
    c.myDevice = device;
    c.waynum = way;
    c.style = style;
    c.name = name;
    return c;
}

// Top-level texts with their visible children: "A[a1,a2] B[]".
QString shape(QTreeWidget *tree, bool visibleOnly = false)
{
    // With visibleOnly set, hidden rows are dropped at both levels, so a group whose children are
    // all hidden still prints as "Mixed[]". Without it, hiding has no effect on the result, which
    // lets a test compare both forms to prove that nothing is hidden.
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        if (visibleOnly && top->isHidden())
            continue;
        QStringList children;
        for (int c = 0; c < top->childCount(); ++c) {
            if (!visibleOnly || !top->child(c)->isHidden())
                children << top->child(c)->text(0);
        }
        tops << top->text(0) + QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return tops.join(QLatin1Char(' '));
}

// Finds the first top-level row by its displayed text, or returns null. A name shortened for
// display does not match its full form, so such rows have to be fetched by index.
QTreeWidgetItem *top(DeviceTree &tree, const QString &text)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        if (tree.topLevelItem(i)->text(0) == text)
            return tree.topLevelItem(i);
    }
    return nullptr;
}

// Accepts a null parent and then returns null, so it can be chained onto top() without a check in
// between.
QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text)
{
    for (int c = 0; parent && c < parent->childCount(); ++c) {
        if (parent->child(c)->text(0) == text)
            return parent->child(c);
    }
    return nullptr;
}

// A missing item gives an empty string, so a wrong lookup shows up as a failed comparison instead
// of a crash.
QString iconOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, DeviceTree::kIconPathRole).toString() : QString();
}

// Reads the first argument of the recorded emission at that index. It suits the signals that carry
// a single node; signalItemChecked carries a list and is unpacked in the tests themselves. The
// index must be below the spy's size.
TreeNodeData nodeArg(const QSignalSpy &spy, int index)
{
    return spy.at(index).at(0).value<TreeNodeData>();
}

} // namespace

class DeviceTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void modes_data();
    void modes();
    void deviceIconByChannelCount();
    void channelStateIcons_data();
    void channelStateIcons();
    void longGroupNamesAreElided();
    void dragTexts_data();
    void dragTexts();
    void pressAndMoveStartsADrag();
    void doubleClicksByButton();
    void deviceChangesKeepTheirPlace();
    void groupChangesSelect();
    void checkedNodeRemovedIsUncheckedFirst();
    void statesUnderEveryGroup();
    void synchronisedChecking();
    void search();
    void searchToggleAcrossModes();
    void picturesLoadAtTheirSize();

private:
    void fill();

    // Borrowed pointer to the singleton. init() destroys and recreates that object, so the pointer
    // is refreshed there and must not be kept from one test to the next.
    CDevManager *registry = nullptr;
    // Text and button mask of each message box since the last init(), joined by a space.
    QStringList messages;
};

// Runs once, before the first init(), so the fake engine is installed and the meta types are
// registered before this class creates a registry or a signal spy.
void DeviceTreeTest::initTestCase()
{
    registerMetaTypes();
    installEngine<TreeEngine>();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    // Answers each box with Ok at once, so no test waits for a user, and records what was asked
    // for.
    NMessageBox::setTestHook([this](const QString &text, int mask, const QString &, int) {
        messages << QStringLiteral("%1 %2").arg(text).arg(mask);
        return int(NMessageBox::Ok);
    });
}

// The hook captures this object, so it is removed first, while the object still exists.
void DeviceTreeTest::cleanupTestCase()
{
    NMessageBox::setTestHook({});
    CDevManager::destroyInstance();
    SlaveManage::destroyInstance();
    CCommon::destroyInstance();
}

// The order matters: the registry goes first, then the database is released, and only then is the
// file removed. The new instance therefore starts with no stored devices or groups, and fill()
// cannot collide with ids from the test before.
void DeviceTreeTest::init()
{
    CDevManager::destroyInstance();
    SqlDeviceDatabase::release();
    QFile::remove(QLatin1String(SqlDeviceDatabase::kFileName));
    registry = CDevManager::instance();
    messages.clear();
    fill();
}

// Cam: one video channel, own group 1. NVR: three video channels, two alarm inputs and one
// output, own group 2, online. Bare: nothing. Group 5 "Mixed" lists Cam-1, NVR-2, NVR-alarm1.
void DeviceTreeTest::fill()
{
    // The arguments after the name are the device's own group, its video channel count and its
    // alarm input count. Bare has group 0 and so gets no row in the group modes.
    DeviceInfo cam = device(1, QStringLiteral("Cam"), 1, 1, 0);
    registry->addDevice(cam, true);
    DeviceInfo nvr = device(2, QStringLiteral("NVR"), 2, 3, 2);
    nvr.videoOutNum = 1;
    registry->addDevice(nvr, true);
    DeviceInfo bare = device(3, QStringLiteral("Bare"), 0, 0, 0);
    registry->addDevice(bare, true);
    GroupInfo mixed;
    mixed.groupId = 5;
    mixed.name = QStringLiteral("Mixed");
    // The map is keyed by device id, so one group can list channels of several devices. These
    // entries repeat channels that also stand under their device's own group, which gives the
    // tests two rows for the same channel.
    mixed.channels[1] << entry(1, 1, 1, QStringLiteral("Cam-1"));
    mixed.channels[2] << entry(2, 2, 1, QStringLiteral("NVR-2"))
                      << entry(2, 1, 2, QStringLiteral("NVR-alarm1"));
    registry->addGroup(mixed);
    // Comes after the devices are added and before any tree of the test exists, so the first icons
    // already show NVR online and the other two offline.
    DevManagerTestAccess::setLogin(2, 1);
}

// Top-level rows stay even when the mode leaves them without children: Cam has no alarm input but
// appears as "Cam[]" in mode 4. Bare appears in the device modes 1 and 2 only.
void DeviceTreeTest::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1 devices with channels and alarm inputs")
        << 1 << "Cam[Cam-1] NVR[NVR-1,NVR-2,NVR-3,NVR-alarm1,NVR-alarm2] Bare[]";
    QTest::newRow("2 devices with outputs") << 2 << "Cam[] NVR[NVR-1] Bare[]";
    QTest::newRow("3 groups with video channels")
        << 3 << "Cam[Cam-1] NVR[NVR-1,NVR-2,NVR-3] Mixed[Cam-1,NVR-2]";
    QTest::newRow("4 groups with alarm inputs")
        << 4 << "Cam[] NVR[NVR-alarm1,NVR-alarm2] Mixed[NVR-alarm1]";
    QTest::newRow("5 groups with both")
        << 5
        << "Cam[Cam-1] NVR[NVR-1,NVR-2,NVR-3,NVR-alarm1,NVR-alarm2] Mixed[Cam-1,NVR-2,NVR-alarm1]";
    QTest::newRow("-1 stays empty") << -1 << "";
}

void DeviceTreeTest::modes()
{
    QFETCH(int, mode);
    QFETCH(QString, expected);
    DeviceTree tree;
    QVERIFY(tree.styleSheet().contains(QLatin1String("url(:/deviceTree/closed)")));
    tree.setTreeMode(mode);
    QCOMPARE(shape(&tree), expected);
    // Mode -1 yields no rows, so the expansion check is skipped for it. The other modes give three
    // top-level rows, of which the first is open and the second closed.
    if (tree.topLevelItemCount() > 0) {
        QVERIFY(tree.topLevelItem(0)->isExpanded());
        QVERIFY(!tree.topLevelItem(1)->isExpanded());
    }
    if (mode == 2) {
        // An output is a node of type 3 and carries the device's own group, 2 for NVR.
        const TreeNodeData output = DeviceTree::nodeOf(tree.topLevelItem(1)->child(0));
        QCOMPARE(output.nType, 3);
        QCOMPARE(output.nWayNum, 1);
        QCOMPARE(output.nGroupId, 2);
    }
    if (mode == 3) {
        // A group node has type 0 and device id 0. Its children carry the id of the group they are
        // listed in: NVR-2 under Mixed reports group 5, although the device's own group is 2.
        const TreeNodeData group = DeviceTree::nodeOf(tree.topLevelItem(2));
        QCOMPARE(group.nType, 0);
        QCOMPARE(group.nGroupId, 5);
        QCOMPARE(group.nDevId, 0);
        const TreeNodeData listed = DeviceTree::nodeOf(tree.topLevelItem(2)->child(1));
        QCOMPARE(listed.nGroupId, 5);
        QCOMPARE(listed.nDevId, 2);
        QCOMPARE(listed.nWayNum, 2);
        // NVR is online and its channel 2 live; Cam is offline.
        QCOMPARE(iconOf(tree.topLevelItem(2)->child(1)), QStringLiteral(":/deviceTree/play"));
        QCOMPARE(iconOf(tree.topLevelItem(1)->child(0)), QStringLiteral(":/deviceTree/channel"));
        QCOMPARE(iconOf(tree.topLevelItem(0)->child(0)),
                 QStringLiteral(":/deviceTree/channel_offline"));
    }
}

// The single-camera picture goes to a device with exactly one video channel. Cam has one; NVR with
// three and Bare with none both get the other picture. The live channel is not looked at here,
// since this is a device mode.
void DeviceTreeTest::deviceIconByChannelCount()
{
    DeviceTree tree;
    tree.setTreeMode(1);
    QCOMPARE(iconOf(top(tree, "Cam")), QStringLiteral(":/deviceTree/device"));
    QCOMPARE(iconOf(top(tree, "NVR")), QStringLiteral(":/deviceTree/device_dvr"));
    QCOMPARE(iconOf(top(tree, "Bare")), QStringLiteral(":/deviceTree/device_dvr"));
    QCOMPARE(iconOf(child(top(tree, "NVR"), "NVR-1")), QStringLiteral(":/deviceTree/channel"));
    QCOMPARE(iconOf(child(top(tree, "NVR"), "NVR-alarm1")),
             QStringLiteral(":/common/alarm_channel"));
    QCOMPARE(iconOf(child(top(tree, "Cam"), "Cam-1")),
             QStringLiteral(":/deviceTree/channel_offline"));
    // A device node has type 4 and carries the device's own group along with its id.
    const TreeNodeData node = DeviceTree::nodeOf(top(tree, "NVR"));
    QCOMPARE(node.nType, 4);
    QCOMPARE(node.nGroupId, 2);
    QCOMPARE(node.nDevId, 2);
    QCOMPARE(top(tree, "NVR")->toolTip(0), QStringLiteral("NVR"));
}

void DeviceTreeTest::channelStateIcons_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("icon");
    // The position in this array is the state number, 0 to 4, so its order must not change.
    // Channels (kind 1) and outputs (kind 3) share these pictures.
    const char *channel[] = {"channel_offline", "channel", "istalk", "play", "record"};
    for (int kind : {1, 3}) {
        for (int state = 0; state <= 4; ++state)
            QTest::addRow("kind %d state %d", kind, state)
                << kind << state << QStringLiteral(":/deviceTree/") + QLatin1String(channel[state]);
    }
    // Alarm inputs keep one picture for states 0 and 1 and use the channel pictures from state 2
    // on.
    QTest::newRow("alarm input offline") << 2 << 0 << ":/common/alarm_channel";
    QTest::newRow("alarm input online") << 2 << 1 << ":/common/alarm_channel";
    QTest::newRow("alarm input talk") << 2 << 2 << ":/deviceTree/istalk";
    QTest::newRow("alarm input play") << 2 << 3 << ":/deviceTree/play";
    QTest::newRow("alarm input record") << 2 << 4 << ":/deviceTree/record";
    // Unknown states and kinds without states of their own fall back to the plain channel picture.
    // That holds for alarm inputs too: state -1 does not give the alarm picture.
    QTest::newRow("state 5") << 1 << 5 << ":/deviceTree/channel";
    QTest::newRow("state -1") << 2 << -1 << ":/deviceTree/channel";
    QTest::newRow("group kind") << 0 << 3 << ":/deviceTree/channel";
    QTest::newRow("device kind") << 4 << 0 << ":/deviceTree/channel";
}

void DeviceTreeTest::channelStateIcons()
{
    QFETCH(int, kind);
    QFETCH(int, state);
    QFETCH(QString, icon);
    QCOMPARE(DeviceTree::channelStateIcon(kind, state), icon);
}

// The shortening affects only the displayed text. The tool tip and the node data keep the full
// name, so code that needs the name must not read it from the row.
void DeviceTreeTest::longGroupNamesAreElided()
{
    GroupInfo wide;
    wide.groupId = 9;
    wide.name = QStringLiteral("The loading bay and the north gate cameras");
    registry->addGroup(wide);
    GroupInfo empty;
    empty.groupId = 10;
    registry->addGroup(empty);
    DeviceTree tree;
    tree.setTreeMode(3);
    // Cam, NVR and Mixed take rows 0 to 2, so the long name is row 3 and the nameless group row 4.
    // The index is needed because the shortened text is not known beforehand.
    QTreeWidgetItem *item = tree.topLevelItem(3);
    QVERIFY(item->text(0) != wide.name);
    // The text ends in the single ellipsis character, not three dots, and its width is measured
    // with the tree's own font.
    QVERIFY(item->text(0).endsWith(QChar(0x2026)));
    QVERIFY(QFontMetrics(tree.font()).horizontalAdvance(item->text(0)) < 114);
    QCOMPARE(item->toolTip(0), wide.name);
    QCOMPARE(DeviceTree::nodeOf(item).strName, wide.name);
    QCOMPARE(top(tree, "Mixed")->toolTip(0), QStringLiteral("Mixed"));
    QCOMPARE(tree.topLevelItem(4)->text(0), QString());
}

// The text is group, device and way, each padded with zeros to six digits, then the type digit.
// Group 3, device 12, way 2, type 1 gives 000003 000012 000002 1. Six digits is a minimum: group
// 1234567 keeps all seven, and the text grows from 19 to 20 characters.
void DeviceTreeTest::dragTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("text");
    QTest::newRow("device 7") << 4 << 0 << 7 << 0 << "0000000000070000004";
    QTest::newRow("group 3, device 12, channel 2") << 1 << 3 << 12 << 2 << "0000030000120000021";
    QTest::newRow("seven digits widen") << 2 << 1234567 << 1 << 3 << "12345670000010000032";
}

void DeviceTreeTest::dragTexts()
{
    QFETCH(int, type);
    QFETCH(int, group);
    QFETCH(int, deviceId);
    QFETCH(int, way);
    QFETCH(QString, text);
    TreeNodeData node;
    node.nType = type;
    node.nGroupId = group;
    node.nDevId = deviceId;
    node.nWayNum = way;
    // The digits and quotes in the name would show up in the result if the name leaked into the
    // drag text.
    node.strName = QStringLiteral("Name 12 \"x\"");
    QCOMPARE(DeviceTree::dragText(node), text);
}

void DeviceTreeTest::pressAndMoveStartsADrag()
{
    DeviceTree tree;
    tree.setDragEnabled(true);
    tree.setTreeMode(1);
    tree.resize(300, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QByteArray dragged;
    QString plain;
    // The hook copies the mime data into locals while the drag object is alive. It captures those
    // locals by reference, so it is cleared again right after the move.
    DeviceTree::setDragHook([&](QDrag *drag) {
        dragged = drag->mimeData()->data(QStringLiteral("Drag-text"));
        plain = drag->mimeData()->text();
    });
    QSignalSpy selected(&tree, &DeviceTree::signalItemSeleted);
    // NVR starts closed, and a row under a closed parent has no rectangle to press on.
    top(tree, "NVR")->setExpanded(true);
    QTreeWidgetItem *item = child(top(tree, "NVR"), "NVR-2");
    QVERIFY(item);
    const QPoint at = tree.visualItemRect(item).center();
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(nodeArg(selected, 0).nWayNum, 2);
    // The move names no new button but reports the left one as held, which is what marks it as
    // dragging. The offset of 20 and 5 pixels is beyond Qt's default drag distance of 10.
    QMouseEvent move(QEvent::MouseMove, at + QPoint(20, 5), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &move);
    DeviceTree::setDragHook({});
    // Group 2, device 2, way 2 and type 1, in the six-digit layout; the plain text carries the
    // row's name instead.
    QCOMPARE(dragged, QByteArray("0000020000020000021"));
    QCOMPARE(plain, QStringLiteral("NVR-2"));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);

    // Without drag enabled a press selects only.
    DeviceTree still;
    still.setTreeMode(1);
    bool ran = false;
    DeviceTree::setDragHook([&](QDrag *) { ran = true; });
    still.resize(300, 300);
    still.show();
    const QPoint there = still.visualItemRect(still.topLevelItem(0)).center();
    QTest::mousePress(still.viewport(), Qt::LeftButton, Qt::NoModifier, there);
    QMouseEvent again(QEvent::MouseMove, there + QPoint(20, 5), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(still.viewport(), &again);
    DeviceTree::setDragHook({});
    QVERIFY(!ran);
}

// The double click slot is given no button, so the outcome depends on the press before it. Each
// direct call therefore follows a real click: after the right button nothing is emitted, after the
// left one the node is.
void DeviceTreeTest::doubleClicksByButton()
{
    DeviceTree tree;
    tree.setTreeMode(1);
    tree.resize(300, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy doubled(&tree, &DeviceTree::signalLeftDoubleClick);
    QSignalSpy menu(&tree, &DeviceTree::signalContextMenuReq);
    const QPoint at = tree.visualItemRect(tree.topLevelItem(1)).center();
    QTest::mouseDClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(doubled.size(), 0);
    // The view's double click after a press of either button.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
    tree.onItemDoubleClicked(tree.topLevelItem(1), 0);
    QCOMPARE(doubled.size(), 0);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    tree.onItemDoubleClicked(tree.topLevelItem(1), 0);
    QCOMPARE(doubled.size(), 1);
    QCOMPARE(nodeArg(doubled, 0).nDevId, 2);
    tree.onCustomContextMenuRequested(at);
    QCOMPARE(menu.size(), 1);
    QCOMPARE(nodeArg(menu, 0).strName, QStringLiteral("NVR"));
    // This point lies below the three rows, where there is no item, so no menu is requested.
    tree.onCustomContextMenuRequested(QPoint(5, 290));
    QCOMPARE(menu.size(), 1);
}

void DeviceTreeTest::deviceChangesKeepTheirPlace()
{
    DeviceTree tree;
    tree.setTreeMode(1);
    QSignalSpy selected(&tree, &DeviceTree::signalItemSeleted);
    DeviceInfo nvr;
    registry->getDevice(2, &nvr);
    nvr.name = QStringLiteral("Recorder");
    registry->modifyDevice(nvr);
    // The second space-separated part of the shape is row 1, which works because none of these
    // names contains a space. Renaming the device renames its channels too, keeps the row where it
    // was and selects nothing.
    QCOMPARE(shape(&tree).section(QLatin1Char(' '), 1, 1),
             QStringLiteral("Recorder[Recorder-1,Recorder-2,Recorder-3,Recorder-alarm1,"
                            "Recorder-alarm2]"));
    QCOMPARE(selected.size(), 0);
    DeviceInfo added = device(8, QStringLiteral("Added"), 0, 1, 0);
    registry->addDevice(added, true);
    QCOMPARE(tree.topLevelItem(3)->text(0), QStringLiteral("Added"));

    // Removing a row selects the one that moves into its place: with NVR gone from row 1, that is
    // Bare. When the last row goes, as with Added next, the selection falls back to the row before
    // it.
    registry->deleteDevice(2, false);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(nodeArg(selected, 0).strName, QStringLiteral("Bare"));
    QCOMPARE(tree.currentItem()->text(0), QStringLiteral("Bare"));
    registry->deleteDevice(8, false);
    QCOMPARE(nodeArg(selected, 1).strName, QStringLiteral("Bare"));
    registry->deleteDevice(1, false);
    registry->deleteDevice(3, false);
    // Once the tree is empty the signal still comes, with a device node of id 0 and no name, so
    // receivers must accept a node that stands for no device.
    const TreeNodeData last = nodeArg(selected, selected.size() - 1);
    QCOMPARE(last.nType, 4);
    QCOMPARE(last.nDevId, 0);
    QCOMPARE(last.strName, QString());
    QCOMPARE(tree.topLevelItemCount(), 0);
    // Changes of ids the tree does not show.
    emit registry->signalDeviceChange(77, 2);
    emit registry->signalGroupChange(77, 1);
    emit registry->signalChannelStateChange(77, 1, E_CHANNEL_PLAY);
    QCOMPARE(tree.topLevelItemCount(), 0);
}

void DeviceTreeTest::groupChangesSelect()
{
    DeviceTree tree;
    tree.setTreeMode(3);
    QSignalSpy selected(&tree, &DeviceTree::signalItemSeleted);
    GroupInfo yard;
    yard.groupId = 7;
    yard.name = QStringLiteral("Yard");
    registry->addGroup(yard);
    // Adding a group reports the first row, Cam, and not the new one, while modifying a group
    // below selects and reports the modified group itself.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(nodeArg(selected, 0).strName, QStringLiteral("Cam"));
    QCOMPARE(tree.topLevelItem(3)->text(0), QStringLiteral("Yard"));
    GroupInfo mixed;
    registry->getGroup(5, &mixed);
    mixed.name = QStringLiteral("Mixed two");
    registry->modifyGroup(mixed);
    QCOMPARE(tree.topLevelItem(2)->text(0), QStringLiteral("Mixed two"));
    QCOMPARE(nodeArg(selected, 1).nGroupId, 5);
    QCOMPARE(tree.currentItem(), tree.topLevelItem(2));
    QCOMPARE(tree.currentNodeData().nGroupId, 5);
    // The arguments are group, device, way and style. The group is needed because NVR-2 also
    // stands under its own device's group. Moving the selection this way emits nothing, so the
    // count stays at 2.
    tree.setCurrentChannel(5, 2, 2, 1);
    QCOMPARE(tree.currentItem()->text(0), QStringLiteral("NVR-2"));
    QCOMPARE(selected.size(), 2);
    // Device changes leave the group view alone.
    DeviceInfo bare;
    registry->getDevice(3, &bare);
    registry->modifyDevice(bare);
    QCOMPARE(tree.topLevelItemCount(), 4);
    QCOMPARE(selected.size(), 2);
}

void DeviceTreeTest::checkedNodeRemovedIsUncheckedFirst()
{
    DeviceTree tree;
    tree.setCheckOptions(true, false);
    tree.setTreeMode(1);
    QSignalSpy checked(&tree, &DeviceTree::signalItemChecked);
    // The view changes the box before it reports the click, so the tests do the same: set the
    // state, then call the slot.
    top(tree, "NVR")->setCheckState(0, Qt::Checked);
    tree.onItemClicked(top(tree, "NVR"), 0);
    QCOMPARE(checked.size(), 1);
    // The signal carries the full list of checked nodes, not just the change: NVR with five
    // children makes 6, and Cam with its one channel brings it to 8.
    QCOMPARE(checked.at(0).at(0).value<QList<TreeNodeData>>().size(), 6);
    top(tree, "Cam")->setCheckState(0, Qt::Checked);
    tree.onItemClicked(top(tree, "Cam"), 0);
    QCOMPARE(checked.at(1).at(0).value<QList<TreeNodeData>>().size(), 8);
    registry->deleteDevice(2, false);
    // Deleting a checked device emits the list once more without its six nodes, which leaves Cam
    // and Cam-1.
    QCOMPARE(checked.size(), 3);
    const QList<TreeNodeData> left = checked.at(2).at(0).value<QList<TreeNodeData>>();
    QCOMPARE(left.size(), 2);
    for (const TreeNodeData &node : left)
        QCOMPARE(node.nDevId, 1);
    QVERIFY(!top(tree, "NVR"));
}

void DeviceTreeTest::statesUnderEveryGroup()
{
    DeviceTree tree;
    tree.setTreeMode(3);
    int asked = 0;
    // The receiver fills the map by reference, group id to state, so the connection has to be
    // direct: the tree reads the map as soon as the emit returns.
    connect(&tree, &DeviceTree::signalGetPlayState, this,
            [&](int device, int way, QMap<int, E_CHANNEL_STATE> &map) {
                ++asked;
                QCOMPARE(device, 2);
                QCOMPARE(way, 2);
                QVERIFY(map.isEmpty());
                map.insert(5, E_CHANNEL_PLAY);
            });
    QTreeWidgetItem *own = child(top(tree, "NVR"), "NVR-2");
    QTreeWidgetItem *listed = child(top(tree, "Mixed"), "NVR-2");
    // A recording state is applied to each row of the channel without asking. Only the play state
    // asks where the channel is playing.
    emit registry->signalChannelStateChange(2, 2, E_CHANNEL_RECORD);
    QCOMPARE(iconOf(own), QStringLiteral(":/deviceTree/record"));
    QCOMPARE(iconOf(listed), QStringLiteral(":/deviceTree/record"));
    QCOMPARE(asked, 0);
    emit registry->signalChannelStateChange(2, 2, E_CHANNEL_PLAY);
    QCOMPARE(asked, 1);
    // The map named group 5 only, so the row under Mixed shows play and the one under NVR's own
    // group drops from record to the plain online picture.
    QCOMPARE(iconOf(listed), QStringLiteral(":/deviceTree/play"));
    QCOMPARE(iconOf(own), QStringLiteral(":/deviceTree/channel"));
    QCOMPARE(iconOf(child(top(tree, "NVR"), "NVR-1")), QStringLiteral(":/deviceTree/channel"));
    // The whole device going offline reaches every kind.
    emit registry->signalChannelStateChange(2, -1, E_CHANNEL_OFFLINE);
    QCOMPARE(iconOf(own), QStringLiteral(":/deviceTree/channel_offline"));
    QCOMPARE(iconOf(listed), QStringLiteral(":/deviceTree/channel_offline"));
    // The device view ignores channel states.
    DeviceTree devices;
    devices.setTreeMode(1);
    emit registry->signalChannelStateChange(2, 2, E_CHANNEL_RECORD);
    QCOMPARE(iconOf(child(top(devices, "NVR"), "NVR-2")), QStringLiteral(":/deviceTree/channel"));
}

// With the second check option on, rows for the same channel follow each other across groups.
// Checking Cam-1 under Mixed completes the group Cam, whose only channel it is, but leaves Mixed
// partly checked, since NVR-2 is still off.
void DeviceTreeTest::synchronisedChecking()
{
    DeviceTree tree;
    tree.setCheckOptions(true, true);
    tree.setTreeMode(3);
    QSignalSpy checked(&tree, &DeviceTree::signalItemChecked);
    QTreeWidgetItem *listed = child(top(tree, "Mixed"), "Cam-1");
    listed->setCheckState(0, Qt::Checked);
    tree.onItemClicked(listed, 0);
    QCOMPARE(child(top(tree, "Cam"), "Cam-1")->checkState(0), Qt::Checked);
    QCOMPARE(top(tree, "Cam")->checkState(0), Qt::Checked);
    QCOMPARE(top(tree, "Mixed")->checkState(0), Qt::PartiallyChecked);
    QCOMPARE(top(tree, "NVR")->checkState(0), Qt::Unchecked);
    QCOMPARE(checked.size(), 1);
    QCOMPARE(checked.at(0).at(0).value<QList<TreeNodeData>>().size(), 2);

    // A partly checked group ignores a click, also when the view toggled its box.
    tree.onItemClicked(top(tree, "Mixed"), 0);
    QCOMPARE(checked.size(), 1);
    tree.resize(300, 400);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QTreeWidgetItem *mixed = top(tree, "Mixed");
    // The press has to reach the tree before the box is changed, because afterwards the item
    // itself no longer tells that it was partly checked. The click then puts the partial state
    // back and emits nothing.
    QMouseEvent press(QEvent::MouseButtonPress, tree.visualItemRect(mixed).center(),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &press);
    mixed->setCheckState(0, Qt::Checked); // as the view does on release
    tree.onItemClicked(mixed, 0);
    QCOMPARE(mixed->checkState(0), Qt::PartiallyChecked);
    QCOMPARE(checked.size(), 1);

    QList<ChannelInfo> channels;
    // With true, a channel listed in two groups is returned once; with false, once per listing, so
    // Cam-1 comes back a second time with group 5. Each call replaces the content of the list.
    tree.getCheckedChannels(channels, true);
    QCOMPARE(channels.size(), 1);
    QCOMPARE(channels[0].myDevice, 1);
    QCOMPARE(channels[0].style, 1);
    tree.getCheckedChannels(channels, false);
    QCOMPARE(channels.size(), 2);
    QCOMPARE(channels[1].myGroup, 5);

    // Checking a whole group checks its channels everywhere.
    QTreeWidgetItem *nvr = top(tree, "NVR");
    nvr->setCheckState(0, Qt::Checked);
    tree.onItemClicked(nvr, 0);
    QCOMPARE(top(tree, "Mixed")->checkState(0), Qt::Checked);
    // Zero ids match everything, so this clears the whole tree. The result of 3 equals the number
    // of groups, not the six checked channel rows.
    QCOMPARE(tree.setChannelChecked(0, 0, 0, false), 3);
    QCOMPARE(top(tree, "Mixed")->checkState(0), Qt::Unchecked);
    tree.getCheckedChannels(channels, false);
    QVERIFY(channels.isEmpty());
}

void DeviceTreeTest::search()
{
    CSearchTree search;
    search.setTreeMode(5);
    DeviceTree *tree = search.tree();
    const QString everything = shape(tree, true);
    // An empty key shows the message and leaves both the rows and the button as they were.
    search.searchSlot(true);
    QCOMPARE(messages, QStringList({QStringLiteral("The key can't be NULL!") + " 1024"}));
    QCOMPARE(shape(tree, true), everything);
    QVERIFY(!search.searchButton()->toggleState());

    search.searchEdit()->setText(QStringLiteral("cam"));
    // The toggle state is polled because it may change only once events have run. The key ignores
    // case and is matched against rows: NVR has no match and vanishes, while Mixed stays for the
    // sake of its Cam-1.
    search.searchButton()->click();
    QTRY_VERIFY(search.searchButton()->toggleState());
    QCOMPARE(shape(tree, true), QStringLiteral("Cam[Cam-1] Mixed[Cam-1]"));
    QVERIFY(search.searchButton()->styleSheet().contains(QLatin1String(":/deviceTree/return")));
    search.searchButton()->click();
    QTRY_VERIFY(!search.searchButton()->toggleState());
    QCOMPARE(shape(tree, true), everything);
    QCOMPARE(search.searchEdit()->text(), QString());
    // The closing bracket keeps this from matching the hover picture, whose path begins the same
    // way.
    QVERIFY(search.searchButton()->styleSheet().contains(QLatin1String(":/deviceTree/search)")));

    // A group that matches by its own name stays, its children hidden.
    search.searchEdit()->setText(QStringLiteral("MIX"));
    search.searchSlot(true);
    QCOMPARE(shape(tree, true), QStringLiteral("Mixed[]"));
    search.searchSlot(false);
    QCOMPARE(shape(tree, true), everything);
}

void DeviceTreeTest::searchToggleAcrossModes()
{
    CSearchTree search;
    search.setTreeMode(1);
    search.searchEdit()->setText(QStringLiteral("nvr"));
    search.searchButton()->click();
    QTRY_VERIFY(search.searchButton()->toggleState());
    QCOMPARE(shape(search.tree(), true),
             QStringLiteral("NVR[NVR-1,NVR-2,NVR-3,NVR-alarm1,NVR-alarm2]"));
    // Changing the mode clears the key, restores the search picture and shows all rows, but the
    // button's own toggle state stays on.
    search.setTreeMode(3);
    QCOMPARE(search.searchEdit()->text(), QString());
    QVERIFY(search.searchButton()->styleSheet().contains(QLatin1String(":/deviceTree/search)")));
    QCOMPARE(shape(search.tree(), true), shape(search.tree(), false));
    // The button kept its return state: the next click returns, the one after searches.
    search.searchEdit()->setText(QStringLiteral("mixed"));
    search.searchButton()->click();
    QTRY_VERIFY(!search.searchButton()->toggleState());
    QCOMPARE(search.searchEdit()->text(), QString());
    search.searchEdit()->setText(QStringLiteral("mixed"));
    search.searchButton()->click();
    QTRY_VERIFY(search.searchButton()->toggleState());
    QCOMPARE(shape(search.tree(), true), QStringLiteral("Mixed[]"));
    QCOMPARE(search.tree()->treeMode(), 3);
}

void DeviceTreeTest::picturesLoadAtTheirSize()
{
    // Both types must be known by name, which relies on the registration done in initTestCase().
    QVERIFY(QMetaType::type("TreeNodeData") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("QList<TreeNodeData>") != QMetaType::UnknownType);
    PictureManifest manifest;
    // The macro must expand to a string literal, as QStringLiteral accepts nothing else.
    QVERIFY2(manifest.load(QStringLiteral(LUMORA_PICTURE_MANIFEST)),
             qPrintable(manifest.error()));
    QMap<QString, QSize> sizes;
    for (const PictureRow &row : manifest.rows())
        sizes.insert(row.path, QSize(row.width, row.height));
    const QStringList paths = {
        ":/deviceTree/group", ":/deviceTree/device", ":/deviceTree/device_dvr",
        ":/deviceTree/channel_offline", ":/deviceTree/channel", ":/deviceTree/istalk",
        ":/deviceTree/play", ":/deviceTree/record", ":/deviceTree/vline", ":/deviceTree/more",
        ":/deviceTree/end", ":/deviceTree/closed", ":/deviceTree/open", ":/deviceTree/search",
        ":/deviceTree/search_hover", ":/deviceTree/return", ":/deviceTree/return_hover",
        ":/common/alarm_channel", ":/background/btm_bg_content", ":/sysButton/sound",
        ":/sysButton/close-sound", ":/common/checkbox", ":/common/checkbox_checked",
        ":/common/checkbox_indeterm"};
    // Each picture needs a row in the manifest, must load from the resources and must have exactly
    // the size its row gives. A picture added to the trees is covered only once its path is in the
    // list above.
    for (const QString &path : paths) {
        QVERIFY2(sizes.contains(path), qPrintable(path + QStringLiteral(" has no row")));
        const QPixmap picture(path);
        QVERIFY2(!picture.isNull(), qPrintable(path));
        QCOMPARE(picture.size(), sizes.value(path));
    }
}

KIT_TEST_MAIN(DeviceTreeTest)
#include "tst_devicetree.moc"

// The group editor, offscreen, over the registry on a temporary store: names, drops of
// "Drag-text" nodes, renames, deletes, the order of the stored entries, OK and Cancel.

#include "DeviceRegistrationFixture.h"

#include "Groups/ChannelTableManageWidget.h"
#include "Groups/GroupSetWidget.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/DeleteButton.h"
#include "Widgets/DeviceTree.h"

#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace registrytest;

namespace {

// Builds the 19-digit text of a dragged node: group, device and way in six digits each, then one
// digit for the kind. dragText(0, 1, 2, 1) gives "0000000000010000021". The widths are minimums,
// so a number above 999999 would lengthen the text and shift the fields after it.
QString dragText(int group, int device, int way, int kind)
{
    return QString::asprintf("%06d%06d%06d%01d", group, device, way, kind);
}

// Drops the MIME data on the table as a drop from another window would arrive.
void drop(ChannelTableManageWidget *table, const QMimeData &mime)
{
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Both events go to the viewport because a scroll area's view gets its drag and drop events
    // through it. sendEvent() delivers at once, so the events and the MIME data can live on the
    // caller's stack.
    QApplication::sendEvent(table->viewport(), &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &event);
}

// The plain text travels beside the node text and becomes the name of the row for a single channel
// or alarm input. The format can be changed to show that the same bytes under another name are
// ignored.
void dropText(ChannelTableManageWidget *table, const QByteArray &text, const QString &plain,
              const QString &format = QStringLiteral("Drag-text"))
{
    QMimeData mime;
    mime.setData(format, text);
    mime.setText(plain);
    drop(table, mime);
}

// Each row as "channel|name|key".
QStringList rows(const ChannelTableManageWidget *table)
{
    // The keys pack device, way and kind: 10021 is device 1, way 2, kind 1, and 20012 is device 2,
    // way 1, kind 2. Each row must have items in columns 0 and 1, since they are read without a
    // null check.
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row) {
        out << QStringLiteral("%1|%2|%3")
                   .arg(table->item(row, 0)->text(), table->item(row, 1)->text())
                   .arg(table->nodeKeyAt(row));
    }
    return out;
}

// The group stays 0 unless given, so a different group seen later in a test must have been set by
// the editor or by addGroup().
ChannelInfo entry(int device, int way, int kind, const QString &name, int group = 0)
{
    ChannelInfo c;
    c.myGroup = group;
    c.myDevice = device;
    c.waynum = way;
    c.style = kind;
    c.name = name;
    return c;
}

// Flattens the map into "device/kind/way name gGroup" lines. QMap walks its keys upwards and each
// list keeps its own order, so the result shows the exact stored order. Note that kind comes
// before way here, unlike in the drag text and the row keys.
QStringList entries(const QMap<int, QList<ChannelInfo>> &channels)
{
    QStringList out;
    for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
        for (const ChannelInfo &c : it.value())
            out << QStringLiteral("%1/%2/%3 %4 g%5")
                       .arg(c.myDevice).arg(c.style).arg(c.waynum).arg(c.name).arg(c.myGroup);
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests and calls init() and cleanup() around each test and each
// data row, so no row sees the groups or the table contents of another. The fixture itself is
// started and stopped once for the whole run.
class GroupEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_fixture.start(); }
    void cleanupTestCase() { m_fixture.stop(); }
    void init();
    // Destroying the editor here means it is gone before the next init() replaces the registry,
    // and before cleanupTestCase() stops the fixture.
    void cleanup() { m_editor.reset(); }

    void proposesNextName_data();
    void proposesNextName();
    void nameChecks_data();
    void nameChecks();
    void drops_data();
    void drops();
    void dropOfNothing();
    void renames();
    void deletesAndSelection();
    void channelMapOrder();
    void okStoresThroughTheRegistry();
    void cancelAndCloseStoreNothing();
    void dragFromItsOwnTree();
    void dialogFollowsADrag();

private:
    int addGroup(const QString &name, const QList<ChannelInfo> &channels = {});

    DeviceRegistrationFixture m_fixture;
    std::unique_ptr<GroupSetWidget> m_editor;
};

// Gives each test a fresh registry with two devices: "Gate" is device 1 and "Yard" is device 2.
// The counts given for Gate matter to drops_data(), where dropping the whole device must yield two
// channels and two alarm inputs.
void GroupEditorTest::init()
{
    CDevManager *registry = m_fixture.freshRegistry();
    DeviceInfo camera = device(1, QStringLiteral("Gate"), 0, 2, 2);
    registry->addDevice(camera, true);
    DeviceInfo recorder = device(2, QStringLiteral("Yard"), 0, 3, 1);
    registry->addDevice(recorder, true);
    // The editor is made last, over a registry that already holds both devices.
    m_editor.reset(new GroupSetWidget);
}

// Stores a group directly through the registry, without the editor, and returns its new id. The
// channels may be passed with group 0, as entry() leaves them.
int GroupEditorTest::addGroup(const QString &name, const QList<ChannelInfo> &channels)
{
    CDevManager *registry = CDevManager::instance();
    GroupInfo group;
    group.groupId = registry->newGroupId();
    group.name = name;
    // Each channel is copied so that the new group id can be written into it, and is then filed
    // under its device, whose list operator[] creates on first use.
    for (ChannelInfo c : channels) {
        c.myGroup = group.groupId;
        group.channels[c.myDevice].append(c);
    }
    registry->addGroup(group);
    return group.groupId;
}

void GroupEditorTest::proposesNextName_data()
{
    QTest::addColumn<int>("groups");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("none") << 0 << QStringLiteral("Group_1");
    // The three groups are named G0 to G2, so no name of the form Group_N exists yet when Group_4
    // is proposed.
    QTest::newRow("three") << 3 << QStringLiteral("Group_4");
}

void GroupEditorTest::proposesNextName()
{
    QFETCH(int, groups);
    QFETCH(QString, proposed);
    for (int i = 0; i < groups; ++i)
        addGroup(QStringLiteral("G%1").arg(i));
    const int id = CDevManager::instance()->newGroupId();
    m_editor->open(GroupSetWidget::AddMode, id);
    QCOMPARE(m_editor->nameEdit()->text(), proposed);
    // Pins AddMode to the value 1, which nameChecks() relies on when it passes its modes as plain
    // integers.
    QCOMPARE(m_editor->mode(), 1);
    QCOMPARE(m_editor->groupId(), id);
    QCOMPARE(m_editor->channelTable()->rowCount(), 0);
    QCOMPARE(m_editor->size(), QSize(665, 500));
}

// Mode 1 adds a group and mode 2 edits "Gates"; "Lobby" is there in every row as the other group.
// An empty message means that the name must be accepted, otherwise it is the exact text the
// fixture must have recorded.
void GroupEditorTest::nameChecks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << 1 << QString() << "The group name is empty!|400|Empty name!";
    QTest::newRow("blanks pass untrimmed") << 1 << QStringLiteral("  ") << QString();
    QTest::newRow("repeated in add mode")
        << 1 << QStringLiteral("Lobby") << "The group name is repeated!|400|";
    QTest::newRow("case counts") << 1 << QStringLiteral("lobby") << QString();
    QTest::newRow("edit keeps its own name") << 2 << QStringLiteral("Gates") << QString();
    QTest::newRow("edit takes another's name")
        << 2 << QStringLiteral("Lobby") << "The group name is repeated!|400|";
    QTest::newRow("any script") << 1 << QStringLiteral("大门 Ворота") << QString();
}

void GroupEditorTest::nameChecks()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, message);
    addGroup(QStringLiteral("Lobby"));
    const int gates = addGroup(QStringLiteral("Gates"));
    CDevManager *registry = CDevManager::instance();
    // In add mode the id is new and not stored yet, so finding it after okSlot() proves that the
    // group was saved.
    const int id = mode == 1 ? registry->newGroupId() : gates;
    m_editor->open(mode, id);
    m_editor->nameEdit()->setText(name);
    m_editor->okSlot();
    GroupInfo stored;
    const bool found = registry->getGroup(id, &stored);
    if (message.isEmpty()) {
        QVERIFY(m_fixture.messages.isEmpty());
        QVERIFY(found);
        QCOMPARE(stored.name, name);
        // After a successful OK the editor is back in add mode with group 0, even when it was
        // opened to edit.
        QCOMPARE(m_editor->mode(), 1);
        QCOMPARE(m_editor->groupId(), 0);
    } else {
        QCOMPARE(m_fixture.messages, QStringList{message});
        // Refused: the dialog keeps its contents and nothing changed.
        QCOMPARE(m_editor->nameEdit()->text(), name);
        QCOMPARE(m_editor->groupId(), id);
        // A refused new group was never stored, so its id finds nothing. A refused edit still
        // finds the group, under its old name.
        QCOMPARE(found, mode == 2);
        if (found)
            QCOMPARE(stored.name, QStringLiteral("Gates"));
    }
}

// The last digit of the text tells the kind: 1 is a channel, 2 an alarm input, 3 a video output, 4
// a whole device, and a group node carries 0. Only kinds 1, 2 and 4 are expected to add rows.
void GroupEditorTest::drops_data()
{
    QTest::addColumn<QList<QByteArray>>("texts");
    QTest::addColumn<QStringList>("expected");

    const QByteArray channel = dragText(0, 1, 2, 1).toLatin1();
    const QByteArray alarm = dragText(0, 2, 1, 2).toLatin1();
    QTest::newRow("a channel") << QList<QByteArray>{channel}
                               << QStringList{"Gate/channel2|dropped|10021"};
    QTest::newRow("an alarm input") << QList<QByteArray>{alarm}
                                    << QStringList{"Yard/alarm1|dropped|20012"};
    // A key the table already holds adds no second row.
    QTest::newRow("the same channel twice") << QList<QByteArray>{channel, channel}
                                            << QStringList{"Gate/channel2|dropped|10021"};
    // Dropping the device adds only what is missing: channel 2 keeps its place and its name
    // "dropped", and the other three follow with names made from the device name. The group 5 in
    // the text is not used, as drops() checks for group 9.
    QTest::newRow("a device after one of its channels")
        << QList<QByteArray>{channel, dragText(5, 1, 0, 4).toLatin1()}
        << QStringList{"Gate/channel2|dropped|10021", "Gate/channel1|Gate-1|10011",
                       "Gate/alarm1|Gate-alarm1|10012", "Gate/alarm2|Gate-alarm2|10022"};
    QTest::newRow("a group") << QList<QByteArray>{dragText(3, 0, 0, 0).toLatin1()}
                             << QStringList{};
    // Device 1 is registered, so it is the kind alone that keeps this row out.
    QTest::newRow("a video output") << QList<QByteArray>{dragText(0, 1, 1, 3).toLatin1()}
                                    << QStringList{};
    QTest::newRow("a device the registry does not hold")
        << QList<QByteArray>{dragText(0, 77, 0, 4).toLatin1()} << QStringList{};
    // Cutting the last character removes the kind digit; the row after this one has a digit too
    // many.
    QTest::newRow("18 digits") << QList<QByteArray>{channel.left(18)} << QStringList{};
    QTest::newRow("20 digits") << QList<QByteArray>{channel + "1"} << QStringList{};
    QTest::newRow("letters") << QList<QByteArray>{QByteArray("00000000000a000021")}
                             << QStringList{};
    // The last character is U+0661, a digit to Unicode but not an ASCII one. Decoded, the text has
    // 19 characters, so its length alone does not rule it out.
    QTest::newRow("digits beyond ASCII")
        << QList<QByteArray>{QString::fromUtf8("000000000001000002\xd9\xa1").toUtf8()}
        << QStringList{};
}

void GroupEditorTest::drops()
{
    QFETCH(QList<QByteArray>, texts);
    QFETCH(QStringList, expected);
    m_editor->open(GroupSetWidget::AddMode, 9);
    for (const QByteArray &text : texts)
        dropText(m_editor->channelTable(), text, QStringLiteral("dropped"));
    QCOMPARE(rows(m_editor->channelTable()), expected);
    // value(1) returns a copy of device 1's list, which the loop keeps alive, and an empty list
    // when the table holds nothing of that device.
    for (const ChannelInfo &c : m_editor->channelTable()->channelMap().value(1))
        QCOMPARE(c.myGroup, 9);
}

// Both drops carry the text that adds a row in drops(), first only as plain text and then under
// another format name. Nothing may be added, so the format decides, not the content.
void GroupEditorTest::dropOfNothing()
{
    m_editor->open(GroupSetWidget::AddMode, 9);
    QMimeData plain;
    plain.setText(dragText(0, 1, 2, 1));
    drop(m_editor->channelTable(), plain);
    dropText(m_editor->channelTable(), dragText(0, 1, 2, 1).toLatin1(), QString(),
             QStringLiteral("Decode-text"));
    QCOMPARE(m_editor->channelTable()->rowCount(), 0);
}

void GroupEditorTest::renames()
{
    ChannelTableManageWidget *table = m_editor->channelTable();
    table->addChannel(entry(1, 1, 1, QStringLiteral("Door")), true);
    table->addChannel(entry(1, 2, 1, QStringLiteral("Hall")), true);
    table->addChannel(entry(2, 1, 1, QStringLiteral("Yard")), true);
    // Setting the text changes the item as an edit would, and the corrected name is in place as
    // soon as setText() returns.
    table->item(2, 1)->setText(QStringLiteral("Door"));
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("Door(1)"));
    // Row 0 holds "Door" and row 2 now holds "Door(1)", so the first free number is 2.
    table->item(1, 1)->setText(QStringLiteral("Door"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Door(2)"));
    QCOMPARE(table->item(1, 1)->toolTip(), QStringLiteral("Door(2)"));
    // A name no other row holds stays as typed.
    table->item(0, 1)->setText(QStringLiteral("Front"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Front"));
}

void GroupEditorTest::deletesAndSelection()
{
    ChannelTableManageWidget *table = m_editor->channelTable();
    for (int way = 1; way <= 3; ++way)
        table->addChannel(entry(1, way, 1, QStringLiteral("C%1").arg(way)), true);
    // Looks the button up again on each call, because rows move up after a delete. Each button is
    // bound to the key of its row, not to the row number, and so stays right when rows shift.
    auto button = [table](int row) {
        return qobject_cast<DeleteButton *>(table->cellWidget(row, 2));
    };
    QCOMPARE(button(0)->bindId(), 10011);
    QCOMPARE(button(0)->toolTip(), QStringLiteral("Delete"));
    // The last row: the one before it is selected.
    emit button(2)->delBindData(button(2)->bindId());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->currentRow(), 1);
    // The first row: the row now at its place.
    emit button(0)->delBindData(10011);
    // Key 10031 went first and 10011 second, so 10021 has moved up from row 1 to row 0.
    QCOMPARE(rows(table), QStringList{"Gate/channel2|C2|10021"});
    QCOMPARE(table->currentRow(), 0);
    table->delChannelSlot(10021);
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(table->selectedItems().isEmpty());
}

// Entries are added out of order and must come out by device, then kind, then way. For device 2,
// channel 3 precedes alarm input 1 although its way is higher, because the kind is compared first.
// The entries go in with group 0 and come out with group 4, the one the editor was opened for.
void GroupEditorTest::channelMapOrder()
{
    ChannelTableManageWidget *table = m_editor->channelTable();
    m_editor->open(GroupSetWidget::AddMode, 4);
    for (const ChannelInfo &c : {entry(2, 1, 2, QStringLiteral("y-alarm")),
                                 entry(1, 2, 1, QStringLiteral("g2")),
                                 entry(2, 3, 1, QStringLiteral("y3")),
                                 entry(1, 1, 2, QStringLiteral("g-alarm")),
                                 entry(1, 1, 1, QStringLiteral("g1"))})
        table->addChannel(c, true);
    QCOMPARE(entries(table->channelMap()),
             (QStringList{"1/1/1 g1 g4", "1/1/2 g2 g4", "1/2/1 g-alarm g4", "2/1/3 y3 g4",
                          "2/2/1 y-alarm g4"}));
}

void GroupEditorTest::okStoresThroughTheRegistry()
{
    const int id = addGroup(QStringLiteral("Gates"), {entry(1, 1, 1, QStringLiteral("one"))});
    m_editor->open(GroupSetWidget::EditMode, id);
    QCOMPARE(rows(m_editor->channelTable()), QStringList{"Gate/channel1|one|10011"});
    dropText(m_editor->channelTable(), dragText(0, 2, 1, 2).toLatin1(), QStringLiteral("in"));
    m_editor->nameEdit()->setText(QStringLiteral("Front gates"));
    m_editor->okSlot();
    QVERIFY(m_fixture.messages.isEmpty());

    // Read back from the store by a registry made anew.
    CDevManager::destroyInstance();
    // With the registry and the database object both dropped, the check below cannot be met by
    // what the old registry held in memory. Pointers to the old registry must not be used from
    // here on.
    SqlDeviceDatabase::release();
    GroupInfo stored;
    QVERIFY(CDevManager::instance()->getGroup(id, &stored));
    QCOMPARE(stored.name, QStringLiteral("Front gates"));
    // The dropped alarm input carried group 0 in its text but is stored with the id of the edited
    // group.
    QCOMPARE(entries(stored.channels),
             (QStringList{QStringLiteral("1/1/1 one g%1").arg(id),
                          QStringLiteral("2/2/1 in g%1").arg(id)}));
    // The editor is reset for the next use.
    QCOMPARE(m_editor->channelTable()->rowCount(), 0);
    QVERIFY(m_editor->nameEdit()->text().isEmpty());
}

void GroupEditorTest::cancelAndCloseStoreNothing()
{
    const int id = addGroup(QStringLiteral("Gates"), {entry(1, 1, 1, QStringLiteral("one"))});
    // The dialog must be visible first, or the check that Cancel hides it would prove nothing.
    m_editor->show();
    m_editor->open(GroupSetWidget::EditMode, id);
    dropText(m_editor->channelTable(), dragText(0, 2, 1, 2).toLatin1(), QStringLiteral("in"));
    m_editor->nameEdit()->setText(QStringLiteral("Changed"));
    m_editor->cancelSlot();
    QVERIFY(!m_editor->isVisible());
    GroupInfo stored;
    QVERIFY(CDevManager::instance()->getGroup(id, &stored));
    QCOMPARE(stored.name, QStringLiteral("Gates"));
    QCOMPARE(entries(stored.channels), QStringList{QStringLiteral("1/1/1 one g%1").arg(id)});

    // The title's close button.
    m_editor->open(GroupSetWidget::EditMode, id);
    // The channel dropped before Cancel is gone, so opening reloads the rows instead of keeping
    // the earlier ones.
    QCOMPARE(rows(m_editor->channelTable()), QStringList{"Gate/channel1|one|10011"});
    m_editor->show();
    dropText(m_editor->channelTable(), dragText(0, 2, 1, 2).toLatin1(), QStringLiteral("in"));
    QPushButton *close = nullptr;
    // The close button is found by elimination, as the direct child push button that is neither OK
    // nor Cancel. If the dialog gains another such button, the last one found would be clicked,
    // and this search has to change.
    for (QPushButton *button : m_editor->findChildren<QPushButton *>(
             QString(), Qt::FindDirectChildrenOnly)) {
        if (button != m_editor->okButton() && button != m_editor->cancelButton())
            close = button;
    }
    QVERIFY(close);
    close->click();
    QVERIFY(!m_editor->isVisible());
    QVERIFY(CDevManager::instance()->getGroup(id, &stored));
    QCOMPARE(entries(stored.channels), QStringList{QStringLiteral("1/1/1 one g%1").arg(id)});
    // Reopening shows the stored state.
    m_editor->open(GroupSetWidget::EditMode, id);
    QCOMPARE(rows(m_editor->channelTable()), QStringList{"Gate/channel1|one|10011"});
    QCOMPARE(m_editor->nameEdit()->text(), QStringLiteral("Gates"));
}

void GroupEditorTest::dragFromItsOwnTree()
{
    m_editor->open(GroupSetWidget::AddMode, CDevManager::instance()->newGroupId());
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    DeviceTree *tree = m_editor->tree()->tree();
    QTreeWidgetItem *yard = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == QLatin1String("Yard"))
            yard = tree->topLevelItem(i);
    }
    QVERIFY(yard);
    // A child of a collapsed item has no visible rectangle, so without this there would be no
    // point to press on.
    yard->setExpanded(true);
    QTreeWidgetItem *second = yard->child(1);
    QVERIFY(second);
    std::unique_ptr<QMimeData> carried;
    // The drag owns its MIME data, so every format is copied into an object that outlives it. The
    // hook refers to a local variable and is cleared below; a check that can return early must not
    // be placed in between.
    DeviceTree::setDragHook([&](QDrag *drag) {
        carried.reset(new QMimeData);
        for (const QString &format : drag->mimeData()->formats())
            carried->setData(format, drag->mimeData()->data(format));
    });
    const QPoint at = tree->visualItemRect(second).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The move is 25 pixels in Manhattan length, past Qt's default drag distance of 10, and is
    // built by hand to carry the held left button.
    QMouseEvent move(QEvent::MouseMove, at + QPoint(20, 5), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    DeviceTree::setDragHook({});
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // Stays null if the move started no drag, and the check returns before the pointer is used.
    QVERIFY(carried);
    drop(m_editor->channelTable(), *carried);
    // The row takes the text shown in the tree as its name, and its key 20021 is device 2, way 2,
    // kind 1.
    QCOMPARE(rows(m_editor->channelTable()),
             QStringList{QStringLiteral("Yard/channel2|%1|20021").arg(second->text(0))});
}

void GroupEditorTest::dialogFollowsADrag()
{
    m_editor->move(100, 100);
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    // Read only once the window is exposed, so that a change of position while it is being shown
    // does not count as part of the drag.
    const QPoint start = m_editor->pos();
    // A free spot beside the OK and Cancel buttons.
    const QPoint at(30, m_editor->height() - 20);
    // The global point is worked out from where the dialog stands at the moment of sending. A move
    // event names no button of its own and reports the held ones in the button state, as Qt does
    // for real moves.
    auto send = [this](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, m_editor->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(m_editor.get(), &event);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(40, 25), Qt::LeftButton);
    // The cursor is now at start + at + (40, 25) on the screen. Less the point where the dialog
    // was gripped, that puts its corner at start + (40, 25).
    QCOMPARE(m_editor->pos(), start + QPoint(40, 25));
    send(QEvent::MouseButtonRelease, at + QPoint(40, 25), Qt::NoButton);
    // After the release the cursor moves alone.
    send(QEvent::MouseMove, at + QPoint(90, 90), Qt::NoButton);
    QCOMPARE(m_editor->pos(), start + QPoint(40, 25));
}

// Creates the QApplication that widgets need and runs the tests. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(GroupEditorTest)
#include "tst_groupeditor.moc"

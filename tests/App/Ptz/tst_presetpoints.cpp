// The preset box: "setting" stores a preset in the facade's list, the store and the camera and
// logs it; "position to" moves a live camera to the selected preset; "delete" removes an
// unused preset everywhere but on the camera.
#include "PtzTestSupport.h"

#include "Widgets/KitTest.h"

#include "Ptz/AddCruisePointWidget.h"
#include "Ptz/CruiseRouteTable.h"
#include "Ptz/PointPatroWidget.h"
#include "Ptz/PresetPointWidget.h"

#include "NodeKey.h"
#include "lumora/Clock.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

using namespace ptztest;

namespace {

// The channel is one-based, as the boxes take it. Messages to the engine carry kChannel - 1, here
// 2.
constexpr int kDevice = 12;
constexpr int kChannel = 3;

// Reads the presets from the store itself, independent of the facade's list. The two zeros do not
// narrow the read: presets of device 12 on channel 3 come back too.
QList<PresetPointDBInfo> storedPresets()
{
    QList<PresetPointDBInfo> presets;
    withPresetStore([&](SqlPresetDatabase &store) {
        store.getPresetPoints(presets, 0, 0);
    });
    return presets;
}

// Fetches the log rows with an untouched filter. The buffer is allocated by the call, so the rows
// are copied out before freeBuffer releases it.
QList<LogDBInfo> logRows()
{
    QList<LogDBInfo> out;
    LogDBInfo filter;
    LogDBInfo *rows = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getLogs(filter, &rows, &count);
    for (int i = 0; i < count; ++i)
        out.append(rows[i]);
    SqlLogDatabase::freeBuffer(rows, count);
    return out;
}

// Fills only what identifies a preset: its number, name, device and channel. waynum holds the
// one-based channel.
PresetPointDBInfo preset(int number, const QString &name, int device, int channel)
{
    PresetPointDBInfo p;
    p.presetPointId = number;
    p.name = name;
    p.myDevice = device;
    p.waynum = channel;
    return p;
}

// A preset known to the facade and the store, as a start-up loads it.
void seedPreset(const PresetPointDBInfo &p)
{
    // Both places have to be filled, because the tests later check the facade and the store
    // separately and a preset in only one of them would start the test out of step.
    CCommon::instance()->AddPresetPoint(p);
    withPresetStore([&](SqlPresetDatabase &store) {
        store.addPresetPoint(p);
    });
}

// One stop on path 1 of the channel, using the preset.
void seedStop(int presetNumber, int bindId = 77)
{
    // A stop has an id of its own besides the number of the preset it moves to. The default of 77
    // keeps the two apart, so a test can only confuse them on purpose. The path and the stop must
    // agree on device, channel and path 1, or the stop would belong to no path.
    withPresetStore([&](SqlPresetDatabase &store) {
        CruisePathDBInfo path;
        path.pathId = 1;
        path.name = QStringLiteral("1");
        path.myDevice = kDevice;
        path.waynum = kChannel;
        path.channelId = nodeKey(kDevice, kChannel, 1);
        store.addCruisePath(path);
        PRESETPOINTBIND bind;
        bind.presetPointId = bindId;
        bind.name = QStringLiteral("stop");
        bind.myDevice = kDevice;
        bind.waynum = kChannel;
        bind.myPath = 1;
        bind.myTime = 10;
        bind.mySpeed = 30;
        bind.myPresetPointId = presetNumber;
        store.addPresetPointBind(bind);
    });
}

// Typing into an editable combo box changes its text but not its current index. That is how a test
// gets a selected preset whose name no longer matches the field.
void typeName(PresetPointWidget &box, const QString &name)
{
    box.presetList()->setEditText(name);
}

QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

class PresetPointsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        freshFacade();
        // The current user ends up in the log row, both in its user column and inside the message
        // text, so it has to be known.
        CCommon::instance()->SetCurrentUser(QStringLiteral("admin"), QByteArray(), 1);
    }
    void cleanup() { dropFacade(); }

    void settingStoresSendsAndLogs();
    void settingRefusals_data();
    void settingRefusals();
    void settingWithoutChannelDoesNothing();
    void longNameKeptWholeAndSentCut();
    void storeThatDoesNotOpenChangesNothing();
    void returnInTheFieldAddsNoItem();
    void positionTo_data();
    void positionTo();
    void deleteRefusals_data();
    void deleteRefusals();
    void deleteRemovesEverywhereButTheCamera();
};

// Follows one new preset through each place it must reach: the combo box, the facade, the store,
// the camera and the log. The seeded numbers are 7 on another device and 4 on this channel, so the
// new one must be 7 + 1 = 8 and not 5.
void PresetPointsTest::settingStoresSendsAndLogs()
{
    // The clock is fixed so that the log time can be compared exactly: 3661 seconds are one hour,
    // one minute and one second, which gives the 01:01:01 expected below.
    lumora::ScopedManualClock clock(1767225600 + 3661);
    // The largest number of all channels counts, not only this channel's.
    seedPreset(preset(7, QStringLiteral("Far"), 99, 1));
    seedPreset(preset(4, QStringLiteral("Gate"), kDevice, kChannel));
    PresetPointWidget box;
    box.setChannel(kDevice, kChannel);
    // Only "Gate" is listed. "Far" belongs to another device and counts for the numbering alone.
    QCOMPARE(box.presetList()->count(), 1);
    engine()->clearPosted();
    // Another case is another name.
    typeName(box, QStringLiteral("gate"));
    box.onSlotSettingPresetpointFunc();

    // The new preset is appended and becomes the selected item, with its number as the item's
    // data.
    QCOMPARE(box.presetList()->count(), 2);
    QCOMPARE(box.presetList()->currentIndex(), 1);
    QCOMPARE(box.presetList()->currentText(), QStringLiteral("gate"));
    QCOMPARE(box.presetList()->currentData().toInt(), 8);
    PresetPointDBInfo cached;
    CCommon::instance()->GetPresetPoint(cached, 8);
    QCOMPARE(cached.name, QStringLiteral("gate"));
    QCOMPARE(cached.myDevice, kDevice);
    QCOMPARE(cached.waynum, kChannel);
    // The checks in the loop run only for a row numbered 8. Without this flag the test would pass
    // if no such row had been stored.
    bool stored = false;
    for (const PresetPointDBInfo &row : storedPresets()) {
        if (row.presetPointId == 8) {
            stored = true;
            QCOMPARE(row.name, QStringLiteral("gate"));
            QCOMPARE(row.myDevice, kDevice);
            QCOMPARE(row.waynum, kChannel);
        }
    }
    QVERIFY(stored);
    const auto sent = posted(LOT_PTZ_Preset);
    QCOMPARE(int(sent.size()), 1);
    // The stored preset is sent with command 22 and its number in param1, while the name goes
    // along in text2.
    QCOMPARE(sent[0].result, 22);
    QCOMPARE(sent[0].param1, 8);
    QCOMPARE(sent[0].count, kChannel - 1);
    QCOMPARE(QByteArray(sent[0].text1), QByteArray::number(kDevice));
    QCOMPARE(QByteArray(sent[0].text2), QByteArray("gate"));
    const QList<LogDBInfo> logs = logRows();
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs[0].type, 1005);
    // Device and channel stay 0 in the log row even though the preset belongs to device 12,
    // channel 3.
    QCOMPARE(logs[0].devid, 0);
    QCOMPARE(logs[0].chanid, 0);
    QCOMPARE(QByteArray(logs[0].alarmtime), QByteArray("2026-01-01 01:01:01"));
    QCOMPARE(QByteArray(logs[0].user), QByteArray("admin"));
    QCOMPARE(QString::fromUtf8(logs[0].log), QStringLiteral("user admin add new preSet point(gate)!"));
}

// The repeated name is spelled exactly like the seeded one. "gate" would not be refused, since
// names are compared with case.
void PresetPointsTest::settingRefusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty text") << QString() << QStringLiteral("The prepoint is empty!");
    QTest::newRow("repeated name")
        << QStringLiteral("Gate") << QStringLiteral("The prepoint name is repeat, please input again!");
}

// A refusal shows one message with an empty title and changes nothing: the seeded preset remains
// the only one in the list and the store, nothing is sent and nothing is logged.
void PresetPointsTest::settingRefusals()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    Messages messages;
    seedPreset(preset(4, QStringLiteral("Gate"), kDevice, kChannel));
    PresetPointWidget box;
    box.setChannel(kDevice, kChannel);
    engine()->clearPosted();
    typeName(box, text);
    box.onSlotSettingPresetpointFunc();
    QCOMPARE(messages.texts, QStringList{message});
    QCOMPARE(messages.titles, QStringList{QString()});
    QCOMPARE(box.presetList()->count(), 1);
    QCOMPARE(storedPresets().size(), 1);
    QCOMPARE(postedCount(), 0);
    QCOMPARE(logRows().size(), 0);
}

// A real channel is set first and then taken away, so this also covers a box that had a selection
// before. Unlike an empty name, a missing channel is passed over silently, and the highest preset
// number stays at 0.
void PresetPointsTest::settingWithoutChannelDoesNothing()
{
    Messages messages;
    PresetPointWidget box;
    box.setChannel(kDevice, kChannel);
    box.setChannel(0, 0);
    engine()->clearPosted();
    typeName(box, QStringLiteral("Gate"));
    box.onSlotSettingPresetpointFunc();
    QCOMPARE(messages.texts, QStringList());
    QCOMPARE(box.presetList()->count(), 0);
    QCOMPARE(CCommon::instance()->MaxPresetPointId(), 0);
    QCOMPARE(storedPresets().size(), 0);
    QCOMPARE(postedCount(), 0);
    QCOMPARE(logRows().size(), 0);
}

// The full name is kept in the list, the facade and the store, and only the copy for the camera is
// shortened: 127 characters of two bytes make the 254 bytes allowed. The preset gets number 1
// because no other exists.
void PresetPointsTest::longNameKeptWholeAndSentCut()
{
    // 150 two-byte characters: 300 bytes, cut for the camera at 254 on a character boundary.
    const QString name = repeated(QStringLiteral("\u00e9"), 150);
    PresetPointWidget box;
    box.setChannel(kDevice, kChannel);
    engine()->clearPosted();
    typeName(box, name);
    box.onSlotSettingPresetpointFunc();
    QCOMPARE(box.presetList()->currentText(), name);
    PresetPointDBInfo cached;
    CCommon::instance()->GetPresetPoint(cached, 1);
    QCOMPARE(cached.name, name);
    QCOMPARE(storedPresets().value(0).name, name);
    const auto sent = posted(LOT_PTZ_Preset);
    QCOMPARE(int(sent.size()), 1);
    QCOMPARE(QString::fromUtf8(sent[0].text2), repeated(QStringLiteral("\u00e9"), 127));
    // The log's text is cut at its 512-byte field, also on a character boundary.
    const QByteArray log = QByteArray(logRows().value(0).log);
    // One byte of the field is needed for the terminating zero, which leaves 511 for the text.
    QVERIFY(log.size() <= 511);
    // A character cut in half would decode to a replacement character and encode to other bytes,
    // so an unchanged round trip proves the text ends on a whole character.
    QVERIFY(QString::fromUtf8(log).toUtf8() == log);
    QVERIFY(QString::fromUtf8(log).startsWith(QStringLiteral("user admin add new preSet point(")));

    // Moving there sends the same cut name.
    engine()->setLive(kDevice, kChannel, 0, true);
    engine()->clearPosted();
    // The preset just stored is still selected and the field holds its whole name, so the move is
    // accepted. The name test therefore has to compare the full name and not the shortened one.
    box.onSlotPositiontoPresetpointFunc();
    const auto moved = posted(LOT_PTZ_Preset);
    QCOMPARE(int(moved.size()), 1);
    QCOMPARE(moved[0].result, 21);
    QCOMPARE(QString::fromUtf8(moved[0].text2), repeated(QStringLiteral("\u00e9"), 127));
}

// When the store cannot be opened, the whole action must have no effect. A preset only in the list
// or on the camera would be lost to the program at the next start, and its number would be given
// out again.
void PresetPointsTest::storeThatDoesNotOpenChangesNothing()
{
    PresetPointWidget box;
    box.setChannel(kDevice, kChannel);
    engine()->clearPosted();
    // A folder where the store's file belongs cannot be opened as a database.
    QFile::remove(QStringLiteral("db_preset.db"));
    // The relative name places the folder in the working directory. It is removed again before the
    // checks, because a failing check ends the function early.
    QVERIFY(QDir().mkdir(QStringLiteral("db_preset.db")));
    typeName(box, QStringLiteral("Gate"));
    box.onSlotSettingPresetpointFunc();
    QDir().rmdir(QStringLiteral("db_preset.db"));
    QCOMPARE(box.presetList()->count(), 0);
    QCOMPARE(CCommon::instance()->MaxPresetPointId(), 0);
    QCOMPARE(postedCount(), 0);
}

// An editable combo box by default adds the typed text as an item when Return is pressed. Such an
// item would have no preset number behind it. After the key press, storing the name must still
// work and give exactly one item.
void PresetPointsTest::returnInTheFieldAddsNoItem()
{
    Messages messages;
    PresetPointWidget box;
    box.show();
    box.setChannel(kDevice, kChannel);
    typeName(box, QStringLiteral("Gate"));
    QTest::keyClick(box.presetList()->lineEdit(), Qt::Key_Return);
    QCOMPARE(box.presetList()->count(), 0);
    box.onSlotSettingPresetpointFunc();
    QCOMPARE(messages.texts, QStringList());
    QCOMPARE(box.presetList()->count(), 1);
}

// A move needs a live camera and a field that still shows the selected preset's name. Failing
// either, nothing is sent and no message appears; only an empty field is reported.
void PresetPointsTest::positionTo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("live");
    QTest::addColumn<bool>("sends");
    QTest::addColumn<QString>("message");
    QTest::newRow("live, the selected name") << QStringLiteral("Gate") << true << true << QString();
    QTest::newRow("not live") << QStringLiteral("Gate") << false << false << QString();
    // The name test is case-sensitive: another case is no longer the selected preset.
    QTest::newRow("retyped in other case") << QStringLiteral("GATE") << true << false << QString();
    QTest::newRow("another text") << QStringLiteral("Yard") << true << false << QString();
    QTest::newRow("empty text") << QString() << true << false
                                << QStringLiteral("The prepoint is empty!");
}

void PresetPointsTest::positionTo()
{
    QFETCH(QString, text);
    QFETCH(bool, live);
    QFETCH(bool, sends);
    QFETCH(QString, message);
    Messages messages;
    seedPreset(preset(4, QStringLiteral("Gate"), kDevice, kChannel));
    engine()->setLive(kDevice, kChannel, 1, live);
    PresetPointWidget box;
    box.setChannel(kDevice, kChannel);
    // The selection comes before the typing because changing the index overwrites the field with
    // the item's own text.
    box.presetList()->setCurrentIndex(0);
    typeName(box, text);
    engine()->clearPosted();
    box.onSlotPositiontoPresetpointFunc();
    QCOMPARE(messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
    const auto sent = posted(LOT_PTZ_Preset);
    QCOMPARE(int(sent.size()), sends ? 1 : 0);
    QCOMPARE(postedCount(), sends ? 1 : 0);
    // There is no sent[0] to look at in the rows that expect no message.
    if (sends) {
        QCOMPARE(sent[0].result, 21);
        // The camera is addressed by the preset's number, 4, and not by its position in the list,
        // which is 0.
        QCOMPARE(sent[0].param1, 4);
        QCOMPARE(sent[0].count, kChannel - 1);
        QCOMPARE(QByteArray(sent[0].text1), QByteArray::number(kDevice));
        QCOMPARE(QByteArray(sent[0].text2), QByteArray("Gate"));
    }
}

// The cruising row also has a stop that uses the preset, so two refusals apply at once. Expecting
// the cruising message fixes the order: the running path is checked before the use by a stop.
void PresetPointsTest::deleteRefusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cruising");
    QTest::addColumn<bool>("usedByStop");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty text") << QString() << false << false
                                << QStringLiteral("The prepoint can't be empty, please input again!");
    QTest::newRow("shown path cruising") << QStringLiteral("Gate") << true << true
                                         << QStringLiteral("The path1 is cruising!");
    QTest::newRow("used by a cruise stop")
        << QStringLiteral("Gate") << false << true
        << QStringLiteral("The preset point has been used and can not be deleted.");
}

void PresetPointsTest::deleteRefusals()
{
    QFETCH(QString, text);
    QFETCH(bool, cruising);
    QFETCH(bool, usedByStop);
    QFETCH(QString, message);
    Messages messages;
    seedPreset(preset(4, QStringLiteral("Gate"), kDevice, kChannel));
    // The stop has to be stored before the patrol box loads the channel, or the path would have
    // nothing to cruise.
    if (usedByStop)
        seedStop(4);
    PointPatroWidget patrol;
    patrol.setChannel(kDevice, kChannel, nodeKey(kDevice, kChannel, 1));
    if (cruising) {
        patrol.startPatroClickedSlot();
        // Makes sure the cruise really began; otherwise the row would test the wrong refusal.
        QVERIFY(patrol.isCruising(nullptr));
    }
    PresetPointWidget box;
    // The preset box learns from the patrol box whether the shown path is cruising, so it needs
    // this link before a delete.
    box.setPatrolWidget(&patrol);
    box.setChannel(kDevice, kChannel);
    typeName(box, text);
    // Cleared only after the cruise has started, so that messages from the start are not counted
    // against the delete.
    engine()->clearPosted();
    box.onSlotDeletePresetpointFunc();
    QCOMPARE(messages.texts, QStringList{message});
    QCOMPARE(box.presetList()->count(), 1);
    QCOMPARE(CCommon::instance()->MaxPresetPointId(), 4);
    QCOMPARE(storedPresets().size(), 1);
    QCOMPARE(postedCount(), 0);
}

// Deleting takes the preset out of the list, the facade, the store and the patrol's choice of
// presets, but sends the camera nothing. The stop stored here moves to preset 5 and has 4 as its
// own id, so a use check that looked at the bind id would wrongly refuse to delete preset 4.
void PresetPointsTest::deleteRemovesEverywhereButTheCamera()
{
    seedPreset(preset(4, QStringLiteral("Gate"), kDevice, kChannel));
    seedPreset(preset(5, QStringLiteral("Yard"), kDevice, kChannel));
    // A stop to Yard whose bind id is Gate's number does not hold Gate.
    seedStop(5, 4);
    PointPatroWidget patrol;
    patrol.setChannel(kDevice, kChannel, nodeKey(kDevice, kChannel, 1));
    // The pointer is taken before the delete and read again afterwards without reloading the
    // patrol box, so the open choice itself has to be updated.
    QComboBox *choice = patrol.routeTable()->addDialog()->presetChoice();
    QCOMPARE(choice->count(), 2);
    PresetPointWidget box;
    box.setPatrolWidget(&patrol);
    box.setChannel(kDevice, kChannel);
    // Selecting the item also fills the field with "Gate", so no typing is needed.
    box.presetList()->setCurrentIndex(0);
    engine()->clearPosted();
    box.onSlotDeletePresetpointFunc();
    QCOMPARE(box.presetList()->count(), 1);
    QCOMPARE(box.presetList()->itemData(0).toInt(), 5);
    PresetPointDBInfo gone;
    // Asking for an unknown number leaves the fresh record's name empty, which is how the test
    // recognises that the facade has dropped it.
    CCommon::instance()->GetPresetPoint(gone, 4);
    QVERIFY(gone.name.isEmpty());
    QCOMPARE(CCommon::instance()->MaxPresetPointId(), 5);
    QCOMPARE(storedPresets().size(), 1);
    QCOMPARE(storedPresets().value(0).presetPointId, 5);
    QCOMPARE(choice->count(), 1);
    QCOMPARE(choice->itemData(0).toInt(), 5);
    QCOMPARE(postedCount(), 0);
}

KIT_TEST_MAIN(PresetPointsTest)
#include "tst_presetpoints.moc"

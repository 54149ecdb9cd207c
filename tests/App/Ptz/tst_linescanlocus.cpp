// The line-scan and track-locus boxes: the "no selection" messages, the scan buttons and
// commands, recording a track under one id from start to stop, renaming, deleting rows and
// changing the channel.
#include "PtzTestSupport.h"

#include "Widgets/KitTest.h"

#include "Ptz/LocusOperatorWidget.h"
#include "Ptz/PtzLineScanWidget.h"
#include "Ptz/TrackLocusWidget.h"

#include <QDir>
#include <QPushButton>
#include <QTableWidget>

using namespace ptztest;

namespace {

// Channel numbers are one-based in these tests. The messages sent to the engine carry them
// zero-based, so channel 3 is expected as 2 in a posted message's count field.
constexpr int kDevice = 12;
constexpr int kChannel = 3;
// A second device lets a test show that loci are told apart by device as well as by channel.
constexpr int kOtherDevice = 14;

// Writes a locus straight to the store, past any widget, so a widget sees it only when it next
// loads its channel. The device is stored as text and the channel as a number. The returned id is
// the one the store assigned, and tests use it to find the row again.
int storeLocus(const QString &name, int device, int channel)
{
    LocusDBInfo info;
    info.name = name;
    info.device = QString::number(device);
    info.channel = channel;
    SqlPtzDatabase store;
    store.openDatabase();
    const int id = store.addLocus(info);
    store.closeDatabase();
    return id;
}

// Reads back what is really stored, whatever a widget currently shows. Being a QMap, the result is
// sorted by id, and value() for an id that is gone yields a default record with an empty name
// instead of failing.
QMap<int, LocusDBInfo> storedLoci()
{
    QMap<int, LocusDBInfo> out;
    SqlPtzDatabase store;
    store.openDatabase();
    LocusDBInfo *rows = nullptr;
    int count = 0;
    // The untouched filter asks for the loci of all devices and channels. The rows come back
    // through an out pointer and belong to the caller, so they are copied into the map before
    // freeLocus releases them.
    store.getLocus(LocusDBInfo(), &rows, &count);
    for (int i = 0; i < count; ++i)
        out.insert(rows[i].id, rows[i]);
    SqlPtzDatabase::freeLocus(rows, count);
    store.closeDatabase();
    return out;
}

// A track message reduced to the fields the tests care about, so that a whole sequence can be
// compared with one QCOMPARE, covering order, count and content together.
struct LocusCommand
{
    int command;
    bool start;
    int id;
    QByteArray name;
    QByteArray device;
    int channel;
    bool operator==(const LocusCommand &o) const
    {
        return command == o.command && start == o.start && id == o.id && name == o.name
               && device == o.device && channel == o.channel;
    }
};

// Qt Test finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// LocusCommand. It must return memory from qstrdup because Qt Test frees it with delete[]. A
// failed comparison then prints, for example, "61 start id 3 'locus 3' 12/3".
char *toString(const LocusCommand &c)
{
    return qstrdup(QByteArray(QByteArray::number(c.command) + (c.start ? " start" : " stop")
                              + " id " + QByteArray::number(c.id) + " '" + c.name + "' "
                              + c.device + "/" + QByteArray::number(c.channel))
                       .constData());
}

// Turns the posted track messages into LocusCommand values. param1 is a stop flag, so 0 reads as
// start. The channel is shifted back to one-based: a count of 2 becomes channel 3, which lets it
// be compared with kChannel directly.
QList<LocusCommand> locusCommands()
{
    QList<LocusCommand> out;
    for (const Korv_Proto_t &r : posted(LOT_PTZ_Track))
        out.append({r.result, r.param1 == 0, r.param2, QByteArray(r.text2), QByteArray(r.text1),
                    r.count + 1});
    return out;
}

// Builds an expected command in the form locusCommands() returns. The device number becomes text
// here because the message carries it as text.
LocusCommand command(int code, bool start, int id, const char *name, int device = kDevice,
                     int channel = kChannel)
{
    return {code, start, id, QByteArray(name), QByteArray::number(device), channel};
}

} // namespace

class LineScanLocusTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around every test function and also around every data row. The
    // tests that expect a fixed id or a name such as "locus 3" depend on starting with an empty
    // store.
    void init() { freshFacade(); }
    void cleanup() { dropFacade(); }

    void noSelectionMessages_data();
    void noSelectionMessages();
    void scanButtonsSwitchWithoutLiveVideo();
    void scanCommands_data();
    void scanCommands();
    void listsTheChannelsLoci();
    void recordingKeepsOneId();
    void twoPagesRecordingAtOnce();
    void renamingStoredOnlyWhenNotRecording();
    void deletingAMiddleRow();
    void channelChangeEndsRecordingAndRuns();
    void storeThatDoesNotOpenRecordsNothing();
};

// The action number is an index into the button array of noSelectionMessages(), so the two must
// stay in the same order. The wording differs between the boxes, "not ptz" for the scan and "no
// ptz" for the track, and it is compared exactly.
void LineScanLocusTest::noSelectionMessages_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("left bound") << 0 << QStringLiteral("not ptz selected!");
    QTest::newRow("right bound") << 1 << QStringLiteral("not ptz selected!");
    QTest::newRow("start scan") << 2 << QStringLiteral("not ptz selected!");
    QTest::newRow("record start") << 3 << QStringLiteral("no ptz selected!");
}

// Neither box is given a channel, which is the state under test. One click must give exactly one
// message, post nothing and leave both boxes as they were: the start button still showing, no
// recording and no row added.
void LineScanLocusTest::noSelectionMessages()
{
    QFETCH(int, action);
    QFETCH(QString, message);
    Messages messages;
    PtzLineScanWidget scan;
    TrackLocusWidget locus;
    scan.show();
    locus.show();
    engine()->clearPosted();
    QPushButton *buttons[] = {scan.leftBoundButton(), scan.rightBoundButton(),
                              scan.startButton(), locus.recordStartButton()};
    QTest::mouseClick(buttons[action], Qt::LeftButton);
    QCOMPARE(messages.texts, QStringList{message});
    QCOMPARE(postedCount(), 0);
    QVERIFY(scan.startButton()->isVisible());
    QVERIFY(!locus.isRecording());
    QCOMPARE(locus.table()->rowCount(), 0);
}

// A channel is selected but never marked live. The start and stop buttons still swap, yet no
// command goes out and no message appears, since the "not ptz selected!" text is only for a
// missing channel. The box has to be shown because isVisible() is false for every child of a
// hidden parent.
void LineScanLocusTest::scanButtonsSwitchWithoutLiveVideo()
{
    Messages messages;
    PtzLineScanWidget scan;
    scan.show();
    scan.setChannel(kDevice, kChannel);
    engine()->clearPosted();
    QTest::mouseClick(scan.startButton(), Qt::LeftButton);
    QVERIFY(!scan.startButton()->isVisible());
    QVERIFY(scan.stopButton()->isVisible());
    QTest::mouseClick(scan.stopButton(), Qt::LeftButton);
    QVERIFY(scan.startButton()->isVisible());
    QVERIFY(!scan.stopButton()->isVisible());
    QTest::mouseClick(scan.leftBoundButton(), Qt::LeftButton);
    QCOMPARE(postedCount(), 0);
    QCOMPARE(messages.texts, QStringList());
}

// Starting and stopping a scan share command 53 and differ only in the stop flag, so a wrong flag
// would turn a stop into a start. Both bounds are sent with the flag at 0.
void LineScanLocusTest::scanCommands_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("stopFlag");
    QTest::newRow("left bound") << 0 << 51 << 0;
    QTest::newRow("right bound") << 1 << 52 << 0;
    QTest::newRow("start scan") << 2 << 53 << 0;
    QTest::newRow("stop scan") << 3 << 53 << 1;
}

void LineScanLocusTest::scanCommands()
{
    QFETCH(int, action);
    QFETCH(int, command);
    QFETCH(int, stopFlag);
    // Without this the slots would post nothing, as the test without live video shows.
    engine()->setLive(kDevice, kChannel, 1, true);
    PtzLineScanWidget scan;
    scan.setChannel(kDevice, kChannel);
    engine()->clearPosted();
    // The slots are called directly through member pointers, indexed by the action column, so the
    // order here must follow the data rows.
    void (PtzLineScanWidget::*actions[])() = {
        &PtzLineScanWidget::onSlotMakeLeftBound, &PtzLineScanWidget::onSlotMakeRightBound,
        &PtzLineScanWidget::onSlotStartLineScan, &PtzLineScanWidget::onSlotStopLineScan};
    (scan.*actions[action])();
    const auto sent = posted(LOT_PTZ_LineScan);
    QCOMPARE(int(sent.size()), 1);
    // Counting messages of every kind as well shows that the slot sent nothing besides the one
    // line-scan message.
    QCOMPARE(postedCount(), 1);
    QCOMPARE(sent[0].result, command);
    QCOMPARE(sent[0].param1, stopFlag);
    QCOMPARE(sent[0].count, kChannel - 1);
    QCOMPARE(QByteArray(sent[0].text1), QByteArray::number(kDevice));
}

// Of the four loci only two match both device and channel. One of the others shares just the
// device and the other just the channel, so a filter on a single field would list three rows.
void LineScanLocusTest::listsTheChannelsLoci()
{
    storeLocus(QStringLiteral("Fence"), kDevice, kChannel);
    storeLocus(QStringLiteral(""), kDevice, kChannel);
    storeLocus(QStringLiteral("Other channel"), kDevice, 1);
    storeLocus(QStringLiteral("Other device"), kOtherDevice, kChannel);
    TrackLocusWidget locus;
    locus.setChannel(kDevice, kChannel);
    QCOMPARE(locus.table()->rowCount(), 2);
    QCOMPARE(locus.table()->item(0, 0)->text(), QStringLiteral("Fence"));
    // A locus stored without a name still gets a visible label, and its cell stays editable so
    // that the operator can name it.
    QCOMPARE(locus.table()->item(1, 0)->text(), QStringLiteral("locus 2"));
    QVERIFY(locus.table()->item(1, 0)->flags() & Qt::ItemIsEditable);
    QCOMPARE(locus.rowWidget(1)->locusInfo().id, 2);
    // Device 0 with channel 0 means nothing is selected, and the list must be emptied then.
    locus.setChannel(0, 0);
    QCOMPARE(locus.table()->rowCount(), 0);
}

// Starting stores the track at once under a default name and tells the camera to record under the
// new id. Stopping sends the same id again and saves whatever name the row has by then. No live
// video is set up, so track commands are expected without it.
void LineScanLocusTest::recordingKeepsOneId()
{
    storeLocus(QStringLiteral("Fence"), kDevice, kChannel);
    storeLocus(QStringLiteral("Gate"), kDevice, kChannel);
    TrackLocusWidget locus;
    locus.show();
    locus.setChannel(kDevice, kChannel);
    engine()->clearPosted();
    QTest::mouseClick(locus.recordStartButton(), Qt::LeftButton);
    QVERIFY(locus.isRecording());
    QVERIFY(locus.recordStopButton()->isVisible());
    QVERIFY(!locus.recordStartButton()->isVisible());
    QCOMPARE(locus.table()->rowCount(), 3);
    QCOMPARE(locus.table()->item(2, 0)->text(), QStringLiteral("locus 3"));
    const int id = locus.rowWidget(2)->locusInfo().id;
    QCOMPARE(storedLoci().value(id).name, QStringLiteral("locus 3"));
    // The operator names the track before stopping.
    locus.table()->item(2, 0)->setText(QStringLiteral("Yard round"));
    // Setting an item's text raises the same change signal as typing in the cell. During a
    // recording the store must keep the old name until the stop.
    QCOMPARE(storedLoci().value(id).name, QStringLiteral("locus 3"));
    QTest::mouseClick(locus.recordStopButton(), Qt::LeftButton);
    QVERIFY(!locus.isRecording());
    QCOMPARE(storedLoci().value(id).name, QStringLiteral("Yard round"));
    // Two seeded loci plus one recorded: the stop has to update the existing record, not insert a
    // second one.
    QCOMPARE(storedLoci().size(), 3);
    const QList<LocusCommand> expected = {command(61, true, id, "locus 3"),
                                          command(61, false, id, "Yard round")};
    QCOMPARE(locusCommands(), expected);
    QCOMPARE(locus.rowWidget(2)->locusInfo().name, QStringLiteral("Yard round"));
}

// The recordings overlap as start, start, stop, stop. If the boxes shared one current id, the
// first stop would carry the second track's id. Each stop is therefore matched with its own start,
// and the stored devices are checked as well.
void LineScanLocusTest::twoPagesRecordingAtOnce()
{
    TrackLocusWidget first;
    TrackLocusWidget second;
    first.setChannel(kDevice, kChannel);
    second.setChannel(kOtherDevice, 1);
    engine()->clearPosted();
    first.onSlotRecordStartFunc();
    second.onSlotRecordStartFunc();
    first.onSlotRecordStopFunc();
    second.onSlotRecordStopFunc();
    const QList<LocusCommand> sent = locusCommands();
    // The size is checked first because the lines below index up to sent[3].
    QCOMPARE(sent.size(), 4);
    QVERIFY(sent[0].id != sent[1].id);
    QCOMPARE(sent[2].id, sent[0].id);
    QCOMPARE(sent[3].id, sent[1].id);
    QCOMPARE(storedLoci().value(sent[0].id).device, QString::number(kDevice));
    QCOMPARE(storedLoci().value(sent[1].id).device, QString::number(kOtherDevice));
}

// The same edit is made in two states. Idle, it reaches both the store and the row's own record.
// While another track is being recorded, it changes only the cell.
void LineScanLocusTest::renamingStoredOnlyWhenNotRecording()
{
    const int fence = storeLocus(QStringLiteral("Fence"), kDevice, kChannel);
    TrackLocusWidget locus;
    locus.setChannel(kDevice, kChannel);
    locus.table()->item(0, 0)->setText(QStringLiteral("North fence"));
    QCOMPARE(storedLoci().value(fence).name, QStringLiteral("North fence"));
    QCOMPARE(locus.rowWidget(0)->locusInfo().name, QStringLiteral("North fence"));
    locus.onSlotRecordStartFunc();
    locus.table()->item(0, 0)->setText(QStringLiteral("South fence"));
    QCOMPARE(storedLoci().value(fence).name, QStringLiteral("North fence"));
    locus.onSlotRecordStopFunc();
    // Reloading takes the names from the store again. The stop saved only the recorded track, so
    // the unsaved "South fence" gives way to "North fence".
    locus.reloadLoci();
    QCOMPARE(locus.table()->item(0, 0)->text(), QStringLiteral("North fence"));
}

// Removing a row shifts those below it, so each row widget has to learn its new index. With A, B
// and C listed, deleting B moves C from row 2 to row 1, and C's buttons must then act on C.
void LineScanLocusTest::deletingAMiddleRow()
{
    const int a = storeLocus(QStringLiteral("A"), kDevice, kChannel);
    const int b = storeLocus(QStringLiteral("B"), kDevice, kChannel);
    const int c = storeLocus(QStringLiteral("C"), kDevice, kChannel);
    TrackLocusWidget locus;
    locus.show();
    locus.setChannel(kDevice, kChannel);
    engine()->clearPosted();
    QTest::mouseClick(locus.rowWidget(1)->deleteButton(), Qt::LeftButton);
    QCOMPARE(locus.table()->rowCount(), 2);
    QCOMPARE(locusCommands(), QList<LocusCommand>{command(63, true, b, "B")});
    QVERIFY(!storedLoci().contains(b));
    QCOMPARE(locus.rowWidget(1)->row(), 1);
    // The former third row's buttons act on its own track.
    engine()->clearPosted();
    QTest::mouseClick(locus.rowWidget(1)->runButton(), Qt::LeftButton);
    // Running a track hides its run button, leaving the stop button for the next click.
    QVERIFY(!locus.rowWidget(1)->runButton()->isVisible());
    QTest::mouseClick(locus.rowWidget(1)->stopButton(), Qt::LeftButton);
    QTest::mouseClick(locus.rowWidget(1)->deleteButton(), Qt::LeftButton);
    const QList<LocusCommand> expected = {command(62, true, c, "C"), command(62, false, c, "C"),
                                          command(63, true, c, "C")};
    QCOMPARE(locusCommands(), expected);
    QCOMPARE(locus.table()->rowCount(), 1);
    QCOMPARE(storedLoci().keys(), QList<int>{a});
    // While recording nothing is deleted.
    locus.onSlotRecordStartFunc();
    locus.onSlotRecordDeleteFunc(0);
    QCOMPARE(locus.table()->rowCount(), 2);
    locus.onSlotRecordStopFunc();
}

// Leaving a channel has to end what was started on it while the old device and channel are still
// known. Here one track is running and another is being recorded when the box is switched to a
// second device.
void LineScanLocusTest::channelChangeEndsRecordingAndRuns()
{
    const int a = storeLocus(QStringLiteral("A"), kDevice, kChannel);
    const int other = storeLocus(QStringLiteral("Elsewhere"), kOtherDevice, 1);
    TrackLocusWidget locus;
    locus.setChannel(kDevice, kChannel);
    locus.rowWidget(0)->onSlotStartLocusFunc();
    locus.onSlotRecordStartFunc();
    // The id is read now because the row is gone once the channel changes.
    const int recorded = locus.rowWidget(1)->locusInfo().id;
    engine()->clearPosted();
    locus.setChannel(kOtherDevice, 1);
    QVERIFY(!locus.isRecording());
    // The recording is stopped first, then a run stop goes to each listed row, including the
    // recorded one that was never run. All three address the old device. The default name counts
    // the rows of the shown channel, so it is "locus 2" although two loci were already stored.
    const QList<LocusCommand> expected = {command(61, false, recorded, "locus 2"),
                                          command(62, false, a, "A"),
                                          command(62, false, recorded, "locus 2")};
    QCOMPARE(locusCommands(), expected);
    QCOMPARE(storedLoci().value(recorded).device, QString::number(kDevice));
    QCOMPARE(storedLoci().value(recorded).channel, kChannel);
    QCOMPARE(locus.table()->rowCount(), 1);
    QCOMPARE(locus.rowWidget(0)->locusInfo().id, other);
}

// A track that cannot be stored has no id to record under, so the box must stay idle, add no row
// and send the camera nothing.
void LineScanLocusTest::storeThatDoesNotOpenRecordsNothing()
{
    TrackLocusWidget locus;
    locus.show();
    locus.setChannel(kDevice, kChannel);
    engine()->clearPosted();
    // A folder where the store's file belongs cannot be opened as a database.
    QFile::remove(QStringLiteral("db_ptz.db"));
    // The channel was loaded beforehand, so only the start meets the blocked store. Any existing
    // file has to be removed first, because mkdir fails on a name already taken.
    QVERIFY(QDir().mkdir(QStringLiteral("db_ptz.db")));
    locus.onSlotRecordStartFunc();
    // The folder goes before the checks, since a failing QVERIFY leaves the function at once and
    // would leave it in the way of the next test.
    QDir().rmdir(QStringLiteral("db_ptz.db"));
    QVERIFY(!locus.isRecording());
    QVERIFY(locus.recordStartButton()->isVisible());
    QCOMPARE(locus.table()->rowCount(), 0);
    QCOMPARE(postedCount(), 0);
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
KIT_TEST_MAIN(LineScanLocusTest)
#include "tst_linescanlocus.moc"

// Recordings, copies and downloads whose file cannot be written whole: a full disk (the file
// is a link to /dev/full, which takes no byte) or a final name that is taken. The stop must
// say so, and no half-written file may carry the final name.

#include "CRecordFile.h"
#include "EngineFixture.h"
#include "PlaybackTestSupport.h"
#include "RecordingPlayer.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using engine::CRecordFile;

namespace {

const int64_t kStart = 1767225600; // 2026-01-01 00:00:00
const char kDevice[] = "7";

// Lists more than plain files: a link to a device counts as a system entry, and the obstacle for a
// taken name is a folder. Without these filters neither would show up in the lists compared below.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// What stands in the way of a file of that name.
enum Obstacle { FullDisk, TakenName };

// Has to run before the recording opens or renames the file, and returns false when the obstacle
// could not be set up, so the case stops there instead of passing without one.
bool block(const QString &folder, const QString &name, Obstacle obstacle)
{
    const QString path = folder + "/" + name;
    // A link to the device can be opened like a normal file, but writing its bytes out fails for
    // lack of space. That lets the start succeed and the failure come later.
    if (obstacle == FullDisk)
        return ::symlink("/dev/full", QFile::encodeName(path).constData()) == 0;
    // A folder that is not empty cannot be replaced by a file.
    return QDir().mkpath(path) && QFile(path + "/inside").open(QIODevice::WriteOnly);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray trailerOf3()
{
    // Thirteen characters and three zero bytes make the 16 bytes of the trailer. The zeros are
    // added as a separate array because a plain literal would end at the first of them.
    return QByteArray("manufactory:3") + QByteArray(3, '\0');
}

} // namespace

// Qt needs these declarations before the types can be columns of a test table, and they have to
// stand outside any namespace.
Q_DECLARE_METATYPE(CRecordFile::Kind)
Q_DECLARE_METATYPE(Obstacle)

class TestRecordFileFailure : public QObject
{
    Q_OBJECT

private slots:
    void stopReportsAFileNotWrittenWhole_data()
    {
        QTest::addColumn<CRecordFile::Kind>("kind");
        // Each row writes two blocks of this size. With 10 bytes the whole file is 3 for the
        // header, 20 of data and 16 of trailer, 39 in all, little enough to wait in a buffer.
        QTest::addColumn<int>("blockBytes");
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<Obstacle>("obstacle");
        // The names expected in the folder after the stop, the obstacle included, in sorted order.
        QTest::addColumn<QStringList>("after");
        // Small blocks wait in the file's buffer until the close; large ones fail at once.
        QTest::newRow("live: full disk at the close") << CRecordFile::Live << 10
            << "12_0_20260101000000" << FullDisk << QStringList{"12_0_20260101000000"};
        QTest::newRow("live: full disk at a write") << CRecordFile::Live << 70000
            << "12_0_20260101000000" << FullDisk << QStringList{"12_0_20260101000000"};
        // Here writing succeeds and only the rename at the stop fails, so the recording stays
        // beside the folder that holds its final name.
        QTest::newRow("live: final name taken") << CRecordFile::Live << 10
            << "12_0_20260101000000.dav" << TakenName
            << QStringList{"12_0_20260101000000", "12_0_20260101000000.dav"};
        // A talk file is written under its final name and gives it up.
        QTest::newRow("talk: full disk") << CRecordFile::Talk << 10
            << "12_0_20260101000000.dav" << FullDisk << QStringList{"12_0_20260101000000"};
        QTest::newRow("download: full disk") << CRecordFile::Copy << 70000
            << "12_0_20260101000000_20260101000100" << FullDisk
            << QStringList{"12_0_20260101000000_20260101000100"};
    }
    void stopReportsAFileNotWrittenWhole()
    {
        QFETCH(CRecordFile::Kind, kind);
        QFETCH(int, blockBytes);
        QFETCH(QString, blocked);
        QFETCH(Obstacle, obstacle);
        QFETCH(QStringList, after);
        lumora::ScopedManualClock clock(kStart);
        QTemporaryDir dir;
        QVERIFY(block(dir.path(), blocked, obstacle));
        const QByteArray folder = QFile::encodeName(dir.path());
        CRecordFile record(kind, 3);
        record.SetStreamHeader("HDR", 3);
        // The row's name chooses the call: a new row for a download has to begin with this word,
        // or it would be started as a live recording.
        const bool download = QString(QTest::currentDataTag()).startsWith("download");
        // The start succeeds in every row, because the obstacle lets the file be opened.
        QCOMPARE(download ? record.StartDownload(folder.constData(), "12", 0, kStart, kStart + 60)
                          : record.Start(folder.constData(), 1, "12", 0),
                 0);
        const QByteArray bytes(blockBytes, 'v');
        // The results are left unchecked since they depend on the row: a small block may be taken
        // into the buffer, while a large one may fail at once.
        record.Write(bytes.constData(), bytes.size());
        record.Write(bytes.constData(), bytes.size());
        // Whether the failure came at a write, at the close or at the rename, the stop has to
        // report it.
        QCOMPARE(record.Stop(), -1);
        QVERIFY(!record.IsRecording());
        // For the talk row this shows a rename the other way: the link was made with the .dav
        // ending and must have lost it.
        QCOMPARE(filesIn(dir.path()), after);
        if (obstacle == TakenName) {
            // The finished file waits under the name it was written under, whole.
            QCOMPARE(readAll(dir.path() + "/" + after.first()),
                     "HDR" + bytes + bytes + trailerOf3());
        }
        // The failure is told once; the first stop has ended the recording, so this one has
        // nothing to report.
        QCOMPARE(record.Stop(), 0); // nothing recorded any more
    }

    void failedSplitIsReportedAtTheStop()
    {
        lumora::ScopedManualClock clock(kStart);
        QTemporaryDir dir;
        // Only the second file is blocked: its name is the start plus 61 seconds, the moment of
        // the split below.
        QVERIFY(block(dir.path(), "12_0_20260101000101", FullDisk));
        const QByteArray folder = QFile::encodeName(dir.path());
        CRecordFile record(CRecordFile::Live, 3);
        QCOMPARE(record.Start(folder.constData(), 1, "12", 0), 0);
        QCOMPARE(record.Write("first", 5), 0);
        // One second more than the interval of one minute, so the check closes the first file and
        // opens the blocked one.
        clock->advanceMs(61000);
        record.CheckSplit();
        record.Write("second", 6);
        // A failure in one file makes the whole recording count as failed, even though the first
        // file was finished well.
        QCOMPARE(record.Stop(), -1);
        // The first file is whole and keeps its final name; the second is none.
        QCOMPARE(readAll(dir.path() + "/12_0_20260101000000.dav"), "first" + trailerOf3());
        QVERIFY(!QFileInfo::exists(dir.path() + "/12_0_20260101000101.dav"));
        // A new recording starts with a clean slate.
        clock->advanceMs(5000);
        QCOMPARE(record.Start(folder.constData(), 1, "12", 0), 0);
        // Success here and at the next stop shows that the earlier failure is not carried over
        // into a new recording.
        QCOMPARE(record.Write("third", 5), 0);
        QCOMPARE(record.Stop(), 0);
        QCOMPARE(readAll(dir.path() + "/12_0_20260101000106.dav"), "third" + trailerOf3());
    }

    // The engine's replies carry the failure.
    void enginesStopReplyCarriesTheFailure_data()
    {
        QTest::addColumn<int>("stopId");
        QTest::addColumn<QString>("blocked");
        QTest::newRow("207 live recording") << int(LOT_Real_StopRecord) << "7_0_20260101000000";
        // The blocked name ends in 001000 because the range requested below is 600 seconds long.
        QTest::newRow("511 download")
            << int(LOT_PlayBack_StopDownload) << "7_0_20260101000000_20260101001000";
    }
    void enginesStopReplyCarriesTheFailure()
    {
        QFETCH(int, stopId);
        QFETCH(QString, blocked);
        lumora::ScopedManualClock clock(kStart);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        // Declared before the fixture and so destroyed after it: the engine reaches this player
        // through the factory functions and must not outlive it.
        RecordingPlayer player;
        RecordingPlayer::instance() = &player;
        EngineFixture fixture;
        fixture.engine->SetPlayerFactory(
            {&RecordingPlayer::factoryInit, &RecordingPlayer::factoryCreate,
             &RecordingPlayer::factoryDestroy, &RecordingPlayer::factoryUninit});
        QCOMPARE(fixture.init(), 0);
        FakeNetBridge &bridge = *fixture.bridge();
        bridge.setResult("AddDevice", 5);
        // The two streams get different handles, and the data fed below has to carry the handle of
        // the stream it belongs to.
        bridge.setResult("StartRealPlay", 41);
        bridge.setResult("StartPlayBackByTime", 42);
        const Korv_Proto_t login = loginRequest(LOT_Device_Login, kDevice, 8000, "admin", "pw");
        QCOMPARE(fixture.engine->PostRequest(&login, 1), 0);
        // Posts a request and waits for the reply with the same id. The log's size is taken first
        // so that an older reply is not mistaken for the new one, and 1 is returned when none
        // comes, which fails a comparison with 0.
        auto call = [&](const Korv_Proto_t &request) {
            const int before = fixture.log.size();
            fixture.engine->PostRequest(&request, 1);
            EngineMessage reply{};
            return waitFor(fixture.log, request.id, before, &reply) ? reply.proto.result : 1;
        };
        // Plays the part of the transport: it hands the engine a block of data for a handle
        // through the bridge's callback.
        auto feed = [&](int kind, int handle, const QByteArray &bytes) {
            StreamDataEvent event;
            std::memset(&event, 0, sizeof event);
            event.playHandle = handle;
            event.subKind = 2;
            event.data = reinterpret_cast<const uint8_t *>(bytes.constData());
            event.dataLength = bytes.size();
            bridge.onEvent(kind, 1, 0, &event, 0, bridge.user);
        };
        // The link has to be in place before the recording or the download opens its file.
        QVERIFY(block(dir.path(), blocked, FullDisk));
        const RecordAttribute range = recordRange(2, kStart, kStart + 600);
        Korv_Proto_t stop;
        if (stopId == LOT_Real_StopRecord) {
            Korv_Proto_t live = makeRequest(LOT_Real_StartPlay);
            live.param1 = 11;
            lumora::copyText(live.text1, kDevice);
            QCOMPARE(call(live), 0);
            // The live stream has to be playing already; this request only adds a file to it, in
            // the folder given as the second text.
            Korv_Proto_t record = makeRequest(LOT_Real_StartRecord);
            lumora::copyText(record.text1, kDevice);
            lumora::copyText(record.text2, folder.constData());
            QCOMPARE(call(record), 0);
            feed(DEVICE_EVENT_REAL_DATA, 41, QByteArray(1000, 'v'));
            // Copying the start request keeps the device the same, so the stop names the recording
            // just started.
            stop = record;
            stop.id = LOT_Real_StopRecord;
        } else {
            QCOMPARE(call(downloadRequest(LOT_PlayBack_StartDownload, kDevice, 0,
                                          folder.constData(), range)),
                     0);
            feed(DEVICE_EVENT_PLAYBACK_DATA, 42, QByteArray(1000, 'v'));
            // The download is named by the same device, channel and range as at its start.
            stop = downloadRequest(LOT_PlayBack_StopDownload, kDevice, 0, "", range);
        }
        // The start and the data gave no sign of trouble to the caller; the reply to the stop is
        // where the failure shows.
        QCOMPARE(call(stop), int(ENGINE_ERR_FAILED));
        QCOMPARE(QDir(dir.path()).entryList({"*.dav"}, QDir::Files), QStringList());
        fixture.engine->Uninit();
    }
};

QTEST_GUILESS_MAIN(TestRecordFileFailure)
#include "tst_recordfile_failure.moc"

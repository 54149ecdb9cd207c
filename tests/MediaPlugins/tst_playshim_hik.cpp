// The Hik play adapter over a recording fake of PlayCtrl: deferred opening with the first
// block's header, the play state and its replay, snapshots, playing time, draw registration.

#include "PlayShimFakeFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <ctime>

using namespace playshimtest;

namespace {

// A block of zeros with a four-byte mark at its start. The length has to be at least 4, or the
// replacement would make the block longer than asked. The adapter takes the first 40 bytes as the
// header, so blockOf(100) carries 60 bytes of payload.
QByteArray blockOf(int length)
{
    QByteArray block(length, '\0');
    block.replace(0, 4, "KVSH");
    return block;
}

// Writes a pointer the way the fake records it, so expected calls can be compared as text.
QString p(const void *pointer)
{
    return fakeplay::argument(pointer);
}

} // namespace

// Calls go into the adapter through m_hik, and m_fake stands where the vendor library would be.
// The fake notes each vendor call as text, answers with the values set in results, and take()
// returns the calls since the last take(). A test therefore often calls take() only to drop what
// it is not interested in.
class PlayShimHik : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstBlockOpens();
    void headerOnlyBlocks();
    void displayBuffersClamped_data();
    void displayBuffersClamped();
    void replay_data();
    void replay();
    void earlyPlay_data();
    void earlyPlay();
    void openStreamPreparesAgain();
    void failedOpenIsNotRetried();
    void fileMode();
    void closeAndReleaseClearTheRecord();
    void cleanupEmptiesTheTables();
    void shortBlocksDropped();
    void snapshots_data();
    void snapshots();
    void snapshotCannotBeCreated();
    void playingTime_data();
    void playingTime();
    void drawRegistration();
    void wrappers();
    void globalSetters();

private:
    PlayShimAdapter m_hik;
    FakeControl *m_fake = nullptr;
    // Holds the snapshot files and deletes them when the test object goes.
    QTemporaryDir m_dir;
    int m_port = 10; // every test takes ports of its own: the tables last the process
};

// The two global callbacks are set once for the whole run, so a test that replaces them has to put
// them back.
void PlayShimHik::initTestCase()
{
    QVERIFY2(loadWithFake("hik", "libHikPlayShim.so", "libPlayCtrl.so", &m_hik, &m_fake),
             dlerror());
    m_hik.PlaySDK_SetGlobalDecCallBack(onDecode);
    m_hik.PlaySDK_SetGlobalFileEndCallBack(onFileEnd);
}

// Runs before each data row too, so each row gets a fresh port, the first one 11, and the fake's
// default answers. Reusing a port would bring back the play state of the test before.
void PlayShimHik::init()
{
    m_fake->reset();
    callbacks().clear();
    ++m_port;
}

// Opening and playing answer 1 without reaching the vendor, because the vendor's open needs the
// stream header and that arrives only with the first block. The 100 bytes are then split: 40 go to
// the open, 60 to the data call.
void PlayShimHik::firstBlockOpens()
{
    // A marker that successful calls must leave alone; it is checked at the end.
    int error = -7;
    QCOMPARE(m_hik.PlaySDK_OpenStream(m_port, 1024, 6, &error), 1);
    QCOMPARE(m_hik.PlaySDK_Play(m_port, 77, 0, &error), 1);
    QVERIFY(m_fake->take().isEmpty());
    m_fake->results["PlayM4_InputData"] = 9;
    const QByteArray block = blockOf(100);
    QCOMPARE(m_hik.PlaySDK_InputData(m_port, block.constData(), 100, 0, &error), 9);
    const QString port = QString::number(m_port);
    // The order matters as much as the calls: open, buffer count, play with the remembered window
    // 77, then the data.
    QCOMPARE(m_fake->take(),
             QStringList({"PlayM4_OpenStream(" + port + "," + p(block.constData()) + ",40,1024)",
                          "PlayM4_SetDisplayBuf(" + port + ",6)", "PlayM4_Play(" + port + ",77)",
                          "PlayM4_InputData(" + port + "," + p(block.constData() + 40) + ",60)"}));
    // From now on data and play go straight to the vendor.
    QCOMPARE(m_hik.PlaySDK_InputData(m_port, block.constData(), 100, 0, &error), 9);
    // Later blocks lose their first 40 bytes as well, although nothing is opened with them any
    // more.
    QCOMPARE(m_fake->take(),
             QStringList({"PlayM4_InputData(" + port + "," + p(block.constData() + 40) + ",60)"}));
    QCOMPARE(m_hik.PlaySDK_Play(m_port, 78, 0, &error), 1);
    QCOMPARE(m_fake->take(), QStringList({"PlayM4_Play(" + port + ",78)"}));
    QCOMPARE(error, -7);
}

// A block of exactly 40 bytes has no payload. As the first block it still opens and plays, and the
// result is the one of the play call, here 3. As a later block it does nothing and gives 0.
void PlayShimHik::headerOnlyBlocks()
{
    int error = -7;
    m_hik.PlaySDK_OpenStream(m_port, 1024, 1, &error);
    m_hik.PlaySDK_Play(m_port, 5, 0, &error);
    m_fake->results["PlayM4_Play"] = 3;
    const QByteArray block = blockOf(40);
    QCOMPARE(m_hik.PlaySDK_InputData(m_port, block.constData(), 40, 0, &error), 3);
    QStringList calls = m_fake->take();
    QCOMPARE(calls.size(), 3); // open, display buffers, play; no data
    QVERIFY(!calls.join(' ').contains("InputData"));
    QCOMPARE(m_hik.PlaySDK_InputData(m_port, block.constData(), 40, 0, &error), 0);
    QVERIFY(m_fake->take().isEmpty());
}

// The accepted count is 1 to 50. A negative count ends at the upper bound, not the lower, as it
// would in an unsigned comparison, where -3 is 4294967293. A buffer size of 0 leaves out the call
// altogether.
void PlayShimHik::displayBuffersClamped_data()
{
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("call");
    QTest::newRow("0 becomes 1") << 1024 << 0 << "PlayM4_SetDisplayBuf(%1,1)";
    QTest::newRow("80 becomes 50") << 1024 << 80 << "PlayM4_SetDisplayBuf(%1,50)";
    QTest::newRow("-3 becomes 50") << 1024 << -3 << "PlayM4_SetDisplayBuf(%1,50)";
    QTest::newRow("buffer size 0 sets none") << 0 << 6 << "";
}

void PlayShimHik::displayBuffersClamped()
{
    QFETCH(int, bufferSize);
    QFETCH(int, count);
    QFETCH(QString, call);
    m_hik.PlaySDK_OpenStream(m_port, bufferSize, count, nullptr);
    // A block with the header alone is enough to trigger the opening and adds no data call.
    const QByteArray block = blockOf(40);
    m_hik.PlaySDK_InputData(m_port, block.constData(), 40, 0, nullptr);
    const QStringList calls = m_fake->take().filter("SetDisplayBuf");
    QCOMPARE(calls, call.isEmpty() ? QStringList() : QStringList({call.arg(m_port)}));
}

// Controls used before the first block are remembered in a reduced form. Repeated speed steps add
// up to at most four, and a step the other way throws the count away and starts at one. Stepping
// back replaces stepping, and shared sound replaces sound. Controls of different kinds stand side
// by side.
void PlayShimHik::replay_data()
{
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("replayed");
    QTest::newRow("six fast give four") << QStringList({"Fast", "Fast", "Fast", "Fast", "Fast", "Fast"})
                                        << QStringList({"Fast", "Fast", "Fast", "Fast"});
    QTest::newRow("fast fast slow give one slow") << QStringList({"Fast", "Fast", "Slow"})
                                                  << QStringList({"Slow"});
    QTest::newRow("step then step back") << QStringList({"OneByOne", "OneByOneBack"})
                                         << QStringList({"OneByOneBack"});
    QTest::newRow("sound and share give share") << QStringList({"PlaySound", "PlaySoundShare"})
                                                << QStringList({"PlaySoundShare"});
    QTest::newRow("sound, slow twice, step") << QStringList({"PlaySound", "Slow", "Slow", "OneByOne"})
                                             << QStringList({"PlaySound", "Slow", "Slow", "OneByOne"});
}

// Uses the controls on a prepared port, sends the first block, and compares what follows the
// opening calls with the reduced list. In the row with six fast calls the vendor answers 0 each
// time, so a refused control must not end the replay.
void PlayShimHik::replay()
{
    QFETCH(QStringList, controls);
    QFETCH(QStringList, replayed);
    m_hik.PlaySDK_OpenStream(m_port, 1024, 1, nullptr);
    m_hik.PlaySDK_Play(m_port, 5, 0, nullptr);
    m_fake->results["PlayM4_Fast"] = 0; // before the first block the result is 1 anyway
    for (const QString &control : controls) {
        int result = 0;
        if (control == "Fast")
            result = m_hik.PlaySDK_Fast(m_port, nullptr);
        else if (control == "Slow")
            result = m_hik.PlaySDK_Slow(m_port, nullptr);
        else if (control == "OneByOne")
            result = m_hik.PlaySDK_PlayOneByOne(m_port, nullptr);
        else if (control == "OneByOneBack")
            result = m_hik.PlaySDK_PlayOneByOneBack(m_port, nullptr);
        else if (control == "PlaySound")
            result = m_hik.PlaySDK_PlaySound(m_port, nullptr);
        else
            result = m_hik.PlaySDK_PlaySoundShare(m_port, nullptr);
        QCOMPARE(result, 1);
    }
    m_fake->take();
    const QByteArray block = blockOf(40);
    m_hik.PlaySDK_InputData(m_port, block.constData(), 40, 0, nullptr);
    QStringList calls = m_fake->take();
    // Makes sure that there really are three opening calls in front, so that everything from the
    // fourth on is replay.
    QCOMPARE(calls.mid(0, 3).join(' ').count("PlayM4_"), 3); // open, buffers, play
    QStringList expected;
    for (const QString &name : replayed)
        expected << QString("PlayM4_%1(%2)").arg(name).arg(m_port);
    QCOMPARE(calls.mid(3), expected);
    // Once playing, the controls answer what the vendor says.
    QCOMPARE(m_hik.PlaySDK_Fast(m_port, nullptr), 0);
}

// Without a window there is nowhere to draw, so the decode callback has to be registered at once,
// before any data. Open stream type 2 switches that off.
void PlayShimHik::earlyPlay_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("openStreamType");
    QTest::addColumn<bool>("registersDecode");
    QTest::newRow("window") << 9 << 0 << false;
    QTest::newRow("no window") << 0 << 0 << true;
    QTest::newRow("no window, type 2") << 0 << 2 << false;
}

// The type is set before the stream is prepared, and playing has to respect it. Up to the first
// block the registration is the one vendor call allowed.
void PlayShimHik::earlyPlay()
{
    QFETCH(int, window);
    QFETCH(int, openStreamType);
    QFETCH(bool, registersDecode);
    QCOMPARE(m_hik.PlaySDK_SetOpenStreamType(m_port, openStreamType, nullptr), 1);
    m_hik.PlaySDK_OpenStream(m_port, 1024, 1, nullptr);
    QCOMPARE(m_hik.PlaySDK_Play(m_port, window, 0, nullptr), 1);
    const QStringList calls = m_fake->take();
    QCOMPARE(calls.size(), registersDecode ? 1 : 0);
    // The address is that of the adapter's own wrapper, which the test does not know, so only the
    // start of the call is compared.
    if (registersDecode)
        QVERIFY(calls[0].startsWith(QString("PlayM4_SetDecCallBack(%1,0x").arg(m_port)));
    // The pending window 0 is still played into at the first block.
    const QByteArray block = blockOf(40);
    m_hik.PlaySDK_InputData(m_port, block.constData(), 40, 0, nullptr);
    QVERIFY(m_fake->take().contains(QString("PlayM4_Play(%1,%2)").arg(m_port).arg(window)));
}

// Opens the same port twice without closing it. The second preparation takes the new buffer size,
// 2048, but keeps the window 5 and the sound from before, and the opening starts over with the
// next block.
void PlayShimHik::openStreamPreparesAgain()
{
    const QByteArray block = blockOf(40);
    m_hik.PlaySDK_OpenStream(m_port, 1024, 1, nullptr);
    m_hik.PlaySDK_Play(m_port, 5, 0, nullptr);
    m_hik.PlaySDK_PlaySound(m_port, nullptr);
    m_hik.PlaySDK_InputData(m_port, block.constData(), 40, 0, nullptr);
    m_fake->take();
    // Prepared again: the next first block opens again, with the remembered window and
    // play state.
    m_hik.PlaySDK_OpenStream(m_port, 2048, 1, nullptr);
    QVERIFY(m_fake->take().isEmpty());
    m_hik.PlaySDK_InputData(m_port, block.constData(), 40, 0, nullptr);
    const QString port = QString::number(m_port);
    QCOMPARE(m_fake->take(),
             QStringList({"PlayM4_OpenStream(" + port + "," + p(block.constData()) + ",40,2048)",
                          "PlayM4_SetDisplayBuf(" + port + ",1)", "PlayM4_Play(" + port + ",5)",
                          "PlayM4_PlaySound(" + port + ")"}));
}

// The vendor refuses the open, yet the port counts as opened from then on. The second block
// therefore gives a single data call with its 20 bytes of payload, and no new attempt to open.
void PlayShimHik::failedOpenIsNotRetried()
{
    const QByteArray block = blockOf(60);
    m_fake->lastErrors[m_port] = 31;
    m_fake->results["PlayM4_OpenStream"] = 0;
    m_fake->results["PlayM4_Play"] = 0;
    m_hik.PlaySDK_OpenStream(m_port, 1024, 1, nullptr);
    m_hik.PlaySDK_Play(m_port, 5, 0, nullptr);
    int error = -7;
    m_fake->results["PlayM4_InputData"] = 0;
    QCOMPARE(m_hik.PlaySDK_InputData(m_port, block.constData(), 60, 0, &error), 0);
    // The port's own vendor error, passed on because the call failed.
    QCOMPARE(error, 31);
    m_fake->take();
    m_fake->results["PlayM4_InputData"] = 1;
    QCOMPARE(m_hik.PlaySDK_InputData(m_port, block.constData(), 60, 0, &error), 1);
    QCOMPARE(m_fake->take(),
             QStringList({QString("PlayM4_InputData(%1,%2,20)").arg(m_port).arg(p(block.constData() + 40))}));
}

// Opening a file makes play go straight to the vendor, even for window 0, since there is no first
// block to wait for. Preparing a stream on the same port brings the waiting back.
void PlayShimHik::fileMode()
{
    const char path[] = "recording.dav";
    m_fake->results["PlayM4_OpenFile"] = 0; // the flag is set also when the open fails
    int error = -7;
    QCOMPARE(m_hik.PlaySDK_OpenFile(m_port, path, &error), 0);
    // The fake's answer for a port where the test has set no error of its own.
    QCOMPARE(error, 77);
    m_fake->take();
    QCOMPARE(m_hik.PlaySDK_Play(m_port, 0, 0, &error), 1);
    QCOMPARE(m_fake->take(), QStringList({QString("PlayM4_Play(%1,0)").arg(m_port)}));
    // Until the next open of a stream.
    m_hik.PlaySDK_OpenStream(m_port, 1024, 1, nullptr);
    QCOMPARE(m_hik.PlaySDK_Play(m_port, 4, 0, &error), 1);
    QVERIFY(m_fake->take().isEmpty());
}

// Separates the two ways to end a stream. Closing forgets the sound but keeps the speed, so one
// fast call is still replayed; releasing the port forgets the speed too.
void PlayShimHik::closeAndReleaseClearTheRecord()
{
    const QByteArray block = blockOf(40);
    m_hik.PlaySDK_OpenStream(m_port, 1024, 1, nullptr);
    m_hik.PlaySDK_Play(m_port, 5, 0, nullptr);
    m_hik.PlaySDK_PlaySoundShare(m_port, nullptr);
    m_hik.PlaySDK_Fast(m_port, nullptr);
    QCOMPARE(m_hik.PlaySDK_CloseStream(m_port, nullptr), 1);
    m_hik.PlaySDK_OpenStream(m_port, 1024, 1, nullptr);
    m_fake->take();
    m_hik.PlaySDK_InputData(m_port, block.constData(), 40, 0, nullptr);
    // The first three calls are the opening ones; what follows is the replay, without the shared
    // sound set before the close.
    QCOMPARE(m_fake->take().mid(3), QStringList({QString("PlayM4_Fast(%1)").arg(m_port)}));
    QCOMPARE(m_hik.PlaySDK_ReleasePort(m_port, nullptr), 1);
    // Every field cleared, playing too: the controls answer 1 again, and only what comes
    // after is replayed.
    m_fake->results["PlayM4_Slow"] = 0;
    QCOMPARE(m_hik.PlaySDK_Slow(m_port, nullptr), 1);
    // Preparing the stream must not clear the slow step taken just before it, while the fast one
    // from before the release must be gone.
    m_hik.PlaySDK_OpenStream(m_port, 1024, 1, nullptr);
    m_fake->take();
    m_hik.PlaySDK_InputData(m_port, block.constData(), 40, 0, nullptr);
    QCOMPARE(m_fake->take().mid(3), QStringList({QString("PlayM4_Slow(%1)").arg(m_port)}));
}

// After the cleanup the port has no record, so the stream prepared before it is not opened. The
// global callbacks have to survive it, as later tests still count on them.
void PlayShimHik::cleanupEmptiesTheTables()
{
    m_hik.PlaySDK_OpenStream(m_port, 1024, 1, nullptr);
    m_hik.PlaySDK_Cleanup();
    const QByteArray block = blockOf(50);
    QCOMPARE(m_hik.PlaySDK_InputData(m_port, block.constData(), 50, 0, nullptr), 1);
    // No stream prepared since: no open, the payload alone.
    QCOMPARE(m_fake->take(),
             QStringList({QString("PlayM4_InputData(%1,%2,10)").arg(m_port).arg(p(block.constData() + 40))}));
}

// Anything that cannot hold a whole header is dropped: 39 bytes, a null pointer, a negative
// length. None of them reaches the vendor or touches the error value.
void PlayShimHik::shortBlocksDropped()
{
    // Has to exist before the blocks are sent. Three blocks are dropped but only one message is
    // expected, so a broken stream does not flood the log.
    LogCounter log(QString("port %1: block of").arg(m_port));
    m_hik.PlaySDK_OpenStream(m_port, 1024, 1, nullptr);
    const QByteArray block = blockOf(39);
    int error = -7;
    QCOMPARE(m_hik.PlaySDK_InputData(m_port, block.constData(), 39, 0, &error), 0);
    QCOMPARE(m_hik.PlaySDK_InputData(m_port, nullptr, 100, 0, &error), 0);
    QCOMPARE(m_hik.PlaySDK_InputData(m_port, block.constData(), -5, 0, &error), 0);
    QVERIFY(m_fake->take().isEmpty());
    QCOMPARE(error, -7);
    QCOMPARE(log.count(), 1);
    // The port still opens with its first whole block.
    const QByteArray whole = blockOf(40);
    m_hik.PlaySDK_InputData(m_port, whole.constData(), 40, 0, nullptr);
    QVERIFY(m_fake->take().first().startsWith("PlayM4_OpenStream"));
}

// The second number of each call is the buffer size, ten bytes for each pixel: 704 x 576 is 405504
// pixels and gives 4055040, 320 x 240 is 76800 and gives 768000. Rows with an empty call must be
// refused before the vendor is asked for a picture.
void PlayShimHik::snapshots_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("call");
    QTest::newRow("bitmap 704 x 576") << 1 << 704 << 576 << "PlayM4_GetBMP(%1,4055040)";
    QTest::newRow("JPEG 320 x 240") << 2 << 320 << 240 << "PlayM4_GetJPEG(%1,768000)";
    QTest::newRow("type 3 takes nothing") << 3 << 704 << 576 << "";
    QTest::newRow("no picture yet") << 1 << 0 << 0 << "";
    QTest::newRow("larger than 8192 x 8192") << 1 << 8193 << 8192 << "";
}

// Takes one snapshot, checks the file against the fake's picture, and for the rows that work takes
// a second one that the vendor refuses.
void PlayShimHik::snapshots()
{
    QFETCH(int, type);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, call);
    m_fake->width = width;
    m_fake->height = height;
    // The port in the name keeps the rows apart. The ending stays the same for JPEG, because the
    // type argument alone chooses the format.
    const QString path = m_dir.filePath(QString("shot%1.bmp").arg(m_port));
    int error = -7;
    const int result = m_hik.PlaySDK_CapturePicture(m_port, path.toUtf8().constData(), type, &error);
    // Keeps only the calls that fetch a picture, so other vendor calls made on the way do not
    // disturb the comparison.
    const QStringList calls = m_fake->take().filter(QRegularExpression("GetBMP|GetJPEG"));
    QCOMPARE(calls, call.isEmpty() ? QStringList() : QStringList({call.arg(m_port)}));
    QCOMPARE(result, call.isEmpty() ? 0 : 1);
    QFile file(path);
    QCOMPARE(file.exists(), !call.isEmpty());
    if (file.open(QIODevice::ReadOnly))
        QCOMPARE(file.readAll(), m_fake->picture);
    // Refusals by the adapter itself leave the error value alone as well; only the vendor's
    // failure further down changes it.
    QCOMPARE(error, -7);

    if (call.isEmpty())
        return;
    // The vendor's failure: 0 with its error, no file.
    m_fake->results[type == 1 ? "PlayM4_GetBMP" : "PlayM4_GetJPEG"] = 0;
    m_fake->lastErrors[m_port] = 12;
    // The file of the first snapshot has to go first, or it would hide whether the failed one
    // wrote anything.
    QFile::remove(path);
    QCOMPARE(m_hik.PlaySDK_CapturePicture(m_port, path.toUtf8().constData(), type, &error), 0);
    QCOMPARE(error, 12);
    QVERIFY(!QFile::exists(path));
}

// The folder does not exist, so the file cannot be made. The result is 0, but the vendor has not
// failed, so the error value stays as it was.
void PlayShimHik::snapshotCannotBeCreated()
{
    int error = -7;
    const QString path = m_dir.filePath("no-such-folder/shot.bmp");
    QCOMPARE(m_hik.PlaySDK_CapturePicture(m_port, path.toUtf8().constData(), 1, &error), 0);
    QCOMPARE(error, -7);
}

// The vendor's time is local, so the result depends on the zone. The second zone is 5.5 hours
// ahead of UTC and has to give 19800 seconds less for the same clock time, which a conversion that
// ignores the zone would miss.
void PlayShimHik::playingTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("another zone") << QByteArray("Asia/Kolkata");
}

void PlayShimHik::playingTime()
{
    QFETCH(QByteArray, zone);
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    // The C library goes by its stored zone until it is told to read the variable again, so each
    // change of TZ is followed by this call.
    tzset();
    // 2026-12-15 08:30:05 local.
    const uint32_t word = 26u << 26 | 12u << 22 | 15u << 17 | 8u << 12 | 30u << 6 | 5u;
    m_fake->results["PlayM4_GetSpecialData"] = double(word);
    // Has to be taken while the test's zone is still set, since the expected value is a local time
    // too.
    const int64_t expected = fakeTimeSeconds();
    const int64_t got = m_hik.PlaySDK_GetPlayingTime(m_port, nullptr);
    // A word of 0 means no time and must give 0, not the start of the year 2000.
    m_fake->results["PlayM4_GetSpecialData"] = 0;
    const int64_t none = m_hik.PlaySDK_GetPlayingTime(m_port, nullptr);
    // The zone is put back before the checks, because a failed QCOMPARE returns at once and would
    // leave it changed for the tests that follow.
    qputenv("TZ", saved);
    tzset();
    QCOMPARE(got, expected);
    // A fixed number for one zone, so that the adapter and the helper cannot both be wrong in the
    // same way unnoticed.
    if (zone == "UTC")
        QCOMPARE(got, int64_t(1797323405));
    QCOMPARE(none, int64_t(0));
}

// Registering no function is accepted with 1 but not passed on. A real one is stored by the
// adapter, which gives the vendor its own wrapper together with the user value.
void PlayShimHik::drawRegistration()
{
    int error = -7;
    QCOMPARE(m_hik.PlaySDK_RigisterDrawFun(m_port, nullptr, 5, &error), 1);
    QVERIFY(m_fake->take().isEmpty());
    QCOMPARE(m_hik.PlaySDK_RigisterDrawFun(m_port, onDraw, 42, &error), 1);
    const QStringList calls = m_fake->take();
    QCOMPARE(calls.size(), 1);
    QVERIFY(calls[0].startsWith(QString("PlayM4_RegisterDrawFun(%1,0x").arg(m_port)));
    QVERIFY(calls[0].endsWith(",42)"));
    // The wrapper passes the stored user value, whatever the vendor hands back.
    m_fake->draw(m_port, 0x1234, 999);
    QCOMPARE(callbacks().drawn.size(), size_t(1));
    QCOMPARE(callbacks().drawn[0].value, intptr_t(0x1234));
    QCOMPARE(callbacks().drawn[0].user, intptr_t(42));
    QCOMPARE(callbacks().drawn[0].identity, 2);
    // A failed registration clears the stored callback.
    m_fake->results["PlayM4_RegisterDrawFun"] = 0;
    QCOMPARE(m_hik.PlaySDK_RigisterDrawFun(m_port, onDraw, 43, &error), 0);
    QCOMPARE(error, 77);
    // The earlier function must not be called either: the count of 1 is left from the draw before
    // the failure.
    m_fake->draw(m_port, 0x1234, 999);
    QCOMPARE(callbacks().drawn.size(), size_t(1));
}

// Sends decoded frames, a displayed frame and a file end through the adapter and looks at what the
// global callbacks receive. The null passed at registration does not silence them: the adapter
// hands its own wrapper to the vendor in any case.
void PlayShimHik::wrappers()
{
    m_hik.PlaySDK_SetDecCallBack(m_port, nullptr);
    // The frame type is translated on the way: 7 arrives as 4, and the 2 set below arrives as 0.
    // Frame rate 25 and number 11 pass through unchanged.
    VendorPlayFrameInfo info = {320, 240, 4000, 7, 25, 11};
    m_fake->decode(m_port, "abc", 3, &info, 0, 0);
    info.type = 2;
    m_fake->decode(m_port, "abc", 3, &info, 0, 0);
    m_hik.PlaySDK_SetVisibleDecCallBack(m_port, nullptr, 1);
    // The display route gives the fixed results type 5, frame rate 0 and frame number 0, while the
    // size is passed on.
    const PlayM4DisplayInfo shown = {m_port, "xyz", 3, 640, 480, 5000, 3, 0};
    m_fake->display(&shown);
    m_hik.PlaySDK_SetFileEndCallBack(m_port, 123, nullptr);
    // Calls back with the user value the adapter registered, as the vendor would.
    m_fake->fileEnd(m_port, m_fake->fileEndUser);
    const Callbacks &got = callbacks();
    QCOMPARE(got.decoded.size(), size_t(3));
    QCOMPARE(got.decoded[0].record.type, 4);
    QCOMPARE(got.decoded[0].record.frameNumber, 11);
    QCOMPARE(got.decoded[0].record.frameRate, 25);
    QCOMPARE(got.decoded[0].identity, 2);
    QCOMPARE(got.decoded[1].record.type, 0);
    QCOMPARE(got.decoded[2].record.type, 5);
    QCOMPARE(got.decoded[2].record.width, 640);
    QCOMPARE(got.decoded[2].record.frameRate, 0);
    QCOMPARE(got.decoded[2].record.frameNumber, 0);
    QCOMPARE(got.ended.size(), size_t(1));
    QCOMPARE(got.ended[0].user, intptr_t(0)); // the vendor's user value is not passed on
    QCOMPARE(got.ended[0].identity, 2);
}

// Each setter returns the function now in force, not the one before it. With none set, a decoded
// frame is dropped quietly.
void PlayShimHik::globalSetters()
{
    QVERIFY(m_hik.PlaySDK_SetGlobalDecCallBack(nullptr) == nullptr);
    m_hik.PlaySDK_SetDecCallBack(m_port, nullptr);
    VendorPlayFrameInfo info = {320, 240, 4000, 1, 25, 11};
    m_fake->decode(m_port, "abc", 3, &info, 0, 0);
    QVERIFY(callbacks().decoded.empty());
    QVERIFY(m_hik.PlaySDK_SetGlobalDecCallBack(onDecode) == &onDecode);
    QVERIFY(m_hik.PlaySDK_SetGlobalFileEndCallBack(onFileEnd) == &onFileEnd);
    const PlaySDK_AudioCallback audio = [](const char *, int, intptr_t) {};
    QVERIFY(m_hik.PlaySDK_SetGlobalAudioDataCallBack(audio) == audio);
    // The port was not registered again after the callback came back, so the wrapper has to look
    // up the global function for each frame.
    m_fake->decode(m_port, "abc", 3, &info, 0, 0);
    QCOMPARE(callbacks().decoded.size(), size_t(1));
}

QTEST_GUILESS_MAIN(PlayShimHik)
#include "tst_playshim_hik.moc"

// The vendor play libraries' core: ports and last errors, streams with and without a header,
// bad input, paced playback by level, pictures, files, records and the tqplaysdk settings.

#include "AvPictureDecoder.h"
#include "PlayerPort.h"
#include "TqavClip.h"
#include "VendorLibrary.h"

#include "PlaybackPacer.h"
#include "lumora/Clock.h"

#include <QFile>
#include <QImage>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using vendorplay::VendorLibrary;

namespace {

// Source buffer size in bytes (2 MiB) that the tests pass when they open a stream and have no
// reason to try another.
constexpr int buffer = 2 * 1024 * 1024;
// Pictures of a 320x240 recording decoded ahead: the bound is in pictures, not bytes.
constexpr int ahead = 16;

// Atomic because decode callbacks can run on a thread other than the one that checks the count. It
// is global, so a test sets it to 0 before feeding.
std::atomic<int> decodedPictures{0};

// Counts a picture only when its byte count fits its size in YV12, a full luma plane and two
// quarter-size chroma planes: 320x240 needs 320 * 240 * 3 / 2 = 115200 bytes. Anything else is
// ignored, so a wrong size shows up as a count that is too low.
void countDecoded(int, const char *, int size, const VendorPlayFrameInfo *info, intptr_t,
                  intptr_t)
{
    if (info->type == VENDORPLAY_TYPE_YV12 && size == info->width * info->height * 3 / 2)
        ++decodedPictures;
}

// Guards both vectors below; keepNumber adds one entry to each per picture, while the test thread
// reads or empties them.
std::mutex numbersMutex;
std::vector<int> pictureNumbers;
std::vector<std::thread::id> pictureThreads;

// Runs on whichever thread delivers the picture, so the stored thread id tells the feeding
// thread's work from the worker's.
void keepNumber(int, const char *, int, const VendorPlayFrameInfo *info, intptr_t, intptr_t)
{
    std::lock_guard<std::mutex> lock(numbersMutex);
    pictureNumbers.push_back(info->frameNumber);
    pictureThreads.push_back(std::this_thread::get_id());
}

// A live port playing the clip's stream whose pictures keepNumber records, the records
// emptied; -1 when a step failed.
int numberedLivePort(VendorLibrary &library, const tqavclip::Stream &clip)
{
    int port = -1;
    if (!library.getPort(&port) || !library.setDecodeCallback(port, keepNumber)
        || !library.openStream(port, clip.header.constData(), 40, buffer)
        || !library.play(port, 0))
        return -1;
    // Emptied after play but before any input, so entries from an earlier test cannot mix with
    // this port's.
    std::lock_guard<std::mutex> lock(numbersMutex);
    pictureNumbers.clear();
    pictureThreads.clear();
    return port;
}

// The MD5 of the port's shown picture, as the clip's checksums count it; whether the frame
// still shows the decoder's own planes (no copy was needed).
QString shownMd5(const korv::PlayerPort &player, bool *lent)
{
    const nativewindow::FramePtr frame = player.shownFrame();
    QString md5;
    *lent = false;
    // With no picture shown the result stays a null string and lent stays false, so a comparison
    // with a clip checksum fails instead of reading a null frame.
    if (!frame || !frame->pixels)
        return md5;
    *lent = frame->pixels->isLent();
    frame->pixels->read([&](const nativewindow::PlaneView &view) {
        md5 = cliptest::pictureMd5(view.data, view.stride[0], view.stride[1], view.width,
                                   view.height);
    });
    return md5;
}

// A playback port fed the whole clip in one block, with its first picture shown and as many
// as the bound decoded ahead; false when a step failed.
bool decodesAhead(korv::PlayerPort &player, const tqavclip::Stream &clip)
{
    // The steps depend on their order, and && stops at the first that fails. The wait ends with 1
    // picture shown and 16 decoded, so the clip needs at least 17 pictures. It also needs a manual
    // clock in the caller, since otherwise the second picture would come due and be shown.
    return player.openStream(KORV_STREAM_PLAYBACK, buffer, 0) && player.play(0)
           && player.inputData(clip.bytes().constData(), clip.bytes().size())
           && QTest::qWaitFor([&player] {
                  return player.stats().shown == 1 && player.queue().pictures == size_t(ahead);
              });
}

// Builds a clip whose pictures are stamped one second apart, so that a picture can be told by the
// seconds of its time. A clip that cannot be made ends the whole run through qFatal, as no test
// could go on without it.
tqavclip::Stream makeClip(int frames = 10)
{
    tqavclip::Options options;
    options.frames = frames;
    options.secondsPerFrame = 1;
    tqavclip::Stream stream;
    QString error;
    if (!tqavclip::makeStream(options, &stream, &error))
        qFatal("clip: %s", qPrintable(error));
    return stream;
}

} // namespace

// Exercises VendorLibrary, and korv::PlayerPort directly where a test needs its statistics or
// shown frame. A test takes a port, sets its callbacks and modes, opens a stream or file, plays,
// feeds bytes and then waits on counters, because pictures may be decoded and shown on other
// threads. Calls return 0 on refusal, and lastError gives the reason. Tests of pacing hold time
// still with a manual clock and release pictures one step at a time. The clip made in initTestCase
// is shared by the tests and their data functions and is not changed.
class VendorPlayCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_clip = makeClip(); }
    void portsRunOut();
    void unknownPorts();
    void openStreamRefuses_data();
    void openStreamRefuses();
    void bufferBounded();
    void wrongOrder();
    void streamWithoutHeader();
    void damagedInput_data();
    void damagedInput();
    void pacedByLevel_data();
    void pacedByLevel();
    void pictures();
    void liveNumbersFollowOnWhoeverDecodes();
    void liveBlocksFedOnTheGuiThreadGoToTheWorker();
    void files_data();
    void files();
    void recordingsDecodeAhead();
    void fileEndAfterItsLastPicture();
    void droppedPicturesAreSkipped();
    void seekDropsAllThatWasGiven();
    void record();
    void tqSettings();

private:
    // Returns how many pieces were accepted, not how many bytes.
    int feedClip(VendorLibrary &library, int port, const QByteArray &bytes);
    tqavclip::Stream m_clip;
};

void VendorPlayCore::portsRunOut()
{
    VendorLibrary library;
    int port = -1;
    // Ports are handed out from the lowest number up, so the loop takes them all and the next
    // request has to fail.
    for (int i = 0; i < VENDORPLAY_MAX_PORTS; ++i) {
        QVERIFY(library.getPort(&port));
        QCOMPARE(port, i);
    }
    QCOMPARE(library.getPort(&port), 0);
    // With every other port taken, the freed number is the only one that can come back.
    QVERIFY(library.freePort(123));
    QVERIFY(library.getPort(&port));
    QCOMPARE(port, 123);
    QCOMPARE(library.getPort(nullptr), 0);
}

void VendorPlayCore::unknownPorts()
{
    VendorLibrary library;
    // No getPort call comes first, so even a number within the range, such as 0, counts as
    // unknown.
    for (int port : {-1, 0, 499, 500, 100000}) {
        QCOMPARE(library.play(port, 0), 0);
        QCOMPARE(library.inputData(port, "abc", 3), 0);
        QCOMPARE(library.freePort(port), 0);
        QCOMPARE(library.lastError(port), int(VENDORPLAY_NO_SUCH_PORT));
    }
}

void VendorPlayCore::openStreamRefuses_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("headerSize");
    QTest::addColumn<int>("bufferSize");
    const QByteArray good = makeClip(2).header;
    // The header itself is good; only the stated size is one byte short of the 40 used elsewhere.
    QTest::newRow("header of 39 bytes") << good << 39 << buffer;
    QTest::newRow("not a stream header") << QByteArray(40, 'x') << 40 << buffer;
    QTest::newRow("null header with a size") << QByteArray() << 40 << buffer;
    QTest::newRow("buffer of 0") << good << 40 << 0;
    // A null header of size 0 is allowed, as the last check of openStreamRefuses shows, so the
    // buffer size alone is at fault here.
    QTest::newRow("negative buffer") << QByteArray() << 0 << -5;
}

void VendorPlayCore::openStreamRefuses()
{
    QFETCH(QByteArray, header);
    QFETCH(int, headerSize);
    QFETCH(int, bufferSize);
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    // constData() of a null QByteArray points to an empty string, not to null, so the null pointer
    // has to be passed explicitly.
    QCOMPARE(library.openStream(port, header.isNull() ? nullptr : header.constData(), headerSize,
                                bufferSize),
             0);
    QCOMPARE(library.lastError(port), int(VENDORPLAY_BAD_ARGUMENT));
    // Nothing half open: a good open still works.
    QVERIFY(library.openStream(port, nullptr, 0, buffer));
}

void VendorPlayCore::bufferBounded()
{
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    QVERIFY(library.openStream(port, nullptr, 0, 512 * 1024 * 1024));
    // The request for 512 MiB is cut to the maximum rather than refused. Nothing has been fed, so
    // what remains is the whole buffer.
    QCOMPARE(library.sourceBufferRemain(port), VENDORPLAY_MAX_BUFFER);
}

// Walks one port through calls made too early, twice or with bad values. Each lastError check
// reads the error of the call just before it, so a new call must not be put between the two.
void VendorPlayCore::wrongOrder()
{
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    QCOMPARE(library.inputData(port, "abc", 3), 0);
    QCOMPARE(library.lastError(port), int(VENDORPLAY_WRONG_ORDER));
    QCOMPARE(library.closeFile(port), 0);
    QVERIFY(library.openStream(port, nullptr, 0, buffer));
    QCOMPARE(library.openStream(port, nullptr, 0, buffer), 0);
    QCOMPARE(library.lastError(port), int(VENDORPLAY_WRONG_ORDER));
    // The open mode has to be chosen before openStream, as pacedByLevel does; on an open stream it
    // is refused.
    QCOMPARE(library.setStreamOpenMode(port, 0), 0);
    QCOMPARE(library.oneByOneBack(port), 0);
    QCOMPARE(library.lastError(port), int(VENDORPLAY_NOT_SUPPORTED));
    QCOMPARE(library.setPlayPos(port, 0.5f), 0);
    QCOMPARE(library.inputData(port, nullptr, 3), 0);
    QCOMPARE(library.lastError(port), int(VENDORPLAY_BAD_ARGUMENT));
    QCOMPARE(library.inputData(port, "abc", 0), 0);
    QCOMPARE(library.setColor(port, 0, 129, 64, 64, 64), 0);
    QCOMPARE(library.setColor(port, 1, 64, 64, 64, 64), 0);
    QCOMPARE(library.bufferValue(port, 9), 0);
    QCOMPARE(library.lastError(port), int(VENDORPLAY_BAD_ARGUMENT));
    QCOMPARE(library.queryPlayInfo(port, 2, nullptr, 0, nullptr), 0);
    QCOMPARE(library.lastError(port), int(VENDORPLAY_NOT_SUPPORTED));
    unsigned char picture[64];
    int written = 0;
    // The array is far too small for a picture as well, yet the expected error is the missing
    // picture: that is reported ahead of the size.
    QCOMPARE(library.getPicture(port, false, picture, sizeof picture, &written), 0);
    QCOMPARE(library.lastError(port), int(VENDORPLAY_NO_PICTURE));
    QCOMPARE(library.packedTime(port), 0u);
    QVERIFY(library.closeStream(port));
    QCOMPARE(library.closeStream(port), 0);
}

// Feeds the bytes in pieces cut without regard to frame borders, so the port has to join frames
// across calls.
int VendorPlayCore::feedClip(VendorLibrary &library, int port, const QByteArray &bytes)
{
    int fed = 0;
    for (const QByteArray &piece : tqavclip::randomSplits(bytes, m_clip.header, 3))
        fed += library.inputData(port, piece.constData(), piece.size()) ? 1 : 0;
    return fed;
}

void VendorPlayCore::streamWithoutHeader()
{
    // Codec and size come from the stream header in the data and the key frames.
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    QVERIFY(library.setDecodeCallback(port, countDecoded));
    QVERIFY(library.openStream(port, nullptr, 0, buffer));
    QVERIFY(library.play(port, 0));
    decodedPictures = 0;
    // Only the frames are joined and m_clip.header is left out, so the port has to find codec and
    // size in the data.
    QByteArray frames;
    for (const QByteArray &frame : m_clip.frames)
        frames += frame;
    QVERIFY(library.inputData(port, frames.constData(), frames.size()));
    QTRY_COMPARE(decodedPictures.load(), m_clip.frames.size());
    int width = 0;
    int height = 0;
    QVERIFY(library.pictureSize(port, &width, &height));
    QCOMPARE(QSize(width, height), QSize(m_clip.width, m_clip.height));
    // Kind 2 (audio only) stops the video pictures reaching the callback.
    QVERIFY(library.setDecodeStreamKind(port, 2));
    QVERIFY(library.inputData(port, frames.constData(), frames.size()));
    // Played frames go on counting, 10 and then 20, while the callback's count stays at 10.
    // Waiting for the 20 first matters: checked earlier, the unchanged count would prove nothing.
    QTRY_COMPARE(library.playedFrames(port), 2 * m_clip.frames.size());
    QCOMPARE(decodedPictures.load(), m_clip.frames.size());
    QCOMPARE(library.setDecodeStreamKind(port, 4), 0);
}

void VendorPlayCore::damagedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = m_clip.bytes();
    QByteArray garbage = whole;
    // The filler goes in at the middle byte of the clip, wherever that falls in a frame.
    garbage.insert(whole.size() / 2, QByteArray(333, '\x5a'));
    QByteArray flipped = whole;
    // Changes two bits in one byte out of every 997, at 60, 1057, 2054 and so on; the first 60
    // bytes stay intact.
    for (int at = 60; at < flipped.size(); at += 997)
        flipped[at] = char(flipped[at] ^ 0x41);
    QTest::newRow("garbage between frames") << garbage;
    QTest::newRow("bits flipped") << flipped;
    QTest::newRow("cut short") << whole.left(whole.size() * 2 / 3);
    QTest::newRow("no frames at all") << QByteArray(5000, '\0');
}

void VendorPlayCore::damagedInput()
{
    QFETCH(QByteArray, bytes);
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    QVERIFY(library.openStream(port, m_clip.header.constData(), 40, buffer));
    QVERIFY(library.play(port, 0));
    QVERIFY(feedClip(library, port, bytes) > 0);
    // The damaged stream is drained to the end, then the port takes a whole clip again.
    QTRY_COMPARE(library.bufferValue(port, VENDORPLAY_BUF_SOURCE), 0);
    const int before = library.playedFrames(port);
    QVERIFY(library.inputData(port, m_clip.bytes().constData(), m_clip.bytes().size()));
    // One picture may be lost where the damaged bytes meet the new clip, so 9 more of the 10 are
    // enough.
    QTRY_VERIFY(library.playedFrames(port) >= before + m_clip.frames.size() - 1);
    QVERIFY(library.closeStream(port));
}

void VendorPlayCore::pacedByLevel_data()
{
    QTest::addColumn<int>("level");
    // Covers the levels -4, -2, 0, 2 and 4, so both directions and the normal speed.
    for (int level = -4; level <= 4; level += 2)
        QTest::newRow(qPrintable(QString("level %1").arg(level))) << level;
}

void VendorPlayCore::pacedByLevel()
{
    QFETCH(int, level);
    // Time moves only by advanceMs from here on. The clock is created before the library and so
    // also outlives it.
    lumora::ScopedManualClock clock;
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    QVERIFY(library.setStreamOpenMode(port, VENDORPLAY_STREAM_FILE));
    QVERIFY(library.openStream(port, m_clip.header.constData(), 40, buffer));
    QVERIFY(library.play(port, 0));
    // Playing starts at level 0; the steps come after.
    for (int i = 0; i < std::abs(level); ++i)
        QVERIFY(level > 0 ? library.fast(port) : library.slow(port));
    QVERIFY(library.inputData(port, m_clip.bytes().constData(), m_clip.bytes().size()));
    // The first picture is shown without any time passing; only the later ones wait for the clock.
    QTRY_COMPARE(library.playedFrames(port), 1);
    // Milliseconds per picture at this level. At 25 pictures a second that is 40, and the loop
    // advances 41: the extra one makes up for the fraction lost in the cast.
    const double interval = 1000.0 / korv::frameRateOfLevel(level, 25);
    for (int shown = 2; shown <= 4; ++shown) {
        clock->advanceMs(int64_t(interval) + 1);
        // Each picture is awaited before the clock moves again, so one step accounts for one
        // picture.
        QTRY_COMPARE(library.playedFrames(port), shown);
    }
    // Paused, the picture holds however long.
    QVERIFY(library.pause(port, 1));
    clock->advanceMs(int64_t(interval * 3));
    // A real wait, because a picture shown by mistake would come from another thread and needs a
    // moment to appear.
    QTest::qWait(50);
    QCOMPARE(library.playedFrames(port), 4);
    // Stepping shows one more picture while the port is still paused and the clock stands still.
    QVERIFY(library.oneByOne(port));
    QTRY_COMPARE(library.playedFrames(port), 5);
    QVERIFY(library.closeStream(port));
}

void VendorPlayCore::pictures()
{
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    QVERIFY(library.openStream(port, m_clip.header.constData(), 40, buffer));
    QVERIFY(library.play(port, 0));
    QVERIFY(library.inputData(port, m_clip.bytes().constData(), m_clip.bytes().size()));
    QTRY_COMPARE(library.playedFrames(port), m_clip.frames.size());
    // 1 MiB is ample: a 24-bit BMP of 320x240 has 320 * 240 * 3 = 230400 bytes of pixels plus its
    // headers.
    std::vector<unsigned char> bytes(1 << 20);
    int written = 0;
    QVERIFY(library.getPicture(port, false, bytes.data(), int(bytes.size()), &written));
    const QImage bmp = QImage::fromData(bytes.data(), written, "BMP");
    QCOMPARE(bmp.size(), QSize(m_clip.width, m_clip.height));
    // Offset 28 is 14 bytes of file header plus 14 into the info header, the low byte of the bit
    // count.
    QCOMPARE(int(bytes[28]), 24); // bits per pixel
    QVERIFY(library.getPicture(port, true, bytes.data(), int(bytes.size()), &written));
    QCOMPARE(QImage::fromData(bytes.data(), written, "JPG").size(), bmp.size());
    // A buffer too small for the picture is refused with an error, not filled in part.
    QCOMPARE(library.getPicture(port, false, bytes.data(), 100, &written), 0);
    QCOMPARE(library.lastError(port), int(VENDORPLAY_BAD_ARGUMENT));
    QCOMPARE(library.capturePicture(port, "no-such-folder/shot.bmp", false), 0);
    QCOMPARE(library.lastError(port), int(VENDORPLAY_FILE_NOT_OPENED));
    QVERIFY(library.capturePicture(port, "shot.bmp", false));
    // Both sides are brought to one pixel format, as QImage's comparison is meant for pictures and
    // not for how each was loaded.
    QCOMPARE(QImage("shot.bmp").convertToFormat(QImage::Format_RGB32),
             bmp.convertToFormat(QImage::Format_RGB32));
    // The shown picture's time, packed as local time (UTC here).
    const uint32_t word = library.packedTime(port);
    // The year since 2000 sits in the top 6 bits and the month in the 4 bits from bit 22; the
    // shift binds before the mask.
    QCOMPARE(int(word >> 26) + 2000, 2026);
    QCOMPARE(int(word >> 22 & 0xf), 1);
    // The low 6 bits hold the seconds: with pictures one second apart, the last of 10 has second
    // 9.
    QCOMPARE(int(word & 0x3f), m_clip.frames.size() - 1);
    char fields[24];
    int returned = 0;
    QVERIFY(library.queryPlayInfo(port, VENDORPLAY_QUERY_TIME, fields, 24, &returned));
    QCOMPARE(returned, 24);
}

void VendorPlayCore::liveNumbersFollowOnWhoeverDecodes()
{
    // Blocks fed while the port's worker waits idle are decoded by the feeding thread; a
    // call that wakes the worker (a colour change here) has the next blocks queued for it.
    // The pictures' numbers run on across both. The first blocks come slowly and before
    // the calls, so that the worker is idle for some of them even on a loaded machine.
    constexpr int quietBlocks = 10;
    const tqavclip::Stream clip = makeClip(60);
    VendorLibrary library;
    const int port = numberedLivePort(library, clip);
    QVERIFY(port >= 0);
    // A plain bool, like feederId below, is enough: the feeder writes it, and the test reads it
    // only after join.
    bool fed = true;
    std::thread::id feederId;
    // Two flags steer the caller thread: it stays quiet until calling is set and ends once feeding
    // is cleared.
    std::atomic<bool> calling{false};
    std::atomic<bool> feeding{true};
    std::thread caller([&] {
        while (feeding && !calling)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The value runs from 0 to 127 and starts over, so that the colour keeps changing and each
        // call is a valid one.
        for (int value = 0; feeding; value = (value + 1) % 128) {
            library.setColor(port, 0, 64, 64, 64, value);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::thread feeder([&] {
        feederId = std::this_thread::get_id();
        // A fixed seed keeps the pauses the same from run to run; only the scheduling of the
        // threads varies.
        std::mt19937 random(3);
        for (int i = 0; i < clip.frames.size(); ++i) {
            if (i < quietBlocks)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            else
                calling = true;
            const QByteArray &frame = clip.frames[i];
            // After one refused block no more are fed, and the result stays false for the check
            // after the joins.
            fed = fed && library.inputData(port, frame.constData(), frame.size());
            if (random() % 3 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 3));
        }
    });
    feeder.join();
    // Cleared after the feeder is done and before the caller is joined; joining the caller first
    // would wait for ever.
    feeding = false;
    caller.join();
    QVERIFY(fed);
    QTRY_COMPARE(library.playedFrames(port), clip.frames.size());
    std::vector<int> expected(size_t(clip.frames.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = int(i);
    {
        // The lock is held only in this block. Kept longer, it would block keepNumber and with it
        // the pictures fed below.
        std::lock_guard<std::mutex> lock(numbersMutex);
        QCOMPARE(pictureNumbers, expected);
        QVERIFY(std::count(pictureThreads.begin(), pictureThreads.end(), feederId) > 0);
        pictureNumbers.clear();
    }
    // The stream opened again numbers its pictures from 0.
    QVERIFY(library.stop(port));
    QVERIFY(library.closeStream(port));
    QVERIFY(library.openStream(port, clip.header.constData(), 40, buffer));
    QVERIFY(library.play(port, 0));
    // Fed from a thread of its own, so these blocks too come from a thread other than the GUI's.
    std::thread again([&] {
        for (int i = 0; i < 3; ++i)
            fed = fed && library.inputData(port, clip.frames[i].constData(), clip.frames[i].size());
    });
    again.join();
    QVERIFY(fed);
    QTRY_COMPARE(library.playedFrames(port), 3);
    std::lock_guard<std::mutex> lock(numbersMutex);
    QCOMPARE(pictureNumbers, std::vector<int>({0, 1, 2}));
}

void VendorPlayCore::liveBlocksFedOnTheGuiThreadGoToTheWorker()
{
    // The GUI thread paints the windows; it never decodes, even for an idle port.
    const tqavclip::Stream clip = makeClip(5);
    VendorLibrary library;
    const int port = numberedLivePort(library, clip);
    QVERIFY(port >= 0);
    for (int i = 0; i < clip.frames.size(); ++i) {
        QVERIFY(library.inputData(port, clip.frames[i].constData(), clip.frames[i].size()));
        // Waiting for the picture and then 5 ms more gives the worker time to go idle, the state
        // in which another feeding thread would decode the next block itself.
        QTRY_COMPARE(library.playedFrames(port), i + 1);
        QTest::qWait(5);
    }
    std::lock_guard<std::mutex> lock(numbersMutex);
    // Checked first, so that the zero below cannot come from an empty list.
    QCOMPARE(int(pictureThreads.size()), clip.frames.size());
    QCOMPARE(std::count(pictureThreads.begin(), pictureThreads.end(), std::this_thread::get_id()),
             0L);
}

void VendorPlayCore::files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    // The trailer's 13 characters are filled with zero bytes to 16.
    const QByteArray whole = m_clip.bytes() + QByteArray("manufactory:2").leftJustified(16, '\0');
    QTest::newRow("whole") << whole << true;
    // Half a recording, without the trailer, still has to open and play to its end.
    QTest::newRow("cut short") << m_clip.bytes().left(m_clip.bytes().size() / 2) << true;
    QTest::newRow("no .dav") << QByteArray(3000, 'z') << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void VendorPlayCore::files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    // Truncate clears what the previous row left under the same name, and close() gets the bytes
    // to the file before the library opens it.
    QFile file("clip.dav");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    // Lambdas passed as plain function pointers cannot capture, so they count in statics. These
    // outlive a data row and are set back to 0 for each.
    static std::atomic<int> referenced{0};
    static std::atomic<int> ended{0};
    referenced = 0;
    ended = 0;
    // Each call adds the user value 1, so the count also shows that the value is passed through.
    // Both callbacks are set before openFile so that no early call is missed.
    library.setFileRefCallback(port, [](int, intptr_t user) { referenced += int(user); }, 1);
    library.setFileEndCallback(port, [](int, intptr_t user) { ended += int(user); }, 1);
    QCOMPARE(library.openFile(port, "clip.dav"), opens ? 1 : 0);
    if (!opens) {
        QCOMPARE(library.lastError(port), int(VENDORPLAY_FILE_NOT_OPENED));
        return;
    }
    // The frame total is asked for only after this callback has come.
    QTRY_COMPARE(referenced.load(), 1);
    QVERIFY(library.totalFrames(port) > 0);
    QVERIFY(library.play(port, 0));
    // There is no manual clock here, so the file plays in real time; four faster steps shorten the
    // wait for its end.
    for (int i = 0; i < 4; ++i)
        library.fast(port);
    QTRY_COMPARE_WITH_TIMEOUT(ended.load(), 1, 20000);
    QCOMPARE(library.playPos(port), 1.0f);
    QVERIFY(library.setCurrentFrame(port, 2));
    QCOMPARE(library.setCurrentFrame(port, 100000), 0);
    QVERIFY(library.closeFile(port));
}

// A recording's pictures are decoded ahead of their times, a burst at a time, and each is
// shown in turn from the decoder's own planes, whole and in order.
void VendorPlayCore::recordingsDecodeAhead()
{
    lumora::ScopedManualClock clock;
    const tqavclip::Stream clip = makeClip(20);
    korv::PlayerPort player(1, 0, vendorplay::AvPictureDecoder::create);
    QVERIFY(decodesAhead(player, clip));
    // One picture shown and 16 waiting make 17 decoded, out of 20.
    QCOMPARE(player.stats().decoded, uint64_t(ahead + 1));
    for (int shown = 1; shown <= clip.frames.size(); ++shown) {
        QTRY_COMPARE(player.stats().shown, uint64_t(shown));
        bool lent = false;
        // shown counts from 1 and the checksums from 0, hence the - 1.
        QCOMPARE(shownMd5(player, &lent), clip.clip.frameMd5[shown - 1]);
        QVERIFY2(lent, "a picture decoded ahead was copied");
        // 41 ms is just past the 40 ms a picture lasts at 25 a second, so one more comes due.
        clock->advanceMs(41);
    }
    QCOMPARE(player.queue().pictures, size_t(0));
    QVERIFY(player.closeStream());
}

// The end of a file is told once every picture is shown, not when the last bytes are read.
void VendorPlayCore::fileEndAfterItsLastPicture()
{
    lumora::ScopedManualClock clock;
    QFile file("ahead.dav");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(m_clip.bytes() + QByteArray("manufactory:2").leftJustified(16, '\0'));
    file.close();
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    static std::atomic<int> ended{0};
    static std::atomic<int> shownAtEnd{-1};
    // Lets the callback, which cannot capture, reach this test's library.
    static VendorLibrary *ending = nullptr;
    ended = 0;
    shownAtEnd = -1;
    ending = &library;
    library.setFileEndCallback(
            port,
            [](int number, intptr_t) {
                // Stored before ended is raised, so a test that sees ended at 1 also sees the
                // right count.
                shownAtEnd = ending->playedFrames(number);
                ++ended;
            },
            0);
    QVERIFY(library.openFile(port, "ahead.dav"));
    QVERIFY(library.play(port, 0));
    QTRY_COMPARE(library.playedFrames(port), 1);
    // With 10 pictures and 1 shown, min(16, 9) = 9 are waiting: the whole file is decoded, yet its
    // end must not be told.
    QTRY_COMPARE(library.bufferValue(port, VENDORPLAY_BUF_PICTURES),
                 std::min(ahead, m_clip.frames.size() - 1));
    // Leaves real time for an end told too early to arrive before the check for 0.
    QTest::qWait(20);
    QCOMPARE(ended.load(), 0);
    for (int shown = 2; shown <= m_clip.frames.size(); ++shown) {
        clock->advanceMs(41);
        QTRY_COMPARE(library.playedFrames(port), shown);
    }
    QTRY_COMPARE(ended.load(), 1);
    QCOMPARE(shownAtEnd.load(), m_clip.frames.size());
    QVERIFY(library.closeFile(port));
}

// Dropping the decoded pictures skips them; the shown one stays.
void VendorPlayCore::droppedPicturesAreSkipped()
{
    lumora::ScopedManualClock clock;
    QFile file("dropped.dav");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 36 pictures: 1 shown, 16 dropped and 16 decoded in their place make 33, so the file does not
    // run out during the refill.
    const tqavclip::Stream clip = makeClip(2 * ahead + 4);
    file.write(clip.bytes());
    file.close();
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    QVERIFY(library.openFile(port, "dropped.dav"));
    QVERIFY(library.play(port, 0));
    QTRY_COMPARE(library.bufferValue(port, VENDORPLAY_BUF_PICTURES), ahead);
    QCOMPARE(library.currentFrame(port), 0);
    QVERIFY(library.resetBuffer(port, VENDORPLAY_BUF_PICTURES));
    QCOMPARE(library.bufferValue(port, VENDORPLAY_BUF_DISPLAY), 1);
    QCOMPARE(library.currentFrame(port), 0);
    QTRY_COMPARE(library.bufferValue(port, VENDORPLAY_BUF_PICTURES), ahead);
    clock->advanceMs(41);
    QTRY_COMPARE(library.playedFrames(port), 2);
    // Picture 0 was shown and 1 to 16 were dropped, so 17 comes next. playedFrames counts only
    // what was shown and is just 2.
    QCOMPARE(library.currentFrame(port), ahead + 1);
    QVERIFY(library.closeFile(port));
}

// A seek drops all that was given and not yet shown: the bytes waiting, those the pipeline
// holds and the pictures decoded ahead. The shown picture stays, and the next one shown is
// the first of the new input.
void VendorPlayCore::seekDropsAllThatWasGiven()
{
    lumora::ScopedManualClock clock;
    const tqavclip::Stream clip = makeClip(20);
    korv::PlayerPort player(1, 0, vendorplay::AvPictureDecoder::create);
    // One block: the pipeline holds the frames beyond those decoded ahead.
    QVERIFY(decodesAhead(player, clip));
    bool lent = false;
    QCOMPARE(shownMd5(player, &lent), clip.clip.frameMd5[0]);

    // The input goes before the decoded pictures: in the other order, bytes still waiting could be
    // decoded into the room just made.
    player.resetInput();
    player.dropDecoded();
    QCOMPARE(player.queue().pictures, size_t(0));
    QCOMPARE(player.queue().bytes, size_t(0));
    // The second picture's time comes, and nothing of the old input is there to show.
    clock->advanceMs(41);
    // Gives a leftover picture real time to appear; without the wait the count of 1 could pass too
    // soon.
    QTest::qWait(50);
    QCOMPARE(player.stats().shown, uint64_t(1));
    QVERIFY(player.shownFrame());

    // The new position: the clip from its start, not its second picture.
    QVERIFY(player.inputData(clip.bytes().constData(), clip.bytes().size()));
    QTRY_COMPARE(player.stats().shown, uint64_t(2));
    // The first checksum again: the second one here would mean a picture of the old input had
    // survived.
    QCOMPARE(shownMd5(player, &lent), clip.clip.frameMd5[0]);
}

void VendorPlayCore::record()
{
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    QVERIFY(library.openStream(port, m_clip.header.constData(), 40, buffer));
    QCOMPARE(library.startRecord(port, "no-such-folder/rec.dav", 0), 0);
    // Succeeds right after the failed start, so a file that cannot be created must not leave the
    // port recording.
    QVERIFY(library.startRecord(port, "rec.dav", 0));
    QVERIFY(library.recording(port));
    QVERIFY(library.inputData(port, m_clip.bytes().constData(), m_clip.bytes().size()));
    // Recording began before the first input and is stopped before the file is read, so the file
    // can be compared with the clip byte for byte.
    QVERIFY(library.stopRecord(port));
    QCOMPARE(library.stopRecord(port), 0);
    QFile written("rec.dav");
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), m_clip.bytes());
}

void VendorPlayCore::tqSettings()
{
    VendorLibrary library;
    int port = -1;
    QVERIFY(library.getPort(&port));
    // Four different values, so that a setting stored in the wrong field shows up when they are
    // read back.
    QVERIFY(library.setTqSetting(port, VendorLibrary::StreamSetting, 7));
    QVERIFY(library.setTqSetting(port, VendorLibrary::AfterPlay, 255));
    QVERIFY(library.setTqSetting(port, VendorLibrary::IvsTrack, 1));
    QVERIFY(library.setTqSetting(port, VendorLibrary::FastOpenVideo, 2));
    const vendorplay::TqSettings settings = library.tqSettings(port);
    QCOMPARE(settings.streamSetting, 7);
    QCOMPARE(settings.afterPlay, 255);
    QCOMPARE(settings.ivsTrack, 1);
    QCOMPARE(settings.fastOpenVideo, 2);
    // The call fails by design and leaves its reason in lastError.
    QCOMPARE(library.notSupported(port), 0);
    QCOMPARE(library.lastError(port), int(VENDORPLAY_NOT_SUPPORTED));
    QVERIFY(library.setVolume(port, 1000));
    QCOMPARE(library.volume(port), 1000);
    QCOMPARE(library.setVolume(port, 70000), 0);
    QVERIFY(library.playSound(port, false));
    QVERIFY(library.stopSound());
}

QTEST_MAIN(VendorPlayCore)
#include "tst_vendorplay.moc"

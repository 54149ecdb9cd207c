// The three play adapters over the real vendor play libraries, offscreen: streams and ".dav"
// files played into windows and to the decode callback, pictures, controls and callbacks.

#include "PlayShimAdapter.h"
#include "TqavClip.h"

#include "nativewindow/VideoSurface.h"
#include "nativewindow/WindowRegistry.h"

#include <QFile>
#include <QImage>
#include <QtTest>

#include <ctime>
#include <map>
#include <mutex>

namespace {

// The values index adapters, kindNames and adapterFiles, and identityOf derives the callback
// identity from them, so the order here and in both name arrays has to stay the same.
enum Kind { Hik, Tq, Dh };
const char *const kindNames[] = {"Hik", "Tq", "Dh"};
const char *const adapterFiles[] = {"libHikPlayShim.so", "libTqPlayShim.so", "libDhPlayShim.so"};
constexpr int bufferSize = 2 * 1024 * 1024;

// Loaded once in initTestCase and shared by all the tests, so a test that leaves a port or a
// callback behind leaves it for the next one.
PlayShimAdapter adapters[3];

// The hash is taken inside the read callback, while the view is at hand, and only the resulting
// string leaves it. Both chroma planes share the stride in stride[1].
QString planesMd5(const nativewindow::VideoFrame &frame)
{
    QString sum;
    frame.pixels->read([&](const nativewindow::PlaneView &view) {
        sum = cliptest::pictureMd5(view.data, view.stride[0], view.stride[1], view.width,
                                   view.height);
    });
    return sum;
}

// What the decode and draw callbacks brought, by adapter identity and port.
struct Seen
{
    // Guards the three maps. The callbacks write them while the tests poll them, so both sides
    // take it for each access.
    std::mutex mutex;
    // MD5 sums in the order the pictures arrived, which lets a test compare the whole list and so
    // find a lost, repeated or swapped picture.
    std::map<std::pair<int, int>, QStringList> decodedMd5;
    std::map<std::pair<int, int>, int> drawn;
    std::map<std::pair<int, int>, int> ended;
};

// A function-local static is built on first use, and C++ makes that construction thread-safe, so
// it does not matter which thread calls first.
Seen &seen()
{
    static Seen s;
    return s;
}

// Takes a picture as three planes packed without padding, chroma halved in both directions and
// rounded up. For 5x3 the chroma planes are 3x2, so the size must be 15 + 2 * 6 = 27. A picture of
// another size is not recorded, and the waiting test then runs into its timeout.
void onDecode(int port, const char *data, int size, const PlaySDK_FrameInfo *record, int,
              int identity)
{
    const int w = record->width;
    const int h = record->height;
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    if (size != w * h + 2 * cw * ch)
        return;
    const uint8_t *y = reinterpret_cast<const uint8_t *>(data);
    // The chroma planes follow the luma directly: for 4x4 they start at offsets 16 and 20, and the
    // data ends at 24.
    const uint8_t *const planes[3] = {y, y + w * h, y + w * h + cw * ch};
    // Hashed before the lock is taken, so the mutex is held only for the append.
    const QString md5 = cliptest::pictureMd5(planes, w, cw, w, h);
    std::lock_guard<std::mutex> lock(seen().mutex);
    seen().decodedMd5[{identity, port}] << md5;
}

// Counts only calls that carry a nonzero drawing context; the context itself is not drawn into.
void onDraw(int port, intptr_t context, intptr_t, int identity)
{
    if (!context)
        return;
    std::lock_guard<std::mutex> lock(seen().mutex);
    ++seen().drawn[{identity, port}];
}

void onFileEnd(int port, intptr_t, int identity)
{
    std::lock_guard<std::mutex> lock(seen().mutex);
    ++seen().ended[{identity, port}];
}

// Gives 2 for Hik, 11 for Tq and 12 for Dh. The adapters may hand out the same port numbers, so
// the identity is what keeps their entries in Seen apart.
int identityOf(int kind)
{
    return kind == Hik ? 2 : 10 + kind;
}

// Pads with zero bytes to 16: "manufactory:" is 12 characters, so a one-digit kind leaves 3 bytes
// of padding. leftJustified does not cut, so a number of more than four digits would make the
// trailer longer.
QByteArray davTrailer(int vendorKind)
{
    return QByteArray("manufactory:" + QByteArray::number(vendorKind)).leftJustified(16, '\0');
}

} // namespace

// Qt Test runs initTestCase first, then the other slots in the order declared, each once per row
// of its _data function. The private helpers serve the slots: clip makes the input, window and
// openLive prepare the output, and feed joins the two.
class PlayShimOverVendorPlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void liveStreamIntoWindow_data();
    void liveStreamIntoWindow();
    void decodeCallbackPlanes_data();
    void decodeCallbackPlanes();
    void fileToItsEnd_data();
    void fileToItsEnd();
    void picturesAndAdjustments_data();
    void picturesAndAdjustments();
    void drawCallbacksOfTwoPorts_data();
    void drawCallbacksOfTwoPorts();
    void playingTime_data();
    void playingTime();
    void fullSourceBuffer();

private:
    const tqavclip::Stream &clip(cliptest::Format format, int frames = 10);
    std::unique_ptr<nativewindow::VideoSurface> window();
    int openLive(int kind, int window, int buffer = bufferSize);
    bool feed(int kind, int port, const tqavclip::Stream &stream, uint32_t seed);

    // Clips by the key built in clip(). References to std::map elements survive later insertions,
    // so the reference a test holds stays valid when another clip is added.
    std::map<int, tqavclip::Stream> m_clips;
};

// A failure here makes Qt Test skip all the other tests, so they may take the three adapters as
// loaded and initialised.
void PlayShimOverVendorPlay::initTestCase()
{
    const QString bin = QCoreApplication::applicationDirPath() + "/";
    for (int kind : {Hik, Tq, Dh}) {
        QVERIFY2(adapters[kind].load(bin + adapterFiles[kind]), dlerror());
        QCOMPARE(adapters[kind].PlaySDK_Init(identityOf(kind)), 1);
        // Registered once per adapter and not per port; the callbacks tell ports and adapters
        // apart by their port and identity arguments.
        adapters[kind].PlaySDK_SetGlobalDecCallBack(onDecode);
        adapters[kind].PlaySDK_SetGlobalFileEndCallBack(onFileEnd);
    }
}

const tqavclip::Stream &PlayShimOverVendorPlay::clip(cliptest::Format format, int frames)
{
    // Unique as long as a clip has fewer than 1000 frames; the 8-frame and 10-frame clips of one
    // format get keys that differ by 2.
    const int key = int(format) * 1000 + frames;
    auto found = m_clips.find(key);
    if (found == m_clips.end()) {
        tqavclip::Options options;
        options.format = format;
        options.frames = frames;
        // One second between frames makes the expected times simple: 8 frames span 7 seconds, and
        // the last of 10 frames is 9 seconds after the first.
        options.secondsPerFrame = 1;
        tqavclip::Stream stream;
        QString error;
        // QVERIFY returns without a value and cannot be used in a function that returns a
        // reference, so a clip that cannot be made ends the whole run.
        if (!tqavclip::makeStream(options, &stream, &error))
            qFatal("clip: %s", qPrintable(error));
        found = m_clips.emplace(key, stream).first;
    }
    return found->second;
}

std::unique_ptr<nativewindow::VideoSurface> PlayShimOverVendorPlay::window()
{
    auto surface = std::make_unique<nativewindow::VideoSurface>();
    surface->resize(320, 240);
    surface->show();
    // Returns null when the window is not exposed in time, so each caller checks the pointer
    // before it uses the handle.
    if (!QTest::qWaitForWindowExposed(surface.get()))
        return nullptr;
    return surface;
}

// Takes a port through its opening steps in order and gives -1 at the first that fails. A window
// of 0 plays without a picture on screen.
int PlayShimOverVendorPlay::openLive(int kind, int window, int buffer)
{
    PlayShimAdapter &a = adapters[kind];
    int port = -1;
    if (!a.PlaySDK_GetFreePort(&port, nullptr) || !a.PlaySDK_SetStreamOpenMode(port, 0, nullptr)
        || !a.PlaySDK_OpenStream(port, buffer, 1, nullptr)
        || !a.PlaySDK_Play(port, window, 0, nullptr))
        return -1;
    return port;
}

// The stream in random pieces with repeated headers; Hik gets the header in front of each.
bool PlayShimOverVendorPlay::feed(int kind, int port, const tqavclip::Stream &stream,
                                  uint32_t seed)
{
    const QVector<QByteArray> pieces = tqavclip::randomSplits(stream.bytes(), stream.header, seed);
    for (const QByteArray &piece : pieces) {
        const QByteArray block = kind == Hik ? stream.header + piece : piece;
        // The block lives only for this pass of the loop. A refused block is not tried again, so
        // the source buffer has to have room for what is not yet decoded.
        if (!adapters[kind].PlaySDK_InputData(port, block.constData(), block.size(), 0, nullptr))
            return false;
    }
    return true;
}

void PlayShimOverVendorPlay::liveStreamIntoWindow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("format");
    // Six rows, a codec pair for each adapter. The format travels as an int and is cast back in
    // the test, so the enum needs no metatype registration.
    for (int kind : {Hik, Tq, Dh}) {
        QTest::newRow(QByteArray(QByteArray(kindNames[kind]) + " H.264").constData())
            << kind << int(cliptest::Format::H264);
        QTest::newRow(QByteArray(QByteArray(kindNames[kind]) + " H.265").constData())
            << kind << int(cliptest::Format::H265);
    }
}

void PlayShimOverVendorPlay::liveStreamIntoWindow()
{
    QFETCH(int, kind);
    QFETCH(int, format);
    const tqavclip::Stream &stream = clip(cliptest::Format(format));
    auto surface = window();
    QVERIFY(surface);
    const int port = openLive(kind, surface->handle());
    QVERIFY(port >= 0);
    QVERIFY(feed(kind, port, stream, 7));
    // Waits until each frame has been played; only then is the picture in the window bound to be
    // the clip's last one.
    QTRY_COMPARE_WITH_TIMEOUT(adapters[kind].PlaySDK_GetPlayedFrames(port, nullptr),
                              stream.frames.size(), 20000);
    QTRY_VERIFY(surface->currentFrame());
    // Retried because the window may receive the last picture a little after the port has counted
    // it.
    QTRY_COMPARE(planesMd5(*surface->currentFrame()), stream.clip.frameMd5.last());
    // The grab below is compared with the current frame, so the converted picture must have caught
    // up with it first.
    QTRY_VERIFY(surface->convertedFrame() == surface->currentFrame());
    const QImage grab = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The expected image is scaled to the size of the grab, and both are brought to RGB32, so only
    // the pixels can make them differ.
    QCOMPARE(grab, nativewindow::toImage(*surface->currentFrame(), grab.size())
                       .convertToFormat(QImage::Format_RGB32));
    int width = 0;
    int height = 0;
    QVERIFY(adapters[kind].PlaySDK_GetPictureSize(port, &width, &height, nullptr));
    QCOMPARE(QSize(width, height), QSize(stream.width, stream.height));
    QVERIFY(adapters[kind].PlaySDK_Stop(port, nullptr));
    QVERIFY(adapters[kind].PlaySDK_CloseStream(port, nullptr));
    QVERIFY(adapters[kind].PlaySDK_ReleasePort(port, nullptr));
}

void PlayShimOverVendorPlay::decodeCallbackPlanes_data()
{
    liveStreamIntoWindow_data();
}

// Plays without a window and checks the pictures through onDecode alone, which files them under
// this adapter's identity and port.
void PlayShimOverVendorPlay::decodeCallbackPlanes()
{
    QFETCH(int, kind);
    QFETCH(int, format);
    const tqavclip::Stream &stream = clip(cliptest::Format(format));
    const int port = openLive(kind, 0);
    QVERIFY(port >= 0);
    QVERIFY(feed(kind, port, stream, 11));
    const std::pair<int, int> key(identityOf(kind), port);
    // The lambda runs anew at each try and holds the lock only to read the size. Holding it across
    // the wait would block onDecode, and the count could not grow.
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            std::lock_guard<std::mutex> lock(seen().mutex);
            return seen().decodedMd5[key].size();
        }(),
        stream.clip.frameMd5.size(), 20000);
    {
        std::lock_guard<std::mutex> lock(seen().mutex);
        QCOMPARE(seen().decodedMd5[key], stream.clip.frameMd5);
        // The adapter's next row may get the same port number and must start from an empty list.
        seen().decodedMd5.erase(key);
    }
    adapters[kind].PlaySDK_CloseStream(port, nullptr);
    adapters[kind].PlaySDK_ReleasePort(port, nullptr);
}

void PlayShimOverVendorPlay::fileToItsEnd_data()
{
    QTest::addColumn<int>("kind");
    for (int kind : {Hik, Tq, Dh})
        QTest::newRow(kindNames[kind]) << kind;
}

// Builds a ".dav" file from the header, the stream from byte 40 on in random pieces, and the
// trailer, then steps through it, seeks and plays to the end.
void PlayShimOverVendorPlay::fileToItsEnd()
{
    QFETCH(int, kind);
    const tqavclip::Stream &stream = clip(cliptest::Format::H264, 8);
    QByteArray bytes = stream.header;
    for (const QByteArray &piece : tqavclip::randomSplits(stream.bytes().mid(40), stream.header, 3))
        bytes += piece;
    bytes += davTrailer(3);
    // The kind is part of the name, so the rows do not overwrite each other's file.
    const QString path = QDir::current().absoluteFilePath(QString("clip%1.dav").arg(kind));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // QFile buffers its writes; without the close the library could open a file whose end is not
    // yet on disk.
    file.close();

    PlayShimAdapter &a = adapters[kind];
    auto surface = window();
    QVERIFY(surface);
    int port = -1;
    QVERIFY(a.PlaySDK_GetFreePort(&port, nullptr));
    QVERIFY(a.PlaySDK_OpenFile(port, QFile::encodeName(path).constData(), nullptr));
    // No function is passed here; the one that counts the end is onFileEnd, registered in
    // initTestCase.
    a.PlaySDK_SetFileEndCallBack(port, 0, nullptr);
    QCOMPARE(a.PlaySDK_GetFileTotalFrames(port, nullptr), 8);
    QCOMPARE(a.PlaySDK_GetFileTime(port, nullptr), 7);
    QVERIFY(a.PlaySDK_Play(port, surface->handle(), 0, nullptr));
    // Single steps forward, then one back. The play may show a picture or two of its own
    // before the first step reaches the port, so the steps count from where the first left.
    QVERIFY(a.PlaySDK_PlayOneByOne(port, nullptr));
    QTRY_VERIFY(a.PlaySDK_GetPlayedFrames(port, nullptr) >= 1);
    // Gives pictures already on their way time to be counted before the starting point is read.
    QTest::qWait(100);
    const int first = a.PlaySDK_GetPlayedFrames(port, nullptr);
    const int firstFrame = a.PlaySDK_GetCurrentFrameNum(port, nullptr);
    // Only 8 frames exist, so a start further on would leave too little room for the steps below.
    QVERIFY2(first <= 4, qPrintable(QString::number(first)));
    // Each step is waited for before the next is asked for, so two requests cannot merge into one
    // picture.
    for (int step = 1; step < 3; ++step) {
        QVERIFY(a.PlaySDK_PlayOneByOne(port, nullptr));
        QTRY_COMPARE(a.PlaySDK_GetPlayedFrames(port, nullptr), first + step);
    }
    // Frame numbers count from 0. If firstFrame is 1, the two steps lead to 3, the step back to 2,
    // and the window must then show frameMd5.at(2).
    QTRY_COMPARE(a.PlaySDK_GetCurrentFrameNum(port, nullptr), firstFrame + 2);
    QVERIFY(a.PlaySDK_PlayOneByOneBack(port, nullptr));
    QTRY_COMPARE(a.PlaySDK_GetCurrentFrameNum(port, nullptr), firstFrame + 1);
    QTRY_COMPARE(planesMd5(*surface->currentFrame()), stream.clip.frameMd5.at(firstFrame + 1));
    // Seek by position, then play to the end: the file-end callback once.
    QVERIFY(a.PlaySDK_SetPlayPos(port, 0.5f, nullptr));
    QVERIFY(a.PlaySDK_Play(port, surface->handle(), 0, nullptr));
    // The frames are a second apart, so the speed is raised to shorten the wait for the end.
    for (int i = 0; i < 4; ++i)
        a.PlaySDK_Fast(port, nullptr);
    const std::pair<int, int> key(identityOf(kind), port);
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            std::lock_guard<std::mutex> lock(seen().mutex);
            return seen().ended[key];
        }(),
        1, 20000);
    QTRY_COMPARE(planesMd5(*surface->currentFrame()), stream.clip.frameMd5.last());
    QCOMPARE(a.PlaySDK_GetPlayPos(port, nullptr), 1.0f);
    QVERIFY(a.PlaySDK_Stop(port, nullptr));
    QVERIFY(a.PlaySDK_CloseFile(port, nullptr));
    QVERIFY(a.PlaySDK_ReleasePort(port, nullptr));
    // A file that is no ".dav": refused with the vendor's error.
    QVERIFY(a.PlaySDK_GetFreePort(&port, nullptr));
    // The last argument receives the vendor's error code; calls whose code is of no interest pass
    // null.
    int error = 0;
    QCOMPARE(a.PlaySDK_OpenFile(port, "/nonexistent/x.dav", &error), 0);
    QCOMPARE(error, 5);
    a.PlaySDK_ReleasePort(port, nullptr);
}

void PlayShimOverVendorPlay::picturesAndAdjustments_data()
{
    fileToItsEnd_data();
}

void PlayShimOverVendorPlay::picturesAndAdjustments()
{
    QFETCH(int, kind);
    const tqavclip::Stream &stream = clip(cliptest::Format::H264);
    auto surface = window();
    QVERIFY(surface);
    PlayShimAdapter &a = adapters[kind];
    const int port = openLive(kind, surface->handle());
    QVERIFY(port >= 0);
    QVERIFY(feed(kind, port, stream, 5));
    // With every frame played no new picture replaces the current one, so the captures and the
    // window can be compared.
    QTRY_COMPARE(a.PlaySDK_GetPlayedFrames(port, nullptr), stream.frames.size());
    QTRY_VERIFY(surface->currentFrame());

    const QString bmp = QDir::current().absoluteFilePath(QString("shot%1.bmp").arg(kind));
    QVERIFY(a.PlaySDK_CapturePicture(port, QFile::encodeName(bmp).constData(), 1, nullptr));
    const QImage expected = nativewindow::toImage(*surface->currentFrame());
    // BMP keeps the pixels exactly and is compared whole; JPEG is lossy, so below only its size is
    // checked.
    QCOMPARE(QImage(bmp).convertToFormat(QImage::Format_RGB32),
             expected.convertToFormat(QImage::Format_RGB32));
    const QString jpeg = QDir::current().absoluteFilePath(QString("shot%1.jpg").arg(kind));
    QVERIFY(a.PlaySDK_CapturePicture(port, QFile::encodeName(jpeg).constData(), 2, nullptr));
    QCOMPARE(QImage(jpeg).size(), expected.size());

    // Colour: a brighter picture is shown at once.
    QVERIFY(a.PlaySDK_AdjustColor(port, 100, 64, 64, 64, nullptr));
    QTRY_COMPARE(surface->currentFrame()->colour.brightness, 100);
    int colour[4] = {};
    QVERIFY(a.PlaySDK_GetColor(port, &colour[0], &colour[1], &colour[2], &colour[3], nullptr));
    QCOMPARE(colour[0], 100);
    // Region 0: a crop in picture pixels.
    const PlaySDK_Rect rect = {0, 0, 160, 120};
    QVERIFY(a.PlaySDK_SetDisplayRegion(port, 0, &rect, surface->handle(), 1, nullptr));
    QTRY_COMPARE(surface->currentFrame()->crop, QRect(0, 0, 160, 120));
    // A null rectangle with the enable flag at 0 takes the crop away, and the frame's crop is a
    // null QRect again.
    QVERIFY(a.PlaySDK_SetDisplayRegion(port, 0, nullptr, surface->handle(), 0, nullptr));
    QTRY_COMPARE(surface->currentFrame()->crop, QRect());
    a.PlaySDK_CloseStream(port, nullptr);
    a.PlaySDK_ReleasePort(port, nullptr);
}

void PlayShimOverVendorPlay::drawCallbacksOfTwoPorts_data()
{
    fileToItsEnd_data();
}

void PlayShimOverVendorPlay::drawCallbacksOfTwoPorts()
{
    QFETCH(int, kind);
    const tqavclip::Stream &stream = clip(cliptest::Format::H264);
    auto first = window();
    auto second = window();
    QVERIFY(first && second);
    PlayShimAdapter &a = adapters[kind];
    // The ordinal adapters register their draw wrapper when the stream opens; the callback
    // is theirs already.
    if (kind != Hik)
        QVERIFY(a.PlaySDK_RigisterDrawFun(0, onDraw, 5, nullptr));
    const int one = openLive(kind, first->handle());
    const int two = openLive(kind, second->handle());
    QVERIFY(one >= 0 && two >= 0 && one != two);
    QVERIFY(a.PlaySDK_RigisterDrawFun(one, onDraw, 5, nullptr));
    QVERIFY(a.PlaySDK_RigisterDrawFun(two, onDraw, 5, nullptr));
    QVERIFY(feed(kind, one, stream, 1));
    QVERIFY(feed(kind, two, stream, 2));
    // Each call takes and releases the lock by itself, which the condition below relies on: it
    // calls twice, and std::mutex cannot be locked twice by one thread. The counts are not
    // cleared, but each row has an identity of its own.
    const auto drawn = [&](int port) {
        std::lock_guard<std::mutex> lock(seen().mutex);
        return seen().drawn[{identityOf(kind), port}];
    };
    QTRY_VERIFY_WITH_TIMEOUT(drawn(one) > 0 && drawn(two) > 0, 20000);
    for (int port : {one, two}) {
        a.PlaySDK_CloseStream(port, nullptr);
        a.PlaySDK_ReleasePort(port, nullptr);
    }
    // Removes the callback registered for port 0, so it does not stay in force for later tests.
    a.PlaySDK_RigisterDrawFun(0, nullptr, 0, nullptr);
}

void PlayShimOverVendorPlay::playingTime_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("zone");
    for (int kind : {Hik, Tq, Dh}) {
        QTest::newRow(QByteArray(QByteArray(kindNames[kind]) + " UTC").constData())
            << kind << QByteArray("UTC");
        QTest::newRow(QByteArray(QByteArray(kindNames[kind]) + " Kolkata").constData())
            << kind << QByteArray("Asia/Kolkata");
    }
}

void PlayShimOverVendorPlay::playingTime()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, zone);
    const tqavclip::Stream &stream = clip(cliptest::Format::H264);
    const int port = openLive(kind, 0);
    QVERIFY(port >= 0);
    QVERIFY(feed(kind, port, stream, 9));
    QTRY_COMPARE(adapters[kind].PlaySDK_GetPlayedFrames(port, nullptr), stream.frames.size());
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    // The C library takes up a changed TZ only through tzset, so it follows both changes of the
    // variable.
    tzset();
    const int64_t seconds = adapters[kind].PlaySDK_GetPlayingTime(port, nullptr);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the zone changed for later tests.
    qputenv("TZ", saved);
    tzset();
    // The last frame's own time, in UTC seconds, whatever the zone.
    QCOMPARE(seconds, int64_t(1767225600 + stream.frames.size() - 1));
    adapters[kind].PlaySDK_CloseStream(port, nullptr);
    adapters[kind].PlaySDK_ReleasePort(port, nullptr);
}

void PlayShimOverVendorPlay::fullSourceBuffer()
{
    // Paced and paused: the port holds its next picture and reads no further, so the
    // source buffer fills.
    const tqavclip::Stream &stream = clip(cliptest::Format::H264);
    const QByteArray bytes = stream.bytes();
    PlayShimAdapter &a = adapters[Tq];
    int port = -1;
    QVERIFY(a.PlaySDK_GetFreePort(&port, nullptr));
    QVERIFY(a.PlaySDK_SetStreamOpenMode(port, 1, nullptr));
    // Room for four whole clips, so the buffer fills after a few blocks.
    QVERIFY(a.PlaySDK_OpenStream(port, 4 * bytes.size(), 0, nullptr));
    QVERIFY(a.PlaySDK_Play(port, 0, 0, nullptr));
    QVERIFY(a.PlaySDK_Pause(port, 1, nullptr));
    // The first block is taken to decode the picture held; a slow start would otherwise
    // take it only after the buffer was found full, and make room again.
    QVERIFY(a.PlaySDK_InputData(port, bytes.constData(), bytes.size(), 0, nullptr));
    QTRY_COMPARE(a.PlaySDK_GetSourceBufferRemain(port, nullptr), 4 * bytes.size());
    int error = 0;
    // Starts at 1 for the block already taken. The limit of 100 ends the loop if the port never
    // refuses, and the check below tells that case from a real refusal.
    int accepted = 1;
    while (accepted < 100 && a.PlaySDK_InputData(port, bytes.constData(), bytes.size(), 0, &error))
        ++accepted;
    QVERIFY(accepted >= 3 && accepted < 100);
    QCOMPARE(error, 3); // buffer full
    // A block was refused, so less than one block of room must be left.
    QVERIFY(a.PlaySDK_GetSourceBufferRemain(port, nullptr) < bytes.size());
    QVERIFY(a.PlaySDK_Pause(port, 0, nullptr));
    bool fed = false;
    // QTRY_VERIFY evaluates its condition again after it has come true. The flag keeps the
    // accepted block from being sent a second time, which might be refused.
    QTRY_VERIFY_WITH_TIMEOUT(
        fed || (fed = a.PlaySDK_InputData(port, bytes.constData(), bytes.size(), 0, nullptr)),
        20000);
    QVERIFY(a.PlaySDK_CloseStream(port, nullptr));
    a.PlaySDK_ReleasePort(port, nullptr);
}

// The class with Q_OBJECT is declared in this .cpp, so the code moc generates for it has to be
// included after it.
QTEST_MAIN(PlayShimOverVendorPlay)
#include "tst_playshim_vendorplay.moc"

/*
 * Calls the methods of the CCommon facade one at a time and checks what reaches the engine behind
 * it: either one Korv_Proto_t record that the call posts, or a direct engine call logged as text.
 * A factory puts a WrapperEngine in place before the facade is created for each test or data row,
 * and both are taken down again afterwards. The two large tests are tables: a data function stores
 * a lambda with its expected outcome, and a short body runs the lambda and compares. The remaining
 * tests look at what a table row cannot show, such as block contents, state kept between calls,
 * threads, cut texts and logging. Static blocks and constants at the top are shared by the rows,
 * so their addresses and values must stay the same while the tests run.
 */
#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "FakeCoreEngine.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/LiveScreenManager.h"

#include "lumora/TextUtil.h"

#include <QFile>
#include <QSet>
#include <QtTest>

#include <cstring>
#include <functional>
#include <thread>

using facadetest::currentFake;
using facadetest::FakeCoreEngine;

// Fills the registry the time synchronisation reads.
struct DevManagerTestAccess
{
    // Replaces the whole map under the writer lock, so passing {} empties the registry again. The
    // registry is a process-wide singleton, so a test that fills it has to clear it for the tests
    // that follow.
    static void set(const QMap<int, DeviceInfo> &devices)
    {
        CDevManager *registry = CDevManager::instance();
        RecursiveReadWriteLock::Writer lock(registry->deviceLock);
        registry->m_devices = devices;
    }
};

namespace {

// The three device numbers are told apart by the fake's GetDeviceState. Rows that use kOffline and
// still expect a record therefore show a wrapper that does not require the device to be online.
constexpr int kOnline = 7;
constexpr int kOffline = 8;
constexpr int kUnknown = 9;
constexpr int kWindow = 55;
// Requester's value handed to calls that take one; it is expected back unchanged in the record's
// value field.
constexpr intptr_t kTag = 17;
// Rows expect these two times as seconds since 1970, with the text read as UTC. Midnight of
// 2024-01-02 is 1704153600 and 03:04:05 adds 11045 seconds, giving 1704164645; the end is 3600
// seconds later, 1704168245.
const QString kBegin = QStringLiteral("2024-01-02 03:04:05");
const QString kEnd = QStringLiteral("2024-01-02 04:04:05");
// The first and second texts of the decoder requests.
const QString kText = QStringLiteral("t");
// The same device as kOnline, given as text, so the helper device(r) yields the matching text1 for
// decoder rows too.
const QString kDecoder = QStringLiteral("7");

// Caller-owned blocks of the rows.
char g_block[64];
// Static storage matters for these blocks: a row's lambda runs after the data function has
// returned, and the record is compared by address, not by content.
float g_feature[8];
// The wrapper that sends this block also changes its channel_no, so a row sets that field inside
// its lambda, right before the call.
FaceServer_Device g_faceDevice;

// The fake engine with devices that are online, known but offline, or unknown, and a log of
// the direct calls with their arguments.
class WrapperEngine : public FakeCoreEngine
{
public:
    // One entry for each logged call, in call order. The tests compare the whole list, so an extra
    // or repeated engine call fails as well as a missing one.
    QStringList direct;
    // Returned by the calls that end in note(). The value 41 differs from the 0 and -1 that
    // wrappers return themselves, so a result of 41 means the engine's answer was passed through.
    int answer = 41;
    // Text and channel that GetSoundOwner hands out; a test fills them before the call.
    char ownerText[64] = {};
    int ownerChannel = 0;
    // Copy of the block last given to CreateNvrUser; the next call overwrites it, so a test saves
    // it in between.
    QByteArray nvrBlock;

    // Gives three outcomes: 0 with the flag set to 1 for device 7, 0 with the flag untouched for
    // device 8, and -1 for other ids. It does not call note(), so the online tests made by the
    // wrappers leave no trace in the log the rows compare.
    int GetDeviceState(const char *id, int *online, int *, int *, int *, int *) override
    {
        const QByteArray text(id);
        if (text == QByteArray::number(kOnline)) {
            *online = 1;
            return 0;
        }
        return text == QByteArray::number(kOffline) ? 0 : -1;
    }
    // Logs the channel as the engine receives it, which lets a row prove the shift from one-based
    // to zero-based: channel 1 shows up as 0.
    int OpenSound(const char *id, int channel, int playId) override
    {
        return note(QStringLiteral("OpenSound %1 %2 %3").arg(id).arg(channel).arg(playId));
    }
    int CloseSound() override { return note(QStringLiteral("CloseSound")); }
    int SetVolume(const char *id, int channel, int playId, int volume) override
    {
        return note(QStringLiteral("SetVolume %1 %2 %3 %4").arg(id).arg(channel).arg(playId)
                        .arg(volume));
    }
    // The volume is handed back through the pointer while the return value stays the common
    // answer, so the row can check the two separately.
    int GetVolume(const char *id, int channel, int playId, int *volume) override
    {
        *volume = 66;
        return note(QStringLiteral("GetVolume %1 %2 %3").arg(id).arg(channel).arg(playId));
    }
    int PlaybackFast(int id) override { return note(QStringLiteral("PlaybackFast %1").arg(id)); }
    int PlaybackStep(int id, int d) override
    {
        return note(QStringLiteral("PlaybackStep %1 %2").arg(id).arg(d));
    }
    int OpenLocalFile(int type, const char *path, int window) override
    {
        return note(QStringLiteral("OpenLocalFile %1 %2 %3").arg(type).arg(path).arg(window));
    }
    int LocalFileStep(int window, int d) override
    {
        return note(QStringLiteral("LocalFileStep %1 %2").arg(window).arg(d));
    }
    // Writes just the first of the four output values; the others keep whatever the caller put in
    // them.
    int GetChannelState(const char *id, int channel, int stream, int *live, int *, int *,
                        int *) override
    {
        *live = 1;
        return note(QStringLiteral("GetChannelState %1 %2 %3").arg(id).arg(channel).arg(stream));
    }
    // Copies all 64 bytes of ownerText, so the buffer behind id must hold at least 64. Only the id
    // text and the channel are written; the other outputs keep the caller's values.
    int GetSoundOwner(int *, int *, int *, char *id, int *channel, int *, int *) override
    {
        std::memcpy(id, ownerText, sizeof ownerText);
        *channel = ownerChannel;
        return note(QStringLiteral("GetSoundOwner"));
    }
    // Hands out a kind of 99 so that a row can tell whether this value finds its way back to the
    // facade's caller. The row expects that it does not.
    int GetVideoSize(int window, int *kind, int *width, int *height) override
    {
        *kind = 99;
        *width = 640;
        *height = 480;
        return note(QStringLiteral("GetVideoSize %1").arg(window));
    }
    int GetStreamFlux(int window, const char *id, int channel, int *stream, int *flux) override
    {
        *stream = 1;
        *flux = 2048;
        return note(QStringLiteral("GetStreamFlux %1 %2 %3").arg(window).arg(id).arg(channel));
    }
    // Reads 912 bytes from the pointer, so the caller's block must be at least that long. A copy
    // is kept because the block belongs to the wrapper and may be gone once the call returns. The
    // facade's delete operation arrives here too, told apart by the first byte of the block.
    int CreateNvrUser(const char *id, void *user) override
    {
        nvrBlock = QByteArray(static_cast<const char *>(user), 912);
        return note(QStringLiteral("CreateNvrUser %1").arg(id));
    }
    int SetAlarmVideoLocalAbility(const char *id, int enable) override
    {
        return note(QStringLiteral("SetAlarmVideoLocalAbility %1 %2").arg(id).arg(enable));
    }
    // The pointer is both input and output. The requested value is saved before 5 is written over
    // it; otherwise the log would show 5 in place of what the facade asked for.
    int PauseAlarmVideo(const char *id, int channel, int *pause) override
    {
        const int asked = *pause;
        *pause = 5;
        return note(QStringLiteral("PauseAlarmVideo %1 %2 %3").arg(id).arg(channel).arg(asked));
    }
    // Logs 1 if the pointer is g_block itself and 0 otherwise, which shows that the facade passes
    // the caller's block on and does not send a copy.
    int SetNvrConfig(const char *id, void *config) override
    {
        return note(QStringLiteral("SetNvrConfig %1 %2").arg(id).arg(config == g_block));
    }
    int SaveFacePicture(int session, const char *faceId, FaceTargetInfo *) override
    {
        return note(QStringLiteral("SaveFacePicture %1 %2").arg(session).arg(faceId));
    }
    // Writes the first and the last output value, so the row can check both ends of the long
    // argument list.
    int GetPlayState(int kind, int id, int *playing, int *, int *, int *, int *,
                     int *stream) override
    {
        *playing = 1;
        *stream = 1;
        return note(QStringLiteral("GetPlayState %1 %2").arg(kind).arg(id));
    }
    // The result is a bool, so note() is called for its log entry alone and its 41 is dropped.
    bool SeekLocalFile(int window, float position) override
    {
        note(QStringLiteral("SeekLocalFile %1 %2").arg(window).arg(double(position)));
        return true;
    }
    // 0.25 has an exact binary form, so the row can multiply by 100 and compare with the integer
    // 25 without a rounding error.
    float GetLocalFilePos(int window) override
    {
        note(QStringLiteral("GetLocalFilePos %1").arg(window));
        return 0.25f;
    }
    int GetLocalFileTotalTime(int window) override
    {
        return note(QStringLiteral("GetLocalFileTotalTime %1").arg(window));
    }

private:
    // Appends the text and returns the current answer. A test that changes answer thus changes the
    // result of the later calls that return note() directly.
    int note(const QString &call)
    {
        direct.append(call);
        return answer;
    }
};

// Valid while the fake in place was made by installWrapperEngine, since the cast is not checked at
// run time. A null pointer stays null through the cast, which is what init() relies on to notice
// that no engine was created.
WrapperEngine *engine()
{
    return static_cast<WrapperEngine *>(currentFake());
}

// Has to run before the facade is created with CCommon::instance(), because the create callback is
// what makes the fake and publishes it through currentFake(). The init and uninit callbacks do
// nothing but report success with 0.
void installWrapperEngine()
{
    CCommon::EngineFactory factory;
    factory.init = [] { return 0; };
    factory.create = []() -> ICoreEngine * {
        currentFake() = new WrapperEngine;
        return currentFake();
    };
    // The shared pointer is cleared before the object is deleted, so engine() yields null
    // afterwards and not a dangling address. The comparison keeps a different, newer fake from
    // being forgotten by mistake.
    factory.destroy = [](ICoreEngine *e) {
        if (e == currentFake())
            currentFake() = nullptr;
        delete e;
        return 0;
    };
    factory.uninit = [] { return 0; };
    CCommon::setEngineFactory(factory);
}

// Zeroes the whole record first. Fields a row does not mention are thereby expected to be 0, and
// the text arrays can be compared to their last byte.
Korv_Proto_t blank(int id)
{
    Korv_Proto_t r;
    std::memset(&r, 0, sizeof r);
    r.id = id;
    return r;
}

// Clears the field and then copies raw bytes, including any NUL in the middle, which the login
// rows need for their two-part text. The field size N comes from the array type and is not checked
// against the input, so bytes must hold at most N.
template <size_t N>
void put(char (&field)[N], const QByteArray &bytes)
{
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

// The values 9, 8 and 7 are chosen to stand out: the 503 row expects the wrapper to replace them
// with 2, 1 and 1, while rows such as 510 and 809 expect them untouched. The times equal kBegin
// and kEnd. Zeroing first also gives padding bytes a known value, since the segment is compared
// byte by byte as part of text3.
RecordAttribute segment()
{
    RecordAttribute s;
    std::memset(&s, 0, sizeof s);
    s.mode = 9;
    s.kind = 8;
    s.recordType = 7;
    s.startTime = 1704164645;
    s.stopTime = 1704168245;
    lumora::copyText(s.fileName, "clip-1");
    return s;
}

// Lays the object's bytes at the start of a 768-byte text field and leaves the rest zero, as the
// expected records carry a segment. The type must be trivially copyable and no larger than 768
// bytes.
template <typename T>
void putBlock(char (&field)[768], const T &block)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, &block, sizeof block);
}


// Wrapping the function in a named type lets it be registered as a metatype and used as a data
// column. Lambdas around wrappers without a result return 0 to fit the signature.
struct Call
{
    std::function<int(CCommon &)> run;
};

// The one record a row expects; `anyBlock` for a block the wrapper allocates itself.
struct Expect
{
    // With false, the test demands that no record was posted, and ignores record, sync and the
    // block flags.
    bool posts = false;
    Korv_Proto_t record{};
    // The synchronous flag the engine must have been given with the post: 1 if the wrapper waits
    // for the engine, 0 if it does not.
    int sync = 0;
    bool anyBlock = false;
    bool blockFreed = false;  // by the wrapper, once its synchronous post has returned
    // While this is false the wrapper's return value is not looked at. Rows for calls without a
    // result leave it off, as their lambda supplies the 0 itself.
    bool checkResult = false;
    int result = 0;
};

} // namespace

// The registrations must stand at global scope, because the macro specialises a template of Qt's.
// The unnamed namespace is closed before them and opened again after them for that reason.
// addColumn and QFETCH do not compile for these types without them.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Expect)

namespace {

// Expects variables called actual and expected in the enclosing function. A failed QVERIFY2
// returns from that function, so the comparison stops at the first field that differs, and the
// function that called it still runs on.
#define FIELD_EQ(name)                                                                         \
    QVERIFY2(actual.name == expected.name, "field " #name " differs")
// Compares the full array, not just the text up to the first NUL, so leftover bytes behind a short
// text are found. The failure message prints up to that NUL, so two texts that look equal in it
// can still differ further on.
#define TEXT_EQ(name)                                                                          \
    QVERIFY2(std::memcmp(actual.name, expected.name, sizeof actual.name) == 0,                 \
             qPrintable(QStringLiteral("field " #name ": \"%1\"")                              \
                            .arg(QString::fromLocal8Bit(actual.name))))

// Compares field by field so that a failure names the field. This also leaves padding between the
// fields out of the comparison.
void compareRecord(const Korv_Proto_t &actual, const Korv_Proto_t &expected, bool anyBlock)
{
    FIELD_EQ(id);
    FIELD_EQ(value);
    FIELD_EQ(result);
    FIELD_EQ(count);
    // A block allocated by the wrapper has an address the row cannot know, so being non-null is
    // enough. QVERIFY2 expands to a single statement, which is why the else still binds correctly
    // without braces.
    if (anyBlock)
        QVERIFY2(actual.rects, "field rects: no block");
    else
        FIELD_EQ(rects);
    FIELD_EQ(faces);
    FIELD_EQ(hits);
    FIELD_EQ(param1);
    FIELD_EQ(param2);
    FIELD_EQ(param3);
    FIELD_EQ(param4);
    TEXT_EQ(text1);
    TEXT_EQ(text2);
    TEXT_EQ(text3);
}

// Starts from a blank record and lets the row fill in what differs from zero. The return value is
// not checked unless returns() is wrapped around it.
Expect posted(int id, std::function<void(Korv_Proto_t &)> fill, int sync = 0)
{
    Expect e;
    e.posts = true;
    e.record = blank(id);
    fill(e.record);
    e.sync = sync;
    return e;
}

// For a block that outlives the call: the receiver of the record owns it, and since the fake does
// not free it, the table test does.
Expect allocates(Expect e)
{
    e.anyBlock = true;
    return e;
}

// For a block the wrapper frees after a synchronous post. The pointer in the recorded copy is
// dangling by then; it may be tested for null but must not be read or freed again.
Expect allocatesAndFrees(Expect e)
{
    e.anyBlock = true;
    e.blockFreed = true;
    return e;
}

// Adds a check of the return value to an expectation built by another helper, so the two parts can
// be combined freely.
Expect returns(Expect e, int result)
{
    e.checkResult = true;
    e.result = result;
    return e;
}

// For calls that must be refused with a known result, such as -1 for an offline device.
Expect nothing(int result)
{
    Expect e;
    e.checkResult = true;
    e.result = result;
    return e;
}

// For refused calls whose result does not matter or does not exist; the default Expect already
// demands that nothing is posted.
Expect nothing()
{
    return Expect();
}

// Records carry the device number as decimal text in text1, so device 7 becomes "7". The few rows
// that expect it elsewhere, such as 403 and 905, do not use this helper.
void device(Korv_Proto_t &r, int id = kOnline)
{
    put(r.text1, QByteArray::number(id));
}

// The port and manufactory values can be followed into the login record: 8000 arrives in count and
// 3 in param1. Name and password share text2, and the device number goes to text3 because text1 is
// taken by the address.
DeviceInfo loginRecord()
{
    DeviceInfo d;
    d.deviceId = kOnline;
    d.ip = QStringLiteral("10.0.0.2");
    d.port = 8000;
    d.user = QStringLiteral("admin");
    d.passwd = QStringLiteral("pw-42");
    d.manufactory = 3;
    d.addingMode = 1;
    d.devclass = 1;
    return d;
}

QString capturedLog;

// A Qt message handler is a plain function pointer and cannot carry state, so the text is gathered
// in a variable outside. While it is installed the messages are not printed.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog += message + QLatin1Char('\n');
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data supplies the rows for the slot
// of the same name without that ending, and init() and cleanup() run around each row. State kept
// by the facade therefore does not pass from one row to the next.
class WrappersTest : public QObject
{
    Q_OBJECT

private:
    // Replaced for each row, so it must not be kept or used across tests.
    CCommon *facade = nullptr;

    // Wraps the lambda in Call so that the streamed type matches the column declared with
    // addColumn; a bare lambda would not.
    void row(const char *name, std::function<int(CCommon &)> run, const Expect &expect)
    {
        QTest::newRow(name) << Call{std::move(run)} << expect;
    }

private slots:
    // The settings file is removed from the working directory so that a row starts without one.
    // The factory is set before instance() is called, and the last check confirms that creating
    // the facade really produced the fake.
    void init()
    {
        QFile::remove(QStringLiteral("config.ini"));
        installWrapperEngine();
        facade = CCommon::instance();
        QVERIFY(engine());
    }
    // The facade is destroyed first, while the factory with its destroy callback is still set.
    // Clearing the factory earlier would take that callback away before the engine is released.
    void cleanup()
    {
        CCommon::destroyInstance();
        AlarmSubscribeManage::destroyInstance();
        CCommon::setEngineFactory({});
        facade = nullptr;
    }

    void wrapperPostsItsRecord_data();
    void wrapperPostsItsRecord();
    void splitCodeRounding_data();
    void splitCodeRounding();
    void modeBlocksTravelWithTheRequest();
    void secondDeviceSearchPostsNothing();
    void liveVideosAreTracked();
    void wrapperPostsFromAWorkerThread();
    void timeSyncPostsOnePerDeviceInIdOrder();
    void faceDeviceChannelTurnsZeroBased();
    void boundedTextsCutOnACharacter();
    void pathsKeepTheirCharacters();
    void noPasswordReachesTheLog();
    void directOperationsPassTheirArguments_data();
    void directOperationsPassTheirArguments();
    void soundOwnerConvertsTheEngineAnswer();
    void nvrUserBlock();
    void withoutEngineNothingIsPosted();
};

// Row names start with the id of the expected record. A row lists just the non-zero fields, so an
// argument that leaks into another field fails too. Channels are given one-based and expected
// zero-based. Starting operations are paired with offline rows that expect -1, whereas stops for
// live view, recording and talk are run with the offline device and must still go out.
void WrappersTest::wrapperPostsItsRecord_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<Expect>("expect");

    // Static, because the lambdas run after this function has returned. They can also name the
    // static objects without capturing them.
    static PLAYDATA play;
    play.hwnd = kWindow;
    static const RecordAttribute seg = segment();
    static const CUS_RECT rect{1, 2, 3, 4};
    void *const block = g_block;
    // 300 bytes fit neither an ordinary text field, which holds 255, nor its terminating NUL.
    // Lambdas capture this array by copy, since it is a local variable.
    const QByteArray tooLong(300, 'x');

    // Channel 3 arrives as count 2 and the second argument as result. The last two arguments, 0
    // and 12, do not appear in the record; the group number is kept on the facade's side, as
    // liveVideosAreTracked shows.
    row("201 live start", [](CCommon &c) { return c.StartRealPlay(&play, 1, 3, kOnline, 0, 12); },
        returns(posted(201, [](Korv_Proto_t &r) {
            r.result = 1; r.count = 2; r.param1 = kWindow; device(r);
        }), 0));
    row("201 offline device",
        [](CCommon &c) { return c.StartRealPlay(&play, 1, 3, kOffline, 0, 12); }, nothing(-1));
    row("201 unknown device",
        [](CCommon &c) { return c.StartRealPlay(&play, 1, 3, kUnknown, 0, 12); }, nothing(-1));
    row("203 live stop, synchronous",
        [](CCommon &c) { return c.StopRealPlay(kWindow, 1, 3, kOffline, 0); },
        returns(posted(203, [](Korv_Proto_t &r) {
            r.result = 1; r.count = 2; r.param1 = kWindow; device(r, kOffline);
        }, 1), 0));
    // Here the last argument decides about waiting: 1 gives a synchronous post, while the 207 row
    // passes 0 and expects an asynchronous one.
    row("206 record start",
        [](CCommon &c) { return c.StartRealRecord(2, 1, kOnline, QStringLiteral("/rec"), 60, 1); },
        returns(posted(206, [](Korv_Proto_t &r) {
            r.result = 1; r.param1 = 1; r.param2 = 60; device(r); put(r.text2, "/rec");
        }, 1), 0));
    row("206 offline device",
        [](CCommon &c) {
            return c.StartRealRecord(2, 1, kOffline, QStringLiteral("/rec"), 60, 1);
        },
        nothing(-1));
    // A directory that does not fit is refused, not cut. A shortened path would name a different
    // place on disk.
    row("206 directory too long",
        [tooLong](CCommon &c) {
            return c.StartRealRecord(2, 1, kOnline, QString::fromLatin1(tooLong), 60, 1);
        },
        nothing(-1));
    row("207 record stop", [](CCommon &c) { return c.StopRealRecord(2, 1, kOffline, 0); },
        returns(posted(207, [](Korv_Proto_t &r) {
            r.result = 1; r.param1 = 1; device(r, kOffline);
        }), 0));
    row("208 snapshot, channel 1 is 0",
        [](CCommon &c) {
            return c.CapturePicture(1, 1, play, kOnline, QStringLiteral("/snap.jpg"));
        },
        returns(posted(208, [](Korv_Proto_t &r) {
            r.result = 0; r.count = 1; r.param1 = kWindow; device(r); put(r.text2, "/snap.jpg");
        }), 0));
    // The shift by one is applied without a lower limit, so channel 0 is sent as -1. The alarm
    // recording rows behave differently and refuse channel 0.
    row("208 channel 0 is -1",
        [](CCommon &c) { return c.CapturePicture(0, 0, play, kOnline, QStringLiteral("/s.jpg")); },
        posted(208, [](Korv_Proto_t &r) {
            r.result = -1; r.param1 = kWindow; device(r); put(r.text2, "/s.jpg");
        }));
    row("208 offline device",
        [](CCommon &c) {
            return c.CapturePicture(1, 0, play, kOffline, QStringLiteral("/s.jpg"));
        },
        nothing(-1));
    row("208 path of 300 bytes",
        [tooLong](CCommon &c) {
            return c.CapturePicture(1, 0, play, kOnline, QString::fromLatin1(tooLong));
        },
        nothing(-1));
    // The seventh argument selects the record: 0 posts 219 for the live picture, 1 posts 515 for
    // playback. Both are synchronous although the last argument is 0, since the wrapper frees its
    // copy of the rectangle right after the post.
    row("219 live zoom",
        [](CCommon &c) {
            return c.SetDisplayRegion(1, 1, kOnline, kWindow, kWindow, &rect, 0, 0);
        },
        allocatesAndFrees(posted(219, [](Korv_Proto_t &r) {
            r.result = 1; r.count = 1; r.param1 = kWindow; r.param2 = kWindow; device(r);
        }, 1)));
    row("515 playback zoom",
        [](CCommon &c) { return c.SetDisplayRegion(0, 1, kOnline, kWindow, 3, &rect, 1, 0); },
        allocatesAndFrees(posted(515, [](Korv_Proto_t &r) {
            r.count = 1; r.param1 = kWindow; r.param2 = 3; device(r);
        }, 1)));
    row("219 offline device",
        [](CCommon &c) {
            return c.SetDisplayRegion(1, 1, kOffline, kWindow, kWindow, &rect, 0, 0);
        },
        nothing(-1));
    // text2 holds the name, a NUL and the password: 5 + 1 + 5 = 11 bytes. The length is given
    // explicitly because a QByteArray built from the bare literal would end at that NUL. The
    // boolean arrives inverted: false gives param3 = 1 and true gives 0.
    row("401 login", [](CCommon &c) { c.LoginDevice(loginRecord(), false); return 0; },
        posted(401, [](Korv_Proto_t &r) {
            r.result = 1; r.count = 8000; r.param1 = 3; r.param2 = 1; r.param3 = 1;
            put(r.text1, "10.0.0.2"); put(r.text2, QByteArray("admin\0pw-42", 11));
            put(r.text3, "7");
        }));
    row("401 login, flag set", [](CCommon &c) { c.LoginDevice(loginRecord(), true); return 0; },
        posted(401, [](Korv_Proto_t &r) {
            r.result = 1; r.count = 8000; r.param1 = 3; r.param2 = 1; put(r.text1, "10.0.0.2");
            put(r.text2, QByteArray("admin\0pw-42", 11)); put(r.text3, "7");
        }));
    row("401 empty password: name, NUL, NUL",
        [](CCommon &c) {
            DeviceInfo d = loginRecord(); d.passwd.clear(); c.LoginDevice(d, true); return 0;
        },
        posted(401, [](Korv_Proto_t &r) {
            r.result = 1; r.count = 8000; r.param1 = 3; r.param2 = 1; put(r.text1, "10.0.0.2");
            put(r.text2, "admin"); put(r.text3, "7");
        }));
    // The limit applies to the joined text: 5 bytes of name, the NUL and 250 bytes of password
    // make 256, one more than the 255 that fit. The password alone would have fitted.
    row("401 user NUL password over 255 bytes",
        [tooLong](CCommon &c) {
            DeviceInfo d = loginRecord(); d.passwd = QString::fromLatin1(tooLong.left(250));
            c.LoginDevice(d, true); return 0;
        },
        nothing());
    row("401 address too long",
        [tooLong](CCommon &c) {
            DeviceInfo d = loginRecord(); d.ip = QString::fromLatin1(tooLong);
            c.LoginDevice(d, true); return 0;
        },
        nothing());
    row("402 modify", [](CCommon &c) { c.ModifyDevice(loginRecord()); return 0; },
        posted(402, [](Korv_Proto_t &r) {
            r.result = 1; r.count = 8000; r.param1 = 3; r.param2 = 1; put(r.text1, "10.0.0.2");
            put(r.text2, QByteArray("admin\0pw-42", 11)); put(r.text3, "7");
        }));
    // This record names the device in text2 and leaves text1 empty, unlike the rows that use
    // device().
    row("403 logout by the second text", [](CCommon &c) { c.LogoutDevice(kOnline, 2); return 0; },
        posted(403, [](Korv_Proto_t &r) { r.result = 2; put(r.text2, "7"); }));
    row("414 device search", [](CCommon &c) { return int(c.StartDeviceSearch(3)); },
        returns(posted(414, [](Korv_Proto_t &r) { r.result = 3; }), 1));
    // Two small numbers share result: 1 * 65536 + 2 = 65538, the first argument in the upper half
    // and the second in the lower. The channel 3 is sent as count 2, and the query goes out
    // although the device is offline.
    row("501 record query",
        [](CCommon &c) {
            return c.QueryRecordFile(1, 2, 3, kBegin, kEnd, kOffline, QStringLiteral("card"), 1);
        },
        returns(posted(501, [](Korv_Proto_t &r) {
            r.result = 65538; r.count = 2; r.param1 = 1704164645; r.param2 = 1704168245;
            r.param3 = 1; device(r, kOffline); put(r.text2, "card");
        }), 0));
    // A time that cannot be parsed is sent as -1 and the query is posted all the same. The face
    // history query in the 806 rows refuses an empty time instead.
    row("501 unparsable time, flag 0",
        [](CCommon &c) {
            return c.QueryRecordFile(0, 1, 1, QStringLiteral("yesterday"), kEnd, kOnline,
                                     QString(), 0);
        },
        posted(501, [](Korv_Proto_t &r) {
            r.result = 1; r.param1 = -1; r.param2 = 1704168245; device(r);
        }));
    row("502 close playback", [](CCommon &c) { return c.ClosePlayback(kOffline, 2, 4); },
        returns(posted(502, [](Korv_Proto_t &r) {
            r.result = 1; r.param1 = 4; device(r, kOffline);
        }, 1), 0));
    // The wrapper sends a changed copy of the segment: mode 9 becomes 2, kind 8 becomes 1 and
    // recordType 7 becomes 1, while the times and the file name stay. The download rows expect the
    // segment unchanged.
    row("503 playback by time",
        [](CCommon &c) { return c.StartPlayback(kWindow, 2, kOnline, seg, 4); },
        returns(posted(503, [](Korv_Proto_t &r) {
            r.result = 1; r.param1 = kWindow; r.param2 = 4; device(r);
            RecordAttribute s = segment(); s.mode = 2; s.kind = 1; s.recordType = 1;
            putBlock(r.text3, s);
        }), 0));
    row("503 offline device",
        [](CCommon &c) { return c.StartPlayback(kWindow, 2, kOffline, seg, 4); }, nothing(-1));
    row("504 pause playback", [](CCommon &c) { return c.PausePlayback(2, kWindow, kOnline, 4); },
        posted(504, [](Korv_Proto_t &r) {
            r.result = 1; r.param1 = kWindow; r.param2 = 4; device(r);
        }, 1));
    row("504 offline device",
        [](CCommon &c) { return c.PausePlayback(2, kWindow, kUnknown, 4); }, nothing(-1));
    row("505 stop playback", [](CCommon &c) { return c.StopPlayback(kOnline, 2, kWindow, 1, 4); },
        posted(505, [](Korv_Proto_t &r) {
            r.result = 1; r.param1 = kWindow; r.param2 = 4; device(r);
        }, 1));
    row("505 offline device",
        [](CCommon &c) { return c.StopPlayback(kOffline, 2, kWindow, 1, 4); }, nothing(-1));
    row("506 seek playback", [](CCommon &c) { return c.SeekPlayback(kOnline, kWindow, 2, 300); },
        posted(506, [](Korv_Proto_t &r) {
            r.result = 1; r.param1 = kWindow; r.param2 = 300; device(r);
        }));
    row("506 offline device",
        [](CCommon &c) { return c.SeekPlayback(kOffline, kWindow, 2, 300); }, nothing(-1));
    row("508 save playback",
        [](CCommon &c) { c.SavePlaybackAs(99, 5, QStringLiteral("/save.mp4")); return 0; },
        posted(508, [](Korv_Proto_t &r) {
            r.param1 = 99; r.param2 = 5; put(r.text1, "/save.mp4");
        }));
    row("509 stop saving", [](CCommon &c) { c.StopDownload(99); return 0; },
        posted(509, [](Korv_Proto_t &r) { r.param1 = 99; }));
    row("510 download by time",
        [](CCommon &c) {
            c.DownloadByTime(kOffline, 2, seg, QStringLiteral("/dl.mp4"), 6); return 0;
        },
        posted(510, [](Korv_Proto_t &r) {
            r.count = 1; r.param1 = 6; device(r, kOffline); put(r.text2, "/dl.mp4");
            putBlock(r.text3, segment());
        }));
    row("511 stop download", [](CCommon &c) { c.DownloadRecordFile(kOffline, 2, seg); return 0; },
        posted(511, [](Korv_Proto_t &r) {
            r.count = 1; device(r, kOffline); putBlock(r.text3, segment());
        }, 1));
    row("517 playback snapshot",
        [](CCommon &c) {
            return c.CapturePlaybackPicture(kOnline, 2, kWindow, QStringLiteral("/p.jpg"), 4);
        },
        posted(517, [](Korv_Proto_t &r) {
            r.result = 1; r.param1 = kWindow; r.param2 = 4; device(r); put(r.text2, "/p.jpg");
        }));
    row("517 offline device",
        [](CCommon &c) {
            return c.CapturePlaybackPicture(kOffline, 2, kWindow, QStringLiteral("/p.jpg"), 4);
        },
        nothing(-1));
    row("601 ptz", [](CCommon &c) { return c.PtzControl(kOffline, 21, 2, 5, 1); },
        posted(601, [](Korv_Proto_t &r) {
            r.result = 21; r.count = 1; r.param1 = 5; r.param2 = 1; device(r, kOffline);
        }));
    // The negative last argument must reach param3 with its sign, so it may not pass through an
    // unsigned or packed field on the way.
    row("602 ptz lens, 64-bit value",
        [](CCommon &c) { c.PtzControlEx(kOnline, 2, 11, 3, 4, -5); return 0; },
        posted(602, [](Korv_Proto_t &r) {
            r.result = 11; r.count = 1; r.param1 = 3; r.param2 = 4; r.param3 = -5; device(r);
        }));
    row("603 preset",
        [](CCommon &c) { c.GotoPreset(kOnline, 2, 39, QStringLiteral("door"), 6); return 0; },
        posted(603, [](Korv_Proto_t &r) {
            r.result = 39; r.count = 1; r.param1 = 6; device(r); put(r.text2, "door");
        }));
    row("603 preset name too long",
        [tooLong](CCommon &c) {
            c.GotoPreset(kOnline, 2, 39, QString::fromLatin1(tooLong), 6); return 0;
        },
        nothing());
    row("607 3D position", [](CCommon &c) { c.Ptz3DPosition(kOnline, 2, 1, 100, 200); return 0; },
        posted(607, [](Korv_Proto_t &r) {
            r.result = 1; r.count = 1; r.param1 = 100; r.param2 = 200; device(r);
        }));
    // The flag is sent inverted, as in the login record: false gives param1 = 1 here, and the 610
    // row with true expects 0.
    row("609 line scan, flag false",
        [](CCommon &c) { c.PtzLineScan(kOnline, 2, 3, false); return 0; },
        posted(609, [](Korv_Proto_t &r) { r.result = 3; r.count = 1; r.param1 = 1; device(r); }));
    row("610 track, flag true",
        [](CCommon &c) { c.PtzLocus(kOnline, 2, 4, QStringLiteral("track"), 2, true); return 0; },
        posted(610, [](Korv_Proto_t &r) {
            r.result = 4; r.count = 1; r.param2 = 2; device(r); put(r.text2, "track");
        }));
    row("701 talk", [](CCommon &c) { return c.StartTalk(kOnline, 1, 2); },
        returns(posted(701, [](Korv_Proto_t &r) { r.result = 1; r.count = 1; device(r); }), 0));
    row("701 offline device", [](CCommon &c) { return c.StartTalk(kOffline, 1, 2); }, nothing(-1));
    row("702 talk stop", [](CCommon &c) { return c.StopTalk(kOffline, 2); },
        posted(702, [](Korv_Proto_t &r) { r.count = 1; device(r, kOffline); }));
    row("802 alarm output 1 is 0", [](CCommon &c) { return c.ControlAlarmOutput(1, 1, kOffline); },
        posted(802, [](Korv_Proto_t &r) { r.count = 1; device(r, kOffline); }));
    // Two fields are packed with factor 65536: 3 * 65536 + 1 = 196609 in result and 20 * 65536 + 1
    // = 1310721 in count. The -2 travels alone in param4, where its sign is kept.
    row("806 face history",
        [](CCommon &c) {
            return c.QueryIntelCompare(3, QStringLiteral("name"), kBegin, kEnd, 1, 20, -2, 1);
        },
        returns(posted(806, [](Korv_Proto_t &r) {
            r.result = 3 * 65536 + 1; r.count = 20 * 65536 + 1; r.param1 = 1704164645;
            r.param2 = 1704168245; r.param3 = 1; r.param4 = -2; put(r.text2, "name");
        }, 1), 0));
    row("806 empty time",
        [](CCommon &c) {
            return c.QueryIntelCompare(3, QString(), QString(), kEnd, 1, 20, 0, 1);
        },
        nothing(-1));
    // The caller's own block is sent by address for the engine to work with, so it must stay valid
    // after the call. A negative index or a null block is stopped before the post.
    row("808 fetch history", [block](CCommon &c) { c.FetchCompareHistory(2, block); return 0; },
        posted(808, [block](Korv_Proto_t &r) { r.rects = block; r.param1 = 2; }));
    row("808 negative index",
        [block](CCommon &c) { c.FetchCompareHistory(-1, block); return 0; }, nothing());
    row("808 null block",
        [](CCommon &c) { c.FetchCompareHistory(2, nullptr); return 0; }, nothing());
    // The device comes as text here and goes into text1 as it stands. Channel 0 and window 0 are
    // both refused, and nothing is posted for them.
    row("809 alarm record",
        [](CCommon &c) {
            c.StartAlarmRecord(QStringLiteral("7"), 2, kWindow, seg, kTag); return 0;
        },
        posted(809, [](Korv_Proto_t &r) {
            r.value = kTag; r.result = 1; r.param1 = kWindow; device(r);
            putBlock(r.text3, segment());
        }));
    row("809 channel 0",
        [](CCommon &c) {
            c.StartAlarmRecord(QStringLiteral("7"), 0, kWindow, seg, kTag); return 0;
        },
        nothing());
    row("809 no window",
        [](CCommon &c) { c.StartAlarmRecord(QStringLiteral("7"), 1, 0, seg, kTag); return 0; },
        nothing());
    row("810 alarm record stop",
        [](CCommon &c) { c.StopAlarmRecord(QStringLiteral("7"), 2, kWindow, kTag); return 0; },
        posted(810, [](Korv_Proto_t &r) {
            r.value = kTag; r.result = 1; r.param1 = kWindow; device(r);
        }));
    row("903 face person", [block](CCommon &c) { c.AddFacePerson(5, block); return 0; },
        posted(903, [block](Korv_Proto_t &r) { r.result = 5; r.count = 1; r.rects = block; }));
    // The device number is sent as a plain integer in result and text1 stays empty. No argument
    // supplies the 1 in param2; the wrapper sets it. The requester's value is optional and stays 0
    // when left out.
    row("905 identify face",
        [](CCommon &c) { c.IdentifyFace(kOnline, g_feature, 3, 4); return 0; },
        posted(905, [](Korv_Proto_t &r) {
            r.result = kOnline; r.count = 3; r.rects = g_feature; r.param1 = 4; r.param2 = 1;
        }));
    row("905 with the requester's value",
        [](CCommon &c) { c.IdentifyFace(kOnline, g_feature, 1, 0, kTag); return 0; },
        posted(905, [](Korv_Proto_t &r) {
            r.value = kTag; r.result = kOnline; r.count = 1; r.rects = g_feature; r.param2 = 1;
        }));
    row("905 no feature",
        [](CCommon &c) { c.IdentifyFace(kOnline, nullptr, 3, 4); return 0; }, nothing());
    // The fifth argument picks the form of the text: 0 posts 906 with "42" converted to the number
    // 42 in param2, 1 posts 907 with the text itself in text1. Other modes, a null block, a count
    // of 0, a negative first argument and an empty text are refused with -1.
    row("906 compare by number",
        [block](CCommon &c) {
            return c.ManuIntelCompare(1, block, 2, QStringLiteral("42"), 0, 1);
        },
        returns(posted(906, [block](Korv_Proto_t &r) {
            r.result = 1; r.rects = block; r.param1 = 2; r.param2 = 42;
        }, 1), 0));
    row("907 compare by text",
        [block](CCommon &c) {
            return c.ManuIntelCompare(1, block, 2, QStringLiteral("lib-a"), 1, 0);
        },
        posted(907, [block](Korv_Proto_t &r) {
            r.result = 1; r.rects = block; r.param1 = 2; put(r.text1, "lib-a");
        }));
    row("906 null block",
        [](CCommon &c) { return c.ManuIntelCompare(1, nullptr, 2, QStringLiteral("42"), 0, 0); },
        nothing(-1));
    row("906 count 0",
        [block](CCommon &c) {
            return c.ManuIntelCompare(1, block, 0, QStringLiteral("42"), 0, 0);
        },
        nothing(-1));
    row("906 mode 2",
        [block](CCommon &c) {
            return c.ManuIntelCompare(1, block, 2, QStringLiteral("42"), 2, 0);
        },
        nothing(-1));
    row("906 negative first",
        [block](CCommon &c) {
            return c.ManuIntelCompare(-1, block, 2, QStringLiteral("42"), 1, 0);
        },
        nothing(-1));
    row("906 empty text",
        [block](CCommon &c) { return c.ManuIntelCompare(1, block, 2, QString(), 1, 0); },
        nothing(-1));
    row("908 face server login",
        [](CCommon &c) {
            c.LoginFaceServer(QStringLiteral("10.0.0.9"), 8080, QStringLiteral("face"),
                              QStringLiteral("secret"), kTag);
            return 0;
        },
        posted(908, [](Korv_Proto_t &r) {
            r.value = kTag; r.result = 8080; put(r.text1, "10.0.0.9"); put(r.text2, "face");
            put(r.text3, "secret");
        }));
    row("909 face server logout", [](CCommon &c) { c.LogoutFaceServer(3, kTag); return 0; },
        posted(909, [](Korv_Proto_t &r) { r.value = kTag; r.param1 = 3; }));
    // The three searches share one record layout and differ in the id alone, so one loop builds
    // their rows. The lambdas capture id by value because the loop variable is gone when they run.
    const int searches[] = {911, 912, 913};
    for (int id : searches) {
        const QByteArray name = "face search " + QByteArray::number(id);
        row(name.constData(), [id, block](CCommon &c) {
                if (id == 911) c.SearchGroups(1, 2, block, QStringLiteral("g"), 3, kTag);
                else if (id == 912) c.SearchPersons(1, 2, block, QStringLiteral("g"), 3, kTag);
                else c.SearchFaces(1, 2, block, QStringLiteral("g"), 3, kTag);
                return 0; },
            posted(id, [block](Korv_Proto_t &r) {
                r.value = kTag; r.result = 1; r.count = 2; r.rects = block; r.param1 = 3;
                put(r.text1, "g");
            }));
    }
    // channel_no is set inside the lambda because the wrapper lowers it in the block itself.
    // Setting it at run time gives the call a known start value of 3.
    row("914 analysis device",
        [](CCommon &c) {
            g_faceDevice.channel_no = 3;
            c.AddDevToServer(&g_faceDevice, 1, QStringLiteral("lib"), 3, kTag); return 0;
        },
        posted(914, [](Korv_Proto_t &r) {
            r.value = kTag; r.result = 1; r.rects = &g_faceDevice; r.param1 = 3;
            put(r.text1, "lib");
        }));
    row("914 null block",
        [](CCommon &c) { c.AddDevToServer(nullptr, 1, QStringLiteral("lib"), 3, kTag); return 0; },
        nothing());
    row("916 remove analysis device",
        [](CCommon &c) {
            c.DelDevToServer(QStringLiteral("10.0.0.3"), 80, 2, 1, QStringLiteral("x"), 3, kTag);
            return 0;
        },
        posted(916, [](Korv_Proto_t &r) {
            r.value = kTag; r.result = 1; r.count = 80; r.param1 = 3; r.param2 = 1;
            put(r.text1, "10.0.0.3"); put(r.text2, "x");
        }));
    row("917 analysis devices",
        [block](CCommon &c) { c.GetDevsFromServer(1, block, 3, kTag); return 0; },
        posted(917, [block](Korv_Proto_t &r) {
            r.value = kTag; r.result = 1; r.rects = block; r.param1 = 3;
        }));
    row("918 start analysis",
        [](CCommon &c) { c.StartAnalyze(QStringLiteral("dev"), 3, kTag); return 0; },
        posted(918, [](Korv_Proto_t &r) { r.value = kTag; r.param1 = 3; put(r.text1, "dev"); }));
    row("919 stop analysis",
        [](CCommon &c) { c.StopAnalyze(QStringLiteral("dev"), 3, kTag); return 0; },
        posted(919, [](Korv_Proto_t &r) { r.value = kTag; r.param1 = 3; put(r.text1, "dev"); }));
    row("920 capacity", [](CCommon &c) { c.GetFaceServerCapacity(3, kTag); return 0; },
        posted(920, [](Korv_Proto_t &r) { r.value = kTag; r.param1 = 3; }));
    // Related decoder requests share a record id and are told apart by the code in result: 3 and 4
    // under 1001, and 5, 6 and 7 under 1003.
    row("1001 decoder state", [](CCommon &c) { c.GetDecoderState(1, 2, kOffline); return 0; },
        posted(1001, [](Korv_Proto_t &r) {
            r.result = 3; r.param1 = 1; r.param2 = 2; device(r, kOffline);
        }));
    row("1001 window state", [](CCommon &c) { c.GetDecoderWindowState(1, 2, kOffline); return 0; },
        posted(1001, [](Korv_Proto_t &r) {
            r.result = 4; r.param1 = 1; r.param2 = 2; device(r, kOffline);
        }));
    row("1002 split mode",
        [](CCommon &c) { c.SetDecoderSplitMode(2, 4, kOffline, false); return 0; },
        allocates(posted(1002, [](Korv_Proto_t &r) { r.param1 = 2; device(r, kOffline); })));
    // The block is created by the lambda and handed over with the call. The row cannot know its
    // address, so it is treated like a block the wrapper allocated, and the test body releases it.
    row("1003 play window",
        [](CCommon &c) { c.DecoderPlayWindow(new char[64](), kOffline, 1, 2); return 0; },
        allocates(posted(1003, [](Korv_Proto_t &r) {
            r.result = 5; r.param1 = 1; r.param2 = 2; device(r, kOffline);
        })));
    row("1003 play batch",
        [](CCommon &c) { c.DecoderPlayBatch(new char[64](), kOffline); return 0; },
        allocates(posted(1003, [](Korv_Proto_t &r) { r.result = 6; device(r, kOffline); })));
    row("1003 stop window", [](CCommon &c) { c.DecoderStopWindow(1, 2, kOffline); return 0; },
        posted(1003, [](Korv_Proto_t &r) {
            r.result = 7; r.param1 = 1; r.param2 = 2; device(r, kOffline);
        }));
    // Stopping all windows uses the code for stopping one, with -1 in both positions in place of
    // window numbers.
    row("1003 stop all", [](CCommon &c) { c.DecoderStopAll(kOffline); return 0; },
        posted(1003, [](Korv_Proto_t &r) {
            r.result = 7; r.param1 = -1; r.param2 = -1; device(r, kOffline);
        }));
    row("1004 node search",
        [block](CCommon &c) {
            return c.SearchDecodeNode(1, block, QStringLiteral("node"), kTag, 1);
        },
        posted(1004, [block](Korv_Proto_t &r) {
            r.value = kTag; r.result = 1; r.rects = block; put(r.text1, "node");
        }, 1));
    row("1004 null block",
        [](CCommon &c) { return c.SearchDecodeNode(1, nullptr, QStringLiteral("node"), kTag, 1); },
        nothing());
    // What is sent depends on the action: 1 carries the block and leaves the first text out, 2
    // sends the first text in text2 and drops the block even though one was given. A null block is
    // therefore refused for action 1.
    row("1005 node change, action 1",
        [block](CCommon &c) {
            return c.ModifyNVDecoder(1, block, QStringLiteral("t"), QStringLiteral("m"), kTag, 0);
        },
        posted(1005, [block](Korv_Proto_t &r) {
            r.value = kTag; r.result = 1; r.rects = block; put(r.text1, "m");
        }));
    row("1005 node change, action 2",
        [block](CCommon &c) {
            return c.ModifyNVDecoder(2, block, QStringLiteral("t"), QStringLiteral("m"), kTag, 1);
        },
        posted(1005, [](Korv_Proto_t &r) {
            r.value = kTag; r.result = 2; put(r.text1, "m"); put(r.text2, "t");
        }, 1));
    row("1005 action 1 without value",
        [](CCommon &c) {
            return c.ModifyNVDecoder(1, nullptr, QString(), QStringLiteral("m"), kTag, 0);
        },
        nothing());
    row("1006 node state",
        [block](CCommon &c) { return c.GetNodeState(block, QStringLiteral("7"), kTag, 1); },
        posted(1006, [block](Korv_Proto_t &r) { r.value = kTag; r.rects = block; device(r); }, 1));
    row("1006 null block",
        [](CCommon &c) { return c.GetNodeState(nullptr, QStringLiteral("7"), kTag, 1); },
        nothing());
    row("1007 output names",
        [](CCommon &c) {
            return c.VideoOutShowName(3, QStringLiteral("name"), QStringLiteral("7"), kTag, 0);
        },
        posted(1007, [](Korv_Proto_t &r) {
            r.value = kTag; r.param1 = 3; device(r); put(r.text2, "name");
        }));
    row("1008 output config",
        [block](CCommon &c) { return c.GetVideoOutCfg(block, QStringLiteral("7"), kTag, 0); },
        posted(1008, [block](Korv_Proto_t &r) { r.value = kTag; r.rects = block; device(r); }));
    row("1008 null block",
        [](CCommon &c) { return c.GetVideoOutCfg(nullptr, QStringLiteral("7"), kTag, 0); },
        nothing());
    row("1010 set matrix",
        [block](CCommon &c) { return c.SetVirtualMatrix(2, block, QStringLiteral("7"), kTag, 1); },
        posted(1010, [block](Korv_Proto_t &r) {
            r.value = kTag; r.result = 2; r.rects = block; device(r);
        }, 1));
    row("1010 null block",
        [](CCommon &c) { return c.SetVirtualMatrix(2, nullptr, QStringLiteral("7"), kTag, 1); },
        nothing());
    row("1011 get matrix",
        [block](CCommon &c) { return c.GetVirtualMatrix(2, block, QStringLiteral("7"), kTag, 0); },
        posted(1011, [block](Korv_Proto_t &r) {
            r.value = kTag; r.result = 2; r.rects = block; device(r);
        }));
    row("1011 null block",
        [](CCommon &c) { return c.GetVirtualMatrix(2, nullptr, QStringLiteral("7"), kTag, 0); },
        nothing());
    // Action 3 needs neither a block nor a fourth argument. Actions 1 and 2 are refused without
    // what they need: action 1 with a null block, and action 2 with a fourth argument of 0.
    row("1012 action 3, any values",
        [](CCommon &c) {
            return c.OpenDecodeWindow(3, nullptr, 4, 0, kText, kDecoder, kTag, 0);
        },
        posted(1012, [](Korv_Proto_t &r) {
            r.value = kTag; r.result = 3; r.param1 = 4; device(r); put(r.text2, "t");
        }));
    row("1012 action 1 with value",
        [block](CCommon &c) {
            return c.OpenDecodeWindow(1, block, 4, 0, kText, kDecoder, kTag, 1);
        },
        posted(1012, [block](Korv_Proto_t &r) {
            r.value = kTag; r.result = 1; r.rects = block; r.param1 = 4; device(r);
            put(r.text2, "t");
        }, 1));
    row("1012 action 1, value 0",
        [](CCommon &c) {
            return c.OpenDecodeWindow(1, nullptr, 4, 5, kText, kDecoder, kTag, 0);
        },
        nothing());
    row("1012 action 2, fourth 0",
        [block](CCommon &c) {
            return c.OpenDecodeWindow(2, block, 4, 0, kText, kDecoder, kTag, 0);
        },
        nothing());
    row("1012 action 2, fourth 5",
        [block](CCommon &c) {
            return c.OpenDecodeWindow(2, block, 4, 5, kText, kDecoder, kTag, 0);
        },
        posted(1012, [block](Korv_Proto_t &r) {
            r.value = kTag; r.result = 2; r.rects = block; r.param1 = 4; r.param2 = 5; device(r);
            put(r.text2, "t");
        }));
    row("1013 top window",
        [](CCommon &c) {
            return c.SetTopWindow(4, kText, kDecoder, kTag, 0);
        },
        posted(1013, [](Korv_Proto_t &r) {
            r.value = kTag; r.param1 = 4; device(r); put(r.text2, "t");
        }));
    // Window 0 is refused here, so windows are counted from 1 in this call; the next row shows
    // window 1 sent as 0 for another request.
    row("1013 window 0",
        [](CCommon &c) {
            return c.SetTopWindow(0, kText, kDecoder, kTag, 0);
        },
        nothing());
    row("1014 window play, window 1 is 0",
        [block](CCommon &c) {
            return c.ControlDecodeWinPlay(2, 1, block, kText, kDecoder, kTag, 0);
        },
        posted(1014, [block](Korv_Proto_t &r) {
            r.value = kTag; r.result = 2; r.rects = block; device(r); put(r.text2, "t");
        }));
    row("1014 value 0",
        [](CCommon &c) {
            return c.ControlDecodeWinPlay(2, 1, nullptr, kText, kDecoder, kTag, 0);
        },
        nothing());
    row("1015 scene play",
        [block](CCommon &c) {
            return c.ControlScenePlay(2, block, kText, kDecoder, kTag, 1);
        },
        posted(1015, [block](Korv_Proto_t &r) {
            r.value = kTag; r.result = 2; r.rects = block; device(r); put(r.text2, "t");
        }, 1));
    row("1015 value 0",
        [](CCommon &c) {
            return c.ControlScenePlay(2, nullptr, kText, kDecoder, kTag, 1);
        },
        nothing());
    // The arguments change places on the way: the third, 6, goes to param1, and the second, 5, to
    // param2. Different numbers are used so that a swap would be noticed.
    row("1016 plan play",
        [block](CCommon &c) {
            int third = 6;
            return c.ControlDecodePlanPlay(1, 5, third, block, kText, kDecoder, kTag, 0);
        },
        posted(1016, [block](Korv_Proto_t &r) {
            r.value = kTag; r.result = 1; r.rects = block; r.param1 = 6; r.param2 = 5; device(r);
            put(r.text2, "t");
        }));
    row("1016 value 0, action 2",
        [](CCommon &c) {
            int third = 6;
            return c.ControlDecodePlanPlay(2, 5, third, nullptr, kText, kDecoder, kTag, 0);
        },
        nothing());
    // Action 3 is posted without a block, while action 2 with a null block is not. A check added
    // for the block must therefore depend on the action.
    row("1016 value 0, action 3",
        [](CCommon &c) {
            int third = 6;
            return c.ControlDecodePlanPlay(3, 5, third, nullptr, kText, kDecoder, kTag, 1);
        },
        posted(1016, [](Korv_Proto_t &r) {
            r.value = kTag; r.result = 3; r.param1 = 6; r.param2 = 5; device(r); put(r.text2, "t");
        }, 1));
}

// Copies the posted records and their flags after the call and expects exactly one of them, or
// none. The return value is checked first, since it applies to refused calls as well.
void WrappersTest::wrapperPostsItsRecord()
{
    QFETCH(Call, call);
    QFETCH(Expect, expect);
    const int result = call.run(*facade);
    if (expect.checkResult)
        QCOMPARE(result, expect.result);
    const std::vector<Korv_Proto_t> sent = engine()->posted();
    const std::vector<int> sync = engine()->postedSync();
    if (!expect.posts) {
        QCOMPARE(int(sent.size()), 0);
        return;
    }
    QCOMPARE(int(sent.size()), 1);
    compareRecord(sent.front(), expect.record, expect.anyBlock);
    QCOMPARE(sync.front(), expect.sync);
    // The fake keeps the record but does not free its block, so the test takes the receiver's part
    // and releases it. A block the wrapper has already freed is left out to avoid freeing it
    // twice.
    if (expect.anyBlock && !expect.blockFreed)
        releaseNoticeData(sent.front().rects);
}

// Each window count is tried in both modes. Without rounding, a count that has no layout gives
// code 0. With rounding it takes the next larger layout: 5 windows get the code of 6, which is 3,
// and 17 get that of 25, which is 12. Counts above 36 stay at 13, and 0, negative numbers and 2
// give 2, the code of four windows.
void WrappersTest::splitCodeRounding_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<bool>("roundUp");
    QTest::addColumn<int>("code");
    const struct { int windows, exact, rounded; } table[] = {
        {1, 1, 1}, {4, 2, 2}, {6, 3, 3}, {8, 5, 5}, {9, 6, 6}, {16, 10, 10}, {25, 12, 12},
        {36, 13, 13}, {0, 0, 2}, {-3, 0, 2}, {2, 0, 2}, {5, 0, 3}, {7, 0, 5}, {10, 0, 10},
        {17, 0, 12}, {26, 0, 13}, {100, 0, 13},
    };
    for (const auto &t : table) {
        QTest::addRow("%d windows exact", t.windows) << t.windows << false << t.exact;
        QTest::addRow("%d windows round-up", t.windows) << t.windows << true << t.rounded;
    }
}

// The block is expected to be 132 bytes: the code in the leading int, in the machine's own byte
// order, and zeros behind it. Comparing all 132 bytes also catches memory that was not cleared.
// The block is released here because the fake does not do it.
void WrappersTest::splitCodeRounding()
{
    QFETCH(int, windows);
    QFETCH(bool, roundUp);
    QFETCH(int, code);
    facade->SetDecoderSplitMode(1, windows, kOnline, roundUp);
    const std::vector<Korv_Proto_t> sent = engine()->posted();
    QCOMPARE(int(sent.size()), 1);
    QVERIFY(sent.front().rects);
    QByteArray expected(132, '\0');
    std::memcpy(expected.data(), &code, sizeof code);
    QCOMPARE(QByteArray(static_cast<const char *>(sent.front().rects), 132), expected);
    releaseNoticeData(sent.front().rects);
}

// Checks the contents of blocks, which the table rows ignore. The zoom block is gone when the call
// returns, so its bytes come from the copy the fake made during the post, and sent[0].rects may be
// compared as an address but not read.
void WrappersTest::modeBlocksTravelWithTheRequest()
{
    const CUS_RECT rect{10, 20, 329, 259};
    QCOMPARE(facade->SetDisplayRegion(1, 1, kOnline, kWindow, kWindow, &rect, 0, 0), 0);
    facade->SetDecoderFullScreen(3, 4, kOnline);
    const std::vector<Korv_Proto_t> sent = engine()->posted();
    QCOMPARE(int(sent.size()), 2);
    // The zoom request carries its own copy of the rectangle, which the wrapper frees once
    // the engine has handled it.
    QVERIFY(sent[0].rects != &rect);
    QCOMPARE(int(engine()->zoomRects().size()), 1);
    QCOMPARE(engine()->zoomRects().front(),
             QByteArray(reinterpret_cast<const char *>(&rect), sizeof rect));
    // The block starts with two 32-bit numbers, 1 and the second argument 4. With the 124 zero
    // bytes after them this makes 132 bytes, the same size as the split mode block.
    const int32_t fullScreen[2] = {1, 4};
    QCOMPARE(std::memcmp(sent[1].rects, fullScreen, sizeof fullScreen), 0);
    QCOMPARE(QByteArray(static_cast<const char *>(sent[1].rects) + 8, 124), QByteArray(124, '\0'));
    releaseNoticeData(sent[1].rects);
}

// The facade keeps a flag that a search is running. While it is set, another start returns false
// without posting, so a reply must clear the flag or no further search can begin.
void WrappersTest::secondDeviceSearchPostsNothing()
{
    QVERIFY(facade->StartDeviceSearch(1));
    QVERIFY(!facade->StartDeviceSearch(1));
    QCOMPARE(int(engine()->posted().size()), 1);
    // The reply ends the search; the next one is posted.
    facade->SetDeviceSearchRunning(false);
    QVERIFY(facade->StartDeviceSearch(2));
    QCOMPARE(int(engine()->posted().size()), 2);
}

// The second start uses the same window 4711 but another channel, stream and group. The list still
// holds one entry with the values of the first: channel 2, stream 1, group 12. The last argument
// of the stop decides whether the entry is dropped: 1 keeps it and 0 removes it.
void WrappersTest::liveVideosAreTracked()
{
    LiveScreenManager *live = LiveScreenManager::instance();
    PLAYDATA play;
    play.hwnd = 4711;
    QCOMPARE(facade->StartRealPlay(&play, 1, 2, kOnline, 1, 12), 0);
    QCOMPARE(facade->StartRealPlay(&play, 0, 3, kOnline, 1, 13), 0);
    QList<PLAYDATA> videos = live->openedVideos();
    QCOMPARE(videos.size(), 1);
    QCOMPARE(videos[0].channel, 2);
    QCOMPARE(videos[0].streamType, 1);
    QCOMPARE(videos[0].deviceId, kOnline);
    QCOMPARE(videos[0].groupId, 12);
    // A video stopped because its device went away stays, to be reopened.
    facade->StopRealPlay(4711, 1, 2, kOnline, 1);
    QCOMPARE(live->openedVideos().size(), 1);
    facade->StopRealPlay(4711, 1, 2, kOnline, 0);
    QCOMPARE(live->openedVideos().size(), 0);
    // An offline device is neither posted nor tracked.
    QCOMPARE(facade->StartRealPlay(&play, 1, 2, kOffline, 1, 12), -1);
    QCOMPARE(live->openedVideos().size(), 0);
}

// The calls run on a thread without an event loop, so the records must be posted directly in the
// calling thread. join() comes before result and the records are read, which makes reading them
// without a lock correct.
void WrappersTest::wrapperPostsFromAWorkerThread()
{
    int result = -2;
    std::thread worker([&] {
        int third = 6;
        result = facade->ControlDecodePlanPlay(1, 5, third, g_block, QStringLiteral("t"),
                                               QStringLiteral("7"), kTag, 0);
        facade->PtzControl(kOnline, 21, 2, 5, 1);
    });
    worker.join();
    QCOMPARE(result, 0);
    const std::vector<Korv_Proto_t> sent = engine()->posted();
    QCOMPARE(int(sent.size()), 2);
    QCOMPARE(sent[0].id, int(LOT_Decode_ControlDecodePlanPlay));
    QCOMPARE(sent[0].param1, 6);
    QCOMPARE(QByteArray(sent[0].text1), QByteArray("7"));
    QCOMPARE(sent[1].id, int(LOT_PTZ_Direction));
    QCOMPARE(sent[1].count, 1);
}

// The ids are inserted as 30, 4, 12 and expected as 4, 12, 30. QMap sorts by its integer key, so
// the order is numeric; sorted as texts, "4" would come last.
void WrappersTest::timeSyncPostsOnePerDeviceInIdOrder()
{
    QMap<int, DeviceInfo> devices;
    for (int id : {30, 4, 12}) {
        DeviceInfo d;
        d.deviceId = id;
        devices.insert(id, d);
    }
    DevManagerTestAccess::set(devices);
    emit facade->signalSynchroTime();
    // The registry is emptied before the first check, because a failing check leaves the function
    // at once and would otherwise leave the three devices in the singleton for later tests.
    DevManagerTestAccess::set({});
    const std::vector<Korv_Proto_t> sent = engine()->posted();
    QCOMPARE(int(sent.size()), 3);
    const char *order[] = {"4", "12", "30"};
    for (int i = 0; i < 3; ++i) {
        Korv_Proto_t expected = blank(LOT_Device_SyncTime);
        put(expected.text1, order[i]);
        compareRecord(sent[size_t(i)], expected, false);
    }
}

// The wrapper lowers channel_no in the caller's own block, from 1 to 0, and sends the address of
// that same block. A caller cannot count on the field keeping its value after the call.
void WrappersTest::faceDeviceChannelTurnsZeroBased()
{
    FaceServer_Device device;
    std::memset(&device, 0, sizeof device);
    device.channel_no = 1;
    facade->AddDevToServer(&device, 0, QStringLiteral("lib"), 3, kTag);
    QCOMPARE(device.channel_no, 0);
    QCOMPARE(engine()->posted().front().rects, static_cast<void *>(&device));
}

// Long names are cut here and still sent, unlike paths and passwords, which are refused. The cut
// ends before a character that does not fit whole: the result is 254 bytes, not 255 with half a
// character at the end.
void WrappersTest::boundedTextsCutOnACharacter()
{
    // 254 ASCII bytes and a two-byte character: the character does not fit whole.
    const QString text = QString(254, QLatin1Char('a')) + QChar(0x00E9) + QStringLiteral("tail");
    facade->LoginFaceServer(text, 1, text, QStringLiteral("p"), 0);
    int third = 0;
    facade->ControlDecodePlanPlay(3, 0, third, nullptr, text, QStringLiteral("7"), 0, 0);
    facade->ManuIntelCompare(1, g_block, 1, text, 1, 0);
    const std::vector<Korv_Proto_t> sent = engine()->posted();
    QCOMPARE(int(sent.size()), 3);
    const QByteArray cut(254, 'a');
    QCOMPARE(QByteArray(sent[0].text1), cut);
    QCOMPARE(QByteArray(sent[0].text2), cut);
    QCOMPARE(QByteArray(sent[2].text1), cut);
    // An exact fit of 255 bytes stays whole.
    engine()->clearPosted();
    facade->StartAnalyze(QString(255, QLatin1Char('b')), 1, 0);
    QCOMPARE(QByteArray(engine()->posted().front().text1), QByteArray(255, 'b'));
}

// The last comparison decodes the bytes again and expects the original path, so a character
// replaced during the conversion is noticed. In the literal, a hex escape runs on while hex digits
// follow; here an s and a dot end the escapes, so take care when changing the letters after them.
void WrappersTest::pathsKeepTheirCharacters()
{
    // A path the local encoding can hold reaches the engine as its local bytes.
    const QString path =
            QString::fromUtf8("/home/op/Schnappsch\xc3\xbcsse/\xe7\x9b\x91\xe6\x8e\xa7.jpg");
    PLAYDATA play;
    play.hwnd = kWindow;
    QCOMPARE(facade->CapturePicture(1, 0, play, kOnline, path), 0);
    facade->SavePlaybackAs(3, 0, path);
    const std::vector<Korv_Proto_t> sent = engine()->posted();
    QCOMPARE(int(sent.size()), 2);
    QCOMPARE(QByteArray(sent[0].text2), path.toLocal8Bit());
    QCOMPARE(QByteArray(sent[1].text1), path.toLocal8Bit());
    QCOMPARE(QString::fromLocal8Bit(sent[0].text2), path);
}

// Sends the password through accepted and refused calls, since refusals write messages. The
// over-long passwords begin with the same secret, so a message that quoted one whole would be
// found too. The old message handler is put back before the first check, because a failing check
// returns at once.
void WrappersTest::noPasswordReachesTheLog()
{
    capturedLog.clear();
    QtMessageHandler previous = qInstallMessageHandler(captureLog);
    const QString secret = QStringLiteral("Zq7-secret");
    DeviceInfo d = loginRecord();
    d.passwd = secret;
    facade->LoginDevice(d, false);
    facade->ModifyDevice(d);
    d.passwd = secret + QString(260, QLatin1Char('x'));
    facade->LoginDevice(d, false);
    facade->ModifyDevice(d);
    facade->LoginFaceServer(QStringLiteral("10.0.0.9"), 1, QStringLiteral("u"), secret, 0);
    facade->CreateNvrUser(kOnline, QStringLiteral("user"), secret);
    facade->CreateNvrUser(kOnline, QStringLiteral("user"), secret + QString(40, QLatin1Char('x')));
    facade->DeleteNvrUser(kOnline, QStringLiteral("user-name-far-too-long"), secret);
    qInstallMessageHandler(previous);
    QVERIFY2(!capturedLog.contains(secret), qPrintable(capturedLog));
    // The refusals did say so.
    QVERIFY(!capturedLog.isEmpty());
    // Three records were accepted: one login, one modification and one face server login. The two
    // calls with a 270-byte password were refused, and the user operations call the engine
    // directly and post nothing.
    QCOMPARE(int(engine()->posted().size()), 3);
}

// An empty engineCall means the engine must not be called at all. A result of 41 is the engine's
// own answer passed through, whereas 0 with a logged call shows that the wrapper returns its own
// value.
void WrappersTest::directOperationsPassTheirArguments_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("engineCall");
    QTest::addColumn<int>("result");

    auto add = [](const char *name, std::function<int(CCommon &)> run, const QString &seen,
                  int result) { QTest::newRow(name) << Call{std::move(run)} << seen << result; };
    add("open sound, channel 1 is 0", [](CCommon &c) { return c.OpenSound(kOnline, 1, 33); },
        QStringLiteral("OpenSound 7 0 33"), 0);
    add("open sound, offline",
        [](CCommon &c) { return c.OpenSound(kOffline, 1, 33); }, QString(), -1);
    add("open sound, unknown",
        [](CCommon &c) { return c.OpenSound(kUnknown, 1, 33); }, QString(), -1);
    add("close sound",
        [](CCommon &c) { return c.CloseSound(); }, QStringLiteral("CloseSound"), 41);
    add("set volume", [](CCommon &c) { return c.SetVolume(kOnline, 2, 33, 80); },
        QStringLiteral("SetVolume 7 1 33 80"), 0);
    add("set volume, offline",
        [](CCommon &c) { return c.SetVolume(kOffline, 2, 33, 80); }, QString(), -1);
    add("get volume", [](CCommon &c) { int v = 0; c.GetVolume(kOnline, 3, 33, v); return v; },
        QStringLiteral("GetVolume 7 2 33"), 66);
    add("playback fast",
        [](CCommon &c) { return c.PlaybackFast(12); }, QStringLiteral("PlaybackFast 12"), 41);
    add("playback step",
        [](CCommon &c) { return c.PlaybackFrameStep(12, 1); },
        QStringLiteral("PlaybackStep 12 1"), 41);
    add("open local file",
        [](CCommon &c) { return c.OpenPlayFile(2, QStringLiteral("/v/a.mp4"), 60); },
        QStringLiteral("OpenLocalFile 2 /v/a.mp4 60"), 41);
    add("local file step",
        [](CCommon &c) { return c.PlayFileFrameStep(60, 0); },
        QStringLiteral("LocalFileStep 60 0"), 41);
    add("local file total",
        [](CCommon &c) { return c.GetPlayFileTotalTime(60); },
        QStringLiteral("GetLocalFileTotalTime 60"), 41);
    add("channel state, channel 0 is -1",
        [](CCommon &c) {
            int a = 0, b = 0, d = 0, e = 0; c.GetChannelStatus(kOnline, 0, 1, a, b, d, e);
            return a;
        },
        QStringLiteral("GetChannelState 7 -1 1"), 1);
    // The engine writes 99 as the kind, yet the caller's 1 must be unchanged, while width and
    // height are handed back. Several conditions are folded into a single 1 or 0 because a row can
    // compare just one integer.
    add("video size reads the kind only",
        [](CCommon &c) {
            int kind = 1, w = 0, h = 0; const int r = c.GetVideoSize(60, kind, w, h);
            return r == 41 && kind == 1 && w == 640 && h == 480 ? 1 : 0;
        },
        QStringLiteral("GetVideoSize 60"), 1);
    // This call passes the channel as given, so 2 stays 2, while the sound and volume calls lower
    // it by one.
    add("bit rate, channel unchanged",
        [](CCommon &c) {
            int s = 0, f = 0; const int r = c.GetBitRate(60, kOnline, 2, s, f);
            return r == 41 && f == 2048 ? 1 : 0;
        },
        QStringLiteral("GetStreamFlux 60 7 2"), 1);
    add("alarm video ability",
        [](CCommon &c) { c.SetAlarmVideoLocalAbility(QStringLiteral("7"), true); return 0; },
        QStringLiteral("SetAlarmVideoLocalAbility 7 1"), 0);
    add("alarm video ability, no device",
        [](CCommon &c) { c.SetAlarmVideoLocalAbility(QString(), true); return 0; }, QString(), 0);
    // Channel 0 is still passed on, as -1, while a negative channel is refused before the engine
    // is called, as the next row shows.
    add("pause alarm video, channel 0 is -1",
        [](CCommon &c) { c.PauseAlarmVideo(QStringLiteral("7"), 0, 1); return 0; },
        QStringLiteral("PauseAlarmVideo 7 -1 1"), 0);
    add("pause alarm video, negative channel",
        [](CCommon &c) { c.PauseAlarmVideo(QStringLiteral("7"), -1, 1); return 0; }, QString(), 0);
    // The device 10001 is not one the fake reports as online, so this row also shows that the call
    // is made without an online test. The closing 1 in the log confirms that the caller's block
    // was passed on.
    add("nvr config by device id text", [](CCommon &c) { return c.SetNvrConfig(10001, g_block); },
        QStringLiteral("SetNvrConfig 10001 1"), 41);
    add("save face picture", [](CCommon &c) { c.SaveFacePicture(3, "face-9", nullptr); return 0; },
        QStringLiteral("SaveFacePicture 3 face-9"), 0);
    // A null second argument stops the call. The third is null in both rows, so that alone does
    // not prevent it.
    add("save face picture, no picture",
        [](CCommon &c) { c.SaveFacePicture(3, nullptr, nullptr); return 0; }, QString(), 0);
    add("play state",
        [](CCommon &c) {
            int a = 0, b = 0, d = 0, e = 0, f = 0, g = 0;
            const int r = c.GetPlayState(2, 60, a, b, d, e, f, g);
            return r == 41 && a == 1 && g == 1 ? 1 : 0;
        },
        QStringLiteral("GetPlayState 2 60"), 1);
    add("seek local file",
        [](CCommon &c) { return int(c.SeekPlayFile(60, 0.5f)); },
        QStringLiteral("SeekLocalFile 60 0.5"), 1);
    add("local file position",
        [](CCommon &c) { return int(c.GetPlayFilePos(60) * 100); },
        QStringLiteral("GetLocalFilePos 60"), 25);
    add("face compare reserved", [](CCommon &c) { return c.FaceCompareReserved(); }, QString(), 0);
}

// Compares the complete log with one expected entry or none, and also demands that no record was
// posted, so an operation cannot take both ways to the engine.
void WrappersTest::directOperationsPassTheirArguments()
{
    QFETCH(Call, call);
    QFETCH(QString, engineCall);
    QFETCH(int, result);
    QCOMPARE(call.run(*facade), result);
    QCOMPARE(engine()->direct, engineCall.isEmpty() ? QStringList() : QStringList{engineCall});
    QCOMPARE(int(engine()->posted().size()), 0);
}

// The owner's text is turned into a number and the zero-based channel into a one-based one: "123"
// gives 123 and 2 gives 3. The device starts as -5 so that the later 0 must have been written. The
// conversion also happens when the engine answers -1: an empty text gives 0 and channel -1 gives
// 0.
void WrappersTest::soundOwnerConvertsTheEngineAnswer()
{
    int open = 0, other = 0, known = 0, device = -5, channel = 0, play = 0, stream = 0;
    lumora::copyText(engine()->ownerText, "123");
    engine()->ownerChannel = 2;
    QCOMPARE(facade->GetSoundOwner(open, other, known, device, channel, play, stream), 41);
    QCOMPARE(device, 123);
    QCOMPARE(channel, 3);
    // Nobody owns the sound: no number, and the channel still moves by one.
    std::memset(engine()->ownerText, 0, sizeof engine()->ownerText);
    engine()->ownerChannel = -1;
    engine()->answer = -1;
    QCOMPARE(facade->GetSoundOwner(open, other, known, device, channel, play, stream), -1);
    QCOMPARE(device, 0);
    QCOMPARE(channel, 0);
}

// Creating and deleting send the same 912-byte block, with the name at offset 8 and the password
// at offset 24; only the first byte differs, 0 to create and 1 to delete. The name field spans 16
// bytes up to the password, which leaves 15 for text and one for the NUL.
void WrappersTest::nvrUserBlock()
{
    QCOMPARE(facade->CreateNvrUser(kOnline, QStringLiteral("operator"), QStringLiteral("pw")), 41);
    const QByteArray created = engine()->nvrBlock;
    QCOMPARE(facade->DeleteNvrUser(kOnline, QStringLiteral("operator"), QStringLiteral("pw")), 41);
    const QByteArray deleted = engine()->nvrBlock;
    QCOMPARE(created.size(), 912);
    QByteArray expected(912, '\0');
    std::memcpy(expected.data() + 8, "operator", 8);
    std::memcpy(expected.data() + 24, "pw", 2);
    QCOMPARE(created, expected);
    expected[0] = 1;
    QCOMPARE(deleted, expected);
    // 15 bytes fit the name field, 16 do not; 31 bytes fit the password field, 32 do not.
    const QString name15(15, QLatin1Char('n'));
    const QString password31(31, QLatin1Char('p'));
    QCOMPARE(facade->CreateNvrUser(kOnline, name15, password31), 41);
    // Cleared after the accepted call so that the final check covers the three refusals alone. The
    // last of them has just 8 characters, but each takes two bytes in UTF-8, so it needs 16 bytes:
    // the limit counts bytes, not characters.
    engine()->direct.clear();
    QCOMPARE(facade->CreateNvrUser(kOnline, name15 + 'n', QStringLiteral("pw")), -1);
    QCOMPARE(facade->CreateNvrUser(kOnline, QStringLiteral("n"), password31 + 'p'), -1);
    QCOMPARE(facade->CreateNvrUser(kOnline, QString(8, QChar(0x00E9)), QStringLiteral("pw")), -1);
    QVERIFY(engine()->direct.isEmpty());
}

// Replaces the facade made by init() with one whose factory is empty, and stores it in the member
// so that cleanup() works as usual. Posting without an engine still returns 0, so a caller cannot
// tell from that result that nothing was sent. A search does report false and must not leave its
// running flag set.
void WrappersTest::withoutEngineNothingIsPosted()
{
    CCommon::destroyInstance();
    AlarmSubscribeManage::destroyInstance();
    CCommon::setEngineFactory({});
    facade = CCommon::instance();
    QVERIFY(!facade->engine());
    QCOMPARE(facade->PtzControl(kOnline, 1, 1, 1, 1), 0);
    QCOMPARE(facade->StopTalk(kOnline, 1), 0);
    QVERIFY(!facade->StartDeviceSearch(1));
    QVERIFY(!facade->IsDeviceSearchRunning());
    // The online test fails without an engine.
    QCOMPARE(facade->StartTalk(kOnline, 1, 1), -1);
    // The block is handed over with the call even when there is no engine to receive it, so the
    // test keeps no pointer and does not free it.
    facade->DecoderPlayBatch(new char[16](), kOnline);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included here, after the class definition.
QTEST_MAIN(WrappersTest)
#include "tst_wrappers.moc"

/*
 * Drives the KV265 C interface through its create, decode and delete calls, with callbacks that
 * count, record and can be told to fail. A clip of 12 pictures with known checksums is made once;
 * the tests feed its access units one per call and compare the checksums of what comes out. The
 * callbacks are plain functions without a user pointer, so what they see goes into one shared log,
 * emptied before each test and data row. A handle has to be created before it is decoded with and
 * deleted once afterwards, with callbacks that stay in place until then.
 */
#include "ClipFixture.h"
#include "KV265Decoder.h"

#include <QLibrary>
#include <QtTest>

#include <cstring>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// What the callbacks saw, shared by every handle of the test.
struct CallbackLog
{
    // Guards the two lists and lastLogThread, since a worker thread may log while another thread
    // calls in. The counters and the flag are atomic and do without it.
    std::mutex mutex;
    QList<QPair<int, QString>> messages;
    // Counts the requests that were not refused by failAllocation, so a forced failure leaves it
    // at 0 and it can be compared with frees directly.
    std::atomic<int> allocations{0};
    std::atomic<int> frees{0};
    std::atomic<bool> failAllocation{false};
    QList<uint32_t> channels;
    // Written by testLog alone and not cleared by reset(), so it means something only after a test
    // has checked that a message arrived.
    std::thread::id lastLogThread;

    // Must run while no handle is alive: a block allocated before and freed after it would leave
    // frees one ahead of allocations.
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.clear();
        channels.clear();
        allocations = 0;
        frees = 0;
        failAllocation = false;
    }
};

CallbackLog &callbacks()
{
    // Built on first use, which the language guarantees happens once even when two threads arrive
    // together.
    static CallbackLog log;
    return log;
}

// Gets 8 bytes more than asked for and hands out the address behind them. Where malloc aligns to
// 16, a block at 0x1000 goes out as 0x1008, which is 8 modulo 16. testFree has to take the same 8
// off again, so blocks of this function must not go to std::free directly.
void *testMalloc(uint32_t channel, uint32_t size)
{
    CallbackLog &log = callbacks();
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        log.channels << channel;
    }
    // Refused before the counter moves, but after the channel is noted, so a failed request still
    // shows which channel it came with.
    if (log.failAllocation)
        return nullptr;
    ++log.allocations;
    // Deliberately misaligned by 8, so the decoder's own alignment shows.
    auto *block = static_cast<uint8_t *>(std::malloc(size + 8));
    return block ? block + 8 : nullptr;
}

// Takes only pointers that testMalloc gave out, because it steps back 8 bytes to the address
// malloc knows.
void testFree(uint32_t channel, void *memory)
{
    CallbackLog &log = callbacks();
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        log.channels << channel;
    }
    ++log.frees;
    std::free(static_cast<uint8_t *>(memory) - 8);
}

// Formats on the calling thread's own stack and takes the lock only to store the result. Text
// beyond 511 characters is cut off by vsnprintf, which still ends it with a null byte. The thread
// id is kept so that a test can tell where the decoder was running when it complained.
void testLog(uint32_t channel, int level, const char *format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    CallbackLog &log = callbacks();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.channels << channel;
    log.messages << qMakePair(level, QString::fromLatin1(text));
    log.lastLogThread = std::this_thread::get_id();
}

// A set that KV265_Create accepts as it stands, so that a test can spoil a single field and know
// the cause of the refusal. The limits of 352 x 288 leave room for the 176 x 144 clip.
KV265_CreateParams validParams(uint32_t threadType = KV265_SINGLE_THREAD)
{
    KV265_CreateParams params = {};
    params.uiChannelID = 42;
    params.iMaxWidth = 352;
    params.iMaxHeight = 288;
    params.iMaxRefNum = 4;
    params.eThreadType = threadType;
    params.eOutputOrder = KV265_DISPLAY_ORDER;
    params.MallocFxn = testMalloc;
    params.FreeFxn = testFree;
    params.LogFxn = testLog;
    return params;
}

// Points into the byte array without copying it, so the array has to outlive the decode call. An
// empty QByteArray still yields a non-null pointer, which makes the result differ from a missing
// stream: length 0 with a valid address.
KV265_InArgs inputOf(const QByteArray &unit, uint64_t timeStamp = 0)
{
    KV265_InArgs in = {};
    in.pStream = reinterpret_cast<const uint8_t *>(unit.constData());
    in.uiStreamLen = uint32_t(unit.size());
    in.ui64TimeStamp = timeStamp;
    // A visible pattern, so that a test can see the decoder overwrite the field with 0.
    in.uiReserved = 0xDEADBEEF;
    return in;
}

// Reads the planes through the pointers in the record, so it has to be called while the decoder
// still holds the picture. The strides are passed separately from the width and height because
// lines may be padded.
QString md5Of(const KV265_OutArgs &out)
{
    return cliptest::pictureMd5(out.pucOutYUV, int(out.uiYStride), int(out.uiUVStride),
                                int(out.uiWidth), int(out.uiHeight));
}

using Tweak = std::function<void(KV265_CreateParams &)>;

} // namespace

// Lets a std::function travel through a QTest data column. The macro specialises a Qt template and
// therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Tweak)

class TestKV265Decoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void createChecksInOrder_data();
    void createChecksInOrder();
    void createRefusesNullPointers();
    void createReportsNoMemory();
    void unknownOutputOrderOnlyWarns();
    void decodesOnePicturePerAccessUnit_data();
    void decodesOnePicturePerAccessUnit();
    void picturesStayWholeThroughTheNextCall_data();
    void picturesStayWholeThroughTheNextCall();
    void decodeRefusesBadArguments();
    void threadTypeChoosesTheDecodingThread_data();
    void threadTypeChoosesTheDecodingThread();
    void decodeRefusesBadData_data();
    void decodeRefusesBadData();
    void refusesPicturesAboveTheLimits();
    void deleteRefusesNullAndForeignHandles();
    void allocationsAndFreesBalance();
    void twoHandlesDecodeOnTwoThreads();
    void sharedLibraryExportsTheThreeFunctions();

private:
    // The checksums of the pictures a fresh decoder gives, one access unit per call.
    QStringList decodeAll(uint32_t threadType, int *failures) const;

    // Filled once by initTestCase and only read afterwards, which is why two threads can decode
    // from it at the same time without a lock.
    cliptest::Clip clip_;
};

// A failure here makes QtTest skip all the tests, as they have nothing to decode without the clip.
void TestKV265Decoder::initTestCase()
{
    QString error;
    QVERIFY2(cliptest::makeClip(cliptest::Format::H265, 176, 144, 12, &clip_, &error),
             qPrintable(error));
    // Later tests pair access unit and checksum by position, so both lists must have one entry per
    // picture.
    QCOMPARE(clip_.accessUnits.size(), 12);
    QCOMPARE(clip_.frameMd5.size(), 12);
}

// QtTest calls this before each data row as well, so the counts in the tests can be compared with
// absolute numbers.
void TestKV265Decoder::init()
{
    callbacks().reset();
}

// Rows that spoil two fields fix the order of the checks: the expected code belongs to the one
// that must be tested first. With no allocation function and width 7, for example, the answer is
// the allocation error. Together they put the log function before the allocation function, both
// memory functions before the width, the width before the height, and the reference count before
// the thread type.
void TestKV265Decoder::createChecksInOrder_data()
{
    QTest::addColumn<Tweak>("tweak");
    QTest::addColumn<uint>("expected");
    QTest::addColumn<QString>("field"); // named by the error message; empty: no message
    // Without a log function there is nothing to report through, so this refusal is known by its
    // code alone.
    QTest::newRow("no log function")
        << Tweak([](KV265_CreateParams &p) { p.LogFxn = nullptr; p.MallocFxn = nullptr; })
        << uint(KV265_ERR_NO_LOG) << QString();
    QTest::newRow("allocation function before width")
        << Tweak([](KV265_CreateParams &p) { p.MallocFxn = nullptr; p.iMaxWidth = 7; })
        << uint(KV265_ERR_NO_MALLOC) << "MallocFxn";
    QTest::newRow("free function before width")
        << Tweak([](KV265_CreateParams &p) { p.FreeFxn = nullptr; p.iMaxWidth = 7; })
        << uint(KV265_ERR_NO_FREE) << "FreeFxn";
    // 7 and 8193 lie one step outside the accepted range of 8 to 8192.
    QTest::newRow("width 7") << Tweak([](KV265_CreateParams &p) { p.iMaxWidth = 7; })
                             << uint(KV265_ERR_WIDTH) << "iMaxWidth";
    QTest::newRow("width 8193") << Tweak([](KV265_CreateParams &p) { p.iMaxWidth = 8193; })
                                << uint(KV265_ERR_WIDTH) << "iMaxWidth";
    QTest::newRow("width before height")
        << Tweak([](KV265_CreateParams &p) { p.iMaxWidth = 0; p.iMaxHeight = 0; })
        << uint(KV265_ERR_WIDTH) << "iMaxWidth";
    QTest::newRow("height 7") << Tweak([](KV265_CreateParams &p) { p.iMaxHeight = 7; })
                              << uint(KV265_ERR_HEIGHT) << "iMaxHeight";
    QTest::newRow("negative height")
        << Tweak([](KV265_CreateParams &p) { p.iMaxHeight = -8; }) << uint(KV265_ERR_HEIGHT)
        << "iMaxHeight";
    QTest::newRow("16 reference pictures")
        << Tweak([](KV265_CreateParams &p) { p.iMaxRefNum = 16; }) << uint(KV265_ERR_REF_NUM)
        << "iMaxRefNum";
    QTest::newRow("negative reference count")
        << Tweak([](KV265_CreateParams &p) { p.iMaxRefNum = -1; }) << uint(KV265_ERR_REF_NUM)
        << "iMaxRefNum";
    QTest::newRow("reference count before thread type")
        << Tweak([](KV265_CreateParams &p) { p.iMaxRefNum = 16; p.eThreadType = 2; })
        << uint(KV265_ERR_REF_NUM) << "iMaxRefNum";
    QTest::newRow("thread type 2") << Tweak([](KV265_CreateParams &p) { p.eThreadType = 2; })
                                   << uint(KV265_ERR_THREAD_TYPE) << "eThreadType";
    // Values on the edge of their ranges must pass: width 8, height 8192, 15 reference pictures
    // and thread type 1. A check written with the wrong comparison would refuse one of them.
    QTest::newRow("bounds kept")
        << Tweak([](KV265_CreateParams &p) {
               p.iMaxWidth = 8;
               p.iMaxHeight = 8192;
               p.iMaxRefNum = 15;
               p.eThreadType = 1;
           })
        << uint(KV265_OK) << QString();
}

// Runs one row: spoils a valid set, creates, and then checks the code, the handle, the allocations
// and the message together.
void TestKV265Decoder::createChecksInOrder()
{
    QFETCH(Tweak, tweak);
    QFETCH(uint, expected);
    QFETCH(QString, field);
    KV265_CreateParams params = validParams();
    tweak(params);
    int sentinel = 0;
    // The handle starts as the address of a local variable, not as null, so a refused create that
    // writes to it at all, even a null, is noticed.
    KV265_HANDLE handle = &sentinel;
    QCOMPARE(KV265_Create(&handle, &params), uint32_t(expected));
    if (expected == KV265_OK) {
        QVERIFY(handle != &sentinel);
        QCOMPARE(KV265_Delete(handle), uint32_t(KV265_OK));
        QVERIFY(callbacks().messages.isEmpty());
        return;
    }
    QVERIFY(handle == &sentinel);
    // The parameters are to be checked before memory is asked for, so a refusal has nothing to
    // give back.
    QCOMPARE(callbacks().allocations.load(), 0);
    if (field.isEmpty()) {
        QVERIFY(callbacks().messages.isEmpty());
        return;
    }
    QCOMPARE(callbacks().messages.size(), 1);
    QCOMPARE(callbacks().messages.first().first, int(KV265_LOG_ERROR));
    const QString text = callbacks().messages.first().second;
    // The text has to carry this literal name, which differs from that of the exported function,
    // together with the field at fault.
    QVERIFY2(text.contains("IHW265D_Create") && text.contains(field), qPrintable(text));
    QVERIFY(callbacks().channels.contains(42u));
}

// Both pointers are tried in turn, with the other one valid, and neither refusal may allocate or
// touch the handle.
void TestKV265Decoder::createRefusesNullPointers()
{
    KV265_CreateParams params = validParams();
    KV265_HANDLE handle = nullptr;
    QCOMPARE(KV265_Create(nullptr, &params), uint32_t(KV265_ERR_NULL_ARGUMENT));
    QCOMPARE(KV265_Create(&handle, nullptr), uint32_t(KV265_ERR_NULL_ARGUMENT));
    // The pointers come before the log function.
    params.LogFxn = nullptr;
    QCOMPARE(KV265_Create(nullptr, &params), uint32_t(KV265_ERR_NULL_ARGUMENT));
    QVERIFY(!handle);
    QCOMPARE(callbacks().allocations.load(), 0);
}

// Lets testMalloc return null once the parameters have passed. The handle must stay null, one
// message must come out, and nothing may be freed, as no block was ever handed out. The flag is
// cleared by the next init().
void TestKV265Decoder::createReportsNoMemory()
{
    callbacks().failAllocation = true;
    KV265_CreateParams params = validParams();
    KV265_HANDLE handle = nullptr;
    QCOMPARE(KV265_Create(&handle, &params), uint32_t(KV265_ERR_NO_MEMORY));
    QVERIFY(!handle);
    QCOMPARE(callbacks().messages.size(), 1);
    QCOMPARE(callbacks().frees.load(), 0);
}

// An output order of 5 is the one odd parameter here that does not stop the creation: it costs a
// warning, and the handle then has to give a picture for the first access unit like any other.
void TestKV265Decoder::unknownOutputOrderOnlyWarns()
{
    KV265_CreateParams params = validParams();
    params.eOutputOrder = 5;
    KV265_HANDLE handle = nullptr;
    QCOMPARE(KV265_Create(&handle, &params), uint32_t(KV265_OK));
    QVERIFY(handle);
    QCOMPARE(callbacks().messages.size(), 1);
    QCOMPARE(callbacks().messages.first().first, int(KV265_LOG_WARNING));
    QVERIFY(callbacks().messages.first().second.contains("eOutputOrder"));
    KV265_InArgs in = inputOf(clip_.accessUnits.first());
    KV265_OutArgs out = {};
    QCOMPARE(KV265_DecodeAU(handle, &in, &out), uint32_t(KV265_OK));
    QCOMPARE(out.uiDecodeStatus, uint32_t(KV265_PICTURE_OUT));
    QCOMPARE(KV265_Delete(handle), uint32_t(KV265_OK));
}

void TestKV265Decoder::decodesOnePicturePerAccessUnit_data()
{
    QTest::addColumn<uint>("threadType");
    QTest::newRow("caller's thread") << uint(KV265_SINGLE_THREAD);
    QTest::newRow("own worker") << uint(KV265_WORKER_THREAD);
}

// Decodes the whole clip with one handle and expects a picture from each call, with no delay, in
// both thread types.
void TestKV265Decoder::decodesOnePicturePerAccessUnit()
{
    QFETCH(uint, threadType);
    KV265_CreateParams params = validParams(threadType);
    KV265_HANDLE handle = nullptr;
    QCOMPARE(KV265_Create(&handle, &params), uint32_t(KV265_OK));
    QStringList sums;
    for (int i = 0; i < clip_.accessUnits.size(); ++i) {
        // Starts above 32 bits, so a time stamp cut to 32 bits anywhere shows up: picture 2
        // carries 12884901968, of which only 80 would be left.
        const uint64_t timeStamp = 0x100000000ull * 3 + uint64_t(i) * 40;
        KV265_InArgs in = inputOf(clip_.accessUnits.at(i), timeStamp);
        KV265_OutArgs out;
        // Filled with junk instead of zeros, so a field that the decoder forgets to set cannot
        // pass by accident.
        std::memset(&out, 0xAB, sizeof out);
        QCOMPARE(KV265_DecodeAU(handle, &in, &out), uint32_t(KV265_OK));
        QCOMPARE(in.uiReserved, 0u);
        QCOMPARE(out.uiDecodeStatus, uint32_t(KV265_PICTURE_OUT));
        QCOMPARE(out.uiChannelID, 42u);
        QCOMPARE(out.ui64TimeStamp, timeStamp);
        QCOMPARE(out.uiWidth, 176u);
        QCOMPARE(out.uiHeight, 144u);
        // The strides may be longer than the lines but not shorter; the chroma lines are half as
        // wide, 88 for 176.
        QVERIFY(out.uiYStride >= 176u && out.uiUVStride >= 88u);
        // Pins the kind of the first picture alone. From the second on the value is compared with
        // itself, so any kind passes.
        QCOMPARE(out.uiPictureKind, i == 0 ? uint32_t(KV265_PICTURE_I) : out.uiPictureKind);
        sums << md5Of(out);
    }
    QCOMPARE(KV265_Delete(handle), uint32_t(KV265_OK));
    // The lists are compared as a whole, so a lost, repeated or swapped picture fails as well as a
    // damaged one.
    QCOMPARE(sums, clip_.frameMd5);
}

// The widths differ in what alignment does to them: rounded up to 32 bytes, 256 stays as it is
// while 176 becomes 192, so the second picture has lines longer than its width.
void TestKV265Decoder::picturesStayWholeThroughTheNextCall_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("packed lines") << 256 << 144;
    QTest::newRow("padded lines") << 176 << 144;
}

// Keeps the record of one picture across the next call and takes its checksum again. The record
// holds pointers only, so a buffer reused too early gives a different sum.
void TestKV265Decoder::picturesStayWholeThroughTheNextCall()
{
    QFETCH(int, width);
    QFETCH(int, height);
    cliptest::Clip clip;
    QString error;
    // B-frames are no references, so nothing but the decoder's own hold keeps them whole.
    QVERIFY2(cliptest::makeClip(cliptest::Format::H265, width, height, 12, &clip, &error,
                                {"-x265-params", "bframes=2:b-pyramid=0:log-level=error"}),
             qPrintable(error));
    const KV265_CreateParams params = validParams();
    KV265_HANDLE handle = nullptr;
    QCOMPARE(KV265_Create(&handle, &params), uint32_t(KV265_OK));
    // Fed after the last access unit to draw out the pictures that reordering still holds back.
    const QByteArray endOfBitstream = QByteArray::fromHex("000000014a01");
    QStringList sums;
    int spoiled = 0;
    KV265_OutArgs held = {};
    // The 4 extra calls make room for those late pictures, 16 calls for 12 access units.
    for (int call = 0; call < clip.accessUnits.size() + 4; ++call) {
        KV265_InArgs in = inputOf(call < clip.accessUnits.size() ? clip.accessUnits.at(call)
                                                                 : endOfBitstream);
        KV265_OutArgs out = {};
        QCOMPARE(KV265_DecodeAU(handle, &in, &out), uint32_t(KV265_OK));
        // The picture of the call before is still whole once this one has returned.
        if (held.pucOutYUV[0] && md5Of(held) != sums.last())
            ++spoiled;
        // A picture has to last through one further call, no longer. Without this, a call that
        // gives no picture would leave the old record to be checked again too late.
        held = {};
        if (out.uiDecodeStatus == KV265_PICTURE_OUT) {
            QCOMPARE(int(out.uiWidth), width);
            sums << md5Of(out);
            held = out;
        }
    }
    QCOMPARE(KV265_Delete(handle), uint32_t(KV265_OK));
    QCOMPARE(sums, clip.frameMd5);
    QCOMPARE(spoiled, 0);
}

// Hands over each bad argument on its own with the others valid, then a handle of the wrong
// origin, then a missing stream.
void TestKV265Decoder::decodeRefusesBadArguments()
{
    KV265_CreateParams params = validParams();
    KV265_HANDLE handle = nullptr;
    QCOMPARE(KV265_Create(&handle, &params), uint32_t(KV265_OK));
    KV265_InArgs in = inputOf(clip_.accessUnits.first());
    KV265_OutArgs out = {};
    QCOMPARE(KV265_DecodeAU(nullptr, &in, &out), uint32_t(KV265_ERR_NULL_ARGUMENT));
    QCOMPARE(KV265_DecodeAU(handle, nullptr, &out), uint32_t(KV265_ERR_NULL_ARGUMENT));
    QCOMPARE(KV265_DecodeAU(handle, &in, nullptr), uint32_t(KV265_ERR_NULL_ARGUMENT));
    int foreign = 0;
    // The calls above may have written a status, so it is put back before the call whose status is
    // checked.
    out.uiDecodeStatus = 0;
    QCOMPARE(KV265_DecodeAU(&foreign, &in, &out), uint32_t(KV265_ERR_BAD_HANDLE));
    // The decoder must recognise a foreign handle without writing through it.
    QCOMPARE(foreign, 0);
    QCOMPARE(out.uiDecodeStatus, uint32_t(KV265_NO_PICTURE));

    // A null stream has a code of its own, apart from null arguments, and with a good handle the
    // channel is filled in even though the call fails.
    in.pStream = nullptr;
    out.uiDecodeStatus = 0;
    QCOMPARE(KV265_DecodeAU(handle, &in, &out), uint32_t(KV265_ERR_NO_STREAM));
    QCOMPARE(out.uiDecodeStatus, uint32_t(KV265_NO_PICTURE));
    QCOMPARE(out.uiChannelID, 42u);
    QVERIFY(callbacks().messages.last().second.contains("pStream"));
    QCOMPARE(KV265_Delete(handle), uint32_t(KV265_OK));
}

void TestKV265Decoder::threadTypeChoosesTheDecodingThread_data()
{
    QTest::addColumn<uint>("threadType");
    QTest::addColumn<bool>("onCallersThread");
    QTest::newRow("type 0 decodes on the caller's thread") << uint(KV265_SINGLE_THREAD) << true;
    QTest::newRow("type 1 decodes on its worker") << uint(KV265_WORKER_THREAD) << false;
}

void TestKV265Decoder::threadTypeChoosesTheDecodingThread()
{
    QFETCH(uint, threadType);
    QFETCH(bool, onCallersThread);
    KV265_CreateParams params = validParams(threadType);
    KV265_HANDLE handle = nullptr;
    QCOMPARE(KV265_Create(&handle, &params), uint32_t(KV265_OK));
    // The decoder's complaint about a missing stream is logged from where it decodes.
    KV265_InArgs in = {};
    KV265_OutArgs out = {};
    QCOMPARE(KV265_DecodeAU(handle, &in, &out), uint32_t(KV265_ERR_NO_STREAM));
    // Makes sure that a message arrived, since lastLogThread could otherwise still hold the id
    // from an earlier test.
    QCOMPARE(callbacks().messages.size(), 1);
    QCOMPARE(callbacks().lastLogThread == std::this_thread::get_id(), onCallersThread);
    QCOMPARE(KV265_Delete(handle), uint32_t(KV265_OK));
}

// The rows draw the line between input refused before decoding, which shares the code of a null
// argument, and input that the decoder itself turns down. The clip is already there, because
// initTestCase runs before the data functions.
void TestKV265Decoder::decodeRefusesBadData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<uint>("expected");
    QTest::newRow("length 0") << QByteArray() << uint(KV265_ERR_NULL_ARGUMENT);
    QTest::newRow("no start code") << QByteArray("plain bytes, no start code")
                                   << uint(KV265_ERR_NULL_ARGUMENT);
    QTest::newRow("start code with nothing behind it") << QByteArray::fromHex("000001")
                                                       << uint(KV265_ERR_NULL_ARGUMENT);
    QTest::newRow("slice without parameter sets")
        << clip_.accessUnits.at(1) << uint(KV265_ERR_DECODE);
    // The first 30 bytes of the first unit are no error, just not enough for a picture, so OK must
    // not be read as "picture present".
    QTest::newRow("parameter sets cut short give no picture")
        << clip_.accessUnits.first().left(30) << uint(KV265_OK);
}

// After each bad input the same handle gets the first good unit. That unit works for all rows
// because it brings its own parameter sets, so it does not depend on what came before.
void TestKV265Decoder::decodeRefusesBadData()
{
    QFETCH(QByteArray, data);
    QFETCH(uint, expected);
    KV265_CreateParams params = validParams();
    KV265_HANDLE handle = nullptr;
    QCOMPARE(KV265_Create(&handle, &params), uint32_t(KV265_OK));
    KV265_InArgs in = inputOf(data);
    KV265_OutArgs out = {};
    QCOMPARE(KV265_DecodeAU(handle, &in, &out), uint32_t(expected));
    QCOMPARE(out.uiDecodeStatus, uint32_t(KV265_NO_PICTURE));
    QVERIFY(!out.pucOutYUV[0]);
    if (expected != KV265_OK) {
        QCOMPARE(callbacks().messages.size(), 1);
        QCOMPARE(callbacks().messages.first().first, int(KV265_LOG_ERROR));
    }
    // A bad access unit leaves the handle usable for the next good one.
    in = inputOf(clip_.accessUnits.first());
    QCOMPARE(KV265_DecodeAU(handle, &in, &out), uint32_t(KV265_OK));
    QCOMPARE(out.uiDecodeStatus, uint32_t(KV265_PICTURE_OUT));
    QCOMPARE(KV265_Delete(handle), uint32_t(KV265_OK));
}

// The width limit of 160 is below the clip's 176, while the height limit still fits. All units
// have to be refused, not just the first, so the later ones must not slip through after the first
// failure.
void TestKV265Decoder::refusesPicturesAboveTheLimits()
{
    KV265_CreateParams params = validParams();
    params.iMaxWidth = 160;
    KV265_HANDLE handle = nullptr;
    QCOMPARE(KV265_Create(&handle, &params), uint32_t(KV265_OK));
    for (const QByteArray &unit : clip_.accessUnits) {
        KV265_InArgs in = inputOf(unit);
        KV265_OutArgs out = {};
        QCOMPARE(KV265_DecodeAU(handle, &in, &out), uint32_t(KV265_ERR_DECODE));
        QCOMPARE(out.uiDecodeStatus, uint32_t(KV265_NO_PICTURE));
    }
    QCOMPARE(KV265_Delete(handle), uint32_t(KV265_OK));
}

void TestKV265Decoder::deleteRefusesNullAndForeignHandles()
{
    int foreign = 7;
    QCOMPARE(KV265_Delete(nullptr), uint32_t(KV265_ERR_NULL_ARGUMENT));
    QCOMPARE(KV265_Delete(&foreign), uint32_t(KV265_ERR_BAD_HANDLE));
    QCOMPARE(foreign, 7);
    KV265_CreateParams params = validParams();
    KV265_HANDLE handle = nullptr;
    QCOMPARE(KV265_Create(&handle, &params), uint32_t(KV265_OK));
    QCOMPARE(KV265_Delete(handle), uint32_t(KV265_OK));
    // The first delete has given the block back, so the second must be refused without relying on
    // its contents, and must free nothing: the count stays at 1.
    QCOMPARE(KV265_Delete(handle), uint32_t(KV265_ERR_BAD_HANDLE));
    QCOMPARE(callbacks().frees.load(), 1);
}

// The counters run on through both thread types and have to match after each delete, so a block
// lost in the first round is not hidden by the second.
void TestKV265Decoder::allocationsAndFreesBalance()
{
    for (uint32_t threadType : {KV265_SINGLE_THREAD, KV265_WORKER_THREAD}) {
        KV265_CreateParams params = validParams(threadType);
        KV265_HANDLE handle = nullptr;
        QCOMPARE(KV265_Create(&handle, &params), uint32_t(KV265_OK));
        QVERIFY(callbacks().allocations.load() >= 1);
        // The decoder aligns its block itself, though the block it was given is not.
        QCOMPARE(reinterpret_cast<uintptr_t>(handle) % 16, uintptr_t(0));
        for (const QByteArray &unit : clip_.accessUnits) {
            KV265_InArgs in = inputOf(unit);
            KV265_OutArgs out = {};
            QCOMPARE(KV265_DecodeAU(handle, &in, &out), uint32_t(KV265_OK));
        }
        QCOMPARE(KV265_Delete(handle), uint32_t(KV265_OK));
        QCOMPARE(callbacks().frees.load(), callbacks().allocations.load());
    }
    // Every callback got the channel of the create parameters.
    for (uint32_t channel : callbacks().channels)
        QCOMPARE(channel, 42u);
}

// Runs on threads of its own and therefore reports through its results, not through QtTest's
// checking macros. If creation fails, the count stays 0 and the list empty, which the caller
// notices when it compares the checksums.
QStringList TestKV265Decoder::decodeAll(uint32_t threadType, int *failures) const
{
    QStringList sums;
    *failures = 0;
    KV265_CreateParams params = validParams(threadType);
    KV265_HANDLE handle = nullptr;
    if (KV265_Create(&handle, &params) != KV265_OK)
        return sums;
    for (const QByteArray &unit : clip_.accessUnits) {
        KV265_InArgs in = inputOf(unit);
        KV265_OutArgs out = {};
        // A call that succeeds without giving a picture counts as a failure too, since this clip
        // gives one per access unit.
        if (KV265_DecodeAU(handle, &in, &out) == KV265_OK
            && out.uiDecodeStatus == KV265_PICTURE_OUT)
            sums << md5Of(out);
        else
            ++*failures;
    }
    KV265_Delete(handle);
    return sums;
}

// One handle decodes on its caller's thread, the other on its worker, both at once. Each thread
// writes only to its own slot of the two arrays.
void TestKV265Decoder::twoHandlesDecodeOnTwoThreads()
{
    QStringList sums[2];
    int failures[2] = {0, 0};
    std::thread first([&] { sums[0] = decodeAll(KV265_SINGLE_THREAD, &failures[0]); });
    std::thread second([&] { sums[1] = decodeAll(KV265_WORKER_THREAD, &failures[1]); });
    // Both joins come before the first check: a failed QCOMPARE returns at once, and destroying a
    // thread that is not joined ends the program.
    first.join();
    second.join();
    QCOMPARE(failures[0], 0);
    QCOMPARE(failures[1], 0);
    QCOMPARE(sums[0], clip_.frameMd5);
    QCOMPARE(sums[1], clip_.frameMd5);
    QCOMPARE(callbacks().frees.load(), callbacks().allocations.load());
}

void TestKV265Decoder::sharedLibraryExportsTheThreeFunctions()
{
    // The environment variable has to name the build folder, or the library is not found and the
    // test fails.
    QLibrary library(qEnvironmentVariable("LUMORA_BUILD_DIR") + "/bin/libKV265Decoder.so");
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    // The types come from the header's declarations, so a changed signature carries over to these
    // pointers without an edit here.
    auto create = reinterpret_cast<decltype(&KV265_Create)>(library.resolve("KV265_Create"));
    auto decode =
        reinterpret_cast<decltype(&KV265_DecodeAU)>(library.resolve("KV265_DecodeAU"));
    auto destroy = reinterpret_cast<decltype(&KV265_Delete)>(library.resolve("KV265_Delete"));
    QVERIFY(create && decode && destroy);
    KV265_CreateParams params = validParams();
    KV265_HANDLE handle = nullptr;
    QCOMPARE(create(&handle, &params), uint32_t(KV265_OK));
    KV265_InArgs in = inputOf(clip_.accessUnits.first());
    KV265_OutArgs out = {};
    QCOMPARE(decode(handle, &in, &out), uint32_t(KV265_OK));
    QCOMPARE(md5Of(out), clip_.frameMd5.first());
    // Handles of the static copy linked into this test are foreign to the library.
    KV265_HANDLE local = nullptr;
    QCOMPARE(KV265_Create(&local, &params), uint32_t(KV265_OK));
    QCOMPARE(destroy(local), uint32_t(KV265_ERR_BAD_HANDLE));
    // Works only if the library's refused delete left the handle untouched.
    QCOMPARE(KV265_Delete(local), uint32_t(KV265_OK));
    QCOMPARE(destroy(handle), uint32_t(KV265_OK));
    QCOMPARE(callbacks().frees.load(), callbacks().allocations.load());
    // Comes last, since the resolved functions and the picture pointers are of no use once the
    // library is gone.
    library.unload();
}

QTEST_GUILESS_MAIN(TestKV265Decoder)
#include "tst_kv265decoder.moc"

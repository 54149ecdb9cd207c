// The two ordinal-bound play adapters over recording fakes of tqplaysdk and dhplay: the
// exports that do more than forward, and every difference of the Dh adapter.

#include "PlayShimFakeFixture.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>

using namespace playshimtest;

namespace {

// Loads the Tq and Dh play adapters, each over a recording fake of its vendor library, and checks
// the vendor calls they make, in order, with the results and error values they hand back. A test
// scripts a fake's answers by ordinal, calls an export and reads the calls back as text such as
// "17(4,null,0,4096)", or has the fake fire a callback and looks at what reached the recorder
// behind callbacks(). The adapters are loaded once and keep their state from test to test, while
// the fakes and the recorder are emptied before each one.
enum Kind { Tq, Dh };

// Pairs an adapter with the control block of the fake beneath it. The fake pointer is null until
// initTestCase fills it in, and nothing here frees it.
struct Loaded
{
    PlayShimAdapter adapter;
    FakeControl *fake = nullptr;
};

Loaded adapters[2];

QStringList names(const QStringList &calls)
{
    // Cuts each call at its first bracket, so "79(4,*,4)" becomes "79". Tests use it where only
    // the order of the calls matters.
    QStringList result;
    for (const QString &call : calls)
        result << call.left(call.indexOf('('));
    return result;
}

} // namespace

class PlayShimOrdinal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void identityBeforeAndAfterInit();
    void openStream_data();
    void openStream();
    void openStreamSettingRefused();
    void drawRegistrationFailureClearsCallback();
    void openFile();
    void play_data();
    void play();
    void playDecodeRegistrationFails();
    void displayRegion_data();
    void displayRegion();
    void playingTime_data();
    void playingTime();
    void openStreamTypeOfNegativePort();
    void frameTypes_data();
    void frameTypes();
    void wrappers();

private:
    Loaded &l(int kind) { return adapters[kind]; }
};

void PlayShimOrdinal::initTestCase()
{
    QVERIFY2(loadWithFake("tq", "libTqPlayShim.so", "libtqplaysdk.so", &adapters[Tq].adapter,
                          &adapters[Tq].fake),
             dlerror());
    QVERIFY2(loadWithFake("dh", "libDhPlayShim.so", "libdhplay.so", &adapters[Dh].adapter,
                          &adapters[Dh].fake),
             dlerror());
    // The decode and file-end callbacks are global to an adapter, so setting them once serves
    // every test; frameTypes and wrappers depend on it.
    for (Loaded &loaded : adapters) {
        loaded.adapter.PlaySDK_SetGlobalDecCallBack(onDecode);
        loaded.adapter.PlaySDK_SetGlobalFileEndCallBack(onFileEnd);
    }
}

void PlayShimOrdinal::init()
{
    // Runs before each test and each data row. It does not touch the adapters, so a test that
    // changes a port's open stream type must put it back or use a port of its own.
    for (Loaded &loaded : adapters)
        loaded.fake->reset();
    callbacks().clear();
}

void PlayShimOrdinal::identityBeforeAndAfterInit()
{
    // The identity a draw callback reports before PlaySDK_Init has been called: 0 from Tq and 1
    // from Dh. No other test calls Init, which is what lets the first draw of each adapter still
    // show these values.
    const int before[2] = {0, 1};
    for (int kind : {Tq, Dh}) {
        l(kind).adapter.PlaySDK_RigisterDrawFun(3, onDraw, 8, nullptr);
        l(kind).adapter.PlaySDK_OpenStream(3, 1024, 0, nullptr);
        l(kind).fake->draw(3, 0x10, 0);
        // Init comes after the callback was set and the stream opened, yet the next draw must
        // already carry the new identity: 40 for Tq, 41 for Dh.
        QCOMPARE(l(kind).adapter.PlaySDK_Init(40 + kind), 1);
        l(kind).fake->draw(3, 0x10, 0);
    }
    const auto &drawn = callbacks().drawn;
    QCOMPARE(drawn.size(), size_t(4));
    QCOMPARE(drawn[0].identity, before[Tq]);
    QCOMPARE(drawn[1].identity, 40);
    QCOMPARE(drawn[2].identity, before[Dh]);
    QCOMPARE(drawn[3].identity, 41);
    QCOMPARE(drawn[0].user, intptr_t(8));
}

void PlayShimOrdinal::openStream_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("calls");
    // The third value of call 79 is the port in Tq and 0 in Dh. Call 53 takes the count, which Tq
    // keeps within 2 to 50: 1 is raised to 2 and 70 is cut to 50. A count of -1 also ends at 50,
    // not at 2, and a count of 0 leaves out both 53 and 98.
    QTest::newRow("Tq 1 sets 2") << int(Tq) << 1 << QStringList({"79(4,*,4)", "17(4,null,0,4096)", "53(4,2)", "98(4,7)"});
    QTest::newRow("Tq 0 sets none") << int(Tq) << 0 << QStringList({"79(4,*,4)", "17(4,null,0,4096)"});
    QTest::newRow("Tq 70 sets 50") << int(Tq) << 70 << QStringList({"79(4,*,4)", "17(4,null,0,4096)", "53(4,50)", "98(4,7)"});
    QTest::newRow("Tq -1 sets 50") << int(Tq) << -1 << QStringList({"79(4,*,4)", "17(4,null,0,4096)", "53(4,50)", "98(4,7)"});
    QTest::newRow("Dh reads no count") << int(Dh) << 6 << QStringList({"79(4,*,0)", "17(4,null,0,4096)"});
}

void PlayShimOrdinal::openStream()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(QStringList, calls);
    // A value neither the adapter nor the fake gives as an error, so finding it unchanged proves
    // that nothing was written.
    int error = -7;
    QCOMPARE(l(kind).adapter.PlaySDK_OpenStream(4, 4096, count, &error), 1);
    const QStringList made = l(kind).fake->take();
    QCOMPARE(made.size(), calls.size());
    for (int i = 0; i < calls.size(); ++i) {
        // The star stands for the address of the adapter's own callback, which is not known here.
        // "79(4,*,4)" is therefore checked as starting with "79(4," and ending with ",4)".
        if (calls[i].contains('*'))
            QVERIFY2(made[i].startsWith(calls[i].section('*', 0, 0))
                         && made[i].endsWith(calls[i].section('*', 1)),
                     qPrintable(made[i]));
        else
            QCOMPARE(made[i], calls[i]);
    }
    QCOMPARE(error, -7);
    // A failed open: its error, 0.
    l(kind).fake->results["17"] = 0;
    QCOMPARE(l(kind).adapter.PlaySDK_OpenStream(4, 4096, count, &error), 0);
    // 77 is the error read from the fake when a test scripts none for the port.
    QCOMPARE(error, 77);
    QVERIFY(!l(kind).fake->take().join(' ').contains("53("));
}

void PlayShimOrdinal::openStreamSettingRefused()
{
    // Call 98 comes last, after the stream is open, and its refusal alone turns the result into 0.
    // The expected list ends at 98, so no vendor call follows the refusal. OpenFile treats the
    // same refusal differently.
    l(Tq).fake->results["98"] = 0;
    int error = -7;
    QCOMPARE(l(Tq).adapter.PlaySDK_OpenStream(4, 4096, 3, &error), 0);
    QCOMPARE(error, 77);
    QCOMPARE(names(l(Tq).fake->take()), QStringList({"79", "17", "53", "98"}));
}

void PlayShimOrdinal::drawRegistrationFailureClearsCallback()
{
    for (int kind : {Tq, Dh}) {
        l(kind).adapter.PlaySDK_RigisterDrawFun(4, onDraw, 8, nullptr);
        // A refused draw registration does not fail the open: the result is 1, but the error is
        // written. The adapter also drops the caller's callback, so the draw that follows records
        // nothing.
        l(kind).fake->results["79"] = 0;
        int error = -7;
        QCOMPARE(l(kind).adapter.PlaySDK_OpenStream(4, 4096, 0, &error), 1);
        QCOMPARE(error, 77);
        l(kind).fake->draw(4, 0x10, 0);
        QVERIFY(callbacks().drawn.empty());
        // Set again, it takes effect for the port opened before.
        l(kind).adapter.PlaySDK_RigisterDrawFun(9, onDraw, 8, nullptr);
        // The callback was set under port 9 and the draw is for port 4. It arrives because an
        // adapter holds one draw callback for all its ports, and it reports the port drawn.
        l(kind).fake->draw(4, 0x10, 0);
        QCOMPARE(callbacks().drawn.size(), size_t(1));
        QCOMPARE(callbacks().drawn[0].port, 4);
        // Both adapters share one recorder and init() does not run between turns of this loop, so
        // the Dh turn would otherwise start with the Tq draw in it.
        callbacks().clear();
    }
}

void PlayShimOrdinal::openFile()
{
    // With a file, Tq ignores the answers to 53 and 98: both are refused and OpenFile still
    // returns 1. Only a refused call 3 gives 0, and then neither of the others is made.
    l(Tq).fake->results["53"] = 0;
    l(Tq).fake->results["98"] = 0;
    QCOMPARE(l(Tq).adapter.PlaySDK_OpenFile(4, "a.dav", nullptr), 1);
    QCOMPARE(names(l(Tq).fake->take()), QStringList({"3", "53", "98"}));
    QCOMPARE(l(Dh).adapter.PlaySDK_OpenFile(4, "a.dav", nullptr), 1);
    QCOMPARE(names(l(Dh).fake->take()), QStringList({"3"}));
    l(Tq).fake->results["3"] = 0;
    QCOMPARE(l(Tq).adapter.PlaySDK_OpenFile(4, "a.dav", nullptr), 0);
    QCOMPARE(names(l(Tq).fake->take()), QStringList({"3"}));
}

void PlayShimOrdinal::play_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("openStreamType");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("Tq window") << int(Tq) << 9 << 0 << QStringList({"5(5,9)", "135(5,255,0,0)"});
    // Without a window Tq registers its decode callback, call 26, before it starts playing. With
    // open stream type 2 it leaves that out, as the next row shows.
    QTest::newRow("Tq no window") << int(Tq) << 0 << 0 << QStringList({"26(5,*)", "5(5,0)", "135(5,255,0,0)"});
    QTest::newRow("Tq no window, type 2") << int(Tq) << 0 << 2 << QStringList({"5(5,0)", "135(5,255,0,0)"});
    QTest::newRow("Dh window") << int(Dh) << 9 << 0 << QStringList({"5(5,9)"});
    QTest::newRow("Dh no window") << int(Dh) << 0 << 0 << QStringList({"26(5,*)", "5(5,0)"});
}

void PlayShimOrdinal::play()
{
    QFETCH(int, kind);
    QFETCH(int, window);
    QFETCH(int, openStreamType);
    QFETCH(QStringList, calls);
    l(kind).adapter.PlaySDK_SetOpenStreamType(5, openStreamType, nullptr);
    l(kind).fake->results["135"] = 0; // its result is not read
    int error = -7;
    // The third argument is 0x1ff while the rows expect 255 in call 135: only its low 8 bits are
    // passed on.
    QCOMPARE(l(kind).adapter.PlaySDK_Play(5, window, 0x1ff, &error), 1);
    const QStringList made = l(kind).fake->take();
    QCOMPARE(made.size(), calls.size());
    for (int i = 0; i < calls.size(); ++i)
        QVERIFY2(made[i].startsWith(calls[i].section('*', 0, 0)), qPrintable(made[i]));
    QCOMPARE(error, -7);
    l(kind).fake->results["5"] = 0;
    QCOMPARE(l(kind).adapter.PlaySDK_Play(5, window, 0, &error), 0);
    QCOMPARE(error, 77);
    // The type is stored per port in an adapter that outlives this row, so it goes back to 0 for
    // whatever plays port 5 next.
    l(kind).adapter.PlaySDK_SetOpenStreamType(5, 0, nullptr);
}

void PlayShimOrdinal::playDecodeRegistrationFails()
{
    for (int kind : {Tq, Dh}) {
        l(kind).fake->results["26"] = 0;
        // An error of its own for port 6, different from the usual 77, shows that the adapter asks
        // for the error of the port being played.
        l(kind).fake->lastErrors[6] = 12;
        int error = -7;
        const int result = l(kind).adapter.PlaySDK_Play(6, 0, 0, &error);
        QCOMPARE(error, 12);
        // Tq gives up; Dh plays on.
        QCOMPARE(result, kind == Tq ? 0 : 1);
        QCOMPARE(names(l(kind).fake->take()),
                 kind == Tq ? QStringList({"26"}) : QStringList({"26", "5"}));
    }
}

void PlayShimOrdinal::displayRegion_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("null");
    QTest::newRow("Tq") << int(Tq) << false;
    QTest::newRow("Dh copies the rectangle") << int(Dh) << false;
    QTest::newRow("Dh null gives zeros") << int(Dh) << true;
}

void PlayShimOrdinal::displayRegion()
{
    QFETCH(int, kind);
    QFETCH(bool, null);
    const PlaySDK_Rect rect = {10, 20, 110, 220};
    const PlaySDK_Rect *passed = null ? nullptr : &rect;
    QCOMPARE(l(kind).adapter.PlaySDK_SetDisplayRegion(7, 0, passed, 9, 1, nullptr), 1);
    const FakeControl &fake = *l(kind).fake;
    // Holds for the null row too: Dh gives the vendor a rectangle of zeros in place of the null
    // pointer.
    QCOMPARE(fake.lastRectNull, false);
    const VendorPlayRect expected = null ? VendorPlayRect{0, 0, 0, 0} : VendorPlayRect{10, 20, 110, 220};
    QCOMPARE(fake.lastRect.left, expected.left);
    QCOMPARE(fake.lastRect.top, expected.top);
    QCOMPARE(fake.lastRect.right, expected.right);
    QCOMPARE(fake.lastRect.bottom, expected.bottom);
    const QStringList calls = l(kind).fake->take();
    QCOMPARE(calls.size(), 2);
    // Tq refreshes the region it was given, number 0, while Dh refreshes the whole port.
    QCOMPARE(calls[1], kind == Tq ? QString("71(7,0)") : QString("38(7)"));
    if (kind == Dh && !null)
        QVERIFY(!calls[0].contains(fakeplay::argument(&rect))); // its own copy
}

void PlayShimOrdinal::playingTime_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("zone");
    for (int kind : {Tq, Dh}) {
        const QByteArray name = kind == Tq ? "Tq" : "Dh";
        QTest::newRow(QByteArray(name + " UTC").constData()) << kind << QByteArray("UTC");
        QTest::newRow(QByteArray(name + " New York").constData())
            << kind << QByteArray("America/New_York");
    }
}

void PlayShimOrdinal::playingTime()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, zone);
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    // Computed after tzset, so the expected and the returned time are worked out under the same
    // zone.
    const int64_t expected = fakeTimeSeconds();
    const int64_t got = l(kind).adapter.PlaySDK_GetPlayingTime(8, nullptr);
    const QStringList calls = l(kind).fake->take();
    l(kind).fake->results["101"] = 0;
    int error = -7;
    const int64_t failed = l(kind).adapter.PlaySDK_GetPlayingTime(8, &error);
    // The zone is restored before the first check, because a failing QCOMPARE leaves the function
    // at once and would carry the zone into later tests.
    qputenv("TZ", saved);
    tzset();
    QCOMPARE(got, expected);
    QCOMPARE(calls.size(), 1);
    // The time is asked for with query kind 1 and a size of 24. When that query fails the result
    // is 0 and the error stays as it was.
    QVERIFY(calls[0].startsWith("101(8,1,") && calls[0].contains(",24,"));
    QCOMPARE(failed, int64_t(0));
    QCOMPARE(error, -7);
}

void PlayShimOrdinal::openStreamTypeOfNegativePort()
{
    QCOMPARE(l(Tq).adapter.PlaySDK_SetOpenStreamType(-1, 2, nullptr), 1);
    QCOMPARE(l(Dh).adapter.PlaySDK_SetOpenStreamType(-1, 2, nullptr), 0);
    // Stored in Tq: the port played without a window gets no decode callback.
    l(Tq).adapter.PlaySDK_Play(-1, 0, 0, nullptr);
    QCOMPARE(names(l(Tq).fake->take()), QStringList({"5", "135"}));
    // Dh refused the type for port -1, so nothing was stored and playing without a window still
    // registers the decode callback.
    l(Dh).adapter.PlaySDK_Play(-1, 0, 0, nullptr);
    QCOMPARE(names(l(Dh).fake->take()), QStringList({"26", "5"}));
}

void PlayShimOrdinal::frameTypes_data()
{
    QTest::addColumn<int>("vendorType");
    QTest::addColumn<int>("mapped");
    QTest::newRow("1") << 1 << 3;
    QTest::newRow("3") << 3 << 5;
    QTest::newRow("7") << 7 << 4;
    QTest::newRow("100") << 100 << 2;
    QTest::newRow("101") << 101 << 1;
    QTest::newRow("2 is unknown") << 2 << 0;
    QTest::newRow("-1 is unknown") << -1 << 0;
}

void PlayShimOrdinal::frameTypes()
{
    QFETCH(int, vendorType);
    QFETCH(int, mapped);
    for (int kind : {Tq, Dh}) {
        // Makes the adapter register its own function with the fake, which decode() then fires.
        // The record travels from there to the global callback set in initTestCase, and visible()
        // does the same for the second registration.
        l(kind).adapter.PlaySDK_SetDecCallBack(9, nullptr);
        const VendorPlayFrameInfo info = {352, 288, 5000, vendorType, 25, 17};
        l(kind).fake->decode(9, "abcd", 4, &info, 0, 0);
        l(kind).adapter.PlaySDK_SetVisibleDecCallBack(9, nullptr, 1);
        l(kind).fake->visible(9, "abcd", 4, &info, 0, 0);
    }
    const auto &decoded = callbacks().decoded;
    // Two adapters, each through the decode and the visible path, give four records that must
    // agree.
    QCOMPARE(decoded.size(), size_t(4));
    for (const Received &r : decoded) {
        QCOMPARE(r.record.type, mapped);
        QCOMPARE(r.record.width, 352);
        QCOMPARE(r.record.stamp, 5000);
        QCOMPARE(r.record.frameRate, 25);
        QCOMPARE(r.record.frameNumber, 0); // these vendors give none
        QCOMPARE(r.size, 4);
    }
}

void PlayShimOrdinal::wrappers()
{
    // Static, because a lambda that becomes a plain function pointer cannot capture a local
    // variable.
    static std::vector<intptr_t> audioUsers;
    for (int kind : {Tq, Dh}) {
        l(kind).adapter.PlaySDK_SetFileEndCallBack(3, 55, nullptr);
        l(kind).fake->fileEnd(3, l(kind).fake->fileEndUser);
        l(kind).adapter.PlaySDK_SetGlobalAudioDataCallBack(
            [](const char *, int length, intptr_t user) { audioUsers.push_back(user + length); });
        // The fifth argument, 90, is the user value; adding the 3 bytes of audio gives the 93
        // expected from each adapter.
        l(kind).adapter.PlaySDK_OpenAudioRecord(16, 8000, 320, 0, 90, 0);
        l(kind).fake->audio("pcm", 3, l(kind).fake->audioUser);
    }
    const auto &ended = callbacks().ended;
    QCOMPARE(ended.size(), size_t(2));
    QCOMPARE(ended[0].user, intptr_t(55)); // the vendor's user value goes on
    QCOMPARE(audioUsers, std::vector<intptr_t>({93, 93}));
}

QTEST_GUILESS_MAIN(PlayShimOrdinal)
#include "tst_playshim_ordinal.moc"

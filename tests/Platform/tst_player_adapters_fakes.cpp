// The player over recording fakes of the vendor play libraries (this test runs from a folder
// of its own, and finds the adapters with their fakes through KORVMPLAYER_PLUGIN_PATH): the
// order of the calls, the callbacks relayed to the player's own ports and those dropped, and
// adapters that refuse everything.

#include "FakeVendorPlay.h"
#include "KorvMPlayer.h"

#include "nativewindow/WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include <dlfcn.h>

#include <atomic>

namespace {

constexpr int twoMiB = 2 * 1024 * 1024;

std::atomic<int> g_drawPort{-1};
std::atomic<int> g_draws{0};

void onDraw(int port, intptr_t, void *)
{
    g_drawPort = port;
    ++g_draws;
}

std::atomic<int> g_ends{0};
std::atomic<int> g_told{0};

void onFileEnd(int, void *)
{
    ++g_ends;
}

// The folder is found from the place of the test program, so the test can be started from any
// directory.
QString fakeFolder(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath() + "/../playshim-fake/" + name)
        .absolutePath();
}

// The fake's control once its adapter has opened it; null before.
FakeControl *controlOf(const QString &folder, const char *library)
{
    // RTLD_NOLOAD finds the library only if it is already in the process, so the control belongs
    // to the very copy the adapter calls. The reference taken here is kept, which leaves the
    // returned pointer valid after the player is gone.
    void *handle = dlopen(QFile::encodeName(folder + "/" + library).constData(),
                          RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    auto control = reinterpret_cast<FakeControl *(*)()>(dlsym(handle, "FAKEPLAY_Control"));
    return control ? control() : nullptr;
}

// Only the calls named, in the order they came.
QStringList namedCalls(const QStringList &calls, const QStringList &names)
{
    QStringList named;
    for (const QString &call : calls) {
        // A call is recorded as its name with the arguments in brackets, so 82(7,3) gives 82.
        const QString name = call.section(QLatin1Char('('), 0, 0);
        if (names.contains(name))
            named << name;
    }
    return named;
}

void addAdapterRows()
{
    QTest::addColumn<int>("streamType");
    QTest::newRow("Hik") << 2;
    QTest::newRow("Tq") << 3;
    QTest::newRow("Dh") << 1;
}

} // namespace

// The fakes are shared by all rows for as long as the process runs, so each test resets the one it
// uses before it makes its player.
class TestPlayerAdaptersOverFakes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void callsFollowTheLifecycle_data();
    void callsFollowTheLifecycle();
    void shownPicturesAreToldByTheWindow_data() { addAdapterRows(); }
    void shownPicturesAreToldByTheWindow();
    void callbacksReachOnlyHeldPorts_data() { addAdapterRows(); }
    void callbacksReachOnlyHeldPorts();
    void refusalsAreFailures_data();
    void refusalsAreFailures();

private:
    FakeControl *control(int streamType);
};

void TestPlayerAdaptersOverFakes::initTestCase()
{
    const QStringList folders = {fakeFolder("hik"), fakeFolder("tq"), fakeFolder("dh")};
    // The folders, joined with colons, must be in place before GetPort first opens an adapter.
    qputenv("KORVMPLAYER_PLUGIN_PATH", QFile::encodeName(folders.join(':')));
    // Opens each adapter and its fake.
    korv::KorvMPlayer player;
    for (int type : {2, 3, 1}) {
        const int port = player.GetPort(type, 0, 0, 0);
        QVERIFY2(port >= 0, qPrintable(QString::number(type)));
        QVERIFY(player.FreePort(port));
        // Before GetPort the fake was not loaded and control() would have answered null. This
        // lookup also keeps the library loaded for the tests that follow.
        QVERIFY(control(type));
    }
}

FakeControl *TestPlayerAdaptersOverFakes::control(int streamType)
{
    switch (streamType) {
    case 2: return controlOf(fakeFolder("hik"), "libPlayCtrl.so");
    case 3: return controlOf(fakeFolder("tq"), "libtqplaysdk.so");
    // Types other than 2 and 3 end up here, so this may be called only with a type that has a
    // fake.
    default: return controlOf(fakeFolder("dh"), "libdhplay.so");
    }
}

void TestPlayerAdaptersOverFakes::callsFollowTheLifecycle_data()
{
    // The names are the calls to check, in the order expected. A vendor call that is not listed,
    // such as the one for play, is ignored. Hik's calls are recorded by function name, those of Tq
    // and Dh by number.
    QTest::addColumn<int>("streamType");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("resetBuffer");
    QTest::newRow("Hik") << 2
                         << QStringList{"PlayM4_GetPort", "PlayM4_SetStreamOpenMode",
                                        "PlayM4_InputData", "PlayM4_ResetSourceBuffer",
                                        "PlayM4_ResetBuffer", "PlayM4_Stop",
                                        "PlayM4_CloseStream", "PlayM4_FreePort"}
                         << "PlayM4_ResetBuffer";
    QTest::newRow("Tq") << 3 << QStringList{"117", "34", "18", "50", "82", "6", "19", "122"}
                        << "82";
    QTest::newRow("Dh") << 1 << QStringList{"111", "34", "18", "50", "82", "6", "19", "112"}
                        << "82";
}

void TestPlayerAdaptersOverFakes::callsFollowTheLifecycle()
{
    QFETCH(int, streamType);
    QFETCH(QStringList, names);
    QFETCH(QString, resetBuffer);
    FakeControl *fake = control(streamType);
    QVERIFY(fake);
    fake->reset();
    korv::KorvMPlayer player;
    const int port = player.GetPort(streamType, 0, 0, 0);
    QVERIFY(port >= 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    QVERIFY(player.Play(port, 0, 0));
    const QByteArray header = QByteArray("KVSH").leftJustified(40, '\0');
    QVERIFY(player.InputData(port, header.constData(), 2, header.size()));
    const QByteArray frame("TQAV-frame-bytes");
    QVERIFY(player.InputData(port, frame.constData(), 2, frame.size()));
    // A seek: the vendor's decoded pictures (its buffer kind 3) go with its source buffer.
    QVERIFY(player.ResetSourceBuffer(port));
    QVERIFY(player.Stop(port));
    QVERIFY(player.CloseStream(port));
    QVERIFY(player.FreePort(port));
    const QStringList expected = names;
    // The calls are taken after FreePort, so that the one giving the vendor's port back is among
    // them.
    const QStringList calls = fake->take();
    QStringList got = namedCalls(calls, names);
    // Data went in twice, as header and as frame. Removing duplicates keeps the first of each
    // name, so the comparison covers the order in which the calls first came.
    got.removeDuplicates();
    QCOMPARE(got, expected);
    // The anchor and the bracket make the pattern match a whole name: 82 finds 82(7,3) but not
    // 182(7,3). Exactly one such call may be there, with buffer kind 3 as its last argument.
    const QStringList resets = calls.filter(QRegularExpression("^" + resetBuffer + "\\("));
    QCOMPARE(resets.size(), 1);
    QVERIFY2(resets.first().endsWith(",3)"), qPrintable(resets.first()));
}

// A port played into a window hears of its pictures from the window's presents, so the vendor
// copies no picture for a picture callback; without a window the vendor's callback tells.
void TestPlayerAdaptersOverFakes::shownPicturesAreToldByTheWindow()
{
    QFETCH(int, streamType);
    FakeControl *fake = control(streamType);
    QVERIFY(fake);
    fake->reset();
    // If either pointer is set, the vendor has been given a picture callback. Both are read under
    // the fake's mutex, so they are seen as they stood at one moment.
    const auto vendorTells = [fake] {
        std::lock_guard<std::mutex> lock(fake->mutex);
        return fake->visible != nullptr || fake->display != nullptr;
    };
    const auto frame = [] {
        // One buffer serves all three planes: its 64 bytes hold 8 x 8 luma samples, and the 4 x 4
        // chroma planes need only 16 each.
        std::vector<uint8_t> plane(64, 16);
        return nativewindow::VideoFrame::fromPlanes(8, 8, plane.data(), 8, plane.data(), 4,
                                                    plane.data(), 4);
    };
    korv::KorvMPlayer player;
    const int port = player.GetPort(streamType, 0, 0, 0);
    QVERIFY(port >= 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_PLAYBACK, twoMiB, 2));
    // A registered handle is enough here, since the test presents the pictures itself and needs no
    // real window.
    const int window = nativewindow::WindowRegistry::newHandle();
    QVERIFY(player.Play(port, window, 0));
    g_told = 0;
    QCOMPARE(KorvMPlayer_SetShownNotice(&player, port, [](int, void *) { ++g_told; }, nullptr),
             KORV_NOTICE_SHOWN);
    // Hik opens its stream with the first block.
    const QByteArray header = QByteArray("KVSH").leftJustified(40, '\0');
    QVERIFY(player.InputData(port, header.constData(), 2, header.size()));
    QVERIFY(!vendorTells());
    nativewindow::WindowRegistry::present(window, frame());
    // The count is compared without waiting, so the notice must have come before present()
    // returned.
    QCOMPARE(g_told.load(), 1);

    // Without a window the vendor's callback takes over, and a present on the old handle must not
    // be told any more. Playing into the window again takes the vendor's callback back out.
    QVERIFY(player.Play(port, 0, 0));
    QVERIFY(vendorTells());
    nativewindow::WindowRegistry::present(window, frame());
    QCOMPARE(g_told.load(), 1);
    QVERIFY(player.Play(port, window, 0));
    QVERIFY(!vendorTells());
    QVERIFY(player.Stop(port));
    QVERIFY(player.CloseStream(port));
    QVERIFY(player.FreePort(port));
    // A port given back hears nothing more.
    nativewindow::WindowRegistry::present(window, frame());
    QCOMPARE(g_told.load(), 1);
}


void TestPlayerAdaptersOverFakes::callbacksReachOnlyHeldPorts()
{
    QFETCH(int, streamType);
    FakeControl *fake = control(streamType);
    QVERIFY(fake);
    fake->reset();
    // The vendor's number for the port is set to 7. The player counts its ports separately, and
    // the port of type 11 taken first keeps the two numberings from running in step.
    fake->nextPort = 7;
    korv::KorvMPlayer player;
    const int unused = player.GetPort(11, 0, 0, 0);
    const int port = player.GetPort(streamType, 0, 0, 0);
    QVERIFY(port > unused);
    QVERIFY(player.RegisterDrawCallback(port, onDraw, nullptr));
    g_draws = 0;
    g_ends = 0;
    // The ordinal adapters register their draw with a stream; a file port has none there.
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2));
    QVERIFY(fake->draw);
    // The vendor calls with its own number 7, and the callback must arrive with the player's
    // number.
    fake->draw(7, 0x10, fake->drawUser);
    QCOMPARE(g_draws.load(), 1);
    QCOMPARE(g_drawPort.load(), port);
    QVERIFY(player.CloseStream(port));
    QVERIFY(player.OpenFile(port, "/nowhere/fake.dav", nullptr, nullptr, onFileEnd, nullptr));
    QVERIFY(fake->fileEnd);
    // The vendor's port is still 7: closing the stream did not give it back, and the file was
    // opened on it.
    fake->fileEnd(7, fake->fileEndUser);
    QCOMPARE(g_ends.load(), 1);
    // A port the player does not hold through this adapter.
    fake->draw(8, 0x10, fake->drawUser);
    fake->fileEnd(8, fake->fileEndUser);
    // And the port after it was given back.
    QVERIFY(player.FreePort(port));
    // The fake still holds the callback pointers, so it can call late. Both counts must stay at 1,
    // which means the port is looked up on each call and an unknown one is dropped.
    fake->draw(7, 0x10, fake->drawUser);
    fake->fileEnd(7, fake->fileEndUser);
    QCOMPARE(g_draws.load(), 1);
    QCOMPARE(g_ends.load(), 1);
    // The fake outlives this row, so its next port number is moved off 7 again.
    fake->nextPort = 5;
}

void TestPlayerAdaptersOverFakes::refusalsAreFailures_data()
{
    QTest::addColumn<int>("streamType");
    QTest::addColumn<QString>("getPort");
    QTest::addColumn<QString>("openMode");
    QTest::addColumn<QString>("play");
    // Hik remembers a play before its stream opens, so its refusal comes later.
    QTest::newRow("Hik") << 2 << "PlayM4_GetPort" << "PlayM4_SetStreamOpenMode" << "";
    QTest::newRow("Tq") << 3 << "117" << "34" << "5";
    QTest::newRow("Dh") << 1 << "111" << "34" << "5";
}

void TestPlayerAdaptersOverFakes::refusalsAreFailures()
{
    QFETCH(int, streamType);
    QFETCH(QString, getPort);
    QFETCH(QString, openMode);
    QFETCH(QString, play);
    FakeControl *fake = control(streamType);
    QVERIFY(fake);
    fake->reset();
    korv::KorvMPlayer player;
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        // A result of 0 under a call's name makes the fake refuse that call. GetPort must then
        // fail with -1 and not fall back to the player's own pipeline.
        fake->results[getPort.toStdString()] = 0;
    }
    QCOMPARE(player.GetPort(streamType, 0, 0, 0), -1);
    // This lifts the refusal, so that the steps below get a port to work with.
    fake->reset();
    const int port = player.GetPort(streamType, 0, 0, 0);
    QVERIFY(port >= 0);
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        fake->results[openMode.toStdString()] = 0;
        if (!play.isEmpty())
            fake->results[play.toStdString()] = 0;
    }
    QCOMPARE(player.OpenStream(port, KORV_STREAM_LIVE, twoMiB, 2), 0);
    // A row that names no play call leaves this step out. In the others Play must fail as well,
    // after an open that was refused.
    if (!play.isEmpty())
        QCOMPARE(player.Play(port, 0, 0), 0);
    // A port whose stream never opened can still be given back.
    QVERIFY(player.FreePort(port));
    // The next tests use the same fake, and a refusal left in place would make them fail.
    fake->reset();
}

QTEST_MAIN(TestPlayerAdaptersOverFakes)
#include "tst_player_adapters_fakes.moc"

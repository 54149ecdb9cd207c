// The live-screen tracker: which videos it remembers, and which it reopens, forgets or leaves
// when a device logs in again, against small window and page objects and the fake engine.

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "FakeCoreEngine.h"
#include "Managers/LiveScreenManager.h"

#include <QtTest>

#include <deque>
#include <memory>

namespace {

constexpr int kDevice = 7;
// The login rows spell this number as text in "a@9", so a new value here has to be repeated there.
constexpr int kOtherDevice = 9;

class OnlineEngine : public facadetest::FakeCoreEngine
{
public:
    // Reports each device as online through the one out pointer it names and leaves the other four
    // untouched; the return value 0 goes with an answer that was obtained.
    int GetDeviceState(const char *, int *online, int *, int *, int *, int *) override
    {
        *online = 1;
        return 0;
    }
};

// Stands in for a real video window and records what the tracker tells it. The fields are public
// so that a test can set up a state before a login and read the outcome afterwards without going
// through the interface.
class TestWindow : public ILiveWindow
{
public:
    explicit TestWindow(int handle) : handle(handle) {}
    int getVideoHandle() const override { return handle; }
    bool hasVideo() const override { return live; }
    void setOpenState(int state) override { openState = state; }
    // Writes the same flag that hasVideo and showsVideo read, so a window the tracker has
    // restarted counts as occupied at the next login report.
    void setLivePlaying(bool on) override { live = on; }
    void setPlayData(const PLAYDATA &play) override { this->play = play; }
    bool refusesStart() const override { return refusing; }
    void startRequested(const PLAYDATA &asked) override { requested = asked; }
    // Compares device, channel and stream only, and only while the window is live; handle and
    // group play no part. This is what separates "showing" from "busy" in the login rows: both are
    // live, but only a showing window has these three fields filled from its entry.
    bool showsVideo(const PLAYDATA &asked) const override
    {
        return live && play.deviceId == asked.deviceId && play.channel == asked.channel
               && play.streamType == asked.streamType;
    }

    int handle;
    bool live = false;
    bool refusing = false;
    int openState = 0;
    PLAYDATA play;
    PLAYDATA requested;
};

class TestPage : public ILivePage
{
public:
    bool isClosed() const override { return closed; }
    bool closed = false;
};

// A notice that counts the references taken on it.
class CountingNotice : public DEVICENOTICE
{
public:
    // Counts first and then forwards, so the real reference count still governs the notice's
    // lifetime. Release is not counted, which means taken only grows and still shows a reference
    // that has been given back.
    int AddRef() override
    {
        ++taken;
        return DEVICENOTICE::AddRef();
    }
    int taken = 0;
};

} // namespace

class LiveTrackerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void login_data();
    void login();
    void secondLoginKeepsTheReopenedVideo();
    void firstEntryOfAHandleStays();
    void pageKindZeroRegistersNothing();

private:
    // Windows and pages stay alive for the whole run: the tracker never forgets a window.
    std::deque<std::unique_ptr<TestWindow>> m_windows;
    std::deque<std::unique_ptr<TestPage>> m_pages;
    // Incremented before each use, so the first window gets 5001. Handles are not reused between
    // rows, because windows registered by earlier rows are still known to the tracker and a
    // repeated handle could match one of them.
    int m_nextHandle = 5000;
};

// The factory has to be in place before instance() is called, since the engine that the tests
// inspect through currentFake() is made by its create function.
void LiveTrackerTest::initTestCase()
{
    CCommon::EngineFactory factory;
    factory.init = [] { return 0; };
    factory.create = []() -> ICoreEngine * {
        facadetest::currentFake() = new OnlineEngine;
        return facadetest::currentFake();
    };
    factory.destroy = [](ICoreEngine *e) {
        // Clears the shared pointer only if it refers to the engine being deleted, so
        // currentFake() neither dangles nor loses a different engine.
        if (e == facadetest::currentFake())
            facadetest::currentFake() = nullptr;
        delete e;
        return 0;
    };
    factory.uninit = [] { return 0; };
    CCommon::setEngineFactory(factory);
    CCommon::instance();
}

void LiveTrackerTest::cleanupTestCase()
{
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

// Qt Test runs this after each test function and after each data row, so what one row leaves in
// the singleton tracker does not decide the next.
void LiveTrackerTest::cleanup()
{
    LiveScreenManager *tracker = LiveScreenManager::instance();
    for (const PLAYDATA &entry : tracker->openedVideos())
        tracker->removeOpenedVideo(entry.hwnd);
    // Gives page kinds 1 to 4 a fresh open page each. Without this, the closed page set by the
    // "closed" row would still be current when the next row logs in.
    for (int kind = 1; kind <= 4; ++kind) {
        m_pages.push_back(std::make_unique<TestPage>());
        tracker->setCurrentPage(kind, m_pages.back().get());
    }
    // Posted requests pile up in the fake engine; left there, the starts of one row would be
    // counted in the next.
    facadetest::currentFake()->clearPosted();
}

// Windows: "name page state" with page 1..4, 0 (a grid of page kind 0) or "-" (registered
// nowhere) and state idle, busy (shows another video), showing (shows its entry's video),
// closed (its page is closed) or refusing (a start it gave up is unanswered). Entries: window
// names in list order, "@9" for the other
// device.
void LiveTrackerTest::login_data()
{
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("restarted");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<bool>("referenced");
    const QString dev = QString::number(kDevice);
    // The one row that expects no reference: with an empty list the tracker has no work for the
    // notice. The rows after it expect one even when the login is then ignored.
    QTest::newRow("no video ever opened: no reference")
        << QStringList{"a 1 idle"} << QStringList{} << 401 << 1 << dev << QStringList{}
        << QStringList{} << false;
    QTest::newRow("failed login") << QStringList{"a 1 idle"} << QStringList{"a"} << 401 << 0
                                  << dev << QStringList{} << QStringList{"a"} << true;
    QTest::newRow("other notice") << QStringList{"a 1 idle"} << QStringList{"a"} << 402 << 1
                                  << dev << QStringList{} << QStringList{"a"} << true;
    // The text begins with the digit of kDevice, so a parser that stopped at the first non-digit
    // would read 7 and restart the video. The whole text has to be a number.
    QTest::newRow("device id not a number") << QStringList{"a 1 idle"} << QStringList{"a"}
                                            << 401 << 1 << "7a" << QStringList{}
                                            << QStringList{"a"} << true;
    // Page order and list order disagree on purpose: a sits on page 3 and b on page 1, so going
    // through the pages in turn would start b first and fail.
    QTest::newRow("pages 1 and 3 restart in list order")
        << QStringList{"a 3 idle", "b 1 idle"} << QStringList{"a", "b"} << 401 << 1 << dev
        << QStringList{"a", "b"} << QStringList{"a", "b"} << true;
    QTest::newRow("other device untouched")
        << QStringList{"a 2 idle", "b 2 idle"} << QStringList{"a@9", "b"} << 401 << 1 << dev
        << QStringList{"b"} << QStringList{"a", "b"} << true;
    QTest::newRow("closed page: forgotten")
        << QStringList{"a 4 closed", "b 1 idle"} << QStringList{"a", "b"} << 401 << 1 << dev
        << QStringList{"b"} << QStringList{"b"} << true;
    // Two entries to forget stand next to each other. Removing a moves b into its place, so a loop
    // that still stepped forward would skip b and leave it in the list.
    QTest::newRow("busy window: forgotten, the next entry moves up")
        << QStringList{"a 1 busy", "b 1 busy", "c 2 idle"} << QStringList{"a", "b", "c"} << 401
        << 1 << dev << QStringList{"c"} << QStringList{"c"} << true;
    QTest::newRow("window already showing its video: kept, not restarted")
        << QStringList{"a 1 showing", "b 1 idle"} << QStringList{"a", "b"} << 401 << 1 << dev
        << QStringList{"b"} << QStringList{"a", "b"} << true;
    QTest::newRow("window on no live page stays")
        << QStringList{"a - idle", "b 2 idle"} << QStringList{"a", "b"} << 401 << 1 << dev
        << QStringList{"b"} << QStringList{"a", "b"} << true;
    QTest::newRow("grid of page kind 0 stays")
        << QStringList{"a 0 idle", "b 3 idle"} << QStringList{"a", "b"} << 401 << 1 << dev
        << QStringList{"b"} << QStringList{"a", "b"} << true;
    QTest::newRow("window waiting for a given-up start stays")
        << QStringList{"a 1 refusing", "b 1 idle"} << QStringList{"a", "b"} << 401 << 1 << dev
        << QStringList{"b"} << QStringList{"a", "b"} << true;
}

// Each row goes through four steps: build and register the windows, remember the entries, send one
// notice, then compare the posted starts, the restarted windows and the list that is left.
void LiveTrackerTest::login()
{
    QFETCH(QStringList, windows);
    QFETCH(QStringList, entries);
    QFETCH(int, type);
    QFETCH(int, state);
    QFETCH(QString, device);
    QFETCH(QStringList, restarted);
    QFETCH(QStringList, remaining);
    QFETCH(bool, referenced);
    LiveScreenManager *tracker = LiveScreenManager::instance();
    QMap<QString, TestWindow *> byName;
    QSet<QString> showing;
    for (const QString &spec : qAsConst(windows)) {
        const QStringList parts = spec.split(QLatin1Char(' '));
        if (parts[2] == QLatin1String("showing"))
            showing.insert(parts[0]);
        m_windows.push_back(std::make_unique<TestWindow>(++m_nextHandle));
        TestWindow *window = m_windows.back().get();
        byName.insert(parts[0], window);
        window->live = parts[2] == QLatin1String("busy") || parts[2] == QLatin1String("showing");
        window->refusing = parts[2] == QLatin1String("refusing");
        if (parts[1] == QLatin1String("-"))
            continue;
        const int kind = parts[1].toInt();
        // The page kind set here decides where addScreen files the window, so this call has to
        // come first. Kind 0 files it nowhere.
        tracker->setCurrentPage(kind, nullptr);
        tracker->addScreen(window);
        if (parts[2] == QLatin1String("closed")) {
            m_pages.push_back(std::make_unique<TestPage>());
            m_pages.back()->closed = true;
            // The closed page becomes current only after the window has been registered, as when a
            // page closes with its windows still known.
            tracker->setCurrentPage(kind, m_pages.back().get());
        }
    }
    int channel = 0;
    for (const QString &entry : qAsConst(entries)) {
        const int at = entry.indexOf(QLatin1Char('@'));
        // For "a@9" the sign is at index 1, which gives owner 9 and name "a". For plain "b"
        // indexOf returns -1, so the owner is kDevice and the whole text is the name.
        const int owner = at < 0 ? kDevice : entry.mid(at + 1).toInt();
        const QString name = entry.left(at < 0 ? entry.size() : at);
        TestWindow *window = byName.value(name);
        // Channels count up from 1 in entry order, so no two entries of a row ask for the same
        // video and a window can match only its own.
        tracker->addOpenedVideo(window->handle, ++channel, 1, owner, 30);
        if (showing.contains(name)) {
            window->play.deviceId = owner;
            window->play.channel = channel;
            window->play.streamType = 1;
        }
    }
    auto *notice = new CountingNotice;
    notice->type = type;
    notice->state = state;
    notice->deviceId = device;
    // The test's own reference keeps the notice alive while the signal is handled, so the counter
    // can still be read afterwards. It is recorded as the baseline that the tracker's reference
    // has to exceed.
    notice->AddRef();
    const int ownReference = notice->taken;
    emit CCommon::instance()->signalDeviceNotice(notice);
    QCOMPARE(notice->taken > ownReference, referenced);
    notice->Release();

    QList<int> expectedStarts;
    for (const QString &name : qAsConst(restarted))
        expectedStarts << byName.value(name)->handle;
    QList<int> starts;
    // A start request carries the window handle in param1 and the stream type in result; other
    // kinds of request are passed over.
    for (const Korv_Proto_t &r : facadetest::currentFake()->posted()) {
        if (r.id == LOT_Real_StartPlay) {
            starts << r.param1;
            QCOMPARE(r.result, 1); // the remembered stream
        }
    }
    QCOMPARE(starts, expectedStarts);
    for (const QString &name : qAsConst(restarted)) {
        TestWindow *window = byName.value(name);
        QCOMPARE(window->openState, 1);
        QVERIFY(window->live);
        QCOMPARE(window->play.hwnd, window->handle);
        // The group is the last argument given to addOpenedVideo above, so this shows that it
        // survived from the entry to the restarted window.
        QCOMPARE(window->play.groupId, 30);
        // The window knows its start is unanswered, so closing it now gives the start up.
        QCOMPARE(window->requested.hwnd, window->handle);
    }
    QList<int> expectedLeft;
    for (const QString &name : qAsConst(remaining))
        expectedLeft << byName.value(name)->handle;
    QList<int> left;
    for (const PLAYDATA &entry : tracker->openedVideos())
        left << entry.hwnd;
    QCOMPARE(left, expectedLeft);
}

// A device's login may be reported twice; the video reopened on the first report is still
// remembered after the second, so it comes back after the next drop as well.
void LiveTrackerTest::secondLoginKeepsTheReopenedVideo()
{
    LiveScreenManager *tracker = LiveScreenManager::instance();
    TestWindow window(++m_nextHandle);
    tracker->setCurrentPage(1, nullptr);
    tracker->addScreen(&window);
    tracker->addOpenedVideo(window.handle, 2, 1, kDevice, 30);
    // The first report finds the window idle and starts it, which sets its live flag and play
    // data. The second finds it already showing the entry's video, so it must neither start it
    // again nor drop the entry.
    for (int report = 0; report < 2; ++report) {
        auto *notice = new DEVICENOTICE;
        notice->type = LOT_Device_Login;
        notice->state = 1;
        notice->deviceId = QString::number(kDevice);
        notice->AddRef();
        emit CCommon::instance()->signalDeviceNotice(notice);
        notice->Release();
    }
    int starts = 0;
    for (const Korv_Proto_t &r : facadetest::currentFake()->posted())
        starts += r.id == LOT_Real_StartPlay ? 1 : 0;
    QCOMPARE(starts, 1);
    QCOMPARE(tracker->openedVideos().size(), 1);
    QCOMPARE(tracker->openedVideos().front().hwnd, window.handle);
    // The window lives on the stack, unlike those in m_windows, so the tracker has to drop its
    // pointer before the function returns.
    LiveScreenManager::forgetScreen(&window);
}

void LiveTrackerTest::firstEntryOfAHandleStays()
{
    LiveScreenManager *tracker = LiveScreenManager::instance();
    tracker->addOpenedVideo(77, 2, 0, kDevice, 1);
    // Same handle with a different channel, stream and device: the second call is ignored, neither
    // replacing the first entry nor adding another.
    tracker->addOpenedVideo(77, 5, 1, kOtherDevice, 2);
    QCOMPARE(tracker->openedVideos().size(), 1);
    QCOMPARE(tracker->openedVideos().front().channel, 2);
    QCOMPARE(tracker->openedVideos().front().streamType, 0);
    tracker->removeOpenedVideo(77);
    // Once the handle has been removed it is free again, and the values refused before are now
    // accepted.
    tracker->addOpenedVideo(77, 5, 1, kOtherDevice, 2);
    QCOMPARE(tracker->openedVideos().front().channel, 5);
    tracker->removeOpenedVideo(1234); // unknown: nothing
    QCOMPARE(tracker->openedVideos().size(), 1);
}

void LiveTrackerTest::pageKindZeroRegistersNothing()
{
    LiveScreenManager *tracker = LiveScreenManager::instance();
    m_windows.push_back(std::make_unique<TestWindow>(++m_nextHandle));
    // Windows from earlier tests are still registered, so the check compares against this count
    // instead of expecting zero.
    const int before = tracker->screens(1).size();
    tracker->setCurrentPage(0, nullptr);
    tracker->addScreen(m_windows.back().get());
    // A null window is tried under kind 0 here and under kind 1 below, so the refusal of null is
    // tested apart from the refusal of kind 0.
    tracker->addScreen(nullptr);
    tracker->setCurrentPage(1, nullptr);
    tracker->addScreen(nullptr);
    QCOMPARE(tracker->screens(1).size(), before);
    QVERIFY(tracker->screens(0).isEmpty());
}

// The class has Q_OBJECT and is declared in a source file, so the moc output has to be included
// after it or its meta-object code would be missing at link time.
QTEST_MAIN(LiveTrackerTest)
#include "tst_livetracker.moc"

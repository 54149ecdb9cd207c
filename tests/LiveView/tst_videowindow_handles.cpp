// The handle contract of the video windows: every window's surface holds a handle of its own
// in the window registry for its whole life, through a page that leaves the main window and
// comes back and through full screen, and the grid holds no native window below its top; a
// native surface's new native window is registered and announced. Built for the offscreen
// platform and for a real X display.

#include "LiveViewTest.h"

#include "PlayVideoWidget.h"
#include "SingleScreen.h"

#include "nativewindow/WindowRegistry.h"

#include <QGridLayout>
#include <QSet>
#include <QSignalSpy>

#include <memory>

using namespace liveviewtest;
using nativewindow::WindowRegistry;

namespace {

// Holds 64 windows in an 8 x 8 page and checks that handles, registry entries and painted frames
// stay in step while the page changes its parent and its window state. initTestCase() builds the
// page and records each window's handle after the first show; the bool helpers then judge that
// same page at its later stages. Qt Test runs the slots in their declared order, so a test starts
// from the page the one before left behind. The last test adds a window of its own, whose native
// surface does change its handle.
constexpr int kWindows = 64;

// QWidget::destroy and create, which the platform calls when it gives a widget a new window.
class WindowRemaker : public QWidget
{
public:
    // QWidget declares destroy() and create() protected. A member pointer named through the
    // derived class still has the type of the QWidget member, so it can be applied to a widget
    // that is no WindowRemaker.
    static void remake(QWidget *widget)
    {
        (widget->*(&WindowRemaker::destroy))(true, true);
        (widget->*(&WindowRemaker::create))(0, true, true);
    }
};

} // namespace

class VideoWindowHandlesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyWindowHoldsItsOwnHandle();
    void handlesSurviveLeavingTheMainWindowAndFullScreen();
    void aRemadeWindowKeepsItsHandle();
    void aNewNativeWindowIsRegisteredAndAnnounced();

private:
    bool sameHandles(const char *when);
    // No widget below the main window is a window of the display.
    bool noNativeChildren(const char *when);
    // A frame presented to each of a few handles is painted by its window.
    bool framesReachTheWindows(int seed);

    // Owns the page and its windows through Qt parenthood, so reset() deletes them all. While the
    // page is a top-level window it has no parent and lies outside this ownership.
    std::unique_ptr<QWidget> m_main;
    QWidget *m_page = nullptr;
    QList<SingleScreen *> m_windows;
    // m_handles[i] belongs to m_windows[i], whose index is i + 1. Filled once after the first
    // show, it is the reference for the later checks.
    QList<int> m_handles;
};

void VideoWindowHandlesTest::initTestCase()
{
    installEngine();
    m_main = std::make_unique<QWidget>();
    m_main->resize(960, 720);
    auto *mainLayout = new QGridLayout(m_main.get());
    m_page = new QWidget;
    mainLayout->addWidget(m_page);
    auto *grid = new QGridLayout(m_page);
    grid->setSpacing(0);
    for (int i = 0; i < kWindows; ++i) {
        auto *window = new SingleScreen(m_page);
        window->setIndex(i + 1);
        // Row by row in eight columns: i = 27 lands in row 3, column 3.
        grid->addWidget(window, i / 8, i % 8);
        m_windows.append(window);
    }
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    for (SingleScreen *window : qAsConst(m_windows))
        m_handles.append(window->getVideoHandle());
}

void VideoWindowHandlesTest::cleanupTestCase()
{
    // The windows go first, while the facade they work with still exists.
    m_main.reset();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

// Three things have to agree for each window: the handle it reports, the recorded one with a sink
// in the registry, and the hwnd its play data carries. The first mismatch is logged with the stage
// named by when.
bool VideoWindowHandlesTest::sameHandles(const char *when)
{
    for (int i = 0; i < kWindows; ++i) {
        if (m_windows[i]->getVideoHandle() != m_handles[i]) {
            qWarning("window %d changed its handle %s", i + 1, when);
            return false;
        }
        if (!WindowRegistry::hasSink(m_handles[i]) || m_windows[i]->getPlayData().hwnd
                                                          != m_handles[i]) {
            qWarning("window %d lost its registration %s", i + 1, when);
            return false;
        }
    }
    return true;
}

bool VideoWindowHandlesTest::noNativeChildren(const char *when)
{
    for (const QWidget *child : m_main->findChildren<QWidget *>()) {
        // internalWinId() only looks: it is 0 for a widget without a native window. winId() would
        // create one and so spoil what is being checked.
        if (child->internalWinId()) {
            qWarning("a %s is a native window %s", child->metaObject()->className(), when);
            return false;
        }
    }
    return true;
}

bool VideoWindowHandlesTest::framesReachTheWindows(int seed)
{
    // The first window, one from the middle and the last stand for the 64.
    for (int i : {0, 27, kWindows - 1}) {
        SingleScreen *window = m_windows[i];
        window->setLivePlaying(true);
        // Counted before the frame is presented, so a quick paint cannot be missed. The wait runs
        // the event loop, which the painting needs.
        const int before = window->surface()->paintedFrames();
        WindowRegistry::present(m_handles[i], makeFrame(160, 120, seed));
        if (!QTest::qWaitFor([&] { return window->surface()->paintedFrames() > before; },
                             15000)) {
            const auto c = window->surface()->counters();
            qWarning("window %d painted no frame (presented %d converted %d refused %d "
                     "painted %d, size %dx%d, visible %d)",
                     i + 1, int(c.presented), int(c.converted), int(c.refused), int(c.painted),
                     window->surface()->width(), window->surface()->height(),
                     int(window->surface()->isVisible()));
            return false;
        }
        // The expected picture is made from the frame the surface holds now, scaled to the
        // surface's present size, so the check works at each page size. A mean difference up to 8
        // passes.
        const QImage shown = window->surface()->grab().toImage();
        const QImage expected = nativewindow::toImage(*window->surface()->currentFrame(),
                                                      window->surface()->size());
        if (meanDifference(shown, expected) > 8) {
            qWarning("window %d shows another picture", i + 1);
            return false;
        }
    }
    return true;
}

void VideoWindowHandlesTest::everyWindowHoldsItsOwnHandle()
{
    QSet<int> distinct;
    for (int handle : qAsConst(m_handles)) {
        QVERIFY(handle > 0);
        QVERIFY(WindowRegistry::hasSink(handle));
        distinct.insert(handle);
    }
    // A set drops duplicates, so 64 entries mean that no two windows share a handle.
    QCOMPARE(distinct.size(), kWindows);
    QVERIFY(noNativeChildren("when shown"));
    QVERIFY(framesReachTheWindows(10));
}

void VideoWindowHandlesTest::handlesSurviveLeavingTheMainWindowAndFullScreen()
{
    // The page dragged out as a frameless top-level window.
    m_page->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_page->move(40, 40);
    m_page->resize(800, 600);
    // setParent() hides a widget, so the page has to be shown again after each change of parent.
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    QVERIFY(sameHandles("as a top-level window"));
    QVERIFY(framesReachTheWindows(40));

    m_page->showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    QVERIFY(sameHandles("in full screen"));
    QVERIFY(framesReachTheWindows(70));
    m_page->showNormal();

    // And back into the main window.
    m_page->setParent(m_main.get(), Qt::Widget);
    // Leaving the main window took the page out of this layout too; setParent() alone would not
    // put it back under the layout's control.
    static_cast<QGridLayout *>(m_main->layout())->addWidget(m_page);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QVERIFY(sameHandles("back in the main window"));
    // The page had a native window while it was top level; none may be left below the main window
    // now.
    QVERIFY(noNativeChildren("back in the main window"));
    QVERIFY(framesReachTheWindows(100));

    m_main->showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QVERIFY(sameHandles("with the main window in full screen"));
    QVERIFY(framesReachTheWindows(130));
    m_main->showNormal();
}

// A surface made native by someone asking for its window id, and given a new window then:
// the registry's handle stays, nothing is announced.
void VideoWindowHandlesTest::aRemadeWindowKeepsItsHandle()
{
    SingleScreen *window = m_windows[9];
    PlayVideoWidget *surface = window->surface();
    const int handle = surface->handle();
    // The precondition of this test: the surface's handle is not its window id, so a new window id
    // need not change it.
    QVERIFY(!surface->isNativeWindow());
    QSignalSpy changed(surface, &nativewindow::VideoSurface::handleChanged);
    // Asking for the id makes Qt create a native window, which gives remake() something to
    // replace.
    surface->winId();
    WindowRemaker::remake(surface);
    surface->show();
    QCOMPARE(changed.size(), 0);
    QVERIFY(sameHandles("after a new window"));
    window->setLivePlaying(true);
    const int before = surface->paintedFrames();
    WindowRegistry::present(handle, makeFrame(160, 120, 9));
    QTRY_VERIFY_WITH_TIMEOUT(surface->paintedFrames() > before, 15000);
}

void VideoWindowHandlesTest::aNewNativeWindowIsRegisteredAndAnnounced()
{
    // The switch is static and shared by all surfaces, so it is on only while this one window is
    // constructed.
    nativewindow::VideoSurface::setNativeWindows(true);
    auto *window = new SingleScreen(m_main.get());
    nativewindow::VideoSurface::setNativeWindows(false);
    std::unique_ptr<SingleScreen> owned(window);
    window->setIndex(kWindows + 1);
    window->setGeometry(0, 0, 160, 120);
    window->show();
    PlayVideoWidget *surface = window->surface();
    QVERIFY(surface->isNativeWindow());
    // A native surface uses its window id as handle. That is why a new window means a new handle
    // here, unlike in the test above.
    QCOMPARE(surface->handle(), int(surface->winId()));
    const int old = surface->handle();
    QSignalSpy changed(surface, &nativewindow::VideoSurface::handleChanged);
    WindowRemaker::remake(surface);
    surface->show();
    QCOMPARE(changed.size(), 1);
    // The signal carries the old handle first, then the new one.
    const int renewed = changed.at(0).at(1).toInt();
    QCOMPARE(changed.at(0).at(0).toInt(), old);
    QVERIFY(renewed > 0);
    QVERIFY(renewed != old);
    QCOMPARE(surface->handle(), renewed);
    QCOMPARE(window->getVideoHandle(), renewed);
    QCOMPARE(window->getPlayData().hwnd, renewed);
    QVERIFY(WindowRegistry::hasSink(renewed));
    // The old entry has to go, or a frame presented to the old handle would still find a sink.
    QVERIFY(!WindowRegistry::hasSink(old));
    window->setLivePlaying(true);
    const int before = surface->paintedFrames();
    WindowRegistry::present(renewed, makeFrame(160, 120, 5));
    QTRY_VERIFY_WITH_TIMEOUT(surface->paintedFrames() > before, 15000);
}

LIVEVIEW_TEST_MAIN(VideoWindowHandlesTest)
#include "tst_videowindow_handles.moc"

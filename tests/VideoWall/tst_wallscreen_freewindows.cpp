// Free windows over a scene decoder's screen: drawing, the open, move and close replies, drops
// on a free window, dragging it inside the screen, full screen and back, and stopping it.

#include "WallScreenTest.h"

#include <QDropEvent>
#include <QPushButton>
#include <QSignalSpy>

using namespace wallscreentest;

namespace {

const wallblocks::WallRect kWallUnits{kWallRect.left(), kWallRect.top(), kWallRect.right(),
                                 kWallRect.bottom()};

wallblocks::WallRect rectOf(const Korv_Proto_t &post)
{
    return *static_cast<const wallblocks::WallRect *>(post.rects);
}

// A press on the window, the window moved by that much, and the release.
void dragBy(FreeOpenWidget *window, const QPoint &delta)
{
    press(window, QPoint(30, 30), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    window->move(window->pos() + delta);
    press(window, QPoint(30, 30), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

// The decoder's answer to the last move it was asked for.
Korv_Proto_t answerLastMove(bool ok)
{
    const Korv_Proto_t move = lastOf(LOT_Decode_OpenDecodeWindow);
    engine()->takePosted();
    deliver(answer(move, ok)); // frees the rectangle
    return move;
}

void dropOn(FreeOpenWidget *widget, const QMimeData *data)
{
    widget->dropData(data);
}

} // namespace

class WallScreenFreeWindowsTest : public QObject, private WallScreenFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void drawingSizes_data();
    void drawingSizes();
    void drawingNeedsTheScreenId();
    void openConfirmed();
    void openFailed();
    void closeMovesLaterRecordsUp();
    void moveRepliesAndFailure();
    void fullScreenAndBack();
    void dropsOnAFreeWindow();
    void draggingStaysInsideTheScreen();
    void buttonsShowNearTheTop();
    void stopCurrentFreeWindow();

private:
    // A free window drawn over that rectangle and confirmed by the decoder as `window`.
    FreeOpenWidget *openWindow(VirtualScreen *screen, const QRect &rect, int window);
    VirtualScreen *sceneScreen();
};

void WallScreenFreeWindowsTest::initTestCase()
{
    startSite();
    addGroup(61, 20);
}

void WallScreenFreeWindowsTest::cleanupTestCase()
{
    stopSite();
}

void WallScreenFreeWindowsTest::init()
{
    beginCase();
}

void WallScreenFreeWindowsTest::cleanup()
{
    endCase();
}

VirtualScreen *WallScreenFreeWindowsTest::sceneScreen()
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSceneScreen(screen, 4);
    screen->toggleFreeWindowMode();
    screen->recoverTimer()->tick();
    dropPosted();
    return screen;
}

FreeOpenWidget *WallScreenFreeWindowsTest::openWindow(VirtualScreen *screen, const QRect &rect,
                                                      int window)
{
    drawRect(screen, rect);
    const std::vector<Korv_Proto_t> posts = engine()->takePosted();
    if (posts.empty() || posts.back().id != LOT_Decode_OpenDecodeWindow)
        return nullptr;
    Korv_Proto_t reply = answer(posts.back(), true);
    reply.param2 = window;
    deliver(reply);
    dropPosted();
    for (FreeOpenWidget *w : screen->freeWindows()) {
        if (w->decoderWindowNo() == window)
            return w;
    }
    return nullptr;
}

void WallScreenFreeWindowsTest::drawingSizes_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("opened");
    QTest::newRow("45 pixels wide") << QPoint(30, 30) << QPoint(75, 110) << QRect(30, 30, 45, 80)
                                    << false;
    QTest::newRow("49 pixels high") << QPoint(30, 30) << QPoint(110, 79) << QRect(30, 30, 80, 49)
                                    << false;
    QTest::newRow("50 x 50") << QPoint(30, 30) << QPoint(80, 80) << QRect(30, 30, 50, 50) << true;
    QTest::newRow("drawn leftwards and up") << QPoint(200, 200) << QPoint(100, 120)
                                            << QRect(100, 120, 100, 80) << true;
}

void WallScreenFreeWindowsTest::drawingSizes()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, geometry);
    QFETCH(bool, opened);
    VirtualScreen *screen = sceneScreen();
    QVERIFY(screen->isDrawing());
    drawFrom(screen, from, to);
    QCOMPARE(int(postedOf(LOT_Decode_OpenDecodeWindow).size()), opened ? 1 : 0);
    QCOMPARE(int(engine()->posted().size()), opened ? 1 : 0);
    QCOMPARE(screen->freeWindows().size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(screen->freeWindows().first()->geometry(), geometry);
}

void WallScreenFreeWindowsTest::drawingNeedsTheScreenId()
{
    VirtualScreen *screen = newScreen(*m_page);
    screen->toggleFreeWindowMode();
    QVERIFY(!screen->isDrawing());
    QCOMPARE(screen->labelText(), QStringLiteral("open window OFF!"));
    screen->recoverTimer()->tick();
    QCOMPARE(screen->labelText(), QStringLiteral("Unbound Decoder"));
    drawRect(screen, QRect(10, 10, 100, 100));
    QVERIFY(engine()->posted().empty());
    QVERIFY(screen->freeWindows().isEmpty());
    VirtualScreen *bound = sceneScreen();
    QVERIFY(bound->isDrawing());
    QVERIFY(!bound->isLabelShown());
    bound->toggleFreeWindowMode();
    QVERIFY(!bound->isDrawing());
    QCOMPARE(bound->labelText(), QStringLiteral("open window OFF!"));
}

void WallScreenFreeWindowsTest::openConfirmed()
{
    VirtualScreen *screen = sceneScreen();
    drawRect(screen, QRect(10, 10, 60, 60));
    drawRect(screen, QRect(100, 50, 80, 60));
    const std::vector<Korv_Proto_t> opens = engine()->takePosted();
    QCOMPARE(int(opens.size()), 2);
    const Korv_Proto_t &second = opens[1];
    QCOMPARE(second.id, int(LOT_Decode_OpenDecodeWindow));
    QCOMPARE(second.result, 1);
    QCOMPARE(second.param1, 2); // the sequence
    QCOMPARE(second.value, screen->requestValue());
    QCOMPARE(QString::fromLatin1(second.text2), kScreen);
    QCOMPARE(rectOf(second), wallblocks::toWall(QRect(100, 50, 80, 60), kScreenSize, kWallUnits));
    QCOMPARE(rectOf(second), (wallblocks::WallRect{2048, 1365, 3665, 2976}));
    releaseNoticeData(opens[0].rects);

    Korv_Proto_t reply = answer(second, true);
    reply.param2 = 1026;
    deliver(reply);
    FreeOpenWidget *window = screen->freeWindows().at(1);
    QCOMPARE(window->windowNo(), 2);
    QCOMPARE(window->decoderWindowNo(), 1026);
    QCOMPARE(window->getBindData()->window, 1027);
    QCOMPARE(screen->freeWindows().at(0)->decoderWindowNo(), 0);
    const DecoderScene *scene = screen->manager()->scene();
    QCOMPARE(scene->windowCount, 5);
    QCOMPARE(scene->kind, 20);
    const SceneWindow &record = scene->windows[4];
    QCOMPARE(QList<int>({record.index, record.free, record.left, record.top, record.right,
                         record.bottom}),
             QList<int>({1026, 1, 2048, 1365, 3665, 2976}));
    const Korv_Proto_t top = lastOf(LOT_Decode_SetTopWindow);
    QCOMPARE(top.param1, 1026);
    QCOMPARE(QString::fromLatin1(top.text2), kScreen);
    QCOMPARE(QString::fromLatin1(top.text1), QString::number(kMaster));
}

void WallScreenFreeWindowsTest::openFailed()
{
    VirtualScreen *screen = sceneScreen();
    drawRect(screen, QRect(10, 10, 60, 60));
    const Korv_Proto_t open = engine()->takePosted().back();
    deliver(answer(open, false));
    QVERIFY(screen->freeWindows().isEmpty());
    QCOMPARE(m_page->resyncs, 1);
    QVERIFY(messages().isEmpty());
    QCOMPARE(screen->messageTimer()->interval(), 200);
    screen->messageTimer()->tick();
    QCOMPARE(messages(), QStringList({QStringLiteral("open window failed!")}));
    QCOMPARE(screen->sceneWindowCount(), 4);
}

void WallScreenFreeWindowsTest::closeMovesLaterRecordsUp()
{
    VirtualScreen *screen = sceneScreen();
    QVERIFY(openWindow(screen, QRect(10, 10, 60, 60), 1025));
    FreeOpenWidget *middle = openWindow(screen, QRect(100, 10, 60, 60), 1026);
    QVERIFY(middle);
    QVERIFY(openWindow(screen, QRect(200, 10, 60, 60), 1027));
    QCOMPARE(screen->sceneWindowCount(), 7);
    emit middle->closeButton()->clicked();
    const std::vector<Korv_Proto_t> posts = engine()->takePosted();
    QCOMPARE(int(posts.size()), 1);
    QCOMPARE(QList<int>({posts[0].id, posts[0].result, posts[0].param1, posts[0].param2}),
             QList<int>({LOT_Decode_OpenDecodeWindow, 2, 0, 1026}));
    QVERIFY(!posts[0].rects);
    QCOMPARE(screen->freeWindows().size(), 3); // until the decoder confirms
    deliver(answer(posts[0], true));
    QCOMPARE(screen->freeWindows().size(), 2);
    const DecoderScene *scene = screen->manager()->scene();
    QCOMPARE(scene->windowCount, 6);
    QCOMPARE(scene->windows[4].index, 1025);
    QCOMPARE(scene->windows[5].index, 1027);
    QCOMPARE(scene->windows[5].left, 4096);
    QCOMPARE(scene->windows[6].index, 0);
    QCOMPARE(scene->windows[6].free, 0);
    // A failed close keeps the window and says so.
    FreeOpenWidget *last = screen->freeWindows().last();
    emit last->closeButton()->clicked();
    deliver(answer(engine()->takePosted().back(), false));
    QCOMPARE(screen->freeWindows().size(), 2);
    screen->messageTimer()->tick();
    QCOMPARE(messages(), QStringList({QStringLiteral("close window failed!")}));
}

void WallScreenFreeWindowsTest::moveRepliesAndFailure()
{
    VirtualScreen *screen = sceneScreen();
    FreeOpenWidget *window = openWindow(screen, QRect(50, 50, 100, 80), 1025);
    QVERIFY(window);
    // Dragged by the pointer: the screen sends a raise and a move.
    dragBy(window, QPoint(40, 20));
    QCOMPARE(postedLine(), QStringLiteral("1013/0 1013/0 1012/3"));
    QCOMPARE(lastOf(LOT_Decode_OpenDecodeWindow).param2, 1025);
    const wallblocks::WallRect moved = rectOf(lastOf(LOT_Decode_OpenDecodeWindow));
    QCOMPARE(moved, wallblocks::toWall(window->geometry(), kScreenSize, kWallUnits));
    answerLastMove(true);
    const SceneWindow &record = screen->manager()->scene()->windows[4];
    QCOMPARE(QList<int>({record.left, record.top, record.right, record.bottom}),
             QList<int>({moved.left, moved.top, moved.right, moved.bottom}));

    // A refused move puts the window back where it was.
    const QRect normal = window->geometry();
    dragBy(window, QPoint(60, 0));
    answerLastMove(false);
    QCOMPARE(window->geometry(), normal);
    QCOMPARE(screen->manager()->scene()->windows[4].left, moved.left);
    screen->messageTimer()->tick();
    QCOMPARE(messages(), QStringList({QStringLiteral("move window failed!")}));
}

void WallScreenFreeWindowsTest::fullScreenAndBack()
{
    VirtualScreen *screen = sceneScreen();
    FreeOpenWidget *window = openWindow(screen, QRect(50, 50, 100, 80), 1025);
    QVERIFY(window);
    const QRect normal = window->geometry();
    QSignalSpy selected(screen, &VirtualScreen::signalSelectedMe);
    emit window->fullScreenButton()->clicked();
    QVERIFY(window->isFullScreen());
    QCOMPARE(window->geometry(), screen->rect());
    QCOMPARE(window->normalGeometry(), normal);
    QCOMPARE(postedLine(), QStringLiteral("1013/0 1012/3"));
    QCOMPARE(rectOf(lastOf(LOT_Decode_OpenDecodeWindow)),
             wallblocks::toWall(screen->rect(), kScreenSize, kWallUnits));
    QCOMPARE(selected.size(), 1);
    // While full screen a press starts no drag; the release still asks for a move.
    QSignalSpy moved(window, &FreeOpenWidget::signalMoveWindow);
    press(window, QPoint(30, 30), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    press(window, QPoint(80, 80), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    press(window, QPoint(80, 80), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(window->geometry(), screen->rect());
    dropPosted();
    emit window->fullScreenButton()->clicked();
    QVERIFY(!window->isFullScreen());
    QCOMPARE(window->geometry(), normal);
    QCOMPARE(postedLine(), QStringLiteral("1013/0 1012/3"));
    QCOMPARE(rectOf(lastOf(LOT_Decode_OpenDecodeWindow)),
             wallblocks::toWall(normal, kScreenSize, kWallUnits));
}

void WallScreenFreeWindowsTest::dropsOnAFreeWindow()
{
    VirtualScreen *screen = sceneScreen();
    drawRect(screen, QRect(10, 10, 80, 80));
    dropPosted();
    FreeOpenWidget *unconfirmed = screen->freeWindows().first();
    auto camera = channelDrag(0, kCameraTq, 2, 1);
    dropOn(unconfirmed, camera.get());
    QCOMPARE(messages(), QStringList({QStringLiteral("Invalid tvwall data,checking please!")}));
    QVERIFY(postedOf(LOT_Decode_ControlDecodeWinPlay).empty());
    messages().clear();

    FreeOpenWidget *window = openWindow(screen, QRect(150, 50, 100, 80), 1030);
    QVERIFY(window);
    auto group = channelDrag(61, 0, 0, 0);
    dropOn(window, group.get());
    QCOMPARE(window->getBindData()->count, 16);
    QCOMPARE(window->caption(), QStringLiteral("binded 16 video sources"));
    const Korv_Proto_t list = lastOf(LOT_Decode_ControlDecodeWinPlay);
    QCOMPARE(list.param1, 1030);
    QCOMPARE(list.value, window->requestValue());
    QCOMPARE(static_cast<const WindowSourceList *>(list.rects)->sourceCount, 16);
    QCOMPARE(static_cast<const WindowSourceList *>(list.rects)->sources[3].channel, 3);
    // The screen's scene takes the window's sources.
    const SceneWindow &record = screen->manager()->scene()->windows[4];
    QCOMPARE(record.index, 1030);
    QCOMPARE(record.sourceCount, 16);
    // The list comes back with its reply and is freed by the window.
    const std::vector<Korv_Proto_t> posts = engine()->takePosted();
    deliver(answer(posts.back(), true));
    QVERIFY(!screen->resyncTimer()->isActive());

    // A single camera of an unknown device, and a plan view: nothing sent.
    auto unknown = channelDrag(0, kUnknownCamera, 1, 1);
    dropOn(window, unknown.get());
    QCOMPARE(messages(), QStringList({QStringLiteral("Unknow device!")}));
    QSignalSpy selected(window, &FreeOpenWidget::signalSelected);
    auto plan = planViewDrag(QStringLiteral("planview-51"));
    dropOn(window, plan.get());
    QCOMPARE(selected.size(), 1);
    QVERIFY(postedOf(LOT_Decode_ControlDecodeWinPlay).empty());
    QCOMPARE(window->getBindData()->count, 16);

    // One camera on a fresh window of the screen the master's matrix knows.
    FreeOpenWidget *single = openWindow(screen, QRect(20, 150, 100, 80), 1031);
    auto onvif = channelDrag(0, kCameraOnvif, 1, 1);
    dropOn(single, onvif.get());
    const Korv_Proto_t one = lastOf(LOT_Decode_ControlDecodeWinPlay);
    QCOMPARE(one.param1, 1031);
    QCOMPARE(static_cast<const WindowSourceList *>(one.rects)->sourceCount, 1);
    QCOMPARE(static_cast<const WindowSourceList *>(one.rects)->sources[0].protocol, 2);
}

void WallScreenFreeWindowsTest::draggingStaysInsideTheScreen()
{
    VirtualScreen *screen = sceneScreen();
    FreeOpenWidget *window = openWindow(screen, QRect(100, 100, 100, 80), 1025);
    QVERIFY(window);
    const QPoint grab(10, 10);
    const QPoint grabGlobal = window->mapToGlobal(grab);
    QMouseEvent down(QEvent::MouseButtonPress, grab, grabGlobal, Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &down);
    QCOMPARE(window->normalGeometry(), QRect(100, 100, 100, 80));
    // Inside the allowed area the window follows the pointer.
    const QPoint inside = grabGlobal + QPoint(30, -40);
    QMouseEvent move(QEvent::MouseMove, grab, inside, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QCOMPARE(window->pos(), QPoint(130, 60));
    // Within 20 pixels of the screen's edge it stays where it is.
    const QPoint edge = screen->mapToGlobal(QPoint(15, 150));
    QMouseEvent out(QEvent::MouseMove, grab, edge, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &out);
    QCOMPARE(window->pos(), QPoint(130, 60));
    QMouseEvent up(QEvent::MouseButtonRelease, grab, inside, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(window, &up);
    // After the release the pointer moves the window no more.
    QApplication::sendEvent(window, &move);
    QCOMPARE(window->pos(), QPoint(130, 60));
}

void WallScreenFreeWindowsTest::buttonsShowNearTheTop()
{
    VirtualScreen *screen = sceneScreen();
    FreeOpenWidget *window = openWindow(screen, QRect(100, 100, 100, 80), 1025);
    QVERIFY(window);
    QVERIFY(window->fullScreenButton()->isHidden());
    press(window, QPoint(50, 20), QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    QVERIFY(!window->fullScreenButton()->isHidden());
    QVERIFY(!window->closeButton()->isHidden());
    QCOMPARE(window->closeButton()->size(), QSize(14, 14));
    QCOMPARE(window->closeButton()->toolTip(), QStringLiteral("Close"));
    QCOMPARE(window->fullScreenButton()->toolTip(), QStringLiteral("Full Screen"));
    press(window, QPoint(50, 21), QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    QVERIFY(window->closeButton()->isHidden());
}

void WallScreenFreeWindowsTest::stopCurrentFreeWindow()
{
    VirtualScreen *screen = sceneScreen();
    FreeOpenWidget *window = openWindow(screen, QRect(100, 100, 100, 80), 1025);
    QVERIFY(window);
    auto camera = channelDrag(0, kCameraTq, 2, 1);
    dropOn(window, camera.get());
    QCOMPARE(window->getBindData()->count, 1);
    QCOMPARE(screen->currentWindow(), window);
    dropPosted();
    screen->onSlotMenuStopCurrPlayingFunc();
    QCOMPARE(window->getBindData()->count, 0);
    const Korv_Proto_t stop = lastOf(LOT_Decode_ControlDecodeWinPlay);
    QCOMPARE(stop.param1, 1025);
    QCOMPARE(stop.value, screen->requestValue());
    QCOMPARE(static_cast<const WindowSourceList *>(stop.rects)->sourceCount, 0);
    // A free window hidden by another program's drag format is left alone.
    QMimeData other;
    other.setData(QStringLiteral("text/plain"), "x");
    dropOn(window, &other);
    QCOMPARE(window->getBindData()->count, 0);
}

WALLSCREEN_TEST_MAIN(WallScreenFreeWindowsTest)
#include "tst_wallscreen_freewindows.moc"

// Shows video windows for a look by eye (screenshots under Xvfb): a window with a moving
// picture and its toolbar over it, a selected window with the "no record" notice, and one
// with the capture flash over a zoom selection. With the argument "editor": the custom split
// editor on the 16-template with its four top-left cells joined. With "grid": a 4-split grid
// with video in three windows, the PTZ arrows, the toolbar and the close and max buttons;
// "gridmenu": the same with the context menu open.
#include "LiveViewTest.h"

#include "CustomSplitDrawWidget.h"
#include "CustomSplitWidget.h"

#include "PlayVideoWidget.h"
#include "RealTimeScreen.h"
#include "SingleCtrlBar.h"
#include "SingleScreen.h"

#include "nativewindow/WindowRegistry.h"

#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "Widgets/IrRegularButton.h"
#include <QTimer>

namespace {

int showEditor(QApplication &app)
{
    CustomSplitWidget editor;
    editor.setFixedSize(580, 420);
    editor.move(40, 40);
    editor.show();
    QTimer::singleShot(300, &editor, [&editor] {
        editor.onSlotSelectTempletFunc(editor.templateList()->model()->index(5, 0));
        editor.templateList()->setCurrentRow(5);
        QWidget *area = editor.drawArea();
        const QPointF from(area->width() / 8.0, area->height() / 8.0);
        const QPointF to(area->width() * 3 / 8.0, area->height() * 3 / 8.0);
        liveviewtest::leftDragOn(area, from, to);
        editor.onSlotJoinSplitFunc();
    });
    return app.exec();
}

int showGrid(QApplication &app, bool withMenu)
{
    liveviewtest::installEngine();
    RealTimeScreen grid;
    grid.resize(800, 560);
    grid.move(20, 20);
    grid.show();
    grid.setSplitNum(4);
    for (int k : {1, 2, 4}) {
        SingleScreen *window = grid.getScreen(k);
        PLAYDATA play;
        play.deviceId = liveviewtest::kOnline;
        play.channel = k;
        play.wndIndex = k;
        play.hwnd = window->getVideoHandle();
        grid.openLive(window, play);
        window->setOpenState(2);
    }
    int seed = 0;
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        seed += 3;
        for (int k : {1, 2, 4})
            nativewindow::WindowRegistry::present(grid.getScreen(k)->getVideoHandle(),
                                                  liveviewtest::makeFrame(320, 180, seed + k * 40));
    });
    frames.start(40);
    QTimer::singleShot(400, &grid, [&grid, withMenu] {
        grid.BindScreenCtrlBar(1);
        grid.cloudSlot();
        grid.showPTZCtrlButtonTimeSlot();
        grid.BindScreenCtrlBar(2);
        grid.showBarSet(2);
        grid.showCloseAndMaxButtonSlot(2);
        grid.BindScreenCtrlBar(1);
        // The open menu takes the cursor from the grid, which hides the overlays.
        if (QMenu *menu = withMenu ? grid.updateContextMenu() : nullptr)
            menu->popup(grid.mapToGlobal(QPoint(120, 120)));
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    if (argc > 1 && QByteArray(argv[1]) == "editor")
        return showEditor(app);
    if (argc > 1 && QByteArray(argv[1]).startsWith("grid"))
        return showGrid(app, QByteArray(argv[1]) == "gridmenu");
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    page.setPalette(palette);
    page.resize(1030, 300);
    QList<SingleScreen *> windows;
    for (int i = 0; i < 3; ++i) {
        auto *window = new SingleScreen(&page);
        window->setIndex(i + 1);
        window->setGeometry(10 + i * 340, 10, 322, 182);
        windows.append(window);
    }
    windows[0]->setLivePlaying(true);
    windows[1]->select();
    windows[2]->setLivePlaying(true);
    auto *bar = new SingleCtrlBar(&page);
    page.show();
    windows[1]->showNotice(1, true);
    const QRect first = windows[0]->geometry();
    bar->setGeometry(first.left() + 1, first.bottom() - 22, first.width() - 2, 22);
    bar->setRecordOn(true);
    bar->setSoundOn(true);
    bar->show();
    bar->raise();
    windows[2]->showCaptureFlash(true);
    int seed = 0;
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        seed += 3;
        for (int i : {0, 2})
            nativewindow::WindowRegistry::present(windows[i]->getVideoHandle(),
                                                  liveviewtest::makeFrame(320, 180, seed));
    });
    frames.start(40);
    QTimer::singleShot(500, [&] {
        PlayVideoWidget *surface = windows[2]->surface();
        surface->setZoomMode(true);
        const QPoint from = surface->mapToGlobal(QPoint(30, 30));
        const QPoint to = surface->mapToGlobal(QPoint(200, 140));
        QMouseEvent press(QEvent::MouseButtonPress, surface->mapFromGlobal(from), from,
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &press);
        QMouseEvent move(QEvent::MouseMove, surface->mapFromGlobal(to), to, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
    });
    return app.exec();
}

// The video grid under a real X server, driven by real pointer and key events (xdotool): a
// right click on a window opens the grid's menu for that window, also on the window's toolbar,
// through which the video shows; and a grid gone full screen takes the keyboard at once, so
// Escape brings it back.

#include "LiveViewTest.h"

#include "PlayVideoWidget.h"
#include "RealCtrlBar.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "SingleCtrlBar.h"
#include "SingleScreen.h"
#include "Widgets/TickTimer.h"

#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace liveviewtest;

namespace {

bool xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit
           && tool.exitCode() == 0;
}

bool moveTo(const QPoint &global)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QString::number(global.x()), QString::number(global.y())});
}

// What the display shows in a widget's rectangle.
QImage onScreen(const QWidget *widget, const QRect &rect)
{
    const QPoint at = widget->mapToGlobal(rect.topLeft());
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A grid of four windows shown at the screen's top left.
bool showFourWindows(RealTimeScreen &grid)
{
    grid.setMonitorIndex(1);
    grid.move(40, 40);
    grid.resize(400, 400);
    grid.show();
    if (!QTest::qWaitForWindowExposed(&grid))
        return false;
    grid.setSplitNum(4);
    return true;
}

// The grid opens its menus with exec(): a timer notes the pop-up that opened and closes it,
// so the nested loop ends.
class PopupWatch : public QObject
{
public:
    PopupWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *popup = QApplication::activePopupWidget();
            if (!popup || !popup->isVisible())
                return;
            if (!shown)
                shown = qobject_cast<QMenu *>(popup);
            popup->close();
        });
        m_timer.start(20);
    }
    QMenu *shown = nullptr;

private:
    QTimer m_timer;
};

} // namespace

class VideoGridInputTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installEngine();
        QVERIFY2(xdotool({QStringLiteral("version")}), "xdotool does not run");
    }
    void cleanupTestCase()
    {
        CCommon::destroyInstance();
        CCommon::setEngineFactory({});
    }
    void rightClickOpensTheMenu_data();
    void rightClickOpensTheMenu();
    void toolbarShowsTheVideoAndPassesTheRightClick();
    void escapeLeavesFullScreenAtOnce();
};

void VideoGridInputTest::rightClickOpensTheMenu_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("bind");
    QTest::newRow("window without video") << 3 << false << false;
    QTest::newRow("window with live video") << 2 << true << false;
    QTest::newRow("window with video while binding") << 4 << true << true;
}

void VideoGridInputTest::rightClickOpensTheMenu()
{
    QFETCH(int, index);
    QFETCH(bool, video);
    QFETCH(bool, bind);
    RealTimeScreen grid;
    QVERIFY(showFourWindows(grid));
    grid.setBindMode(bind);
    SingleScreen *window = grid.getScreen(index);
    QVERIFY(window);
    if (video) {
        window->setLivePlaying(true);
        window->surface()->presentFrame(makeFrame(320, 240));
    }
    QTRY_VERIFY(window->surface()->isVisible());
    // The press lands on the window's native video surface, as an operator's would.
    const QPoint target = window->surface()->mapToGlobal(window->surface()->rect().center());
    QVERIFY(moveTo(target));
    QTRY_COMPARE(grid.hoveredIndex(), index);
    PopupWatch watch;
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("3")}));
    QTRY_VERIFY(watch.shown);
    QCOMPARE(watch.shown, bind ? grid.bindMenu() : grid.contextMenu());
    QCOMPARE(grid.getSelectedIndex(), index);
    QVERIFY(window->isSelected());
    QVERIFY(!watch.shown->actions().isEmpty());
}

void VideoGridInputTest::toolbarShowsTheVideoAndPassesTheRightClick()
{
    RealTimeScreen grid;
    QVERIFY(showFourWindows(grid));
    SingleScreen *window = grid.getScreen(2);
    window->setLivePlaying(true);
    window->surface()->presentFrame(makeFrame(320, 240));
    QTRY_VERIFY(window->surface()->paintedFrames() > 0);
    SingleCtrlBar *bar = grid.toolbar();
    // Where the bar comes: the window's bottom, as wide as the window, 24 high.
    const QRect band(window->x(), window->geometry().bottom() - 23, window->width(), 24);
    const QImage video = onScreen(&grid, band);

    // The pointer rests in the window's bottom band, left of the buttons.
    QVERIFY(moveTo(grid.mapToGlobal(band.topLeft() + QPoint(10, 12))));
    QTRY_COMPARE(grid.hoveredIndex(), 2);
    for (int tick = 0; tick < 5 && !bar->isVisible(); ++tick)
        window->barTimer()->tick();
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->geometry(), band);
    QTest::qWait(50);

    // The buttons' pictures over the video, their soft edges blended with it.
    QImage expected = video;
    {
        QPainter painter(&expected);
        for (QPushButton *button : bar->findChildren<QPushButton *>()) {
            if (button->isVisible())
                painter.drawPixmap(button->pos(), QPixmap(button->property("picture").toString()));
        }
    }
    const QImage shown = onScreen(&grid, band);
    QCOMPARE(shown.size(), expected.size());
    QVERIFY2(meanDifference(shown, expected) < 4, "the bar does not show the video");
    int edges = 0;
    double edgeDifference = 0;
    for (QPushButton *button : bar->findChildren<QPushButton *>()) {
        const QImage picture(button->property("picture").toString());
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const int alpha = qAlpha(picture.pixel(x, y));
                if (alpha == 0 || alpha == 255)
                    continue;
                const QPoint p = button->pos() + QPoint(x, y);
                edgeDifference += std::abs(qGray(shown.pixel(p)) - qGray(expected.pixel(p)));
                ++edges;
            }
    }
    QVERIFY(edges > 0);
    QVERIFY2(edgeDifference / edges < 8, "the buttons' edges are not blended with the video");

    PopupWatch watch;
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("3")}));
    QTRY_VERIFY(watch.shown);
    QCOMPARE(watch.shown, grid.contextMenu());
    QCOMPARE(grid.getSelectedIndex(), 2);
}

void VideoGridInputTest::escapeLeavesFullScreenAtOnce()
{
    // The page that holds the live area four levels up, with a field that has the focus.
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *field = new QLineEdit(&page);
    auto *second = new QWidget(&page);
    layout->addWidget(field);
    layout->addWidget(second);
    auto *third = new QWidget(second);
    auto *fourth = new QWidget(third);
    auto *area = new RealTimeMonitor(fourth);
    page.move(20, 20);
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());

    area->ctrlBar()->fullScreenButton()->click();
    RealTimeScreen *grid = area->grid();
    QVERIFY(grid->isFullScreen());
    QVERIFY(QTest::qWaitForWindowExposed(grid));
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(grid));
    QVERIFY(grid->hasFocus());

    // The pointer stays away from the grid's windows: no click comes before the key.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY(!grid->isFullScreen());
    QVERIFY(page.isVisible());
    QCOMPARE(area->stack()->currentWidget(), grid);
}

LIVEVIEW_TEST_MAIN(VideoGridInputTest)
#include "tst_videogrid_input.moc"

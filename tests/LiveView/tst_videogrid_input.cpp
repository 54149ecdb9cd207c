// The video grid under a real X server, driven by real pointer and key events (xdotool): a
// right click on a window opens the grid's menu for that window, and a grid gone full screen
// takes the keyboard at once, so Escape brings it back.

#include "LiveViewTest.h"

#include "PlayVideoWidget.h"
#include "RealCtrlBar.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include <QLineEdit>
#include <QMenu>
#include <QProcess>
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
    grid.setMonitorIndex(1);
    grid.move(40, 40);
    grid.resize(400, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setSplitNum(4);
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

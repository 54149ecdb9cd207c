// The video grid on a real X display: a 9-split shows its windows at their places, gray
// bordered, the selected one blue bordered.

#include "LiveViewTest.h"

#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>

using namespace liveviewtest;

// Puts a nine-way grid on the display, reads its pixels back from the screen and compares them
// with the expected layout. A 300 x 240 grid gives windows of 100 x 80, so window 9 has to reach
// (200, 160) before the pixels mean anything. The grab is repeated until all nine windows match or
// the attempts run out, and a failing run leaves its last grab on disk.
class VideoGridScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installEngine(); }
    void cleanupTestCase()
    {
        CCommon::destroyInstance();
        CCommon::setEngineFactory({});
    }
    void nineSplitOnScreen();
};

void VideoGridScreenTest::nineSplitOnScreen()
{
    RealTimeScreen grid;
    grid.move(50, 50);
    grid.resize(300, 240);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setSplitNum(9);
    grid.selectWindow(5);
    QTRY_COMPARE(grid.getScreen(9)->geometry(), QRect(200, 160, 100, 80));
    QTest::qWait(200);
    const QPoint origin = grid.mapToGlobal(QPoint(0, 0));
    QImage shown;
    // Reads shown by reference, so each attempt judges its own grab. The sample points, the middle
    // of each side and the centre, fit only a 100 x 80 window.
    const auto windowShows = [&](int k, const QColor &border) {
        const QRect area = grid.getScreen(k)->geometry().translated(origin);
        const QImage image = shown.copy(area.translated(-origin));
        const auto near = [](QRgb p, const QColor &c) {
            return std::abs(qRed(p) - c.red()) <= 6 && std::abs(qGreen(p) - c.green()) <= 6
                   && std::abs(qBlue(p) - c.blue()) <= 6;
        };
        return near(image.pixel(0, 40), border) && near(image.pixel(99, 40), border)
               && near(image.pixel(50, 0), border) && near(image.pixel(50, 79), border)
               && near(image.pixel(50, 40), QColor("#606060"));
    };
    bool matches = false;
    // At most 50 tries with 50 ms before each: the waits alone allow 2.5 s.
    for (int attempt = 0; attempt < 50 && !matches; ++attempt) {
        QTest::qWait(50);
        shown = QGuiApplication::primaryScreen()
                    ->grabWindow(0, origin.x(), origin.y(), 300, 240)
                    .toImage();
        matches = true;
        for (int k = 1; k <= 9; ++k)
            matches = matches
                      && windowShows(k, k == 5 ? QColor("#26C4EA") : QColor(128, 128, 128));
    }
    if (!matches)
        shown.save(QStringLiteral("/tmp/videogrid-nine.png"));
    QVERIFY2(matches, "the grab differs from the nine windows (saved /tmp/videogrid-nine.png)");
}

LIVEVIEW_TEST_MAIN(VideoGridScreenTest)
#include "tst_videogrid_screen.moc"

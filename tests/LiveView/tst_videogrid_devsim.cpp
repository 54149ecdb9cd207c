// The video grid end to end on a real X display: a camera of the simulated site opened in a
// window of a 9-split through the facade and the real logic engine, its picture on the screen
// there, through a split change and back, maximised on the main stream and restored on the sub
// stream.

#include "LiveViewDevsim.h"

#include "PlayVideoWidget.h"
#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include "DEVICENOTICE.h"
#include "ICoreEngine.h"
#include "SiteFixture.h"

#include <QGuiApplication>
#include <QScreen>

#include <memory>

using namespace liveviewtest;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

constexpr int kDevice = 5;
constexpr int kChannel = 1;
constexpr int kWindow = 5;

} // namespace

// The tests build on one another and run in the order of their declaration. They share one grid
// with one open video, so the restore test depends on the maximise test having left window 5
// maximised.
class VideoGridDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowFiveShowsTheCamera();
    void splitChangeAndBackKeepsThePicture();
    void maximiseUsesTheMainStreamAndFillsTheGrid();
    void restoreUsesTheSubStreamInItsCell();

private:
    SingleScreen *window() const { return m_grid->getScreen(kWindow); }
    PlayVideoWidget *surface() const { return window()->surface(); }
    bool screenShowsFrame(double tolerance, double *difference)
    {
        // The namespace has to be spelled out, since the member of the same name hides the free
        // function.
        return liveviewtest::screenShowsFrame(surface(), surface()->rect(), tolerance, difference);
    }
    // A fresh start confirmed and painting.
    bool playing(int confirmedBefore);

    // Declared before m_grid, so the simulated site is destroyed after the grid that plays from
    // it.
    SiteFixture m_site;
    std::unique_ptr<RealTimeScreen> m_grid;
    // Counts confirmed starts. A test notes the value before it triggers a start and hands it to
    // playing(), which waits for a higher one.
    int m_confirmed = 0;
};

void VideoGridDevsimTest::initTestCase()
{
    // The environment is set before the site starts and the camera logs in, so the values are in
    // place when either reads them.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    // Main and sub stream have the same size and rate, so the picture cannot tell them apart; the
    // tests check streamType for that.
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25},{\"channel\":-1,\"stream\":1,\"codec\":\"h264\","
        "\"width\":320,\"height\":180,\"fps\":25}]";
    QVERIFY2(m_site.start(siteJson(deviceJson("cam", "secret-pw", streams))),
             qPrintable(m_site.error));

    QVERIFY(loginCamera(kDevice, m_site.port("cam")));
    CCommon *facade = CCommon::instance();
    // Takes the place of the page that would normally handle the answer: it confirms the window
    // and counts the start. The check on m_grid matters because window() goes through it and a
    // notice may come while there is no grid.
    connect(facade, &CCommon::signalDeviceNotice, this, [this](void *data) {
        auto *notice = static_cast<DEVICENOTICE *>(data);
        if (notice->type == LOT_Real_StartPlay && notice->state == 1
            && notice->deviceId == QString::number(kDevice) && m_grid) {
            window()->setOpenState(2);
            ++m_confirmed;
        }
    });

    m_grid = std::make_unique<RealTimeScreen>();
    m_grid->resize(660, 400);
    m_grid->move(60, 60);
    m_grid->setSplitNum(9);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    PLAYDATA play;
    play.deviceId = kDevice;
    play.channel = kChannel;
    play.streamType = 1;
    // Noted before the start, so a confirmation that arrives during openLive still counts.
    const int before = m_confirmed;
    QCOMPARE(m_grid->openLive(window(), play), 0);
    QVERIFY(playing(before));
}

void VideoGridDevsimTest::cleanupTestCase()
{
    // The grid goes first, while the facade it plays through still exists.
    m_grid.reset();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

bool VideoGridDevsimTest::playing(int confirmedBefore)
{
    if (!QTest::qWaitFor([&] { return m_confirmed > confirmedBefore; }, 15000))
        return false;
    // Noted only after the confirmation, so five further frames have to be painted. Frames from
    // before the start do not count.
    const int painted = surface()->paintedFrames();
    return QTest::qWaitFor([&] { return surface()->paintedFrames() >= painted + 5; }, 15000);
}

void VideoGridDevsimTest::windowFiveShowsTheCamera()
{
    // Window 5 of a 9-split is the middle cell.
    const QRect cell = window()->geometry();
    // The centre may be off by less than half a cell, which allows for rounding and still singles
    // out the middle column: in a grid 660 wide a cell is about 220, so the neighbours' centres
    // are 220 away.
    QVERIFY(qAbs(cell.center().x() - m_grid->width() / 2) < cell.width() / 2);
    QVERIFY(qAbs(cell.center().y() - m_grid->height() / 2) < cell.height() / 2);
    double difference = 0;
    QVERIFY2(screenShowsFrame(10, &difference),
             qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

void VideoGridDevsimTest::splitChangeAndBackKeepsThePicture()
{
    // Window 5 belongs to both splits. It moves to another cell and back without a new start, so
    // the frame count simply has to go on rising.
    m_grid->setSplitNum(16);
    m_grid->setSplitNum(9);
    QTRY_VERIFY_WITH_TIMEOUT(window()->isVisible(), 5000);
    const int painted = surface()->paintedFrames();
    QTRY_VERIFY_WITH_TIMEOUT(surface()->paintedFrames() >= painted + 5, 15000);
    double difference = 0;
    QVERIFY2(screenShowsFrame(10, &difference),
             qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

void VideoGridDevsimTest::maximiseUsesTheMainStreamAndFillsTheGrid()
{
    const int before = m_confirmed;
    m_grid->showSingleMaxSlot(kWindow);
    // The stream changes in the play data at once; the confirmation and the picture follow later.
    QCOMPARE(window()->getPlayData().streamType, 0);
    QVERIFY(playing(before));
    // Nine tenths of 660 is 594, far above the 220 or so of a single cell, so only a maximised
    // window gets there.
    QTRY_VERIFY_WITH_TIMEOUT(window()->width() > m_grid->width() * 9 / 10, 5000);
    QVERIFY(window()->height() > m_grid->height() * 9 / 10);
    double difference = 0;
    QVERIFY2(screenShowsFrame(10, &difference),
             qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

void VideoGridDevsimTest::restoreUsesTheSubStreamInItsCell()
{
    const int before = m_confirmed;
    // Window 5 is still maximised from the test before, so this call restores it.
    m_grid->showSingleMaxSlot(kWindow);
    QCOMPARE(window()->getPlayData().streamType, 1);
    QVERIFY(playing(before));
    QTRY_VERIFY_WITH_TIMEOUT(window()->width() < m_grid->width() / 2, 5000);
    double difference = 0;
    QVERIFY2(screenShowsFrame(10, &difference),
             qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

LIVEVIEW_TEST_MAIN(VideoGridDevsimTest)
#include "tst_videogrid_devsim.moc"

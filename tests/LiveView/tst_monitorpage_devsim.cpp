// A monitor page end to end on a real X display, with a simulated camera behind the real
// logic engine: the page dragged out as a frameless 1024 x 768 window with its title bar, a
// double click on the camera's channel in the device tree showing its picture in window 1,
// and the PTZ pad's "up" reaching the camera as a PTZ start and stop.

#include "LiveViewDevsim.h"

#include "MonitorWidget.h"
#include "PtzOperateWidget.h"
#include "RealMonitorWidget.h"
#include "RealTimeMonitor.h"
#include "RealVideoWidget.h"
#include "RightToolWidget.h"
#include "SingleScreen.h"

#include "DEVICENOTICE.h"
#include "Managers/LiveScreenManager.h"
#include "Managers/SlaveManage.h"
#include "MetaTypes.h"
#include "Ptz/PtzBasicWidget.h"
#include "SiteFixture.h"
#include "Theme.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/IrRegularButton.h"
#include "Widgets/PushButton.h"
#include "Widgets/TabWidget.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <memory>

using namespace liveviewtest;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

constexpr int kDevice = 5;
// Counted from 1 here, while the camera's log counts from 0, so channel 1 appears there as 0.
constexpr int kChannel = 1;
// The branding colour of the installation, so the title band is told from unpainted black.
const QColor kBrandColour(0x1D, 0x55, 0x87);

// Visits every item of the tree, also those under collapsed parents, and returns the first channel
// node (type 1) that matches both numbers, or null if there is none. An item found this way need
// not be visible yet.
QTreeWidgetItem *channelItem(DeviceTree *tree, int deviceId, int channel)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const TreeNodeData node = DeviceTree::nodeOf(*it);
        if (node.nType == 1 && node.nDevId == deviceId && node.nWayNum == channel)
            return *it;
    }
    return nullptr;
}

} // namespace

// One page and one camera login serve all the tests, which run in the order declared. The PTZ test
// and the screenshot rely on the double click before them having put the camera into window 1, so
// they cannot be reordered or run alone.
class MonitorPageDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void draggedOutPage();
    void doubleClickShowsTheCamera();
    void padReachesTheCamera();
    void screenshot();

private:
    // The reply is split at spaces and its first word dropped, which leaves one entry per PTZ
    // command. Tests note the length beforehand and look just at what was added.
    QList<QByteArray> cameraLog()
    {
        QList<QByteArray> entries = m_site.command("ptz cam").split(' ');
        if (!entries.isEmpty())
            entries.removeFirst();
        return entries;
    }
    // Looks the window up through m_page on each call, so the page has to exist; the notice
    // handler checks that first.
    SingleScreen *window1() const { return m_page->liveArea()->getSingleScreen(1); }
    // The page as the screen shows it, kept for a look by eye.
    QImage saveShot(const QString &name)
    {
        QCoreApplication::processEvents();
        const QImage shot = grabScreen(QRect(m_page->mapToGlobal(QPoint(0, 0)), m_page->size()));
        const QString folder = QStringLiteral(LUMORA_TEST_OUTPUT_DIR);
        // The folder is created when needed. The file is for looking at, while the checks use the
        // returned image.
        QDir().mkpath(folder);
        shot.save(folder + QLatin1Char('/') + name);
        return shot;
    }

    SiteFixture m_site;
    std::unique_ptr<QWidget> m_host;
    // Without a parent once it has been dragged out, so m_host no longer deletes it and
    // cleanupTestCase() has to.
    RealMonitorWidget *m_page = nullptr;
    // Counts the successful play notices for the camera. A test compares it with an earlier value,
    // so older notices do not count for it.
    int m_confirmed = 0;
};

void MonitorPageDevsimTest::initTestCase()
{
    registerMetaTypes();
    // A relative path, so the theme file ends up under the working directory of the test.
    QDir().mkpath(QStringLiteral("Theme"));
    {
        // The block ends the life of the QSettings object, whose destructor writes the file, so
        // the colour is on disk before the page is built.
        QSettings theme(QStringLiteral("Theme/tc.ini"), QSettings::IniFormat);
        theme.setValue(QStringLiteral("color/RGB_R"), kBrandColour.red());
        theme.setValue(QStringLiteral("color/RGB_G"), kBrandColour.green());
        theme.setValue(QStringLiteral("color/RGB_B"), kBrandColour.blue());
    }
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    // Set before the site is started, because a process inherits the environment as it is when it
    // starts.
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    // The text begins with a comma because it continues the camera's JSON object. Streams 0 and 1
    // have the same size and rate, so the picture is alike whichever one is opened.
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25},{\"channel\":-1,\"stream\":1,\"codec\":\"h264\","
        "\"width\":320,\"height\":180,\"fps\":25}]";
    QVERIFY2(m_site.start(siteJson(deviceJson("cam", "secret-pw", streams))),
             qPrintable(m_site.error));
    // The camera in the registry's temporary store, logged in by the real engine.
    QVERIFY(loginCamera(kDevice, m_site.port("cam")));
    CCommon *facade = CCommon::instance();
    // Notices of other kinds and for other devices arrive here too, so type, state and device id
    // are all checked. The device id is text in the notice and is compared as text.
    connect(facade, &CCommon::signalDeviceNotice, this, [this](void *data) {
        auto *notice = static_cast<DEVICENOTICE *>(data);
        if (notice->type == LOT_Real_StartPlay && notice->state == 1
            && notice->deviceId == QString::number(kDevice)) {
            // Notices can arrive before the page exists, hence the null check. The window goes on
            // to state 2 just from state 1, so a late notice does not change a window in another
            // state.
            if (m_page && window1()->getOpenState() == 1)
                window1()->setOpenState(2);
            ++m_confirmed;
        }
    });
    CDevManager::setLogoutPauseMs(0);
    DeviceInfo camera;
    camera.deviceId = kDevice;
    camera.name = QStringLiteral("Gate camera");
    camera.ip = QStringLiteral("127.0.0.1");
    camera.port = m_site.port("cam");
    camera.user = QStringLiteral("admin");
    camera.passwd = QStringLiteral("secret-pw");
    camera.manufactory = VENDOR_HIK;
    camera.addingMode = 1;
    camera.devclass = 1;
    camera.myGroup = 1;
    camera.videoInNum = 1;
    camera.seqNum = QStringLiteral("S5");
    CDevManager::instance()->addDevice(camera, true);
    // Called directly so that the login starts at once instead of waiting for a timer. It needs
    // the device added just before.
    CDevManager::instance()->SlotLoginTimer();
    // The login finishes in the background, so the event loop runs until the device is online. The
    // page is built afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(CDevManager::instance()->isDeviceOnline(kDevice), 15000);

    // The main window's start-up for page 1, then the page dragged out of its title bar.
    m_host = std::make_unique<QWidget>();
    LiveScreenManager::instance()->setCurrentPage(1, nullptr);
    m_page = new RealMonitorWidget(m_host.get());
    m_page->setMonitorIndex(1);
    LiveScreenManager::instance()->setCurrentPage(1, m_page);
    m_page->initMonitorPage(1);
    m_page->setTitle(QStringLiteral("Monitor 1"));
    m_page->setSplitNum(4);
    m_page->selectWindow(1);

    // Changing the parent hides a widget, so show() is needed again further down. The page is now
    // a window of its own and no longer belongs to m_host.
    m_page->setParent(nullptr, Qt::FramelessWindowHint);
    m_page->resize(1024, 768);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Half of 1024 x 768 is subtracted from the centre. On a 1920 x 1080 screen the centre is
    // (959, 539), which puts the top left corner at (447, 155).
    m_page->move(screen.center() - QPoint(512, 384));
    m_page->showTitleBar();
    m_page->setAcceptDrops(true);
    // New pages count as closed, so a page dragged out has to be marked open explicitly.
    m_page->setClosed(false);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
}

void MonitorPageDevsimTest::cleanupTestCase()
{
    // The page goes first, while the shared instances it may use still exist. The engine factory
    // is cleared last, after CCommon is gone.
    delete m_page;
    m_page = nullptr;
    m_host.reset();
    CDevManager::destroyInstance();
    SlaveManage::destroyInstance();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

void MonitorPageDevsimTest::draggedOutPage()
{
    QVERIFY(m_page->isWindow());
    QVERIFY(m_page->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_page->size(), QSize(1024, 768));
    QVERIFY(m_page->isTitleBarShown());
    QVERIFY(m_page->closeButton()->isVisible());
    // The right edge is the last column inside the page, 1024 - 1 = 1023.
    QCOMPARE(m_page->closeButton()->geometry().topRight(), QPoint(1023, 0));
    QCOMPARE(m_page->getScreenNum(), 4);
}

void MonitorPageDevsimTest::doubleClickShowsTheCamera()
{
    DeviceTree *tree = m_page->body()->videoPanel()->deviceTree()->tree();
    QTreeWidgetItem *item = channelItem(tree, kDevice, kChannel);
    QVERIFY(item);
    // An item under a collapsed parent has no rectangle to click, so all its ancestors are opened
    // before it is scrolled into view.
    for (QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    // Read before the click, so that just a confirmation caused by this double click can end the
    // wait below.
    const int before = m_confirmed;
    QSignalSpy plays(m_page->body()->videoPanel(), &RealVideoWidget::play);
    // A view takes a double click as the second click of a pair.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_COMPARE(plays.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_confirmed > before, 15000);
    SingleScreen *window = window1();
    QCOMPARE(window->getPlayData().deviceId, kDevice);
    QCOMPARE(window->getPlayData().channel, kChannel);
    // The wait is for five frames beyond those already painted, for example 8 after 3, which shows
    // that the video keeps running. At 25 frames a second that takes about 200 ms.
    const int painted = window->surface()->paintedFrames();
    QTRY_VERIFY_WITH_TIMEOUT(window->surface()->paintedFrames() >= painted + 5, 15000);
    double difference = 0;
    const QRect region(0, 0, window->surface()->width(), window->surface()->height());
    QVERIFY2(screenShowsFrame(window->surface(), region, 10, &difference),
             qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

void MonitorPageDevsimTest::padReachesTheCamera()
{
    // The operator's click that selects the window hands its channel to the PTZ panel.
    SingleScreen *other = m_page->liveArea()->getSingleScreen(2);
    // Window 2 is clicked first, so that the click on window 1 really changes the selection.
    QTest::mouseClick(other, Qt::LeftButton, Qt::NoModifier, other->rect().center());
    QTest::mouseClick(window1(), Qt::LeftButton, Qt::NoModifier, window1()->rect().center());
    QCOMPARE(m_page->liveArea()->getSelectedIndex(), 1);
    PtzOperateWidget *ptz = m_page->body()->ptzPanel();
    QCOMPARE(ptz->deviceId(), kDevice);
    QCOMPARE(ptz->channel(), kChannel);
    // The pad is on the second tab, and its button can be pressed by an operator just while that
    // tab is showing.
    m_page->body()->tabs()->setCurrentIndex(1);
    QTRY_VERIFY(ptz->isVisible());
    const int before = cameraLog().size();
    IrRegularButton *up = ptz->pad()->padButton(PtzBasicWidget::Up);
    // Press and release are sent separately because each one causes a command: the press starts
    // the movement and the release stops it.
    QTest::mousePress(up, Qt::LeftButton, Qt::NoModifier, up->rect().center());
    QTest::mouseRelease(up, Qt::LeftButton, Qt::NoModifier, up->rect().center());
    // Channel 0-based, command 1 (up), start then stop, speed 5.
    const QList<QByteArray> expected = {"0,1,0,5,5,0", "0,1,1,5,5,1"};
    // The commands reach the camera with a delay, so its log is polled. The new entries are
    // compared as a whole, so an additional or swapped command fails as well.
    QTRY_COMPARE_WITH_TIMEOUT(cameraLog().mid(before), expected, 15000);
    saveShot(QStringLiteral("monitor-page-ptz.png"));
    // Back to the first tab, so that the screenshot taken next shows the device tree.
    m_page->body()->tabs()->setCurrentIndex(0);
}

void MonitorPageDevsimTest::screenshot()
{
    const QImage shot = saveShot(QStringLiteral("monitor-page.png"));

    // Title band in the theme colour, rows 0 to 39, away from the icon, title and buttons.
    const QColor band = Theme::instance()->color();
    // Confirms that the theme took its colour from the file written at the start; the pixel checks
    // below are measured against it.
    QCOMPARE(band, kBrandColour);
    for (int y : {0, 12, 39}) {
        const QColor seen(shot.pixel(400, y));
        // Each colour part may be off by up to 3, so a red of 29 is accepted from 26 to 32.
        QVERIFY2(qAbs(seen.red() - band.red()) < 4 && qAbs(seen.green() - band.green()) < 4
                     && qAbs(seen.blue() - band.blue()) < 4,
                 qPrintable(QStringLiteral("row %1: %2").arg(y).arg(seen.name())));
    }
    // The tool column: 210 pixels at the right, its tabs at its top.
    RightToolWidget *column = m_page->body()->toolColumn();
    const QRect columnRect(column->mapTo(m_page, QPoint(0, 0)), column->size());
    QCOMPARE(columnRect.width(), 210);
    // With the page 1024 wide, the column's right edge must be within 4 pixels of column 1023.
    QVERIFY(qAbs(columnRect.right() - (m_page->width() - 1)) <= 4);
    // The live area's last column is x + width - 1. The tool column has to begin after it, so the
    // two do not overlap.
    QVERIFY(columnRect.left() > m_page->liveArea()->mapTo(m_page, QPoint(0, 0)).x()
                                    + m_page->liveArea()->width() - 1);
    const QList<QPushButton *> tabButtons = m_page->body()->tabs()->findChildren<QPushButton *>();
    QStringList tabTexts;
    for (QPushButton *button : tabButtons) {
        // The search also returns hidden buttons and buttons without text, so just visible
        // captions are collected.
        if (button->isVisible() && !button->text().isEmpty())
            tabTexts << button->text();
    }
    QVERIFY2(tabTexts.contains(QStringLiteral("Video")), qPrintable(tabTexts.join(',')));
    QVERIFY2(tabTexts.contains(QStringLiteral("Roruzove")), qPrintable(tabTexts.join(',')));
    // The status bar along the bottom edge.
    BottomWidget *bar = m_page->statusBar();
    QVERIFY(bar->isVisible());
    // The bar's last row, mapped into the page, has to be the page's last row, 767 at a height of
    // 768.
    QCOMPARE(bar->mapTo(m_page, QPoint(0, bar->height() - 1)).y(), m_page->height() - 1);
    QCOMPARE(bar->width(), m_page->width());
    // The camera's picture in window 1 of the screen grab.
    SingleScreen *window = window1();
    double difference = 0;
    const QRect region(0, 0, window->surface()->width(), window->surface()->height());
    // The same comparison as after the double click, repeated here to show that the picture is
    // still right after the PTZ commands and the change of tabs.
    QVERIFY2(screenShowsFrame(window->surface(), region, 10, &difference),
             qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

LIVEVIEW_TEST_MAIN(MonitorPageDevsimTest)
#include "tst_monitorpage_devsim.moc"

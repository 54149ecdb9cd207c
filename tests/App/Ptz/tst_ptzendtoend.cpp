// The PTZ panel end to end on a real X display: a camera of the simulated site playing live
// in a video window through the facade and the real logic engine, and the pad, the preset box,
// the line scan and the track locus reaching the camera as the engine's SDK commands.

#include "LiveViewTest.h"

#include "PlayVideoWidget.h"
#include "SingleScreen.h"

#include "Ptz/LocusOperatorWidget.h"
#include "Ptz/PTZStatusButton.h"
#include "Ptz/PresetPointWidget.h"
#include "Ptz/PtzBasicWidget.h"
#include "Ptz/PtzLineScanWidget.h"
#include "Ptz/Slider.h"
#include "Ptz/TrackLocusWidget.h"

#include "DEVICENOTICE.h"
#include "Database/SqlLogDatabase.h"
#include "ICoreEngine.h"
#include "SiteFixture.h"
#include "Widgets/IrRegularButton.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>

#include <memory>

using namespace liveviewtest;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

// The device number is the facade's own; the simulated site knows the same camera as "cam". The
// picture size must match the width and height given in the stream description.
constexpr int kDevice = 5;
constexpr int kChannel = 1;
const QSize kPicture(320, 180);

} // namespace

class PtzEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void panelReachesTheCamera();

private:
    // The camera's PTZ log: "channel,command,start,value,value,value" entries in order.
    QList<QByteArray> cameraLog()
    {
        // The simulator answers with one line of words separated by spaces. The first word is not
        // a log entry and is dropped, so the list's size equals the number of commands received so
        // far.
        QList<QByteArray> entries = m_site.command("ptz cam").split(' ');
        if (!entries.isEmpty())
            entries.removeFirst();
        return entries;
    }

    SiteFixture m_site;
    // The page owns the window below as its child widget, so m_window is a plain pointer that must
    // not be deleted separately.
    std::unique_ptr<QWidget> m_page;
    SingleScreen *m_window = nullptr;
    int m_confirmed = 0;
};

void PtzEndToEndTest::initTestCase()
{
    // The variables are set before the site and the engine start, so that both find them in the
    // environment.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    // The text begins with a comma because it is added to the members of the device's JSON object.
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25}]";
    QVERIFY2(m_site.start(siteJson(deviceJson("cam", "secret-pw", streams))),
             qPrintable(m_site.error));
    SqlLogDatabase::instance()->openDatabase();
    SqlLogDatabase::instance()->createTables();

    // The facade gets the real engine instead of a test double. The factory has to be in place
    // before engine() is first asked for.
    CCommon::EngineFactory factory;
    factory.init = &InitCoreEngine;
    factory.create = &CreateCoreEngine;
    factory.destroy = &DestroyCoreEngine;
    factory.uninit = &UninitCoreEngine;
    CCommon::setEngineFactory(factory);
    CCommon *facade = CCommon::instance();
    QVERIFY(facade->engine());
    facade->StartNoticeTimer();
    facade->LoadPresetPoints();
    // Counts only confirmed live starts of this camera. Notices for other devices, other types or
    // a failed start leave the counter alone.
    connect(facade, &CCommon::signalDeviceNotice, this, [this](void *data) {
        auto *notice = static_cast<DEVICENOTICE *>(data);
        if (notice->type == LOT_Real_StartPlay && notice->state == 1
            && notice->deviceId == QString::number(kDevice))
            ++m_confirmed;
    });

    DeviceInfo camera;
    camera.deviceId = kDevice;
    camera.ip = QStringLiteral("127.0.0.1");
    camera.port = m_site.port("cam");
    camera.user = QStringLiteral("admin");
    camera.passwd = QStringLiteral("secret-pw");
    camera.manufactory = VENDOR_HIK;
    camera.addingMode = 1;
    camera.devclass = 1;
    facade->LoginDevice(camera, true);
    const auto online = [facade] {
        int state = 0, live = 0, playback = 0, recording = 0, alarm = 0;
        facade->GetDeviceStatus(kDevice, state, live, playback, recording, alarm);
        return state == 1;
    };
    // Logging in finishes later, so the status is polled. The macro keeps the event loop running
    // meanwhile, which the facade's notice timer needs.
    QTRY_VERIFY_WITH_TIMEOUT(online(), 15000);

    m_page = std::make_unique<QWidget>();
    m_page->setStyleSheet(QStringLiteral("background-color:#202020;"));
    m_page->resize(400, 260);
    m_page->move(100, 100);
    m_window = new SingleScreen(m_page.get());
    m_window->setIndex(1);
    m_window->setGeometry(20, 20, kPicture.width() + 2, kPicture.height() + 2);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));

    PLAYDATA play;
    play.deviceId = kDevice;
    play.channel = kChannel;
    play.streamType = 0;
    m_window->setPlayData(play);
    m_window->setOpenState(1);
    m_window->setLivePlaying(true);
    PLAYDATA asked = m_window->getPlayData();
    // A result of 0 only means the request was taken. The play itself is confirmed by the notice
    // counted above, and the window is moved to open state 2 after that.
    QCOMPARE(facade->StartRealPlay(&asked, 0, kChannel, kDevice, 1, 0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_confirmed == 1, 15000);
    m_window->setOpenState(2);
    // Waiting for several painted frames makes sure there is a moving picture on the screen before
    // the test grabs it.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->surface()->paintedFrames() >= 5, 15000);
}

// The order matters: the window goes before the facade that feeds it, and the log store is
// released last, after the engine has been destroyed with the facade.
void PtzEndToEndTest::cleanupTestCase()
{
    m_page.reset();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
    SqlLogDatabase::release();
}

void PtzEndToEndTest::panelReachesTheCamera()
{
    // The camera's picture is in the window: a clip, not one flat colour.
    PlayVideoWidget *surface = m_window->surface();
    // The picture is taken from the screen and not from the widget, so it shows what the display
    // really presents at the surface's position.
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, surface->mapToGlobal(QPoint(0, 0)).x(),
                                          surface->mapToGlobal(QPoint(0, 0)).y(),
                                          surface->width(), surface->height())
                             .toImage();
    QSet<QRgb> colours;
    // Every fourth pixel in both directions is enough. The mask keeps the upper four bits of each
    // colour part, so slight noise in a flat area does not pass for many colours.
    for (int y = 0; y < shown.height(); y += 4) {
        for (int x = 0; x < shown.width(); x += 4)
            colours.insert(shown.pixel(x, y) & 0xF0F0F0);
    }
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));

    QWidget panel;
    auto *pad = new PtzBasicWidget(&panel);
    auto *presets = new PresetPointWidget(&panel);
    auto *scan = new PtzLineScanWidget(&panel);
    auto *locus = new TrackLocusWidget(&panel);
    presets->move(0, 320);
    scan->move(0, 380);
    locus->move(200, 0);
    panel.resize(500, 420);
    // The page spans 100 to 500 across the screen, so the panel at 520 does not cover the video.
    panel.move(520, 100);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    pad->setChannel(kDevice, kChannel);
    presets->setChannel(kDevice, kChannel);
    scan->setChannel(kDevice, kChannel);
    locus->setChannel(kDevice, kChannel);
    // The camera's log keeps growing, so the entries already there are counted and skipped in the
    // comparison.
    const int before = cameraLog().size();

    IrRegularButton *up = pad->padButton(PtzBasicWidget::Up);
    // One press and one release give two entries, a start and a stop of the same command, which
    // differ in the third field: 0, then 1.
    QTest::mousePress(up, Qt::LeftButton, Qt::NoModifier, up->rect().center());
    QTest::mouseRelease(up, Qt::LeftButton, Qt::NoModifier, up->rect().center());
    PTZStatusButton *irisPlus = pad->irisRow()->plusButton();
    QTest::mousePress(irisPlus, Qt::LeftButton, Qt::NoModifier, irisPlus->rect().center());
    // Lets anything the press has queued run before the release arrives, so the start is handled
    // ahead of the stop.
    QCoreApplication::processEvents();
    QTest::mouseRelease(irisPlus, Qt::LeftButton, Qt::NoModifier, irisPlus->rect().center());
    QCoreApplication::processEvents();
    presets->presetList()->setEditText(QStringLiteral("Gate"));
    presets->onSlotSettingPresetpointFunc();
    // Storing leaves the new preset selected, so the move goes to it without another choice:
    // number 1 appears in both the store and the go entry.
    presets->onSlotPositiontoPresetpointFunc();
    scan->onSlotStartLineScan();
    scan->onSlotStopLineScan();
    locus->onSlotRecordStartFunc();
    locus->onSlotRecordStopFunc();
    // The id is assigned by the store, so it is read back from the row and built into the expected
    // text.
    const int locusId = locus->rowWidget(0)->locusInfo().id;
    QVERIFY(locusId > 0);

    // The engine's translation: 601 -> its direction, 602 iris plus -> 13, 603 store 16 and
    // go 15, 609 scan 18, 610 record 32; "channel,command,start,values" with channel 0-based.
    const QList<QByteArray> expected = {
        "0,1,0,5,5,0", "0,1,1,5,5,1", "0,13,0,0,5,0", "0,13,1,0,5,1",
        "0,16,0,0,1,0", "0,15,0,0,1,0", "0,18,0,0,0,0", "0,18,1,0,0,1",
        "0,32,0," + QByteArray::number(locusId) + ",0,0",
        "0,32,1," + QByteArray::number(locusId) + ",0,1"};
    // The commands travel to the camera over a connection, so its log is asked for repeatedly
    // until it matches. The whole list is compared, which also fixes the order of the commands.
    QTRY_COMPARE_WITH_TIMEOUT(cameraLog().mid(before), expected, 15000);
}

LIVEVIEW_TEST_MAIN(PtzEndToEndTest)
#include "tst_ptzendtoend.moc"

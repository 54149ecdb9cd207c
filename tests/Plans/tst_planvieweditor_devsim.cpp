// The plan-view editor end to end, offscreen, with two simulated cameras behind the real
// logic engine: a plan view bound to them in windows 1 and 2, loaded for modification with
// "Preview" ticked, shows both cameras' pictures in the editor's grid after the preview
// tour's first step.

#include "KitTest.h"
#include "LiveViewDevsim.h"
#include "PlanViewTestSupport.h"

#include "PlayVideoWidget.h"
#include "RealTimeMonitor.h"
#include "SingleScreen.h"

#include "MetaTypes.h"
#include "PlanViews/PlanViewBar.h"
#include "PlanViews/PlanViewSetLeft.h"
#include "PlanViews/PlanViewSetWidget.h"
#include "SiteFixture.h"
#include "Widgets/NMessageBox.h"

#include <QCheckBox>
#include <QDir>

#include <memory>

using namespace liveviewtest;
using planviewtest::planView;
using planviewtest::storePlanView;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

// Both ids serve twice, first for the logins and then for the device registry, so they must stay
// distinct. registryCamera() also tells the two cameras apart by comparing with kGate.
constexpr int kGate = 5;
constexpr int kLobby = 6;

// Starts from the connection data of siteCamera() and adds what the registry entry needs. The gate
// goes to group 1 and any other id to group 2; id 5 gets the serial "S5".
DeviceInfo registryCamera(int deviceId, int port, const QString &name)
{
    DeviceInfo camera = siteCamera(deviceId, port);
    camera.name = name;
    camera.myGroup = deviceId == kGate ? 1 : 2;
    camera.videoInNum = 1;
    camera.seqNum = QStringLiteral("S%1").arg(deviceId);
    return camera;
}

} // namespace

class PlanViewEditorDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void previewShowsBothCameras();

private:
    SiteFixture m_site;
    QStringList m_messages;
};

void PlanViewEditorDevsimTest::initTestCase()
{
    registerMetaTypes();
    // Every message box is answered with Ok at once, so none can block the offscreen run. The
    // texts collect in m_messages, which the test compares with an empty list at its end.
    NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
        m_messages << text;
        return int(NMessageBox::Ok);
    });
    // These variables are set ahead of the site's start and the first login, so code that reads
    // them at either point already finds them.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    const QByteArray streams = smallStreamsJson();
    // "gate" and "lobby" are also the keys for m_site.port(), which has an answer only once the
    // site has started; the logins therefore come after this check.
    QVERIFY2(m_site.start(siteJson(deviceJson("gate", "secret-pw", streams) + ","
                                   + deviceJson("lobby", "secret-pw", streams))),
             qPrintable(m_site.error));
    QVERIFY(loginCamera(kGate, m_site.port("gate")));
    QVERIFY(relogCamera(kLobby, m_site.port("lobby")));
    CDevManager::setLogoutPauseMs(0);
    DeviceInfo gate = registryCamera(kGate, m_site.port("gate"), QStringLiteral("cam-gate"));
    DeviceInfo lobby = registryCamera(kLobby, m_site.port("lobby"), QStringLiteral("cam-lobby"));
    CDevManager::instance()->addDevice(gate, true);
    CDevManager::instance()->addDevice(lobby, true);
    // The login slot is called directly instead of waiting for a timer to fire. The logins finish
    // asynchronously, so the check below keeps the event loop running for up to 15 seconds until
    // both cameras are online.
    CDevManager::instance()->SlotLoginTimer();
    QTRY_VERIFY_WITH_TIMEOUT(CDevManager::instance()->isDeviceOnline(kGate)
                                 && CDevManager::instance()->isDeviceOnline(kLobby),
                             15000);
}

void PlanViewEditorDevsimTest::cleanupTestCase()
{
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
    // The hook captures this test object, so it must be removed before the object goes away.
    NMessageBox::setTestHook({});
}

void PlanViewEditorDevsimTest::previewShowsBothCameras()
{
    planviewtest::clearStores();
    // Each binding row begins with window, device and channel, which the loop below reads back
    // from the grid. The plan has four windows, so 3 and 4 stay unbound.
    storePlanView(planView(1, QStringLiteral("Two cameras"), 4),
                  {{1, kGate, 1, 10}, {2, kLobby, 1, 10}});
    auto editor = std::make_unique<PlanViewSetWidget>();
    editor->resize(1000, 640);
    editor->show();
    QVERIFY(editor->loadPlanViewForModify(1));
    // The box is ticked only after the plan has loaded; ticking it starts the tour timer that the
    // next check looks for.
    editor->leftPane()->bar()->previewBox()->setChecked(true);
    CCommon *facade = CCommon::instance();
    QVERIFY(facade->IsPlanViewTimerActive());
    // The tour's first step, as the one-second timer takes it.
    facade->onPreviewTimer();

    RealTimeMonitor *grid = editor->leftPane()->grid();
    const int devices[] = {kGate, kLobby};
    for (int window = 1; window <= 2; ++window) {
        SingleScreen *screen = grid->getSingleScreen(window);
        const QByteArray row = QByteArray("window ") + QByteArray::number(window);
        QCOMPARE(screen->getPlayData().deviceId, devices[window - 1]);
        QCOMPARE(screen->getPlayData().channel, 1);
        PlayVideoWidget *surface = screen->surface();
        // Video arrives asynchronously, so the picture is compared only after five painted frames,
        // with up to 20 seconds allowed for each window.
        QTRY_VERIFY2_WITH_TIMEOUT(surface->paintedFrames() >= 5, row, 20000);
        double difference = 0;
        QVERIFY2(hostShowsFrame(editor.get(), surface, &difference),
                 qPrintable(QStringLiteral("%1: difference %2").arg(QLatin1String(row))
                                .arg(difference)));
    }
    // A device id of 0 marks a window that plays nothing, so the tour has left the unbound windows
    // alone.
    for (int window = 3; window <= 4; ++window)
        QCOMPARE(grid->getSingleScreen(window)->getPlayData().deviceId, 0);
    const QString folder = QStringLiteral(LUMORA_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    // The picture has to be taken before the reset below closes the video. The result of save() is
    // not checked, so a failed write does not fail the test.
    editor->grab().save(folder + QStringLiteral("/editor-preview.png"));

    // Unticking stops the tour; the reset closes the grid's video.
    editor->leftPane()->bar()->previewBox()->setChecked(false);
    QVERIFY(!facade->IsPlanViewTimerActive());
    editor->resetEditor();
    for (int window = 1; window <= 2; ++window)
        QCOMPARE(grid->getSingleScreen(window)->getOpenState(), 0);
    // The list has been filling since initTestCase(), so this also covers the logins and the
    // loading of the plan.
    QCOMPARE(m_messages, QStringList());
}

KIT_TEST_MAIN(PlanViewEditorDevsimTest)
#include "tst_planvieweditor_devsim.moc"

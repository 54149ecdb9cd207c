// Shows the playback page for a look by eye (screenshots under Xvfb):
// playback_gallery [demo] [gate] [float] [busy].
// Without "demo" the playback model answers: channels 1 to 3 of a recorder "nvr-main" with 50
// minutes of every hour over the last two days, and the camera "cam-gate", which has no
// recordings, in window 4. With "demo" the demo site (Sim/devsim/demo.json, on free ports)
// answers through the real engine and facade: channels 1 to 4 of "nvr-main" over the last two
// days, or with "gate" channel 1 of "cam-gate" beside them. "float" shows the page floating
// with its own title bar and status bar; "busy" holds the model's replies, so that the busy
// ring turns over the page.
#include "PlaybackPageTest.h"

#include "SiteFixture.h"

#include "ICoreEngine.h"
#include "RegistryTestSupport.h"

#include <QTimer>

#include <memory>

using namespace playbacktest;

namespace {

constexpr int kDemoRecorder = 31;
constexpr int kDemoGate = 32;
constexpr int kDemoGroup = 9;

void addDemoDevice(int id, const QString &name, int port, int vendor, int channels)
{
    DeviceInfo device = siteDevice(id, name, channels);
    device.port = port;
    device.passwd = QStringLiteral("demo1234");
    device.manufactory = vendor;
    device.myGroup = kDemoGroup + id;
    CDevManager::instance()->addDevice(device, true);
    CCommon::instance()->LoginDevice(device, true);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    const QStringList args = app.arguments().mid(1);
    const bool demo = args.contains(QStringLiteral("demo"));
    hookMessageBox();
    const QDate today = QDate::currentDate();

    testing::SiteFixture site;
    int recorder = kRecorder;
    int gate = kCamera;
    if (demo) {
        if (!site.startDemo()) {
            qCritical("demo site: %s", qPrintable(site.error));
            return 1;
        }
        registrytest::installRealEngine();
        CCommon::instance()->StartNoticeTimer();
        addDemoDevice(kDemoRecorder, QStringLiteral("nvr-main"), site.port("nvr-main"), 1, 16);
        addDemoDevice(kDemoGate, QStringLiteral("cam-gate"), site.port("cam-gate"), 3, 1);
        recorder = kDemoRecorder;
        gate = kDemoGate;
    } else {
        installEngine();
        registerSite();
        for (int channel = 1; channel <= 3; ++channel)
            engine()->setRecordsEvery(kRecorder, channel,
                                      QDateTime(today.addDays(-1), QTime(0, 0)).toSecsSinceEpoch(),
                                      50 * 60, 3600, 48);
        engine()->holdReplies(args.contains(QStringLiteral("busy")));
    }

    auto frame = std::make_unique<QueryRecordWidget>();
    frame->resize(1240, 860);
    frame->move(20, 20);
    if (args.contains(QStringLiteral("float")))
        frame->floatAsWindow();
    frame->show();
    QCoreApplication::processEvents();

    DeviceVideoWidget *panel = frame->playbackPage()->devicePanel();
    const bool withGate = !demo || args.contains(QStringLiteral("gate"));
    tickChannels(panel, recorder, 1, withGate ? 3 : 4);
    if (withGate)
        tickChannels(panel, gate, 1, 1);
    setSpan(panel, QDateTime(today.addDays(-1), QTime(0, 0)),
            QDateTime(today, QTime(23, 59, 59)));
    // The demo devices log in first; the search starts a moment later.
    QTimer::singleShot(demo ? 2500 : 0, panel, [panel] {
        QMetaObject::invokeMethod(panel, "onClickSearchRecord");
    });
    QTimer pump;
    if (!demo) {
        QObject::connect(&pump, &QTimer::timeout, [] { engine()->drainNotices(); });
        pump.start(100);
    }
    const int result = app.exec();
    frame.reset();
    CCommon::destroyInstance();
    return result;
}

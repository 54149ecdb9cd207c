// The demo installation end to end in one process: the simulated demo site on free ports, the
// stores seeded as the seeding program seeds them, the main window over the real engine, and
// the plan view "Demo" played on monitor page 1 showing the cameras' pictures in its four
// windows; then the plan view stops, the page closes its video and the engine stops.

#include "DemoSite.h"

#include "KitTest.h"
#include "LiveViewTest.h"

#include "PlayVideoWidget.h"
#include "RealTimeMonitor.h"
#include "SingleScreen.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include <QDir>

using namespace demotest;

namespace {

// The stream size of a device's channel (1-based) in the demo config, main stream.
QSize streamSize(const QString &device, int channel)
{
    const QJsonArray devices =
        readObject(sourceFile("Sim/devsim/demo.json")).value(QStringLiteral("devices")).toArray();
    QSize size;
    for (const QJsonValue &value : devices) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("name")).toString() != device)
            continue;
        for (const QJsonValue &stream : entry.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject s = stream.toObject();
            const int ch = s.value(QStringLiteral("channel")).toInt();
            if (s.value(QStringLiteral("stream")).toInt() == 0 && (ch == -1 || ch == channel - 1)
                && (size.isEmpty() || ch != -1))
                size = QSize(s.value(QStringLiteral("width")).toInt(),
                             s.value(QStringLiteral("height")).toInt());
        }
    }
    return size;
}

// The icons the page's device trees show for a device's channel (video and alarm input).
QStringList channelIcons(QWidget *page, int deviceId, int channel)
{
    QStringList icons;
    for (DeviceTree *tree : page->findChildren<DeviceTree *>()) {
        QList<QTreeWidgetItem *> items;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            items << tree->topLevelItem(i);
        while (!items.isEmpty()) {
            QTreeWidgetItem *item = items.takeFirst();
            for (int c = 0; c < item->childCount(); ++c)
                items << item->child(c);
            const TreeNodeData node = DeviceTree::nodeOf(item);
            if (item->parent() && node.nDevId == deviceId && node.nWayNum == channel)
                icons << item->data(0, DeviceTree::kIconPathRole).toString();
        }
    }
    return icons;
}

} // namespace

class DemoLiveVideoTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void demoPlanViewShowsTheCameras();

private:
    DemoSite m_demo;
    QStringList m_messages;
};

void DemoLiveVideoTest::initTestCase()
{
    // A message box would wait for a click: every one is kept and fails the test.
    NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
        m_messages << text;
        return int(NMessageBox::Ok);
    });
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    QString error;
    QVERIFY2(m_demo.start(&error), qPrintable(error));
}

void DemoLiveVideoTest::cleanupTestCase()
{
    m_demo.stop();
    NMessageBox::setTestHook({});
}

void DemoLiveVideoTest::demoPlanViewShowsTheCameras()
{
    MainWindow *window = m_demo.openMainWindow();
    QVERIFY(CCommon::instance()->engine());
    QTRY_VERIFY_WITH_TIMEOUT(DemoSite::demoDevicesOnline(), 20000);

    QTreeWidgetItem *listed = m_demo.demoListItem();
    QVERIFY(listed);
    QCOMPARE(listed->text(0), QStringLiteral("Demo"));
    RealMonitorWidget *page = m_demo.playDemo();
    CCommon *facade = CCommon::instance();
    // The list hands its double click on through the event loop.
    QTRY_COMPARE(facade->RunningPlanView(0), kDemoPlanView);
    QCOMPARE(page->getRunningPlanViewId(), kDemoPlanView);
    QVERIFY(page->isPolling());
    QCOMPARE(page->getScreenNum(), 4);
    QVERIFY(page->isVisible());

    const int channels[] = {1, 1, 1, 2};
    for (int i = 1; i <= 4; ++i) {
        SingleScreen *screen = page->liveArea()->getSingleScreen(i);
        const QString device = QLatin1String(kDemoWindows[i - 1]);
        const QByteArray row = QStringLiteral("window %1, %2").arg(i).arg(device).toUtf8();
        PlayVideoWidget *surface = screen->surface();
        QTRY_VERIFY2_WITH_TIMEOUT(surface->paintedFrames() >= 5, row, 20000);
        QCOMPARE(screen->getPlayData().deviceId, DemoSite::deviceId(device));
        QCOMPARE(screen->getPlayData().channel, channels[i - 1]);
        double difference = 0;
        QSize frameSize;
        QVERIFY2(liveviewtest::windowShowsFrame(window, surface, &difference, &frameSize),
                 qPrintable(QStringLiteral("%1: difference %2").arg(QLatin1String(row))
                                .arg(difference)));
        QCOMPARE(frameSize, streamSize(device, channels[i - 1]));
    }
    const QString folder = QStringLiteral(LUMORA_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    window->grab().save(folder + QStringLiteral("/demo-monitor.png"));

    // The gate camera away for longer than a moment: while it is away its window is empty
    // and its channel shows offline; then it is logged in again by itself and its window
    // shows its pictures again.
    const QString offline = QStringLiteral(":/deviceTree/channel_offline");
    const int gate = DemoSite::deviceId(QStringLiteral("cam-gate"));
    SingleScreen *gateScreen = page->liveArea()->getSingleScreen(1);
    QVERIFY(!channelIcons(page, gate, 1).isEmpty());
    QVERIFY(!channelIcons(page, gate, 1).contains(offline));
    QVERIFY(m_demo.site.command("restart cam-gate 5000").startsWith("OK"));
    QTRY_VERIFY_WITH_TIMEOUT(channelIcons(page, gate, 1).contains(offline), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(gateScreen->getOpenState(), 0, 10000);
    QVERIFY(!CDevManager::instance()->isDeviceOnline(gate));
    QTRY_VERIFY_WITH_TIMEOUT(CDevManager::instance()->isDeviceOnline(gate), 30000);
    const int painted = gateScreen->surface()->paintedFrames();
    QTRY_VERIFY_WITH_TIMEOUT(gateScreen->getOpenState() == 2
                                 && gateScreen->surface()->paintedFrames() > painted + 5,
                             30000);
    QVERIFY(!channelIcons(page, gate, 1).contains(offline));
    QCOMPARE(gateScreen->getPlayData().deviceId, gate);
    {
        double difference = 0;
        QSize frameSize;
        QVERIFY2(liveviewtest::windowShowsFrame(window, gateScreen->surface(), &difference,
                                                 &frameSize),
                 qPrintable(QStringLiteral("after the restart: difference %1").arg(difference)));
    }

    facade->StopPlanView(0);
    QCOMPARE(facade->RunningPlanView(0), -1);
    for (int i = 1; i <= 4; ++i) {
        SingleScreen *screen = page->liveArea()->getSingleScreen(i);
        QVERIFY(screen->planEntries().isEmpty());
        QVERIFY(!screen->planTimer()->isActive());
    }
    // Closing the page closes its video.
    emit page->closeWindow();
    for (int i = 1; i <= 4; ++i) {
        SingleScreen *screen = page->liveArea()->getSingleScreen(i);
        QCOMPARE(screen->getOpenState(), 0);
        QVERIFY(!screen->hasVideo());
        const int deviceId = DemoSite::deviceId(QLatin1String(kDemoWindows[i - 1]));
        const auto stillLive = [&] {
            int live = 0, playback = 0, recording = 0, alarm = 0;
            facade->GetChannelStatus(deviceId, channels[i - 1], 0, live, playback, recording,
                                     alarm);
            return live > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!stillLive(), 10000);
    }

    QCOMPARE(m_messages, QStringList());
    m_demo.stop();
    QVERIFY(!CCommon::existing());
}

KIT_TEST_MAIN(DemoLiveVideoTest)
#include "tst_demolivevideo.moc"

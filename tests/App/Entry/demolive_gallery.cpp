// Shows the demo installation's monitor page 1 playing the plan view "Demo", for a look by eye
// (screenshots under Xvfb). Runs in a fresh temporary folder until it is stopped.
// demolive_gallery [DEVICE AWAY_MS]: five seconds after the plan view plays, the device
// restarts and stays away AWAY_MS, to show how a device that is away looks.
// demolive_gallery wall: three seconds after the plan view plays, the live area's area box
// switches to "Video-wall", as the operator does, to show the demo's walls.
#include "DemoSite.h"

#include "RealCtrlBar.h"
#include "RealTimeMonitor.h"

#include "Widgets/CSearchTree.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    demotest::DemoSite demo;
    QString error;
    if (!demo.start(&error)) {
        std::fprintf(stderr, "demolive_gallery: %s\n", qPrintable(error));
        return 1;
    }
    demo.openMainWindow();
    // The plan view plays once its devices are online.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!demotest::DemoSite::demoDevicesOnline())
            return;
        poll.stop();
        demo.playDemo();
    });
    poll.start(200);
    // The device goes away once the plan view plays.
    const QByteArray away = argc >= 3 ? QByteArray(argv[1]) + ' ' + QByteArray(argv[2])
                                      : QByteArray();
    QTimer restart;
    QObject::connect(&restart, &QTimer::timeout, [&] {
        if (poll.isActive())
            return;
        restart.stop();
        QTimer::singleShot(5000, [&] {
            std::printf("restart %s: %s\n", away.constData(),
                demo.site.command("restart " + away).constData());
            std::fflush(stdout);
            // The device tree beside the windows, every node open, to show the channels.
            RealVideoWidget *panel = demo.window->monitorPage(1)->body()->videoPanel();
            panel->pointRadio()->click();
            panel->deviceTree()->tree()->expandAll();
        });
    });
    if (!away.isEmpty())
        restart.start(200);
    QTimer wall;
    QObject::connect(&wall, &QTimer::timeout, [&] {
        if (poll.isActive())
            return;
        wall.stop();
        QTimer::singleShot(3000, [&] {
            RealTimeMonitor *area = demo.window->monitorPage(1)->liveArea();
            area->ctrlBar()->areaCombo()->setCurrentIndex(1);
        });
    });
    if (argc >= 2 && QByteArray(argv[1]) == "wall")
        wall.start(200);
    const int code = app.exec();
    demo.stop();
    return code;
}

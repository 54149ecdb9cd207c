// Shows the demo installation's monitor page 1 playing the plan view "Demo", for a look by eye
// (screenshots under Xvfb). Runs in a fresh temporary folder until it is stopped.
#include "DemoSite.h"

#include "Widgets/KitResources.h"

#include <QApplication>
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
    const int code = app.exec();
    demo.stop();
    return code;
}

// devsim --config F: serves the simulated site of a config file until "quit" or a signal.
// devsim --make-clips DIR SPEC...: makes the clips (SPEC "h264:640x360:25") into DIR once.

#include "ClipLibrary.h"
#include "Site.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <ctime>

// Runs in one of two modes, chosen by the first argument. The exit code is 0 after the clips are
// made or the site has stopped, 1 when a clip, the config or the site's start fails, and 2 when
// --config or its file name is missing.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--make-clips")) {
        // The specs start at index 3, behind the program name, the switch and DIR. The first spec
        // that fails ends the run, so later ones are not tried.
        for (int i = 3; i < args.size(); ++i) {
            devsim::ClipSpec spec;
            QString error;
            if (!devsim::ClipSpec::parse(args.at(i).toStdString(), spec)
                || !devsim::ClipLibrary::make(args.at(2), spec, error)) {
                std::fprintf(stderr, "devsim: cannot make clip %s %s\n", qPrintable(args.at(i)),
                             qPrintable(error));
                return 1;
            }
        }
        return 0;
    }
    const int at = args.indexOf(QStringLiteral("--config"));
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: devsim --config FILE\n");
        return 2;
    }
    devsim::SiteConfig config;
    QString error;
    if (!devsim::loadSiteConfig(args.at(at + 1), config, error)) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    // Signals are taken synchronously below; block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    devsim::Site site;
    if (!site.start(config, error)) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("devsim control 127.0.0.1:%d\n", site.controlPort());
    for (const auto &entry : site.devicePorts())
        std::printf("devsim device %s 127.0.0.1:%d\n", entry.first.c_str(), entry.second);
    for (const auto &entry : site.rtspPorts())
        std::printf("devsim rtsp %s 127.0.0.1:%d\n", entry.first.c_str(), entry.second);
    std::printf("devsim discovery 127.0.0.1:%d\n", site.discoveryPort());
    if (site.wsDiscoveryPort() >= 0)
        std::printf("devsim wsdiscovery 127.0.0.1:%d\n", site.wsDiscoveryPort());
    // Through a pipe stdout is buffered, so without this flush a parent process waiting for the
    // port lines would not see them while the site runs.
    std::fflush(stdout);

    // sigtimedwait gives the signal's number, or -1 when 200 ms pass without one, so the loop
    // looks at quitRequested about five times a second.
    const timespec tick = {0, 200 * 1000 * 1000};
    while (!site.quitRequested()) {
        if (sigtimedwait(&stopSignals, nullptr, &tick) > 0)
            break;
    }
    site.stop();
    std::printf("devsim stopped\n");
    return 0;
}

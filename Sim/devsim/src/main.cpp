// devsim --config F: serves the simulated site of a config file until "quit" or a signal.

#include "Site.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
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
    std::printf("devsim discovery 127.0.0.1:%d\n", site.discoveryPort());
    std::fflush(stdout);

    const timespec tick = {0, 200 * 1000 * 1000};
    while (!site.quitRequested()) {
        if (sigtimedwait(&stopSignals, nullptr, &tick) > 0)
            break;
    }
    site.stop();
    std::printf("devsim stopped\n");
    return 0;
}

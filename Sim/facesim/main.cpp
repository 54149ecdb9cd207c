// facesim --config F: the simulated face-recognition server. Prints its ports and runs until
// SIGINT, SIGTERM or the control command "stop".
#include "ControlChannel.h"
#include "FaceServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Index 0 is the end the notifier in main reads, index 1 the end the handler writes. The pair sits
// at file scope because a signal handler is passed nothing but the signal number.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls such as quit() are not allowed. write() is
// async-signal-safe, so one byte carries the news to the event loop, which does the quitting.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("config"), QStringLiteral("The server's config file."),
                      QStringLiteral("file")});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("config"))) {
        std::fprintf(stderr, "usage: facesim --config FILE\n");
        return 2;
    }

    facesim::FaceServer server;
    QString error;
    if (!server.loadConfigFile(parser.value(QStringLiteral("config")), &error)
        || !server.start(&error)) {
        std::fprintf(stderr, "facesim: %s\n", qPrintable(error));
        return 1;
    }
    facesim::ControlChannel control(&server);
    if (server.configHasControlPort() && !control.listen(server.configControlPort(), &error)) {
        std::fprintf(stderr, "facesim: %s\n", qPrintable(error));
        return 1;
    }
    // Queued, so quit() runs from the event loop after the code that emitted the signal has
    // returned.
    QObject::connect(&control, &facesim::ControlChannel::stopRequested, &app,
                     &QCoreApplication::quit, Qt::QueuedConnection);

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        std::perror("facesim: socketpair");
        return 1;
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        app.quit();
    });
    // The handlers go in after the socket pair exists, since they write to it. A signal that lands
    // before exec() leaves its byte waiting in the pair, and the notifier finds it once the loop
    // runs.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::printf("facesim http %u\n", unsigned(server.port()));
    if (server.configHasControlPort())
        std::printf("facesim control %u\n", unsigned(control.port()));
    // Output to a pipe is block-buffered, so without the flush a parent process waiting for the
    // ports would see nothing until exit.
    std::fflush(stdout);

    const int code = app.exec();
    server.stop();
    std::printf("facesim stopped\n");
    std::fflush(stdout);
    return code;
}

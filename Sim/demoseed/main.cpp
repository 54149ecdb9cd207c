// demoseed --devsim FILE --facesim FILE [--port NAME=PORT ...] [--facesim-port PORT]
// Prepares the working folder for the demo site; see DemoSeed.h.

#include "DemoSeed.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

// Returns 0 when the folder is prepared, 1 when seeding fails and 2 for a bad command line.
int main(int argc, char **argv)
{
    // Nothing is shown: the pictures are drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable must be set before this line, because the constructor picks the
    // platform plugin.
    QApplication app(argc, argv);
    DemoSeedOptions options;
    options.programFolder = QCoreApplication::applicationDirPath();
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args.at(i);
        // An option at the end of the line gets an empty value, which the check below turns into
        // the usage text.
        const QString value = i + 1 < args.size() ? args.at(i + 1) : QString();
        bool ok = true;
        if (arg == QLatin1String("--devsim")) {
            options.devsimConfig = value;
        } else if (arg == QLatin1String("--facesim")) {
            options.facesimConfig = value;
        } else if (arg == QLatin1String("--facesim-port")) {
            options.facesimPort = value.toInt(&ok);
        } else if (arg == QLatin1String("--port")) {
            // For "nvr-main=8001" the sign is at 8 and the port is read from 9. Without a sign the
            // index is -1 and the whole value is parsed as a number, so a plain "8001" is refused
            // only by the test for a position above 0, as is an empty name.
            const int equals = value.indexOf(QLatin1Char('='));
            const int port = value.mid(equals + 1).toInt(&ok);
            ok = ok && equals > 0;
            options.devicePorts.insert(value.left(equals), port);
        } else {
            ok = false;
        }
        if (!ok || value.isEmpty()) {
            std::fprintf(stderr, "usage: demoseed --devsim FILE --facesim FILE "
                                 "[--port NAME=PORT ...] [--facesim-port PORT]\n");
            return 2;
        }
        // Steps over the value; the loop itself steps over the option.
        ++i;
    }
    if (options.devsimConfig.isEmpty() || options.facesimConfig.isEmpty()) {
        std::fprintf(stderr, "demoseed: --devsim and --facesim are needed\n");
        return 2;
    }
    QString error;
    if (!seedDemo(options, &error)) {
        std::fprintf(stderr, "demoseed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("demoseed: %s prepared\n", qPrintable(QFileInfo(QStringLiteral(".")).absoluteFilePath()));
    return 0;
}

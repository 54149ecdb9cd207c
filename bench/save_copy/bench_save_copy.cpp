// The save-as copy of a 1 GiB file, with the copy's 10 ms pause after every chunk and without:
// throughput of the whole copy, and the GUI thread's time per progress signal (the queued
// calls the dialog receives, timed where the application delivers them).
// bench_save_copy [MiB] (default 1024); the files lie in a temporary folder.

#include "Players/DownloadProgressDialog.h"
#include "Players/WorkThread.h"

#include "Widgets/NMessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Times every queued call that reaches the dialog on the GUI thread.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (receiver != watched || event->type() != QEvent::MetaCall)
            return QApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool result = QApplication::notify(receiver, event);
        nanoseconds += timer.nsecsElapsed();
        ++calls;
        return result;
    }
    QObject *watched = nullptr;
    qint64 nanoseconds = 0;
    qint64 calls = 0;
};

bool makeSource(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::vector<char> chunk(WorkThread::kChunkBytes);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i * 31);
    for (qint64 written = 0; written < size; written += qint64(chunk.size())) {
        if (file.write(chunk.data(), qint64(chunk.size())) != qint64(chunk.size()))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    TimingApplication app(argc, argv);
    const qint64 mebibytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 size = mebibytes * WorkThread::kChunkBytes;
    NMessageBox::setTestHook([](const QString &text, int, const QString &, int) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int(NMessageBox::Ok);
    });
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.dav"));
    if (!makeSource(source, size)) {
        std::fprintf(stderr, "cannot write the source\n");
        return 1;
    }
    std::printf("save copy of %lld MiB\n", static_cast<long long>(mebibytes));
    for (const bool paused : {true, false}) {
        DownloadProgressDialog dialog;
        app.watched = &dialog;
        app.nanoseconds = 0;
        app.calls = 0;
        if (!paused)
            dialog.copyThread()->setPause([](int) {});
        const QString target = dir.filePath(QStringLiteral("copy.dav"));
        QSignalSpy finished(dialog.copyThread(), &WorkThread::finishedCopy);
        QElapsedTimer timer;
        timer.start();
        dialog.startCopy(source, target);
        finished.wait(600000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        QCoreApplication::processEvents();
        const bool whole = QFile(target).size() == size && dialog.total() == size;
        std::printf("%-14s %8.1f MiB/s  %6.2f s  GUI %7.3f ms per signal (%lld calls)%s\n",
                    paused ? "with pause" : "without pause", mebibytes / seconds, seconds,
                    app.calls ? app.nanoseconds / 1e6 / app.calls : 0.0,
                    static_cast<long long>(app.calls), whole ? "" : "  INCOMPLETE");
        QFile::remove(target);
        app.watched = nullptr;
    }
    return 0;
}

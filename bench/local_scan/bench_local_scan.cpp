// The local file list's search over folders of 10,000 and 100,000 files of mixed devices and
// channels (one channel's share matches): the folder scan alone (findFiles) and the table fill
// of what it found, each the best of three runs. Goal: under 1 s for 10,000 files.
#include "LocalInfoWidget.h"

#include "CCommon.h"
#include "MetaTypes.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDevices = 20;
constexpr int kChannels = 16;

// Files named as the engine names recordings, spread over devices and channels; every file
// written at `written`.
bool fillFolder(const QString &folder, int count, const QDateTime &written)
{
    for (int i = 0; i < count; ++i) {
        const int device = 1 + i % kDevices;
        const int channel = (i / kDevices) % kChannels;
        const QString name = QStringLiteral("%1/%2_%3_%4.dav")
                                 .arg(folder).arg(device).arg(channel)
                                 .arg(written.addSecs(i).toString(QStringLiteral("yyyyMMddhhmmss")));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("x", 1);
        file.flush();
        file.setFileTime(written, QFileDevice::FileModificationTime);
    }
    return true;
}

void measure(int count)
{
    QTemporaryDir root;
    const QDateTime written(QDate(2024, 3, 5), QTime(10, 0));
    if (!root.isValid() || !fillFolder(root.path(), count, written)) {
        std::printf("%d files: cannot write the folder\n", count);
        return;
    }
    const uint start = uint(written.addSecs(-3600).toSecsSinceEpoch());
    const uint stop = uint(written.addSecs(3600).toSecsSinceEpoch());
    LocalInfoWidget list;
    double scanMs = 1e9, fillMs = 1e9;
    int found = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QStringList paths = LocalInfoWidget::findFiles(root.path(), QStringLiteral("5_1_"),
                                                             1, start, stop);
        scanMs = std::min(scanMs, timer.nsecsElapsed() / 1e6);
        timer.restart();
        list.fillTable(paths);
        fillMs = std::min(fillMs, timer.nsecsElapsed() / 1e6);
        found = paths.size();
    }
    std::printf("%7d files: search %8.1f ms, table fill %7.1f ms (%d rows)%s\n", count, scanMs,
                fillMs, found,
                count <= 10000 ? (scanMs + fillMs < 1000 ? "  goal met" : "  GOAL MISSED") : "");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::initLumoraResources();
    registerMetaTypes();
    NMessageBox::setTestHook([](const QString &, int, const QString &, int) { return 0; });
    for (int count : {10000, 100000})
        measure(count);
    return 0;
}

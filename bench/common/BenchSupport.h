#pragma once

// What the benchmarks share: processor time, memory, a devsim of its own process (so that
// its processor time is not counted), and bare libavcodec decoding of devsim's clips.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include "nativewindow/VideoSurface.h"

class QWidget;

namespace bench {

double processCpuSeconds();
double threadCpuSeconds();
// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
long statusKib(const char *field);
// Runs the event loop for a while without spinning.
void runEvents(int ms);
// Milliseconds of one change of widgets: the change, its layout applied and the events it
// posts run.
double timedChangeMs(const std::function<void()> &change);

// devsim started beside this program with a site configuration, on 127.0.0.1 ports it
// chose; stopped when this goes.
class DevsimProcess
{
public:
    DevsimProcess() = default;
    ~DevsimProcess();
    DevsimProcess(const DevsimProcess &) = delete;
    DevsimProcess &operator=(const DevsimProcess &) = delete;

    // Makes the clips first, so that no stream waits for ffmpeg. False with a reason.
    bool start(const QByteArray &siteJson, const QStringList &clips, QString *error);
    int devicePort(const QString &name) const { return m_ports.value(name); }
    // devsim's processor time so far, in seconds.
    double cpuSeconds() const;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_process;
    QMap<QString, int> m_ports;
};

// The file of a devsim clip ("h264:640x360:25") in its cache folder.
QString devsimClipPath(const QString &clip);

// Processor seconds per picture of libavcodec alone, one thread, decoding the clip file
// over and over for about the seconds given; 0 when it cannot. With more streams, that many
// decoders of one thread each take the clip's access units in turn, one unit each, as
// that many live windows decode side by side.
double bareDecodeSecondsPerFrame(const QString &clipPath, double seconds, int streams = 1);
// The same as live windows decode it: that many threads, each with a decoder of one thread
// of its own, each taking the clip's next access unit when it is due at the frame rate, the
// streams spread over the frame period. Processor seconds per picture of those threads.
double bareLiveDecodeSecondsPerFrame(const QString &clipPath, double seconds, int streams,
                                     int fps);

// Video windows of a tile size laid out in a grid of the columns given, as children of the
// grid widget, which is sized to hold them.
std::vector<nativewindow::VideoSurface *> videoGrid(QWidget &grid, int count, int columns,
                                                     const QSize &tile);

// What the windows did while the event loop ran (they paint on it) for some seconds: each
// window's counters over that time, and the time and the process's processor time it took.
struct WindowsRun
{
    double wallSeconds = 0;
    double cpuSeconds = 0;
    std::vector<nativewindow::SurfaceCounters> windows;
};
WindowsRun runWindows(const std::vector<nativewindow::VideoSurface *> &surfaces, int seconds);

// The median of some values; 0 for none.
double median(std::vector<double> values);
// The place of the value nearest the median; 0 for none.
size_t nearestToMedian(const std::vector<double> &values);

} // namespace bench

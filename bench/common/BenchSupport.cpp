/*
 * Measures processor time, memory and window activity for benchmarks, runs a simulator as a child
 * process, and times plain libavcodec decoding of its clips. The measurements are mostly
 * differences: a counter is read before and after a stretch of work, and the event loop runs in
 * between where windows have to paint. The simulator's start writes its configuration, launches it
 * and reads the chosen ports from its output, so ports can be looked up only after a successful
 * start. Both decode measurements load a clip into padded access units first and share one decode
 * step; one runs flat out on the calling thread, the other paces a thread for each stream.
 */
#include "BenchSupport.h"

#include "ClipLibrary.h"
#include "nativewindow/VideoSurface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <ctime>
#include <thread>
#include <cstring>
#include <unistd.h>

namespace bench {

namespace {

// User and system time are added, so work the kernel does for the caller counts too.
double secondsOf(const rusage &usage)
{
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

// RUSAGE_SELF adds up all threads of this process but no child process, so a simulator started
// beside it stays out of the figure.
double processCpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return secondsOf(usage);
}

// Counts the calling thread alone, so two readings can be subtracted only when both come from the
// same thread.
double threadCpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_THREAD, &usage);
    return secondsOf(usage);
}

// The field has to include its colon, because whatever follows the prefix is parsed as the number:
// "VmRSS:" on a line "VmRSS: 5120 kB" leaves "5120 kB" and gives 5120. An unreadable file or an
// absent field gives 0.
long statusKib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The nested loop sleeps between events, so the waiting itself adds almost no processor time to a
// measurement.
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double timedChangeMs(const std::function<void()> &change)
{
    QElapsedTimer timer;
    timer.start();
    change();
    // Layout requests are posted events; sending them here brings their cost inside the measured
    // time, and the next call runs what else is pending.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The windows are owned by the grid widget, so the returned pointers are valid only as long as it
// keeps them. The column count must not be 0, as it divides.
std::vector<nativewindow::VideoSurface *> videoGrid(QWidget &grid, int count, int columns,
                                                     const QSize &tile)
{
    std::vector<nativewindow::VideoSurface *> surfaces;
    for (int i = 0; i < count; ++i) {
        auto *surface = new nativewindow::VideoSurface(&grid);
        surface->setGeometry((i % columns) * tile.width(), (i / columns) * tile.height(),
                             tile.width(), tile.height());
        surfaces.push_back(surface);
    }
    // The row count is rounded up: 7 windows in 3 columns need (7 + 2) / 3 = 3 rows.
    grid.resize(columns * tile.width(), ((count + columns - 1) / columns) * tile.height());
    return surfaces;
}

WindowsRun runWindows(const std::vector<nativewindow::VideoSurface *> &surfaces, int seconds)
{
    // The counters run on from earlier use, so a snapshot by index is subtracted afterwards; the
    // list of surfaces must stay the same throughout.
    std::vector<nativewindow::SurfaceCounters> before;
    for (const auto *surface : surfaces)
        before.push_back(surface->counters());
    const double cpu0 = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runEvents(seconds * 1000);
    WindowsRun run;
    run.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    run.cpuSeconds = processCpuSeconds() - cpu0;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        const nativewindow::SurfaceCounters now = surfaces[i]->counters();
        nativewindow::SurfaceCounters change;
        change.presented = now.presented - before[i].presented;
        change.converted = now.converted - before[i].converted;
        change.refused = now.refused - before[i].refused;
        change.painted = now.painted - before[i].painted;
        change.superseded = now.superseded - before[i].superseded;
        run.windows.push_back(change);
    }
    return run;
}

// Takes a copy because sorting reorders it. For 4, 1, 3, 2 the sorted middle pair is 2 and 3,
// giving 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

size_t nearestToMedian(const std::vector<double> &values)
{
    const double middle = median(values);
    size_t at = 0;
    for (size_t i = 1; i < values.size(); ++i) {
        // The strict comparison keeps the earliest of equally near values: for 1 and 3 the median
        // is 2 and the result is place 0.
        if (std::fabs(values[i] - middle) < std::fabs(values[at] - middle))
            at = i;
    }
    return at;
}

DevsimProcess::~DevsimProcess()
{
    // Covers both a process that was never created and one that has already ended, where there is
    // no process left to signal.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process->processId()), SIGTERM);
    // SIGTERM lets the process end by itself within 10 seconds; only after that is it killed, and
    // the last wait collects it.
    if (!m_process->waitForFinished(10000))
        m_process->kill();
    m_process->waitForFinished(5000);
}

bool DevsimProcess::start(const QByteArray &siteJson, const QStringList &clips,
                          QString *error)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/devsim");
    if (!clips.isEmpty()) {
        QProcess make;
        make.start(program, QStringList{"--make-clips", devsim::ClipLibrary::cacheFolder()}
                                + clips);
        // Making clips may take up to ten minutes; a timeout or a non-zero exit code ends the
        // start before the simulator is launched.
        if (!make.waitForFinished(600000) || make.exitCode() != 0) {
            *error = QStringLiteral("devsim could not make the clips: %1")
                         .arg(QString::fromLocal8Bit(make.readAllStandardError()));
            return false;
        }
    }
    // The folder belongs to this object, so the configuration file exists as long as the process
    // that was given its path.
    const QString config = m_folder.filePath(QStringLiteral("site.json"));
    QFile file(config);
    if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(siteJson) < 0) {
        *error = QStringLiteral("cannot write the site configuration");
        return false;
    }
    // Closing flushes the text to disk, so the child reads the whole configuration.
    file.close();
    m_process = std::make_unique<QProcess>();
    // Error output is kept apart so that it cannot break up the lines parsed below and can be
    // quoted as the reason for a failure.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(program, QStringList{"--config", config});
    QByteArray printed;
    while (!printed.contains("devsim discovery")) {
        // The 30 seconds apply to each wait for output, not to the whole start; the wait also
        // fails when the process ends early.
        if (!m_process->waitForReadyRead(30000)) {
            *error = QStringLiteral("devsim did not start: %1")
                         .arg(QString::fromLocal8Bit(m_process->readAllStandardError()));
            return false;
        }
        // Output arrives in arbitrary pieces, so it is gathered before the marker or the lines are
        // looked for.
        printed += m_process->readAllStandardOutput();
    }
    for (const QByteArray &line : printed.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 4 && words[0] == "devsim" && words[1] == "device")
            m_ports.insert(QString::fromUtf8(words[2]), words[3].split(':').value(1).toInt());
    }
    return true;
}

double DevsimProcess::cpuSeconds() const
{
    if (!m_process)
        return 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process->processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The command name may itself contain spaces or parentheses, so splitting starts after the
    // last closing one.
    const QByteArray text = stat.readAll();
    // The fields after the command name in parentheses: utime and stime are the 12th and
    // 13th of them, in clock ticks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    // With 100 ticks a second, 250 user and 50 system ticks give 3 seconds.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// Gives an empty path when the clip text does not parse; whether the file exists is not checked.
QString devsimClipPath(const QString &clip)
{
    devsim::ClipSpec spec;
    if (!devsim::ClipSpec::parse(clip.toStdString(), spec))
        return QString();
    return devsim::ClipLibrary::cacheFolder() + QLatin1Char('/')
           + devsim::ClipLibrary::fileName(spec);
}

namespace {

// The clip's access units, each padded for libavcodec, and the decoder for its codec.
bool loadClipUnits(const QString &clipPath, std::vector<std::vector<uint8_t>> &units,
                   const AVCodec *&codec)
{
    QFile file(clipPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The file ending alone selects the codec: anything but ".h264" is split and decoded as H.265.
    const bool h264 = clipPath.endsWith(QLatin1String(".h264"));
    devsim::Clip clip;
    if (!devsim::ClipLibrary::split(h264 ? devsim::VideoCodec::H264 : devsim::VideoCodec::H265,
                                    reinterpret_cast<const uint8_t *>(bytes.constData()),
                                    size_t(bytes.size()), clip)
        || clip.units.empty())
        return false;
    for (const std::vector<uint8_t> &unit : clip.units) {
        units.push_back(unit);
        // libavcodec may read past the end of its input, hence the zeroed padding. It is part of
        // the vector's size, and decodeUnit subtracts it again.
        units.back().resize(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    }
    codec = avcodec_find_decoder(h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
    return codec != nullptr;
}

AVCodecContext *openOneThreadDecoder(const AVCodec *codec)
{
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    context->thread_count = 1;
    // Freeing also sets the pointer to null, so a failed open returns null like a failed
    // allocation.
    if (avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

// Decodes one unit; the pictures it gives.
int64_t decodeUnit(AVCodecContext *context, AVPacket *packet, AVFrame *picture,
                   const std::vector<uint8_t> &unit)
{
    packet->data = const_cast<uint8_t *>(unit.data());
    packet->size = int(unit.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    int64_t frames = 0;
    if (avcodec_send_packet(context, packet) < 0)
        return 0;
    // Takes out every picture that is ready, so the decoder can accept the next unit. A unit may
    // give none, as decoders can hold pictures back.
    while (avcodec_receive_frame(context, picture) == 0)
        ++frames;
    return frames;
}

} // namespace

double bareDecodeSecondsPerFrame(const QString &clipPath, double seconds, int streams)
{
    std::vector<std::vector<uint8_t>> units;
    const AVCodec *codec = nullptr;
    if (streams < 1 || !loadClipUnits(clipPath, units, codec))
        return 0;
    std::vector<AVCodecContext *> contexts;
    const auto closeAll = [&] {
        for (AVCodecContext *&context : contexts)
            avcodec_free_context(&context);
    };
    for (int i = 0; i < streams; ++i) {
        AVCodecContext *context = openOneThreadDecoder(codec);
        if (!context) {
            closeAll();
            return 0;
        }
        contexts.push_back(context);
    }
    AVPacket *packet = av_packet_alloc();
    AVFrame *picture = av_frame_alloc();
    int64_t frames = 0;
    // Read after the decoders are open, so their setup is not counted.
    const double cpu0 = threadCpuSeconds();
    double spent = 0;
    while (spent < seconds) {
        // Round robin by access unit: each decoder takes its stream's next unit in turn.
        for (const auto &unit : units) {
            for (AVCodecContext *context : contexts)
                frames += decodeUnit(context, packet, picture, unit);
        }
        // The time is checked only after a whole pass over the clip, so the run can exceed the
        // requested seconds by up to one pass.
        spent = threadCpuSeconds() - cpu0;
    }
    av_frame_free(&picture);
    av_packet_free(&packet);
    closeAll();
    return frames > 0 ? spent / double(frames) : 0;
}

double bareLiveDecodeSecondsPerFrame(const QString &clipPath, double seconds, int streams,
                                     int fps)
{
    std::vector<std::vector<uint8_t>> units;
    const AVCodec *codec = nullptr;
    if (streams < 1 || fps < 1 || !loadClipUnits(clipPath, units, codec))
        return 0;
    std::atomic<int64_t> frames{0};
    std::atomic<int64_t> cpuNs{0};
    std::atomic<bool> failed{false};
    timespec start = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // The first unit is due 50 ms from now, which gives the threads time to start and open their
    // decoders.
    const int64_t startNs = int64_t(start.tv_sec) * 1000000000 + start.tv_nsec + 50000000;
    const int64_t periodNs = 1000000000 / fps;
    // Units for each stream: 2 seconds at 25 pictures a second make 50, each 40 ms after the one
    // before.
    const int64_t count = int64_t(seconds * fps);
    std::vector<std::thread> threads;
    for (int i = 0; i < streams; ++i) {
        threads.emplace_back([&, i] {
            AVCodecContext *context = openOneThreadDecoder(codec);
            AVPacket *packet = av_packet_alloc();
            AVFrame *picture = av_frame_alloc();
            // One stream that cannot be set up makes the whole result 0, since fewer streams would
            // be a different load. The freeing calls below accept null.
            if (!context || !packet || !picture) {
                failed = true;
            } else {
                timespec cpu0 = {};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
                // Streams spread over the frame period, as cameras are not in step.
                const int64_t offsetNs = periodNs * i / streams;
                int64_t decoded = 0;
                for (int64_t k = 0; k < count; ++k) {
                    const int64_t dueNs = startNs + offsetNs + k * periodNs;
                    const timespec due = {time_t(dueNs / 1000000000), long(dueNs % 1000000000)};
                    // The deadline is absolute, so decoding time does not add up as drift and an
                    // interrupted sleep resumes towards the same moment. A deadline already past
                    // returns at once, and a late stream catches up.
                    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR)
                        ;
                    // The clip repeats: with 50 units, picture number 50 takes unit 0 again.
                    decoded += decodeUnit(context, packet, picture, units[size_t(k) % units.size()]);
                }
                timespec cpu1 = {};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
                // The nanosecond part can be negative and the seconds make up for it: from 1.9 s
                // to 2.1 s is 1000000000 - 800000000 = 200000000.
                cpuNs += (int64_t(cpu1.tv_sec) - cpu0.tv_sec) * 1000000000
                         + (cpu1.tv_nsec - cpu0.tv_nsec);
                frames += decoded;
            }
            av_frame_free(&picture);
            av_packet_free(&packet);
            avcodec_free_context(&context);
        });
    }
    // The threads use this function's locals by reference, so all must end before the totals are
    // read and the function returns.
    for (std::thread &thread : threads)
        thread.join();
    return !failed && frames > 0 ? double(cpuNs) / 1e9 / double(frames) : 0;
}

} // namespace bench

// The ONVIF plug-in's stream parser and frame builder alone on a 1080p H.264 clip, fed per NAL
// unit and per access unit: throughput in MB/s on one core, and heap allocations per frame once
// the largest frame has been seen (counted by this program's own operator new).
//
// bench_stream_parse [clip.h264] [passes]   (without a clip, ffmpeg makes a 1080p one)

#include "KorvData.h"
#include "StreamAnalyzeMap.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Reads the whole clip into memory, cuts it into chunks and feeds them to the parser, once to warm
// it up and then for the timed passes. The parser hands its output to a listener that counts
// pieces, while the replaced operator new counts allocations for the whole process, whichever
// thread makes them. Run takes both counters before and after the timed passes and reports the
// differences, so the cutting and the warm-up are left out.
std::atomic<uint64_t> g_allocations{0};

class CountingListener : public IH264ToKorvListen
{
public:
    // Reading the last byte into a volatile keeps a real use of the data that the compiler cannot
    // drop. Nothing here allocates, so the listener adds nothing to the count.
    int OnVideoData(int, uint8_t, int64_t, uint32_t, int32_t, const uint8_t *data,
                    int length) override
    {
        ++pieces;
        if (length > 0)
            sink = sink ^ data[length - 1];
        return 1;
    }
    int OnAudioData(int, const uint8_t *, int64_t, uint32_t, int32_t, const uint8_t *,
                    int) override
    {
        return 1;
    }
    uint64_t pieces = 0;
    volatile uint8_t sink = 0;
};

using Chunks = std::vector<std::vector<uint8_t>>;

// Cuts at start codes; per access unit groups parameter sets with the following slice.
Chunks Split(const QByteArray &clip, bool perAccessUnit)
{
    Chunks chunks;
    const auto *bytes = reinterpret_cast<const uint8_t *>(clip.constData());
    const size_t size = size_t(clip.size());
    std::vector<size_t> starts;
    // The bound leaves at least one byte after each start code found, so the type byte read below
    // is always inside the clip.
    for (size_t i = 0; i + 3 < size; ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
            // A zero before 00 00 01 belongs to a four-byte start code, so the unit begins one
            // byte earlier.
            starts.push_back(i > 0 && bytes[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    // The clip's end closes the last unit. A clip without start codes leaves only this entry and
    // gives no chunks.
    starts.push_back(size);
    bool previousSlice = false;
    for (size_t n = 0; n + 1 < starts.size(); ++n) {
        const size_t begin = starts[n];
        const size_t end = starts[n + 1];
        // The third byte tells the start code's length: 00 00 01 puts the header at offset 3, 00
        // 00 00 01 at offset 4. The low five bits are the type, so 0x65 gives 5, a slice of a key
        // frame.
        const int type = bytes[begin + (bytes[begin + 2] == 1 ? 3 : 4)] & 0x1F;
        const bool slice = type == 1 || type == 5;
        // Types 7, 8, 5, 1, 1 become the chunks [7 8 5], [1], [1]. This takes each picture to be
        // one slice, with slices following each other directly; a type 6 unit between two slices
        // would keep both in one chunk. The ffmpeg command in main strips type 6.
        if (!perAccessUnit || chunks.empty() || type == 7 || (slice && previousSlice))
            chunks.emplace_back();
        chunks.back().insert(chunks.back().end(), bytes + begin, bytes + end);
        previousSlice = slice;
    }
    return chunks;
}

void Run(const char *name, const Chunks &chunks, size_t clipBytes, int passes)
{
    // Declared before the registry, which holds its address, so that it is destroyed after it.
    CountingListener listener;
    CStreamAnalyzeMap registry(&listener);
    registry.CreateStream(1);
    // Warm-up pass: the buffers grow to the largest frame.
    for (const auto &chunk : chunks)
        registry.FeedStream(1, chunk.data(), int(chunk.size()));
    const uint64_t piecesBefore = listener.pieces;
    const uint64_t allocationsBefore = g_allocations;
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass) {
        for (const auto &chunk : chunks)
            registry.FeedStream(1, chunk.data(), int(chunk.size()));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Three video pieces are taken as one frame: 6000 pieces count as 2000 frames.
    const uint64_t frames = (listener.pieces - piecesBefore) / 3;
    const uint64_t allocations = g_allocations - allocationsBefore;
    const double megabytes = double(clipBytes) * passes / 1e6;
    std::printf("%-16s %8.1f MB/s  %8llu frames  %.3f allocations/frame  (goal: >= 500 MB/s, "
                "0 allocations)\n",
                name, megabytes / seconds, static_cast<unsigned long long>(frames),
                frames ? double(allocations) / double(frames) : 0.0);
    registry.ReleaseStream(1);
}

} // namespace

// Zero bytes become one, because malloc(0) may return null and would look like a failure here.
// Direct malloc calls and the over-aligned forms of operator new are not counted.
void *operator new(size_t size)
{
    ++g_allocations;
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void *operator new[](size_t size)
{
    ++g_allocations;
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// The nothrow forms report failure by returning null instead of throwing.
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}

void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}

// All the delete forms must use free, since the operators above take their memory from malloc.
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, size_t) noexcept { std::free(block); }
void operator delete[](void *block, size_t) noexcept { std::free(block); }

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int passes = argc > 2 ? std::atoi(argv[2]) : 20;
    // An empty first argument also makes the clip, so a number of passes can be given without a
    // file.
    if (path.isEmpty()) {
        path = folder.filePath("clip1080.h264");
        QProcess ffmpeg;
        // 100 frames at 25 a second are 4 s, which at 8 Mbit/s comes to about 4 MB.
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc2=size=1920x1080:rate=25", "-frames:v", "100", "-c:v",
                                "libx264", "-preset", "veryfast", "-b:v", "8M", "-bf", "0", "-g",
                                "25", "-bsf:v", "filter_units=remove_types=6", "-f", "h264",
                                path});
        // waitForFinished is also false when ffmpeg could not be started or runs longer than five
        // minutes.
        if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
            std::fprintf(stderr, "ffmpeg could not make the clip\n");
            return 1;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray clip = file.readAll();
    std::printf("clip: %s, %.1f MB, %d passes\n", qPrintable(path), clip.size() / 1e6, passes);
    Run("per NAL unit", Split(clip, false), size_t(clip.size()), passes);
    Run("per access unit", Split(clip, true), size_t(clip.size()), passes);
    return 0;
}

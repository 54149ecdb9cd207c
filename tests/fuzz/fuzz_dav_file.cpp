// A ".dav" recording as the player loads it, from arbitrary file bytes: the trailer, the
// repeated stream headers and the key-frame index. A file that loads must give a stream the
// index points into, times in order, and a seek answer inside the stream for any time.

#include "DavFile.h"
#include "tqstream2/stream_header.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One file per process, rewritten for every input.
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz_dav_file_%1.dav").arg(::getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    if (size > 0 && file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();

    korv::DavFile dav;
    QString error;
    const bool loaded = dav.load(path, &error);
    QFile::remove(path);
    if (!loaded) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const size_t streamSize = size_t(dav.stream().size());
    // A later segment of a split recording has no stream header; one that has it has it whole.
    const int headerSize = dav.streamHeader().size();
    if (dav.frameCount() == 0 || (headerSize != 0 && headerSize != int(tqstream2::StreamHeaderLength))
        || dav.firstSeconds() > dav.lastSeconds() || dav.incompleteBytes() > size)
        std::abort();
    const int64_t probes[] = {INT64_MIN, dav.firstSeconds() - 1, dav.firstSeconds(),
                              (dav.firstSeconds() + dav.lastSeconds()) / 2, dav.lastSeconds(),
                              INT64_MAX};
    for (int64_t seconds : probes) {
        if (dav.offsetFor(seconds) >= streamSize)
            std::abort();
    }
    return 0;
}

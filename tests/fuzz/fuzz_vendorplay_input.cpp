// The vendor play libraries' stream input and file open, from arbitrary bytes: a stream opened
// with the leading 40 bytes as its header (or without one when they are none), fed the rest
// in pieces, then the same bytes opened as a ".dav" file. Nothing may crash or hang; a
// refused call must leave a last error.

#include "VendorLibrary.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static vendorplay::VendorLibrary library;
    const char *bytes = reinterpret_cast<const char *>(data);
    int port = -1;
    if (!library.getPort(&port))
        std::abort();
    const bool headed = size >= 40 && library.openStream(port, bytes, 40, 1 << 20);
    if (!headed && !library.openStream(port, nullptr, 0, 1 << 20))
        std::abort();
    // Pieces of a size the first byte chooses, as blocks of any split arrive.
    const size_t piece = size > 0 ? size_t(data[0] % 97) + 1 : 1;
    for (size_t at = headed ? 40 : 0; at < size; at += piece) {
        const int length = int(std::min(piece, size - at));
        if (!library.inputData(port, bytes + at, length) && library.lastError(port) == 0)
            std::abort();
    }
    if (!library.closeStream(port))
        std::abort();

    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz_vendorplay_%1.dav").arg(::getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    if (size > 0 && file.write(bytes, qint64(size)) != qint64(size))
        std::abort();
    file.close();
    if (library.openFile(port, QFile::encodeName(path).constData())) {
        library.totalFrames(port);
        library.fileTime(port);
        library.closeFile(port);
    } else if (library.lastError(port) == 0) {
        std::abort();
    }
    QFile::remove(path);
    library.freePort(port);
    return 0;
}

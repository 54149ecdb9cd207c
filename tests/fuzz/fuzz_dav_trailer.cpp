// The local media reader from arbitrary bytes: the input is a file name, a newline, and the
// end of a file. The trailer is read from the last 16 bytes and from the tail as it is; the
// name's fields from the name. A trailer that reads must hold its colon; a name that reads
// must give a channel index of 0 or more, one that does not the defaults.

#include "LocalMediaFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const int split = input.indexOf('\n');
    const QByteArray name = split < 0 ? input : input.left(split);
    const QByteArray tail = split < 0 ? QByteArray() : input.mid(split + 1);

    for (const QByteArray &candidate : {tail.right(localmedia::kTrailerSize), tail}) {
        int type = 0;
        if (localmedia::playTypeOfTrailer(candidate, &type)) {
            if (candidate.size() != localmedia::kTrailerSize || !candidate.contains(':'))
                std::abort();
        }
    }

    localmedia::NameFields fields;
    if (localmedia::parseName(QString::fromUtf8(name), &fields)) {
        if (fields.channelIndex < 0)
            std::abort();
    } else if (fields.deviceId != 0 || fields.channelIndex != -1 || fields.start.isValid()
               || fields.stop.isValid()) {
        std::abort();
    }
    return 0;
}

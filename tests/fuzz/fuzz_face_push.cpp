// The push message parser over arbitrary bytes: a capture, a compare result or nothing, and
// the picture names made from what it read stay plain file names.

#include "face/FacePush.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace netbridge;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<int>(size));
    CapturePush capture;
    ComparePush compare;
    const PushKind kind = parsePushMessage(text, capture, compare);
    if (kind != PushIgnored && kind != PushCapture && kind != PushCompare)
        std::abort();
    const QString path = facePicturePath(QStringLiteral("pictures"), compare.faceId, compare.url);
    const QString name = path.mid(int(sizeof("pictures")));
    if (!path.startsWith(QLatin1String("pictures/")) || name.contains(QLatin1Char('/'))
        || name.startsWith(QLatin1Char('.')))
        std::abort();
    (void)capture.captureTime.toString();
    return 0;
}

#pragma once

// Whether a video window shows one of a set of pictures: it holds a picture of the wanted size
// whose luma is one of them, and its pixels are that picture.

#include "nativewindow/VideoSurface.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtTest>

#include <algorithm>

namespace testing {

template <typename Lumas>
bool showsOneOf(const nativewindow::VideoSurface &surface, const Lumas &lumas, int width,
                int height, QString *why)
{
    // The stream goes on while this looks: a picture counts once the window has converted the
    // newest frame, and a grab counts only if no newer picture replaced it meanwhile.
    for (int attempt = 0; attempt < 50; ++attempt) {
        nativewindow::FramePtr shown;
        if (!QTest::qWaitFor(
                [&] {
                    shown = surface.currentFrame();
                    return shown && surface.convertedFrame() == shown;
                },
                10000)) {
            *why = QStringLiteral("the picture never reached the window");
            return false;
        }
        if (!shown->valid() || shown->width != width || shown->height != height) {
            *why = QStringLiteral("no picture of %1x%2").arg(width).arg(height);
            return false;
        }
        if (std::find(lumas.begin(), lumas.end(), shown->plane(0)) == lumas.end()) {
            *why = QStringLiteral("the picture is none of the %1 expected").arg(int(lumas.size()));
            return false;
        }
        const QImage grabbed = const_cast<nativewindow::VideoSurface &>(surface).grab().toImage();
        if (surface.convertedFrame() != shown)
            continue;
        const QImage expected = nativewindow::toImage(*shown);
        const QRect region(width / 4, height / 4, width / 2, height / 2);
        for (int y = region.top(); y <= region.bottom(); y += 3)
            for (int x = region.left(); x <= region.right(); x += 3)
                if (grabbed.pixel(x, y) != expected.pixel(x, y)) {
                    *why = QStringLiteral("the window's pixels differ at %1,%2").arg(x).arg(y);
                    return false;
                }
        return true;
    }
    *why = QStringLiteral("a newer picture replaced every grab");
    return false;
}

} // namespace testing

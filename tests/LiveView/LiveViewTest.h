#pragma once

// Shared by the live-view tests: the program's start-up rules (pictures, fonts, no native
// siblings), a fake logic engine behind the real facade with one online device, frames to
// present, and pixel comparisons.

#include "CCommon.h"
#include "FakeCoreEngine.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"

#include "nativewindow/VideoFrame.h"
#include "nativewindow/VideoSurface.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QStringList>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace liveviewtest {

constexpr int kOnline = 7;

// The facade's fake engine with device kOnline online and answers for the direct queries a
// video window asks.
class LiveViewEngine : public facadetest::FakeCoreEngine
{
public:
    int GetDeviceState(const char *id, int *online, int *, int *, int *, int *) override
    {
        *online = QByteArray(id) == QByteArray::number(kOnline) ? 1 : 0;
        return 0;
    }
    int GetVideoSize(int, int *, int *width, int *height) override
    {
        std::lock_guard<std::mutex> lock(m_answers);
        *width = videoWidth;
        *height = videoHeight;
        return videoWidth > 0 ? 0 : -1;
    }
    int GetStreamFlux(int, const char *, int, int *, int *flux) override
    {
        std::lock_guard<std::mutex> lock(m_answers);
        ++fluxQueries;
        *flux = this->flux;
        return 0;
    }
    int GetVolume(const char *, int, int, int *level) override
    {
        *level = volume;
        return 0;
    }
    int CloseSound() override
    {
        ++soundsClosed;
        return 0;
    }
    int GetChannelState(const char *, int, int, int *live, int *, int *recording,
                        int *talking) override
    {
        std::lock_guard<std::mutex> lock(m_answers);
        *live = channelLive;
        *recording = channelRecording;
        *talking = channelTalking;
        return 0;
    }

    int volume = 0;
    int soundsClosed = 0;
    int channelRecording = 0;
    int channelTalking = 0;
    int videoWidth = 0;
    int videoHeight = 0;
    int flux = 0;
    int fluxQueries = 0;
    int channelLive = 0;

private:
    std::mutex m_answers;
};

inline LiveViewEngine *&engine()
{
    static LiveViewEngine *current = nullptr;
    return current;
}

inline void installEngine()
{
    facadetest::installModelEngine<LiveViewEngine, LiveViewEngine, &engine>();
}

// A left-button drag from one point to another, as press, one move and release.
inline void leftDragOn(QWidget *widget, const QPointF &from, const QPointF &to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The posts of one message id, in order.
inline std::vector<Korv_Proto_t> postedOf(int id)
{
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == id)
            out.push_back(r);
    }
    return out;
}

// The message boxes shown, through the kit's hook.
inline QStringList &messages()
{
    static QStringList shown;
    return shown;
}

inline void hookMessageBox()
{
    NMessageBox::setTestHook([](const QString &text, int, const QString &, int) {
        messages().append(text);
        return int(NMessageBox::Ok);
    });
}

// A picture with a gradient and a block, so that regions of it differ.
inline nativewindow::FramePtr makeFrame(int width, int height, int seed = 0)
{
    QByteArray y(width * height, 0);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            y[row * width + x] = char((x * 200 / width + row * 40 / height + seed) & 0xff);
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    QByteArray u(cw * ch, char(128)), v(cw * ch, char(128));
    for (int row = 0; row < ch; ++row)
        for (int x = 0; x < cw; ++x)
            u[row * cw + x] = char(60 + x * 120 / cw);
    return nativewindow::VideoFrame::fromPlanes(
        width, height, reinterpret_cast<const uint8_t *>(y.constData()), width,
        reinterpret_cast<const uint8_t *>(u.constData()), cw,
        reinterpret_cast<const uint8_t *>(v.constData()), cw);
}

// The least mean difference of a frame's grey levels from one of a clip's luma pictures (every
// third pixel of every third row); 255 when no picture has the frame's size.
inline double nearestClipPicture(const QImage &frame, const QList<QByteArray> &pictures)
{
    double best = 255;
    const QImage grey = frame.convertToFormat(QImage::Format_Grayscale8);
    for (const QByteArray &plane : pictures) {
        if (plane.size() != grey.width() * grey.height())
            continue;
        double sum = 0;
        int samples = 0;
        for (int y = 0; y < grey.height(); y += 3) {
            const uchar *row = grey.constScanLine(y);
            for (int x = 0; x < grey.width(); x += 3, ++samples)
                sum += std::abs(int(row[x]) - int(uchar(plane[y * grey.width() + x])));
        }
        best = std::min(best, samples ? sum / samples : 255.0);
    }
    return best;
}

// The mean difference of grey levels of two pictures of one size.
inline double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    int samples = 0;
    for (int y = 0; y < a.height(); y += 2)
        for (int x = 0; x < a.width(); x += 2, ++samples)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return samples ? sum / samples : 255;
}

inline int greySpread(const QImage &image)
{
    int low = 255, high = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            low = std::min(low, qGray(image.pixel(x, y)));
            high = std::max(high, qGray(image.pixel(x, y)));
        }
    return high - low;
}

// The surface's part of a window as the window draws it matches the frame the player decoded
// from the stream last, and is no flat colour; compared while no newer frame came. The frame's
// size is given back. A window that is reopening gets a few seconds.
inline bool windowShowsFrame(QWidget *window, nativewindow::VideoSurface *surface,
                             double *difference, QSize *frameSize)
{
    *difference = 255;
    for (int attempt = 0; attempt < 250; ++attempt) {
        QTest::qWait(20);
        const nativewindow::FramePtr before = surface->convertedFrame();
        if (!before)
            continue;
        const QRect area(surface->mapTo(window, QPoint(0, 0)), surface->size());
        const QImage shown = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        if (surface->convertedFrame() != before)
            continue;
        *frameSize = QSize(before->width, before->height);
        const QImage frame = nativewindow::toImage(*before, surface->size());
        *difference = std::min(*difference, meanDifference(shown, frame));
        if (*difference < 8 && greySpread(shown) > 40)
            return true;
    }
    return false;
}

} // namespace liveviewtest

// The program's start-up: native widgets make no native siblings, pictures and fonts are set.
#define LIVEVIEW_TEST_MAIN(TestClass)                                                             \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);                       \
        QApplication app(argc, argv);                                                            \
        lumora::installFontRules();                                                              \
        lumora::initLumoraResources();                                                           \
        TestClass test;                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&test, argc, argv);                                                  \
    }

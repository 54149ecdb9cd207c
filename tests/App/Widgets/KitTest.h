#pragma once

// Shared by the widget-kit tests: the test main that sets up the program's pictures and font
// rule, and a grab helper that compares named regions of a widget or the screen by colour
// and keeps the grab beside the test's output when a comparison fails.

#include "Widgets/KitResources.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QVector>
#include <QWidget>
#include <QtTest>

namespace kittest {

// Where a test leaves what a reviewer should see: LUMORA_TEST_OUTPUT_DIR when set, else the
// build's test-output folder named after the test program.
inline QString outputDir()
{
    QString dir = qEnvironmentVariable("LUMORA_TEST_OUTPUT_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(LUMORA_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir;
}

inline QImage grab(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

inline QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_ARGB32);
}

struct Region
{
    const char *name;
    QRect rect;
    QColor colour;
};

inline bool near(QRgb pixel, const QColor &colour, int tolerance)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance
           && qAbs(qGreen(pixel) - colour.green()) <= tolerance
           && qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Every pixel of every region must lie within tolerance of its colour. On failure the grab is
// saved as <label>.png in the output folder and the message names the region and the pixel.
inline bool regionsMatch(const QImage &image, const QVector<Region> &regions, int tolerance,
                         const QString &label, QString *message)
{
    for (const Region &region : regions) {
        const QRect rect = region.rect.intersected(image.rect());
        if (rect != region.rect) {
            *message = QStringLiteral("region %1 lies outside the %2 x %3 grab")
                           .arg(QLatin1String(region.name))
                           .arg(image.width())
                           .arg(image.height());
        }
        for (int y = rect.top(); message->isEmpty() && y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (!near(pixel, region.colour, tolerance)) {
                    *message = QStringLiteral("region %1: pixel (%2, %3) is %4, not %5")
                                   .arg(QLatin1String(region.name))
                                   .arg(x)
                                   .arg(y)
                                   .arg(QColor(pixel).name(), region.colour.name());
                    break;
                }
            }
        }
        if (!message->isEmpty()) {
            const QString file = QDir(outputDir()).filePath(label + QStringLiteral(".png"));
            image.save(file);
            *message += QStringLiteral(" (grab saved as %1)").arg(file);
            return false;
        }
    }
    return true;
}

// A mouse event at a global position, as the window system delivers it; a move carries the
// held button.
inline void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &global,
                      Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, widget->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace kittest

#define KIT_COMPARE_REGIONS(image, regions, tolerance, label)                                     \
    do {                                                                                         \
        QString kitMessage;                                                                      \
        QVERIFY2(kittest::regionsMatch(image, regions, tolerance, label, &kitMessage),           \
                 qPrintable(kitMessage));                                                        \
    } while (false)

// The test main of every widget test: the pictures and the font rule are set up as the
// program's entry sets them up.
#define KIT_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        QApplication app(argc, argv);                                                            \
        lumora::installFontRules();                                                              \
        lumora::initLumoraResources();                                                           \
        TestClass test;                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                               \
        return QTest::qExec(&test, argc, argv);                                                  \
    }

/*
 * Converts between a time of day and pixels, places rows and bars, builds the ruler's ticks and
 * scans rendered images for a colour. The functions keep no state: each works from the width or
 * height passed in, so results agree between widgets only when both pass the same width.
 * pixelsPerSecond is the common base of both time conversions and turns an empty width into 0,
 * which timeAtX tests before it divides.
 */
#include "TimeLineGeometry.h"

#include "lumora/Clock.h"

#include <cmath>

namespace timeline {

namespace {

constexpr int kSecondsPerDay = 86400;

QString clockText(int seconds)
{
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60,
                             seconds % 60);
}

} // namespace

QDate today()
{
    return lumora::clock().localNow().date();
}

bool isWindow(int window)
{
    return window >= 1 && window <= kWindowCount;
}

double pixelsPerSecond(double width)
{
    return width > 0 ? width / kSecondsPerDay : 0.0;
}

double timeToX(const QTime &time, double width)
{
    const double p = pixelsPerSecond(width);
    // At a width of 1440 a minute is one pixel, so 06:30:00 gives 360 + 30 = 390.
    return time.hour() * p * 3600 + time.minute() * p * 60 + time.second() * p;
}

double timeToX(const QDateTime &time, double width)
{
    return timeToX(time.time(), width);
}

QTime timeAtX(double x, double width)
{
    const double p = pixelsPerSecond(width);
    if (p <= 0)
        return QTime(0, 0, 0);
    // At a width of 43200 a second is half a pixel, so x 100.5 gives second 201, which is
    // 00:03:21.
    const double seconds = std::floor(x / p);
    // Also refuses NaN.
    if (!(seconds >= 0 && seconds < kSecondsPerDay))
        return QTime();
    const int secs = int(seconds);
    return QTime(secs / 3600, (secs % 3600) / 60, secs % 60);
}

QDateTime dateTimeAtX(double x, double width)
{
    const QTime time = timeAtX(x, width);
    if (!time.isValid())
        return QDateTime();
    return QDateTime(today(), time);
}

int rowAt(double y, double height)
{
    if (height <= 0)
        return -1;
    const double row = std::floor(y / (height / kWindowCount));
    // The range is tested before the cast because an out-of-range double has no defined int value.
    // NaN fails the test too and ends as kWindowCount.
    if (!(row >= -1 && row <= kWindowCount))
        return row < 0 ? -1 : kWindowCount;
    return int(row);
}

int columnAt(double x, double width, int divisions)
{
    if (width <= 0 || divisions <= 0)
        return 0;
    const double column = x / (width / divisions);
    if (!(column > -1 && column < divisions + 1))
        return column < 0 ? -1 : divisions + 1;
    // The cast cuts toward zero, so a point less than one column left of the widget still counts
    // as column 0, whereas rowAt floors such a point to -1.
    return int(column);
}

double rowTop(int window)
{
    return (window - 1) * kRowHeight;
}

double barTop(int window)
{
    // Window 3 has its row top at 62 and its bar top at 62 + 15.5 - 6 = 71.5.
    return rowTop(window) + kRowHeight * 0.5 - kBarHeight / 2;
}

QVector<Tick> ticks(int divisions, double width)
{
    QVector<Tick> result;
    if (divisions <= 1 || width <= 0)
        return result;
    const double step = width / divisions;
    // The integer division is exact for the ruler's counts: 3600, 1800, 300 and 60 seconds.
    const int secondsPerDivision = kSecondsPerDay / divisions;
    result.reserve(divisions - 1);
    for (int i = 1; i < divisions; ++i) {
        Tick tick;
        tick.x = int(i * step);
        tick.centre = i * step;
        switch (divisions) {
        case 24:
            tick.isLong = true;
            tick.label = QString::number(i);
            break;
        case 48:
            tick.isLong = true;
            tick.label = clockText(i * secondsPerDivision);
            break;
        case 288:
            // A division is five minutes here, so labels fall on every tenth minute: tick 2 reads
            // 00:10:00.
            tick.isLong = i % 2 == 0;
            if (tick.isLong)
                tick.label = clockText(i * secondsPerDivision);
            break;
        default:
            tick.isLong = i % 5 == 0;
            if (tick.isLong)
                tick.label = clockText(i * secondsPerDivision);
            break;
        }
        result.append(tick);
    }
    return result;
}

bool containsColour(const QImage &image, const QRectF &area, QRgb colour)
{
    if (image.isNull())
        return false;
    const int width = int(area.width());
    const int height = int(area.height());
    const int firstLine = std::max(0, int(area.y()));
    const int firstColumn = std::max(0, int(area.x()));
    for (int line = firstLine; line < image.height() && area.y() + height > line; ++line) {
        // Pixels are read as 32-bit values, so the image must have a 32-bit format.
        const QRgb *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(line));
        for (int column = firstColumn; column < image.width() && area.x() + width > column;
             ++column) {
            if (pixels[column] == colour)
                return true;
        }
    }
    return false;
}

int firstColumnOfColour(const QImage &image, int top, int bottom, QRgb colour)
{
    // The topmost matching line decides, even if a lower one has the colour further left.
    for (int line = std::max(0, top); line < std::min(bottom, image.height()); ++line) {
        const QRgb *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(line));
        for (int column = 0; column < image.width(); ++column) {
            if (pixels[column] == colour)
                return column;
        }
    }
    return -1;
}

} // namespace timeline

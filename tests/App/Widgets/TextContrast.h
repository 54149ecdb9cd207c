#pragma once

// Contrast of texts measured on grabs: relative luminance, the contrast ratio of two
// luminances, an area's ground (its commonest colour) and the contrast between that ground
// and the pixel that stands out most from it.

#include <QImage>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace kittest {

inline double luminance(QRgb pixel)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel))
           + 0.0722 * linear(qBlue(pixel));
}

inline double ratio(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

inline QRgb groundOf(const QImage &area)
{
    QMap<QRgb, int> counts;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            ++counts[area.pixel(x, y) & 0xf8f8f8];
    if (counts.isEmpty())
        return 0;
    return std::max_element(counts.constKeyValueBegin(), counts.constKeyValueEnd(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })
        ->first;
}

inline double contrastOf(const QImage &area)
{
    const double ground = luminance(groundOf(area));
    double best = 1;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            best = std::max(best, ratio(ground, luminance(area.pixel(x, y))));
    return best;
}

} // namespace kittest

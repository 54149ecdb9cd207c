/*
 * Moves one level per call and works out the width and division count for it. Steps in record each
 * width they reach, and steps out read those records back, because dividing by the factor would
 * not undo the rounding.
 */
#include "ZoomScale.h"

int ZoomScale::divisionsAt(int level)
{
    if (level < 20)
        return 24;
    if (level < 40)
        return 48;
    if (level < 60)
        return 288;
    return 1440;
}

double ZoomScale::growthAt(int level)
{
    if (level <= 0)
        return 0.0;
    if (level < 20)
        return 1.05;
    if (level == 20)
        return 1.9;
    if (level < 40)
        return 1.02;
    if (level == 40 || level == 60)
        return 1.8;
    return 1.02;
}

ZoomScale::Step ZoomScale::step(int step, int currentWidth, int areaWidth)
{
    Step result;
    const int level = step > 0 ? m_level + 1 : m_level - 1;
    if (level < 0 || level > kMaxLevel) {
        result.width = currentWidth;
        result.divisions = divisions();
        return result;
    }
    m_level = level;
    if (step > 0) {
        // The fraction is dropped at each level: 1000 grows to 1050, then to 1102 rather than
        // 1102.5.
        result.width = int(currentWidth * growthAt(level));
        m_widths.insert(level, result.width);
    } else if (level == 0) {
        result.width = areaWidth;
    } else {
        result.width = m_widths.value(level, currentWidth);
    }
    result.changed = true;
    result.divisions = divisionsAt(level);
    return result;
}

void ZoomScale::reset()
{
    m_level = 0;
    m_widths.clear();
}

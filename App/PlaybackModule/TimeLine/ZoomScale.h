#pragma once

#include <QMap>

// The zoom table of the time line: levels 0 to 80, each with a division count and a width
// reached from the level below by a growth factor. Zooming out returns exactly the width that
// was reached on the way in. Ruler and rows each keep one.
class ZoomScale
{
public:
    static constexpr int kMaxLevel = 80;

    struct Step
    {
        bool changed = false;
        int width = 0;
        int divisions = 24;
    };

    static int divisionsAt(int level);
    // The factor from the level below to this one; 0 for level 0.
    static double growthAt(int level);

    int level() const { return m_level; }
    int divisions() const { return divisionsAt(m_level); }

    // One step in (step > 0) or out from a widget currentWidth wide; level 0 is as wide as
    // the visible area. At either end nothing changes.
    Step step(int step, int currentWidth, int areaWidth);
    void reset();

private:
    int m_level = 0;
    QMap<int, int> m_widths;
};

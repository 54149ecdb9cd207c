#pragma once

#include <QMetaType>

#include <cstdint>

// Electronic-zoom rectangle of a video window in pixels of its surface; right and bottom
// inclusive.
struct CUS_RECT
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

static_assert(sizeof(CUS_RECT) == 16, "CUS_RECT layout");

Q_DECLARE_METATYPE(CUS_RECT)

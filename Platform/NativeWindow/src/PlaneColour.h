#pragma once

#include <cstdint>

namespace nativewindow {

// 4:2:0 planes to RGB32 (bytes B, G, R, 255) of the same size, with the studio-range BT.601
// matrix the converter takes by default and each chroma sample serving its two by two
// pixels, as the converter's own step to RGB does (within a few steps of a channel). Reads
// exactly the planes' lines and columns and writes exactly width pixels of each line, so a
// picture can be written straight into a part of a larger one. Vector code where the
// machine has it; the rest of a line, and machines without it, give the same bytes.
void planesToRgb32(const uint8_t *const planes[3], const int strides[3], int width, int height,
                   uint8_t *target, int targetStride);

// The same without the vector code, for comparison.
void planesToRgb32Plain(const uint8_t *const planes[3], const int strides[3], int width,
                        int height, uint8_t *target, int targetStride);

} // namespace nativewindow

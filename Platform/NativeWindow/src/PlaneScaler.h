#pragma once

#include <cstdint>
#include <vector>

namespace nativewindow {

// Two-tap (bilinear) reduction of one 8-bit plane, sampled at the centres of the target's
// pixels as the converter's two-tap filter samples them, in vector code: a line is blended
// from its two source lines, then each group of eight target pixels is gathered from at most
// four 16-byte reads of that blend and weighed in one step. Where the machine has byte
// permutes and the reduction is at most about 4 times across, groups of sixteen are picked
// from one 64-byte read of each source line instead, weighed across, then down, without the
// blended line. This serves reductions of up to 14 times across (any grid tile of streams up
// to 1080p); wider ones, enlargements and machines without the vector instructions go to the
// general converter.
class PlaneScaler
{
public:
    // Without `wide`, the narrower vector code serves even where the wider one would.
    explicit PlaneScaler(bool wide = true) : m_wideAllowed(wide) {}

    // Takes the geometry, reusing the taps when it is the one before. False where this
    // scaler does not serve it.
    bool prepare(int sourceWidth, int sourceHeight, int width, int height);
    // Scales a plane of the prepared geometry. Reads exactly the source's lines and columns;
    // writes up to 7 bytes past a target line whose width is not a multiple of 8.
    void scale(const uint8_t *source, int sourceStride, uint8_t *target,
               int targetStride) const;

    // Whether the prepared geometry takes the wide kernel.
    bool isWide() const { return m_wide; }

    // Whether this machine runs the vector code, and its wider kind.
    static bool available();
    static bool wideAvailable();

private:
    bool prepareWideColumns();
    bool prepareColumns(int reads);

    struct Line
    {
        int first = 0;  // source line above the sample
        int weight = 0; // of the line below it, of 64
    };
    int m_sourceWidth = 0, m_sourceHeight = 0, m_width = 0, m_height = 0;
    bool m_ready = false;
    bool m_wideAllowed = true;
    bool m_wide = false; // groups of sixteen, one permute each
    int m_reads = 2;     // 16-byte reads a group of eight
    std::vector<Line> m_lines;
    std::vector<int32_t> m_bases;        // where each read of a group starts
    std::vector<uint8_t> m_shuffles;     // a 16-byte shuffle a read; wide: 32 picks a group
    std::vector<int8_t> m_weights;       // each pixel's two taps, of 64: 16 or 32 a group
    mutable std::vector<uint8_t> m_blend; // the blended line, with room for the reads
};

} // namespace nativewindow

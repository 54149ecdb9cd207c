#include "PlaneScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMORA_PLANE_SCALER 1
#endif

namespace nativewindow {

namespace {

constexpr int groupWidth = 8;  // target pixels weighed in one step
constexpr int readBytes = 16;
// The two taps of a pixel, and the two lines' weights, add up to this: a byte weighed by it
// stays within the signed 16 bits of the vector step.
constexpr int unit = 64;
constexpr int unitShift = 6;

// The source sample under the centre of target pixel `index`, as the line or column
// before it and the weight of the one after, of `unit`. Kept inside the source: the last
// sample takes the last column whole.
void sampleOf(int index, int source, int target, int unit, int &first, int &weight)
{
    const double position
        = std::clamp((index + 0.5) * double(source) / double(target) - 0.5, 0.0,
                     double(source - 1));
    first = int(std::floor(position));
    weight = int(std::lround((position - first) * unit));
    if (weight == unit) {
        ++first;
        weight = 0;
    }
    if (first >= source - 1) {
        first = source - 1;
        weight = 0;
    }
}

#ifdef LUMORA_PLANE_SCALER

__attribute__((target("ssse3"))) void blendLines(const uint8_t *above, const uint8_t *below,
                                                 int weight, int width, uint8_t *out)
{
    if (weight == 0) {
        std::memcpy(out, above, size_t(width));
        return;
    }
    // Each byte pair of the two lines weighed in one step, as the columns are.
    const __m128i taps = _mm_set1_epi16(int16_t((weight << 8) | (unit - weight)));
    const __m128i round = _mm_set1_epi16(unit / 2);
    int x = 0;
    for (; x + readBytes <= width; x += readBytes) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(above + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(below + x));
        const __m128i low = _mm_srli_epi16(
            _mm_add_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(a, b), taps), round), unitShift);
        const __m128i high = _mm_srli_epi16(
            _mm_add_epi16(_mm_maddubs_epi16(_mm_unpackhi_epi8(a, b), taps), round), unitShift);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(low, high));
    }
    // The rest of the line one by one: a whole vector would read past the source's line.
    for (; x < width; ++x)
        out[x] = uint8_t((above[x] * (unit - weight) + below[x] * weight
                          + unit / 2)
                         >> unitShift);
}

// Each group of eight target pixels gathers its byte pairs from `reads` 16-byte reads of the
// blended line, each read giving the pairs of 8 / reads pixels.
template <int reads>
__attribute__((target("ssse3"))) void gatherLine(const uint8_t *line, const int32_t *bases,
                                                 const uint8_t *shuffles,
                                                 const int8_t *weights, int groups,
                                                 uint8_t *out)
{
    const __m128i round = _mm_set1_epi16(unit / 2);
    for (int group = 0; group < groups; ++group) {
        __m128i pairs = _mm_setzero_si128();
        for (int read = 0; read < reads; ++read) {
            const size_t at = size_t(group) * reads + size_t(read);
            const __m128i bytes
                = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + bases[at]));
            const __m128i shuffle = _mm_loadu_si128(
                reinterpret_cast<const __m128i *>(shuffles + at * readBytes));
            pairs = _mm_or_si128(pairs, _mm_shuffle_epi8(bytes, shuffle));
        }
        const __m128i taps = _mm_loadu_si128(
            reinterpret_cast<const __m128i *>(weights + size_t(group) * readBytes));
        const __m128i sums
            = _mm_srli_epi16(_mm_add_epi16(_mm_maddubs_epi16(pairs, taps), round), unitShift);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + group * groupWidth),
                         _mm_packus_epi16(sums, sums));
    }
}

#endif

} // namespace

bool PlaneScaler::available()
{
#ifdef LUMORA_PLANE_SCALER
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}

bool PlaneScaler::prepare(int sourceWidth, int sourceHeight, int width, int height)
{
    if (sourceWidth == m_sourceWidth && sourceHeight == m_sourceHeight && width == m_width
        && height == m_height)
        return m_ready;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_width = width;
    m_height = height;
    m_ready = false;
    // Reductions only; an enlargement or a plane this small keeps the general converter.
    if (!available() || width < groupWidth || height < 1 || width > sourceWidth
        || height > sourceHeight || sourceWidth < readBytes)
        return false;
    m_lines.resize(size_t(height));
    for (int y = 0; y < height; ++y)
        sampleOf(y, sourceHeight, height, unit, m_lines[size_t(y)].first,
                 m_lines[size_t(y)].weight);
    // Two reads a group where the reduction lets four pixels' pairs lie within one read,
    // else four reads of two pixels each.
    if (!prepareColumns(2) && !prepareColumns(4))
        return false;
    m_blend.assign(size_t(sourceWidth), 0);
    m_ready = true;
    return true;
}

bool PlaneScaler::prepareColumns(int reads)
{
    const int groups = (m_width + groupWidth - 1) / groupWidth;
    const int perRead = groupWidth / reads;
    m_reads = reads;
    m_bases.assign(size_t(groups) * size_t(reads), 0);
    m_shuffles.assign(m_bases.size() * readBytes, 0x80); // 0x80: a zero byte
    m_weights.assign(size_t(groups) * readBytes, 0);
    for (int group = 0; group < groups; ++group) {
        for (int read = 0; read < reads; ++read) {
            int first[groupWidth];
            int weight[groupWidth];
            for (int k = 0; k < perRead; ++k) {
                // Pixels past the width fill the group from the last one; they land in the
                // target line's slack.
                const int x = std::min(group * groupWidth + read * perRead + k, m_width - 1);
                sampleOf(x, m_sourceWidth, m_width, unit, first[k], weight[k]);
            }
            // The read starts at its first pixel's column; the last pixel's second tap must
            // be inside it. A read near the line's end is moved back to stay in the line.
            const int base = std::min(first[0], m_sourceWidth - readBytes);
            if (std::min(first[perRead - 1] + 1, m_sourceWidth - 1) - base >= readBytes)
                return false;
            const size_t at = size_t(group) * size_t(reads) + size_t(read);
            m_bases[at] = base;
            uint8_t *shuffle = &m_shuffles[at * readBytes];
            int8_t *taps = &m_weights[size_t(group) * readBytes];
            for (int k = 0; k < perRead; ++k) {
                const int slot = 2 * (read * perRead + k);
                // The last column has no column after it: its own byte twice, weighed 0.
                const int next = std::min(first[k] + 1, m_sourceWidth - 1);
                shuffle[slot] = uint8_t(first[k] - base);
                shuffle[slot + 1] = uint8_t(next - base);
                taps[slot] = int8_t(unit - weight[k]);
                taps[slot + 1] = int8_t(weight[k]);
            }
        }
    }
    return true;
}

void PlaneScaler::scale(const uint8_t *source, int sourceStride, uint8_t *target,
                        int targetStride) const
{
#ifdef LUMORA_PLANE_SCALER
    if (!m_ready)
        return;
    const int groups = (m_width + groupWidth - 1) / groupWidth;
    // A picture is mostly out of the caches by the time it is shown: the source rows of the
    // line two ahead are asked for while this one is blended.
    constexpr int prefetchAhead = 2;
    for (int y = 0; y < m_height; ++y) {
        if (y + prefetchAhead < m_height) {
            const Line &next = m_lines[size_t(y + prefetchAhead)];
            const uint8_t *row = source + size_t(next.first) * size_t(sourceStride);
            const int rows = next.weight ? 2 : 1;
            for (int r = 0; r < rows; ++r, row += sourceStride)
                for (int x = 0; x < m_sourceWidth; x += 64)
                    _mm_prefetch(reinterpret_cast<const char *>(row + x), _MM_HINT_T0);
        }
        const Line &line = m_lines[size_t(y)];
        const uint8_t *above = source + size_t(line.first) * size_t(sourceStride);
        const uint8_t *below
            = line.weight ? above + size_t(sourceStride) : above; // never past the last line
        blendLines(above, below, line.weight, m_sourceWidth, m_blend.data());
        uint8_t *out = target + size_t(y) * size_t(targetStride);
        if (m_reads == 2)
            gatherLine<2>(m_blend.data(), m_bases.data(), m_shuffles.data(), m_weights.data(),
                          groups, out);
        else
            gatherLine<4>(m_blend.data(), m_bases.data(), m_shuffles.data(), m_weights.data(),
                          groups, out);
    }
#else
    (void)source;
    (void)sourceStride;
    (void)target;
    (void)targetStride;
#endif
}

} // namespace nativewindow

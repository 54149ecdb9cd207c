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
// Where the byte permutes of two tables serve: sixteen target pixels a step, their byte
// pairs picked from one 64-byte read of each source line.
constexpr int wideGroup = 16;
constexpr int wideRead = 64;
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

__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi"))) inline __m256i
acrossSums(const uint8_t *from, __m256i pick, __m256i taps)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 32));
    return _mm256_maddubs_epi16(_mm256_permutex2var_epi8(low, pick, high), taps);
}

// Sixteen target pixels of one line from its two source lines: each line's byte pairs picked
// out of the 64 bytes from the group's base in one permute and weighed across in one step,
// exactly, in 64ths; the two sums then weighed down with one rounding high multiply.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi"))) inline __m256i
wideSums(const uint8_t *above, const uint8_t *below, __m256i down, const int32_t *bases,
         const uint8_t *picks, const int8_t *weights, int group)
{
    const int32_t base = bases[group];
    const __m256i pick
        = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(picks + size_t(group) * 32));
    const __m256i taps
        = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(weights + size_t(group) * 32));
    const __m256i top = acrossSums(above + base, pick, taps);
    const __m256i sums
        = above == below
              ? top
              : _mm256_add_epi16(
                  top, _mm256_mulhrs_epi16(
                           _mm256_sub_epi16(acrossSums(below + base, pick, taps), top), down));
    return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(unit / 2)), unitShift);
}

// One target line; two groups are packed and stored together. `used` is the line's width up
// to a multiple of eight: the last group stores no further.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi"))) void
scaleLineWide(const uint8_t *above, const uint8_t *below, int weight, const int32_t *bases,
              const uint8_t *picks, const int8_t *weights, int groups, int used, uint8_t *out)
{
    // The line below's share in 15 bits; a weight is below 64.
    const __m256i down = _mm256_set1_epi16(int16_t(weight << (15 - unitShift)));
    int group = 0;
    for (; group + 2 <= groups && (group + 2) * wideGroup <= used; group += 2) {
        const __m256i first = wideSums(above, below, down, bases, picks, weights, group);
        const __m256i second = wideSums(above, below, down, bases, picks, weights, group + 1);
        // The pack works within halves: the quarters are put back in order.
        const __m256i bytes
            = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xd8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + group * wideGroup), bytes);
    }
    for (; group < groups; ++group) {
        const int left = std::min(used - group * wideGroup, wideGroup);
        const __m256i sums = wideSums(above, below, down, bases, picks, weights, group);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(sums, sums), 0xd8);
        _mm_mask_storeu_epi8(out + group * wideGroup, __mmask16((1u << left) - 1),
                             _mm256_castsi256_si128(bytes));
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
    // One permute a group of sixteen where the machine has it and the reduction lets their
    // pairs lie within one read; else two reads a group of eight where four pixels' pairs
    // lie within one read, else four reads of two pixels each.
    m_wide = m_wideAllowed && wideAvailable() && sourceWidth >= wideRead && prepareWideColumns();
    if (!m_wide && !prepareColumns(2) && !prepareColumns(4))
        return false;
    if (m_wide)
        m_blend.clear();
    else
        m_blend.assign(size_t(sourceWidth), 0);
    m_ready = true;
    return true;
}

bool PlaneScaler::wideAvailable()
{
#ifdef LUMORA_PLANE_SCALER
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512bw")
                            && __builtin_cpu_supports("avx512vl")
                            && __builtin_cpu_supports("avx512vbmi");
    return has;
#else
    return false;
#endif
}

bool PlaneScaler::prepareWideColumns()
{
    const int groups = (m_width + wideGroup - 1) / wideGroup;
    m_bases.assign(size_t(groups), 0);
    m_shuffles.assign(size_t(groups) * 32, 0);
    m_weights.assign(size_t(groups) * 32, 0);
    for (int group = 0; group < groups; ++group) {
        int first[wideGroup];
        int weight[wideGroup];
        for (int k = 0; k < wideGroup; ++k) {
            // As for the narrow groups: pixels past the width repeat the last one.
            const int x = std::min(group * wideGroup + k, m_width - 1);
            sampleOf(x, m_sourceWidth, m_width, unit, first[k], weight[k]);
        }
        // The reads are of the source lines: one near the line's end is moved back to stay
        // in the line.
        const int base = std::min(first[0], m_sourceWidth - wideRead);
        if (std::min(first[wideGroup - 1] + 1, m_sourceWidth - 1) - base >= wideRead)
            return false;
        m_bases[size_t(group)] = base;
        uint8_t *pick = &m_shuffles[size_t(group) * 32];
        int8_t *taps = &m_weights[size_t(group) * 32];
        for (int k = 0; k < wideGroup; ++k) {
            const int next = std::min(first[k] + 1, m_sourceWidth - 1);
            pick[2 * k] = uint8_t(first[k] - base);
            pick[2 * k + 1] = uint8_t(next - base);
            taps[2 * k] = int8_t(unit - weight[k]);
            taps[2 * k + 1] = int8_t(weight[k]);
        }
    }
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
        uint8_t *out = target + size_t(y) * size_t(targetStride);
        if (m_wide) {
            scaleLineWide(above, below, line.weight, m_bases.data(), m_shuffles.data(),
                          m_weights.data(), (m_width + wideGroup - 1) / wideGroup,
                          (m_width + groupWidth - 1) / groupWidth * groupWidth, out);
            continue;
        }
        blendLines(above, below, line.weight, m_sourceWidth, m_blend.data());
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

#include "PlaneColour.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMORA_PLANE_COLOUR 1
#endif

namespace nativewindow {

namespace {

// The matrix in the fixed point of a rounding high multiply of 16-bit lanes: samples are
// moved up by 7 bits, each weight is half its value in 15 bits, and the sums come out in 6
// bits of fraction. Blue's weight of chroma is over 2: twice the sample plus the rest.
constexpr int16_t lumaWeight = 19077; // 1.164383
constexpr int16_t redOfV = 26149;     // 1.596027
constexpr int16_t greenOfU = 6419;    // 0.391762
constexpr int16_t greenOfV = 13320;   // 0.812968
constexpr int16_t blueOfURest = 282;  // 2.017232 - 2
constexpr int fractionBits = 6;

int16_t saturated(int value)
{
    return int16_t(std::clamp(value, -32768, 32767));
}

// The vector step's rounding high multiply.
int16_t highProduct(int16_t a, int16_t b)
{
    return int16_t((int32_t(a) * int32_t(b) + (1 << 14)) >> 15);
}

uint8_t toByte(int16_t value)
{
    const int shifted = saturated(value + (1 << (fractionBits - 1))) >> fractionBits;
    return uint8_t(std::clamp(shifted, 0, 255));
}

void pixelAt(uint8_t luma, uint8_t cb, uint8_t cr, uint8_t *out)
{
    const int16_t y = highProduct(int16_t((luma - 16) * 128), lumaWeight);
    const int16_t u = int16_t((cb - 128) * 128);
    const int16_t v = int16_t((cr - 128) * 128);
    const int16_t red = saturated(y + highProduct(v, redOfV));
    const int16_t green
        = saturated(saturated(y - highProduct(u, greenOfU)) - highProduct(v, greenOfV));
    const int16_t blue = saturated(saturated(y + u) + highProduct(u, blueOfURest));
    out[0] = toByte(blue);
    out[1] = toByte(green);
    out[2] = toByte(red);
    out[3] = 255;
}

void lineFrom(const uint8_t *luma, const uint8_t *cb, const uint8_t *cr, int from, int width,
              uint8_t *out)
{
    for (int x = from; x < width; ++x)
        pixelAt(luma[x], cb[x / 2], cr[x / 2], out + size_t(x) * 4);
}

#ifdef LUMORA_PLANE_COLOUR

struct Weights
{
    __m256i lumaBlack, chromaZero, half, y, rv, gu, gv, bu;
};

// Sixteen lanes as as many bytes, in their order.
__attribute__((target("avx2"))) inline __m128i bytesOf(__m256i lanes)
{
    return _mm_packus_epi16(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
}

// The matrix on sixteen pixels in 16-bit lanes, each channel out in the low byte of its
// lane (saturated when packed).
__attribute__((target("avx2"))) inline void channels(const Weights &w, __m256i luma,
                                                       __m256i cb, __m256i cr, __m256i &red,
                                                       __m256i &green, __m256i &blue)
{
    const __m256i y
        = _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(luma, w.lumaBlack), 7), w.y);
    const __m256i u = _mm256_slli_epi16(_mm256_sub_epi16(cb, w.chromaZero), 7);
    const __m256i v = _mm256_slli_epi16(_mm256_sub_epi16(cr, w.chromaZero), 7);
    const __m256i r = _mm256_adds_epi16(y, _mm256_mulhrs_epi16(v, w.rv));
    const __m256i g = _mm256_subs_epi16(_mm256_subs_epi16(y, _mm256_mulhrs_epi16(u, w.gu)),
                                        _mm256_mulhrs_epi16(v, w.gv));
    const __m256i b = _mm256_adds_epi16(_mm256_adds_epi16(y, u), _mm256_mulhrs_epi16(u, w.bu));
    red = _mm256_srai_epi16(_mm256_adds_epi16(r, w.half), fractionBits);
    green = _mm256_srai_epi16(_mm256_adds_epi16(g, w.half), fractionBits);
    blue = _mm256_srai_epi16(_mm256_adds_epi16(b, w.half), fractionBits);
}

// Sixteen pixels from `x`, which is even, so that each chroma sample covers its pair.
__attribute__((target("avx2"))) void sixteenPixels(const Weights &w, const uint8_t *luma,
                                                   const uint8_t *cb, const uint8_t *cr, int x,
                                                   uint8_t *out)
{
    const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(cb + x / 2));
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(cr + x / 2));
    __m256i r0, g0, b0;
    channels(w,
             _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(luma + x))),
             _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(u, u)),
             _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(v, v)), r0, g0, b0);
    const __m128i r = bytesOf(r0);
    const __m128i g = bytesOf(g0);
    const __m128i b = bytesOf(b0);
    const __m128i a = _mm_set1_epi8(char(0xff));
    const __m128i bgLow = _mm_unpacklo_epi8(b, g);
    const __m128i bgHigh = _mm_unpackhi_epi8(b, g);
    const __m128i raLow = _mm_unpacklo_epi8(r, a);
    const __m128i raHigh = _mm_unpackhi_epi8(r, a);
    __m128i *to = reinterpret_cast<__m128i *>(out + size_t(x) * 4);
    _mm_storeu_si128(to, _mm_unpacklo_epi16(bgLow, raLow));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(bgLow, raLow));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
}

// Each chroma sample's shares of the channels, once for the two pixels it serves, the
// rounding of the step's end in luma's. No sum here or below saturates except blue's at the
// top, which ends at 255 whichever way it is summed, so the bytes are those of the plain
// code and of the step of sixteen.
struct ChromaShares
{
    __m256i red, green, blue;
};

__attribute__((target("avx2"))) inline ChromaShares chromaShares(const Weights &w, __m256i cb,
                                                                 __m256i cr)
{
    const __m256i u = _mm256_slli_epi16(_mm256_sub_epi16(cb, w.chromaZero), 7);
    const __m256i v = _mm256_slli_epi16(_mm256_sub_epi16(cr, w.chromaZero), 7);
    return {_mm256_mulhrs_epi16(v, w.rv),
            _mm256_add_epi16(_mm256_mulhrs_epi16(u, w.gu), _mm256_mulhrs_epi16(v, w.gv)),
            _mm256_add_epi16(u, _mm256_mulhrs_epi16(u, w.bu))};
}

__attribute__((target("avx2"))) inline __m256i channel(__m256i sum)
{
    return _mm256_srai_epi16(sum, fractionBits);
}

__attribute__((target("avx2"))) inline __m256i lumaShare(const Weights &w, __m256i luma)
{
    return _mm256_add_epi16(
        _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(luma, w.lumaBlack), 7), w.y),
        w.half);
}

// Thirty-two pixels a step, then sixteen, then sixteen that end at the line's end; returns
// where the plain code takes over.
__attribute__((target("avx2"))) int lineVector(const uint8_t *luma, const uint8_t *cb,
                                               const uint8_t *cr, int width, uint8_t *out)
{
    const Weights w{_mm256_set1_epi16(16),
                    _mm256_set1_epi16(128),
                    _mm256_set1_epi16(1 << (fractionBits - 1)),
                    _mm256_set1_epi16(lumaWeight),
                    _mm256_set1_epi16(redOfV),
                    _mm256_set1_epi16(greenOfU),
                    _mm256_set1_epi16(greenOfV),
                    _mm256_set1_epi16(blueOfURest)};
    const __m256i opaque = _mm256_set1_epi8(char(0xff));
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(luma + x));
        // Pixels 0-7 | 16-23 and 8-15 | 24-31: the order in which the unpacks below double
        // the chroma samples 0-7 | 8-15.
        const __m256i lumaA = lumaShare(w, _mm256_unpacklo_epi8(y, zero));
        const __m256i lumaB = lumaShare(w, _mm256_unpackhi_epi8(y, zero));
        const ChromaShares c = chromaShares(
            w,
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cb + x / 2))),
            _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(cr + x / 2))));
        // Packed within halves, the two orders give pixels 0-15 | 16-31.
        const __m256i r = _mm256_packus_epi16(
            channel(_mm256_add_epi16(lumaA, _mm256_unpacklo_epi16(c.red, c.red))),
            channel(_mm256_add_epi16(lumaB, _mm256_unpackhi_epi16(c.red, c.red))));
        const __m256i g = _mm256_packus_epi16(
            channel(_mm256_sub_epi16(lumaA, _mm256_unpacklo_epi16(c.green, c.green))),
            channel(_mm256_sub_epi16(lumaB, _mm256_unpackhi_epi16(c.green, c.green))));
        const __m256i b = _mm256_packus_epi16(
            channel(_mm256_adds_epi16(lumaA, _mm256_unpacklo_epi16(c.blue, c.blue))),
            channel(_mm256_adds_epi16(lumaB, _mm256_unpackhi_epi16(c.blue, c.blue))));
        // The unpacks work within halves: pixels 0-7 and 16-23 in the low one, 8-15 and 24-31
        // in the high one; the last step puts the pixels in order.
        const __m256i bgLow = _mm256_unpacklo_epi8(b, g);
        const __m256i bgHigh = _mm256_unpackhi_epi8(b, g);
        const __m256i raLow = _mm256_unpacklo_epi8(r, opaque);
        const __m256i raHigh = _mm256_unpackhi_epi8(r, opaque);
        const __m256i p0 = _mm256_unpacklo_epi16(bgLow, raLow);   // 0-3 | 16-19
        const __m256i p1 = _mm256_unpackhi_epi16(bgLow, raLow);   // 4-7 | 20-23
        const __m256i p2 = _mm256_unpacklo_epi16(bgHigh, raHigh); // 8-11 | 24-27
        const __m256i p3 = _mm256_unpackhi_epi16(bgHigh, raHigh); // 12-15 | 28-31
        __m256i *to = reinterpret_cast<__m256i *>(out + size_t(x) * 4);
        _mm256_storeu_si256(to, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(to + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    for (; x + 16 <= width; x += 16)
        sixteenPixels(w, luma, cb, cr, x, out);
    // The last pixels by one more step that ends at the line's end, over a few written
    // already, with the same bytes; the plain code is left at most an odd width's last one.
    if (x < width && width >= 16) {
        const int from = (width - 16) & ~1;
        sixteenPixels(w, luma, cb, cr, from, out);
        x = from + 16;
    }
    return x;
}

bool hasVector()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

template <typename Line>
void eachLine(const uint8_t *const planes[3], const int strides[3], int height, uint8_t *target,
              int targetStride, Line line)
{
    for (int row = 0; row < height; ++row) {
        const size_t chromaRow = size_t(row / 2);
        line(planes[0] + size_t(row) * size_t(strides[0]),
             planes[1] + chromaRow * size_t(strides[1]),
             planes[2] + chromaRow * size_t(strides[2]),
             target + size_t(row) * size_t(targetStride));
    }
}

} // namespace

void planesToRgb32(const uint8_t *const planes[3], const int strides[3], int width, int height,
                   uint8_t *target, int targetStride)
{
#ifdef LUMORA_PLANE_COLOUR
    if (hasVector()) {
        eachLine(planes, strides, height, target, targetStride,
                 [width](const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *out) {
                     lineFrom(y, u, v, lineVector(y, u, v, width, out), width, out);
                 });
        return;
    }
#endif
    planesToRgb32Plain(planes, strides, width, height, target, targetStride);
}

void planesToRgb32Plain(const uint8_t *const planes[3], const int strides[3], int width,
                        int height, uint8_t *target, int targetStride)
{
    eachLine(planes, strides, height, target, targetStride,
             [width](const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *out) {
                 lineFrom(y, u, v, 0, width, out);
             });
}

} // namespace nativewindow

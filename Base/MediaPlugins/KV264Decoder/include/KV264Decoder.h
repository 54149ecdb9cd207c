#pragma once

// KV264Decoder: software H.264 decoding for the media player, one Annex B access unit per
// call. Records are laid out for the 64-bit build: pointers take 8 bytes at their natural
// alignment, every other field keeps its order, type and size.

#include <cstddef>
#include <cstdint>

#define KV264_API extern "C" __attribute__((visibility("default")))

typedef void *KV264_HANDLE;

enum {
    KV264_OK = 0,
    KV264_NO_PICTURE = -2, // also: no data, or data that gave no picture
    KV264_BAD_ARGUMENT = -3,
};

// Limits in 16-pixel macroblocks; a value outside its range takes the default.
constexpr uint32_t KV264_MIN_WIDTH_MBS = 2;
constexpr uint32_t KV264_MAX_WIDTH_MBS = 352;
constexpr uint32_t KV264_DEFAULT_WIDTH_MBS = 120;
constexpr uint32_t KV264_MIN_HEIGHT_MBS = 6;
constexpr uint32_t KV264_MAX_HEIGHT_MBS = 256;
constexpr uint32_t KV264_DEFAULT_HEIGHT_MBS = 68;
constexpr uint32_t KV264_DEFAULT_REF_FRAMES = 4;
constexpr uint32_t KV264_MAX_REF_FRAMES = 16;

struct KV264_CreateParams
{
    uint32_t uiReserved[2];
    uint32_t uiMaxWidthMbs;
    uint32_t uiMaxHeightMbs;
    uint32_t uiMaxRefFrames;
    uint32_t uiOptions;
    void *pOptionRecord;
};

// Planes are packed: the luma line is the picture width, a chroma line half of it, rounded up.
// They belong to the decoder and stay whole through the next call on the handle; the call
// after that, or delete, may reuse them.
struct KV264_OutArgs
{
    uint8_t *pY;
    uint8_t *pU;
    uint8_t *pV;
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiValue1;      // the two values kept with the access unit of this picture
    uint32_t uiValue2;
    uint32_t uiPictureType; // 0 I, 1 P, 2 B
    uint32_t uiKeyFrame;
    uint32_t uiPictureCount; // pictures output so far on this handle
    uint32_t uiReserved;
    uint32_t uiBufferIndex; // the decoder's picture buffer that the planes point into
    uint32_t uiReserved2[3];
};

static_assert(sizeof(KV264_CreateParams) == 32, "64-bit create parameters");
static_assert(offsetof(KV264_CreateParams, uiMaxWidthMbs) == 8, "");
static_assert(offsetof(KV264_CreateParams, uiOptions) == 20, "");
static_assert(offsetof(KV264_CreateParams, pOptionRecord) == 24, "");
static_assert(sizeof(KV264_OutArgs) == 72, "64-bit output record");
static_assert(offsetof(KV264_OutArgs, uiWidth) == 24, "");
static_assert(offsetof(KV264_OutArgs, uiHeight) == 28, "");
static_assert(offsetof(KV264_OutArgs, uiValue1) == 32, "");
static_assert(offsetof(KV264_OutArgs, uiBufferIndex) == 56, "");

KV264_API KV264_HANDLE KV264_Create(const KV264_CreateParams *pstParams);
KV264_API int KV264_DecodeAU(KV264_HANDLE hDecoder, const uint8_t *pStream, uint32_t uiLength,
                             uint32_t uiValue1, uint32_t uiValue2, KV264_OutArgs *pstOutArgs,
                             uint32_t uiUnused);
// A null or unknown handle is ignored; the result is always 0.
KV264_API int KV264_Delete(KV264_HANDLE hDecoder);

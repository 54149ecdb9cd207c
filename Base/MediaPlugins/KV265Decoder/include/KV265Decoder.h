#pragma once

// KV265Decoder: software H.265 decoding for the media player, one Annex B access unit per
// call. Records are laid out for the 64-bit build: pointers take 8 bytes at their natural
// alignment, every other field keeps its order, type and size.

#include <cstddef>
#include <cstdint>

#define KV265_API extern "C" __attribute__((visibility("default")))

typedef void *KV265_HANDLE;

// The core's callbacks. The allocation function is asked for 16 bytes more than the core
// needs; the core aligns the block itself and hands the returned pointer back to free.
typedef void *(*KV265_MallocFxn)(uint32_t uiChannelID, uint32_t uiSize);
typedef void (*KV265_FreeFxn)(uint32_t uiChannelID, void *pMem);
// Level KV265_LOG_ERROR or KV265_LOG_WARNING; the format takes %d-style placeholders.
typedef void (*KV265_LogFxn)(uint32_t uiChannelID, int iLevel, const char *pszFormat, ...);

enum : uint32_t {
    KV265_OK = 0,
    KV265_ERR_NULL_ARGUMENT = 0xF0401000, // also: no start code in the data
    KV265_ERR_BAD_HANDLE = 0xF0401001,
    KV265_ERR_NO_MEMORY = 0xF0402000,
    KV265_ERR_WIDTH = 0xF0402001,
    KV265_ERR_HEIGHT = 0xF0402002,
    KV265_ERR_REF_NUM = 0xF0402003,
    KV265_ERR_THREAD_TYPE = 0xF0402004,
    KV265_ERR_NO_MALLOC = 0xF0402005,
    KV265_ERR_NO_FREE = 0xF0402006,
    KV265_ERR_NO_LOG = 0xF0402007,
    KV265_ERR_NO_STREAM = 0xF0402008,
    KV265_ERR_DECODE = 0xE0404007,
    KV265_ERR_THREAD_START = 0xE0404008,
};

enum { KV265_LOG_ERROR = 0, KV265_LOG_WARNING = 1 };
enum : uint32_t { KV265_SINGLE_THREAD = 0, KV265_WORKER_THREAD = 1 };
enum : uint32_t { KV265_DISPLAY_ORDER = 0, KV265_DECODE_ORDER = 1 };
enum : uint32_t { KV265_PICTURE_OUT = 0, KV265_NO_PICTURE = 2 };
enum : uint32_t { KV265_PICTURE_I = 0, KV265_PICTURE_P = 1, KV265_PICTURE_B = 2 };

enum { KV265_MIN_SIZE = 8, KV265_MAX_SIZE = 8192, KV265_MAX_REF_NUM = 15 };

struct KV265_CreateParams
{
    uint32_t uiChannelID; // handed back to the callbacks and into every output record
    int32_t iMaxWidth;
    int32_t iMaxHeight;
    int32_t iMaxRefNum;
    uint32_t eThreadType;
    uint32_t eOutputOrder;
    uint32_t uiReserved;
    KV265_MallocFxn MallocFxn;
    KV265_FreeFxn FreeFxn;
    KV265_LogFxn LogFxn;
};

struct KV265_InArgs
{
    const uint8_t *pStream;
    uint32_t uiStreamLen;
    uint64_t ui64TimeStamp;
    uint32_t uiReserved; // cleared by the core at every call
};

struct KV265_OutArgs
{
    uint32_t uiChannelID;
    uint64_t ui64TimeStamp;
    uint32_t uiPictureKind;  // KV265_PICTURE_*
    uint32_t uiDecodeStatus; // KV265_NO_PICTURE unless this call output one
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiYStride;
    uint32_t uiUVStride;
    // 4:2:0 planes owned by the decoder. They stay whole through the next call on the
    // handle; the call after that, or delete, may reuse them.
    uint8_t *pucOutYUV[3];
    uint32_t uiPictureCount; // pictures output so far on this handle
    uint32_t uiBitDepth;
    uint32_t uiReserved[27];
};

static_assert(sizeof(KV265_CreateParams) == 56, "64-bit create parameters");
static_assert(offsetof(KV265_CreateParams, eOutputOrder) == 20, "");
static_assert(offsetof(KV265_CreateParams, MallocFxn) == 32, "");
static_assert(offsetof(KV265_CreateParams, FreeFxn) == 40, "");
static_assert(offsetof(KV265_CreateParams, LogFxn) == 48, "");
static_assert(sizeof(KV265_InArgs) == 32, "64-bit input record");
static_assert(offsetof(KV265_InArgs, uiStreamLen) == 8, "");
static_assert(offsetof(KV265_InArgs, ui64TimeStamp) == 16, "");
static_assert(offsetof(KV265_InArgs, uiReserved) == 24, "");
static_assert(sizeof(KV265_OutArgs) == 184, "64-bit output record");
static_assert(offsetof(KV265_OutArgs, ui64TimeStamp) == 8, "");
static_assert(offsetof(KV265_OutArgs, uiDecodeStatus) == 20, "");
static_assert(offsetof(KV265_OutArgs, uiUVStride) == 36, "");
static_assert(offsetof(KV265_OutArgs, pucOutYUV) == 40, "");
static_assert(offsetof(KV265_OutArgs, uiPictureCount) == 64, "");

KV265_API uint32_t KV265_Create(KV265_HANDLE *phDecoder, const KV265_CreateParams *pstParams);
KV265_API uint32_t KV265_DecodeAU(KV265_HANDLE hDecoder, KV265_InArgs *pstInArgs,
                                  KV265_OutArgs *pstOutArgs);
KV265_API uint32_t KV265_Delete(KV265_HANDLE hDecoder);

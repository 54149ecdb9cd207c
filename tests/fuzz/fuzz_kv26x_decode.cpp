// Outside bytes through both decoder exports: the whole input as one access unit, then cut
// at its access-unit boundaries one unit per call, then an end-of-stream unit.

#include "KV264Decoder.h"
#include "KV265Decoder.h"
#include "kvdecode/AnnexB.h"

#include <cstdlib>
#include <vector>

namespace {

// Memory comes back uninitialised, as from plain malloc, and the first argument is ignored.
// decode265 hands this function to the decoder together with fuzzFree, so the two must stay a
// matching pair.
void *fuzzMalloc(uint32_t, uint32_t size)
{
    return std::malloc(size);
}

void fuzzFree(uint32_t, void *memory)
{
    std::free(memory);
}

void fuzzLog(uint32_t, int, const char *, ...) {}

// Both units are a four-byte start code and a NAL header. In H.264 the type is the low five bits,
// so 0x0b is 11, end of stream; in H.265 it is the six bits above the lowest, so 0x4a >> 1 is 37,
// end of bitstream.
const uint8_t endOfStream264[] = {0, 0, 0, 1, 0x0b};
const uint8_t endOfStream265[] = {0, 0, 0, 1, 0x4a, 0x01};

void decode264(const uint8_t *data, size_t size)
{
    KV264_CreateParams params = {};
    // The limits count macroblocks of 16 pixels: 22 * 16 = 352 by 18 * 16 = 288, the size
    // decode265 states in pixels. The width check at the end of this function has to follow any
    // change here.
    params.uiMaxWidthMbs = 22; // small limits keep each input fast
    params.uiMaxHeightMbs = 18;
    KV264_HANDLE handle = KV264_Create(&params);
    if (!handle)
        std::abort();
    KV264_OutArgs out = {};
    // The result is ignored because arbitrary bytes may well be refused. The handle stays open, so
    // the split units that follow meet whatever state this call left behind.
    KV264_DecodeAU(handle, data, uint32_t(size), 1, 2, &out, 0);
    for (const auto &unit : kvdecode::splitAccessUnits(kvdecode::Codec::H264, data, size))
        KV264_DecodeAU(handle, unit.data(), uint32_t(unit.size()), 3, 4, &out, 0);
    if (KV264_DecodeAU(handle, endOfStream264, sizeof endOfStream264, 5, 6, &out, 0) == 0
        && (!out.pY || out.uiWidth == 0 || out.uiWidth > 352))
        std::abort();
    KV264_Delete(handle);
}

void decode265(const uint8_t *data, size_t size)
{
    KV265_CreateParams params = {};
    params.iMaxWidth = 352;
    params.iMaxHeight = 288;
    params.MallocFxn = fuzzMalloc;
    params.FreeFxn = fuzzFree;
    params.LogFxn = fuzzLog;
    KV265_HANDLE handle = nullptr;
    if (KV265_Create(&handle, &params) != KV265_OK)
        std::abort();
    KV265_InArgs in = {data, uint32_t(size), 0, 0};
    KV265_OutArgs out = {};
    KV265_DecodeAU(handle, &in, &out);
    for (const auto &unit : kvdecode::splitAccessUnits(kvdecode::Codec::H265, data, size)) {
        in = {unit.data(), uint32_t(unit.size()), 1, 0};
        KV265_DecodeAU(handle, &in, &out);
    }
    in = {endOfStream265, sizeof endOfStream265, 2, 0};
    // Only a call that succeeds and also reports status 0 is held to having a first plane and a
    // size within the created limits.
    if (KV265_DecodeAU(handle, &in, &out) == KV265_OK && out.uiDecodeStatus == 0
        && (!out.pucOutYUV[0] || out.uiWidth > 352 || out.uiHeight > 288))
        std::abort();
    if (KV265_Delete(handle) != KV265_OK)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    decode264(data, size);
    decode265(data, size);
    return 0;
}

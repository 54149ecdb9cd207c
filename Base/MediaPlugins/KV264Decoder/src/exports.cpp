#include "H264Decoder.h"

// The exports hand their arguments to the decoder unchanged and return its result unchanged.

KV264_API KV264_HANDLE KV264_Create(const KV264_CreateParams *pstParams)
{
    return kv264::H264Decoder::create(pstParams);
}

KV264_API int KV264_DecodeAU(KV264_HANDLE hDecoder, const uint8_t *pStream, uint32_t uiLength,
                             uint32_t uiValue1, uint32_t uiValue2, KV264_OutArgs *pstOutArgs,
                             uint32_t /*uiUnused*/)
{
    return kv264::H264Decoder::decodeAU(hDecoder, pStream, uiLength, uiValue1, uiValue2,
                                        pstOutArgs);
}

KV264_API int KV264_Delete(KV264_HANDLE hDecoder)
{
    kv264::H264Decoder::destroy(hDecoder);
    return 0;
}

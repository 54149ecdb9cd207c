#include "H265Decoder.h"

// The exports hand their arguments to the decoder unchanged and return its result unchanged.

KV265_API uint32_t KV265_Create(KV265_HANDLE *phDecoder, const KV265_CreateParams *pstParams)
{
    return kv265::H265Decoder::create(phDecoder, pstParams);
}

KV265_API uint32_t KV265_DecodeAU(KV265_HANDLE hDecoder, KV265_InArgs *pstInArgs,
                                  KV265_OutArgs *pstOutArgs)
{
    return kv265::H265Decoder::decodeAU(hDecoder, pstInArgs, pstOutArgs);
}

KV265_API uint32_t KV265_Delete(KV265_HANDLE hDecoder)
{
    return kv265::H265Decoder::destroy(hDecoder);
}

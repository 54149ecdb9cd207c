#pragma once

#include "DecodeWorker.h"
#include "KV265Decoder.h"
#include "kvdecode/AvDecoder.h"

#include <memory>

namespace kv265 {

// The H.265 decoder behind one handle. The object itself lives in a block from the caller's
// allocation function and goes back through the free function at delete.
class H265Decoder
{
public:
    static uint32_t create(KV265_HANDLE *handle, const KV265_CreateParams *params);
    static uint32_t decodeAU(KV265_HANDLE handle, KV265_InArgs *in, KV265_OutArgs *out);
    static uint32_t destroy(KV265_HANDLE handle);

    const KV265_CreateParams &params() const { return params_; }
    bool hasWorker() const { return worker_ != nullptr; }

private:
    H265Decoder(const KV265_CreateParams &params, void *block);
    ~H265Decoder();

    uint32_t decode(KV265_InArgs *in, KV265_OutArgs *out);
    void fillPicture(KV265_OutArgs *out);

    KV265_CreateParams params_;
    void *block_;
    kvdecode::AvDecoder av_;
    std::unique_ptr<DecodeWorker> worker_;
    uint32_t pictureCount_ = 0;
};

} // namespace kv265

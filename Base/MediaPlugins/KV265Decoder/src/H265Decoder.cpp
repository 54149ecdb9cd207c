/*
 * Creates, drives and destroys H.265 decoders behind opaque handles. create() checks the
 * parameters, places the object in memory from the caller's allocator, opens the libavcodec core,
 * may start a worker thread, and registers the handle last. decodeAU() and destroy() look the
 * handle up in that registry before they touch the object. Decoding runs on the calling thread or,
 * while the caller waits, on the worker, and fillPicture() lends the frame's planes to the caller
 * without copying them.
 */
#include "H265Decoder.h"

#include "kvdecode/HandleRegistry.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <new>

namespace kv265 {

namespace {

// This library's own handles: a handle of the other decoder library is foreign here.
kvdecode::HandleRegistry &registry()
{
    // Built on first use, which C++ makes thread-safe, and shared by all decoders of this library.
    static kvdecode::HandleRegistry handles;
    return handles;
}

constexpr uint32_t blockAlignment = 16;

// The first failed check decides the returned code. LogFxn must already be known to be non-null,
// since each failure is reported through it.
uint32_t checkParams(const KV265_CreateParams &p)
{
    // Every format takes exactly one int, so messages without a value of their own print a 0.
    auto fail = [&p](uint32_t code, const char *format, int value) {
        p.LogFxn(p.uiChannelID, KV265_LOG_ERROR, format, value);
        return code;
    };
    if (!p.MallocFxn)
        return fail(KV265_ERR_NO_MALLOC, "IHW265D_Create : MallocFxn is NULL (%d)\n", 0);
    if (!p.FreeFxn)
        return fail(KV265_ERR_NO_FREE, "IHW265D_Create : FreeFxn is NULL (%d)\n", 0);
    // Only a warning: creation goes on with such a value, unlike the checks that return.
    if (p.eOutputOrder != KV265_DISPLAY_ORDER && p.eOutputOrder != KV265_DECODE_ORDER)
        p.LogFxn(p.uiChannelID, KV265_LOG_WARNING,
                 "IHW265D_Create : eOutputOrder = %d is not 0 or 1, display order is used\n",
                 int(p.eOutputOrder));
    if (p.iMaxWidth < KV265_MIN_SIZE || p.iMaxWidth > KV265_MAX_SIZE)
        return fail(KV265_ERR_WIDTH, "IHW265D_Create : iMaxWidth = %d is out of [8, 8192]\n",
                    p.iMaxWidth);
    if (p.iMaxHeight < KV265_MIN_SIZE || p.iMaxHeight > KV265_MAX_SIZE)
        return fail(KV265_ERR_HEIGHT, "IHW265D_Create : iMaxHeight = %d is out of [8, 8192]\n",
                    p.iMaxHeight);
    if (p.iMaxRefNum < 0 || p.iMaxRefNum > KV265_MAX_REF_NUM)
        return fail(KV265_ERR_REF_NUM, "IHW265D_Create : iMaxRefNum = %d is out of [0, 15]\n",
                    p.iMaxRefNum);
    if (p.eThreadType != KV265_SINGLE_THREAD && p.eThreadType != KV265_WORKER_THREAD)
        return fail(KV265_ERR_THREAD_TYPE,
                    "IHW265D_Create : eThreadType = %d is not 0 or 1\n", int(p.eThreadType));
    return KV265_OK;
}

} // namespace

// The parameters are copied, so the caller's struct need not outlive create(). The raw block
// address is kept because the object may start some bytes behind it.
H265Decoder::H265Decoder(const KV265_CreateParams &params, void *block)
    : params_(params), block_(block)
{
}

// Members die in reverse order of declaration: worker_ goes first and joins its thread, and only
// then is av_, which that thread uses, torn down.
H265Decoder::~H265Decoder() = default;

uint32_t H265Decoder::create(KV265_HANDLE *handle, const KV265_CreateParams *params)
{
    if (!handle || !params) {
        if (params && params->LogFxn)
            params->LogFxn(params->uiChannelID, KV265_LOG_ERROR,
                           "IHW265D_Create : phDecoder is NULL (%d)\n", 0);
        return KV265_ERR_NULL_ARGUMENT;
    }
    if (!params->LogFxn)
        return KV265_ERR_NO_LOG;
    const uint32_t checked = checkParams(*params);
    if (checked != KV265_OK)
        return checked;

    // The extra 16 bytes leave room to move the start up by as much as 15.
    void *block = params->MallocFxn(params->uiChannelID,
                                    uint32_t(sizeof(H265Decoder) + blockAlignment));
    if (!block) {
        params->LogFxn(params->uiChannelID, KV265_LOG_ERROR,
                       "IHW265D_Create : no memory for the decoder (%d bytes)\n",
                       int(sizeof(H265Decoder) + blockAlignment));
        return KV265_ERR_NO_MEMORY;
    }
    // Rounds up to a multiple of 16: a block at 0x1008 becomes 0x1017 after adding 15, and
    // clearing the low four bits gives 0x1010.
    const uintptr_t aligned =
        (reinterpret_cast<uintptr_t>(block) + blockAlignment - 1) & ~uintptr_t(blockAlignment - 1);
    auto *decoder = new (reinterpret_cast<void *>(aligned)) H265Decoder(*params, block);
    if (!decoder->av_.open(kvdecode::Codec::H265, params->iMaxWidth, params->iMaxHeight)) {
        params->LogFxn(params->uiChannelID, KV265_LOG_ERROR,
                       "IHW265D_Create : no memory for the decoder core (%d)\n", 0);
        // Placement new has no matching delete, so the destructor is called by hand, and then the
        // original block, not the aligned address, is freed.
        decoder->~H265Decoder();
        params->FreeFxn(params->uiChannelID, block);
        return KV265_ERR_NO_MEMORY;
    }
    if (params->eThreadType == KV265_WORKER_THREAD) {
        decoder->worker_.reset(new (std::nothrow) DecodeWorker);
        if (!decoder->worker_ || !decoder->worker_->start()) {
            params->LogFxn(params->uiChannelID, KV265_LOG_ERROR,
                           "IHW265D_Create : the decode thread could not be started (%d)\n", 0);
            decoder->~H265Decoder();
            params->FreeFxn(params->uiChannelID, block);
            return KV265_ERR_THREAD_START;
        }
    }
    // Registered only after every step has succeeded, so a failed create() leaves no live handle
    // and does not write to the caller's variable.
    registry().add(decoder);
    *handle = decoder;
    return KV265_OK;
}

uint32_t H265Decoder::decodeAU(KV265_HANDLE handle, KV265_InArgs *in, KV265_OutArgs *out)
{
    // Set before the checks, so that a refused call also reports no picture.
    if (out)
        out->uiDecodeStatus = KV265_NO_PICTURE;
    if (!handle || !in || !out)
        return KV265_ERR_NULL_ARGUMENT;
    if (!registry().contains(handle))
        return KV265_ERR_BAD_HANDLE;
    auto *decoder = static_cast<H265Decoder *>(handle);
    if (!decoder->worker_)
        return decoder->decode(in, out);
    uint32_t result = KV265_OK;
    // run() returns only after the job has finished, so capturing these locals by reference is
    // sound.
    decoder->worker_->run([&] { result = decoder->decode(in, out); });
    return result;
}

uint32_t H265Decoder::destroy(KV265_HANDLE handle)
{
    if (!handle)
        return KV265_ERR_NULL_ARGUMENT;
    // Lookup and removal are one locked step, so a second delete of the same handle gets the bad
    // handle code.
    if (!registry().remove(handle))
        return KV265_ERR_BAD_HANDLE;
    auto *decoder = static_cast<H265Decoder *>(handle);
    // Copied out first, because params_ and block_ end with the destructor while the free function
    // is still needed.
    const KV265_FreeFxn freeFxn = decoder->params_.FreeFxn;
    const uint32_t channel = decoder->params_.uiChannelID;
    void *block = decoder->block_;
    decoder->~H265Decoder();
    freeFxn(channel, block);
    return KV265_OK;
}

uint32_t H265Decoder::decode(KV265_InArgs *in, KV265_OutArgs *out)
{
    std::memset(out, 0, sizeof *out);
    out->uiChannelID = params_.uiChannelID;
    out->uiDecodeStatus = KV265_NO_PICTURE;
    // The running count is reported even when this call yields no picture.
    out->uiPictureCount = pictureCount_;
    in->uiReserved = 0;
    if (!in->pStream) {
        params_.LogFxn(params_.uiChannelID, KV265_LOG_ERROR,
                       "IHW265D_DecodeFrame : pStream is NULL (%d)\n", 0);
        return KV265_ERR_NO_STREAM;
    }
    // At least one byte must follow the code: 00 00 01 40 passes, 00 00 01 alone does not.
    if (!kvdecode::hasStartCode(in->pStream, in->uiStreamLen)) {
        params_.LogFxn(params_.uiChannelID, KV265_LOG_ERROR,
                       "IHW265D_DecodeFrame : no start code in %d bytes\n",
                       int(in->uiStreamLen));
        return KV265_ERR_NULL_ARGUMENT;
    }
    const auto result = av_.decode(in->pStream, in->uiStreamLen,
                                   static_cast<int64_t>(in->ui64TimeStamp));
    if (result == kvdecode::AvDecoder::Result::Picture) {
        fillPicture(out);
        return KV265_OK;
    }
    if (result == kvdecode::AvDecoder::Result::Error) {
        params_.LogFxn(params_.uiChannelID, KV265_LOG_ERROR,
                       "IHW265D_DecodeFrame : the access unit of %d bytes did not decode\n",
                       int(in->uiStreamLen));
        return KV265_ERR_DECODE;
    }
    // No picture is not a failure: the stream may be holding it back for reordering, and
    // uiDecodeStatus tells the caller.
    return KV265_OK;
}

void H265Decoder::fillPicture(KV265_OutArgs *out)
{
    // The plane pointers handed out belong to av_, and deleting the decoder frees them.
    const AVFrame *frame = av_.picture();
    // Counted before it is reported, so the first picture carries 1.
    ++pictureCount_;
    out->ui64TimeStamp = static_cast<uint64_t>(frame->pts);
    out->uiPictureKind = kvdecode::AvDecoder::pictureKind(frame);
    out->uiDecodeStatus = KV265_PICTURE_OUT;
    out->uiWidth = uint32_t(frame->width);
    out->uiHeight = uint32_t(frame->height);
    out->uiYStride = uint32_t(frame->linesize[0]);
    out->uiUVStride = uint32_t(frame->linesize[1]);
    for (int plane = 0; plane < 3; ++plane)
        out->pucOutYUV[plane] = frame->data[plane];
    out->uiPictureCount = pictureCount_;
    // A constant is enough, since AvDecoder refuses frames that are not 8-bit 4:2:0.
    out->uiBitDepth = 8;
}

} // namespace kv265

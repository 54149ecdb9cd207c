/*
 * Offers each video piece as data type 2 to the live and playback tables; audio is dropped but
 * acknowledged, so callers stop repeating it.
 */
#include "KorvData.h"

#include "PlusCallBack.h"

int CKorvData::OnVideoData(int handle, uint8_t, int64_t, uint32_t, int32_t, const uint8_t *data,
                           int length)
{
    m_dispatcher->OnRealData(handle, 2, data, length, 0);
    m_dispatcher->OnPlayBackData(handle, 2, data, length, 0);
    return 1;
}

int CKorvData::OnAudioData(int, const uint8_t *, int64_t, uint32_t, int32_t, const uint8_t *,
                           int)
{
    return 1;
}

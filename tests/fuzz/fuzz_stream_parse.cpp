// The ONVIF plug-in's stream parser over arbitrary device bytes: cut at start codes, grouped
// into access units, sized from their headers and wrapped as TQAV frames; every built piece is
// read as a callback would read it. Byte 0 picks the size of the deliveries.

#include "KorvData.h"
#include "StreamAnalyzeMap.h"

#include <cstddef>
#include <cstdint>

namespace {

class TouchingListener : public IH264ToKorvListen
{
public:
    int OnVideoData(int, uint8_t, int64_t, uint32_t, int32_t, const uint8_t *data,
                    int length) override
    {
        if (length > 0)
            m_sink = m_sink ^ data[0] ^ data[length - 1];
        return 1;
    }
    int OnAudioData(int, const uint8_t *, int64_t, uint32_t, int32_t, const uint8_t *,
                    int) override
    {
        return 1;
    }

private:
    volatile uint8_t m_sink = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t chunk = size_t(data[0]) * 8 + 1;
    data += 1;
    size -= 1;
    TouchingListener listener;
    CStreamAnalyzeMap registry(&listener);
    registry.CreateStream(1);
    for (size_t at = 0; at < size; at += chunk)
        registry.FeedStream(1, data + at, int(size - at < chunk ? size - at : chunk));
    registry.ReleaseStream(1);
    return 0;
}

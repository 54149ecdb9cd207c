#pragma once

// The listener that hands every piece of every rebuilt frame to the dispatcher.

#include <cstddef>
#include <cstdint>

class PlusCallBack;

class IH264ToKorvListen
{
public:
    virtual ~IH264ToKorvListen() = default;
    // A caller repeats each call until it returns nonzero.
    virtual int OnVideoData(int handle, uint8_t frameRate, int64_t seconds,
                            uint32_t microseconds, int32_t reserved, const uint8_t *data,
                            int length) = 0;
    virtual int OnAudioData(int handle, const uint8_t format[4], int64_t seconds,
                            uint32_t microseconds, int32_t reserved, const uint8_t *data,
                            int length) = 0;
};

class CKorvData : public IH264ToKorvListen
{
public:
    explicit CKorvData(PlusCallBack *dispatcher) : m_dispatcher(dispatcher) {}

    // Offered to both tables: the one that knows the handle delivers.
    int OnVideoData(int handle, uint8_t frameRate, int64_t seconds, uint32_t microseconds,
                    int32_t reserved, const uint8_t *data, int length) override;
    int OnAudioData(int handle, const uint8_t format[4], int64_t seconds,
                    uint32_t microseconds, int32_t reserved, const uint8_t *data,
                    int length) override;

private:
    PlusCallBack *m_dispatcher;
};

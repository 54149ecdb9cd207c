#pragma once

#include "CDevice.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// A network video decoder (device class 2). Its worker frees, one per tick, the decoder-state
// blocks the decoder control handed out more than 5 seconds ago.
class CDecodeDevice : public CDevice
{
public:
    explicit CDecodeDevice(CoreEngine &engine);
    ~CDecodeDevice() override;

    // 0 after a positive login handle, -1 otherwise; a quiet login reads no description.
    int Login(DeviceLoginInfo *login, void *sequence) override;
    int Logout(void *sequence) override;
    int RefreshInfo() override;

    // A transport call with the decoder's login handle. A guarded call is refused with -1
    // without reaching the transport when the decoder is not logged in.
    int Call(bool guarded, const std::function<int(INetBridge &bridge, int handle)> &call);

    // Keeps a decoder-state block of the given kind (1 to 4, allocated with new[]) until it
    // is older than 5 seconds.
    void HandOut(int kind, uint8_t *block);
    int HandOutCount() const;

    // Blocks freed by all decoders so far; for tests.
    static int FreedBlockCount();

    static constexpr int64_t kHandOutSeconds = 5;

protected:
    void running() override;
    lumora::Due NextPass() const override;

private:
    struct HandOutEntry
    {
        int32_t kind;
        int32_t reserved;
        int64_t handedOut;
        uint8_t *block;
    };

    mutable std::mutex m_handOutMutex;
    std::vector<HandOutEntry> m_handOuts;
};

} // namespace engine

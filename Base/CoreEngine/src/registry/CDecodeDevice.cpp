/*
 * Logs a decoder in and out through the shared device code and frees lent blocks after a delay.
 * HandOut stores a block with its time and wakes the worker, NextPass says when the oldest block
 * falls due, and running frees it. Both sides share the list under m_handOutMutex.
 */
#include "CDecodeDevice.h"

#include "EngineRecords.h"
#include "INetBridge.h"

#include "lumora/Clock.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<int> g_freedBlocks{0};
} // namespace

CDecodeDevice::CDecodeDevice(CoreEngine &engine) : CDevice(engine, DEVICE_CLASS_DECODER)
{
    StartWorker();
}

CDecodeDevice::~CDecodeDevice()
{
    // The worker must end first: running uses this class's list and mutex, which are gone once the
    // destructor has finished.
    StopWorker();
    // The application must not use a block after its decoder is gone: free what is left.
    std::lock_guard<std::mutex> lock(m_handOutMutex);
    for (const HandOutEntry &entry : m_handOuts) {
        delete[] entry.block;
        ++g_freedBlocks;
    }
    m_handOuts.clear();
}

int CDecodeDevice::Login(DeviceLoginInfo *login, void *sequence)
{
    return LoginAs(login, sequence, DEVICE_CLASS_DECODER);
}

int CDecodeDevice::Logout(void *sequence)
{
    return DecoderLogout(sequence);
}

int CDecodeDevice::RefreshInfo()
{
    return ReadDescription(nullptr, false);
}

int CDecodeDevice::Call(bool guarded,
                        const std::function<int(INetBridge &bridge, int handle)> &call)
{
    INetBridge *bridge = Bridge();
    const int handle = LoginResult();
    // An unguarded call goes out even with a zero or negative handle; a missing transport refuses
    // both kinds.
    if (!bridge || (guarded && handle <= 0))
        return -1;
    return call(*bridge, handle);
}

void CDecodeDevice::HandOut(int kind, uint8_t *block)
{
    if (!block)
        return;
    {
        std::lock_guard<std::mutex> lock(m_handOutMutex);
        m_handOuts.push_back({kind, 0, lumora::clock().wallSeconds(), block});
    }
    WakeWorker();
}

int CDecodeDevice::HandOutCount() const
{
    std::lock_guard<std::mutex> lock(m_handOutMutex);
    return int(m_handOuts.size());
}

int CDecodeDevice::FreedBlockCount()
{
    return g_freedBlocks.load();
}

lumora::Due CDecodeDevice::NextPass() const
{
    std::lock_guard<std::mutex> lock(m_handOutMutex);
    lumora::Due due = lumora::Due::never();
    // A block goes in the first second more than the hand-out time after it was handed out.
    for (const HandOutEntry &entry : m_handOuts)
        due = due.earliest(lumora::Due::atWallSecond(entry.handedOut + kHandOutSeconds + 1));
    return due;
}

void CDecodeDevice::running()
{
    const int64_t now = lumora::clock().wallSeconds();
    std::lock_guard<std::mutex> lock(m_handOutMutex);
    for (auto it = m_handOuts.begin(); it != m_handOuts.end(); ++it) {
        // A block handed out at second 100 stays at 105 and goes at 106, the second NextPass asks
        // for. The erase invalidates the iterator, so the pass ends here; a further overdue block
        // leaves NextPass with a time already reached.
        if (now - it->handedOut > kHandOutSeconds) {
            delete[] it->block;
            ++g_freedBlocks;
            m_handOuts.erase(it);
            return;
        }
    }
}

} // namespace engine

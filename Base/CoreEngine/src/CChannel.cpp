/*
 * Holds a channel's identity, set once at construction, and the list of windows showing it, which
 * a mutex guards so that several threads can use it.
 */
#include "CChannel.h"

#include "lumora/TextUtil.h"

namespace engine {

CChannel::CChannel(int kind, int channel, const char *deviceId, int stream, int vendorKind)
    : m_kind(kind), m_channel(channel), m_stream(stream), m_vendorKind(vendorKind)
{
    lumora::copyText(m_deviceId, deviceId);
}

CChannel::~CChannel() = default;

void CChannel::AddWindow(int window)
{
    std::lock_guard<std::mutex> lock(m_windowMutex);
    m_windows.append(window);
}

void CChannel::RemoveWindow(int window)
{
    std::lock_guard<std::mutex> lock(m_windowMutex);
    // Drops one entry only, so a window added twice needs two removals.
    m_windows.removeOne(window);
}

bool CChannel::HasWindow(int window) const
{
    std::lock_guard<std::mutex> lock(m_windowMutex);
    return m_windows.contains(window);
}

QList<int> CChannel::Windows() const
{
    std::lock_guard<std::mutex> lock(m_windowMutex);
    // Returns a copy, so callers can loop over it without holding the lock.
    return m_windows;
}

} // namespace engine

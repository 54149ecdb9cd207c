/*
 * Holds what the channel kinds share: an identity set once, the windows played into and the face
 * binding. The windows and the binding each have their own mutex, and readers get copies, so no
 * caller keeps a reference into guarded data.
 */
#include "CChannel.h"

#include "lumora/TextUtil.h"

#include <cstring>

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
    // A window added twice is listed twice, and RemoveWindow takes out one entry per call.
    m_windows.append(window);
}

void CChannel::RemoveWindow(int window)
{
    std::lock_guard<std::mutex> lock(m_windowMutex);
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
    return m_windows;
}

int CChannel::GetFaceBinding(char *libraryText, int *session) const
{
    std::lock_guard<std::mutex> lock(m_faceBindingMutex);
    // Both outputs are optional, but libraryText needs room for the whole 64-byte field.
    if (libraryText)
        std::memcpy(libraryText, m_faceLibrary, sizeof m_faceLibrary);
    if (session)
        *session = m_faceSession;
    return m_faceEnabled;
}

void CChannel::SetFaceBinding(int enabled, const char *libraryText, int session)
{
    std::lock_guard<std::mutex> lock(m_faceBindingMutex);
    m_faceEnabled = enabled;
    lumora::copyText(m_faceLibrary, libraryText ? libraryText : "");
    m_faceSession = session;
}

} // namespace engine

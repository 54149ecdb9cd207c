#pragma once

// The transport's callbacks of a test that plays one live stream into one player port: the data
// goes to the port as the engine feeds it, and is kept to compare with what the window shows.

#include "KorvMPlayer.h"
#include "NetBridgeEvents.h"
#include "nativewindow/VideoSurface.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace testing::portfeed {

inline std::atomic<korv::KorvMPlayer *> g_player{nullptr};
inline std::atomic<int> g_port{-1};
inline std::mutex g_mutex;
inline QByteArray g_received;

inline void onEvent(int kind, int, int, void *data, int64_t, void *)
{
    if (kind != DEVICE_EVENT_REAL_DATA || !data)
        return;
    StreamDataEvent event;
    std::memcpy(&event, data, sizeof event);
    // One stream at a time; its header may arrive before StartRealPlay has returned.
    if (!event.data || event.dataLength <= 0)
        return;
    // As the engine feeds: an idle port decodes the block at once, a busy one copies it.
    if (korv::KorvMPlayer *player = g_player.load())
        player->InputData(g_port, event.data, event.subKind, event.dataLength);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_received.append(reinterpret_cast<const char *>(event.data), event.dataLength);
}
inline void onAlarm(int, int, void *, int, void *) {}
inline void onAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                        void *)
{
}

// A live port shown in one window that the feed above fills while it is open.
class FedPort
{
public:
    FedPort() = default;
    FedPort(const FedPort &) = delete;
    FedPort &operator=(const FedPort &) = delete;
    ~FedPort()
    {
        stopFeed();
        if (m_port >= 0) {
            m_player.Stop(m_port);
            m_player.CloseStream(m_port);
            m_player.FreePort(m_port);
        }
    }

    // Whether the player made, opened and started the port and the feed now goes to it.
    bool open(int streamType, const nativewindow::VideoSurface &surface)
    {
        if (m_player.Initialize() == 0)
            return false;
        m_port = m_player.GetPort(streamType, 0, 0, 0);
        if (m_port < 0 || m_player.OpenStream(m_port, KORV_STREAM_LIVE, 2 * 1024 * 1024, 2) == 0
            || m_player.Play(m_port, surface.handle(), 0) == 0)
            return false;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_received.clear();
        }
        g_port = m_port;
        g_player = &m_player;
        return true;
    }
    // Stops feeding the port; returns everything the stream carried.
    QByteArray stopFeed()
    {
        if (g_player.load() == &m_player)
            g_player = nullptr;
        std::lock_guard<std::mutex> lock(g_mutex);
        return g_received;
    }

private:
    korv::KorvMPlayer m_player;
    int m_port = -1;
};

} // namespace testing::portfeed

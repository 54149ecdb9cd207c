#pragma once

// The transport's callbacks of a test that plays one live stream into one player port: the data
// goes to the port as the engine feeds it, and is kept to compare with what the window shows.

#include "KorvMPlayer.h"
#include "NetBridgeEvents.h"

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
    // As the engine feeds: the player copies the bytes and returns at once.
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

} // namespace testing::portfeed

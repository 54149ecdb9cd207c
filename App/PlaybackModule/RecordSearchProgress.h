#pragma once

#include <cstdint>

// When the playback page's busy indicator goes: the device search counts its channels, and
// only a channel's final (empty) reply lowers the count. A search that hears nothing for
// kStallMs gives up waiting, so that one lost reply cannot leave the application-modal
// indicator up. Times are the shared clock's monotonic milliseconds.
class RecordSearchProgress
{
public:
    static constexpr int64_t kStallMs = 60000;

    // A search of that many channels starts (a plan-view search passes 0).
    void begin(int channels, int64_t nowMs);
    // A reply page arrived: the search is alive.
    void page(int64_t nowMs);
    // A final reply arrived; true when the indicator is to hide (the count reached 0).
    bool finish(int64_t nowMs);
    // True once, when a running search has heard nothing for kStallMs: the count goes to 0.
    bool stalled(int64_t nowMs);
    // The outstanding count goes to 0; the indicator stays as it is.
    void forget() { m_pending = 0; }

    int pending() const { return m_pending; }
    bool running() const { return m_running; }

private:
    int m_pending = 0;
    bool m_running = false;
    int64_t m_lastReplyMs = 0;
};

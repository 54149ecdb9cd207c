#pragma once

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace engine {

// What the transport delivers for a handle that its start call has not yet given to the
// engine. A device SDK may call back with a new stream's header, data and positions before the
// call that made the handle returns; an event of an unknown handle is kept while any start is
// under way, and the channel that takes the handle is given what was kept, in order, before
// any later event of that handle.
class StreamOpenGate
{
public:
    // The handle spaces: live play handles, playback and download handles, talk handles.
    enum Family { Live, Playback, Talk };

    // One kept event, with copies of the bytes it pointed at.
    struct Event
    {
        int kind = 0;       // the transport's event kind
        int handle = 0;
        int value = 0;      // stream data: the part (1 header, 2 data); positions: percent
        int64_t length = 0; // the event's length argument as it came
        QByteArray data;
    };

    // Whether a channel holds the handle; and where kept events
    // go once their handle is taken. Both are set once, before the transport starts.
    using Known = std::function<bool(Family family, int handle)>;
    using Deliver = std::function<void(const Event &event)>;
    void SetHandlers(Known known, Deliver deliver);

    // One start call under way: from before the transport is asked until the channel holds
    // its handle (Claim) or the start failed. Events kept for no claimed handle are dropped
    // when the last start ends.
    class Opening
    {
    public:
        explicit Opening(StreamOpenGate &gate);
        ~Opening();
        Opening(const Opening &) = delete;
        Opening &operator=(const Opening &) = delete;
        // The channel holds the handle now: what was kept for it is delivered on this thread.
        void Claim(Family family, int handle);

    private:
        StreamOpenGate &m_gate;
    };

    // On the transport's threads: true when the event was kept for a start under way.
    bool KeepDeviceEvent(int kind, const void *block, int64_t length);

private:
    struct Held
    {
        std::deque<Event> events;
        size_t bytes = 0;
        bool draining = false;
        size_t dropped = 0; // events past the bound, told once the hold ends
    };
    using Key = std::pair<int, int>;

    // Under the mutex, for an event whose handle is held or unknown while a start is under way;
    // the bytes are copied only when the event is kept.
    bool KeepLocked(Family family, Event &&event, const uint8_t *bytes, int32_t size);
    void Claim(Family family, int handle);
    void EndOpening();

    std::mutex m_mutex;
    Known m_known;
    Deliver m_deliver;
    int m_opening = 0;
    std::map<Key, Held> m_held;
};

} // namespace engine

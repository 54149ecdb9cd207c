/*
 * Keeps stream events that arrive before the start call that made their handle has returned, and
 * hands them over in order once the handle is claimed. KeepDeviceEvent decodes an event on the
 * calling thread and, through KeepLocked, queues a copy under its family and handle. Claim drains
 * that queue through the deliver handler, and the end of the last Opening discards what nobody
 * claimed. One mutex guards the queues and the count of starts under way; it is released around
 * each delivery.
 */
#include "StreamOpenGate.h"

#include "NetBridgeEvents.h"

#include <QDebug>

#include <cstring>
#include <vector>

namespace engine {

namespace {

// A start call returns long before a stream could send this much; more is no stream's start.
constexpr size_t kMaxHeldBytes = 16u << 20;
// The byte bound holds per handle, so 64 handles can together hold up to 64 x 16 MiB = 1 GiB.
constexpr size_t kMaxHeldHandles = 64;

} // namespace

void StreamOpenGate::SetHandlers(Known known, Deliver deliver)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_known = std::move(known);
    m_deliver = std::move(deliver);
}

StreamOpenGate::Opening::Opening(StreamOpenGate &gate) : m_gate(gate)
{
    std::lock_guard<std::mutex> lock(m_gate.m_mutex);
    ++m_gate.m_opening;
}

StreamOpenGate::Opening::~Opening()
{
    m_gate.EndOpening();
}

void StreamOpenGate::Opening::Claim(Family family, int handle)
{
    m_gate.Claim(family, handle);
}

namespace {

void tellDroppedPastBound(int handle, size_t dropped)
{
    if (dropped > 0)
        qDebug("----StreamOpenGate---- handle %d held too much before its start returned: %zu "
               "events were dropped",
               handle, dropped);
}

} // namespace

void StreamOpenGate::EndOpening()
{
    size_t dropped = 0;
    std::vector<std::pair<int, size_t>> pastBound;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_opening > 0)
            return;
        for (auto it = m_held.begin(); it != m_held.end();) {
            // Claim looks a draining entry up again after each delivery without checking that it
            // exists, so it must stay here; Claim erases it itself.
            if (it->second.draining) {
                ++it;
                continue;
            }
            dropped += it->second.events.size();
            if (it->second.dropped > 0)
                pastBound.emplace_back(it->first.second, it->second.dropped);
            it = m_held.erase(it);
        }
    }
    for (const auto &handle : pastBound)
        tellDroppedPastBound(handle.first, handle.second);
    if (dropped > 0)
        qDebug("----StreamOpenGate---- %zu events of handles no start took dropped", dropped);
}

bool StreamOpenGate::KeepLocked(Family family, Event &&event, const uint8_t *bytes,
                                int32_t size)
{
    const Key key(int(family), event.handle);
    auto found = m_held.find(key);
    if (found == m_held.end()) {
        // Only an event that would open a new hold is refused here; handles already held keep
        // queueing.
        if (m_held.size() >= kMaxHeldHandles)
            return false;
        found = m_held.emplace(key, Held()).first;
    }
    Held &held = found->second;
    const size_t length = bytes && size > 0 ? size_t(size) : 0;
    // Told once, when the hold ends: a stream past the bound sends thousands of events.
    if (held.bytes + length > kMaxHeldBytes) {
        ++held.dropped;
        // Still true: the event belongs to this hold, and false would report it as not taken.
        return true;
    }
    if (length > 0)
        event.data = QByteArray(reinterpret_cast<const char *>(bytes), int(length));
    held.bytes += length;
    held.events.push_back(std::move(event));
    return true;
}

bool StreamOpenGate::KeepDeviceEvent(int kind, const void *block, int64_t length)
{
    if (!block)
        return false;
    Family family;
    Event event;
    event.kind = kind;
    event.length = length;
    const uint8_t *bytes = nullptr;
    int32_t size = 0;
    switch (kind) {
    case DEVICE_EVENT_REAL_DATA:
    case DEVICE_EVENT_PLAYBACK_DATA: {
        StreamDataEvent data;
        std::memcpy(&data, block, sizeof data);
        family = kind == DEVICE_EVENT_REAL_DATA ? Live : Playback;
        event.handle = data.playHandle;
        event.value = data.subKind;
        bytes = data.data;
        size = data.dataLength;
        break;
    }
    case DEVICE_EVENT_PLAYBACK_POS: {
        StreamPositionEvent position;
        std::memcpy(&position, block, sizeof position);
        family = Playback;
        event.handle = position.playHandle;
        event.value = position.position;
        break;
    }
    case DEVICE_EVENT_TALK_DATA: {
        TalkDataEvent talk;
        std::memcpy(&talk, block, sizeof talk);
        family = Talk;
        event.handle = talk.talkHandle;
        bytes = talk.data;
        size = talk.dataLength;
        break;
    }
    default:
        return false;
    }
    // The checks and the queueing share one lock, so Claim cannot finish and erase the hold
    // between them.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_opening <= 0 && m_held.empty())
        return false;
    const Key key(int(family), event.handle);
    // An existing hold takes the event even if a channel already has the handle, because earlier
    // events may still be waiting in it. A new hold needs a start under way, a positive handle and
    // a handler that does not know it. That handler runs with the mutex held, so it must not call
    // back into the gate.
    if (m_held.find(key) == m_held.end()
        && (m_opening <= 0 || event.handle <= 0 || !m_known || m_known(family, event.handle)))
        return false;
    return KeepLocked(family, std::move(event), bytes, size);
}

void StreamOpenGate::Claim(Family family, int handle)
{
    const Key key(int(family), handle);
    std::unique_lock<std::mutex> lock(m_mutex);
    auto found = m_held.find(key);
    if (found == m_held.end())
        return;
    // Events that come while the kept ones are handed on queue behind them.
    found->second.draining = true;
    const Deliver deliver = m_deliver;
    for (;;) {
        found = m_held.find(key);
        // Finding the queue empty and erasing the hold happen under one lock, so no event can slip
        // in between and be lost.
        if (found->second.events.empty()) {
            const size_t dropped = found->second.dropped;
            m_held.erase(found);
            lock.unlock();
            tellDroppedPastBound(handle, dropped);
            return;
        }
        Event event = std::move(found->second.events.front());
        found->second.events.pop_front();
        found->second.bytes -= size_t(event.data.size());
        // Delivery runs unlocked, so transport threads can go on queueing for this handle
        // meanwhile.
        lock.unlock();
        if (deliver)
            deliver(event);
        lock.lock();
    }
}

} // namespace engine

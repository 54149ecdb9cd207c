#pragma once

// What the tests of the face-server connection's lifetimes share: a face server with one user,
// the guard, and callbacks that take nothing.

#include "FaceServerThread.h"

#include "lumora/Clock.h"

#include <QList>

#include <cstdint>

namespace facetest {

constexpr char kGuardConfig[] = R"({
    "users": [
        {"user_id": "7", "username": "guard", "password": "guard-pass", "role": "admin",
         "api_key": "k7", "api_secret": "s7"}
    ],
    "persons": [
        {"person_id": "101", "person_name": "Alice", "faces": [{"face_id": "1001", "seed": 11}]}
    ]
})";

inline void ignoreEvent(int, int, int, void *, int64_t, void *) {}
inline void ignoreAlarm(int, int, void *, int, void *) {}
inline void ignoreAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                            intptr_t, void *)
{
}

// The guard's server on a free port, or null with the error.
inline facesim::FaceServerThread *startGuardServer(QString *error)
{
    auto *server = new facesim::FaceServerThread;
    if (!server->startWith(kGuardConfig, error)) {
        delete server;
        return nullptr;
    }
    return server;
}

// A manual clock installed for one test case whose clock object outlives it: the connection's
// threads read the clock until cleanup() has stopped them, after the case's scope has ended.
// The clocks are kept for the whole process, reachable, so nothing reads a freed one.
class LastingManualClock
{
public:
    LastingManualClock()
        : m_clock(keep(new lumora::ManualClock)), m_previous(lumora::setClock(m_clock))
    {
    }
    ~LastingManualClock() { lumora::setClock(m_previous); }
    LastingManualClock(const LastingManualClock &) = delete;
    LastingManualClock &operator=(const LastingManualClock &) = delete;

    lumora::ManualClock &operator*() { return *m_clock; }
    lumora::ManualClock *operator->() { return m_clock; }

private:
    static lumora::ManualClock *keep(lumora::ManualClock *clock)
    {
        static auto *kept = new QList<lumora::ManualClock *>;
        kept->append(clock);
        return clock;
    }

    lumora::ManualClock *m_clock;
    lumora::Clock *m_previous;
};

} // namespace facetest

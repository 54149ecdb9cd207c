#pragma once

// What the tests of the face-server connection's lifetimes share: a face server with one user,
// the guard, and callbacks that take nothing.

#include "FaceServerThread.h"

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

} // namespace facetest

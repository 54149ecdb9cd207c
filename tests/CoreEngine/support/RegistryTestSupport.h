#pragma once

// Requests and look-ups shared by the device-registry tests.

#include "EngineFixture.h"

#include "lumora/TextUtil.h"

#include <QList>

#include <cstring>

// A login (401) or modify (402) request for a device at 127.0.0.1.
inline Korv_Proto_t loginRequest(int id, const char *deviceId, int port, const char *user,
                                 const char *password, int deviceClass = 1, int quiet = 0,
                                 int mode = 1)
{
    Korv_Proto_t request = makeRequest(id, 0x4242);
    request.result = mode;
    request.count = port;
    request.param1 = VENDOR_HIK;
    request.param2 = deviceClass;
    request.param3 = quiet;
    lumora::copyText(request.text1, "127.0.0.1");
    const size_t userLength = std::strlen(user);
    std::memcpy(request.text2, user, userLength);
    lumora::copyText(request.text2 + userLength + 1, sizeof request.text2 - userLength - 1,
                     password);
    lumora::copyText(request.text3, deviceId);
    return request;
}

inline Korv_Proto_t deviceRequest(int id, const char *deviceId)
{
    Korv_Proto_t request = makeRequest(id, 0x77);
    lumora::copyText(request.text1, deviceId);
    return request;
}

// What the callback saw with this id, oldest first.
inline QList<EngineMessage> recordsOf(const DeliveryLog &log, int id)
{
    QList<EngineMessage> found;
    for (const Delivered &delivered : log.records()) {
        if (delivered.record.proto.id == id)
            found << delivered.record;
    }
    return found;
}

// The records of an id delivered on the calling thread from the skip-th record on: the
// replies to its synchronous posts, apart from events the output thread delivers meanwhile.
inline QList<EngineMessage> repliesOnThisThread(const DeliveryLog &log, int id, int skip)
{
    QList<EngineMessage> found;
    const QList<Delivered> records = log.records();
    for (int i = skip; i < records.size(); ++i) {
        if (records[i].record.proto.id == id && records[i].thread == QThread::currentThreadId())
            found << records[i].record;
    }
    return found;
}

// The reply to a request posted synchronously on the calling thread; an empty record when the
// post was refused or brought no single reply.
inline EngineMessage syncReply(engine::CoreEngine &engine, const DeliveryLog &log,
                               const Korv_Proto_t &request)
{
    const int before = log.size();
    if (engine.PostRequest(&request, 1) != 0)
        return {};
    const QList<EngineMessage> replies = repliesOnThisThread(log, request.id, before);
    return replies.size() == 1 ? replies.last() : EngineMessage{};
}

// The device's online flag, -1 when the registry does not know it.
inline int onlineFlag(engine::CoreEngine &engine, const char *deviceId)
{
    int online = -1, live = -1, playback = -1, recording = -1, talking = -1;
    if (engine.GetDeviceState(deviceId, &online, &live, &playback, &recording, &talking) != 0)
        return -1;
    return online;
}

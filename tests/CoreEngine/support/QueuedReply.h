#pragma once

// The reply to a request of a module that always answers through the output queue.

#include "EngineFixture.h"

#include <QtTest>

// Posts the request tagged with `value` and waits for the reply of that id and value; an empty
// record (id 0) when none came.
inline EngineMessage postAndAwait(ICoreEngine &engine, const DeliveryLog &log,
                                  Korv_Proto_t request, intptr_t value, int timeoutMs = 5000)
{
    request.value = value;
    if (engine.PostRequest(&request, 1) != 0)
        return {};
    EngineMessage found{};
    auto arrived = [&] {
        for (const Delivered &delivered : log.records()) {
            if (delivered.record.proto.id == request.id
                && delivered.record.proto.value == value) {
                found = delivered.record;
                return true;
            }
        }
        return false;
    };
    return QTest::qWaitFor(arrived, timeoutMs) ? found : EngineMessage{};
}

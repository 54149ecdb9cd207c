#pragma once

// Synchronous face-module requests shared by the face tests.

#include "RegistryTestSupport.h"

// Posts synchronously and answers the reply of that id delivered on this thread.
inline EngineMessage postFace(engine::CoreEngine &engine, const DeliveryLog &log,
                              const Korv_Proto_t &request)
{
    const int before = log.size();
    engine.PostRequest(&request, 1);
    const QList<EngineMessage> replies = repliesOnThisThread(log, request.id, before);
    EngineMessage none{};
    none.proto.result = 1;
    return replies.isEmpty() ? none : replies.last();
}

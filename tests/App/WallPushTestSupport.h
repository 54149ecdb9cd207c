#pragma once

// What the video-wall push tests share: the requests the push thread posted to the fake engine
// and the decoder's replies to them.

#include "RegistryTestSupport.h"

#include "EngineProto.h"
#include "Managers/TvWallPushLinkAlarmThread.h"

#include <vector>

namespace pushtest {

inline intptr_t tagOf(const TvWallPushLinkAlarmThread *thread)
{
    return reinterpret_cast<intptr_t>(thread);
}

// The posted records of that id (and operation, unless -1), oldest first.
inline std::vector<Korv_Proto_t> postedOf(int id, int operation = -1)
{
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : registrytest::engine()->posted()) {
        if (r.id == id && (operation < 0 || r.result == operation))
            out.push_back(r);
    }
    return out;
}

inline std::vector<Korv_Proto_t> opens()
{
    return postedOf(LOT_Decode_OpenDecodeWindow, 1);
}

inline std::vector<Korv_Proto_t> closes()
{
    return postedOf(LOT_Decode_OpenDecodeWindow, 2);
}

inline std::vector<Korv_Proto_t> plays()
{
    return postedOf(LOT_Decode_ControlDecodeWinPlay);
}

// The decoder's reply to a window or play request, as the engine shapes it.
inline Korv_Proto_t replyTo(const Korv_Proto_t &request, int result, int window)
{
    Korv_Proto_t r = request;
    r.result = result;
    r.count = request.result;
    if (request.id == LOT_Decode_OpenDecodeWindow)
        r.param2 = window;
    return r;
}

// Answers every open request with the next window number from `window` on, and every play
// request with success (their blocks come back with the replies); close requests carry no
// block and stay unanswered. The requests are forgotten.
inline void answerAll(int window = 1025)
{
    for (const Korv_Proto_t &r : opens())
        registrytest::deliver(replyTo(r, 0, window++));
    for (const Korv_Proto_t &r : plays())
        registrytest::deliver(replyTo(r, 0, 0));
    registrytest::engine()->clearPosted();
}

// A successful close reply for that window of the request's decoder and screen.
inline void answerClose(const Korv_Proto_t &close)
{
    registrytest::deliver(replyTo(close, 0, close.param2));
}

} // namespace pushtest

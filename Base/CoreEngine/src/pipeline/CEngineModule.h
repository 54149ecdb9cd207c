#pragma once

#include "CMsgQueue.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace engine {

class CoreEngine;

// One of the engine's eight modules. Modules never run their queue thread: the stop flag is
// set from construction, so every record offered to a module is handled at once, on the
// thread that offers it.
class CEngineModule : public CMsgReceiver
{
public:
    using TestHandler = std::function<int(CoreEngine &engine, const EngineMessage &record)>;

    CEngineModule(CoreEngine &engine, int number);

    int Number() const { return m_number; }
    CoreEngine &Engine() const { return m_engine; }

    // Start and stop hooks called by the engine's Init and Uninit.
    virtual int OnStart() { return 0; }
    virtual int OnStop() { return 0; }

    // The transport's device events, fanned out by the engine (on the transport's threads).
    virtual void OnDeviceEvent(int kind, int count, int reserved, void *data, int64_t length);

    // The sync flag of a reply: the data centre, alarm, face-compare and decoder modules
    // echo the request's, so a synchronous request is answered on the posting thread; the
    // others always reply through the output queue.
    static int32_t ReplySync(int module, int32_t requestSync);

    // Builds the reply to a request (id and value copied, target the request's source,
    // source the request's target) and sends it. Fields beyond the result are set by
    // `fill` before sending.
    int Reply(const EngineMessage &request, int32_t result,
              const std::function<void(Korv_Proto_t &)> &fill = {});

    // Test seam: a handler that takes the module's place for every record offered to it.
    void SetTestHandler(TestHandler handler);

protected:
    // The module's own message switch: handles its ids, ignores the rest (returns -1).
    virtual int HandleMessage(EngineMessage &record);

private:
    int OnMessage(EngineMessage &record) final;

    CoreEngine &m_engine;
    const int m_number;
    std::mutex m_testMutex;
    TestHandler m_testHandler;
};

} // namespace engine

/*
 * Handles every record offered to a module at once, on the offering thread, because the
 * constructor sets the stop flag that makes PostRecord call OnMessage directly. OnMessage prefers
 * a test handler over the module's own HandleMessage, and Reply sends answers back through the
 * engine.
 */
#include "CEngineModule.h"

#include "CoreEngine.h"

namespace engine {

CEngineModule::CEngineModule(CoreEngine &engine, int number) : m_engine(engine), m_number(number)
{
    SetStopFlag();
}

void CEngineModule::OnDeviceEvent(int, int, int, void *, int64_t)
{
}

void CEngineModule::SetTestHandler(TestHandler handler)
{
    std::lock_guard<std::mutex> lock(m_testMutex);
    m_testHandler = std::move(handler);
}

int32_t CEngineModule::ReplySync(int module, int32_t requestSync)
{
    switch (module) {
    case ENGINE_MODULE_DATA_CENTER:
    case ENGINE_MODULE_ALARM:
    case ENGINE_MODULE_FACE_COMPARE:
    case ENGINE_MODULE_DECODER:
        return requestSync;
    default:
        return 0;
    }
}

int CEngineModule::Reply(const EngineMessage &request, int32_t result,
                         const std::function<void(Korv_Proto_t &)> &fill)
{
    EngineMessage reply{};
    CoreEngine::MakeReply(reply, request.proto.id, request.proto.value, result, request.source,
                          request.target, ReplySync(m_number, request.sync));
    // Runs after MakeReply, so whatever it sets overrides the copied fields.
    if (fill)
        fill(reply.proto);
    return m_engine.SendReply(reply);
}

int CEngineModule::HandleMessage(EngineMessage &)
{
    return -1;
}

int CEngineModule::OnMessage(EngineMessage &record)
{
    TestHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_testMutex);
        // Copied under the lock and called outside it, so a handler may itself call SetTestHandler
        // without a deadlock.
        handler = m_testHandler;
    }
    if (handler)
        return handler(m_engine, record);
    return HandleMessage(record);
}

} // namespace engine

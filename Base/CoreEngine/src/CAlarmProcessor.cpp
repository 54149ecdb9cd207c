#include "CAlarmProcessor.h"

namespace engine {

CAlarmProcessor::CAlarmProcessor(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_ALARM)
{
}

} // namespace engine

namespace engine {

// Until alarm channels exist, alarm records find no channel and are dropped.

void CAlarmProcessor::OnDeviceAlarm(int, int, void *, int)
{
}

void CAlarmProcessor::OnAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                  intptr_t)
{
}

int CAlarmProcessor::PauseAlarmVideo(const char *, int, int *)
{
    return -1;
}

int CAlarmProcessor::GetPlayState(int, int *, int *)
{
    return -1;
}

} // namespace engine

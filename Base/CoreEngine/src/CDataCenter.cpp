#include "CDataCenter.h"

namespace engine {

// Until devices are registered every look-up finds nothing, which each operation answers
// with -1.

CDataCenter::CDataCenter(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_DATA_CENTER)
{
}

int CDataCenter::GetDeviceState(const char *, int *, int *, int *, int *, int *) { return -1; }
int CDataCenter::GetChannelState(const char *, int, int, int *, int *, int *, int *)
{
    return -1;
}
bool CDataCenter::AnyTalkChannel() { return false; }
int CDataCenter::SetNvrConfig(const char *, void *) { return -1; }
int CDataCenter::CreateNvrUser(const char *, void *) { return -1; }
int CDataCenter::SetAlarmVideoLocalAbility(const char *, int) { return -1; }

} // namespace engine

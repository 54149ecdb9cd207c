#include "brqnet.h"

#include "SdkCore.h"

using brqnet::SdkCore;

BRQNET_API int BRQNET_Init(const int32_t *config, BRQNET_MessageCallback onMessage,
                           BRQNET_MessageCallback onMessage2,
                           BRQNET_AlarmDataCallback onAlarmData)
{
    return SdkCore::instance().init(config, onMessage, onMessage2, onAlarmData);
}

BRQNET_API int BRQNET_SetCallBack(BRQNET_StatusCallback onStatus, intptr_t user)
{
    return SdkCore::instance().setStatusCallback(onStatus, user);
}

BRQNET_API void BRQNET_CleanUp()
{
    SdkCore::instance().cleanUp();
}

#pragma once

#include "CEngineModule.h"
#include "IFaceCameraFinder.h"

namespace engine {

// Face servers and face libraries (module 10); also handles 806 and 808 of the alarm range.
class CFaceCompare : public CEngineModule, public IFaceCameraFinder
{
public:
    explicit CFaceCompare(CoreEngine &engine);

    int FindCameraOfServerDevice(const char *deviceId, char *address, int *port, int *stream,
                                 int *channel) override;
};

} // namespace engine

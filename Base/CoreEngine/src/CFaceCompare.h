#pragma once

#include "CEngineModule.h"

namespace engine {

// Face servers and face libraries (module 10); also handles 806 and 808 of the alarm range.
class CFaceCompare : public CEngineModule
{
public:
    explicit CFaceCompare(CoreEngine &engine);
};

} // namespace engine

#pragma once

#include "CEngineModule.h"

namespace engine {

// PTZ commands (module 6).
class CPTZProcessor : public CEngineModule
{
public:
    explicit CPTZProcessor(CoreEngine &engine);
};

} // namespace engine

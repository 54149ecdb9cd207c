#pragma once

#include "CEngineModule.h"

namespace engine {

// Two-way audio with devices (module 7).
class CVoiceTalkProcessor : public CEngineModule
{
public:
    explicit CVoiceTalkProcessor(CoreEngine &engine);
};

} // namespace engine

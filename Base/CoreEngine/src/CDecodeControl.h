#pragma once

#include "CEngineModule.h"

namespace engine {

// Decoder devices and video-wall control (module 11).
class CDecodeControl : public CEngineModule
{
public:
    explicit CDecodeControl(CoreEngine &engine);
};

} // namespace engine

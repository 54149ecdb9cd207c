/*
 * Ties the decoder module to its engine under module id ENGINE_MODULE_DECODER.
 */
#include "CDecodeControl.h"

namespace engine {

CDecodeControl::CDecodeControl(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_DECODER)
{
}

} // namespace engine

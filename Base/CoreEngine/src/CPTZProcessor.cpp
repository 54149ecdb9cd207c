/*
 * Ties the PTZ module to its engine under module id ENGINE_MODULE_PTZ.
 */
#include "CPTZProcessor.h"

namespace engine {

CPTZProcessor::CPTZProcessor(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_PTZ)
{
}

} // namespace engine

#include "CFaceCompare.h"

namespace engine {

CFaceCompare::CFaceCompare(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_FACE_COMPARE)
{
}

} // namespace engine

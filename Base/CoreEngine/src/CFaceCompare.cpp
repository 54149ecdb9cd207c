#include "CFaceCompare.h"

namespace engine {

CFaceCompare::CFaceCompare(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_FACE_COMPARE)
{
}

// No face-server users yet, so no camera is known.
int CFaceCompare::FindCameraOfServerDevice(const char *, char *, int *, int *, int *)
{
    return -1;
}

} // namespace engine

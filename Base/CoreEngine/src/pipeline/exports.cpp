/*
 * Exports the engine's creation, null when its memory cannot be allocated, and its deletion;
 * library init and uninit only return 0.
 */
#include "CoreEngine.h"

#include <new>

COREENGINE_API int InitCoreEngine()
{
    return 0;
}

COREENGINE_API ICoreEngine *CreateCoreEngine()
{
    return new (std::nothrow) engine::CoreEngine;
}

COREENGINE_API int DestroyCoreEngine(ICoreEngine *engine)
{
    delete engine;
    return 0;
}

COREENGINE_API int UninitCoreEngine()
{
    return 0;
}

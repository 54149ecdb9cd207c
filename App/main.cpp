/*
 * Registers the core engine's four entry points as the engine factory before lumoraMain takes over
 * and supplies the exit code.
 */
#include "CCommon.h"
#include "ICoreEngine.h"
#include "ProcessEntry.h"

int main(int argc, char **argv)
{
    CCommon::EngineFactory engine;
    engine.init = InitCoreEngine;
    engine.create = CreateCoreEngine;
    engine.destroy = DestroyCoreEngine;
    engine.uninit = UninitCoreEngine;
    CCommon::setEngineFactory(engine);
    return lumoraMain(argc, argv);
}

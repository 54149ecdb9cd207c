/*
 * Creates and destroys bridge objects; the library-wide init and uninit calls simply return 0.
 */
#include "NetBridge.h"

NETBRIDGE_API int InitNetBridge()
{
    return 0;
}

NETBRIDGE_API INetBridge *CreateNetBridge()
{
    return new netbridge::NetBridge;
}

NETBRIDGE_API int DestroyNetBridge(INetBridge *bridge)
{
    // Null is accepted, as delete ignores it. Uninit is not called here.
    delete bridge;
    return 0;
}

NETBRIDGE_API int UninitNetBridge()
{
    return 0;
}

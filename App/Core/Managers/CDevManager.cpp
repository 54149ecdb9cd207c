#include "CDevManager.h"

CDevManager *CDevManager::instance()
{
    static CDevManager *registry = new CDevManager;
    return registry;
}

CDevManager::CDevManager() = default;

void CDevManager::getDeviceMap(QMap<int, DeviceInfo> &out)
{
    QReadLocker lock(&deviceLock);
    out = m_devices;
}

#pragma once

// Shared by the playback tests that record the simulated site's camera "cam-gate": the real
// engine behind the facade with the camera stored, registered and logged in, and the pictures
// of the camera's small clip to compare shown frames with.

#include "ClipPictures.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "Database/SqlDeviceDatabase.h"
#include "Managers/CDevManager.h"

#include <QtTest>

namespace sitecamera {

// False when the engine does not start or the camera does not come online.
inline bool loginCamera(testing::SiteFixture &site, int deviceId, DeviceInfo *camera)
{
    registrytest::installRealEngine();
    CDevManager::setLogoutPauseMs(0);
    if (!CCommon::instance()->engine())
        return false;
    SqlDeviceDatabase::release();
    registrytest::removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
    *camera = registrytest::siteDevice(deviceId, QStringLiteral("cam-gate"),
                                       site.port("cam-gate"), QStringLiteral("cam-pw"));
    SqlDeviceDatabase::instance()->addDevice(*camera);
    CDevManager *registry = CDevManager::instance();
    registry->SlotLoginTimer();
    return QTest::qWaitFor([registry, deviceId] {
        registrytest::drainNotices();
        return registry->isDeviceOnline(deviceId);
    }, 20000);
}

inline QList<QByteArray> clipPictures()
{
    devsim::ClipSpec spec;
    devsim::ClipSpec::parse("h264:320x180:25", spec);
    return testing::clipPictures(spec);
}

} // namespace sitecamera

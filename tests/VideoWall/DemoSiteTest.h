#pragma once

// Shared by the devsim tests over the demo site: devsim on free ports behind the real engine,
// message boxes recorded and an empty device store.

#include "WallScreenTest.h"

#include "SiteFixture.h"

#include "Database/SqlDeviceDatabase.h"

namespace wallscreentest {

// False, with site.error saying why, when devsim or the engine did not start.
inline bool startDemoSite(testing::SiteFixture &site, const char *sourceDir)
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
    qputenv("LUMORA_SOURCE_DIR", sourceDir);
    if (!site.startDemo())
        return false;
    registrytest::installRealEngine();
    CDevManager::setLogoutPauseMs(0);
    if (!CCommon::instance()->engine()) {
        site.error = QStringLiteral("the engine did not start");
        return false;
    }
    hookMessageBox();
    SqlDeviceDatabase::release();
    registrytest::removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
    return true;
}

} // namespace wallscreentest

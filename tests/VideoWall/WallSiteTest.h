/*
 * Brings up a simulated site for tests that need the real engine instead of the fake one. The
 * simulator starts first and assigns the ports; the devices then go into an emptied device
 * database, from which the registry loads them and logs in. Success means both decoders came
 * online; the camera is registered too, but its login is not waited for.
 */
#pragma once

// The devsim tests' site: a camera, a scene decoder "wall" and a split-mode decoder "split"
// served by devsim, registered over the real engine and logged in.

#include "WallScreenTest.h"

#include "SiteFixture.h"

#include "Database/SqlDeviceDatabase.h"

namespace wallscreentest {

// Chosen by the test: the same ids are stored in the database and later asked for in the registry,
// so they must differ.
struct SiteIds
{
    int camera;
    int wall;
    int split;
};

// Starts the site with `wallExtra` in the wall decoder's entry and waits for both decoders.
inline bool startDecoderSite(testing::SiteFixture &site, const SiteIds &ids,
                             const QByteArray &wallExtra, DeviceInfo *camera)
{
    // Both limits are in the environment before the site and the engine start.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
    if (!site.start(testing::siteJson(
            testing::deviceJson("cam", "cam-pw") + ","
            + testing::deviceJson("wall", "wall-pw",
                                  QByteArray(",\"class\":\"decoder\",\"model\":\"VDU4470\""
                                             + wallExtra).constData()) + ","
            + testing::deviceJson("split", "split-pw",
                                  ",\"class\":\"decoder\",\"model\":\"KV_VDU_5810\","
                                  "\"outputs\":1"))))
        return false;
    // Has to precede the engine() check below, which ends the set-up early when there is no engine
    // to log in with.
    registrytest::installRealEngine();
    CDevManager::setLogoutPauseMs(0);
    if (!CCommon::instance()->engine())
        return false;
    WallRequesters::instance();
    // The open database is let go before its file is removed, so the next instance() starts
    // without devices of an earlier test.
    SqlDeviceDatabase::release();
    registrytest::removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
    *camera = registrytest::siteDevice(ids.camera, QStringLiteral("Cam"), site.port("cam"),
                                       QStringLiteral("cam-pw"));
    SqlDeviceDatabase::instance()->addDevice(*camera);
    SqlDeviceDatabase::instance()->addDevice(registrytest::siteDevice(
        ids.wall, QStringLiteral("Wall"), site.port("wall"), QStringLiteral("wall-pw"),
        QStringLiteral("VDU4470")));
    SqlDeviceDatabase::instance()->addDevice(registrytest::siteDevice(
        ids.split, QStringLiteral("Split"), site.port("split"), QStringLiteral("split-pw"),
        QStringLiteral("KV_VDU_5810")));
    CDevManager *registry = CDevManager::instance();
    // Only devices stored by now are loaded; the login round is then started by hand rather than
    // left to its timer.
    registry->loadFromDatabase();
    registry->SlotLoginTimer();
    return QTest::qWaitFor(
        [&] {
            // Notices are drained on each poll so that login results can reach the registry; after
            // 20 seconds the wait gives up and returns false.
            registrytest::drainNotices();
            return registry->isDeviceOnline(ids.wall) && registry->isDeviceOnline(ids.split);
        },
        20000);
}

} // namespace wallscreentest

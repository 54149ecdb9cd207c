#pragma once

// Shared by the playback page's tests against the simulated site: the notice tick fired until
// a condition holds, the site's recorder "nvr" logged in through the real engine and facade,
// and the page's frame shown.

#include "PlaybackPageTest.h"
#include "SiteFixture.h"

#include "ICoreEngine.h"
#include "RegistryTestSupport.h"

#include <functional>
#include <memory>

namespace playbacktest {

// Fires the facade's notice tick until the condition holds.
inline bool tickUntil(const std::function<bool()> &done, int ms)
{
    return QTest::qWaitFor([&done] {
        CCommon::instance()->onNoticeTimer();
        return done();
    }, ms);
}

// The real engine behind the facade and the site's recorder "nvr" in the registry, logged in;
// false when it does not come online.
inline bool loginSiteRecorder(testing::SiteFixture &site, int deviceId, int group, int channels)
{
    registrytest::installRealEngine();
    CCommon *facade = CCommon::instance();
    if (!facade->engine())
        return false;
    hookMessageBox();
    DeviceInfo recorder = siteDevice(deviceId, QStringLiteral("nvr"), channels);
    recorder.port = site.port("nvr");
    recorder.passwd = QStringLiteral("secret-pw");
    recorder.manufactory = 3;
    recorder.myGroup = group;
    CDevManager::instance()->addDevice(recorder, true);
    facade->LoginDevice(recorder, true);
    const bool online = tickUntil([facade, deviceId] {
        int on = 0, live = 0, playback = 0, recording = 0, alarm = 0;
        facade->GetDeviceStatus(deviceId, on, live, playback, recording, alarm);
        return on == 1 && CDevManager::instance()->isDeviceOnline(deviceId);
    }, 15000);
    // The login's later notices rebuild the device tree, dropping its ticks: let them come
    // before the page is made.
    tickUntil([] { return false; }, 500);
    return online;
}

inline std::unique_ptr<QueryRecordWidget> shownFrame()
{
    auto frame = std::make_unique<QueryRecordWidget>();
    frame->resize(1280, 900);
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame.get()))
        return nullptr;
    return frame;
}

} // namespace playbacktest

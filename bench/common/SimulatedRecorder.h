#pragma once

// Shared by the playback page's benchmarks: a simulated recorder "nvr" with a number of
// channels and recordings, in the registry and logged in through the real engine and facade.

#include "CCommon.h"
#include "Managers/CDevManager.h"
#include "SiteFixture.h"

#include "ICoreEngine.h"
#include "MetaTypes.h"
#include "RegistryTestSupport.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace benchsupport {

// Runs the event loop until the condition holds, firing the notice tick when asked.
inline bool pumpUntil(const std::function<bool()> &done, int ms, bool tick)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        if (tick)
            CCommon::instance()->onNoticeTimer();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// What a playback bench sets up after its application: the program's fonts, pictures and
// meta types, and message boxes answered at once with their text on stderr.
inline void preparePlaybackBench()
{
    lumora::installFontRules();
    lumora::initLumoraResources();
    registerMetaTypes();
    NMessageBox::setTestHook([](const QString &text, int, const QString &, int) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int(NMessageBox::Ok);
    });
}

// Starts the site with the recorder (`recordings` is the JSON text of its "recordings" list)
// and logs it in as device `deviceId`; false, with a line on stderr, when that fails. The
// facade gets the real engine, or what `factory` makes when one is given.
inline bool loginSimulatedRecorder(testing::SiteFixture &site, int deviceId, int channels,
                                   const QByteArray &recordings,
                                   const CCommon::EngineFactory *factory = nullptr)
{
    QByteArray device = testing::deviceJson("nvr", "secret-pw");
    device.replace("\"channels\":4,", "");
    device.replace("\"countA\":4", "\"countA\":" + QByteArray::number(channels));
    device.chop(1);
    const QByteArray extra = ",\"channels\":" + QByteArray::number(channels)
                             + ",\"recordings\":" + recordings;
    if (!site.start(testing::siteJson(device + extra + "}"))) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(site.error));
        return false;
    }
    if (factory)
        CCommon::setEngineFactory(*factory);
    else
        registrytest::installRealEngine();
    CCommon *facade = CCommon::instance();
    DeviceInfo recorder;
    recorder.deviceId = deviceId;
    recorder.name = QStringLiteral("nvr");
    recorder.ip = QStringLiteral("127.0.0.1");
    recorder.port = site.port("nvr");
    recorder.user = QStringLiteral("admin");
    recorder.passwd = QStringLiteral("secret-pw");
    recorder.manufactory = 3;
    recorder.addingMode = 1;
    recorder.devclass = 1;
    recorder.videoInNum = channels;
    recorder.myGroup = 4;
    CDevManager::instance()->addDevice(recorder, true);
    facade->LoginDevice(recorder, true);
    if (!pumpUntil([facade, deviceId] {
            int online = 0, live = 0, playback = 0, recording = 0, alarm = 0;
            facade->GetDeviceStatus(deviceId, online, live, playback, recording, alarm);
            return online == 1 && CDevManager::instance()->isDeviceOnline(deviceId);
        }, 15000, true)) {
        std::fprintf(stderr, "the recorder did not come online\n");
        return false;
    }
    return true;
}

} // namespace benchsupport

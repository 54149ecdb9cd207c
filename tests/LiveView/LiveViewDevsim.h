#pragma once

// Shared by the live-view tests against a simulated camera: the real engine behind the real
// facade, the camera logged in, and the screen compared with a surface's last painted frame.

#include "LiveViewTest.h"

#include "PlayVideoWidget.h"

#include "ICoreEngine.h"
#include "Managers/CDevManager.h"

#include <QGuiApplication>
#include <QScreen>

namespace liveviewtest {

inline QImage grabScreen(const QRect &global)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The simulated camera's record as the facade logs it in on 127.0.0.1.
inline DeviceInfo siteCamera(int deviceId, int port)
{
    DeviceInfo camera;
    camera.deviceId = deviceId;
    camera.ip = QStringLiteral("127.0.0.1");
    camera.port = port;
    camera.user = QStringLiteral("admin");
    camera.passwd = QStringLiteral("secret-pw");
    camera.manufactory = VENDOR_HIK;
    camera.addingMode = 1;
    camera.devclass = 1;
    return camera;
}

// Logs the camera in through the facade already bound; whether it came online.
inline bool relogCamera(int deviceId, int port)
{
    CCommon *facade = CCommon::instance();
    facade->LoginDevice(siteCamera(deviceId, port), true);
    return QTest::qWaitFor([facade, deviceId] {
        int state = 0, live = 0, playback = 0, recording = 0, alarm = 0;
        facade->GetDeviceStatus(deviceId, state, live, playback, recording, alarm);
        return state == 1;
    }, 15000);
}

// The text a drag from the device tree carries: group, device and channel in six digits each,
// then the kind (0 a group, 1 a channel).
inline QString dragText(int group, int device, int channel, int kind)
{
    return QStringLiteral("%1%2%3%4")
        .arg(group, 6, 10, QLatin1Char('0'))
        .arg(device, 6, 10, QLatin1Char('0'))
        .arg(channel, 6, 10, QLatin1Char('0'))
        .arg(kind);
}

// A group of the camera's first channels, known to the device manager.
inline void addCameraGroup(int groupId, const QString &name, int deviceId, int channels)
{
    GroupInfo group;
    group.groupId = groupId;
    group.name = name;
    for (int way = 1; way <= channels; ++way) {
        ChannelInfo channel;
        channel.myGroup = groupId;
        channel.myDevice = deviceId;
        channel.waynum = way;
        group.channels[deviceId].append(channel);
    }
    CDevManager::instance()->addGroup(group);
}

// The real engine behind the facade, as the program binds it, and the camera logged in on
// 127.0.0.1; whether it came online.
inline bool loginCamera(int deviceId, int port)
{
    CCommon::EngineFactory factory;
    factory.init = &InitCoreEngine;
    factory.create = &CreateCoreEngine;
    factory.destroy = &DestroyCoreEngine;
    factory.uninit = &UninitCoreEngine;
    CCommon::setEngineFactory(factory);
    CCommon *facade = CCommon::instance();
    if (!facade->engine())
        return false;
    facade->StartNoticeTimer();
    return relogCamera(deviceId, port);
}

// The screen shows the frame the surface painted last (of a region, in surface coordinates):
// compared with the frames converted just before and just after the grab, within a tolerance.
inline bool screenShowsFrame(PlayVideoWidget *surface, const QRect &region, double tolerance,
    double *difference)
{
    *difference = 255;
    for (int attempt = 0; attempt < 60; ++attempt) {
        QTest::qWait(20);
        const nativewindow::FramePtr before = surface->convertedFrame();
        if (!before)
            continue;
        const QImage screen =
            grabScreen(region.translated(surface->mapToGlobal(QPoint(0, 0))));
        // On a loaded machine a frame may come during every grab: the screen then shows the
        // frame before or the one after.
        const nativewindow::FramePtr after = surface->convertedFrame();
        for (const nativewindow::FramePtr &shown : {before, after}) {
            if (!shown)
                continue;
            const QImage frame = nativewindow::toImage(*shown, surface->size()).copy(region);
            *difference = std::min(*difference, meanDifference(screen, frame));
        }
        if (*difference < tolerance && greySpread(screen) > 40)
            return true;
    }
    return false;
}

// A camera's streams in the site config: 320 x 180 H.264 at 25 frames, main and sub.
inline QByteArray smallStreamsJson()
{
    return ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
           "\"height\":180,\"fps\":25},{\"channel\":-1,\"stream\":1,\"codec\":\"h264\","
           "\"width\":320,\"height\":180,\"fps\":25}]";
}

// The surface's part of a host widget as the host draws it (offscreen too) matches the frame
// the player decoded last; compared while no newer frame came.
inline bool hostShowsFrame(QWidget *host, PlayVideoWidget *surface, double *difference)
{
    *difference = 255;
    for (int attempt = 0; attempt < 250; ++attempt) {
        QTest::qWait(20);
        const nativewindow::FramePtr before = surface->convertedFrame();
        if (!before)
            continue;
        const QRect area(surface->mapTo(host, QPoint(0, 0)), surface->size());
        const QImage shown = host->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        if (surface->convertedFrame() != before)
            continue;
        const QImage frame = nativewindow::toImage(*before, surface->size());
        *difference = std::min(*difference, meanDifference(shown, frame));
        if (*difference < 8 && greySpread(shown) > 40)
            return true;
    }
    return false;
}

} // namespace liveviewtest

/*
 * Asks the logic library for the play state of a window and recognises the offline alarm of a
 * given device.
 */
#include "Players/EventPlayState.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"

namespace {

constexpr int kAlarmDeviceOffline = 22;

} // namespace

EventPlayState EventPlayState::of(int kind, int window)
{
    EventPlayState s;
    // On failure a fresh object is returned, not s, which the call may have partly filled; its
    // frameRate is the normal 25.
    if (window <= 0 ||
        CCommon::instance()->GetPlayState(kind, window, s.playing, s.paused, s.stepping,
                                          s.frameRate, s.soundOn, s.stream) != 0)
        return EventPlayState();
    return s;
}

bool isDeviceOffline(const DEVICENOTICE &notice, int deviceId)
{
    // toInt() gives 0 for text that is no number; the test for deviceId above 0 keeps that from
    // matching an unset device.
    return notice.type == LOT_Alarm_DeviceAlarm && notice.code == kAlarmDeviceOffline &&
        deviceId > 0 && notice.deviceId.toInt() == deviceId;
}

// The alarm side of CDirectConnect: device alarms, alarm records, alarm-video data and the
// LAN search.

#include "CDirectConnect.h"

#include "NetBridgeAlarms.h"
#include "NetBridgeEvents.h"

#include "brqnet_alarms.h"

#include "lumora/TextUtil.h"

#include <QDebug>

#include <cstring>

namespace netbridge {

namespace {

// Engine alarm type and state of a device alarm.
constexpr int32_t kAlarmStarted = 1;
constexpr int32_t kAlarmEnded = 2;

// Search time of the LAN search, in milliseconds.
constexpr int kSearchTimeoutMs = 5000;

bool itemsSound(const char *what, int32_t count, const void *items)
{
    if (count < 0 || count > kMaxAlarmItems || (count > 0 && !items)) {
        qWarning().noquote() << "----CDirectConnect::onMessage---- refusing an alarm record:"
                             << what << "count" << count << (items ? "" : "without its array");
        return false;
    }
    return true;
}

// Alarm code and record size of each message type of the first alarm callback.
struct AlarmRoute
{
    int messageType;
    int code;
    int size;
};

constexpr AlarmRoute kAlarmRoutes[] = {
    {BRQNET_MSG_INTELLIGENT, DEVICE_ALARM_INTELLIGENT, int(sizeof(IntelligentAlarmRecord))},
    {BRQNET_MSG_BEHAVIOUR, DEVICE_ALARM_BEHAVIOUR, int(sizeof(BehaviourAlarmRecord))},
    {BRQNET_MSG_BEHAVIOUR2, DEVICE_ALARM_BEHAVIOUR2, int(sizeof(BehaviourAlarmRecord))},
    {BRQNET_MSG_COMPARE, DEVICE_ALARM_COMPARE, int(sizeof(CompareAlarmRecord))},
    {BRQNET_MSG_FACE_CAPTURE, DEVICE_ALARM_FACE_CAPTURE, int(sizeof(IntelligentAlarmRecord))},
    {BRQNET_MSG_INTELLIGENT2, DEVICE_ALARM_INTELLIGENT2, int(sizeof(IntelligentAlarmRecord))},
};

} // namespace

int CDirectConnect::alarmTypeOf(int sdkAlarmKind)
{
    // SDK kinds 1-7: video loss, alarm input, motion, video block, disk full, disk error,
    // device offline.
    static const int types[] = {2, 5, 3, 4, 20, 21, 22};
    if (sdkAlarmKind < 1 || sdkAlarmKind > 7)
        return 0;
    return types[sdkAlarmKind - 1];
}

void CDirectConnect::sendDeviceAlarm(const Callbacks &callbacks, const void *record)
{
    BRQNET_AlarmStatusRecord status;
    std::memcpy(&status, record, sizeof status);
    DeviceStateEvent event;
    std::memset(&event, 0, sizeof event);
    event.word0 = status.loginHandle;
    event.word1 = status.channel;
    event.value = alarmTypeOf(status.alarmKind);
    event.state = status.state == 0 ? kAlarmEnded : kAlarmStarted;
    sendEvent(callbacks, DEVICE_EVENT_ALARM, &event, sizeof event);
}

bool CDirectConnect::alarmRecordSound(int messageType, const void *record)
{
    switch (messageType) {
    case BRQNET_MSG_INTELLIGENT:
    case BRQNET_MSG_FACE_CAPTURE:
    case BRQNET_MSG_INTELLIGENT2: {
        const auto *alarm = static_cast<const IntelligentAlarmRecord *>(record);
        return itemsSound("rectangle", alarm->rectCount, alarm->rects)
            && itemsSound("face", alarm->faceCount, alarm->faces)
            && itemsSound("hit", alarm->hitCount, alarm->hits);
    }
    case BRQNET_MSG_COMPARE: {
        const auto *alarm = static_cast<const CompareAlarmRecord *>(record);
        return itemsSound("block", alarm->blockCount, alarm->block)
            && itemsSound("hit", alarm->hitCount, alarm->hits);
    }
    case BRQNET_MSG_PICTURE: {
        const auto *picture = static_cast<const AlarmPictureRecord *>(record);
        if (picture->length < 0 || picture->length > kMaxAlarmPictureBytes
            || (picture->length > 0 && !picture->data)) {
            qWarning().noquote() << "----CDirectConnect::onMessage---- refusing an alarm picture"
                                 << "of length" << picture->length
                                 << (picture->data ? "" : "without its bytes");
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}

void CDirectConnect::onMessage(int type, int loginHandle, void *record, intptr_t)
{
    if (!record)
        return;
    const Callbacks callbacks = currentCallbacks();
    if (type == BRQNET_MSG_PICTURE) {
        if (callbacks.onAlarm2 && alarmRecordSound(type, record))
            callbacks.onAlarm2(DEVICE_ALARM_PICTURE, loginHandle, record,
                               int(sizeof(AlarmPictureRecord)), callbacks.user);
        return;
    }
    for (const AlarmRoute &route : kAlarmRoutes) {
        if (route.messageType != type)
            continue;
        if (callbacks.onAlarm && alarmRecordSound(type, record))
            callbacks.onAlarm(route.code, loginHandle, record, route.size, callbacks.user);
        return;
    }
}

void CDirectConnect::onAlarmData(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,
                                 intptr_t f, intptr_t g)
{
    // (login handle, reserved, channel, time text, flush, data, length)
    if (g < 0 || g > kMaxAlarmDataBytes || (g > 0 && !f)) {
        qWarning().noquote() << "----CDirectConnect::onAlarmData---- refusing alarm data of length"
                             << qint64(g) << (f ? "" : "without its bytes");
        return;
    }
    const Callbacks callbacks = currentCallbacks();
    if (callbacks.onAlarmData)
        callbacks.onAlarmData(a, b, c, d, e, f, g, callbacks.user);
}

int CDirectConnect::searchDevices(int vendorKind, NetDeviceInfo *buffer, int *count)
{
    if (!buffer || !count || *count <= 0)
        return -1;
    char vendor[64];
    lumora::copyText(vendor, vendorText(vendorKind));
    if (vendor[0] == '\0')
        return -1;
    const int result = BRQNET_GetNetDevInfo(vendor, buffer, count, kSearchTimeoutMs);
    return result != -1 && *count > 0 ? 0 : -1;
}

} // namespace netbridge

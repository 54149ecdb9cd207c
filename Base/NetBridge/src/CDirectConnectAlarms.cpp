// The alarm side of CDirectConnect: device alarms, alarm records, alarm-video data and the
// LAN search.

#include "CDirectConnect.h"

#include "NetBridgeAlarms.h"
#include "NetBridgeEvents.h"

#include "brqnet_alarms.h"

#include "lumora/TextUtil.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace netbridge {

namespace {

// Engine alarm type and state of a device alarm.
constexpr int32_t kAlarmStarted = 1;
constexpr int32_t kAlarmEnded = 2;

// Search time of the LAN search, in milliseconds.
constexpr int kSearchTimeoutMs = 5000;

// Guards the loops of AlarmCopy::take, which trust count and pointer. A count of 0 passes even
// with a null array, 256 with an array passes, and 257 or -1 is refused.
bool itemsSound(const char *what, int32_t count, const void *items)
{
    if (count < 0 || count > kMaxAlarmItems || (count > 0 && !items)) {
        qWarning().noquote() << "----CDirectConnect::onMessage---- refusing an alarm record:"
                             << what << "count" << count << (items ? "" : "without its array");
        return false;
    }
    return true;
}

// Alarm code of each message type of the first alarm callback.
struct AlarmRoute
{
    int messageType;
    int code;
};

// BRQNET_MSG_PICTURE is absent because onMessage sends it to the second callback before searching
// this table. A type added here also needs a case in AlarmCopy::take, or the engine receives a
// null record, and one in alarmRecordSound if it carries arrays.
constexpr AlarmRoute kAlarmRoutes[] = {
    {BRQNET_MSG_INTELLIGENT, DEVICE_ALARM_INTELLIGENT},
    {BRQNET_MSG_BEHAVIOUR, DEVICE_ALARM_BEHAVIOUR},
    {BRQNET_MSG_BEHAVIOUR2, DEVICE_ALARM_BEHAVIOUR2},
    {BRQNET_MSG_COMPARE, DEVICE_ALARM_COMPARE},
    {BRQNET_MSG_FACE_CAPTURE, DEVICE_ALARM_FACE_CAPTURE},
    {BRQNET_MSG_INTELLIGENT2, DEVICE_ALARM_INTELLIGENT2},
};

// The block is handed on by pointer without conversion, so both sides must agree on its size; a
// differing SDK header stops the build here.
static_assert(kCompareBlockSize == kBRQNET_CompareBlockSize, "compare block of the SDK");
static_assert(kMaxAlarmPictureBytes == kBRQNET_MaxPictureBytes, "alarm picture bound");

// A text field of an SDK record into one of ours: the SDK's array may lack its NUL.
template <size_t N, size_t M>
void copyField(char (&to)[N], const char (&from)[M])
{
    // At most N - 1 characters are taken, to leave room for the NUL, and at most M are read. From
    // 64 bytes into 64 that is up to 63 characters; from 32 into 64 up to 32.
    const size_t length = lumora::boundedLength(from, std::min(N - 1, M));
    // Clearing the whole target supplies the terminator and leaves no stale bytes behind a short
    // text.
    std::memset(to, 0, N);
    std::memcpy(to, from, length);
}

// A template because the intelligent, behaviour and compare records are separate types that share
// these leading fields by name.
template <typename Head, typename SdkHead>
void copyHead(const SdkHead &from, Head &to)
{
    to.family = from.family;
    to.eventCode = from.eventCode;
    to.channel = from.channel;
    to.alarmKey = from.alarmKey;
    copyField(to.timeText, from.timeText);
}

AlarmRectItem rectOf(const BRQNET_AlarmRect &from)
{
    AlarmRectItem rect;
    // The size comes from our item, so the SDK's values array must be at least as large.
    std::memcpy(rect.values, from.values, sizeof rect.values);
    return rect;
}

// The transport's records of one SDK alarm, and the arrays they point to; alive while the
// engine's callback runs.
struct AlarmCopy
{
    // These vectors own the memory that the record pointers refer to, so the object must outlive
    // the engine's callback. Use a fresh one for each alarm: take() appends to rects without
    // clearing it.
    std::vector<AlarmRectItem> rects;
    std::vector<FaceDetectItem> faces;
    std::vector<FaceTargetInfo> hits;
    IntelligentAlarmRecord intelligent = {};
    BehaviourAlarmRecord behaviour = {};
    CompareAlarmRecord compare = {};
    AlarmPictureRecord picture = {};

    void copyHits(const BRQNET_TargetItem *from, int32_t count)
    {
        // The count must already have passed alarmRecordSound; a negative one would turn into a
        // huge size_t here. Each item starts zeroed, so fields not copied below are 0.
        hits.assign(size_t(count), FaceTargetInfo{});
        for (size_t i = 0; i < hits.size(); ++i) {
            FaceTargetInfo &hit = hits[i];
            copyField(hit.szTargetId, from[i].targetId);
            hit.nRate = from[i].rate;
            copyField(hit.szName, from[i].name);
            hit.nAge = from[i].age;
            copyField(hit.szGender, from[i].gender);
            copyField(hit.szBirthday, from[i].birthday);
            copyField(hit.szLicence, from[i].licence);
            copyField(hit.szAddress, from[i].address);
            copyField(hit.szGroupName, from[i].groupName);
            copyField(hit.szTargetPath, from[i].targetPath);
        }
    }

    // The record handed on and its size, for a record already found sound.
    std::pair<void *, int> take(int messageType, const void *record)
    {
        // Fills the one member that matches the message type and returns its address with its own
        // size, not the SDK record's. The pointer refers into this object and dies with it.
        switch (messageType) {
        case BRQNET_MSG_INTELLIGENT:
        case BRQNET_MSG_FACE_CAPTURE:
        case BRQNET_MSG_INTELLIGENT2: {
            const auto &from = *static_cast<const BRQNET_IntelligentRecord *>(record);
            copyHead(from, intelligent);
            copyField(intelligent.sourceText, from.sourceText);
            copyField(intelligent.pictureName, from.pictureName);
            // Relies on rects being non-null whenever rectCount is above 0, which itemsSound has
            // checked.
            for (int32_t i = 0; i < from.rectCount; ++i)
                rects.push_back(rectOf(from.rects[i]));
            faces.assign(size_t(from.faceCount), FaceDetectItem{});
            for (size_t i = 0; i < faces.size(); ++i) {
                faces[i].channel = from.faces[i].channel;
                faces[i].alarmKey = from.faces[i].alarmKey;
                copyField(faces[i].timeText, from.faces[i].timeText);
                std::memcpy(faces[i].faceRect, from.faces[i].faceRect, sizeof faces[i].faceRect);
            }
            copyHits(from.hits, from.hitCount);
            // Counts and pointers are set only after the vectors are complete, since growing a
            // vector can move its storage and leave an earlier data() pointer dangling. Empty
            // lists are given as count 0 with a null pointer.
            intelligent.rectCount = int32_t(rects.size());
            intelligent.rects = rects.empty() ? nullptr : rects.data();
            intelligent.faceCount = int32_t(faces.size());
            intelligent.faces = faces.empty() ? nullptr : faces.data();
            intelligent.hitCount = int32_t(hits.size());
            intelligent.hits = hits.empty() ? nullptr : hits.data();
            return {&intelligent, int(sizeof intelligent)};
        }
        case BRQNET_MSG_BEHAVIOUR:
        case BRQNET_MSG_BEHAVIOUR2: {
            const auto &from = *static_cast<const BRQNET_BehaviourRecord *>(record);
            copyHead(from, behaviour);
            copyField(behaviour.pictureName, from.pictureName);
            behaviour.rect = rectOf(from.rect);
            return {&behaviour, int(sizeof behaviour)};
        }
        case BRQNET_MSG_COMPARE: {
            const auto &from = *static_cast<const BRQNET_CompareRecord *>(record);
            copyHead(from, compare);
            // The block's bytes are the device's own and go on as they are.
            compare.blockCount = from.blockCount;
            // Still the SDK's memory, not a copy, unlike the hits. That works because the engine
            // is called before onMessage returns to the SDK.
            compare.block = from.block;
            copyHits(from.hits, from.hitCount);
            compare.hitCount = int32_t(hits.size());
            compare.hits = hits.empty() ? nullptr : hits.data();
            return {&compare, int(sizeof compare)};
        }
        case BRQNET_MSG_PICTURE: {
            const auto &from = *static_cast<const BRQNET_PictureRecord *>(record);
            picture.channel = from.channel;
            picture.alarmKey = from.alarmKey;
            copyField(picture.timeText, from.timeText);
            picture.kind = from.kind;
            // The picture bytes, up to 4 MiB, are borrowed from the SDK rather than copied, so the
            // engine must copy them if it needs them after its callback.
            picture.data = from.data;
            picture.length = from.length;
            copyField(picture.sourceText, from.sourceText);
            return {&picture, int(sizeof picture)};
        }
        // Not reached from onMessage today, since the picture type and every type in kAlarmRoutes
        // have a case above.
        default:
            return {nullptr, 0};
        }
    }
};

} // namespace

int CDirectConnect::alarmTypeOf(int sdkAlarmKind)
{
    // SDK kinds 1-7: video loss, alarm input, motion, video block, disk full, disk error,
    // device offline.
    static const int types[] = {2, 5, 3, 4, 20, 21, 22};
    // Keeps the index inside the table. Kind 1 reads types[0] and gives 2, kind 5 gives 20, and
    // kinds 0 and 8 give 0.
    if (sdkAlarmKind < 1 || sdkAlarmKind > 7)
        return 0;
    return types[sdkAlarmKind - 1];
}

// Turns an SDK alarm status into the 84-byte state event. A kind that alarmTypeOf does not know is
// still sent, with value 0, so the engine has to expect that type.
void CDirectConnect::sendDeviceAlarm(const Callbacks &callbacks, const void *record)
{
    BRQNET_AlarmStatusRecord status;
    std::memcpy(&status, record, sizeof status);
    DeviceStateEvent event;
    std::memset(&event, 0, sizeof event);
    event.word0 = status.loginHandle;
    event.word1 = status.channel;
    event.value = alarmTypeOf(status.alarmKind);
    // The SDK's 0 becomes 2, ended; every other state becomes 1, started.
    event.state = status.state == 0 ? kAlarmEnded : kAlarmStarted;
    sendEvent(callbacks, DEVICE_EVENT_ALARM, &event, sizeof event);
}

// Must run before AlarmCopy::take, which follows the record's counts and pointers without checking
// them again. The tests are chained with &&, so the first bad list ends the check and a refused
// record logs one line.
bool CDirectConnect::alarmRecordSound(int messageType, const void *record)
{
    switch (messageType) {
    case BRQNET_MSG_INTELLIGENT:
    case BRQNET_MSG_FACE_CAPTURE:
    case BRQNET_MSG_INTELLIGENT2: {
        const auto *alarm = static_cast<const BRQNET_IntelligentRecord *>(record);
        return itemsSound("rectangle", alarm->rectCount, alarm->rects)
            && itemsSound("face", alarm->faceCount, alarm->faces)
            && itemsSound("hit", alarm->hitCount, alarm->hits);
    }
    case BRQNET_MSG_COMPARE: {
        const auto *alarm = static_cast<const BRQNET_CompareRecord *>(record);
        return itemsSound("block", alarm->blockCount, alarm->block)
            && itemsSound("hit", alarm->hitCount, alarm->hits);
    }
    case BRQNET_MSG_PICTURE: {
        const auto *picture = static_cast<const BRQNET_PictureRecord *>(record);
        // A length of 0 passes even without data, and exactly 4194304 bytes is still accepted.
        if (picture->length < 0 || picture->length > kMaxAlarmPictureBytes
            || (picture->length > 0 && !picture->data)) {
            qWarning().noquote() << "----CDirectConnect::onMessage---- refusing an alarm picture"
                                 << "of length" << picture->length
                                 << (picture->data ? "" : "without its bytes");
            return false;
        }
        return true;
    }
    // Behaviour records land here: their single rectangle is stored inside the record, so there is
    // no count or pointer to check.
    default:
        return true;
    }
}

// Pictures go to onAlarm2 and the types in kAlarmRoutes to onAlarm, each as a converted copy;
// other types are dropped silently. The engine runs inside this call, which keeps the SDK's
// borrowed bytes valid for it.
void CDirectConnect::onMessage(int type, int loginHandle, void *record, intptr_t)
{
    if (!record)
        return;
    const Callbacks callbacks = currentCallbacks();
    if (type == BRQNET_MSG_PICTURE) {
        // The callback is tested first, so with none set the record is neither examined nor
        // logged.
        if (callbacks.onAlarm2 && alarmRecordSound(type, record)) {
            AlarmCopy copy;
            const std::pair<void *, int> taken = copy.take(type, record);
            callbacks.onAlarm2(DEVICE_ALARM_PICTURE, loginHandle, taken.first, taken.second,
                               callbacks.user);
        }
        return;
    }
    for (const AlarmRoute &route : kAlarmRoutes) {
        if (route.messageType != type)
            continue;
        if (callbacks.onAlarm && alarmRecordSound(type, record)) {
            // Declared in the same scope as the callback, so the arrays behind the record stay
            // alive until the engine returns.
            AlarmCopy copy;
            const std::pair<void *, int> taken = copy.take(type, record);
            callbacks.onAlarm(route.code, loginHandle, taken.first, taken.second,
                              callbacks.user);
        }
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

// On entry *count is the capacity of buffer, on success the number of records written. Finding no
// device also returns -1, as does a vendor kind outside 1 to 7. After a failed search *count may
// already have been changed by the SDK, so set it again before retrying.
int CDirectConnect::searchDevices(int vendorKind, NetDeviceInfo *buffer, int *count)
{
    if (!buffer || !count || *count <= 0)
        return -1;
    char vendor[64];
    lumora::copyText(vendor, vendorText(vendorKind));
    if (vendor[0] == '\0')
        return -1;
    // Sized from the caller's capacity before the SDK overwrites *count, so found.size() still
    // holds that capacity for the clamp below. With room for 16 and a reported 20, 16 records are
    // copied.
    std::vector<BRQNET_NetDevInfo> found(static_cast<size_t>(*count));
    const int result = BRQNET_GetNetDevInfo(vendor, found.data(), count, kSearchTimeoutMs);
    if (result == -1 || *count <= 0)
        return -1;
    *count = std::min(*count, int(found.size()));
    for (int i = 0; i < *count; ++i) {
        const BRQNET_NetDevInfo &from = found[size_t(i)];
        NetDeviceInfo &to = buffer[i];
        // Zeroes the caller's record first, so members not assigned below read as 0 rather than
        // what the buffer held before.
        std::memset(&to, 0, sizeof to);
        to.vendorKind = from.vendorKind;
        copyField(to.address, from.address);
        to.port = from.port;
        copyField(to.model, from.model);
        to.reverseFlag = from.reverseFlag;
        copyField(to.serialNo, from.serialNo);
    }
    return 0;
}

} // namespace netbridge

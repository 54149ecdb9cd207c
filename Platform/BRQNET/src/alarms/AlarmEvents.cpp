/*
 * Turns one alarm frame from a device into calls of the callbacks registered with SdkCore. The
 * frame type picks the decoder; the decoded event is copied into a zeroed record of the public
 * API, and that record goes to the status, message or alarm data callback. Alarm messages take a
 * further step, where the message type picks the record and the lists it may carry. Records and
 * the arrays behind them live on the stack or in local vectors, so what a callback is handed is
 * valid only until it returns. A frame that does not decode or does not fit its type is logged and
 * dropped.
 */
#include "alarms/AlarmEvents.h"

#include "SdkCore.h"
#include "brqnet_alarms.h"
#include "brqnet_wire_alarms.h"

#include "lumora/TextUtil.h"

#include <QDebug>

#include <cstring>
#include <vector>

namespace brqnet {

namespace {

// Also used for a message that decodes well but has an unhandled message type or lists its type
// may not carry.
void dropMalformed(int loginHandle, const wire::Frame &frame)
{
    qWarning().noquote() << "----deliverAlarmEvent---- dropping a malformed alarm frame of type"
                         << frame.type << "from login" << loginHandle;
}

// The arrays an alarm record points to, alive for the callback.
struct AlarmItems
{
    std::vector<BRQNET_AlarmRect> rects;
    std::vector<BRQNET_FaceItem> faces;
    std::vector<BRQNET_TargetItem> hits;
};

// Sizes each vector once before filling it. Pointers into the vectors are taken only afterwards,
// since a later resize could move the elements.
void fillItems(const wire::AlarmMessageEvent &message, AlarmItems &items)
{
    items.rects.resize(message.rects.size());
    // The length copied is that of the destination array, so the wire array must be at least as
    // large.
    for (size_t i = 0; i < message.rects.size(); ++i)
        std::memcpy(items.rects[i].values, message.rects[i].values, sizeof items.rects[i].values);
    items.faces.resize(message.faces.size());
    for (size_t i = 0; i < message.faces.size(); ++i) {
        BRQNET_FaceItem &face = items.faces[i];
        std::memset(&face, 0, sizeof face);
        face.channel = message.faces[i].channel;
        face.alarmKey = message.faces[i].key;
        lumora::copyText(face.timeText, message.faces[i].time.c_str());
        std::memcpy(face.faceRect, message.faces[i].rect, sizeof face.faceRect);
    }
    items.hits.resize(message.hits.size());
    for (size_t i = 0; i < message.hits.size(); ++i) {
        const wire::WireHit &from = message.hits[i];
        BRQNET_TargetItem &hit = items.hits[i];
        std::memset(&hit, 0, sizeof hit);
        lumora::copyText(hit.targetId, from.targetId.c_str());
        hit.rate = from.rate;
        lumora::copyText(hit.name, from.name.c_str());
        hit.age = from.age;
        lumora::copyText(hit.gender, from.gender.c_str());
        lumora::copyText(hit.birthday, from.birthday.c_str());
        lumora::copyText(hit.licence, from.licence.c_str());
        lumora::copyText(hit.address, from.address.c_str());
        lumora::copyText(hit.groupName, from.groupName.c_str());
        lumora::copyText(hit.targetPath, from.targetPath.c_str());
    }
}

// Must run before any other field is set, because it clears the whole record. Fields the caller
// leaves alone then read as zero or null.
template <typename Record>
void fillHead(const wire::AlarmMessageEvent &message, Record &record)
{
    std::memset(&record, 0, sizeof record);
    record.family = message.family;
    record.eventCode = message.eventCode;
    record.channel = message.channel;
    record.alarmKey = message.key;
    lumora::copyText(record.timeText, message.time.c_str());
}

// data() of an empty vector need not be null, so the empty case is made explicit: a count of 0
// comes with a null pointer.
template <typename Item>
Item *firstOrNull(std::vector<Item> &items)
{
    return items.empty() ? nullptr : items.data();
}

// Calls one callback at most: onMessage2 is used only when onMessage is not set. With neither set
// the record is dropped silently.
void sendMessage(const SdkCore::Callbacks &callbacks, int type, int loginHandle, void *record,
                 void *userValue)
{
    BRQNET_MessageCallback callback = callbacks.onMessage ? callbacks.onMessage
                                                          : callbacks.onMessage2;
    if (callback)
        callback(type, loginHandle, record, intptr_t(userValue));
}

// False means the message type is not handled or its lists do not fit it, and the caller then logs
// the frame as malformed. True does not mean that a callback was called, as none may be
// registered.
bool deliverMessage(const SdkCore::Callbacks &callbacks, int loginHandle, void *userValue,
                    const wire::AlarmMessageEvent &message)
{
    // Declared outside the switch so that the arrays outlive the callback made in any of the
    // cases.
    AlarmItems items;
    fillItems(message, items);
    switch (message.messageType) {
    case BRQNET_MSG_INTELLIGENT:
    case BRQNET_MSG_FACE_CAPTURE:
    case BRQNET_MSG_INTELLIGENT2: {
        BRQNET_IntelligentRecord record;
        fillHead(message, record);
        lumora::copyText(record.sourceText, message.source.c_str());
        lumora::copyText(record.pictureName, message.pictureName.c_str());
        record.rectCount = int32_t(items.rects.size());
        record.rects = firstOrNull(items.rects);
        record.faceCount = int32_t(items.faces.size());
        record.faces = firstOrNull(items.faces);
        record.hitCount = int32_t(items.hits.size());
        record.hits = firstOrNull(items.hits);
        sendMessage(callbacks, message.messageType, loginHandle, &record, userValue);
        return true;
    }
    case BRQNET_MSG_BEHAVIOUR:
    case BRQNET_MSG_BEHAVIOUR2: {
        // A behaviour alarm holds exactly one rectangle.
        if (items.rects.size() > 1 || !items.faces.empty() || !items.hits.empty())
            return false;
        BRQNET_BehaviourRecord record;
        fillHead(message, record);
        lumora::copyText(record.pictureName, message.pictureName.c_str());
        // Without a rectangle the record still goes out, with rect left zeroed by fillHead.
        if (!items.rects.empty())
            record.rect = items.rects.front();
        sendMessage(callbacks, message.messageType, loginHandle, &record, userValue);
        return true;
    }
    case BRQNET_MSG_COMPARE: {
        if (!items.rects.empty() || !items.faces.empty())
            return false;
        // A local copy, as the message is const and the record needs bytes that last through the
        // callback.
        std::vector<uint8_t> block(message.block.begin(), message.block.end());
        BRQNET_CompareRecord record;
        fillHead(message, record);
        // Counts blocks, not bytes: a block of 300 bytes gives 1, an empty one gives 0 and a null
        // pointer.
        record.blockCount = block.empty() ? 0 : 1;
        record.block = firstOrNull(block);
        record.hitCount = int32_t(items.hits.size());
        record.hits = firstOrNull(items.hits);
        sendMessage(callbacks, message.messageType, loginHandle, &record, userValue);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Tells whether the frame was of an alarm type, not whether it was delivered: a malformed alarm,
// or one without a callback, still returns true. Only other frame types return false.
bool deliverAlarmEvent(int loginHandle, void *userValue, const wire::Frame &frame)
{
    // One local copy serves the whole frame, so the callback tested for null is the one called.
    const SdkCore::Callbacks callbacks = SdkCore::instance().callbacks();
    switch (frame.type) {
    case wire::AlarmStatus: {
        wire::AlarmStatusEvent status;
        if (!wire::decode(frame.payload, status)) {
            dropMalformed(loginHandle, frame);
            return true;
        }
        BRQNET_AlarmStatusRecord record;
        std::memset(&record, 0, sizeof record);
        record.size = int32_t(sizeof record);
        record.loginHandle = loginHandle;
        record.channel = status.channel;
        record.alarmKind = status.kind;
        record.state = status.state;
        // The status callback gets the user value registered with it; userValue goes to the
        // message callbacks only.
        if (callbacks.onStatus)
            callbacks.onStatus(BRQNET_STATUS_ALARM, &record, callbacks.statusUser);
        return true;
    }
    case wire::AlarmMessage: {
        wire::AlarmMessageEvent message;
        // The order matters: deliverMessage runs only on an event that has decoded.
        if (!wire::decode(frame.payload, message)
            || !deliverMessage(callbacks, loginHandle, userValue, message))
            dropMalformed(loginHandle, frame);
        return true;
    }
    case wire::AlarmPicture: {
        wire::AlarmPictureEvent picture;
        // The size limit is checked before the record is built, so an oversized picture never
        // reaches the callback. An empty picture passes, with null data and length 0.
        if (!wire::decode(frame.payload, picture)
            || picture.data.size() > size_t(kBRQNET_MaxPictureBytes)) {
            dropMalformed(loginHandle, frame);
            return true;
        }
        BRQNET_PictureRecord record;
        std::memset(&record, 0, sizeof record);
        record.channel = picture.channel;
        record.alarmKey = picture.key;
        lumora::copyText(record.timeText, picture.time.c_str());
        record.kind = picture.kind;
        record.data = picture.data.empty() ? nullptr : picture.data.data();
        record.length = int32_t(picture.data.size());
        lumora::copyText(record.sourceText, picture.source.c_str());
        sendMessage(callbacks, BRQNET_MSG_PICTURE, loginHandle, &record, userValue);
        return true;
    }
    case wire::AlarmData: {
        wire::AlarmDataEvent data;
        if (!wire::decode(frame.payload, data)) {
            dropMalformed(loginHandle, frame);
            return true;
        }
        // No record here: the time text and the data travel as addresses in integer arguments,
        // pointing into the local event. A callback that needs them later must copy them before it
        // returns.
        if (callbacks.onAlarmData)
            callbacks.onAlarmData(loginHandle, 0, data.channel, intptr_t(data.time.c_str()),
                                  data.flush, intptr_t(data.data.data()),
                                  intptr_t(data.data.size()));
        return true;
    }
    default:
        return false;
    }
}

} // namespace brqnet
